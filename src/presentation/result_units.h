#pragma once
// The units of the wave result columns of the analysis windows' tables.
#include <string>

// "m", "s", "W/m" or "Deg." ("" for a caption without one): heights and elevations in metres,
// periods in seconds, wave power per metre of crest, main directions and spreading in degrees.
std::string WaveResultColumnUnit(const std::string& Caption);
