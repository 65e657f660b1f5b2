// Stand-in for the regular and bichromatic wave jobs until they are built: the worker reports
// such files as failed with a clear text. Remove this file when regular_jobs.cpp and the
// nonlinear regular-wave routines exist.
#include "analysis/reflection/reflection_pipeline.h"
#include "analysis/reflection/reflection_worker.h"
#include "analysis/reflection/regular_jobs.h"
#include "types/errors.h"

namespace {
void NotAvailable(TCalcSingleFileInSeparateThreadReflectionAnalysis& Worker) {
  Worker.ProgressThisFileTimeDomain.store(0.0);
  Worker.ErrorStrTimeDomain = "Error in reflection analysis. Not available in this version";
  Worker.ReliabillityTimeDomain = 3;
}
}  // namespace

void CalcRegularWaves(TCalcSingleFileInSeparateThreadReflectionAnalysis& Worker,
                      TReflectionWorkingSet&) {
  NotAvailable(Worker);
}

void CalcBichromaticWaves(TCalcSingleFileInSeparateThreadReflectionAnalysis& Worker,
                          TReflectionWorkingSet&) {
  NotAvailable(Worker);
}

void NonlinearWaveLengthAndCurrent(std::int32_t, double, double, double, double&, bool&) {
  throw EMarelogError("Not available in this version");
}
