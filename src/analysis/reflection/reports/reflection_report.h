#pragma once
// The printed reports of the Reflection Analysis window: one page (irregular waves with the extra
// time series page: two) per data file of the report range, for the wave type of the results.
// A report is built once for a result set and a range and then serves every output: preview,
// print, report file, PDF and text file. The owner frees it when the results or the range change
// and builds a new one on the next report command.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "analysis/reflection/reflection_records.h"
#include "presentation/report_pages.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "ui/report/report_document.h"

class QWidget;
class TFormReportPreview;

// The files of a report from the report options' 1-based inclusive test range:
// StartPageIndex = RangeStart - 1, NoPages = min(RangeEnd, NoDataFiles) - RangeStart + 1.
// A range beyond the file list gives no pages (an empty report).
struct TReflectionReportRange {
  std::int32_t StartPageIndex = 0;
  std::int32_t NoPages = 0;
};
TReflectionReportRange ReflectionReportRange(std::int32_t RangeStart, std::int32_t RangeEnd,
                                             std::int32_t NoDataFiles);

// What a report is built from: the window's model. The arrays are read only while Build runs;
// the built report keeps its own captions and chart data.
struct TReflectionReportSource {
  std::int32_t WaveType = 0;  // 0 irregular, 1 regular, 2 bichromatic waves
  TReflectionReportRange Range;
  const TReflectionAnalysisResultsInputArray* InputArray = nullptr;
  // The output array of the wave type (the others may stay null).
  const TReflectionAnalysisIrregularResultsOutputArray* IrregularOutput = nullptr;
  const TReflectionAnalysisRegularResultsOutputArray* RegularOutput = nullptr;
  const TReflectionAnalysisBichromaticResultsOutputArray* BichromaticOutput = nullptr;
  // Per-file test parameters for the target spectrum of the irregular report; null or empty: none
  // (the post-analysis runner passes none).
  const TDynamicVectorDataFileTestParameters* TestData = nullptr;
  // Per-file project texts of the report options; the acquisition times may be shorter or empty.
  TDynamicVectorString ProjectInfoTitle, ProjectInfoDrawnBy, ProjectInfoDate, ProjectInfoDateAcq,
      ProjectInfoRemarks;
  // Irregular waves only: "Extended reports (2 page reports)" and the two fitted distributions.
  bool ShowExtraTimeSeriesPage = false;
  bool ShowBattjesDist = false;
  bool ShowGlukhovskyDist = false;
  // The main window's report header lines and "Spectra Plot Mode:".
  TReportSettings Settings;
};

class TReflectionReport {
 public:
  virtual ~TReflectionReport();

  // Builds the report of Source's wave type. With ShowProgress the "Preparing Report" window is
  // shown while the pages are made (the post-analysis runner builds without it). Raises
  // EMarelogError when the range does not lie inside the arrays or project texts.
  static std::unique_ptr<TReflectionReport> Build(const TReflectionReportSource& Source,
                                                  bool ShowProgress = false);

  std::int32_t WaveType() const { return waveType_; }
  virtual std::int32_t NoPages() const = 0;

  // The sheets of the report.
  virtual TPreparedReport Prepared() const = 0;
  // The preview window (not shown); Preview shows it modally over Parent.
  virtual std::unique_ptr<TFormReportPreview> MakePreview(QWidget* Parent = nullptr) const = 0;
  void Preview(QWidget* Parent);
  // The print dialog; prints when confirmed. False when the dialog was cancelled.
  virtual bool Print(QWidget* Parent) const = 0;
  // The report file of src/ui/report (".qrp"), replaced only by a complete file.
  virtual void SaveReportFile(const std::string& FileName) const = 0;
  // PDF with the charts as vector pictures; the built report is unchanged afterwards.
  virtual void SavePdf(const std::string& FileName) = 0;
  // The report's text file (Windows-1252, CR LF), replaced only by a complete file.
  virtual void SaveReportAsText(const std::string& FileName) const = 0;
  virtual std::vector<std::string> ReportTextLines() const = 0;

 protected:
  explicit TReflectionReport(std::int32_t waveType) : waveType_(waveType) {}

 private:
  std::int32_t waveType_;
};
