#pragma once
// The report commands of a gauge calibration window (Preview Report, Print Report..., Save, Save
// as PDF, Options) around the calibration report. The window derives from this beside its Qt
// base, gives the fit and the number of points, and keeps the description texts here (its
// project stores them). Each command builds the report afresh from the current fit; an error is
// shown and nothing is written.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "datafiles/forms/save_file_dialog.h"
#include "types/data_file_records.h"

class QAction;
class QDialog;
class QMenu;
class TFormCalibrationReportOptions;
class TFormQReportCalibration;
class TFormReportPreview;
class TReportFrame;

class TCalibrationReportCommands {
 public:
  std::string DescriptionProjectTitle, DescriptionDrawnBy, DescriptionTestDescription;
  std::vector<QAction*> ReportActions;           // Preview, Print, Save, Save as PDF, Options
  TFormCalibrationReportOptions* FormQROptions;  // child of the window
  std::unique_ptr<TFormQReportCalibration> FormQReportCalibration;
  std::unique_ptr<TFormReportPreview> Preview;

  // ---- hooks (tests install them; the window uses them for its other dialogs too) ----
  std::function<void(QDialog*)> ExecDialog;
  std::function<std::string(const TSaveFileRequest&)> ChooseSaveFile;
  std::function<bool(const TReportFrame&)> PrintReport;

  bool MakeReport();
  void PreviewReportClick();
  void PrintReportClick();
  void SaveReportClick();
  void SaveReportPDFClick();
  void ReportOptionsClick();

 protected:
  // Owner: the window itself, parent of the dialogs and the preview.
  explicit TCalibrationReportCommands(QWidget* Owner);
  virtual ~TCalibrationReportCommands();
  TCalibrationReportCommands(const TCalibrationReportCommands&) = delete;
  TCalibrationReportCommands& operator=(const TCalibrationReportCommands&) = delete;

  // The five commands as items of the window's report menu, kept in ReportActions.
  void AddReportCommands(QMenu* Menu);
  // The fit the report shows and its number of calibration points.
  virtual const TCalibFitData& ReportFit() const = 0;
  virtual std::int32_t ReportPointCount() const = 0;

 private:
  QWidget* FOwner;
};
