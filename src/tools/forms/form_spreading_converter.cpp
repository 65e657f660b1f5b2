/*
 * Builds a window that converts one directional spreading parameter into its equivalents and draws
 * the matching curves. The id of the checked radio button, 0 to 3, picks the input caption and is
 * cast to the enum that ConvertSpreading takes, so the button order has to match both. A start
 * click checks the typed value, converts it, and then either reports a refusal or fills the
 * outputs and the chart. State() copies the window into a plain struct that both project formats
 * write, and Apply puts a struct read from either format back on screen.
 */
#include "tools/forms/form_spreading_converter.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QVBoxLayout>

#include "types/number_text.h"
#include "ui/forms/qt_text.h"

namespace {
constexpr const char* kGivenItems[4] = {
    "Gaussian (sigma)", "Longuet-Higgins Spreading Parameter (s)",
    "Longuet-Higgins Spreading Parameter (s1)", "Normal Circular Distribution (A)"};
constexpr const char* kFormulas[4][2] = {
    {"Gaussian",
     "D(f,\u03b8) = 1/(\u221a(2\u03c0)\u00b7\u03c3\u03b8)\u00b7exp(\u2212(\u03b8 \u2212 "
     "\u03b80(f))\u00b2/(2\u00b7\u03c3\u03b8\u00b2))"},
    {"Longuet-Higgins - Spreading Parameter s:",
     "D(f,\u03b8) = 2^(2s\u22121)/\u03c0\u00b7\u0393\u00b2(s+1)/\u0393(2s+1)\u00b7cos^(2s)((\u03b8 "
     "\u2212 \u03b80(f))/2)"},
    {"Longuet-Higgins - Spreading Parameter s1:",
     "D(f,\u03b8) = 1/\u221a\u03c0\u00b7\u0393(s1+1)/\u0393(s1+\u00bd)\u00b7cos^(2s1)(\u03b8 "
     "\u2212 \u03b80(f))"},
    {"Normal Circular Distribution",
     "D(f,\u03b8) = c\u00b7exp(A\u00b7cos(\u03b8 \u2212 \u03b80(f)))"}};
const QColor kColours[4] = {Qt::black, Qt::red, QColor(0, 128, 64), Qt::blue};
}  // namespace

TFormSpreadingConverter::TFormSpreadingConverter(QWidget* parent)
    : TCalculatorWindow(kSpreadingConverterType, 6700, parent) {
  setObjectName("FormSpreadingConverter");
  auto* top = new QHBoxLayout(this);
  top->setContentsMargins(4, 4, 4, 4);
  // The inputs keep their width on the left; the output group takes the rest once it shows.
  auto* columns = top;

  GroupBoxInput = AddInputGroup("GroupBoxInput", "Input");
  RadioGroupInput = new QGroupBox("Given");
  RadioGroupInput->setObjectName("RadioGroupInput");
  auto* rv = new QVBoxLayout(RadioGroupInput);
  RadioButtons = new QButtonGroup(this);
  for (int i = 0; i < 4; ++i) {
    auto* b = new QRadioButton(kGivenItems[i]);
    b->setObjectName(QString("RadioButtonGiven%1").arg(i));
    RadioButtons->addButton(b, i);
    rv->addWidget(b);
  }
  RadioButtons->button(0)->setChecked(true);
  RowsOf(GroupBoxInput)->addWidget(RadioGroupInput, 0, 0, 1, 3);
  EditInputValue = AddEditRow(GroupBoxInput, "EditInputValue", kSpreadingInputCaptions[0], "", "",
                              TEditBounds::GreaterThan(0));
  ButtonStartCalc = new QPushButton("Start Calculation");
  ButtonStartCalc->setObjectName("ButtonStartCalc");
  AddWidgetRow(GroupBoxInput, "", ButtonStartCalc);
  for (const auto& f : kFormulas) {
    auto* caption = new QLabel(f[0]);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    AddWidgetRow(GroupBoxInput, "", caption);
    auto* formula = new QLabel(f[1]);
    AddWidgetRow(GroupBoxInput, "", formula);
  }
  RowsOf(GroupBoxInput)->setRowStretch(RowsOf(GroupBoxInput)->rowCount(), 1);
  columns->addWidget(GroupBoxInput, 0, Qt::AlignTop);

  GroupBoxOutput = new QGroupBox("Output");
  GroupBoxOutput->setObjectName("GroupBoxOutput");
  auto* ov = new QVBoxLayout(GroupBoxOutput);
  auto* heading = new QLabel("Spreading Functions With Same Standard Deviation");
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  ov->addWidget(heading);
  auto* grid = new QGridLayout;
  // Adds one read-only result row below those already in the grid. The edit comes in as a
  // reference to the pointer, so the member itself is set.
  const auto output = [&](QLineEdit*& e, const char* name, const char* label, const char* unit) {
    const int row = grid->rowCount();
    e = new QLineEdit;
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setMaximumWidth(120);
    grid->addWidget(new QLabel(label), row, 0);
    grid->addWidget(e, row, 1);
    grid->addWidget(new QLabel(unit), row, 2);
  };
  output(EditOutputSpredingAngle, "EditOutputSpredingAngle", "Standard Deviation (\u03c3e)",
         "Deg.");
  output(EditOutputS, "EditOutputS", "Longuet-Higgins Spreading Parameter (s)", "");
  output(EditOutputS1, "EditOutputS1", "Longuet-Higgins Spreading Parameter (s1)", "");
  output(EditOutputA, "EditOutputA", "Normal Circular Distribution  (A)", "");
  // The empty fourth column takes the spare width and keeps labels, edits and units together.
  grid->setColumnStretch(3, 1);
  ov->addLayout(grid);
  Chart1 = new QCustomPlot;
  Chart1->setObjectName("Chart1");
  Chart1->setMinimumSize(400, 300);
  Chart1->legend->setVisible(true);
  Chart1->plotLayout()->addElement(1, 0, Chart1->legend);
  Chart1->legend->setFillOrder(QCPLegend::foColumnsFirst);
  // One title a row: the long Longuet-Higgins titles are not cut in a narrow chart.
  Chart1->legend->setWrap(1);
  // A stretch factor close to zero leaves nearly all the height to the plot and gives the legend
  // row about what it needs.
  Chart1->plotLayout()->setRowStretchFactor(1, 0.001);
  Chart1->xAxis->setRange(-180, 180);
  Chart1->xAxis->setLabel("Teta-Teta_0 [Deg.]");
  Chart1->xAxis->ticker()->setTickCount(8);
  Chart1->yAxis->setLabel("D(f,teta)");
  for (int i = 0; i < 4; ++i) {
    Series[i] = Chart1->addGraph();
    Series[i]->setName(kSpreadingSeriesTitles[i]);
    Series[i]->setPen(QPen(kColours[i], 2));
  }
  Chart1->setInteraction(QCP::iSelectLegend, true);
  // A click on a legend item shows or hides its series.
  connect(Chart1, &QCustomPlot::legendClick, this,
          [this](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
            if (auto* pi = qobject_cast<QCPPlottableLegendItem*>(item)) {
              pi->plottable()->setVisible(!pi->plottable()->visible());
              pi->setTextColor(pi->plottable()->visible() ? Qt::black : Qt::gray);
              Chart1->replot();
            }
          });
  ov->addWidget(Chart1, 1);
  columns->addWidget(GroupBoxOutput, 1);
  // The trailing spacer fills the width while the output group is hidden and keeps the inputs at
  // the left. Once the group shows, its stretch factor of 1 beats the spacer's 0.
  top->addStretch(0);
  GroupBoxInput->setMinimumWidth(GroupBoxInput->sizeHint().width());
  GroupBoxOutput->hide();

  StartControl = ButtonStartCalc;
  connect(ButtonStartCalc, &QPushButton::clicked, this, [this] { ButtonStartCalcClick(); });
  connect(MainMenuStartCalculation, &QAction::triggered, this, [this] { ButtonStartCalcClick(); });
  connect(RadioButtons, &QButtonGroup::idClicked, this, [this] { RadioGroupInputClick(); });
  connect(EditInputValue, &QLineEdit::textChanged, this, [this] { EditChange(); });
  RadioGroupInputClick();
}

// Done here, while this class still exists: the base classes delete the child edits later, and the
// edits' handlers call methods of this class.
TFormSpreadingConverter::~TFormSpreadingConverter() { DisconnectEdits(); }

// checkedId() is -1 when no button is checked; max turns that into 0, so the result can index the
// caption array.
int TFormSpreadingConverter::Given() const { return std::max(0, RadioButtons->checkedId()); }

// An index without a button, such as 4, leaves the selection as it was. setChecked does not emit
// idClicked, so the caption is updated by a direct call.
void TFormSpreadingConverter::SetGiven(int Index) {
  if (auto* b = RadioButtons->button(Index)) b->setChecked(true);
  RadioGroupInputClick();
}

void TFormSpreadingConverter::RadioGroupInputClick() {
  RowLabel(EditInputValue)->setText(kSpreadingInputCaptions[Given()]);
  EditChange();
}

void TFormSpreadingConverter::ButtonStartCalcClick() {
  if (!FocusStartControl()) return;
  if (EditInputValue->text().isEmpty()) {
    EditInputValue->setFocus();
    Tell("Input value is not given", TPromptKind::Information);
    return;
  }
  const auto value = TryTypedStrToFloat(EditInputValue->text().toStdString());
  // Written as !(value > 0) so that NaN is turned away along with 0 and negative numbers.
  if (!value || !(*value > 0)) {
    EditInputValue->setFocus();
    Tell("Input value is not given", TPromptKind::Information);
    return;
  }
  RunGuarded([this, value] {
    const TSpreadingConversion c = ConvertSpreading(static_cast<TSpreadingGiven>(Given()), *value);
    if (!c.Refusal.empty()) {
      // Nothing of an earlier run stays beside a refused input.
      GroupBoxOutput->hide();
      // Clearing the data also keeps the old curves out of a later State(), which reads the series
      // whether or not the group is shown.
      for (auto* series : Series) series->data()->clear();
      EditInputValue->setFocus();
      Tell(c.Refusal, TPromptKind::Warning);
      return;
    }
    GroupBoxOutput->show();
    EditOutputSpredingAngle->setText(Q(c.Texts[0]));
    EditOutputS->setText(Q(c.Texts[1]));
    EditOutputS1->setText(Q(c.Texts[2]));
    EditOutputA->setText(Q(c.Texts[3]));
    const auto curves = SpreadingCurves(c);
    for (int i = 0; i < 4; ++i) {
      QVector<double> x, y;
      x.reserve(static_cast<int>(curves[i].size()));
      y.reserve(static_cast<int>(curves[i].size()));
      for (const auto& [a, d] : curves[i]) {
        x.push_back(a);
        y.push_back(d);
      }
      // The flag tells the chart that the angles already ascend, so it does not sort them;
      // SpreadingCurves has to deliver them in that order.
      Series[i]->setData(x, y, true);
    }
    Chart1->yAxis->rescale();
    // Widens the range about its centre by 2 %: 0 to 0.5 becomes -0.005 to 0.505, which keeps the
    // peak and the baseline off the frame.
    Chart1->yAxis->scaleRange(1.02);
    Chart1->replot();
    // A warning, unlike a refusal, comes after the results are drawn and leaves them standing.
    if (!c.Warning.empty()) Tell(c.Warning, TPromptKind::Warning);
  });
}

TSpreadingConverterState TFormSpreadingConverter::State() const {
  TSpreadingConverterState s;
  s.Given = Given();
  s.Input = EditInputValue->text().toStdString();
  // isHidden() reads the group's own flag, so the answer is right even when the window itself is
  // not on screen.
  s.OutputShown = !GroupBoxOutput->isHidden();
  s.Outputs = {EditOutputSpredingAngle->text().toStdString(), EditOutputS->text().toStdString(),
               EditOutputS1->text().toStdString(), EditOutputA->text().toStdString()};
  for (int i = 0; i < 4; ++i) {
    s.Series[i].Visible = Series[i]->visible();
    // Points are narrowed to single precision, so a reloaded curve agrees with the calculated one
    // to about seven digits.
    for (auto it = Series[i]->data()->constBegin(); it != Series[i]->data()->constEnd(); ++it)
      s.Series[i].Points.emplace_back(static_cast<float>(it->key), static_cast<float>(it->value));
  }
  return s;
}

// Inputs go in first because setting them runs EditChange; the output is restored afterwards and
// so has the last word. A state saved without output ends with the group hidden.
void TFormSpreadingConverter::Apply(const TSpreadingConverterState& S) {
  SetGiven(S.Given);
  EditInputValue->setText(Q(S.Input));
  GroupBoxOutput->setVisible(S.OutputShown);
  if (!S.OutputShown) return;
  QLineEdit* outs[4] = {EditOutputSpredingAngle, EditOutputS, EditOutputS1, EditOutputA};
  for (int i = 0; i < 4; ++i) outs[i]->setText(Q(S.Outputs[i]));
  for (int i = 0; i < 4; ++i) {
    QVector<double> x, y;
    for (const auto& [a, d] : S.Series[i].Points) {
      x.push_back(a);
      y.push_back(d);
    }
    // No sorted flag here, so the chart sorts the points itself and a saved series may come in any
    // order.
    Series[i]->setData(x, y);
    Series[i]->setVisible(S.Series[i].Visible);
  }
  Chart1->yAxis->rescale();
  Chart1->yAxis->scaleRange(1.02);
  Chart1->replot();
}

void TFormSpreadingConverter::WriteProjectBinary(TMyFileStream& s) {
  WriteSpreadingConverterPayload(s, State());
}
void TFormSpreadingConverter::WriteProjectText(TTextFile& F) {
  TextWriteSpreadingConverterPayload(F, State());
}
// The struct is filled completely before Apply runs, so a reader that throws leaves the window as
// it was.
void TFormSpreadingConverter::ReadProjectBinary(TMyFileStream& s, double Version) {
  TSpreadingConverterState st;
  ReadSpreadingConverterPayload(s, st, Version);
  Apply(st);
}
void TFormSpreadingConverter::ReadProjectText(TTextFile& F, double Version) {
  TSpreadingConverterState st;
  TextReadSpreadingConverterPayload(F, st, Version);
  Apply(st);
}
