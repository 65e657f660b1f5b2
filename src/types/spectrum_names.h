#pragma once
// The fixed name tables of spectrum and spreading codes, as data files, charts and reports show
// them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// Spectrum keys of the test description of data files (codes 0..16).
inline constexpr std::array<std::string_view, 17> SpectrumShortNames = {"RW",
                                                                        "SW",
                                                                        "PM",
                                                                        "JS",
                                                                        "TMA",
                                                                        "FRF",
                                                                        "BS",
                                                                        "BM",
                                                                        "MBM",
                                                                        "GenGamma",
                                                                        "SWELL",
                                                                        "TopHat",
                                                                        "Torsethaugen",
                                                                        "Ochi-1P",
                                                                        "Ochi-2P",
                                                                        "Custom",
                                                                        "CustomTimeSeries"};

// Longer spectrum names of data file headers (codes 0..14).
inline constexpr std::array<std::string_view, 15> SpectrumNames = {
    "PM-Wind", "PM",       "JS-Wind", "JONSWAP-S", "TMA",          "FRF",     "BS",     "BM",
    "MBM",     "GenGamma", "SWELL",   "TopHat",    "Torsethaugen", "Ochi-1P", "Ochi-2P"};

// Captions of target spectra in charts and reports (codes 0..15); code 9 uses U+0393.
inline constexpr std::array<std::string_view, 16> SpectrumDisplayNames = {
    "PM-Wind",       "PM",          "JS-Wind", "JS",     "TMA",     "FRF",     "BS",    "BM", "MBM",
    "Gen. \xCE\x93", "Gaus. Swell", "Top-Hat", "Torset", "Ochi-1P", "Ochi-2P", "Custom"};

// Directional spreading functions (codes 0..5).
inline constexpr std::array<std::string_view, 6> SpreadingFunctionNames = {
    "None", "circular, A", "cos2s, s", "cos2s, smax", "user freq indp.", "user freq dep."};

// The caption of any spectrum code: the display table, "Custom Time Series" for code 16, and an
// empty text for codes outside both.
std::string SpectrumCaption(std::int32_t code);
