#pragma once
// The seam between the post-analysis run and the analysis workers: one call per step kind that
// runs the component's worker on the record's file to its end (by the shared worker protocol:
// PassParametersToThread, Start, wait for ThreadFinishedCalc, pick, ResultsPicked) and returns
// its CalcSuccesFull. The landed workers stand behind TLandedPostAnalysisWorkers; tests use
// stubs. A kind whose component is not part of this version raises EStepNotAvailable.
#include <memory>
#include <string>

#include "types/directional_records.h"
#include "types/errors.h"
#include "types/load_records.h"
#include "types/processing_records.h"
#include "types/reflection_records.h"
#include "types/timeseries_records.h"

class EStepNotAvailable : public EMarelogError {
 public:
  using EMarelogError::EMarelogError;
};

// The picked results of an elevation or reflection worker: the array of the record's WaveType
// is filled, the others are left as they are.
struct TElevationResults {
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh* Irregular = nullptr;
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh* Regular = nullptr;
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh* Bichromatic = nullptr;
};
struct TReflectionResults {
  TReflectionAnalysisIrregularResultsOutputRecord* Irregular = nullptr;
  TReflectionAnalysisRegularResultsOutputRecord* Regular = nullptr;
  TReflectionAnalysisBichromaticResultsOutputRecord* Bichromatic = nullptr;
};

class TPostAnalysisWorkers {
 public:
  virtual ~TPostAnalysisWorkers() = default;
  virtual bool RunElevations(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
                             const TElevationResults& Out) = 0;
  virtual bool RunForces(const TTimeSeriesAnalysisResultsInputForceRecord& In,
                         TTimeSeriesAnalysisResultsOutputForceArrayCh& Out) = 0;
  virtual bool RunForceMoment(const TTimeSeriesAnalysisResultsInputForceMomentRecord& In,
                              TTimeSeriesAnalysisResultsOutputForceMomentRecord& Out) = 0;
  virtual bool RunRunUpDown(const TTimeSeriesAnalysisResultsInputRunUpDownRecord& In,
                            TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Out) = 0;
  virtual bool RunReflection(const TReflectionAnalysisResultsInputRecord& In,
                             const TReflectionResults& Out) = 0;
  virtual bool Run3DWaveAnalysis(const T3DWaveAnalysisResultsInputRecord& In,
                                 T3DWaveAnalysisResultsOutputRecord& Out) = 0;
  // The data-file steps write their output file (Modify Signals: FileName followed by
  // DataFileOutExtension; Filtering and Pressure to Elevation: OutFileName).
  // The data-file steps add what the user must know of a file that was written (bounds applied
  // to its result) to Warnings, one line each.
  virtual bool RunModifySignals(const TModifySignalResultsInputRecord& In,
                                std::string& Warnings) = 0;
  virtual bool RunFiltering(const TFilteringResultsInputRecord& In, std::string& Warnings) = 0;
  virtual bool RunPressureToElevation(const TPressureToElevationResultsInputRecord& In,
                                      std::string& Warnings) = 0;
};

// The workers of this version: time series (elevations, forces, forces and moments, run-up),
// reflection, 3D wave analysis, and the data-file steps Modify Signals, Filtering and Pressure
// to Elevation (each fails its step with the worker's text, or when it stored no file).
class TLandedPostAnalysisWorkers : public TPostAnalysisWorkers {
 public:
  bool RunElevations(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
                     const TElevationResults& Out) override;
  bool RunForces(const TTimeSeriesAnalysisResultsInputForceRecord& In,
                 TTimeSeriesAnalysisResultsOutputForceArrayCh& Out) override;
  bool RunForceMoment(const TTimeSeriesAnalysisResultsInputForceMomentRecord& In,
                      TTimeSeriesAnalysisResultsOutputForceMomentRecord& Out) override;
  bool RunRunUpDown(const TTimeSeriesAnalysisResultsInputRunUpDownRecord& In,
                    TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Out) override;
  bool RunReflection(const TReflectionAnalysisResultsInputRecord& In,
                     const TReflectionResults& Out) override;
  bool Run3DWaveAnalysis(const T3DWaveAnalysisResultsInputRecord& In,
                         T3DWaveAnalysisResultsOutputRecord& Out) override;
  bool RunModifySignals(const TModifySignalResultsInputRecord& In,
                        std::string& Warnings) override;
  bool RunFiltering(const TFilteringResultsInputRecord& In, std::string& Warnings) override;
  bool RunPressureToElevation(const TPressureToElevationResultsInputRecord& In,
                              std::string& Warnings) override;
};
