#pragma once
// The units of the wave result columns of the analysis windows' tables.
#include <string>

// "m", "s", "W/m" or "Deg." ("" for a caption without one): heights and elevations in metres,
// periods in seconds, wave power per metre of crest, main directions and spreading in degrees.
std::string WaveResultColumnUnit(const std::string& Caption);

// What a wave result column holds, for the captions whose short names could mislead ("" for the
// others): "T1/3" is Ts, the mean of the longest third of the periods, not the significant wave
// period (the mean period of the highest third of the waves, "T_H1/3").
std::string WaveResultColumnMeaning(const std::string& Caption);
