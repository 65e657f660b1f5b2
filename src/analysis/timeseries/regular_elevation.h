#pragma once
// The rules of the regular and bichromatic wave elevation analyses that do not need a record.
// The analyses are TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations::
// CalcRegularChannel (harmonic fit of one period, height and shape of the reconstructed period)
// and CalcBichromaticChannel (harmonic fit of two periods and their interactions, wave statistics
// and groupiness of the reconstructed record).
#include <cstdint>

// The automatic groupiness window of bichromatic waves: four periods of the longer component,
// round(4 × PrototypeSampleFreq × max(Period1, Period2)) samples.
std::int32_t BichromaticGFWindowSize(double PrototypeSampleFreq, double Period1, double Period2);
