/*
 * Turns a report request into a saved file. The exporter moves the work to the GUI thread, where
 * the builder registered for the request's kind makes the frame. The frame is then laid out as
 * pages, with a failure line if the analysis failed, and the format of the request picks the
 * writer.
 */
#include "automation/reports/post_reports.h"

#include <memory>
#include <utility>

#include "types/atomic_file.h"
#include "types/errors.h"
#include "ui/report/report_frame.h"

TPreparedReport PreparedPostReport(TReportFrame& Frame, bool ForPdf,
                                   const std::string& FailureText) {
  TPreparedReport prepared;
  if (ForPdf) {
    // Ends the export state when the block is left, also when preparing the report throws.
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
    // Laid out only after the pictures of disabled charts were switched off, so that the pages see
    // that state.
    prepared = Frame.PrepareReport();
  } else {
    prepared = Frame.PrepareReport();
  }
  if (!FailureText.empty()) {
    // A report without pages gets an empty one, so that the failure text has a sheet to stand on.
    if (prepared.Pages.empty()) prepared.Pages.emplace_back();
    TReportElement e;
    e.Kind = TReportElement::TKind::Text;
    e.Text = QString::fromStdString(kAnalysisFailedText + FailureText);
    e.Font = ReportFont("Arial", 7, true);
    e.Color = Qt::red;
    e.Fill = Qt::white;
    // Centred in a strip that leaves 48 pixels on either side: a page 800 pixels wide gives a
    // strip of 704.
    e.Flags = Qt::AlignHCenter | Qt::AlignVCenter;
    // Just below the title band of the first sheet, above the first section.
    e.Rect = QRectF(48, 76, prepared.PageWidthPx() - 96, 12);
    prepared.Pages.front().Elements.push_back(std::move(e));
  }
  return prepared;
}

void TPostReportBuilders::Add(TPostReportKind Kind, TPostReportBuilder Builder) {
  // A later builder for the same kind replaces the earlier one.
  builders_[Kind] = std::move(Builder);
}

std::unique_ptr<TReportFrame> TPostReportBuilders::Build(const TPostReportRequest& Request) const {
  const auto it = builders_.find(Request.Kind);
  // An empty function counts as no builder; calling it would raise a different exception.
  if (it == builders_.end() || !it->second) throw EMarelogError("Unknown kind of report");
  return it->second(Request);
}

void SavePostAnalysisReport(const TPostReportBuilders& Builders,
                            const TPostReportRequest& Request) {
  // Tested before Build, since the builders read the records.
  if (!Request.Records) throw EMarelogError("The report has no records");
  auto frame = Builders.Build(Request);
  if (Request.ExportReportFormat == 0)
    SaveReportFile(PreparedPostReport(*frame, false, Request.FailureText),
                   Request.ReportExportFileName);
  else if (Request.ExportReportFormat == 1)
    ExportReportToPdf(PreparedPostReport(*frame, true, Request.FailureText),
                      Request.ReportExportFileName);
}

void TGuiPostReportExporter::SaveReport(const TPostReportRequest& Request) {
  // The window thread writes the report as the step would (TRegularFilesOnly of the runner).
  const TWriterScopeCarrier scopes;
  // Everything is captured by reference, so RunOnGuiThread has to finish the work before it
  // returns.
  RunOnGuiThread([&] { scopes.Run([&] { SavePostAnalysisReport(builders_, Request); }); });
}
