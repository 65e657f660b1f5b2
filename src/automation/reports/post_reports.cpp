#include "automation/reports/post_reports.h"

#include <memory>

#include "analysis/directional/reports/bdm_report.h"
#include "analysis/reflection/reports/reflection_report_bichromatic.h"
#include "analysis/reflection/reports/reflection_report_irregular.h"
#include "analysis/reflection/reports/reflection_report_regular.h"
#include "analysis/timeseries/reports/elevation_reports.h"
#include "analysis/timeseries/reports/force_moment_report.h"
#include "analysis/timeseries/reports/force_report.h"
#include "analysis/timeseries/reports/runup_report.h"
#include "types/errors.h"
#include "ui/report/report_frame.h"

namespace {

// One file: every project text empty, no acquisition date.
TReportProjectInfo EmptyProjectInfo() {
  TReportProjectInfo info;
  info.Title = {""};
  info.DrawnBy = {""};
  info.Date = {""};
  info.Remarks = {""};
  return info;
}

template <typename Array>
int ChannelPages(const Array& out) {
  return out.empty() ? 0 : static_cast<int>(out[0].size());
}

template <typename Array>
const Array& OneFile(const Array& a, const char* what) {
  if (a.size() != 1) throw EMarelogError(std::string("The report has no ") + what);
  return a;
}

std::unique_ptr<TReportFrame> BuildReport(const TPostReportRequest& r) {
  const TPostAnalysisRecords& R = *r.Records;
  const TReportProjectInfo info = EmptyProjectInfo();
  const TReportSettings settings;
  switch (r.Kind) {
    case TPostReportKind::TimeSeries:
    case TPostReportKind::TimeSeriesRegular:
    case TPostReportKind::TimeSeriesBichromatic: {
      TElevationReportSources s;
      s.InputArray = &OneFile(R.TimeSeriesAnalysisResultsInputWaveElevationArray, "input record");
      s.StartPageIndex = 0;
      s.ProjectInfo = info;
      s.Settings = settings;
      if (r.Kind == TPostReportKind::TimeSeries) {
        s.WaveType = TElevationWaveType::Irregular;
        s.Irregular =
            &OneFile(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, "results");
        s.NoPages = ChannelPages(*s.Irregular);
      } else if (r.Kind == TPostReportKind::TimeSeriesRegular) {
        s.WaveType = TElevationWaveType::Regular;
        s.Regular = &OneFile(R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, "results");
        s.NoPages = ChannelPages(*s.Regular);
      } else {
        s.WaveType = TElevationWaveType::Bichromatic;
        s.Bichromatic =
            &OneFile(R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, "results");
        s.NoPages = ChannelPages(*s.Bichromatic);
      }
      return BuildElevationReport(s);
    }
    case TPostReportKind::Force: {
      const auto& out = OneFile(R.TimeSeriesAnalysisResultsOutputForceArray, "results");
      return BuildForceReport(0, ChannelPages(out),
                              OneFile(R.TimeSeriesAnalysisResultsInputForceArray, "input record"),
                              out, info, settings);
    }
    case TPostReportKind::ForcesAndMoments:
      return BuildForceMomentReport(
          0, 1, OneFile(R.TimeSeriesAnalysisResultsInputForceMomentArray, "input record"),
          OneFile(R.TimeSeriesAnalysisResultsOutputForceMomentArray, "results"), info, settings);
    case TPostReportKind::RunUp: {
      const auto& out = OneFile(R.TimeSeriesAnalysisResultsOutputRunUpDownArray, "results");
      return BuildRunUpReport(
          0, ChannelPages(out),
          OneFile(R.TimeSeriesAnalysisResultsInputRunUpDownArray, "input record"), out, info,
          settings);
    }
    case TPostReportKind::Reflection: {
      const auto& in = OneFile(R.ReflectionAnalysisResultsInputArray, "input record");
      const auto& out = OneFile(R.ReflectionAnalysisIrregularResultsOutputArray, "results");
      auto f = std::make_unique<TFormQReportReflection>(settings);
      f->MakeReportPages(false, false, false, 0, 1, in, out, false);
      f->MakeReportValues(0, 1, in, out, nullptr, info);
      f->MakeReportLayout(0, 1, in);
      return f;
    }
    case TPostReportKind::ReflectionRegular: {
      const auto& in = OneFile(R.ReflectionAnalysisResultsInputArray, "input record");
      const auto& out = OneFile(R.ReflectionAnalysisRegularResultsOutputArray, "results");
      auto f = std::make_unique<TFormQReportReflectionRegular>(settings);
      f->MakeReportPages(0, 1, in, out, false);
      f->MakeReportValues(0, 1, in, out, info);
      f->MakeReportLayout(0, 1, in);
      return f;
    }
    case TPostReportKind::ReflectionBichromatic: {
      const auto& in = OneFile(R.ReflectionAnalysisResultsInputArray, "input record");
      const auto& out = OneFile(R.ReflectionAnalysisBichromaticResultsOutputArray, "results");
      auto f = std::make_unique<TFormQReportReflectionBichromatic>(settings);
      f->MakeReportPages(0, 1, in, out, false);
      f->MakeReportValues(0, 1, in, out, info);
      f->MakeReportLayout(0, 1, in);
      return f;
    }
    case TPostReportKind::WaveAnalysis3D:
      return BuildSingleFileBDMReport(OneFile(R.WaveAnalysis3DResultsInputArray, "input record")[0],
                                      OneFile(R.WaveAnalysis3DResultsOutputArray, "results")[0],
                                      settings);
  }
  throw EMarelogError("Unknown kind of report");
}

}  // namespace

TPreparedReport PreparedPostReport(TReportFrame& Frame, bool ForPdf,
                                   const std::string& FailureText) {
  TPreparedReport prepared;
  if (ForPdf) {
    struct TClear {
      TReportFrame& frame;
      ~TClear() { frame.ClearPDFExport(); }
    } clear{Frame};
    Frame.PreparePDFExport();
    // A chart that does not print keeps its picture hidden too.
    for (const auto& band : Frame.Report.Bands())
      for (const auto& item : band->Items())
        if (auto* image = dynamic_cast<TReportImage*>(item.get());
            image && image->CoveredChart && !image->CoveredChart->Enabled)
          image->Enabled = false;
    prepared = Frame.PrepareReport();
  } else {
    prepared = Frame.PrepareReport();
  }
  if (!FailureText.empty()) {
    if (prepared.Pages.empty()) prepared.Pages.emplace_back();
    TReportElement e;
    e.Kind = TReportElement::TKind::Text;
    e.Text = QString::fromStdString(kAnalysisFailedText + FailureText);
    e.Font = ReportFont("Arial", 7, true);
    e.Color = Qt::red;
    e.Fill = Qt::white;
    e.Flags = Qt::AlignHCenter | Qt::AlignVCenter;
    // Just below the title band of the first sheet, above the first section.
    e.Rect = QRectF(48, 76, prepared.PageWidthPx() - 96, 12);
    prepared.Pages.front().Elements.push_back(std::move(e));
  }
  return prepared;
}

void SavePostAnalysisReport(const TPostReportRequest& Request) {
  if (!Request.Records) throw EMarelogError("The report has no records");
  auto frame = BuildReport(Request);
  if (Request.ExportReportFormat == 0)
    SaveReportFile(PreparedPostReport(*frame, false, Request.FailureText),
                   Request.ReportExportFileName);
  else if (Request.ExportReportFormat == 1)
    ExportReportToPdf(PreparedPostReport(*frame, true, Request.FailureText),
                      Request.ReportExportFileName);
}

void TGuiPostReportExporter::SaveReport(const TPostReportRequest& Request) {
  RunOnGuiThread([&] { SavePostAnalysisReport(Request); });
}
