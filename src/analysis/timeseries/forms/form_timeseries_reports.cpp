/*
 * Turns the results of a run into one report object and lets the menu commands preview, print or
 * save that object. MakeReport is the gate in front of the output commands: it derives the report
 * kind from the two combo boxes, converts the test range to pages, calls the matching builder and
 * keeps the report together with two closures for text and PDF. The form's ReportDone flag and the
 * report_ pointer decide together whether a built report is used again. The free functions ahead
 * of the class need only the run model, no window. An event filter on the form leads each resize
 * to FormResize, which shares out the two output groups.
 */
#include "analysis/timeseries/forms/form_timeseries_reports.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QProgressDialog>
#include <QSplitter>
#include <algorithm>

#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/reports/elevation_reports.h"
#include "analysis/timeseries/reports/force_moment_report.h"
#include "analysis/timeseries/reports/force_report.h"
#include "analysis/timeseries/reports/runup_report.h"
#include "datafiles/forms/data_file_host.h"
#include "presentation/main_window_values.h"
#include "types/rounding.h"
#include "ui/forms/ui_prompt.h"
#include "ui/report/report_frame.h"
#include "ui/report/report_preview.h"

namespace {

constexpr const char* kReportFileFilter = "Quick Report|*.QRP|All Files|*.*";
constexpr const char* kPdfFilter = "PDF|*.PDF|All Files|*.*";
constexpr const char* kTableFilter = "Text Document|*.txt|All Files|*.*";

// An output array can be shorter than the file list, so a file past its end counts 0 records
// instead of being read out of bounds.
template <typename V>
int CountAt(const V& v, std::size_t i) {
  return i < v.size() ? static_cast<int>(v[i].size()) : 0;
}

// The window's files: the list, or the single file of the data-file edit.
int FileCount(const TTimeSeriesRunModel& Model) {
  // The larger count wins: NoDataFiles = 1 with an empty Files list gives 1.
  return std::max<int>(Model.Inputs.NoDataFiles, static_cast<int>(Model.Inputs.Files.size()));
}

}  // namespace

// The data type decides first, so forces with a bichromatic wave type still give Force. The wave
// type matters only for data types the switch does not name.
TTimeSeriesReportKind ReportKindOf(std::int32_t DataType, std::int32_t WaveType) {
  switch (DataType) {
    case kDataTypeForces:
      return TTimeSeriesReportKind::Force;
    case kDataTypeForcesAndMoments:
      return TTimeSeriesReportKind::ForceMoment;
    case kDataTypeRunUpDown:
      return TTimeSeriesReportKind::RunUp;
    default:
      break;
  }
  if (WaveType == kWaveTypeRegular) return TTimeSeriesReportKind::Regular;
  if (WaveType == kWaveTypeBichromatic) return TTimeSeriesReportKind::Bichromatic;
  // Also reached with a wave type of -1, the index of a combo box without a selection.
  return TTimeSeriesReportKind::Irregular;
}

std::vector<int> ReportEntriesPerFile(const TTimeSeriesRunModel& Model,
                                      TTimeSeriesReportKind Kind) {
  const auto& R = Model.Results;
  const int files = FileCount(Model);
  std::vector<int> entries(static_cast<std::size_t>(std::max(0, files)), 0);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    switch (Kind) {
      case TTimeSeriesReportKind::Irregular:
        entries[i] = CountAt(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, i);
        break;
      case TTimeSeriesReportKind::Regular:
        entries[i] = CountAt(R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, i);
        break;
      case TTimeSeriesReportKind::Bichromatic:
        entries[i] = CountAt(R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, i);
        break;
      case TTimeSeriesReportKind::Force:
        entries[i] = CountAt(R.TimeSeriesAnalysisResultsOutputForceArray, i);
        break;
      case TTimeSeriesReportKind::ForceMoment:
        // One page per file, however many channels were analysed; the output array is not
        // consulted.
        entries[i] = 1;
        break;
      case TTimeSeriesReportKind::RunUp:
        entries[i] = CountAt(R.TimeSeriesAnalysisResultsOutputRunUpDownArray, i);
        break;
    }
  }
  return entries;
}

// Converts file numbers, counted from 1, to a page index counted from 0. With ten files of two
// entries each and the range 9 to 20, the first eight files give StartPageIndex 16, and the end
// cut to file 10 leaves NoPages 4.
TReportPageRange GetReportPageRange(const TTimeSeriesRunModel& Model, TTimeSeriesReportKind Kind) {
  return ReportPageRange(ReportEntriesPerFile(Model, Kind), Model.Inputs.ProjectReportRangeStart,
                         Model.Inputs.ProjectReportRangeEnd);
}

// ---------------------------------------------------------------------------------------------

TTimeSeriesReports::TTimeSeriesReports(TFormTimeSeriesMain* Form) : QObject(Form), form_(Form) {
  // The commands open their dialogs only through these two members, so a function assigned later
  // takes effect from the next command on.
  ChooseSaveFile = [this](const TSaveDialogRequest& r) {
    return ChooseSaveFileWithDialog(form_, r);
  };
  PrintReport = [this](const TReportFrame& r) { return r.PrintWithDialog(form_); };
  // The form is the menu's parent and the menu owns its actions, so the pointers kept here are not
  // deleted by this class.
  Report1 = new QMenu("&Report", form_);
  Report1->setObjectName("Report1");
  MainMenuPreviewReport =
      Report1->addAction("&Preview Report", this, &TTimeSeriesReports::MainMenuPreviewReportClick);
  MainMenuPrintReport =
      Report1->addAction("P&rint Report...", this, &TTimeSeriesReports::MainMenuPrintReportClick);
  Report1->addSeparator();
  MainMenuSaveReport =
      Report1->addAction("&Save", this, &TTimeSeriesReports::MainMenuSaveReportClick);
  // Ctrl+S stays the project's Save: a run must not take the key from it.
  MainMenuSaveReportAsPDF =
      Report1->addAction("Save &As PDF", this, &TTimeSeriesReports::MainMenuSaveReportAsPDFClick);
  MainMenuSaveReportAsText =
      Report1->addAction("Save As Text", this, &TTimeSeriesReports::MainMenuSaveReportAsTextClick);
  Report1->addSeparator();
  MainMenuReportOptions =
      Report1->addAction("&Options...", this, &TTimeSeriesReports::MainMenuReportOptionsClick);
  // Has to follow the creation of the five output actions, because it dereferences each of them.
  SetOutputsEnabled(false);
  form_->installEventFilter(this);
}

// Defined here, where TReportFrame and TFormReportPreview are complete types; the header only
// declares them, and the unique_ptr members need the full types to delete their objects.
TTimeSeriesReports::~TTimeSeriesReports() = default;

// Options is left out of the list on purpose of use: the range and texts can be edited while there
// are no results to put out.
void TTimeSeriesReports::SetOutputsEnabled(bool Enabled) {
  for (QAction* a : {MainMenuPreviewReport, MainMenuPrintReport, MainMenuSaveReport,
                     MainMenuSaveReportAsPDF, MainMenuSaveReportAsText})
    a->setEnabled(Enabled);
}

// The closures hold raw pointers into the report, so they must go together with it. The form's
// ReportDone is not touched here, which is why MakeReport tests the pointer as well as the flag.
void TTimeSeriesReports::ReleaseReport() {
  report_.reset();
  saveText_ = {};
  savePdf_ = {};
}

bool TTimeSeriesReports::MakeReport() {
  // Both conditions are needed: the flag belongs to the form and can fall while the object still
  // exists, and ReleaseReport drops the object without clearing the flag.
  if (form_->ReportDone && report_) return true;
  const TTimeSeriesRunModel& m = form_->Model;
  const std::int32_t dataType = form_->ComboBoxDataTypeToAnalyse->currentIndex();
  const TTimeSeriesReportKind kind =
      ReportKindOf(dataType, form_->ComboBoxWaveType->currentIndex());
  const TReportPageRange range = GetReportPageRange(m, kind);
  // Tested before anything is released or disabled, so an empty range ends with the message alone.
  if (range.NoPages <= 0) {
    // A range left behind by a shorter file list, or results without entries in the range.
    UiPrompt().Tell(kNoFilesInReportRange, TPromptKind::Information);
    return false;
  }
  const auto& R = m.Results;
  const auto& I = m.Inputs;
  const TReportProjectInfo info{I.ProjectInfoTitle, I.ProjectInfoDrawnBy, I.ProjectInfoDate,
                                I.ProjectInfoSampleTime, I.ProjectInfoRemarks};
  const TReportSettings settings = MainReportSettings();

  // The window waits while the report is made: progress window, main window disabled, hourglass.
  // Every way out restores them.
  struct TBusy {
    QWidget* top;
    std::unique_ptr<QProgressDialog> progress;
    // Show is the form's visibility. A hidden form gets no progress window, but the disabling and
    // the cursor apply in both cases. Override cursors form a stack, so the one pushed here needs
    // exactly one restore in the destructor.
    explicit TBusy(QWidget* Top, bool Show) : top(Top) {
      if (Show) {
        // The null QString as button text leaves the dialog without a cancel button.
        progress = std::make_unique<QProgressDialog>("Creating objects in report", QString(), -100,
                                                     0, nullptr);
        progress->setObjectName("FormInfoPrepareReport");
        progress->setWindowTitle("Preparing Report");
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(0);
        progress->setValue(-100);
        progress->setValue(0);
      }
      top->setEnabled(false);
      QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TBusy() {
      if (progress) progress->close();
      progress.reset();
      top->setEnabled(true);
      QApplication::restoreOverrideCursor();
    }
  } busy(form_->window(), form_->isVisible());
  // Stays empty when there is no progress window. The captured pointer belongs to busy and dies
  // when this function returns, so a report must not call it afterwards.
  std::function<void(int)> progress;
  if (QProgressDialog* p = busy.progress.get()) progress = [p](int v) { p->setValue(v); };

  ReleaseReport();
  // Cleared before the build, so that an exception cannot leave the flag set for a report that is
  // gone.
  form_->ReportDone = false;
  try {
    switch (kind) {
      case TTimeSeriesReportKind::Irregular:
      case TTimeSeriesReportKind::Regular:
      case TTimeSeriesReportKind::Bichromatic: {
        TElevationReportSources s;
        s.WaveType = kind == TTimeSeriesReportKind::Irregular ? TElevationWaveType::Irregular
                     : kind == TTimeSeriesReportKind::Regular ? TElevationWaveType::Regular
                                                              : TElevationWaveType::Bichromatic;
        // Addresses of arrays in the form's model, not copies. All three output arrays are passed,
        // and WaveType names the one that belongs to this kind.
        s.InputArray = &R.TimeSeriesAnalysisResultsInputWaveElevationArray;
        s.Irregular = &R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
        s.Regular = &R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray;
        s.Bichromatic = &R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray;
        s.TestData = &I.FilesTestParameters;
        s.StartPageIndex = range.StartPageIndex;
        s.NoPages = range.NoPages;
        s.ProjectInfo = info;
        s.Settings = settings;
        s.ShowTimeSeries = form_->ReportSwitches.ShowExtraTimeSeriesPageInReports;
        s.ShowBattjesDist = form_->ReportSwitches.ShowBattjesDistInReports;
        s.ShowGlukhovskyDist = form_->ReportSwitches.ShowGlukhovskyDistInReports;
        s.Progress = progress;
        std::unique_ptr<TElevationReportWindow> r = BuildElevationReport(s);
        // The closures need the concrete type, while report_ keeps only the base type. Moving the
        // unique_ptr does not move the object, so p stays valid until ReleaseReport.
        TElevationReportWindow* p = r.get();
        saveText_ = [p](const std::string& f) { p->SaveReportAsText(f); };
        savePdf_ = [p](const std::string& f) { p->ExportPdf(f); };
        report_ = std::move(r);
        break;
      }
      // This kind and the two below take their arrays and range as plain arguments; the switches
      // for extra elevation pages are not passed to them.
      case TTimeSeriesReportKind::Force: {
        auto r = BuildForceReport(
            range.StartPageIndex, range.NoPages, R.TimeSeriesAnalysisResultsInputForceArray,
            R.TimeSeriesAnalysisResultsOutputForceArray, info, settings, progress);
        TFormQReportForce* p = r.get();
        saveText_ = [p](const std::string& f) { p->SaveReportAsText(f); };
        savePdf_ = [p](const std::string& f) { p->ExportPdf(f); };
        report_ = std::move(r);
        break;
      }
      // The page range counts files here, since each file has one entry: range 3 to 5 of ten files
      // gives index 2 and 3 pages.
      case TTimeSeriesReportKind::ForceMoment: {
        auto r = BuildForceMomentReport(
            range.StartPageIndex, range.NoPages, R.TimeSeriesAnalysisResultsInputForceMomentArray,
            R.TimeSeriesAnalysisResultsOutputForceMomentArray, info, settings, progress);
        TFormQReportForcesAndMoments* p = r.get();
        saveText_ = [p](const std::string& f) { p->SaveReportAsText(f); };
        savePdf_ = [p](const std::string& f) { p->ExportPdf(f); };
        report_ = std::move(r);
        break;
      }
      case TTimeSeriesReportKind::RunUp: {
        auto r = BuildRunUpReport(
            range.StartPageIndex, range.NoPages, R.TimeSeriesAnalysisResultsInputRunUpDownArray,
            R.TimeSeriesAnalysisResultsOutputRunUpDownArray, info, settings, progress);
        TFormQReportRunUp* p = r.get();
        saveText_ = [p](const std::string& f) { p->SaveReportAsText(f); };
        savePdf_ = [p](const std::string& f) { p->ExportPdf(f); };
        report_ = std::move(r);
        break;
      }
    }
  } catch (const std::exception& e) {
    // A report that fails is dropped whole; the window is back as it was.
    ReleaseReport();
    // ReportDone is already false from before the build; -1 matches no data type.
    form_->ReportDoneIndex = -1;
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return false;
  }
  // Reached only by a successful build, so neither reuse nor a failure raises the count.
  ++buildCount_;
  form_->ReportDone = true;
  form_->ReportDoneIndex = dataType;
  return true;
}

// Assigning preview_ destroys the window of an earlier preview, so at most one exists. show()
// returns at once; the modality holds the other windows back, not a nested event loop.
void TTimeSeriesReports::MainMenuPreviewReportClick() {
  if (!MakeReport()) return;
  // The preview holds its own prepared pages; while it is open the other windows wait.
  preview_ = report_->MakePreview(form_);
  preview_->setWindowModality(Qt::ApplicationModal);
  preview_->show();
}

void TTimeSeriesReports::MainMenuPrintReportClick() {
  // The result is ignored: after a cancelled printer dialog the report stays built for the next
  // command.
  if (MakeReport()) PrintReport(*report_);
}

void TTimeSeriesReports::MainMenuSaveReportClick() {
  // Asks for the name before building, so cancelling costs no build. The folder is remembered as
  // soon as a name is chosen, even if the build then fails.
  const std::string name =
      ChooseSaveFile({"Save Report", DefaultReportsDir, kReportFileFilter, ""});
  if (name.empty()) return;
  DefaultReportsDir = FolderWithSeparator(name);
  if (!MakeReport()) return;
  try {
    report_->SaveReportFile(name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TTimeSeriesReports::MainMenuSaveReportAsPDFClick() {
  // The PDF dialog opens in no preset folder and remembers none.
  const std::string name = ChooseSaveFile({"Save As PDF", "", kPdfFilter, "pdf"});
  // The order in the condition matters: an empty name stops the test before MakeReport runs.
  if (name.empty() || !MakeReport()) return;
  try {
    savePdf_(name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TTimeSeriesReports::MainMenuSaveReportAsTextClick() {
  // Builds before asking, unlike the two save commands above, so a cancelled dialog still leaves a
  // built report behind.
  if (!MakeReport()) return;
  TRememberedFolder tableDir(TRememberedFolderKind::Table);
  const std::string name = ChooseSaveFile({"Save As Text", tableDir, kTableFilter, "txt"});
  if (name.empty()) return;
  // The Table folder is shared: the folder set here is also what the result tables see as their
  // DefaultTableDir.
  tableDir = FolderWithSeparator(name);
  try {
    saveText_(name);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
  }
}

void TTimeSeriesReports::MainMenuReportOptionsClick() {
  TFormQROptionsTimeSeries* d = form_->FormQROptions;
  // The dialog gets pointers to the form's own inputs and switches, so what it stores is seen
  // directly by the next build.
  d->Inputs = &form_->Model.Inputs;
  d->Switches = &form_->ReportSwitches;
  // Filling the dialog is no edit: the built report stays until a field is changed.
  d->FreeReport = {};
  d->FormShow();
  // Set only after the filling and before the dialog opens, so that a field edit frees the report
  // at once, even if the dialog is then cancelled.
  d->FreeReport = [this] { form_->FreeReport(); };
  // The dialog object is used again each time. Without this reset, an Accepted from an earlier use
  // could be taken for the answer when ExecDialog sets no result.
  d->setResult(QDialog::Rejected);
  form_->ExecDialog(d);
  // Stored texts and switches change the footers and pages: the next output builds anew.
  if (d->result() == QDialog::Accepted) form_->FreeReport();
}

// ---- layout ----------------------------------------------------------------------------------

void TTimeSeriesReports::FormResize() {
  QWidget* freq = form_->GroupBoxOutputFreqDomainAnalysis;
  auto* splitter = qobject_cast<QSplitter*>(freq->parentWidget());
  // Nothing is resized unless the frequency group sits directly in a splitter with exactly two
  // panes.
  if (!splitter || splitter->count() != 2) return;
  const QList<int> sizes = splitter->sizes();
  const int total = sizes[0] + sizes[1];
  const std::int32_t D = form_->ComboBoxDataTypeToAnalyse->currentIndex();
  const TTimeSeriesOptions& o = form_->Model.Options;
  // The even split of the current sizes: 100 and 500 give 300. It remains in force for forces and
  // moments, and for elevations with both domains analysed.
  const int half = std::max(0, RoundToInt(sizes[0] / 2.0 + sizes[1] / 2.0));
  int f = half;
  if (D == kDataTypeElevation || D == kDataTypeElevationFromPressure) {
    // The frequency option is tested first, so with both domains switched off the time group gets
    // the whole area.
    if (!o.DoFreqDomainAnalysisElevationDefault)
      f = 0;
    else if (!o.DoTimeDomainAnalysisElevationDefault)
      f = total;
  } else if (D == kDataTypeForces || D == kDataTypeRunUpDown) {
    f = 0;
  }
  // The first pane is the frequency group; the second takes the rest, which keeps the total
  // unchanged.
  splitter->setSizes({f, std::max(0, total - f)});
}

bool TTimeSeriesReports::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == form_ && Event->type() == QEvent::Resize) FormResize();
  // The event is passed on and not consumed, so the form still handles its own resize.
  return QObject::eventFilter(Watched, Event);
}
