#pragma once
// Bichromatic-wave reflection analysis: the two primary waves and their sum and difference
// interactions, each a wave component separated into incident and reflected, bound and free
// parts, added up to series over the whole record at the output point, with the residual
// spectrum and graded warnings. Scales as for the regular-wave analysis.
#include <atomic>
#include <string>

#include "analysis/reflection/regular_separation.h"
#include "types/dynamic_arrays.h"

// Outputs of AnalyseBichromaticWaveReflection, named by the fields of the bichromatic output
// record (the totals are kept by the worker).
struct TBichromaticSeparationResults {
  TDynamicVector EtaTotalI, EtaTotalR;
  TDynamicVector EtaBoundIArray, EtaBoundRArray, EtaFreeIArray, EtaFreeRArray;
  TDynamicMatrix AmpBoundIFreqDomain, AmpBoundRFreqDomain, AmpFreeIFreqDomain, AmpFreeRFreqDomain,
      AmpTotalIFreqDomain, AmpTotalRFreqDomain;
  TDynamicVector SpecErrorFreqDomain;
};

// Periods of the components for an order (0 or less counts as 3): T1, T2; from order 2 the sum
// and the difference (group) periods; from order 3 the four of 1/T1 + 2/T2, 2/T1 + 1/T2,
// |1/T2 - 2/T1| and |1/T1 - 2/T2|.
TDynamicVector BichromaticComponentPeriods(int Order, double T1, double T2);

// Periods holds T1 and T2 (positive and different, else EMarelogError). The primaries are
// separated with the harmonics 1 .. order, the interaction components with their first harmonic
// as bound waves whose wave lengths follow from those of the primaries. The three-gauge and
// error/noise checks compare with the heights of the summed bound series. Raises as the
// regular-wave analysis does.
// Periods: the two primary periods (s).
void AnalyseBichromaticWaveReflection(const TRegularSeparationInput& In,
                                      const TDynamicVector& Periods, const TDynamicMatrix& Series,
                                      int& Reliability, std::string& Comments,
                                      TBichromaticSeparationResults& Results,
                                      const std::atomic<bool>& Cancel);
