#pragma once
// The "Graph" tab of the time-domain output of the Time Series Analysis window: the chart of
// one result entry (a file and channel, a file for forces and moments) with wave height
// exceedance, joint height-period counts, groupiness, time series against prototype time, the
// regular wave model, force and moment series, attack point and water level, and the peak
// distributions on plotting papers (TFormTimeSeriesPeakPapers). Its pop-up copies, saves and
// prints the picture, opens the chart editor and writes the series and result matrices of the
// selected entry to text files. Every fill starts from the window's results; nothing here
// changes them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>

#include "analysis/timeseries/timeseries_exports.h"
#include "presentation/main_window_values.h"
#include "ui/charts/chart.h"

class TFormTimeSeriesMain;
class TFormTimeSeriesPeakPapers;

class TFormTimeSeriesTimeChart : public QWidget {
  Q_OBJECT
 public:
  TFormTimeSeriesTimeChart(TFormTimeSeriesMain* Owner, QWidget* Parent);
  ~TFormTimeSeriesTimeChart() override;

  TFormTimeSeriesMain* Owner() const { return owner_; }

  // ---- controls ----
  QComboBox* ComboBoxTimedomainSelectDataFile;
  QLabel *LabelGraphTypeTimeDomain, *LabelXAxisTimeDomain;
  QComboBox *ComboBoxTimeDomainGraphType, *ComboBoxXAxisTimeDomain;
  QGroupBox* GroupBoxTimeDomainGridSize;
  QCheckBox* CheckBoxTimeDomainAutomaticGridSize;
  QLineEdit *EditTimeDomainPeriodInc, *EditTimeDomainHeightInc;
  QPushButton* Buttonredraw;
  QGroupBox* GroupBoxWaterLevelForcesAndMoments;
  QCheckBox* CheckBoxWL;
  QLineEdit* EditWLForceAndMoments;
  QLabel *LabelWLForceAndMoments, *LabelWLUnitForceAndMoments;
  QCheckBox* CheckBoxGraphTimeDomainMarks;
  TFormTimeSeriesPeakPapers* PeakPapers;
  TMarelogChart* ChartTimeDomain;

  // ---- series, in the chart's order ----
  TChartSeries *SeriesTimeDomainRayleigh, *SeriesTimeDomainBattjesAndGroenendijk,
      *SeriesTimeDomainGlukhovskiy, *SeriesTimeSeries, *SeriesTimeDomainGF, *SeriesLineRundown,
      *SeriesLineRunup, *SeriesMinForce, *SeriesMaxForce, *SeriesTimeDomainIncidentProb,
      *SeriesForceTimeSeries, *SeriesMomentTimeSeries, *SeriesForceMoment, *SeriesForceArm,
      *SeriesMinMoment, *SeriesMaxMoment, *SeriesWL, *Series1, *Series2,
      *SeriesTimeDomainTimeSeriesWaveModel;

  // ---- pop-up ----
  QMenu* PopupMenuChartTimeDomain;
  QMenu* ExportDataForSelectedFile;
  QAction *PopUpTimeChartCopytoClipboard, *PopUpTimeChartSaveAs, *PopUpTimeChartPrint,
      *PopUpTimeChartExportDataForAllFiles, *PopUpTimeChartProperties,
      *PopUpTimeChartAddDistributionFunction, *PopUpTimeChartExportTimeSeries,
      *MeasuredExceedenceProbability1, *RayleighExceedenceProbability1,
      *GlukhovskiyExceedenceProbabillity1, *BattjesGroenendijkExceedenceProbabillity1,
      *ExportIndividualWaves, *GroupinessFactor1, *ForceTimeSeries1, *MomentTimeSeries1,
      *MinForceExceedenceProbability1, *MaxForceExceedenceProbability1,
      *IndividualMinimumForcePeaks1, *IndividualMaximumForcePeaks1,
      *MinimumPeakMomentExceedenceProbability1, *MaximumPeakMomentExceedenceProbability1,
      *IndividualMinimumMomentPeaks1, *IndividualMaximumMomentPeaks1, *MomentvsForce1, *ArmvsForce1,
      *RunUpExceedenceProbability1, *RunDownExceedenceProbability1, *IndividualRunUpEvents1,
      *IndividualRunDownEvents1;

  // Folders of the save dialogs (with their trailing separator).
  TRememberedFolder DefaultTableDir{TRememberedFolderKind::Table},
      DefaultGraphDir{TRememberedFolderKind::Graph};
  // The save dialog; tests replace it. Empty: cancelled.
  std::function<std::string(const std::string& Caption, const std::string& Dir,
                            const std::string& Filter)>
      ChooseSaveFile;

  // ---- handlers ----
  // Takes the selector's items and the graph types of the run from the window's model and, when
  // a row writer selected an entry, fills the chart for it.
  void SyncSelector();
  void ComboBoxTimeDomainSelectDataFileChange();
  void ComboBoxTimeDomainGraphTypeChange();
  void ComboBoxXAxisTimeDomainChange();
  void CheckBoxGraphTimeDomainMarksClick();
  void CheckBoxTimeDomainAutomaticGridSizeClick();
  void EditTimeDomainPeriodIncExit();
  void EditTimeDomainHeightIncExit();
  void ButtonredrawClick();
  void CheckBoxWLClick();
  void EditWLForceAndMomentsExit();
  void PopupMenuChartTimeDomainPopup();
  // The fixed labels of an exceedance axis (logarithmic, above 0, "Exceedance prob. [%]").
  void ChartTimeDomainGetNextAxisLabel(QCPAxis* Axis);
  // The mark text of point ValueIndex of a point series (empty when it has none).
  std::string MarkText(const TChartSeries* Series, std::int64_t ValueIndex) const;
  // Results went stale: the curves added through the distribution dialog go.
  void ClearAddedCurves();

  void PopUpTimeChartCopytoClipboardClick();
  void PopUpTimeChartSaveAsClick();
  void PopUpTimeChartPrintClick();
  void PopUpTimeChartPropertiesClick();
  // The add-distribution dialog on the entry shown, drawing into the two curve series.
  void PopUpTimeChartAddDistributionFunctionClick();
  // A series as the chart holds it, or a result matrix of the selected entry.
  void ExportSeriesClick(const TChartSeries* Series);
  void ExportMatrixClick(TResultMatrixKind Kind);

  // The file and channel of the selected entry (-1, -1 without a selection).
  void SelectedFileAndChannel(std::int32_t& FileNo, std::int32_t& Ch) const;
  std::int32_t DataType() const;
  std::int32_t WaveTypeChoice() const;  // the window's wave type combo
  // The count-box increments that the last drawing used.
  double PeriodIncrement() const { return binX_; }
  double HeightIncrement() const { return binY_; }

 private:
  TChartSeries* AddSeries(TSeriesKind Kind, const char* Title, const QColor& Color, int Width,
                          bool Right = false, Qt::PenStyle Style = Qt::SolidLine);
  void BuildPopup();
  bool DrawJointDistribution(std::int32_t FileNo, std::int32_t Ch);
  void DrawWaterLevel();
  // The water level edit and its labels are enabled exactly when "Show Water Level" is checked.
  void EnableWaterLevelEdit();
  bool StartEnabled() const;
  TFormTimeSeriesMain* owner_;
  double binX_ = 0.0, binY_ = 0.0;
  double jointMaxX_ = 0.0, jointMaxY_ = 0.0;
  std::int32_t waterLevelFile_ = -1;
};
