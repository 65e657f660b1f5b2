/*
 * Gives a menu the report commands and carries them out. Preview, print and both save commands
 * build the report anew through one shared step, so they use the fit and description texts as they
 * are at the click. The options command edits those texts, which take effect with the next report.
 * Dialogs and printing go through replaceable function members.
 */
#include "calibration/forms/calibration_report_commands.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

#include "calibration/forms/form_calibration_dialogs.h"
#include "calibration/reports/calibration_report.h"
#include "datafiles/forms/data_file_host.h"
#include "presentation/main_window_values.h"
#include "ui/forms/ui_prompt.h"
#include "ui/report/report_preview.h"

namespace {
std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
void TellError(const std::string& m) { UiPrompt().Tell(m, TPromptKind::Error); }
}  // namespace

TCalibrationReportCommands::TCalibrationReportCommands(QWidget* Owner)
    : FormQROptions(new TFormCalibrationReportOptions(Owner)), FOwner(Owner) {
  // These are only defaults: a caller may replace each function to run the commands without a real
  // dialog or printer.
  ExecDialog = [](QDialog* d) { d->exec(); };
  ChooseSaveFile = [Owner](const TSaveFileRequest& r) {
    return ChooseSaveFileWithFilterIndex(Owner, r).FileName;
  };
  PrintReport = [Owner](const TReportFrame& r) { return r.PrintWithDialog(Owner); };
}

TCalibrationReportCommands::~TCalibrationReportCommands() = default;

void TCalibrationReportCommands::AddReportCommands(QMenu* Menu) {
  ReportActions.push_back(
      Menu->addAction("Preview Report", FOwner, [this] { PreviewReportClick(); }));
  ReportActions.push_back(
      Menu->addAction("Print Report...", FOwner, [this] { PrintReportClick(); }));
  Menu->addSeparator();
  ReportActions.push_back(Menu->addAction("Save", FOwner, [this] { SaveReportClick(); }));
  ReportActions.push_back(Menu->addAction("Save as PDF", FOwner, [this] { SaveReportPDFClick(); }));
  Menu->addSeparator();
  ReportActions.push_back(Menu->addAction("Options", FOwner, [this] { ReportOptionsClick(); }));
}

// True means that FormQReportCalibration holds a report just built. On failure the user has
// already been told, so callers simply return; the member then still has its former value and must
// not be used.
bool TCalibrationReportCommands::MakeReport() {
  try {
    FormQReportCalibration = BuildCalibrationReport(
        ReportFit(), ReportPointCount(), DescriptionProjectTitle, DescriptionDrawnBy,
        DescriptionTestDescription, MainReportSettings());
  } catch (const std::exception& e) {
    TellError(e.what());
    return false;
  }
  return true;
}

void TCalibrationReportCommands::PreviewReportClick() {
  if (!MakeReport()) return;
  // The preview is held in a member because show() returns at once, and a local one would be
  // destroyed at the end of this function.
  Preview = FormQReportCalibration->MakePreview(FOwner);
  Preview->setWindowModality(Qt::ApplicationModal);
  // An owner that stays on top (the acquisition's calibration dialog) would hide the preview.
  if (FOwner && FOwner->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
    // Has to come before show(), since Qt hides a visible widget when its window flags change.
    Preview->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  }
  // The preview is the parent of the shortcut, so it is deleted together with the window.
  auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), Preview.get());
  QObject::connect(close, &QShortcut::activated, Preview.get(), &QWidget::close);
  Preview->show();
  Preview->raise();
  Preview->activateWindow();
}

void TCalibrationReportCommands::PrintReportClick() {
  if (MakeReport()) PrintReport(*FormQReportCalibration);
}

void TCalibrationReportCommands::SaveReportClick() {
  TRememberedFolder reports(TRememberedFolderKind::Reports);
  const std::string name =
      ChooseSaveFile({"Save Report", reports, "Quick Report|*.QRP|All Files|*.*", "qrp"});
  // An empty name means that the user cancelled, so neither the folder nor the report is touched.
  if (name.empty()) return;
  // Assigned before the report is built, so the folder choice stands even if building or writing
  // fails.
  reports = FolderWithSeparator(name);
  if (!MakeReport()) return;
  try {
    FormQReportCalibration->SaveReportFile(name);
  } catch (const std::exception& e) {
    TellError(e.what());
  }
}

void TCalibrationReportCommands::SaveReportPDFClick() {
  const std::string name = ChooseSaveFile({"Save as PDF", "", "PDF|*.PDF|All Files|*.*", "pdf"});
  // The order matters: after a cancel the report is not built, and no build error can appear.
  if (name.empty() || !MakeReport()) return;
  try {
    FormQReportCalibration->ExportPdf(name);
  } catch (const std::exception& e) {
    TellError(e.what());
  }
}

void TCalibrationReportCommands::ReportOptionsClick() {
  // The dialog object is reused, so its fields are filled from the current texts each time. This
  // also discards edits left from a cancelled run.
  FormQROptions->EditQROptionsProjectTitle->setText(
      QString::fromStdString(DescriptionProjectTitle));
  FormQROptions->EditQROptionsDrawnBy->setText(QString::fromStdString(DescriptionDrawnBy));
  FormQROptions->EditQROptionsRemarks->setText(QString::fromStdString(DescriptionTestDescription));
  // Clears an Accepted left from an earlier run, so a replaced ExecDialog that sets no result
  // counts as a cancel.
  FormQROptions->setResult(QDialog::Rejected);
  ExecDialog(FormQROptions);
  if (FormQROptions->result() != QDialog::Accepted) return;
  DescriptionProjectTitle = Text(FormQROptions->EditQROptionsProjectTitle);
  DescriptionDrawnBy = Text(FormQROptions->EditQROptionsDrawnBy);
  DescriptionTestDescription = Text(FormQROptions->EditQROptionsRemarks);
}
