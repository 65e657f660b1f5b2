#pragma once
// The reports of the post-analysis steps, built off-window from the runner's records by the
// builder of the request's kind (the program registers the report layouts of its analysis
// components), on the GUI thread (RunOnGuiThread), and saved as the report layer's own file
// (format 0) or as PDF (format 1); other formats build the report and save nothing. The footers
// hold empty project texts and no acquisition date; no target spectrum is drawn. After a failed
// analysis the first page says "Analysis failed: " and why.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "automation/post_runner.h"
#include "ui/report/report_document.h"

class TReportFrame;

inline constexpr const char* kAnalysisFailedText = "Analysis failed: ";

// Builds the report of a request from the runner's records (read only while it builds).
using TPostReportBuilder =
    std::function<std::unique_ptr<TReportFrame>(const TPostReportRequest& Request)>;

// The report builder of each report kind.
class TPostReportBuilders {
 public:
  void Add(TPostReportKind Kind, TPostReportBuilder Builder);
  // Raises EMarelogError for a kind without a builder.
  std::unique_ptr<TReportFrame> Build(const TPostReportRequest& Request) const;

 private:
  std::map<TPostReportKind, TPostReportBuilder> builders_;
};

// Builders must outlive the exporter.
class TGuiPostReportExporter : public TPostReportExporter {
 public:
  explicit TGuiPostReportExporter(const TPostReportBuilders& Builders) : builders_(Builders) {}
  void SaveReport(const TPostReportRequest& Request) override;

 private:
  const TPostReportBuilders& builders_;
};

// The report of a request, built and saved on the calling (GUI) thread.
void SavePostAnalysisReport(const TPostReportBuilders& Builders, const TPostReportRequest& Request);

// The sheets of a built report (charts as vector pictures when ForPdf), with the failure line on
// the first sheet when FailureText is not empty.
TPreparedReport PreparedPostReport(TReportFrame& Frame, bool ForPdf,
                                   const std::string& FailureText);
