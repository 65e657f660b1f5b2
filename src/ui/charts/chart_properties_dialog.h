#pragma once
// The small chart editor a window offers: chart and axis titles, axis ranges and logarithmic
// scale, and each series' visibility and colour. It edits the charts of this program
// (TMarelogChart, its series) and plain QCustomPlot charts (their graphs).
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <vector>

#include "ui/charts/chart.h"

class TFormChartProperties : public QDialog {
  Q_OBJECT

 public:
  explicit TFormChartProperties(QCustomPlot* chart, QWidget* parent = nullptr);
  QCustomPlot* Chart() const { return plot_; }

  struct TAxisEdits {
    QCPAxis* Axis;
    QLineEdit* Title;
    QLineEdit* Min;
    QLineEdit* Max;
    QCheckBox* Logarithmic;
  };
  struct TSeriesEdits {
    TChartSeries* Series;  // a series of a TMarelogChart, or
    QCPGraph* Graph;       // a graph of a plain chart
    QCheckBox* Visible;
    QPushButton* ColorButton;
    QColor Color;
  };
  QLineEdit* EditChartTitle = nullptr;
  std::vector<TAxisEdits> Axes;
  std::vector<TSeriesEdits> SeriesRows;

  // Applies the entries to the chart; returns false (with a warning) when a range is no number
  // or its minimum is not below its maximum (positive for a logarithmic axis).
  bool Apply();

 private:
  QCustomPlot* plot_;
  TMarelogChart* chart_;  // null for a plain chart
  QCPTextElement* title_ = nullptr;
};
