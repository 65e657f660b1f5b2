#pragma once
// The Show Sampled Signal window: one data file's channels as time series, page by page, with
// per channel a visibility box in the series colour and the mean and RMS of the stretch the
// chart shows. Its rules, paging, statistics and project are core code (calibration/); the
// window gathers the inputs, runs the load-signal worker polled by a 300 ms timer and draws.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/shared/open_in.h"
#include "calibration/show_signal_model.h"
#include "calibration/show_signal_project.h"
#include "datafiles/load_signal_worker.h"
#include "types/main_settings.h"
#include "types/project_stream.h"
#include "ui/charts/chart.h"
#include "ui/forms/window_base.h"

class QPrinter;

class TFormShowSampledSignal : public TWindowBase {
  Q_OBJECT
 public:
  explicit TFormShowSampledSignal(QWidget* parent = nullptr);
  ~TFormShowSampledSignal() override;

  // ---- state ----
  TShowSignalModel Model;
  TDynamicMatrixSingle Data;  // loaded samples, one row per selected channel
  std::int32_t PlotPageNo = 0;
  std::int32_t NoDataPerPage = kAllDataPerPage;
  // The sample frequency and the points skipped per channel of the plot shown: taken when the
  // plot was made (or opened), so that a later exit handler cannot change the time axis of it.
  double PlotSampleFreq = 0.0;
  std::vector<std::int32_t> PlotSkips;
  bool StopCalc = false;
  TMainSettings Settings = MainSettings();
  std::string DefaultGraphDir;  // where chart pictures are saved

  // ---- controls ----
  QGroupBox *GroupBoxInput, *GroupBoxFileData, *GroupBoxPlotData, *GroupBoxOutput;
  QLineEdit *EditDataFiles, *EditNoHeadlines, *EditGauge1CoulumnNo, *EditSampleFreq, *EditOffset,
      *EditGauge1CalibCoef, *EditNoDataPerPage;
  QLabel *LabelNumberOfHeadLines, *LabelOffset, *LabelCalib1;
  QPushButton *BDataFilePathName, *ButtonShowFile, *ButtonPlot, *ButtonCancel, *Button1,
      *BitBtnPreviousPage, *BitBtnNextPage;
  QCheckBox *CheckBoxIncludeCalib, *CheckBoxCustomOffset;
  TMarelogChart* Chart1;
  QScrollArea* ScrollBox1;
  QWidget* RowsPanel;
  QLabel *LabelStatusBar1, *LabelStatusBar3;
  QProgressBar* ProgressBarTotal;
  // Run1 ("&Calculation") holds Plot1, its start item (F5): see TWindowBase.
  QMenu *PopupMenuChart, *PopupMenuPostProcessData, *PopupMenuChannels, *PopupMenuRecentFiles;
  QAction* Plot1;
  std::vector<QCheckBox*> CheckBoxActiveArray;
  std::vector<QFrame*> ColorForCheckBoxActiveArray;
  std::vector<QLineEdit*> EditMeanArray, EditRMSArray;
  // "Open File In..." items, in menu order: Wave Gauge Calibration, Filtering, Pressure to
  // Elevation, Time Series Analysis, Reflection Analysis, 3D Wave Analysis.
  std::vector<QAction*> OpenInActions;

  // ---- hooks (tests and the component install them) ----
  // ExecDialog: see TWindowBase.
  std::function<std::uint32_t(int)> SeriesColor;  // the next default series colour
  // The file a project's stored data file name stands for now (moved projects).
  std::function<std::string(const std::string& Stored, const std::string& Name)> RebaseFileName;

  // ---- the edits' exit handlers (also called by other windows) ----
  bool EditDataFilesExit();
  bool EditNoHeadlinesExit();
  bool EditGauge1CoulumnNoExit();
  bool EditSampleFreqExit();
  bool EditOffsetExit();
  bool EditGauge1CalibCoefExit();
  void CheckBoxIncludeCalibClick();
  void CheckBoxCustomOffsetClick();
  void EditChange();
  void BDataFilePathNameClick();
  void ButtonShowFileClick();
  void RecentFileClick(const std::string& FileName);
  // A data file handed over by the select-type dialog: the first one only.
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);
  // The edits filled by another window's "Open ... In" command.
  void TakeHandOver(const TSignalHandOver& HandOver);

  // ---- plotting ----
  void ButtonPlotClick();
  void ButtonCancelClick();
  bool Running() const override { return running_; }
  void BitBtnNextPageClick();
  void BitBtnPreviousPageClick();
  void CheckBoxActiveClick(int Index);
  // The channel pop-up on row Index: Following (rows Index..last) or Above (rows 0..Index);
  // Mode 0 tick, 1 clear, 2 invert.
  void ChannelsMenuClick(int Index, bool Following, int Mode);
  void PlotPage(std::int32_t Page, std::int32_t PerPage);
  void UpdateMeanAndRMS();
  void UpdateStatusBar(double ProgressRead, double ProgressPlot, const std::string& Job);
  // Zoom to a time range and back to the page (what the mouse does).
  void ZoomTo(double TMin, double TMax);
  void UndoZoom();
  void PopUpCopytoClipboardClick();
  void PopUpSaveAsClick();
  void PopUpPrintClick();
  void PopUpPropertiesClick();
  std::function<bool(QPrinter&)> ChoosePrinter;

  // ---- projects ----
  // False when nothing was written (a run is going on, an edit refused its value, or the user
  // declined the version question).
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  TOpenProjectResult OpenProject(const std::string& FileName, std::int32_t Format);
  TShowSignalProject ToProject() const;
  // The output group is shown (a plot was made or opened).
  bool PlotShown() const;

  // The size that shows every input and a usable chart.
  QSize OpeningSize() const override;

 private:
  void BuildControls();
  void ReadEdits();
  void WriteEdits();
  bool Report(const TSignalCheck& Check);
  QLineEdit* EditOf(TSignalEdit Edit) const;
  bool CommitFocusedEdit();
  void UpdateChannelsHint();
  void ShowInputs();
  void LockInputs(bool Locked);
  void PollWorker();
  void EndRun(bool Success);
  void FreeRows();
  void MakeRow(int i);
  TChartSeries* NewSeries(int i);
  void ApplyChartSettings(const TSignalChartSettings& Chart);
  TSignalChartSettings ChartSettings() const;
  void OpenIn(int Target);
  int S(int X) const;
  void TakePlotTimeBase();
  double PlotRate(std::size_t i) const;

  TWorkerPtr<TCalcSingleFileLoadSignal> worker_;
  bool running_ = false;
  bool inExit_ = false;
  bool updatingRows_ = false;
  QString idleText_ = "Ready";
};
