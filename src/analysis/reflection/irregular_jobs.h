#pragma once
// The irregular-wave jobs of the reflection worker: the frequency-domain passes (one, or four
// with the nonlinear method, which needs the incident height and period of the pass before) and
// the time-domain job with the individual-wave statistics of the separated series. Each names its
// method in Job, merges the separation's reliability into the worker's and stores its results in
// the worker's fields; a failure stays in its domain's error text.
#include <cstdint>
#include <string>

class TCalcSingleFileInSeparateThreadReflectionAnalysis;
struct TReflectionWorkingSet;

void CalcIrregularFreqDomain(TCalcSingleFileInSeparateThreadReflectionAnalysis& Worker,
                             TReflectionWorkingSet& Set, bool NonFinal);
void CalcIrregularTimeDomain(TCalcSingleFileInSeparateThreadReflectionAnalysis& Worker,
                             TReflectionWorkingSet& Set);

// The checks shared by both domains, on Kr and the deviation ratio of the gauges: the three-gauge
// rule of the nonlinear method, the deviation rule, then the separation's own level and sentence.
void CheckReflectionAndDeviation(std::int32_t NoGauges, bool NonLinearOptimized, double Kr,
                                 double DeviationRatio, std::int32_t SepLevel,
                                 const std::string& SeparationComment, std::int32_t& Reliability,
                                 std::string& Comments);

// The rule on the number of incident waves: fewer than 250 sets the level to 2, fewer than 500
// raises it to 1, both with the low-exceedance sentence. Raises EMarelogError "No incident waves
// found." for none.
void CheckNumberOfWaves(std::int32_t NumOfWaves, std::int32_t& Reliability, std::string& Comments);
