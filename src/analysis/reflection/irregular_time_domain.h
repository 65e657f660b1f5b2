#pragma once
// Time-domain analysis of irregular waves: the whole record of every gauge is cut to a length with
// many small factors, tapered at both ends, transformed at once, separated frequency by frequency
// and transformed back into the incident, reflected, cross-mode and free series at the output
// position, with two band-limited series for the zero-crossing analysis of the caller and the
// reliability level and sentences of the separation.
#include <atomic>
#include <cstdint>
#include <string>

#include "analysis/reflection/irregular_separation.h"
#include "types/dynamic_arrays.h"

// The series of the time-domain analysis at the output position (m, prototype scale), all of
// the length used, and the separation's reliability.
struct TIrregularTimeDomainResult {
  std::int32_t NPoints = 0;        // length used (even, many small factors)
  TDynamicVector Etai;             // incident waves
  TDynamicVector EtaiBand;         // incident waves inside the band
  TDynamicVector Etar;             // reflected waves
  TDynamicVector EtarBand;         // reflected waves inside the band
  TDynamicVector EtaCrossModes;    // cross mode (zeros with two gauges)
  TDynamicVector EtaiPrimaryOnly;  // free part of the incident waves
  TDynamicVector EtarPrimaryOnly;  // free part of the reflected waves
  std::int32_t Reliability = 0;    // level of the separation: 0 none, 1 warning, 2 critical
  std::string Comments;            // warning sentences of the separation
};

// NPoints samples of every gauge record are analysed. Signals is not modified. Raises
// EMarelogError for a peak frequency that is not positive, a record too short to separate, and a
// result that is not finite; errors of the separation pass through. After a cancelled separation
// the outputs are incomplete and must be discarded.
void ReflectionAnalysisIrregularTimeDomain(const TIrregularSeparationSettings& Settings,
                                           std::int32_t NPoints, const TDynamicMatrix& Signals,
                                           TIrregularTimeDomainResult& Result,
                                           const std::atomic<bool>& Cancel);
