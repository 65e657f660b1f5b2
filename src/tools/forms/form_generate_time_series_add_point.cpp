/*
 * Builds the dialog for one output point and, once its fields are filled, writes them straight
 * into the point table of the window that opened it. The data type steers the z-coordinate: index
 * 0 has none, every other type requires one. The button handler checks for empty fields, turns
 * commas into points, appends or overwrites a row depending on Tag, then refreshes the column
 * widths and the graph. Tag must be set before the button is pressed, and the dialog does not read
 * the selected row itself.
 */
#include "tools/forms/form_generate_time_series_add_point.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>

#include "tools/forms/form_generate_time_series.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

TFormGenerateTimeSeriesAddPoint::TFormGenerateTimeSeriesAddPoint(TFormGenerateTimeSeries* Window)
    : QDialog(Window), window_(Window) {
  setObjectName("FormGenerateTimeSeriesAddPoint");
  setWindowTitle("Add Point");
  AddHelpKey(this, "generate.html#AddPoint");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Qt also honours this after accept() and reject(), so no pointer to the dialog may be used once
  // it has ended.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* grid = new QGridLayout(this);
  ComboBoxDataType = new QComboBox;
  ComboBoxDataType->setObjectName("ComboBoxDataType");
  for (const char* t : kGeneratorDataTypes) ComboBoxDataType->addItem(t);
  ComboBoxIncRefl = new QComboBox;
  ComboBoxIncRefl->setObjectName("ComboBoxIncRefl");
  for (const char* t : kGeneratorPointParts) ComboBoxIncRefl->addItem(t);
  ComboBoxIncRefl->setCurrentIndex(2);
  grid->addWidget(new QLabel("Data Type"), 0, 0);
  grid->addWidget(ComboBoxDataType, 0, 1, 1, 2);
  grid->addWidget(ComboBoxIncRefl, 1, 1, 1, 2);
  // Builds one row and returns its edit. The row number also decides the unit: row 5, the noise
  // level, gets none and the others get "m". Only the z row hands out its label and unit, because
  // only those are greyed later.
  const auto edit = [&](const char* name, const char* label, const char* text, int row,
                        QLabel** labelOut, QLabel** unitOut) {
    auto* l = new QLabel(label);
    auto* e = new QLineEdit(text);
    e->setObjectName(name);
    auto* u = new QLabel(row == 5 ? "" : "m");
    grid->addWidget(l, row, 0);
    grid->addWidget(e, row, 1);
    grid->addWidget(u, row, 2);
    if (labelOut) *labelOut = l;
    if (unitOut) *unitOut = u;
    // The static flag belongs to this one lambda body, so all four edits share it. While one is
    // being checked, an editingFinished from any of them returns at once instead of starting a
    // nested check.
    connect(e, &QLineEdit::editingFinished, this, [e] {
      static bool checking = false;
      if (checking) return;
      checking = true;
      ValidateFloatEdit(e, false, false, false, false, false, 0, 0);
      checking = false;
    });
    return e;
  };
  EditXCoord = edit("EditXCoord", "X-Coordinate", "0", 2, nullptr, nullptr);
  EditYCoord = edit("EditYCoord", "Y-Coordinate", "0", 3, nullptr, nullptr);
  EditZCoord = edit("EditZCoord", "Z-Coordinate", "", 4, &LabelZCoord, &LabelZCoordUnit);
  EditNoiseLevel = edit("EditNoiseLevel", "Noise Level", "0", 5, nullptr, nullptr);
  EditNoiseLevel->setToolTip(
      "The amount of noise energy compared to signal energy. White Noise is used as noise signal.");
  auto* buttons = new QHBoxLayout;
  ButtonAddPoint = new QPushButton("Add Point");
  ButtonAddPoint->setObjectName("ButtonAddPoint");
  ButtonCancel = new QPushButton("Cancel");
  ButtonCancel->setObjectName("ButtonCancel");
  buttons->addStretch();
  buttons->addWidget(ButtonAddPoint);
  buttons->addWidget(ButtonCancel);
  grid->addLayout(buttons, 6, 0, 1, 3);
  // Connected only after the z widgets exist: adding the first item to a combo box already emits
  // currentIndexChanged, and the handler would then use null pointers.
  connect(ComboBoxDataType, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxDataTypeChange(); });
  connect(ComboBoxIncRefl, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxDataTypeChange(); });
  connect(ButtonAddPoint, &QPushButton::clicked, this, [this] { ButtonAddPointClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  ComboBoxDataTypeChange();
}

// The edits still exist here, since Qt deletes child widgets in the base-class destructors that
// run after this body.
TFormGenerateTimeSeriesAddPoint::~TFormGenerateTimeSeriesAddPoint() { DetachEditExits(this); }

void TFormGenerateTimeSeriesAddPoint::FormShow() { ComboBoxDataTypeChange(); }

void TFormGenerateTimeSeriesAddPoint::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TFormGenerateTimeSeriesAddPoint::ComboBoxDataTypeChange() {
  const bool withZ = ComboBoxDataType->currentIndex() != 0;
  LabelZCoord->setEnabled(withZ);
  LabelZCoordUnit->setEnabled(withZ);
  EditZCoord->setEnabled(withZ);
  // The button handler copies the z text whatever the type, so it must be empty here or an old
  // value would reach the table.
  if (!withZ) EditZCoord->clear();
}

void TFormGenerateTimeSeriesAddPoint::ButtonAddPointClick() {
  const auto missing = [](QLineEdit* e, const char* text) {
    if (!e->text().isEmpty()) return false;
    e->setFocus();
    UiPrompt().Tell(text, TPromptKind::Error);
    return true;
  };
  if (missing(EditXCoord, "x-coordinate not given")) return;
  if (missing(EditYCoord, "y-coordinate not given")) return;
  if (ComboBoxDataType->currentIndex() != 0 && missing(EditZCoord, "z-coordinate not given"))
    return;
  if (missing(EditNoiseLevel, "Noise level not given")) return;
  // The texts as typed, after the edits' own check (a comma became a point).
  for (QLineEdit* e : {EditXCoord, EditYCoord, EditZCoord, EditNoiseLevel})
    e->setText(e->text().replace(',', '.'));
  const std::vector<std::string> cells{ComboBoxDataType->currentText().toStdString(),
                                       ComboBoxIncRefl->currentText().toStdString(),
                                       EditXCoord->text().toStdString(),
                                       EditYCoord->text().toStdString(),
                                       EditZCoord->text().toStdString(),
                                       EditNoiseLevel->text().toStdString()};
  TSortListView* table = window_->PointListView;
  if (Tag != 0) {
    QTreeWidgetItem* item = table->currentItem();
    const auto selected = table->selectedItems();
    // A single selected row wins over the current item, which in Qt can be a different row.
    if (selected.size() == 1) item = selected.front();
    if (item)
      for (int i = 0; i < 6; ++i) item->setText(i + 1, QString::fromStdString(cells[i]));
  } else {
    // Column 0 holds the running number: with three rows in the table the new one becomes "4".
    std::vector<std::string> row{std::to_string(table->topLevelItemCount() + 1)};
    row.insert(row.end(), cells.begin(), cells.end());
    table->AddRow(row);
  }
  table->AdjustColumnWidthOfListView();
  window_->UpdateGraph();
  accept();
}

// Enter moves to the next field. It is consumed here because QDialog would answer it by clicking
// the default button.
void TFormGenerateTimeSeriesAddPoint::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    focusNextChild();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);  // Esc rejects
}
