#pragma once
// The "&Report" menu of the Time Series Analysis window: the printed report of the current
// results, built once through the report that fits the data type and wave type (irregular,
// regular or bichromatic elevations, forces, forces and moments, run-up), then previewed,
// printed, saved as report file, PDF or text until the results change or a report option is
// edited. Also the even split of the two output groups when the window is resized.
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/timeseries/forms/form_timeseries_tables.h"
#include "analysis/timeseries/timeseries_run_model.h"
#include "presentation/main_window_values.h"
#include "presentation/report_pages.h"

class QAction;
class QMenu;
class TFormReportPreview;
class TFormTimeSeriesMain;
class TReportFrame;

inline constexpr const char* kNoFilesInReportRange = "There are no data files in the report range";

// The six reports, by the window's Data to Analyse and Wave Type choices.
enum class TTimeSeriesReportKind { Irregular, Regular, Bichromatic, Force, ForceMoment, RunUp };
TTimeSeriesReportKind ReportKindOf(std::int32_t DataType, std::int32_t WaveType);

// The report entries of each file of the window: the records of the file's output array of the
// kind (one per analysed channel), one per file for forces and moments.
std::vector<int> ReportEntriesPerFile(const TTimeSeriesRunModel& Model, TTimeSeriesReportKind Kind);

// The test range ProjectReportRangeStart .. ProjectReportRangeEnd as report entries. The range is
// held to the files of the window: a start before the first file counts from the first, an end
// beyond the last is cut to the last, and a start beyond the end leaves no pages (never a
// negative count).
TReportPageRange GetReportPageRange(const TTimeSeriesRunModel& Model, TTimeSeriesReportKind Kind);

class TTimeSeriesReports : public QObject {
  Q_OBJECT
 public:
  explicit TTimeSeriesReports(TFormTimeSeriesMain* Form);
  ~TTimeSeriesReports() override;

  QMenu* Report1;  // "&Report"
  QAction *MainMenuPreviewReport, *MainMenuPrintReport, *MainMenuSaveReport,
      *MainMenuSaveReportAsPDF, *MainMenuSaveReportAsText, *MainMenuReportOptions;

  // The report folder of the report-file dialog.
  TRememberedFolder DefaultReportsDir{TRememberedFolderKind::Reports};
  // The save dialogs; tests replace them.
  std::function<std::string(const TSaveDialogRequest&)> ChooseSaveFile;
  // The printer dialog, then printing when it was confirmed; true when printed. Tests replace it.
  std::function<bool(const TReportFrame&)> PrintReport;

  // The built report (nullptr when none) and how many reports were built so far.
  TReportFrame* Report() const { return report_.get(); }
  int BuildCount() const { return buildCount_; }
  // The preview window of the last Preview command.
  TFormReportPreview* Preview() const { return preview_.get(); }

  // Builds the report when none is built; false (with a message) when there is nothing to
  // report or the report could not be built.
  bool MakeReport();
  // Releases a built report; the next output command builds a new one.
  void ReleaseReport();
  // The five output items follow whether the results are current.
  void SetOutputsEnabled(bool Enabled);

  void MainMenuPreviewReportClick();
  void MainMenuPrintReportClick();
  void MainMenuSaveReportClick();
  void MainMenuSaveReportAsPDFClick();
  void MainMenuSaveReportAsTextClick();
  void MainMenuReportOptionsClick();
  // The output groups share the output area by the data type and the analysed domains.
  void FormResize();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TFormTimeSeriesMain* form_;
  std::unique_ptr<TReportFrame> report_;
  std::function<void(const std::string&)> saveText_, savePdf_;
  std::unique_ptr<TFormReportPreview> preview_;
  int buildCount_ = 0;
};
