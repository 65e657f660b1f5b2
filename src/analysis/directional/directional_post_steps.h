#pragma once
// The post-analysis step of the 3D wave analysis: it reads the step project's one input record,
// runs its worker call (the program registers the component's worker, tests a stub), writes the
// step's text tables and asks for its report.
#include "analysis/directional/directional_records.h"
#include "analysis/shared/post_step_protocol.h"

// The records of a 3D wave analysis step, lent to its report.
struct TWaveAnalysis3DPostRecords : TPostStepRecords {
  T3DWaveAnalysisResultsInputArray WaveAnalysis3DResultsInputArray;
  T3DWaveAnalysisResultsOutputArray WaveAnalysis3DResultsOutputArray;
};

// Runs the component's worker on the record's file to its end and returns its CalcSuccesFull.
using TWaveAnalysis3DWorker = std::function<bool(const T3DWaveAnalysisResultsInputRecord& In,
                                                 T3DWaveAnalysisResultsOutputRecord& Out)>;

TPostStepKind WaveAnalysis3DStepKind(TWaveAnalysis3DWorker Worker);  // 5

void Export3DWaveAnalysisResults(const TPostExportContext& Ctx,
                                 const T3DWaveAnalysisResultsInputRecord& In,
                                 const T3DWaveAnalysisResultsOutputRecord& Out);
