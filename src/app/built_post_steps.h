#pragma once
// The post-analysis step kinds of the program: every analysis and data-file step runs the worker
// of its component (time series elevations, forces, forces and moments, run-up; reflection; 3D
// wave analysis; Modify Signals, Filtering, Pressure to Elevation). The program's runners and the
// tests that run the real workers take the table from here.
#include "analysis/directional/directional_post_steps.h"
#include "analysis/reflection/reflection_post_steps.h"
#include "analysis/timeseries/timeseries_post_steps.h"
#include "automation/post_step_kinds.h"
#include "processing/processing_post_steps.h"

// The workers of the analysis kinds (the data-file workers are in post_modify_worker.h,
// post_filtering_worker.h and post_pressure_worker.h), as the step kinds call them.
bool RunElevationsWorker(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
                         const TElevationResults& Out);
bool RunForcesWorker(const TTimeSeriesAnalysisResultsInputForceRecord& In,
                     TTimeSeriesAnalysisResultsOutputForceArrayCh& Out);
bool RunForceMomentWorker(const TTimeSeriesAnalysisResultsInputForceMomentRecord& In,
                          TTimeSeriesAnalysisResultsOutputForceMomentRecord& Out);
bool RunRunUpDownWorker(const TTimeSeriesAnalysisResultsInputRunUpDownRecord& In,
                        TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Out);
bool RunReflectionWorker(const TReflectionAnalysisResultsInputRecord& In,
                         const TReflectionResults& Out);
bool Run3DWaveAnalysisWorker(const T3DWaveAnalysisResultsInputRecord& In,
                             T3DWaveAnalysisResultsOutputRecord& Out);

// Adds the kinds of the program's components to Kinds.
void RegisterPostStepKinds(TPostStepKinds& Kinds);

// The table of every step kind, made on first use and installed for the Post Analyses window.
const TPostStepKinds& BuiltPostStepKinds();
