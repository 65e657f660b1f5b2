#pragma once
// The calculation run of the Reflection Analysis window without its widgets: re-use of unchanged
// files and the progress of one file. The order of the run is TRunScheduler's.
#include <cstdint>

#include "analysis/reflection/reflection_records.h"
#include "analysis/shared/run_scheduler.h"

// Index of the first previous record whose results the new record may keep, or -1. The new
// record carries the file's time stamps and size as they are now.
std::int32_t FindUnchangedInputRecord(const TReflectionAnalysisResultsInputRecord& NewRecord,
                                      const TReflectionAnalysisResultsInputArray& PreviousInput);

// Progress 0..1 of one irregular-wave file: weights 1 read, 3 band-pass, 8 frequency domain,
// 12 time domain, each only when its task is on.
double CalcProgressIrregularThisFile(double Read, double BandPassFilt, double FreqDomain,
                                     double TimeDomain, bool DoBandPass, bool DoFreq, bool DoTime);
// Regular and bichromatic waves: (read + 12 time domain) / 13.
double CalcProgressRegularThisFile(double Read, double TimeDomain);
