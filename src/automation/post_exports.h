#pragma once
// The text tables of the post-analysis steps: result tables (one row per channel or per data
// file, the comments last) and series tables (spectra, individual waves, elevations, peaks),
// named from the step's templates by replacing every "[FILENAME]" with the data file name (a
// table of one channel: the data file name, "Ch" and the channel number). A result table whose
// template holds no "[FILENAME]" collects rows: it is appended to when it exists. Every other
// table is written anew. Windows-1252 text, CR LF, no heading line, one blank after every value
// but the last of a line.
//
// A ticked export whose file name is empty, or a spectrum that is not defined for the results
// (a line spectrum with no grid, a frequency step that is not finite), fails only that export:
// its text is added to Failures and the other exports go on. A table of the whole data file
// that gets no row (no channel succeeded) is not written at all. A table that cannot be written
// raises EFileIOError (the later exports of the step are not written); each table replaces its
// file only when complete, so a failure leaves the old file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/directional/directional_records.h"
#include "analysis/reflection/reflection_records.h"
#include "analysis/timeseries/load_records.h"
#include "analysis/timeseries/timeseries_records.h"
#include "types/acquisition_records.h"
#include "types/dynamic_arrays.h"

inline constexpr const char* kFileNamePlaceholder = "[FILENAME]";

// Every occurrence of "[FILENAME]" (case-sensitive) replaced by Name.
std::string ReplaceFileNamePlaceholder(std::string_view Template, std::string_view Name);
// The down-sampling step of irregular analyses: 1 when off; else r = SampleFreq / Target, r
// itself when whole, floor(r) + 1 otherwise (never below 1; 1 when r is not a finite positive
// number).
std::int32_t PostDownSamplingStep(bool Enable, double SampleFreq, double Target);

// What the exports of one step need besides the records.
struct TPostExportContext {
  const TDataAcqPostAnalysisOptions& Options;
  std::string DataFileName;  // the queued data file, as handed to the run
  std::vector<std::string>& Failures;
};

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
void ExportReflectionResults(const TPostExportContext& Ctx,
                             const TReflectionAnalysisResultsInputRecord& In,
                             const TReflectionAnalysisIrregularResultsOutputRecord* Irregular,
                             const TReflectionAnalysisRegularResultsOutputRecord* Regular,
                             const TReflectionAnalysisBichromaticResultsOutputRecord* Bichromatic);
void Export3DWaveAnalysisResults(const TPostExportContext& Ctx,
                                 const T3DWaveAnalysisResultsInputRecord& In,
                                 const T3DWaveAnalysisResultsOutputRecord& Out);

// The line spectrum of harmonic amplitudes on the grid df = f0 / n, n = round(f0 / df0) with
// df0 = (SampleFreq / sqrt(LengthScale) / 2) / Bins: N x n rows, zero except A^2 / 2 / df at the
// harmonics. False (no rows) when the grid is not defined (Bins 0, n 0, a value not finite).
bool PostLineSpectrum(const TDynamicVector& Amplitudes, double WavePeriod, double SampleFreq,
                      double LengthScale, std::size_t Bins, TDynamicMatrix& Rows);
