#pragma once
// The post-analysis steps of the time series analysis: wave elevations (irregular, regular and
// bichromatic), forces, forces and moments, run-up and run-down. Each kind reads the step
// project's one input record, runs its worker call (the program registers them with the
// component's workers, tests with stubs), writes the step's text tables and asks for its report.
#include "analysis/shared/post_step_protocol.h"
#include "analysis/timeseries/load_records.h"
#include "analysis/timeseries/timeseries_records.h"

// The records of a time series step, lent to its report.
struct TTimeSeriesPostRecords : TPostStepRecords {
  TTimeSeriesAnalysisResultsInputWaveElevationArray
      TimeSeriesAnalysisResultsInputWaveElevationArray;
  TTimeSeriesAnalysisResultsInputForceArray TimeSeriesAnalysisResultsInputForceArray;
  TTimeSeriesAnalysisResultsInputForceMomentArray TimeSeriesAnalysisResultsInputForceMomentArray;
  TTimeSeriesAnalysisResultsInputRunUpDownArray TimeSeriesAnalysisResultsInputRunUpDownArray;
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray
      TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray
      TimeSeriesAnalysisRegularResultsOutputWaveElevationArray;
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray
      TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray;
  TTimeSeriesAnalysisResultsOutputForceArray TimeSeriesAnalysisResultsOutputForceArray;
  TTimeSeriesAnalysisResultsOutputForceMomentArray TimeSeriesAnalysisResultsOutputForceMomentArray;
  TTimeSeriesAnalysisResultsOutputRunUpDownArray TimeSeriesAnalysisResultsOutputRunUpDownArray;
};

// The picked results of an elevation worker: the array of the record's WaveType is filled, the
// others are left as they are.
struct TElevationResults {
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh* Irregular = nullptr;
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh* Regular = nullptr;
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh* Bichromatic = nullptr;
};

// The worker calls of the kinds: each runs the component's worker on the record's file to its
// end (by the shared worker protocol: PassParametersToThread, Start, wait for
// ThreadFinishedCalc, pick, ResultsPicked) and returns its CalcSuccesFull.
using TElevationWorker = std::function<bool(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In, const TElevationResults& Out)>;
using TForceWorker = std::function<bool(const TTimeSeriesAnalysisResultsInputForceRecord& In,
                                        TTimeSeriesAnalysisResultsOutputForceArrayCh& Out)>;
using TForceMomentWorker =
    std::function<bool(const TTimeSeriesAnalysisResultsInputForceMomentRecord& In,
                       TTimeSeriesAnalysisResultsOutputForceMomentRecord& Out)>;
using TRunUpDownWorker =
    std::function<bool(const TTimeSeriesAnalysisResultsInputRunUpDownRecord& In,
                       TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Out)>;

TPostStepKind ElevationStepKind(TElevationWorker Worker);      // 0, 10
TPostStepKind ForceStepKind(TForceWorker Worker);              // 1
TPostStepKind ForceMomentStepKind(TForceMomentWorker Worker);  // 2
TPostStepKind RunUpDownStepKind(TRunUpDownWorker Worker);      // 3

// Time series elevations: the tables of the record's WaveType, taken from the array of that type
// (the other two may be null). Returns without writing for any other wave type.
void ExportElevationResults(
    const TPostExportContext& Ctx, const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
    const TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh* Irregular,
    const TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh* Regular,
    const TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh* Bichromatic);
void ExportForceResults(const TPostExportContext& Ctx,
                        const TTimeSeriesAnalysisResultsInputForceRecord& In,
                        const TTimeSeriesAnalysisResultsOutputForceArrayCh& Out);
void ExportForceMomentResults(const TPostExportContext& Ctx,
                              const TTimeSeriesAnalysisResultsOutputForceMomentRecord& Out);
void ExportRunUpDownResults(const TPostExportContext& Ctx,
                            const TTimeSeriesAnalysisResultsInputRunUpDownRecord& In,
                            const TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Out);
