// The target spectrum over the "Spectral density and reflection coefficients" view of the 3D
// Wave Analysis window's BDM and MLM charts: drawn with each redraw of that view, changed through
// the Add Standard Spectrum dialog, reset to the file's test parameters or removed, for the
// selected file or for all files.
#include <QMenu>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "presentation/standard_spectrum_entry.h"
#include "ui/charts/chart.h"
#include "ui/forms/add_standard_spectrum_dialog.h"

namespace {

// The title is also the lookup key: FindSeries finds the target again by this text, so changing it
// affects drawing and lookup together.
constexpr const char* kTargetTitle = "Target";

// Returns the first series with this exact title, or null when the chart has none, so a caller
// that does not create the series itself must expect null.
TChartSeries* FindSeries(TMarelogChart* chart, const std::string& title) {
  for (int i = 0; i < chart->SeriesCount(); ++i)
    if (chart->Series(i)->Title() == title) return chart->Series(i);
  return nullptr;
}

// Finds or creates the series. Because the lookup comes first, repeated redraws reuse one series
// instead of adding another, and the style below is applied just once, on creation.
TChartSeries* TargetSeriesOf(TMarelogChart* chart) {
  if (TChartSeries* s = FindSeries(chart, kTargetTitle)) return s;
  TChartSeries* s = chart->AddSeries(TSeriesKind::Line, kTargetTitle);
  s->SetShowInLegend(false);
  s->SetColor(Qt::black);
  // Graph() may give null, so the thicker pen is set only when there is a graph to carry it.
  if (QCPGraph* g = s->Graph()) g->setPen(QPen(Qt::black, 2));
  return s;
}

// The dialog draws on the chart named by the window's AddStandardSpectrumChartNo.
class T3DTargetOwner : public TChartTargetSpectrumOwner {
 public:
  explicit T3DTargetOwner(TFormWaveAnalysis3D* Window) : w_(Window) {}

 protected:
  // Read from the window on each call, so AddStandardSpectrumChartNo must be set before the dialog
  // uses this owner. Zero selects BDM, any other value MLM.
  bool BDM() const { return w_->AddStandardSpectrumChartNo == 0; }
  TMarelogChart* TargetChart() const override { return BDM() ? w_->ChartBDM : w_->ChartMLM; }
  TChartSeries* TargetSeries() override { return TargetSeriesOf(TargetChart()); }
  // Unlike TargetSeries, this does not create anything: the result is null when the chart has no
  // series titled "Incident".
  const TChartSeries* ChartedSpectrumSeries() const override {
    return FindSeries(TargetChart(), "Incident");
  }
  QCPItemText* TargetTextBox() override {
    // A reference to the window's own pointer, so a box made here is the same one
    // DrawTargetSpectrumOverlay later finds. QPointer turns null when its item is deleted, which
    // is what triggers a new box.
    QPointer<QCPItemText>& box =
        BDM() ? w_->ChartBDMTargetSpectrumTextBox : w_->ChartMLMTargetSpectrumTextBox;
    if (!box) box = AddTargetSpectrumTextBox(TargetChart(), w_->ScaleDimension(5));
    return box;
  }

 private:
  TFormWaveAnalysis3D* w_;
};

}  // namespace

// Builds three submenus with two commands each from one table. The %1 in a name becomes BDM or
// MLM, so the first row on the BDM chart gives "TargetSpecBDMChangeThisFile"; both charts can thus
// share the table.
void TFormWaveAnalysis3D::BuildTargetSpectrumMenu(bool BDM, QMenu* Menu) {
  const QString m = BDM ? "BDM" : "MLM";
  QMenu* target = Menu->addMenu("Target Spectrum");
  target->setObjectName("PopUp" + m + "ChartAddStandardSpectrum");
  struct TItem {
    const char* Menu;
    const char* Name;
    const char* Caption;
    int Command;  // 0 change, 1 reset, 2 remove
    bool All;
  } items[] = {
      {"Change", "TargetSpec%1ChangeThisFile", "This File", 0, false},
      {"Change", "TargetSpec%1ChangeAllFiles", "All Files", 0, true},
      {"Reset to Test Parameters", "TargetSpectrum%1ResetToTestParThisFile", "This File", 1, false},
      {"Reset to Test Parameters", "TargetSpectrum%1ResetToTestParAllFiles", "All Files", 1, true},
      {"Remove", "TargetSpectrum%1RemoveThisFile", "This File", 2, false},
      {"Remove", "TargetSpectrum%1RemoveAllFiles", "All Files", 2, true},
  };
  QMenu* sub = nullptr;
  for (const TItem& item : items) {
    // A new submenu starts when the heading differs from the previous row's, so rows with the same
    // heading must stay adjacent or the heading would appear twice.
    if (!sub || sub->title() != item.Menu) sub = target->addMenu(item.Menu);
    // Copied into locals because the action fires long after the table, a local array, has gone;
    // the lambda must not hold a reference to a row.
    const int command = item.Command;
    const bool all = item.All;
    QAction* a = sub->addAction(item.Caption, this, [this, BDM, command, all] {
      if (command == 0) TargetSpecChangeClick(BDM, all);
      if (command == 1) TargetSpectrumResetToTestParClick(BDM, all);
      if (command == 2) TargetSpectrumRemoveClick(BDM, all);
    });
    a->setObjectName(QString(item.Name).arg(m));
  }
  // The target belongs to the spectral density view (graph type 1) only.
  connect(Menu, &QMenu::aboutToShow, this, [this, BDM, target] {
    // Evaluated at each opening of the menu, so a change of graph type needs no extra signal to
    // keep the commands up to date.
    target->menuAction()->setEnabled(
        (BDM ? ComboBoxBDMGraphType : ComboBoxMLMGraphType)->currentIndex() == 1);
  });
}

// Puts the target curve and its text over a freshly drawn view. When TargetSpectrum yields no
// curve, the series is left as it was found, but the text box is still given the description.
void TFormWaveAnalysis3D::DrawTargetSpectrumOverlay(bool BDM) {
  TMarelogChart* chart = BDM ? ChartBDM : ChartMLM;
  QPointer<QCPItemText>& box = BDM ? ChartBDMTargetSpectrumTextBox : ChartMLMTargetSpectrumTextBox;
  // The chart's items were rebuilt with the view: a new box in the top-right corner.
  if (!box) box = AddTargetSpectrumTextBox(chart, ScaleDimension(5));
  TSeriesPoints points;
  std::string description;
  if (TargetSpectrum(BDM, points, description)) {
    TChartSeries* s = TargetSeriesOf(chart);
    s->SetData(points.X, points.Y);
    s->SetActive(true);
    // Leaves 10 % headroom above the target and only ever raises the axis. A target peak of 2e-6
    // asks for 2.2e-6: an axis ending at 1.5e-6 is extended, one ending at 3e-6 stays.
    const double top = 1.1 * s->MaxYValue();
    if (chart->LeftAxis()->range().upper < top) chart->LeftAxis()->setRange(0.0, top);
  }
  SetTargetSpectrumTextBox(box, description);
}

namespace {

// Gives the file index of the chart's selector, or -1 when nothing is selected or either per-file
// array is too short. Both are checked because TargetSpecChangeClick reads the length scale from
// one and the test parameters from the other.
int SelectedFile(const TFormWaveAnalysis3D& w, bool BDM) {
  const int k = (BDM ? w.ComboBoxBDMSelectDataFile : w.ComboBoxMLMSelectDataFile)->currentIndex();
  if (k < 0 || static_cast<std::size_t>(k) >= w.Inputs.FilesTestParameters.size() ||
      static_cast<std::size_t>(k) >= w.WaveAnalysis3DResultsInputArray.size())
    return -1;
  return k;
}

// The number of files that may be indexed: a negative count becomes 0, and a count beyond the
// parameter array is cut to its size, so 5 files with 2 parameter entries give 2.
std::size_t FileCount(const TFormWaveAnalysis3D& w) {
  const std::size_t n =
      w.Inputs.NoDataFiles > 0 ? static_cast<std::size_t>(w.Inputs.NoDataFiles) : 0;
  return std::min(n, w.Inputs.FilesTestParameters.size());
}

}  // namespace

// Even the command for all files needs a selected file, because that file's length scale and test
// parameters fill the dialog.
void TFormWaveAnalysis3D::TargetSpecChangeClick(bool BDM, bool AllFiles) {
  const int k = SelectedFile(*this, BDM);
  if (k < 0) return;
  const std::size_t f = static_cast<std::size_t>(k);
  AddStandardSpectrumChartNo = BDM ? 0 : 1;
  // The dialog holds a pointer to this local object, so the dialog has to be deleted before this
  // function returns.
  T3DTargetOwner owner(this);
  auto* dialog = new TFormAddStandardSpectrum(this);
  bool allSet = true;
  dialog->SetAddSpectrumParameters(WaveAnalysis3DResultsInputArray[f].LengthScale,
                                   Inputs.FilesTestParameters[f], 0, 0, allSet);
  dialog->FormToAddSpectrum = &owner;
  ExecDialog(dialog);
  // Only a dialog in which the user set, added or cleared a target changes files; closing it
  // alone keeps every file's own target.
  if (dialog->result() == QDialog::Accepted) {
    // For all files just the spectrum override is copied, so each file keeps its other test
    // parameters. The single file takes the dialog's whole parameter set, which was filled from
    // that same file.
    if (AllFiles) {
      const std::size_t n = FileCount(*this);
      for (std::size_t i = 0; i < n; ++i)
        CopySpecParameters2DArray(dialog->UserTestPar.ChannelSpecParOverride,
                                  Inputs.FilesTestParameters[i].ChannelSpecParOverride);
    } else {
      Inputs.FilesTestParameters[f] = dialog->UserTestPar;
    }
  }
  delete dialog;
}

// The command for all files needs no selection; the one for a single file returns without a redraw
// when there is none.
void TFormWaveAnalysis3D::TargetSpectrumResetToTestParClick(bool BDM, bool AllFiles) {
  if (AllFiles) {
    const std::size_t n = FileCount(*this);
    for (std::size_t i = 0; i < n; ++i) ResetTargetSpectrum(Inputs.FilesTestParameters[i]);
  } else {
    const int k = SelectedFile(*this, BDM);
    if (k < 0) return;
    ResetTargetSpectrum(Inputs.FilesTestParameters[static_cast<std::size_t>(k)]);
  }
  // Comes after the parameters have changed, so that the redraw takes up the new target.
  ComboBoxLevelChange(BDM);
}

// Differs from a reset in what it leaves behind: removal stores an explicit override with spectrum
// -1, whereas a reset empties the override so that the test spectrum applies again.
void TFormWaveAnalysis3D::TargetSpectrumRemoveClick(bool BDM, bool AllFiles) {
  if (AllFiles) {
    const std::size_t n = FileCount(*this);
    for (std::size_t i = 0; i < n; ++i) RemoveTargetSpectrum(Inputs.FilesTestParameters[i]);
  } else {
    const int k = SelectedFile(*this, BDM);
    if (k < 0) return;
    RemoveTargetSpectrum(Inputs.FilesTestParameters[static_cast<std::size_t>(k)]);
  }
  ComboBoxLevelChange(BDM);
}
