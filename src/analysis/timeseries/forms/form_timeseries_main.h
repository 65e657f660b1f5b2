#pragma once
// TFormTimeSeriesMain: the Time Series Analysis window. The engineer lists the data files, picks
// the data type and wave type, sets the per-file inputs and the advanced options, and runs the
// analysis of every file, one worker per file. All state lives in a TTimeSeriesRunModel; the
// widgets show it and hand the user's edits to the model's exit handlers. The run is ticked by a
// 300 ms timer and nothing blocks the window. Results are shown in two sortable tables filled
// from the model's hidden tables; the charts of the result side come later.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/timeseries/forms/form_qr_options_timeseries.h"
#include "analysis/timeseries/timeseries_driver.h"
#include "analysis/timeseries/timeseries_file_inputs.h"
#include "analysis/timeseries/timeseries_project.h"
#include "analysis/timeseries/timeseries_run_model.h"
#include "ui/forms/analysis_window.h"

class TFormAddFile;
class TFormGetEigenFreqAndDampRatioFromDataFile;
struct TTimeSeriesExportChartState;
class TTimeSeriesFreqChart;
class TFormTimeSeriesTimeChart;
class TSortListView;
class TTimeSeriesResultTablesView;
class TTimeSeriesReports;
class QAction;
class QSplitter;
class QDialog;

// The filter of the data-file open dialogs from the used masks and the full mask list (both
// blank-separated), and its preselected entry (1-based).
struct TDataFileFilter {
  std::vector<std::pair<std::string, std::string>> Entries;  // description, pattern
  std::int32_t FilterIndex = 2;
  // The filter as one Qt name filter string per entry ("description (pattern)" with ";" → " ").
  std::string VclText() const;
};
TDataFileFilter DataFileFilterOf(const std::string& UsedFileMask, const std::string& AllFileMask);

// The help contexts of the input group and the four result tabs.
struct THelpContexts {
  std::int32_t Input = 0, FreqTable = 0, FreqGraph = 0, TimeTable = 0, TimeGraph = 0;
};
// The contexts for data type DataType and wave type WaveType, starting from Current (data types
// 2 and 4 keep the frequency tabs' numbers; an unknown choice keeps all).
THelpContexts HelpContextsOf(std::int32_t DataType, std::int32_t WaveType, THelpContexts Current);

class TFormTimeSeriesMain : public TAnalysisWindow {
  Q_OBJECT
 public:
  explicit TFormTimeSeriesMain(QWidget* parent = nullptr);
  ~TFormTimeSeriesMain() override;

  // ---- data ----
  TTimeSeriesRunModel Model;
  TTimeSeriesEditTexts Texts;
  THelpContexts HelpContexts;
  TDataFileFilter OpenDialogDataFileFilter;
  bool ReportDone = false;
  std::int32_t ReportDoneIndex = -1;
  TReportSwitches ReportSwitches;  // the three switches of the irregular elevation report
  bool CloseWithoutSave = false;

  // ---- controls (the input box, status strip and Calculation menu are the base's) ----
  QComboBox *ComboBoxDataTypeToAnalyse, *ComboBoxWaveType, *ComboBoxOffsetAdjustment,
      *ComboBoxThresholdForce, *ComboBoxThresholdMoments;
  QCheckBox *CheckBoxAutomaticWaterDepth, *CheckBoxDynamicalAmpCorrection;
  // The input edits by control, their labels and their per-file details buttons.
  std::map<TTimeSeriesControl, QLineEdit*> Edits;
  std::map<TTimeSeriesControl, QLabel*> Labels;
  std::map<TTimeSeriesControl, QPushButton*> DetailsButtons;
  QLineEdit* Edit(TTimeSeriesControl c) const { return Edits.at(c); }
  QPushButton *ButtonBrowseFiles, *ButtonShowFile, *ButtonDefinePosDir,
      *ButtonCalcEigenFreqAndDampingRatioFromFile;
  // The decay-test dialog while "Calc from File" shows it.
  TFormGetEigenFreqAndDampRatioFromDataFile* FormGetEigenFreqAndDampRatioFromDataFile = nullptr;
  QWidget* Panel1;
  QGroupBox *GroupBoxOutputFreqDomainAnalysis, *GroupBoxOutputTimeDomainAnalysis;
  QSplitter* OutputSplitter;  // the two output boxes, one above the other
  QTabWidget *PageControl1, *PageControl2;
  TSortListView *ListViewFreqDomain, *ListViewTimeDomain;
  TFormTimeSeriesTimeChart* TimeChart = nullptr;  // the "Graph" tab of the time-domain output
  // The "Graph" page of the frequency-domain output (form_timeseries_freq_chart.cpp).
  TTimeSeriesFreqChart* FreqChart = nullptr;
  void BuildFreqChartPage();
  // "Reset order (no sorting)" of the frequency-domain table.
  void Nosorting1Click();

  // ---- handlers ----
  void ComboBoxDataTypeToAnalyseChange();
  void ComboBoxWaveTypeChange();
  void ComboBoxOffsetAdjustmentChange();
  void ComboBoxThresholdForceChange();
  void ComboBoxThresholdMomentsChange();
  void CheckBoxAutomaticWaterDepthClick();
  void CheckBoxDynamicalAmpCorrectionClick();
  // "Calc from File": the decay test of a data file, whose "Set Values" hands the undamped eigen
  // frequency and the damping ratio to the two edits (ButtonOKSetEigenFreqAndDampRatioClick).
  void ButtonCalcEigenFreqAndDampingRatioFromFileClick();
  void ButtonOKSetEigenFreqAndDampRatioClick();
  void SetHelpContexts();
  void ArrangeInputControls();
  void EditChange();
  void UpdateMenuStartStopCalc(bool EndCalc);
  void FreeReport();
  // Runs the exit handler of one edit; false when it refused the text.
  bool EditExit(TTimeSeriesControl Control);
  // Runs the exit handler of the input edit Focused (true for any other widget).
  bool ExitEdit(QWidget* Focused);
  bool EditDataFilesExit();
  void ButtonBrowseFilesClick();
  void ButtonAddFilesOKClick(TFormAddFile* Dialog);
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);
  void ButtonShowFileClick();
  void PopupMenuRecentFilesPopup();
  void RecentFileClick(const std::string& Caption);
  void MainMenuAdvancedOptionsClick() override;
  void ShowDetailsClick(std::int32_t Code);
  void ButtonDefinePosDirClick();
  // Report / Options...: the report texts, test range and switches.
  void MainMenuReportOptionsClick();
  // A new window takes the files handed over by another component's result table.
  void TakeHandOver(const struct TTimeSeriesHandOver& HandOver);
  // "Open Selected Channels In:" of the result tables: the table's selected rows, in its current
  // order, open in a new window of the component with the inputs this window holds for them.
  // Pressure to Elevation is not part of this version.
  void OpenSelectedItemsInReflectionAnalysis(TSortListView* ListView);
  void OpenSelectedItemsInShowSignal(TSortListView* ListView);
  void OpenSelectedItemsInFiltering(TSortListView* ListView);
  void OpenSelectedItemsInPressureToElevation(TSortListView* ListView);
  void OpenSelectedItemsIn3DWaveAnalysis(TSortListView* ListView);
  void PopUpFreqListViewOpenSelectedFileInReflectionAnalysisClick();
  void PopUpTimeListViewOpenSelectedFileInReflectionAnalysisClick();
  void PopUpFreqListViewOpenSelectedFileIn3DWaveAnalysisClick();
  void PopUpTimeListViewOpenSelectedFileIn3DWaveAnalysisClick();
  TFormQROptionsTimeSeries* FormQROptions = nullptr;
  // "Export Data for All Files" (the charts' pop-up menus list this action); the charts tell
  // their plot mode, plotting paper and distribution through ExportChartState.
  QAction* ExportDataforAllFiles = nullptr;
  void ExportDataforAllFilesClick();
  void BuildExportAllCommand();
  std::function<void(TTimeSeriesExportChartState&)> ExportChartState;
  // The result tables' colours and pop-up menus, and the Report menu (children of the window).
  TTimeSeriesResultTablesView* ResultTables = nullptr;
  TTimeSeriesReports* Reports = nullptr;

  // ---- the run ----
  void ButtonStartCalcClick() override;
  void ButtonStopCalcClick() override;
  // The folder dialog for a data file that no longer exists (file FileNo of OldNames): true when
  // confirmed, with every file's new name in order.
  bool SpecifyNewDirectory(const TDynamicVectorString& OldNames, std::int32_t FileNo,
                           TDynamicVectorString& NewNames);
  bool Running() const override { return driver_ != nullptr; }
  // The open dialogs' filter from the main window's used and full mask lists.
  void SetFileMasks(const std::string& UsedFileMask, const std::string& AllFileMask);

  // ---- the project (form_timeseries_project.cpp) ----
  // The charts' part of the project (curves, series switches, time-chart choices): read from the
  // file before RefreshCharts, and written to it after StoreChartState.
  TTimeSeriesDisplayState ChartState;
  // Re-bases a data file name of a project that was moved with its data files.
  TTimeSeriesRebase RebaseFileName;
  // The window as a project; without results for a comparison of the inputs only.
  TTimeSeriesProject ToProject(bool WithResults = true);
  void FromProject(TTimeSeriesProject P);
  // False when nothing was written (a run, an edit that keeps the focus, a declined question).
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  TTimeSeriesOpenResult OpenProject(const std::string& FileName, std::int32_t Format);
  // Chart hooks of the result side: draw the charts of the selected entries from ChartState
  // (after a project was opened), and put the charts' state into ChartState (before a save).
  void RefreshCharts();
  void StoreChartState();

  // Where the advanced options are kept (empty: the program's settings).
  std::function<std::unique_ptr<class QSettings>()> OpenSettings;

 signals:
  void CalculationFinished();

 private:
  void BuildInputPanel();
  void BuildResultSide();
  // Shows the output boxes of an analysis and splits the height between them as a resize does
  // (a box that was hidden when the window was last resized would otherwise get no height).
  void ShowOutputBoxes(bool FreqShown, bool TimeShown);
  void SetRowVisible(QWidget* Field, bool Visible);
  void ReadTexts();
  void WriteTexts();
  void SyncChoices();
  void SetInputsEnabled(bool Enabled);
  void FocusControl(TTimeSeriesControl Control);
  void ShowDetailsButtons();
  void PollRun();
  void EndRun();
  void RefillTables();
  void UpdateStatusBar();
  std::map<TTimeSeriesControl, QWidget*> rowFields_;
  std::unique_ptr<TTimeSeriesDriver> driver_;
  bool ticking_ = false;  // inside driver_->Tick (its prompts run an event loop)
  // Set while a project is applied: the exit handlers do not run (the stored values stand).
  bool applyingProject_ = false;
};
