// The target spectrum of the Reflection Analysis window's frequency chart: drawn with every
// irregular-wave redraw, changed through the Add Standard Spectrum dialog, reset to the data
// file's own test parameters or removed, for the selected file or for all files.
#include <QMenu>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "numeric/target_spectrum.h"
#include "presentation/standard_spectrum_entry.h"
#include "ui/charts/chart.h"
#include "ui/forms/add_standard_spectrum_dialog.h"

namespace {

// Counted from 0, so the series exists only in a chart with at least six; code that uses it tests
// SeriesCount() > 5 first.
constexpr int kTargetSeries = 5;

// The dialog draws on series 5 and the text box of the window's frequency chart.
class TReflectionTargetOwner : public TChartTargetSpectrumOwner {
 public:
  // Only borrows the window. The click handlers create the owner on their stack for the life of
  // one dialog.
  explicit TReflectionTargetOwner(TFormReflectionMain* Window) : w_(Window) {}

 protected:
  TMarelogChart* TargetChart() const override { return w_->ChartFreqDomain; }
  // Null while the chart has too few series, so a caller must test the result.
  TChartSeries* TargetSeries() override {
    return w_->ChartFreqDomain->SeriesCount() > kTargetSeries
               ? w_->ChartFreqDomain->Series(kTargetSeries)
               : nullptr;
  }
  const TChartSeries* ChartedSpectrumSeries() const override {
    // Series 0 is the spectrum shown in the chart; with no series at all the result is null.
    return w_->ChartFreqDomain->SeriesCount() > 0 ? w_->ChartFreqDomain->Series(0) : nullptr;
  }
  QCPItemText* TargetTextBox() override { return w_->ChartFreqDomainTargetSpectrumTextBox; }
  void TargetChartResize() override { w_->ChartFreqDomainResize(); }

 private:
  TFormReflectionMain* w_;
};

}  // namespace

// Creates the text box and the target spectrum sub-menu. The chart and its popup menu must exist,
// and the export entry must already be in the menu if the new one is to stand before it.
void TFormReflectionMain::BuildTargetSpectrumMenu() {
  ChartFreqDomainTargetSpectrumTextBox =
      AddTargetSpectrumTextBox(ChartFreqDomain, ScaleDimension(5));
  ChartFreqDomainTargetSpectrumTextBox->setObjectName("ChartFreqDomainTargetSpectrumTextBox");
  PopUpFreqChartTargetSpectrum = new QMenu("Target Spectrum", PopupMenuChartFreqDomain);
  PopUpFreqChartTargetSpectrum->setObjectName("PopUpFreqChartTargetSpectrum");
  struct TItem {
    const char* Menu;
    const char* Name;
    const char* Caption;
    void (TFormReflectionMain::*Handler)();
  } items[] = {
      {"Change", "TargetSpecChangeThisFile", "This File",
       &TFormReflectionMain::TargetSpecChangeThisFileClick},
      {"Change", "TargetSpecChangeAllFiles", "All Files",
       &TFormReflectionMain::TargetSpecChangeAllFilesClick},
      {"Reset to Test Parameters", "TargetSpecResetToFileTestParametersThisFile", "This File",
       &TFormReflectionMain::TargetSpecResetToFileTestParametersThisFileClick},
      {"Reset to Test Parameters", "TargetSpecResetToFileTestParametersAllFiles", "All Files",
       &TFormReflectionMain::TargetSpecResetToFileTestParametersAllFilesClick},
      {"Remove", "TargetSpecRemoveThisFile", "This File",
       &TFormReflectionMain::TargetSpecRemoveThisFileClick},
      {"Remove", "TargetSpecRemoveAllFiles", "All Files",
       &TFormReflectionMain::TargetSpecRemoveAllFilesClick},
  };
  QMenu* sub = nullptr;
  for (const TItem& item : items) {
    // A new sub-menu starts whenever the title differs from the previous row's, so rows with the
    // same title must stay adjacent. The six rows give three sub-menus of two actions each.
    if (!sub || sub->title() != item.Menu) sub = PopUpFreqChartTargetSpectrum->addMenu(item.Menu);
    QAction* a = sub->addAction(item.Caption, this, item.Handler);
    a->setObjectName(item.Name);
  }
  // The sub-menu sits before the exports of the chart's menu.
  QAction* before = nullptr;
  // The export sub-menu is found by its visible text, so a changed caption there must be changed
  // here too. Without a match the pointer stays null and insertMenu appends at the end.
  for (QAction* a : PopupMenuChartFreqDomain->actions())
    if (a->menu() && a->text() == "Export Data for Selected File") before = a;
  PopupMenuChartFreqDomain->insertMenu(before, PopUpFreqChartTargetSpectrum);
  // Target spectra are drawn for irregular waves only.
  connect(PopupMenuChartFreqDomain, &QMenu::aboutToShow, this, [this] {
    // Evaluated on each opening of the menu, so it follows the wave type chosen at that moment.
    PopUpFreqChartTargetSpectrum->menuAction()->setVisible(ComboBoxWaveType->currentIndex() == 0);
  });
}

// Redraws the target for one file and fits the left axis to it. MaxDensity is the highest value
// the caller has already charted.
void TFormReflectionMain::DrawFreqDomainTargetSpectrum(std::size_t File, double MaxDensity) {
  if (ChartFreqDomain->SeriesCount() <= kTargetSeries) return;
  TChartSeries* series = ChartFreqDomain->Series(kTargetSeries);
  // Emptied and switched off before the file is checked, so a file without parameters or results
  // does not keep the previous file's target.
  series->Clear();
  series->SetActive(false);
  std::string description;
  double targetMax = 0.0;
  // File indexes both vectors below, so both must reach that far.
  if (File < Inputs.FilesTestParameters.size() &&
      File < ReflectionAnalysisResultsInputArray.size()) {
    std::vector<TTargetSpectrumPoint> points;
    bool shown = false;
    // The curve runs from 0 to the current upper end of the bottom axis, so that axis must have
    // its range before this call.
    MakeTargetSpectrumSeries(
        ReflectionAnalysisResultsInputArray[File].LengthScale, Inputs.FilesTestParameters[File], 0,
        ChartFreqDomain->BottomAxis()->range().upper, 4096, targetMax, points, description, shown);
    TDynamicVector x, y;
    x.reserve(points.size());
    y.reserve(points.size());
    for (const TTargetSpectrumPoint& p : points) {
      x.push_back(p.Frequency);
      y.push_back(p.Density);
    }
    series->SetData(std::move(x), std::move(y));
    series->SetActive(shown);
  }
  // The higher of the two curves sets the axis: 0.02 charted and 0.03 for the target give a range
  // of 0 to 0.033. If both are zero the old range stays, since a range from 0 to 0 could show
  // nothing.
  const double top = std::max(MaxDensity, targetMax);
  if (top > 0.0) ChartFreqDomain->LeftAxis()->setRange(0.0, 1.1 * top);
  // Also reached when the file was out of range; the description is then empty and replaces the
  // old text.
  SetTargetSpectrumTextBox(ChartFreqDomainTargetSpectrumTextBox, description);
  ChartFreqDomainResize();
}

void TFormReflectionMain::ClearFreqDomainTargetSpectrum() {
  // May be called before the chart exists.
  if (!ChartFreqDomain) return;
  if (ChartFreqDomain->SeriesCount() > kTargetSeries)
    ChartFreqDomain->Series(kTargetSeries)->Clear();
  SetTargetSpectrumTextBox(ChartFreqDomainTargetSpectrumTextBox, {});
}

void TFormReflectionMain::ChartFreqDomainResize() {
  // The text box follows the plot area's top-right corner whenever the chart is laid out.
  ChartFreqDomain->replot();
}

namespace {

// The file a "This File" command acts on: the one shown in the chart, with its records.
int SelectedTargetFile(const TFormReflectionMain& w) {
  const int i = w.ComboBoxSpectraSelectDataFile->currentIndex();
  // currentIndex is -1 when nothing is selected, and that must be caught before the cast, which
  // would turn it into a huge index. Callers take -1 as "do nothing".
  if (i < 0 || static_cast<std::size_t>(i) >= w.Inputs.FilesTestParameters.size() ||
      static_cast<std::size_t>(i) >= w.ReflectionAnalysisResultsInputArray.size())
    return -1;
  return i;
}

// The files an "All Files" command acts on.
std::size_t TargetFileCount(const TFormReflectionMain& w) {
  // A negative count becomes 0 before the cast. The smaller of count and vector size is used, so 5
  // files with 3 parameter records give 3.
  const std::size_t n =
      w.Inputs.NoDataFiles > 0 ? static_cast<std::size_t>(w.Inputs.NoDataFiles) : 0;
  return std::min(n, w.Inputs.FilesTestParameters.size());
}

}  // namespace

// The dialog edits its own copy, UserTestPar, and reaches the chart through the owner. The file's
// parameters change only when the dialog was accepted.
void TFormReflectionMain::TargetSpecChangeThisFileClick() {
  const int f = SelectedTargetFile(*this);
  if (f < 0) return;
  TReflectionTargetOwner owner(this);
  auto* dialog = new TFormAddStandardSpectrum(this);
  bool allSet = true;
  dialog->SetAddSpectrumParameters(
      ReflectionAnalysisResultsInputArray[static_cast<std::size_t>(f)].LengthScale,
      Inputs.FilesTestParameters[static_cast<std::size_t>(f)], 0, 0, allSet);
  // The dialog keeps a pointer to a local object, so it must be deleted before this function
  // returns.
  dialog->FormToAddSpectrum = &owner;
  ExecDialog(dialog);
  // Closed without Set, Add or Clear the copy equals the file's parameters: nothing to keep.
  if (dialog->result() == QDialog::Accepted)
    Inputs.FilesTestParameters[static_cast<std::size_t>(f)] = dialog->UserTestPar;
  delete dialog;
}

// Starts from the selected file's parameters, so it needs a selection even though it changes all
// files.
void TFormReflectionMain::TargetSpecChangeAllFilesClick() {
  const int f = SelectedTargetFile(*this);
  if (f < 0) return;
  TReflectionTargetOwner owner(this);
  auto* dialog = new TFormAddStandardSpectrum(this);
  bool allSet = true;
  dialog->SetAddSpectrumParameters(
      ReflectionAnalysisResultsInputArray[static_cast<std::size_t>(f)].LengthScale,
      Inputs.FilesTestParameters[static_cast<std::size_t>(f)], 0, 0, allSet);
  dialog->FormToAddSpectrum = &owner;
  ExecDialog(dialog);
  // Only a dialog in which the user set, added or cleared a target overwrites every file's own.
  if (dialog->result() == QDialog::Accepted) {
    const std::size_t n = TargetFileCount(*this);
    // Copies only the channel spectrum overrides, so each file keeps its other test parameters;
    // the "This File" command takes over the whole record.
    for (std::size_t i = 0; i < n; ++i)
      CopySpecParameters2DArray(dialog->UserTestPar.ChannelSpecParOverride,
                                Inputs.FilesTestParameters[i].ChannelSpecParOverride);
  }
  delete dialog;
}

void TFormReflectionMain::TargetSpecResetToFileTestParametersThisFileClick() {
  const int f = SelectedTargetFile(*this);
  if (f < 0) return;
  ResetTargetSpectrum(Inputs.FilesTestParameters[static_cast<std::size_t>(f)]);
  // Runs the file selector's change handler, so that the chart is drawn from the changed
  // parameters.
  ComboBoxSpectraSelectDataFileChange();
}

// Needs no selection: with no files the loop does nothing and only the redraw remains.
void TFormReflectionMain::TargetSpecResetToFileTestParametersAllFilesClick() {
  const std::size_t n = TargetFileCount(*this);
  for (std::size_t i = 0; i < n; ++i) ResetTargetSpectrum(Inputs.FilesTestParameters[i]);
  ComboBoxSpectraSelectDataFileChange();
}

void TFormReflectionMain::TargetSpecRemoveThisFileClick() {
  const int f = SelectedTargetFile(*this);
  if (f < 0) return;
  // Changes the stored parameters rather than just the curve, because each redraw builds the
  // target from them and would bring it back.
  RemoveTargetSpectrum(Inputs.FilesTestParameters[static_cast<std::size_t>(f)]);
  ComboBoxSpectraSelectDataFileChange();
}

void TFormReflectionMain::TargetSpecRemoveAllFilesClick() {
  const std::size_t n = TargetFileCount(*this);
  for (std::size_t i = 0; i < n; ++i) RemoveTargetSpectrum(Inputs.FilesTestParameters[i]);
  // One redraw after the loop is enough, since the chart shows a single file.
  ComboBoxSpectraSelectDataFileChange();
}
