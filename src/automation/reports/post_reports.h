#pragma once
// The reports of the post-analysis steps, built off-window from the runner's records with the
// report layouts of the analysis components, on the GUI thread (RunOnGuiThread), and saved as
// the report layer's own file (format 0) or as PDF (format 1); other formats build the report
// and save nothing. The footers hold empty project texts and no acquisition date; no target
// spectrum is drawn. After a failed analysis the first page says "Analysis failed: " and why.
#include <string>

#include "automation/post_runner.h"
#include "ui/report/report_document.h"

class TReportFrame;

inline constexpr const char* kAnalysisFailedText = "Analysis failed: ";

class TGuiPostReportExporter : public TPostReportExporter {
 public:
  void SaveReport(const TPostReportRequest& Request) override;
};

// The report of a request, built and saved on the calling (GUI) thread.
void SavePostAnalysisReport(const TPostReportRequest& Request);

// The sheets of a built report (charts as vector pictures when ForPdf), with the failure line on
// the first sheet when FailureText is not empty.
TPreparedReport PreparedPostReport(TReportFrame& Frame, bool ForPdf,
                                   const std::string& FailureText);
