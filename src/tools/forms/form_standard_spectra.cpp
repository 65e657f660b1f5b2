/*
 * Collects computed wave spectra, with a table row and a chart series for each. Adding goes from
 * Texts() through CheckSpectrumInputs and ComputeStandardSpectrum to AddSeries and a new list row.
 * The list, the chart's graphs, SeriesKinds and the counter SpecNo describe the same spectra and
 * have to change together; a row and its graph are matched by number. For two spectrum types, wind
 * speed, wave height and peak period are linked: typing one rewrites the other two, and
 * InternalUpdate stops the echo. State() and Apply are the two ends of saving and loading a
 * project.
 */
#include "tools/forms/form_standard_spectra.h"

#include <qcustomplot.h>

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>

#include "presentation/standard_spectrum_entry.h"
#include "types/input_ranges.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/forms/column_units.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/sort_list_view.h"

namespace {
TEditBounds AtLeast(double lo) {
  return {TEditBounds::TKind::Float, true, false, true, false, lo, 0};
}

const QColor kPalette[] = {QColor(255, 0, 0),   QColor(0, 128, 0),   QColor(0, 0, 255),
                           QColor(255, 128, 0), QColor(128, 0, 128), QColor(0, 128, 128),
                           QColor(128, 128, 0), QColor(0, 0, 0),     QColor(255, 0, 255)};
}  // namespace

TFormStandardSpectra::TFormStandardSpectra(QWidget* parent)
    : TCalculatorWindow(kStandardSpectraType, 6600, parent) {
  setObjectName("FormStandardSpectra");
  ChooseSaveFile = [this](const TSaveFileRequest& r) { return ChooseSaveFileByDialog(this, r); };
  ChooseOpenFile = [this] {
    const QString folder = CalculatorServices().DefaultDataFilesDir
                               ? Q(CalculatorServices().DefaultDataFilesDir())
                               : QString();
    return S(QFileDialog::getOpenFileName(
        this, "Open", folder,
        "All Files (*.*);;Dat-Filer (*.dat);;txt-Filer (*.txt);;Binaer (GWK) (*.kvx)"));
  };
  auto* top = new QHBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  // The inputs keep their width on the left; the output group takes the rest once it shows.
  auto* columns = top;

  GroupBoxInput = AddInputGroup("GroupBoxInput", "Input");
  std::vector<std::string> types(std::begin(kStandardSpectraTypeNames),
                                 std::end(kStandardSpectraTypeNames));
  ComboBoxSpecType = AddComboRow(GroupBoxInput, "ComboBoxSpecType", "Spectrum", types, 0);
  ComboBoxSpecType->setToolTip("Choose type of spectra");
  const auto positive = TEditBounds::GreaterThan(0);
  EditHm0 = AddEditRow(GroupBoxInput, "EditHm0", "Sig. wave height (Hm0)", "m", "", positive,
                       [this] { PmSignWaveHeightChange(); });
  EditU = AddEditRow(GroupBoxInput, "EditU", "Wind speed", "m/s", "", positive,
                     [this] { PmWindSpeedChange(); });
  EditTp = AddEditRow(GroupBoxInput, "EditTp", "Peak wave period (Tp)", "s", "", positive,
                      [this] { PmPeakWavePeriodChange(); });
  EditFetch = AddEditRow(GroupBoxInput, "EditFetch", "Fetch", "km", "", positive);
  EditPeakEnhancement = AddEditRow(GroupBoxInput, "EditPeakEnhancement",
                                   "Peak Enh. Factor (\u03b3)", "", "3.3", positive);
  EditSwellSigma =
      AddEditRow(GroupBoxInput, "EditSwellSigma", "Standard deviation", "Hz", "", positive);
  EditTopHatBandwidth =
      AddEditRow(GroupBoxInput, "EditTopHatBandwidth", "Bandwidth", "Hz", "", positive);
  EditN = AddEditRow(GroupBoxInput, "EditN", "Exponent for tail (N)", "", "", AtLeast(1));
  EditM = AddEditRow(GroupBoxInput, "EditM", "Exp. for spectral width (M)", "", "", AtLeast(1));
  // EditFileName and the Browse button share one container, so the row is shown or hidden through
  // FileRow and not through the edit.
  FileRow = new QWidget;
  auto* fileLayout = new QHBoxLayout(FileRow);
  fileLayout->setContentsMargins(0, 0, 0, 0);
  EditFileName = new QLineEdit;
  EditFileName->setObjectName("EditFileName");
  ButtonBrowseFiles = new QPushButton("Browse");
  ButtonBrowseFiles->setObjectName("ButtonBrowseFiles");
  ButtonBrowseFiles->setToolTip("Browse for file");
  fileLayout->addWidget(EditFileName, 1);
  fileLayout->addWidget(ButtonBrowseFiles);
  AddWidgetRow(GroupBoxInput, "Load from file:", FileRow);
  LabelFileNote = new QLabel(
      "First column in file should be frequency and second column spectral density. "
      "Interpolation between points in file will be used. No header lines allowed.");
  LabelFileNote->setWordWrap(true);
  LabelFileNote->setMaximumWidth(320);
  AddWidgetRow(GroupBoxInput, "", LabelFileNote);
  EditScalingUserDefSpec = AddEditRow(GroupBoxInput, "EditScalingUserDefSpec",
                                      "Wave height scaling factor", "", "1.00", positive);
  EditScalingUserDefSpec->setToolTip(
      "Input a scaling factor on the wave height relative to data in file");
  EditWaterDepth = AddEditRow(GroupBoxInput, "EditWaterDepth", "Water depth", "m", "", positive);
  // Builds a cut-off row whose caption is a check box: AddEditRow makes the row with an empty
  // label, the label is hidden and the check box takes its cell.
  const auto cutOff = [&](QLineEdit*& e, QCheckBox*& c, const char* edit, const char* check,
                          const char* caption, const char* text, TEditBounds b) {
    e = AddEditRow(GroupBoxInput, edit, "", "fp", text, b);
    c = new QCheckBox(caption);
    c->setObjectName(check);
    c->setChecked(true);
    RowLabel(e)->hide();
    // AddEditRow has just appended the row, so the last row is the one that holds the edit. Adding
    // another row before this line would put the check box beside the wrong edit.
    const int row = RowsOf(GroupBoxInput)->rowCount() - 1;
    RowsOf(GroupBoxInput)->addWidget(c, row, 0);
  };
  cutOff(EditCutOffLowBound, CheckBoxCutOffLowBound, "EditCutOffLowBound", "CheckBoxCutOffLowBound",
         "Cut off frequency low bound", "0.3333", AtLeast(0));
  cutOff(EditCutOffTopBound, CheckBoxCutOffTopBound, "EditCutOffTopBound", "CheckBoxCutOffTopBound",
         "Cut off frequency top bound", "3", positive);
  EditDensity = AddEditRow(GroupBoxInput, "EditDensity", "Density of water [kg/m\u00b3]", "",
                           "1000", AtLeast(900));
  ButtonStartCalc = new QPushButton("Add Spectrum");
  ButtonStartCalc->setObjectName("ButtonStartCalc");
  QFont bold = ButtonStartCalc->font();
  bold.setBold(true);
  ButtonStartCalc->setFont(bold);
  ButtonStartCalc->setToolTip("Click to add this spectrum");
  ButtonRemoveSelected = new QPushButton("Remove Selected");
  ButtonRemoveSelected->setObjectName("ButtonRemoveSelected");
  ButtonRemoveSelected->setToolTip("Click to remove selected spectra");
  ButtonRemoveAll = new QPushButton("Remove All");
  ButtonRemoveAll->setObjectName("ButtonRemoveAll");
  ButtonRemoveAll->setToolTip("Click to remove all spectra");
  // Both stay disabled until a spectrum is in the list; ButtonStartCalcClick, RemoveSpectrum and
  // Apply keep them in step with the rows.
  ButtonRemoveSelected->setEnabled(false);
  ButtonRemoveAll->setEnabled(false);
  AddWidgetRow(GroupBoxInput, "", ButtonStartCalc);
  auto* removeRow = new QWidget;
  auto* rl = new QHBoxLayout(removeRow);
  rl->setContentsMargins(0, 0, 0, 0);
  rl->addWidget(ButtonRemoveSelected);
  rl->addWidget(ButtonRemoveAll);
  AddWidgetRow(GroupBoxInput, "", removeRow);
  RowsOf(GroupBoxInput)->setRowStretch(RowsOf(GroupBoxInput)->rowCount(), 1);
  columns->addWidget(GroupBoxInput, 0, Qt::AlignTop);

  GroupBoxOutput = new QGroupBox("Output");
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* ov = new QVBoxLayout(GroupBoxOutput);
  auto* vsplit = new QSplitter(Qt::Vertical);
  ListViewOutput = new TSortListView;
  ListViewOutput->setObjectName("ListViewOutput");
  ListViewOutput->setMinimumSize(420, 120);
  ListViewOutput->Sorted = true;
  ListViewOutput->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListViewOutput->SetColumns(
      {std::begin(kStandardSpectraColumns), std::end(kStandardSpectraColumns)});
  ShowColumnUnits(ListViewOutput, StandardSpectraColumnUnit);
  AttachResultTablePopup(ListViewOutput);
  vsplit->addWidget(ListViewOutput);
  ChartSpectra = new QCustomPlot;
  ChartSpectra->setObjectName("ChartSpectra");
  ChartSpectra->setMinimumSize(420, 260);
  ChartSpectra->xAxis->setLabel("Frequency [Hz]");
  ChartSpectra->yAxis->setLabel("Spectral Density");
  ChartSpectra->legend->setVisible(true);
  ChartSpectra->setInteractions(QCP::iRangeZoom | QCP::iSelectLegend);
  connect(ChartSpectra, &QCustomPlot::legendClick, this,
          [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
            if (auto* pi = qobject_cast<QCPPlottableLegendItem*>(item)) {
              pi->plottable()->setVisible(!pi->plottable()->visible());
              pi->setTextColor(pi->plottable()->visible() ? Qt::black : Qt::gray);
              ChartSpectra->replot();
            }
          });
  AttachWaveChartPopup(ChartSpectra, this, &ChooseSaveFile, [this] {
    TExportItems items;
    for (int i = 0; i < ChartSpectra->graphCount(); ++i) {
      QCPGraph* g = ChartSpectra->graph(i);
      // g is a raw pointer to a graph the chart owns. The item is valid until that graph is
      // removed, so a list of items must not be kept across RemoveSpectrum or Apply.
      items.emplace_back(S(g->name()), [this, g] {
        const std::string name = ChooseSaveFile(TableSaveRequest());
        if (name.empty()) return;
        RememberTableFolder(name);
        std::vector<double> x, y;
        for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
          x.push_back(it->key);
          y.push_back(it->value);
        }
        ExportSeriesPoints(x, y, name);
      });
    }
    return items;
  });
  vsplit->addWidget(ChartSpectra);
  vsplit->setStretchFactor(1, 1);
  ov->addWidget(vsplit);
  columns->addWidget(GroupBoxOutput, 1);
  // Holds the free width while the output group is hidden; when the group shows, its stretch
  // factor of 1 wins over this 0.
  top->addStretch(0);
  // Measured before ComboBoxSpecTypeChange hides rows at the end of the constructor, so the
  // minimum also fits the rows of the other spectrum types.
  GroupBoxInput->setMinimumWidth(GroupBoxInput->sizeHint().width());
  GroupBoxOutput->hide();

  MainMenuStartCalculation->setText("&Add Spectrum");
  StartControl = ButtonStartCalc;
  connect(ButtonStartCalc, &QPushButton::clicked, this, [this] { ButtonStartCalcClick(); });
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] { ButtonStartCalcClick(); });
  connect(ButtonRemoveSelected, &QPushButton::clicked, this,
          [this] { ButtonRemoveSelectedClick(); });
  connect(ButtonRemoveAll, &QPushButton::clicked, this, [this] { ButtonRemoveAllClick(); });
  connect(ButtonBrowseFiles, &QPushButton::clicked, this, [this] { ButtonBrowseFilesClick(); });
  connect(ComboBoxSpecType, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxSpecTypeChange(); });
  ComboBoxSpecTypeChange();
}

TFormStandardSpectra::~TFormStandardSpectra() { DisconnectEdits(); }

// Maps the identifiers used by the input check to widgets, so CheckSpectrumInputs can name the
// edit to focus without knowing the form.
QLineEdit* TFormStandardSpectra::EditOf(TSpectraEdit E) const {
  switch (E) {
    case TSpectraEdit::Hm0:
      return EditHm0;
    case TSpectraEdit::U:
      return EditU;
    case TSpectraEdit::Tp:
      return EditTp;
    case TSpectraEdit::Fetch:
      return EditFetch;
    case TSpectraEdit::PeakEnhancement:
      return EditPeakEnhancement;
    case TSpectraEdit::SwellSigma:
      return EditSwellSigma;
    case TSpectraEdit::TopHatBandwidth:
      return EditTopHatBandwidth;
    case TSpectraEdit::N:
      return EditN;
    case TSpectraEdit::M:
      return EditM;
    case TSpectraEdit::FileName:
      return EditFileName;
    case TSpectraEdit::Scaling:
      return EditScalingUserDefSpec;
    case TSpectraEdit::WaterDepth:
      return EditWaterDepth;
    case TSpectraEdit::CutOffLow:
      return EditCutOffLowBound;
    case TSpectraEdit::CutOffTop:
      return EditCutOffTopBound;
    case TSpectraEdit::Density:
      return EditDensity;
  }
  // Reached by a value outside the enumerators; callers then get an edit and not a null pointer.
  return EditWaterDepth;
}

// Asks SpectraEditShown about the rows that depend on the type. Water depth, both cut-offs and
// density are not in the list, so their visibility does not change here. Hidden edits keep their
// texts, and Texts() still passes them on.
void TFormStandardSpectra::ComboBoxSpecTypeChange() {
  const std::int32_t k = ComboBoxSpecType->currentIndex();
  for (TSpectraEdit e :
       {TSpectraEdit::Hm0, TSpectraEdit::U, TSpectraEdit::Tp, TSpectraEdit::Fetch,
        TSpectraEdit::PeakEnhancement, TSpectraEdit::SwellSigma, TSpectraEdit::TopHatBandwidth,
        TSpectraEdit::N, TSpectraEdit::M, TSpectraEdit::Scaling})
    SetRowVisible(EditOf(e), SpectraEditShown(k, e));
  SetRowVisible(FileRow, SpectraEditShown(k, TSpectraEdit::FileName));
  LabelFileNote->setVisible(SpectraEditShown(k, TSpectraEdit::FileName));
  RowLabel(EditHm0)->setText(Q(SpectraHeightCaption(k)));
  RowLabel(EditTp)->setText(Q(SpectraPeriodCaption(k)));
  RowLabel(EditPeakEnhancement)->setText(Q(SpectraGammaCaption(k)));
}

// ---- Pierson-Moskowitz linkage --------------------------------------------------------------

namespace {
// A linked value is written only inside the ranges the spectra accept.
bool PmLinkable(double Hm0, double Tp) {
  // Both values have to pass, so the linked edits are written together or not at all.
  return InRange(Hm0, kMinWaveHeight, kMaxWaveHeight, true) &&
         InRange(Tp, kMinWavePeriod, kMaxWavePeriod, true);
}
}  // namespace

// The three Pm handlers share one pattern: leave unless type 1 or 2 is selected, no linked write
// is under way and the edit holds a number; then derive the other two values and write them. The
// edit being typed in is not rewritten, which leaves its text and cursor alone.
void TFormStandardSpectra::PmWindSpeedChange() {
  const int k = ComboBoxSpecType->currentIndex();
  if ((k != 1 && k != 2) || InternalUpdate || EditU->text().isEmpty()) return;
  const auto U = TryTypedStrToFloat(S(EditU->text()));
  if (!U) return;
  // Writing the other edits runs their own handlers. Without the flag, the rounded Hm0 written
  // below would recompute the wind speed and overwrite what the user is typing.
  InternalUpdate = true;
  double Hm0 = 0, Tp = 0;
  PmFromWindSpeed(*U, GravityAcc.load(), Hm0, Tp);
  // Values the spectra refuse are not written: the linked edits keep their texts.
  if (PmLinkable(Hm0, Tp)) {
    EditHm0->setText(Q(FormatFloat("##0.000", Hm0)));
    EditTp->setText(Q(FormatFloat("##0.000", Tp)));
  }
  // Has to be reached on each path after the flag is set; an early return in between would leave
  // the link switched off.
  InternalUpdate = false;
}

void TFormStandardSpectra::PmSignWaveHeightChange() {
  const int k = ComboBoxSpecType->currentIndex();
  if ((k != 1 && k != 2) || InternalUpdate || EditHm0->text().isEmpty()) return;
  const auto H = TryTypedStrToFloat(S(EditHm0->text()));
  if (!H) return;
  InternalUpdate = true;
  double U = 0, Tp = 0;
  PmFromHm0(*H, GravityAcc.load(), U, Tp);
  // The height is the typed value and the period a derived one; both are tested, so a typed height
  // outside the range changes nothing. The wind speed has no range here and just has to be finite.
  if (PmLinkable(*H, Tp) && std::isfinite(U)) {
    EditU->setText(Q(FormatFloat("##0.000", U)));
    EditTp->setText(Q(FormatFloat("##0.000", Tp)));
  }
  InternalUpdate = false;
}

void TFormStandardSpectra::PmPeakWavePeriodChange() {
  const int k = ComboBoxSpecType->currentIndex();
  if ((k != 1 && k != 2) || InternalUpdate || EditTp->text().isEmpty()) return;
  const auto Tp = TryTypedStrToFloat(S(EditTp->text()));
  if (!Tp) return;
  InternalUpdate = true;
  double U = 0, Hm0 = 0;
  PmFromTp(*Tp, GravityAcc.load(), U, Hm0);
  if (PmLinkable(Hm0, *Tp) && std::isfinite(U)) {
    EditU->setText(Q(FormatFloat("##0.000", U)));
    EditHm0->setText(Q(FormatFloat("##0.000", Hm0)));
  }
  InternalUpdate = false;
}

// ---- add and remove -------------------------------------------------------------------------

TSpectraInputTexts TFormStandardSpectra::Texts() const {
  // Gathers the texts as typed, without parsing them, so that the input check and the project both
  // work from what the user sees.
  TSpectraInputTexts t;
  t.Type = ComboBoxSpecType->currentIndex();
  t.Hm0 = S(EditHm0->text());
  t.U = S(EditU->text());
  t.Tp = S(EditTp->text());
  t.Fetch = S(EditFetch->text());
  t.PeakEnhancement = S(EditPeakEnhancement->text());
  t.SwellSigma = S(EditSwellSigma->text());
  t.TopHatBandwidth = S(EditTopHatBandwidth->text());
  t.N = S(EditN->text());
  t.M = S(EditM->text());
  t.FileName = S(EditFileName->text());
  t.Scaling = S(EditScalingUserDefSpec->text());
  t.WaterDepth = S(EditWaterDepth->text());
  t.CutOffLow = S(EditCutOffLowBound->text());
  t.CutOffTop = S(EditCutOffTopBound->text());
  t.Density = S(EditDensity->text());
  t.CutOffLowChecked = CheckBoxCutOffLowBound->isChecked();
  t.CutOffTopChecked = CheckBoxCutOffTopBound->isChecked();
  return t;
}

// F has to ascend, since setData is told not to sort. SeriesKinds grows by one entry with the
// graph, so index i means the same series in both.
QCPGraph* TFormStandardSpectra::AddSeries(std::int32_t Kind, const std::string& Title,
                                          const QVector<double>& F, const QVector<double>& Sd) {
  QCPGraph* g = ChartSpectra->addGraph();
  g->setName(Q(Title));
  // The new graph is already counted, hence the minus one: the first graph takes entry 0, and with
  // nine colours the tenth starts over at entry 0.
  const QColor colour = kPalette[(ChartSpectra->graphCount() - 1) % std::size(kPalette)];
  g->setPen(QPen(colour, 1.5));
  // Kind 0 is drawn as a filled, stepped area without an outline; other kinds are a plain line.
  if (Kind == 0) {
    g->setLineStyle(QCPGraph::lsStepLeft);
    g->setBrush(QBrush(colour));
    g->setPen(Qt::NoPen);
  }
  g->setData(F, Sd, true);
  SeriesKinds.push_back(Kind);
  return g;
}

// Both axes start at 0, and hidden graphs count too. A largest frequency of 0.5 gives 0 to 0.65,
// and a largest density of 10 gives 0 to 11. With no positive data the range is 0 to 1, so an
// empty chart still gets an axis of some width.
void TFormStandardSpectra::FitAxes() {
  double fmax = 0, smax = 0;
  for (int i = 0; i < ChartSpectra->graphCount(); ++i)
    for (auto it = ChartSpectra->graph(i)->data()->constBegin();
         it != ChartSpectra->graph(i)->data()->constEnd(); ++it) {
      fmax = std::max(fmax, it->key);
      smax = std::max(smax, it->value);
    }
  ChartSpectra->xAxis->setRange(0, fmax > 0 ? 1.3 * fmax : 1);
  ChartSpectra->yAxis->setRange(0, smax > 0 ? 1.1 * smax : 1);
  ChartSpectra->replot();
}

void TFormStandardSpectra::ButtonStartCalcClick() {
  if (!FocusStartControl()) return;
  const TSpectrumCheck c = CheckSpectrumInputs(Texts());
  if (!c.Ok()) {
    if (c.FocusEdit) EditOf(c.Focus)->setFocus();
    Tell(c.Message, c.Kind);
    return;
  }
  // The menu item keeps its shortcut while a spectrum is added.
  RunGuarded(
      [this, &c] {
        // The spectrum is computed under the number SpecNo + 1, but SpecNo itself goes up after
        // the series and row are in, so a refusal uses up no number. c is captured by reference,
        // so the lambda has to run before this method returns.
        const TSpectrumResult r = ComputeStandardSpectrum(c.Values, SpecNo + 1);
        if (!r.Refusal.empty()) {
          Tell(r.Refusal, TPromptKind::Warning);
          return;
        }
        GroupBoxOutput->show();
        // RemoveSpectrum finds the graph by this exact title, built from the text in the row's
        // first column, so the two have to carry the same number.
        AddSeries(r.Kind, "No. " + std::to_string(SpecNo + 1),
                  QVector<double>(r.F.begin(), r.F.end()), QVector<double>(r.S.begin(), r.S.end()));
        QTreeWidgetItem* item = ListViewOutput->AddRow(r.Row);
        for (int col = 1; col < ListViewOutput->columnCount(); ++col)
          item->setTextAlignment(col, Qt::AlignCenter);
        ListViewOutput->AdjustColumnWidthOfListView();
        ++SpecNo;
        FitAxes();
        ButtonRemoveSelected->setEnabled(true);
        ButtonRemoveAll->setEnabled(true);
      },
      true);
}

int TFormStandardSpectra::SeriesCount() const { return ChartSpectra->graphCount(); }

std::string TFormStandardSpectra::SeriesTitle(int Index) const {
  return S(ChartSpectra->graph(Index)->name());
}

// Removes one row with its graph and closes the gap in the numbering; a row outside the list is
// ignored. With spectra 1 to 4 and number 2 removed, the graphs left are renamed by position to
// No. 1, No. 2 and No. 3, and rows 3 and 4 become 2 and 3. The two agree because graphs stay in
// the order they were added.
void TFormStandardSpectra::RemoveSpectrum(int Row) {
  QTreeWidgetItem* item = ListViewOutput->topLevelItem(Row);
  if (!item) return;
  // The number comes from the text and not from the row position, since sorting can put the rows
  // in another order than the graphs.
  const std::string caption = S(item->text(0));
  const int number = TryStrToInt(caption).value_or(0);
  for (int i = 0; i < ChartSpectra->graphCount(); ++i) {
    if (S(ChartSpectra->graph(i)->name()) == "No. " + caption) {
      ChartSpectra->removeGraph(i);
      SeriesKinds.erase(SeriesKinds.begin() + i);
      break;
    }
  }
  for (int i = 0; i < ChartSpectra->graphCount(); ++i)
    ChartSpectra->graph(i)->setName(Q("No. " + std::to_string(i + 1)));
  for (int i = 0; i < ListViewOutput->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = ListViewOutput->topLevelItem(i);
    const auto n = TryStrToInt(S(it->text(0)));
    // The removed row is still in the list here, but its number is not greater than itself and so
    // stays unchanged.
    if (n && *n > number) it->setText(0, Q(std::to_string(*n - 1)));
  }
  // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
  delete ListViewOutput->takeTopLevelItem(Row);
  --SpecNo;
  if (ListViewOutput->topLevelItemCount() == 0) {
    GroupBoxOutput->hide();
    ButtonRemoveSelected->setEnabled(false);
    ButtonRemoveAll->setEnabled(false);
  }
  ChartSpectra->replot();
}

void TFormStandardSpectra::ButtonRemoveSelectedClick() {
  // Runs from the last row up, so that taking a row out does not shift those still to be tested.
  for (int i = ListViewOutput->topLevelItemCount() - 1; i >= 0; --i)
    if (ListViewOutput->topLevelItem(i)->isSelected()) RemoveSpectrum(i);
  FitAxes();
}

void TFormStandardSpectra::ButtonRemoveAllClick() {
  while (SpecNo > 0 && ListViewOutput->topLevelItemCount() > 0) RemoveSpectrum(0);
  // The loop can stop on an empty list while SpecNo, which Apply takes from the project, is still
  // above 0. Resetting it makes the next spectrum No. 1.
  SpecNo = 0;
}

void TFormStandardSpectra::ButtonBrowseFilesClick() {
  // An unset hook counts as a cancelled dialog, and the present file name stays.
  const std::string name = ChooseOpenFile ? ChooseOpenFile() : std::string();
  if (!name.empty()) EditFileName->setText(Q(name));
}

// ---- project --------------------------------------------------------------------------------

TStandardSpectraState TFormStandardSpectra::State() const {
  TStandardSpectraState s;
  s.Inputs = Texts();
  s.SpecNo = SpecNo;
  s.OutputShown = !GroupBoxOutput->isHidden();
  const QTreeWidgetItem* header = ListViewOutput->headerItem();
  // The project keeps the captions without the units the header shows.
  for (int c = 0; c < ListViewOutput->columnCount(); ++c) {
    // UserRole holds the bare caption where there is one; a column without it is saved as
    // displayed.
    const QVariant bare = header->data(c, Qt::UserRole);
    s.Columns.push_back(S(bare.isValid() ? bare.toString() : header->text(c)));
  }
  for (int r = 0; r < ListViewOutput->topLevelItemCount(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < ListViewOutput->columnCount(); ++c)
      row.push_back(S(ListViewOutput->topLevelItem(r)->text(c)));
    s.Rows.push_back(row);
  }
  for (int i = 0; i < ChartSpectra->graphCount(); ++i) {
    const QCPGraph* g = ChartSpectra->graph(i);
    TSpectrumSeriesState series;
    series.Kind = SeriesKinds[static_cast<std::size_t>(i)];
    series.Title = S(g->name());
    series.Visible = g->visible();
    series.Points.reserve(static_cast<std::size_t>(g->dataCount()));
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it)
      series.Points.emplace_back(static_cast<float>(it->key), static_cast<float>(it->value));
    s.Series.push_back(std::move(series));
  }
  return s;
}

void TFormStandardSpectra::Apply(const TStandardSpectraState& St) {
  const TSpectraInputTexts& t = St.Inputs;
  ComboBoxSpecType->setCurrentIndex(t.Type);
  // setCurrentIndex emits nothing when the index is unchanged, so the rows are refreshed by a
  // direct call.
  ComboBoxSpecTypeChange();
  // Keeps the Pm handlers quiet. Otherwise, for a linked type, setting EditHm0 would replace the
  // wind speed just restored with a derived, rounded one.
  InternalUpdate = true;
  EditU->setText(Q(t.U));
  EditHm0->setText(Q(t.Hm0));
  EditFetch->setText(Q(t.Fetch));
  EditTp->setText(Q(t.Tp));
  EditPeakEnhancement->setText(Q(t.PeakEnhancement));
  CheckBoxCutOffLowBound->setChecked(t.CutOffLowChecked);
  CheckBoxCutOffTopBound->setChecked(t.CutOffTopChecked);
  EditCutOffLowBound->setText(Q(t.CutOffLow));
  EditCutOffTopBound->setText(Q(t.CutOffTop));
  EditWaterDepth->setText(Q(t.WaterDepth));
  EditDensity->setText(Q(t.Density));
  EditN->setText(Q(t.N));
  EditM->setText(Q(t.M));
  EditSwellSigma->setText(Q(t.SwellSigma));
  EditTopHatBandwidth->setText(Q(t.TopHatBandwidth));
  InternalUpdate = false;
  SpecNo = St.SpecNo;
  GroupBoxOutput->setVisible(St.OutputShown);
  // List, graphs and SeriesKinds are emptied together; a leftover kind would shift the index that
  // State() and RemoveSpectrum use for the graphs added next.
  ListViewOutput->clear();
  ChartSpectra->clearGraphs();
  SeriesKinds.clear();
  if (St.OutputShown) {
    ListViewOutput->SetColumns(St.Columns);
    // The saved captions carry no units, so the units have to be put on the header again after
    // SetColumns.
    ShowColumnUnits(ListViewOutput, StandardSpectraColumnUnit);
    for (const auto& row : St.Rows) {
      QTreeWidgetItem* item = ListViewOutput->AddRow(row);
      for (int c = 1; c < ListViewOutput->columnCount(); ++c)
        item->setTextAlignment(c, Qt::AlignCenter);
    }
    for (int c = 1; c < ListViewOutput->columnCount(); ++c)
      ListViewOutput->headerItem()->setTextAlignment(c, Qt::AlignCenter);
    ListViewOutput->AdjustColumnWidthOfListView();
    for (const auto& series : St.Series) {
      QVector<double> f, d;
      f.reserve(static_cast<int>(series.Points.size()));
      d.reserve(static_cast<int>(series.Points.size()));
      for (const auto& [x, y] : series.Points) {
        f.push_back(x);
        d.push_back(y);
      }
      // A saved kind other than 0 becomes 1, which leaves two drawing styles. The saved points
      // have to ascend in frequency, as AddSeries does not sort them.
      QCPGraph* g = AddSeries(series.Kind == 0 ? 0 : 1, series.Title, f, d);
      g->setVisible(series.Visible);
    }
    FitAxes();
  }
  const bool rows = ListViewOutput->topLevelItemCount() > 0;
  ButtonRemoveSelected->setEnabled(rows);
  ButtonRemoveAll->setEnabled(rows);
}

void TFormStandardSpectra::WriteProjectBinary(TMyFileStream& s) {
  WriteStandardSpectraPayload(s, State());
}
void TFormStandardSpectra::WriteProjectText(TTextFile& F) {
  TextWriteStandardSpectraPayload(F, State());
}
void TFormStandardSpectra::ReadProjectBinary(TMyFileStream& s, double Version) {
  TStandardSpectraState st;
  // Starts from the current texts, so an input the reader leaves alone keeps what the edits show
  // now.
  st.Inputs = Texts();
  ReadStandardSpectraPayload(s, st, Version);
  Apply(st);
}
void TFormStandardSpectra::ReadProjectText(TTextFile& F, double Version) {
  TStandardSpectraState st;
  st.Inputs = Texts();
  TextReadStandardSpectraPayload(F, st, Version);
  Apply(st);
}
