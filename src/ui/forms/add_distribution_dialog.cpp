/*
 * Draws a theoretical wave-height curve into a series borrowed from the owner window. Showing the
 * dialog copies the owner's entry into the edits and keeps its Index; a click on Add parses the
 * edits, fetches that entry's heights from the owner, computes the points and then fills the
 * series. The combo position, the curve kind, the title and the series number run in parallel, so
 * their orders must match. A successful Add and Remove All both end by telling the owner to
 * redraw.
 */
#include "ui/forms/add_distribution_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <exception>

#include "presentation/distribution_curves.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/ui_prompt.h"

namespace {
constexpr const char* kTitles[] = {"Glukhovsky (1966)", "Battjes & Groenendijk (2000)"};
}

TFormAddWaveHeightDistributionFunction::TFormAddWaveHeightDistributionFunction(
    TDistributionOwner* Owner, QWidget* parent)
    : QDialog(parent), owner_(Owner) {
  setObjectName("FormAddWaveHeightDistributionFunction");
  setWindowTitle("Add...");
  Label1 = new QLabel("Distribution Function:", this);
  ComboBoxDistributionFunction = new QComboBox(this);
  ComboBoxDistributionFunction->setObjectName("ComboBoxDistributionFunction");
  ComboBoxDistributionFunction->addItems({kTitles[0], kTitles[1]});
  ComboBoxDistributionFunction->setToolTip("Type of distribution");
  Label2 = new QLabel("Water Depth [m]:", this);
  EditWaterDepth = new QLineEdit(this);
  EditWaterDepth->setObjectName("EditWaterDepth");
  LabelSlope = new QLabel("Bottom Slope tan(alpha):", this);
  EditSlope = new QLineEdit(this);
  EditSlope->setObjectName("EditSlope");
  LabelHm0 = new QLabel("Hm0 [m]:", this);
  EditHm0 = new QLineEdit(this);
  EditHm0->setObjectName("EditHm0");
  ButtonAdd = new QPushButton("Add", this);
  ButtonAdd->setObjectName("ButtonAdd");
  ButtonAdd->setToolTip("Click to add distribution");
  ButtonRemove = new QPushButton("Remove All", this);
  ButtonRemove->setObjectName("ButtonRemove");
  ButtonRemove->setToolTip("click to remove distributions");
  ButtonClose = new QPushButton("Close", this);
  ButtonClose->setObjectName("ButtonClose");
  // An auto-default button would be clicked by Return while it has the focus; with this off the
  // key reaches keyPressEvent, which moves the focus on.
  for (QPushButton* b : {ButtonAdd, ButtonRemove, ButtonClose}) b->setAutoDefault(false);

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(ComboBoxDistributionFunction, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(EditWaterDepth, 1, 1);
  grid->addWidget(LabelSlope, 2, 0);
  grid->addWidget(EditSlope, 2, 1);
  grid->addWidget(LabelHm0, 3, 0);
  grid->addWidget(EditHm0, 3, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonAdd);
  buttons->addWidget(ButtonRemove);
  buttons->addStretch(1);
  buttons->addWidget(ButtonClose);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addLayout(buttons);

  // Connected after addItems, whose change of index from -1 to 0 therefore calls nothing; the
  // direct call that ends the constructor sets the first visibility instead.
  connect(ComboBoxDistributionFunction, &QComboBox::currentIndexChanged, this,
          &TFormAddWaveHeightDistributionFunction::ComboBoxDistributionFunctionChange);
  connect(EditWaterDepth, &QLineEdit::editingFinished, this,
          &TFormAddWaveHeightDistributionFunction::EditWaterDepthExit);
  connect(EditHm0, &QLineEdit::editingFinished, this,
          &TFormAddWaveHeightDistributionFunction::EditHm0Exit);
  connect(EditSlope, &QLineEdit::editingFinished, this,
          &TFormAddWaveHeightDistributionFunction::EditSlopeExit);
  connect(ButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
  connect(ButtonRemove, &QPushButton::clicked, this,
          &TFormAddWaveHeightDistributionFunction::ButtonRemoveClick);
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);
  // FormCreate.
  ComboBoxDistributionFunctionChange();
}

TFormAddWaveHeightDistributionFunction::~TFormAddWaveHeightDistributionFunction() {
  // Runs here because the child edits still exist; the QWidget base destructor deletes them later,
  // when this class's part of the object is gone.
  DetachEditExits(this);
}

void TFormAddWaveHeightDistributionFunction::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Index is a snapshot: a new selection in the owner counts for Add from the next show on. Writing
// texts with setText does not emit editingFinished, so loading an entry runs no range check.
void TFormAddWaveHeightDistributionFunction::FormShow() {
  if (!owner_) return;
  const TDistributionEntry e = owner_->DistributionEntry();
  Index = e.Index;
  FileName = e.FileName;
  EditWaterDepth->setText(QString::fromStdString(e.WaterDepth));
  EditHm0->setText(QString::fromStdString(e.Hm0));
  EditSlope->setText(QString::fromStdString(e.Slope));
}

void TFormAddWaveHeightDistributionFunction::ComboBoxDistributionFunctionChange() {
  const bool bg = ComboBoxDistributionFunction->currentIndex() == 1;
  for (QWidget* w : std::initializer_list<QWidget*>{LabelSlope, EditSlope, LabelHm0, EditHm0})
    w->setVisible(bg);
}

void TFormAddWaveHeightDistributionFunction::EditHm0Exit() {
  // 0 is an exclusive lower bound, so 0 and -1 are refused. The last argument sets no upper limit
  // here.
  ValidateFloatEdit(EditHm0, false, true, false, false, false, 0, 0);
}

void TFormAddWaveHeightDistributionFunction::EditWaterDepthExit() {
  ValidateFloatEdit(EditWaterDepth, false, true, false, false, false, 0, 0);
}

void TFormAddWaveHeightDistributionFunction::EditSlopeExit() {
  // Accepts 0 <= slope < 1: a flat bottom of 0 passes, 1 is refused.
  ValidateFloatEdit(EditSlope, false, true, true, true, false, 0, 1);
}

bool TFormAddWaveHeightDistributionFunction::ButtonAddClick() {
  if (!owner_) return false;
  TDistributionCurveInputs in;
  in.Kind = ComboBoxDistributionFunction->currentIndex() == 1 ? kDistributionBattjesGroenendijk
                                                              : kDistributionGlukhovsky;
  in.XAxis = owner_->DistributionXAxis();
  TDynamicVector x, y;
  // Parsing the texts and computing the curve both report failure by throwing, so one handler
  // covers them. The series is fetched after this block, and a failure leaves an earlier curve as
  // it was.
  try {
    in.WaterDepth = TypedStrToFloat(EditText(EditWaterDepth));
    // Hm0 and slope are parsed for this law alone, so a bad text in the hidden edits cannot stop a
    // Glukhovsky curve.
    if (in.Kind == kDistributionBattjesGroenendijk) {
      in.Hm0 = TypedStrToFloat(EditText(EditHm0));
      in.Slope = TypedStrToFloat(EditText(EditSlope));
    }
    // The entry's result record is read only when it exists.
    if (!owner_->DistributionHeights(Index, in.Hm, in.Hs)) {
      UiPrompt().Tell(kNoIrregularWaveResults, TPromptKind::Warning);
      return false;
    }
    DistributionCurve(in, x, y);
  } catch (const std::exception& e) {
    UiPrompt().Tell(e.what(), TPromptKind::Error);
    return false;
  }
  TChartSeries* s = owner_->DistributionSeries(in.Kind);
  if (!s) return false;
  // One series per law: a second Add replaces the curve of the same law, while the other law's
  // curve stays on the chart.
  s->Clear();
  s->SetActive(true);
  s->SetShowInLegend(true);
  s->SetTitle(kTitles[in.Kind]);
  s->SetData(std::move(x), std::move(y));
  owner_->DistributionSeriesChanged();
  return true;
}

void TFormAddWaveHeightDistributionFunction::ButtonRemoveClick() {
  if (!owner_) return;
  for (std::int32_t k : {kDistributionGlukhovsky, kDistributionBattjesGroenendijk}) {
    // Both series are emptied whatever the combo shows; a series the owner lacks is skipped, and
    // one redraw follows the loop.
    if (TChartSeries* s = owner_->DistributionSeries(k)) {
      s->Clear();
      s->SetActive(false);
      s->SetShowInLegend(false);
    }
  }
  owner_->DistributionSeriesChanged();
}

void TFormAddWaveHeightDistributionFunction::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // QDialog's own handler would look for a default button; here Return steps to the next
    // control.
    focusNextChild();
    event->accept();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    close();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}
