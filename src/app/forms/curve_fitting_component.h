#pragma once
// The Curve Fitting window as a component of the main window, and its registration.
void RegisterCurveFittingComponent();
