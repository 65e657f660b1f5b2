/*
 * Fills a dialog with the title, axes and series of a plot and writes the entries back when Apply
 * is called. The constructor builds the rows and keeps in Axes and SeriesRows the widgets beside
 * the axis, series or graph they belong to. Apply walks these lists, so the plot's axes and series
 * must live as long as the dialog is used. A TMarelogChart is edited through its own title and
 * series, a plain QCustomPlot through its first text element and its graphs. Until Apply succeeds
 * the plot stays unchanged.
 */
#include "ui/charts/chart_properties_dialog.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "presentation/edit_rules.h"
#include "types/number_text.h"
#include "ui/forms/ui_prompt.h"

namespace {
void PaintButton(QPushButton* b, const QColor& c) {
  b->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
}
}  // namespace

TFormChartProperties::TFormChartProperties(QCustomPlot* plot, QWidget* parent)
    : QDialog(parent), plot_(plot), chart_(qobject_cast<TMarelogChart*>(plot)) {
  setObjectName("FormChartProperties");
  setWindowTitle(QStringLiteral("Chart Properties"));
  auto* layout = new QVBoxLayout(this);
  auto* general = new QFormLayout;
  QString title;
  if (chart_) {
    title = QString::fromStdString(chart_->ChartTitle());
  } else {
    // A plain plot has no title of its own, so the first text element in its layout counts as one.
    // Empty cells give null, which the cast passes on. If none is found, title_ stays null and
    // Apply ignores the title entry.
    for (int i = 0; i < plot->plotLayout()->elementCount() && !title_; ++i)
      title_ = qobject_cast<QCPTextElement*>(plot->plotLayout()->elementAt(i));
    if (title_) title = title_->text();
  }
  EditChartTitle = new QLineEdit(title);
  EditChartTitle->setObjectName("EditChartTitle");
  general->addRow(QStringLiteral("Title"), EditChartTitle);
  layout->addLayout(general);

  auto* axesBox = new QGroupBox(QStringLiteral("Axes"));
  auto* grid = new QGridLayout(axesBox);
  grid->addWidget(new QLabel(QStringLiteral("Title")), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Minimum")), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("Maximum")), 0, 3);
  grid->addWidget(new QLabel(QStringLiteral("Logarithmic")), 0, 4);
  const std::pair<QCPAxis*, const char*> axes[] = {
      {plot->xAxis, "Bottom"}, {plot->yAxis, "Left"}, {plot->yAxis2, "Right"}};
  int row = 1;
  for (const auto& [axis, name] : axes) {
    if (!axis) continue;
    // The bottom and left axes are listed even when hidden, the right one only when it is visible.
    if (!axis->visible() && axis != plot->xAxis && axis != plot->yAxis) continue;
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
  std::vector<TSeriesEdits> rows;
  if (chart_) {
    for (int i = 0; i < chart_->SeriesCount(); ++i) {
      TChartSeries* s = chart_->Series(i);
      // Shapes get no row, so a row's index can differ from the series' index in the chart; each
      // row therefore carries its own series pointer.
      if (s->Kind() == TSeriesKind::Shape) continue;
      rows.push_back(
          {s, nullptr, new QCheckBox(QString::fromStdString(s->Title())), nullptr, s->Color()});
      rows.back().Visible->setChecked(s->Active());
    }
  } else {
    for (int i = 0; i < plot->graphCount(); ++i) {
      QCPGraph* g = plot->graph(i);
      const QString name = g->name().isEmpty() ? QStringLiteral("Series %1").arg(i + 1) : g->name();
      rows.push_back({nullptr, g, new QCheckBox(name), nullptr, g->pen().color()});
      rows.back().Visible->setChecked(g->visible());
    }
  }
  for (TSeriesEdits e : rows) {
    e.ColorButton = new QPushButton;
    PaintButton(e.ColorButton, e.Color);
    // The place this row will take in SeriesRows. The click handler captures the index and not an
    // address, because push_back may move the rows in memory.
    const std::size_t index = SeriesRows.size();
    connect(e.ColorButton, &QPushButton::clicked, this, [this, index] {
      const QColor c = QColorDialog::getColor(SeriesRows[index].Color, this);
      // A cancelled colour dialog returns an invalid colour. A chosen one goes just to the row and
      // its button; the series gets it in Apply.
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
  // When Apply refuses an entry the dialog stays open with everything typed so far.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    if (Apply()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// Works in two passes: the first checks every axis, the second changes the plot. A bad number on
// the left axis thus leaves the bottom axis untouched too.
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
    // Written as a negation so that a NaN would be refused as well as equal limits. A range of 0
    // to 10 passes on a linear axis but not on a logarithmic one.
    if (!(lo < hi) || (e.Logarithmic->isChecked() && lo <= 0)) {
      ShowWarningMessage(
          "The minimum of an axis must be lower than its maximum (and above 0 on a logarithmic "
          "axis)");
      return false;
    }
  }
  if (chart_) {
    // With no title before and none entered, the chart isn't asked to set one; clearing an
    // existing title still goes through.
    if (!EditChartTitle->text().isEmpty() || !chart_->ChartTitle().empty())
      chart_->SetChartTitle(EditChartTitle->text().toStdString());
  } else if (title_) {
    title_->setText(EditChartTitle->text());
  }
  for (const TAxisEdits& e : Axes) {
    double lo = 0, hi = 0;
    // The results need no check, as the same texts were parsed in the first pass.
    TryEntryToFloat(ReplaceCommas(e.Min->text().toStdString()), lo);
    TryEntryToFloat(ReplaceCommas(e.Max->text().toStdString()), hi);
    e.Axis->setLabel(e.Title->text());
    // The scale comes before the range because setRange adjusts limits to the scale in force: -1
    // to 10 would be altered if the axis were still logarithmic.
    TMarelogChart::SetAxisLogarithmic(e.Axis, e.Logarithmic->isChecked());
    e.Axis->setRange(lo, hi);
  }
  for (const TSeriesEdits& e : SeriesRows) {
    if (e.Series) {
      e.Series->SetActive(e.Visible->isChecked());
      e.Series->SetColor(e.Color);
    } else if (e.Graph) {
      e.Graph->setVisible(e.Visible->isChecked());
      // Changing a copy of the pen keeps the line's width and style.
      QPen pen = e.Graph->pen();
      pen.setColor(e.Color);
      e.Graph->setPen(pen);
    }
  }
  plot_->replot();
  return true;
}
