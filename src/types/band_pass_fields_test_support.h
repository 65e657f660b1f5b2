#pragma once
// The options' names in the order of the band-pass maps, for tests that check a map against the
// names a stream table or a settings store gives the fields.
#include <array>
#include <string>

inline constexpr std::array<const char*, 12> kBandPassOptionNames = {
    "DoHighPassFiltfpDependent",     "DoHighPassFiltfpIndependent",
    "DoLowPassFiltfpDependent",      "DoLowPassFiltfpIndependent",
    "CutOffLowBoundLimit",           "CutOffTopBoundLimit",
    "CutOffLowBoundLimitFactor",     "CutOffTopBoundLimitFactor",
    "LowPassFiltfpIndependentScale", "HighPassFiltfpIndependentScale",
    "LowPassMinMax",                 "HighPassMinMax"};
