#pragma once
// Registers the factory of every component window the program offers (RegisterComponentFactory
// in app/forms/component_window.h): what the program does at start and what tests do that need
// every component.
void RegisterBuiltComponents();
