#pragma once
// The options' names in the order of the band-pass maps, for tests that check a map against the
// names a stream table or a settings store gives the fields.
#include <array>
#include <cstddef>
#include <string>

#include "types/band_pass_fields.h"

inline constexpr std::array<const char*, 12> kBandPassOptionNames = {
    "DoHighPassFiltfpDependent",
    "DoHighPassFiltfpIndependent",
    "DoLowPassFiltfpDependent",
    "DoLowPassFiltfpIndependent",
    "CutOffLowBoundLimit",
    "CutOffTopBoundLimit",
    "CutOffLowBoundLimitFactor",
    "CutOffTopBoundLimitFactor",
    "LowPassFiltfpIndependentScale",
    "HighPassFiltfpIndependentScale",
    "LowPassMinMax",
    "HighPassMinMax"};

// The options of Map whose entry IsField(member, option name) refuses, by name.
template <class Map, class Matches>
std::string BandPassMismatches(const Map& M, Matches&& IsField) {
  std::string wrong;
  std::size_t k = 0;
  ForEachBandPassField(
      [&](auto member) {
        const std::string name = kBandPassOptionNames[k++];
        if (!IsField(member, name)) wrong += name + " ";
      },
      M);
  return wrong;
}

// One map's check: which map, and the options it names wrongly ("" none).
struct TBandPassMapCheck {
  const char* Map;
  std::string Wrong;
};
