#pragma once
// The post-analysis step of the reflection analysis (irregular, regular and bichromatic waves):
// it reads the step project's one input record, runs its worker call (the program registers the
// component's worker, tests a stub), writes the step's text tables and asks for its report.
#include "analysis/reflection/reflection_records.h"
#include "analysis/shared/post_step_protocol.h"

// The records of a reflection step, lent to its report.
struct TReflectionPostRecords : TPostStepRecords {
  TReflectionAnalysisResultsInputArray ReflectionAnalysisResultsInputArray;
  TReflectionAnalysisIrregularResultsOutputArray ReflectionAnalysisIrregularResultsOutputArray;
  TReflectionAnalysisRegularResultsOutputArray ReflectionAnalysisRegularResultsOutputArray;
  TReflectionAnalysisBichromaticResultsOutputArray ReflectionAnalysisBichromaticResultsOutputArray;
};

// The picked results of a reflection worker: the record of the input's WaveType is filled, the
// others are left as they are.
struct TReflectionResults {
  TReflectionAnalysisIrregularResultsOutputRecord* Irregular = nullptr;
  TReflectionAnalysisRegularResultsOutputRecord* Regular = nullptr;
  TReflectionAnalysisBichromaticResultsOutputRecord* Bichromatic = nullptr;
};

// Runs the component's worker on the record's file to its end and returns its CalcSuccesFull.
using TReflectionWorker = std::function<bool(const TReflectionAnalysisResultsInputRecord& In,
                                             const TReflectionResults& Out)>;

TPostStepKind ReflectionStepKind(TReflectionWorker Worker);  // 4, 9

// The tables of the record's WaveType, from the result of that type (the others may be null).
void ExportReflectionResults(const TPostExportContext& Ctx,
                             const TReflectionAnalysisResultsInputRecord& In,
                             const TReflectionAnalysisIrregularResultsOutputRecord* Irregular,
                             const TReflectionAnalysisRegularResultsOutputRecord* Regular,
                             const TReflectionAnalysisBichromaticResultsOutputRecord* Bichromatic);
