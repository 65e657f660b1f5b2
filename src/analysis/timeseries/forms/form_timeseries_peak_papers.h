#pragma once
// The peak distribution graph of force, force-and-moment and run-up results in the time-domain
// chart: the paper and distribution choices, the two parameter boxes (min side negated), the
// refit of the Weibull distribution for a typed threshold, and the redraw of the two point
// series and fitted curves of the graph from the stored results.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "analysis/timeseries/timeseries_peak_papers.h"

class TFormTimeSeriesTimeChart;
class TChartSeries;

class TFormTimeSeriesPeakPapers : public QWidget {
  Q_OBJECT
 public:
  TFormTimeSeriesPeakPapers(TFormTimeSeriesTimeChart* Chart, QWidget* Parent);

  QGroupBox* GroupBoxPlotPaper;
  QComboBox *ComboBoxPlottingPaper, *ComboBoxShowDistribution;
  QGroupBox *GroupBoxFittedDistParameters, *GroupBoxFiitedDistMinPeaks, *GroupBoxFiitedDistMaxPeaks;
  QLineEdit *EditKParameterminPeaks, *EditKParametermaxPeaks;
  QLabel *LabelKParameterminPeaks, *LabelKParametermaxPeaks;
  QLineEdit *EditAParameterminPeaks, *EditAParametermaxPeaks;
  QLineEdit *EditThresholdxmarkminPeaks, *EditThresholdxmarkmaxPeaks;
  QPushButton* ButtonRefitWeibull;

  // Redraws the graph from the current choices; Refit for the refit button.
  void ComboBoxPlottingPaperChange(bool Refit = false);

 private:
  struct TSideControls {
    QLineEdit *K, *A, *Threshold;
    QLabel* KLabel;
    QGroupBox* Box;
  };
  TPeakParameterTexts TextsOf(const TSideControls& c) const;
  void Show(const TSideControls& c, const TPeakParameterTexts& t);
  TFormTimeSeriesTimeChart* chart_;
  TSideControls min_{}, max_{};
};
