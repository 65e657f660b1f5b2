#pragma once
// Bichromatic-wave reflection analysis: the two primary waves and their sum and difference
// interactions, each a wave component separated into incident and reflected, bound and free
// parts, added up to series over the whole record at the output point, with the residual
// spectrum and graded warnings. Scales as for the regular-wave analysis.
#include <atomic>
#include <string>
#include <vector>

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
// error/noise checks compare with the heights of the summed bound series; the gauge-spacing
// check judges the primaries' first harmonics and every other frequency that carries a tenth of
// their amplitude. Raises as the regular-wave analysis does.
// Periods: the two primary periods (s).
void AnalyseBichromaticWaveReflection(const TRegularSeparationInput& In,
                                      const TDynamicVector& Periods, const TDynamicMatrix& Series,
                                      int& Reliability, std::string& Comments,
                                      TBichromaticSeparationResults& Results,
                                      const std::atomic<bool>& Cancel);

// The split flags of one component (indexed by order, index 0 unused) over its orders 1 ..
// NOrders.
struct TComponentFlags {
  TDynamicVectorBoolean CannotSeparate, PartlySeparated;
  int NOrders = 0;
};

// "Cannot separate bound/free for order " ... " due to long waves." and "Will not separate into
// all components for order " ... " due to unrealistic results.": one sentence per distinct list
// of orders, naming the components (from 1) that share it, "for order 1 of component no. 3,4";
// a partly separated order is not also listed as not separable.
void AppendComponentFlagComments(const std::vector<TComponentFlags>& Flags, std::string& Comments);

// The two periods of a bichromatic record refined from estimates: the frequencies whose joint
// least-squares fit of two sinusoids (cosine and sine of each) over the first NData samples of
// every gauge explains the most energy, searched within 0.3 Fourier resolutions (1 / record
// length) of the estimates, one frequency at a time, by golden sections. An estimate that is
// not a positive number, or estimates too close to be fitted apart, are kept as they are; a stop
// request ends the search (the periods then hold its last state).
void RefineBichromaticPeriods(const TDynamicMatrix& Series, int NGauges, int NData,
                              double SampleFreq, double& T1, double& T2,
                              const std::atomic<bool>& Cancel);
