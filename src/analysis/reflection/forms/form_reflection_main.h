#pragma once
// TFormReflectionMain: the Reflection Analysis window. The engineer lists the data files, sets
// 2 to 100 gauges (channel, calibration, distance from gauge 1), the per-file inputs and the
// advanced options, and runs the separation of incident and reflected waves, one worker per
// file. The run is driven by a 300 ms timer and signals its end; nothing blocks the window.
// Results are shown per domain in a chart and a sortable table (two rows per file), with their
// exports; the window is saved and opened as a "Reflection" project.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/reflection/reflection_charts_series.h"
#include "analysis/reflection/reflection_inputs.h"
#include "analysis/reflection/reflection_options.h"
#include "analysis/reflection/reflection_project.h"
#include "analysis/reflection/reflection_records.h"
#include "analysis/reflection/reflection_results_tables.h"
#include "analysis/reflection/reflection_run.h"
#include "analysis/reflection/reflection_worker.h"
#include "datafiles/forms/save_file_dialog.h"
#include "presentation/main_window_values.h"
#include "ui/forms/analysis_window.h"

class TFormAddFile;
class TReflectionReport;
class TFormQROptionsReflection;
class TMarelogChart;
class TChartSeries;
class QTabWidget;
class TSortListView;
class TReflectionInputSketch;
class QAction;
class QCPItemText;

class TFormReflectionMain : public TAnalysisWindow {
  Q_OBJECT
 public:
  explicit TFormReflectionMain(QWidget* parent = nullptr);
  ~TFormReflectionMain() override;

  // ---- data ----
  TReflectionInputs Inputs;
  TReflectionOptions Options;
  TReflectionAnalysisResultsInputArray ReflectionAnalysisResultsInputArray;
  TReflectionAnalysisIrregularResultsOutputArray ReflectionAnalysisIrregularResultsOutputArray;
  TReflectionAnalysisRegularResultsOutputArray ReflectionAnalysisRegularResultsOutputArray;
  TReflectionAnalysisBichromaticResultsOutputArray ReflectionAnalysisBichromaticResultsOutputArray;
  std::vector<std::string> ErrorStrList;
  std::int32_t DetailsVar = 0, DetailsTag = 0;
  std::int32_t ProjectReportRangeStart = 1, ProjectReportRangeEnd = 0;
  bool StopCalc = false;
  bool CloseWithoutSave = false;

  // ---- controls (the input box, status strip and Calculation menu are the base's) ----
  QComboBox* ComboBoxWaveType;
  QLineEdit *EditDataFiles, *EditNoHeadlines, *EditSampleFreq, *EditWaterDepth, *EditSeabedSlope,
      *EditLengthScale, *EditPointsToSkipStart, *EditPointsToSkipEnd, *EditRegularWavePeriod1,
      *EditRegularWavePeriod2, *EditNoGauges;
  QLabel *LabelNumberOfHeadLines, *LabelSampleFreq, *LabelWaterDepth, *LabelSeaBedSlope,
      *LabelLengthScale, *LabelSkipStart, *LabelSkipEnd, *LabelRegularWavePeriod1,
      *LabelRegularWavePeriod2, *LabelNoGauges;
  QPushButton *ButtonBrowseFiles, *ButtonShowFile, *ButtonDetails1, *ButtonDetails5,
      *ButtonDetails11, *ButtonDetails12, *ButtonDetails14, *ButtonDetails15, *ButtonDetails16,
      *ButtonDetails17, *ButtonDetails18;
  QCheckBox *CheckBoxCrossModeSeparation, *CheckBoxNonLinearOptimized;
  std::vector<QLabel*> ArrayLabelGaugeCoulumnNo, ArrayLabelGaugeCalibCoef,
      ArrayLabelDistGauge1ToGaugeN;
  std::vector<QLineEdit*> ArrayEditGaugeCoulumnNo, ArrayEditGaugeCalibCoef,
      ArrayEditDistGauge1ToGaugeN;
  std::vector<QPushButton*> ArrayButtonDetailsGaugeCoulumnNo, ArrayButtonDetailsGaugeCalibCoef,
      ArrayButtonDetailsDistGauge1ToGaugeN;
  QWidget* Panel1;
  TReflectionInputSketch* ChartInput;
  QGroupBox *GroupBoxOutputFreqDomainAnalysis, *GroupBoxOutputTimeDomainAnalysis;
  TSortListView *ListViewFreqDomain, *ListViewTimeDomain;

  // ---- results ----
  TReflectionResultTables Tables;  // the hidden full copies of both tables
  QTabWidget *PageControl1, *PageControl2;
  QWidget *TabSheetFreqDomainGraph, *TabSheetFreqDomainTable, *TabSheetTimeDomainGraph,
      *TabSheetTimeDomainTable;
  TMarelogChart *ChartFreqDomain, *ChartTimeDomain;
  QComboBox *ComboBoxSpectraSelectDataFile, *ComboBoxTimedomainSelectDataFile,
      *ComboBoxTimeDomainGraphType, *ComboBoxXAxisTimeDomain;
  QLabel *LabelTimeDomainGraphType, *LabelXAxisTimeDomain;
  QCheckBox *CheckBoxFreqDomainShowPrimary, *CheckBoxFreqDomainShowBoundWaves,
      *CheckBoxFreqDomainShowPrimaryAndBound, *CheckBoxFreqDomainShowFree,
      *CheckBoxTimeDomainShowPrimary, *CheckBoxTimeDomainShowBoundWaves,
      *CheckBoxTimeDomainShowPrimaryAndBound, *CheckBoxTimeDomainShowFree,
      *CheckBoxGraphTimeDomainMarks, *CheckBoxTimeDomainAutomaticGridSize;
  QLineEdit *EditTimeDomainPeriodInc, *EditTimeDomainHeightInc;
  QGroupBox* GroupBoxTimeDomainGridSize;
  QPushButton* Buttonredraw;
  QMenu *PopupMenuListViewFreqDomain, *PopupMenuListViewTimeDomain, *PopupMenuChartFreqDomain,
      *PopupMenuChartTimeDomain;
  QAction *HideIncidentFreqDomain, *HideReflectedFreqDomain, *HideIncidentTimeDomain,
      *HideReflectedTimeDomain;
  std::vector<QAction*> OpenInActions;  // Show Signal, Filtering, Time Series, 3D (both tables)
  QAction* ExportDataforAllFiles;
  QMenu* Project1;  // "&Report"
  QAction *MainMenuPreviewReport, *MainMenuPrintReport, *MainMenuSaveReport,
      *MainMenuSaveReportAsPDF, *MainMenuSaveReportAsText, *MainMenuReportOptions;
  TFormQROptionsReflection* FormQROptions = nullptr;
  std::int32_t OldSpectraPlotMode = -1;
  bool ShowExtraTimeSeriesPageInReports = false, ShowBattjesDistInReports = false,
       ShowGlukhovskyDistInReports = false;
  TRememberedFolder DefaultTableDir{TRememberedFolderKind::Table},
      DefaultGraphDir{TRememberedFolderKind::Graph};
  // Set when a newer project was read only partly: that file is never overwritten.
  std::string PartlyReadFrom;

  void ClearListViewsAndAddDefaultColumns();
  void PrepareUserInterfaceForNewFile(int FileNo);
  void UpdateUserInterfaceFromOutputRecordArray(int FileNo, bool UpdateGraphs);
  // Rebuilds a visible table from its hidden copy with the hide state of its captions.
  void UpdateListViewFromTempListView(bool Freq);
  void SetupFreqDomainSeries(std::int32_t PlotMode, std::int32_t WaveType);
  void ComboBoxSpectraSelectDataFileChange();
  void ComboBoxTimeDomainSelectDataFileChange();
  void ComboBoxTimeDomainGraphTypeChange();
  void ComboBoxXAxisTimeDomainChange();
  // The joint distribution grid: the increment edits are for a grid the user sets, "Update
  // Diagram" redraws the count boxes only.
  void CheckBoxTimeDomainAutomaticGridSizeClick();
  bool EditTimeDomainPeriodIncExit();
  bool EditTimeDomainHeightIncExit();
  void ButtonredrawClick();
  void CheckBoxGraphTimeDomainMarksClick();
  void HideRowsClick(bool Freq, bool Incident);
  void ResetOrderClick(bool Freq);
  void SaveTableAsClick(bool Freq);
  void OpenSelectedItemsIn(bool Freq, int Target);
  void SaveChartAsClick(bool Freq);
  void PrintChartClick(bool Freq);
  void CopyChartToClipboardClick(bool Freq);
  void PropertiesClick(bool Freq);
  void ExportFreqSeriesClick(int Series);
  void ExportTimeSeriesClick(int Series);
  void ExportIndividualWavesClick();
  void ExportWAFFileClick();
  // "Add Distribution Function": the distribution dialog on the time chart's curve series.
  void PopUpTimeChartAddDistributionFunctionClick();
  void ExportDataforAllFilesClick();
  void PopupMenuChartFreqDomainPopup();
  void PopupMenuChartTimeDomainPopup();
  // ---- target spectrum of the frequency chart (reflection_target_spectrum.cpp) ----
  QCPItemText* ChartFreqDomainTargetSpectrumTextBox = nullptr;
  QMenu* PopUpFreqChartTargetSpectrum = nullptr;
  void BuildTargetSpectrumMenu();
  void DrawFreqDomainTargetSpectrum(std::size_t File, double MaxDensity);
  void ClearFreqDomainTargetSpectrum();
  void ChartFreqDomainResize();
  void TargetSpecChangeThisFileClick();
  void TargetSpecChangeAllFilesClick();
  void TargetSpecResetToFileTestParametersThisFileClick();
  void TargetSpecResetToFileTestParametersAllFilesClick();
  void TargetSpecRemoveThisFileClick();
  void TargetSpecRemoveAllFilesClick();
  void FormResize();
  // The report: built once for the shown results and the report range, freed when they change.
  // False (with a message) when the range holds no data file.
  bool MakeReport();
  void FreeReport();
  bool ReportDone() const { return report_ != nullptr; }
  void MainMenuPreviewReportClick();
  void MainMenuPrintReportClick();
  void MainMenuSaveReportClick();
  void MainMenuSaveReportAsPDFClick();
  void MainMenuSaveReportAsTextClick();
  void MainMenuReportOptionsClick();
  TRememberedFolder DefaultReportsDir{TRememberedFolderKind::Reports};
  // The window as its project keeps it, and the window filled from a project.
  TReflectionProject MakeProject();
  void ApplyProject(const TReflectionProject& P);
  // Raises on a failed write; ESaveDeclined-free: returns false when the user declined.
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  // False when the file could not be read and the window must close.
  bool OpenProject(const std::string& FileName, std::int32_t Format);

  // File dialogs; tests replace them. Empty: cancelled.
  std::function<TSaveFileChoice(const TSaveFileRequest&)> ChooseSaveFile;
  std::function<std::string(const std::string& Caption, const std::string& Dir,
                            const std::string& Filter)>
      ChooseOpenFile;
  // The save dialog's file name with the default extension added ("" when cancelled); an empty
  // DefaultExt takes the extension of the chosen filter.
  std::string SaveFileName(const std::string& Caption, const std::string& Dir,
                           const std::string& Filter, const std::string& DefaultExt);
  // Sets up the printer of a print command (tests print to a PDF file); false cancels. Unset:
  // the print dialog.
  std::function<bool(class QPrinter&)> ChoosePrinter;
  // Re-bases stored data file names of a moved project (the main window installs its rule).
  TRebaseFileName RebaseFileName;

  // ---- handlers ----
  void ComboBoxWaveTypeChange();
  void EditChange();
  bool EditDataFilesExit();
  bool EditNoHeadlinesExit();
  bool EditSampleFreqExit();
  bool EditWaterDepthExit();
  bool EditSeabedSlopeExit();
  bool EditLengthScaleExit();
  bool EditPointsToSkipStartExit();
  bool EditPointsToSkipEndExit();
  // Points to skip at the start or end: per-file values, -1 (automatic) only for irregular waves.
  bool PointsToSkipExit(QLineEdit* e, TDynamicVectorInteger& points);
  bool EditRegularWavePeriod1Exit();
  bool EditRegularWavePeriod2Exit();
  bool EditNoGaugesExit();
  bool EditGaugeCoulumnNoExit(int g);
  bool EditGaugeCalibCoefExit(int g);
  bool EditDistGauge1ToGaugeNExit(int k);
  void EditDistGauge1ToGaugeNEnter(int k);
  void EditWaterDepthEnter();
  void CheckBoxCrossModeSeparationClick();
  void CheckBoxNonLinearOptimizedClick();
  void ButtonBrowseFilesClick();
  // Takes the dialog's list as the window's file list.
  void ButtonAddFilesOKClick(TFormAddFile* Dialog);
  // The select-type dialog's hand-over: each file described and taken as new.
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);
  void ButtonShowFileClick();
  void ShowDetailsClick(QPushButton* Button);
  void MainMenuAdvancedOptionsClick() override;
  void UpdateMenuStartStopCalc(bool EndCalc);
  void UpdateGaugeInputsFromChannelTables();
  void UpdateGaugeChannelHints();
  void ArrangeGaugeRows();
  void PopupMenuRecentFilesPopup();
  void RecentFileClick(const std::string& Caption);

  // ---- the run ----
  void ButtonStartCalcClick() override;
  void ButtonStopCalcClick() override;
  bool Running() const override { return run_ != nullptr; }

 signals:
  void CalculationFinished();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct TRun;
  void BuildInputPanel();
  void SetInputsEnabled(bool Enabled);
  void FocusControl(TReflectionControl Control, int Index);
  TReflectionEditTexts EditTexts() const;
  void PollRun();
  void EndRun();
  void UpdateStatusBar();
  void ShowResultRow(int File, bool Running);
  void BuildOutputPanels();
  void DrawTimeSeriesChart(const TTimeChartSeries& S, bool Irregular);
  std::vector<std::string> SelectedCaptions(bool Freq) const;
  std::unique_ptr<TIncidentWaveMarks> marks_;
  // The axes of the wave height distribution of the shown file (0: none drawn).
  double distributionLeftMin_ = 0.0, distributionBottomMax_ = 0.0;
  void SetWaveHeightDistributionAxes();
  // The mark texts of the incident series and the measured distribution while "Show Marks"
  // is checked, each shown with its series.
  // Shows or hides the marks of the time chart as "Show Marks" says.
  void DrawTimeDomainMarks();
  std::string TimeDomainMarkText(const TChartSeries& Series, std::size_t Point) const;
  std::unique_ptr<TReflectionReport> report_;
  std::vector<bool> prepared_;
  void ShowDetailsButtons();
  bool RunExitHandler(QLineEdit* Edit);
  std::map<QLineEdit*, std::function<bool()>> exitHandlers_;
  std::vector<QLineEdit*> tag100_;
  std::unique_ptr<TRun> run_;
};
