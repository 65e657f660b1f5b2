#include "app/built_post_steps.h"

#include <algorithm>
#include <thread>

#include "analysis/directional/directional_worker.h"
#include "analysis/reflection/reflection_worker.h"
#include "analysis/shared/post_step_protocol.h"
#include "analysis/timeseries/elevation_worker.h"
#include "analysis/timeseries/force_moment_worker.h"
#include "analysis/timeseries/force_worker.h"
#include "analysis/timeseries/runup_worker.h"
#include "app/post_filtering_worker.h"
#include "app/post_modify_worker.h"
#include "app/post_pressure_worker.h"
#include "app/post_worker_wait.h"
#include "types/worker_thread.h"

namespace {

// Runs a worker of type W to its end: Pass before Start, Pick after ThreadFinishedCalc, then
// ResultsPicked. The worker always finishes (an error in its body fails the calculation), and
// the worker pointer joins its thread. A worker stopped by the run is not picked: its step fails.
template <typename W, typename Pass, typename Pick>
bool Drive(Pass pass, Pick pick) {
  auto worker = MakeWorker<W>();
  pass(*worker);
  if (!StartAndWaitForWorker(*worker, PostRunStopFlag())) return false;
  pick(*worker);
  const bool ok = worker->CalcSuccesFull.load();
  worker->MarkResultsPicked();
  return ok;
}

// The results of the wave type the step ran (0 irregular, 1 regular, 2 bichromatic) into the
// record the caller holds for it.
template <typename W, typename Results>
void PickByWaveType(W& w, std::int32_t WaveType, const Results& Out) {
  if (WaveType == 0 && Out.Irregular) w.PickResultsFromThreadIrregular(*Out.Irregular);
  if (WaveType == 1 && Out.Regular) w.PickResultsFromThreadRegular(*Out.Regular);
  if (WaveType == 2 && Out.Bichromatic) w.PickResultsFromThreadBichromatic(*Out.Bichromatic);
}

// A worker whose results come in one pick.
template <typename W, typename In, typename Out>
bool DriveOnePick(const In& in, Out& out) {
  return Drive<W>([&](W& w) { w.PassParametersToThread(in); },
                  [&](W& w) { w.PickResultsFromThread(out); });
}

// A worker whose results are picked by the record's wave type.
template <typename W, typename In, typename Results>
bool DriveByWaveType(const In& in, const Results& out) {
  return Drive<W>([&](W& w) { w.PassParametersToThread(in); },
                  [&](W& w) { PickByWaveType(w, in.WaveType, out); });
}

}  // namespace

bool RunElevationsWorker(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
                         const TElevationResults& Out) {
  return DriveByWaveType<TCalcSingleFileInSeparateThreadTimeSeriesAnalysisElevations>(In, Out);
}

bool RunForcesWorker(const TTimeSeriesAnalysisResultsInputForceRecord& In,
                     TTimeSeriesAnalysisResultsOutputForceArrayCh& Out) {
  return DriveOnePick<TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForces>(In, Out);
}

bool RunForceMomentWorker(const TTimeSeriesAnalysisResultsInputForceMomentRecord& In,
                          TTimeSeriesAnalysisResultsOutputForceMomentRecord& Out) {
  return DriveOnePick<TCalcSingleFileInSeparateThreadTimeSeriesAnalysisForceMoment>(In, Out);
}

bool RunRunUpDownWorker(const TTimeSeriesAnalysisResultsInputRunUpDownRecord& In,
                        TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Out) {
  return DriveOnePick<TCalcSingleFileInSeparateThreadTimeSeriesAnalysisRunUpDown>(In, Out);
}

bool RunReflectionWorker(const TReflectionAnalysisResultsInputRecord& In,
                         const TReflectionResults& Out) {
  return DriveByWaveType<TCalcSingleFileInSeparateThreadReflectionAnalysis>(In, Out);
}

bool Run3DWaveAnalysisWorker(const T3DWaveAnalysisResultsInputRecord& In,
                             T3DWaveAnalysisResultsOutputRecord& Out) {
  // The runner computes one file at a time, so its estimators share the frequencies out to
  // every processor (the results do not depend on how many).
  using W = TCalcSingleFileInSeparateThread3DWaveAnalysis;
  return Drive<W>(
      [&](W& w) {
        w.PassParametersToThread(In);
        w.EstimatorThreads =
            static_cast<std::int32_t>(std::max(1u, std::thread::hardware_concurrency()));
      },
      [&](W& w) { w.PickResultsFromThread(Out); });
}

void RegisterPostStepKinds(TPostStepKinds& Kinds) {
  Kinds.Add(ElevationStepKind(RunElevationsWorker));
  Kinds.Add(ForceStepKind(RunForcesWorker));
  Kinds.Add(ForceMomentStepKind(RunForceMomentWorker));
  Kinds.Add(RunUpDownStepKind(RunRunUpDownWorker));
  Kinds.Add(ReflectionStepKind(RunReflectionWorker));
  Kinds.Add(WaveAnalysis3DStepKind(Run3DWaveAnalysisWorker));
  Kinds.Add(ModifySignalsStepKind(RunModifySignalsWorker));
  Kinds.Add(FilteringStepKind(RunFilteringWorker));
  Kinds.Add(PressureToElevationStepKind(RunPressureToElevationWorker));
}

const TPostStepKinds& BuiltPostStepKinds() {
  static const TPostStepKinds kinds = [] {
    TPostStepKinds k;
    RegisterPostStepKinds(k);
    return k;
  }();
  InstallPostStepKinds(kinds);
  return kinds;
}
