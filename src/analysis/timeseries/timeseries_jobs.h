#pragma once
// The per-file steps of a time series run that need no worker: building the input record of a
// file from the model, the water-depth overrides of the target spectra, and the reuse test that
// finds the previous run's record whose results a file keeps.
#include <cstdint>

#include "analysis/timeseries/timeseries_run_model.h"

// The input records of file FileNo from the options, choices and per-file inputs as they are now.
// The file's time stamps and size are read from the disk once (size -1 and times 0 when the file
// cannot be read). Arrays are copied, never shared with the model.
// The analysis and filter options of an input record from the advanced options' default values;
// a new run and an old project's rebuilt records take the same.
void FillElevationFilterOptions(const TTimeSeriesOptions& o,
                                TTimeSeriesAnalysisResultsInputWaveElevationRecord& r);
void FillForceFilterOptions(const TTimeSeriesOptions& o,
                            TTimeSeriesAnalysisResultsInputForceRecord& r);
void FillForceFilterOptions(const TTimeSeriesOptions& o,
                            TTimeSeriesAnalysisResultsInputForceMomentRecord& r);
void FillRunUpDownFilterOptions(const TTimeSeriesOptions& o,
                                TTimeSeriesAnalysisResultsInputRunUpDownRecord& r);
TTimeSeriesAnalysisResultsInputWaveElevationRecord MakeInputRecordElevation(
    TTimeSeriesRunModel& Model, std::int32_t FileNo);
TTimeSeriesAnalysisResultsInputForceRecord MakeInputRecordForce(const TTimeSeriesRunModel& Model,
                                                                std::int32_t FileNo);
TTimeSeriesAnalysisResultsInputForceMomentRecord MakeInputRecordForceMoment(
    const TTimeSeriesRunModel& Model, std::int32_t FileNo);
TTimeSeriesAnalysisResultsInputRunUpDownRecord MakeInputRecordRunUpDown(
    const TTimeSeriesRunModel& Model, std::int32_t FileNo);

// The override step of MakeInputRecordElevation: every channel position whose water depth
// differs from the file's reference depth (WaterDepthRef when above 0, else the test's depth)
// gets a one-element override, a copy of TestSpecPar with that depth. A position without a depth
// in the row (automatic depth from pressure can leave the row shorter than the channel list)
// makes no override and keeps any it has, as an equal depth does.
void ApplyWaterDepthOverrides(TDataFileTestParameters& P, const TDynamicVectorInteger& Channels,
                              const TDynamicVector& WaterDepth);
// The reference depth of a file.
double ReferenceWaterDepth(const TDataFileTestParameters& P);

// Index into OldArray of the first record whose file is unchanged and whose compared settings
// equal NewRec, or -1. Elevations give -1 for every file when the previous run had another data
// type or wave type.
std::int32_t FindEqualOldInputElevation(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& NewRec,
    const TTimeSeriesAnalysisResultsInputWaveElevationArray& OldArray);
std::int32_t FindEqualOldInputForce(const TTimeSeriesAnalysisResultsInputForceRecord& NewRec,
                                    const TTimeSeriesAnalysisResultsInputForceArray& OldArray);
std::int32_t FindEqualOldInputForceMoment(
    const TTimeSeriesAnalysisResultsInputForceMomentRecord& NewRec,
    const TTimeSeriesAnalysisResultsInputForceMomentArray& OldArray);
std::int32_t FindEqualOldInputRunUpDown(
    const TTimeSeriesAnalysisResultsInputRunUpDownRecord& NewRec,
    const TTimeSeriesAnalysisResultsInputRunUpDownArray& OldArray);
