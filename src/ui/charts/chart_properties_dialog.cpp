#include "ui/charts/chart_properties_dialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "types/number_text.h"
#include "presentation/edit_rules.h"
#include "ui/forms/ui_prompt.h"

namespace {
void PaintButton(QPushButton* b, const QColor& c) {
  b->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}
}  // namespace

TFormChartProperties::TFormChartProperties(TMarelogChart* chart, QWidget* parent)
    : QDialog(parent), chart_(chart) {
  setWindowTitle(QStringLiteral("Chart Properties"));
  auto* layout = new QVBoxLayout(this);
  auto* general = new QFormLayout;
  EditChartTitle = new QLineEdit(QString::fromStdString(chart->ChartTitle()));
  general->addRow(QStringLiteral("Title"), EditChartTitle);
  layout->addLayout(general);

  auto* axesBox = new QGroupBox(QStringLiteral("Axes"));
  auto* grid = new QGridLayout(axesBox);
  grid->addWidget(new QLabel(QStringLiteral("Title")), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Minimum")), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Maximum")), 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Logarithmic")), 0, 4);
  const std::pair<QCPAxis*, const char*> axes[] = {
      {chart->BottomAxis(), "Bottom"}, {chart->LeftAxis(), "Left"}, {chart->RightAxis(), "Right"}};
  int row = 1;
  for (const auto& [axis, name] : axes) {
    if (!axis->visible() && axis != chart->BottomAxis() && axis != chart->LeftAxis()) continue;
    TAxisEdits e{axis, new QLineEdit(axis->label()),
                 new QLineEdit(QString::fromStdString(FloatToStrGeneral(axis->range().lower))),
                 new QLineEdit(QString::fromStdString(FloatToStrGeneral(axis->range().upper))),
                 new QCheckBox};
    e.Logarithmic->setChecked(TMarelogChart::AxisLogarithmic(axis));
    e.Min->setAccessibleName(QString::fromLatin1(name) + " axis minimum");
    e.Max->setAccessibleName(QString::fromLatin1(name) + " axis maximum");
    grid->addWidget(new QLabel(QString::fromLatin1(name)), row, 0);
    grid->addWidget(e.Title, row, 1);
    grid->addWidget(e.Min, row, 2);
    grid->addWidget(e.Max, row, 3);
    grid->addWidget(e.Logarithmic, row, 4);
    Axes.push_back(e);
    ++row;
  }
  layout->addWidget(axesBox);

  auto* seriesBox = new QGroupBox(QStringLiteral("Series"));
  auto* sl = new QGridLayout(seriesBox);
  for (int i = 0; i < chart->SeriesCount(); ++i) {
    TChartSeries* s = chart->Series(i);
    if (s->Kind() == TSeriesKind::Shape) continue;
    TSeriesEdits e{s, new QCheckBox(QString::fromStdString(s->Title())), new QPushButton,
                   s->Color()};
    e.Visible->setChecked(s->Active());
    PaintButton(e.ColorButton, e.Color);
    const std::size_t index = SeriesRows.size();
    connect(e.ColorButton, &QPushButton::clicked, this, [this, index] {
      const QColor c = QColorDialog::getColor(SeriesRows[index].Color, this);
      if (c.isValid()) {
        SeriesRows[index].Color = c;
        PaintButton(SeriesRows[index].ColorButton, c);
      }
    });
    sl->addWidget(e.Visible, static_cast<int>(index), 0);
    sl->addWidget(e.ColorButton, static_cast<int>(index), 1);
    SeriesRows.push_back(e);
  }
  layout->addWidget(seriesBox);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Apply()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

bool TFormChartProperties::Apply() {
  for (const TAxisEdits& e : Axes) {
    double lo = 0, hi = 0;
    for (QLineEdit* edit : {e.Min, e.Max}) {
      double& value = edit == e.Min ? lo : hi;
      if (!TryEntryToFloat(ReplaceCommas(edit->text().toStdString()), value)) {
        ShowWarningMessage(edit->accessibleName().toStdString() + ": " + kNotValidFloat);
        edit->setFocus();
        return false;
      }
    }
    if (!(lo < hi) || (e.Logarithmic->isChecked() && lo <= 0)) {
      ShowWarningMessage(
          "The minimum of an axis must be lower than its maximum (and above 0 on a logarithmic "
          "axis)");
      return false;
    }
  }
  if (!EditChartTitle->text().isEmpty() || !chart_->ChartTitle().empty()) {
    chart_->SetChartTitle(EditChartTitle->text().toStdString());
  }
  for (const TAxisEdits& e : Axes) {
    double lo = 0, hi = 0;
    TryEntryToFloat(ReplaceCommas(e.Min->text().toStdString()), lo);
    TryEntryToFloat(ReplaceCommas(e.Max->text().toStdString()), hi);
    e.Axis->setLabel(e.Title->text());
    TMarelogChart::SetAxisLogarithmic(e.Axis, e.Logarithmic->isChecked());
    e.Axis->setRange(lo, hi);
  }
  for (const TSeriesEdits& e : SeriesRows) {
    e.Series->SetActive(e.Visible->isChecked());
    e.Series->SetColor(e.Color);
  }
  chart_->Refresh();
  return true;
}
