#pragma once
// Shorthands for writing field tables; included by the stream units only, where `Rec` names the
// record type of the table being built.
#define FIELD(name) MakeField<Rec>(#name, &Rec::name)
#define TIME(name) MakeTimeField<Rec>(#name, &Rec::name)
