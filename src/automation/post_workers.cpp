/*
 * Runs the analysis components for the post-analysis steps and blocks the calling thread until
 * each has ended. The six analyses share Drive, which differs per call only in the worker class
 * and in two small functions, one handing over the input record and one fetching the results.
 * Elevations and reflection also choose their result record by wave type. The three data-file
 * steps bypass Drive and forward to functions of their own, which return success and add to the
 * caller's warnings.
 */
#include "automation/post_workers.h"

#include <chrono>
#include <thread>

#include "analysis/directional/directional_worker.h"
#include "analysis/reflection/reflection_worker.h"
#include "analysis/timeseries/elevation_worker.h"
#include "analysis/timeseries/force_moment_worker.h"
#include "analysis/timeseries/force_worker.h"
#include "analysis/timeseries/runup_worker.h"
#include "automation/post_filtering_worker.h"
#include "automation/post_modify_worker.h"
#include "automation/post_pressure_worker.h"
#include "types/worker_thread.h"

namespace {

// The runner waits for one worker at a time; a short poll keeps its share of a step small.
constexpr auto kPoll = std::chrono::milliseconds(5);

// Runs a worker of type W to its end: Pass before Start, Pick after ThreadFinishedCalc, then
// ResultsPicked. The worker always finishes (an error in its body fails the calculation), and
// the worker pointer joins its thread.
template <typename W, typename Pass, typename Pick>
bool Drive(Pass pass, Pick pick) {
  auto worker = MakeWorker<W>();
  // The thread may read its parameters as soon as it runs, so they are handed over before Start.
  pass(*worker);
  worker->Start();
  while (!worker->IsFinished()) std::this_thread::sleep_for(kPoll);
  // Results are picked after a failed calculation too, so the caller's records may have been
  // filled although Drive returns false.
  pick(*worker);
  // The flag is copied before the worker is told that its results were picked; nothing is read
  // from the worker after that.
  const bool ok = worker->CalcSuccesFull.load();
  worker->MarkResultsPicked();
  return ok;
}

// The results of the wave type the step ran (0 irregular, 1 regular, 2 bichromatic) into the
// record the caller holds for it.
template <typename W, typename Results>
void PickByWaveType(W& w, std::int32_t WaveType, const Results& Out) {
  // A null pointer means that the caller holds no record for that wave type. With WaveType 1 and
  // only Irregular set nothing is picked, and Drive still returns the worker's success flag. A
  // WaveType outside 0 to 2 picks nothing either.
  if (WaveType == 0 && Out.Irregular) w.PickResultsFromThreadIrregular(*Out.Irregular);
  if (WaveType == 1 && Out.Regular) w.PickResultsFromThreadRegular(*Out.Regular);
  if (WaveType == 2 && Out.Bichromatic) w.PickResultsFromThreadBichromatic(*Out.Bichromatic);
}

}  // namespace

// The functions given to Drive hold In and Out by reference. That works because Drive calls both
// of them before it returns; they must not be kept for later.
bool TLandedPostAnalysisWorkers::RunElevations(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In, const TElevationResults& Out) {
  using W = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations;
  return Drive<W>([&](W& w) { w.PassParametersToThread(In); },
                  [&](W& w) { PickByWaveType(w, In.WaveType, Out); });
}

// There is one result type whatever the waves, so the worker fills Out directly, without
// PickByWaveType.
bool TLandedPostAnalysisWorkers::RunForces(const TTimeSeriesAnalysisResultsInputForceRecord& In,
                                           TTimeSeriesAnalysisResultsOutputForceArrayCh& Out) {
  using W = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces;
  return Drive<W>([&](W& w) { w.PassParametersToThread(In); },
                  [&](W& w) { w.PickResultsFromThread(Out); });
}

bool TLandedPostAnalysisWorkers::RunForceMoment(
    const TTimeSeriesAnalysisResultsInputForceMomentRecord& In,
    TTimeSeriesAnalysisResultsOutputForceMomentRecord& Out) {
  using W = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForceMoment;
  return Drive<W>([&](W& w) { w.PassParametersToThread(In); },
                  [&](W& w) { w.PickResultsFromThread(Out); });
}

bool TLandedPostAnalysisWorkers::RunRunUpDown(
    const TTimeSeriesAnalysisResultsInputRunUpDownRecord& In,
    TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Out) {
  using W = TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown;
  return Drive<W>([&](W& w) { w.PassParametersToThread(In); },
                  [&](W& w) { w.PickResultsFromThread(Out); });
}

// Chooses by wave type as RunElevations does, but each result is a single record, not an array
// over channels.
bool TLandedPostAnalysisWorkers::RunReflection(const TReflectionAnalysisResultsInputRecord& In,
                                               const TReflectionResults& Out) {
  using W = TCalcSingleFileInSeparateThreadReflectionAnalysis;
  return Drive<W>([&](W& w) { w.PassParametersToThread(In); },
                  [&](W& w) { PickByWaveType(w, In.WaveType, Out); });
}

bool TLandedPostAnalysisWorkers::Run3DWaveAnalysis(const T3DWaveAnalysisResultsInputRecord& In,
                                                   T3DWaveAnalysisResultsOutputRecord& Out) {
  using W = TCalcSingleFileInSeparateThread3DWaveAnalysis;
  return Drive<W>([&](W& w) { w.PassParametersToThread(In); },
                  [&](W& w) { w.PickResultsFromThread(Out); });
}

// The result is passed on unchanged, and Warnings goes by reference, so lines added by the worker
// function reach the caller. The two steps below work the same way.
bool TLandedPostAnalysisWorkers::RunModifySignals(const TModifySignalResultsInputRecord& In,
                                                  std::string& Warnings) {
  return RunModifySignalsWorker(In, Warnings);
}

bool TLandedPostAnalysisWorkers::RunFiltering(const TFilteringResultsInputRecord& In,
                                              std::string& Warnings) {
  return RunFilteringWorker(In, Warnings);
}

bool TLandedPostAnalysisWorkers::RunPressureToElevation(
    const TPressureToElevationResultsInputRecord& In, std::string& Warnings) {
  return RunPressureToElevationWorker(In, Warnings);
}
