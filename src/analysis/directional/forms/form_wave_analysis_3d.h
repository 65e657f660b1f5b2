#pragma once
// TFormWaveAnalysis3D: the 3D Wave Analysis window. The engineer lists data files, sets up the
// gauge array of each, chooses BDM and/or MLM and runs one worker per file; the results appear in
// the BDM and MLM tables and charts (3D spectrum as colour grid, surface or rose; spectra and
// reflection coefficient; main directions and spreading; overall spreading function), can be
// exported, and the whole state is kept in a "3D Wave Analysis" project. The run is polled by a
// 300 ms timer; nothing blocks the window.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/directional/directional_charts.h"
#include "analysis/directional/directional_file_list.h"
#include "analysis/directional/directional_project.h"
#include "analysis/directional/directional_result_tables.h"
#include "analysis/directional/directional_run.h"
#include "analysis/directional/reports/bdm_report.h"
#include "analysis/directional/reports/bdm_report_options_dialog.h"
#include "analysis/shared/open_in.h"
#include "presentation/main_window_values.h"
#include "types/project_stream.h"
#include "ui/forms/analysis_window.h"
#include "ui/report/report_preview.h"

class TFormAddFile;
class TSortListView;
class TMarelogChart;
class TDirectionalRosePlot;
class TFormWaveGaugeSetUp;
class QAction;
class QDialog;
class QCPItemText;

class TFormWaveAnalysis3D : public TAnalysisWindow {
  Q_OBJECT
 public:
  explicit TFormWaveAnalysis3D(QWidget* parent = nullptr);
  ~TFormWaveAnalysis3D() override;

  // ---- data ----
  TDirectionalInputs Inputs;
  TDirectionalOptions Options;
  T3DWaveAnalysisResultsInputArray WaveAnalysis3DResultsInputArray;
  T3DWaveAnalysisResultsOutputArray WaveAnalysis3DResultsOutputArray;
  std::vector<std::string> ErrorStrList;
  bool StopCalc = false;
  // The main window's remembered folders of tables and chart pictures.
  TRememberedFolder DefaultTableDir{TRememberedFolderKind::Table},
      DefaultGraphDir{TRememberedFolderKind::Graph};
  std::string DefaultWaveGaugeSetupDir;
  // The hidden complete tables (file order) behind the visible ones.
  TDirectionalTable TableBDMTemp, TableMLMTemp;
  std::string HideIncidentBDM = kHideIncident, HideReflectedBDM = kHideReflected;
  std::string HideIncidentMLM = kHideIncident, HideReflectedMLM = kHideReflected;
  // The chart data of the file each chart shows.
  TDirectionalChartData ChartDataBDM, ChartDataMLM;
  // The spreading-distribution overlay of each chart (kept across file changes; gone when the
  // chart's series are rebuilt for another spectra plot mode).
  TSeriesPoints TargetSpreadingBDM, TargetSpreadingMLM;
  // The spectra plot mode each chart's series were built for (-1: not built yet).
  std::int32_t OldBDMSpectraPlotMode = -1, OldMLMSpectraPlotMode = -1;

  // ---- controls (the input box, status strip and Calculation menu are the base's) ----
  QLineEdit *EditDataFiles, *EditNoHeadlines, *EditSampleFreq, *EditLengthScale, *EditWaterDepth,
      *EditPointsToSkipStart, *EditPointsToSkipEnd;
  QLabel *LabelNumberOfHeadLines, *LabelSampleFreq, *LabelLengthScale, *LabelWaterDepth,
      *LabelSkipStart, *LabelSkipEnd;
  QPushButton *ButtonBrowseFiles, *ButtonShowFile, *ButtonDetails1, *ButtonDetails5,
      *ButtonDetails12, *ButtonDetails11, *ButtonDetails14, *ButtonDetails15;
  QPushButton* ButtonWaveGaugeSetup;
  QGroupBox *GroupBoxOutputBDM, *GroupBoxOutputMLM;
  QTabWidget *PageControlBDM, *PageControlMLM;
  TSortListView *ListViewBDM, *ListViewMLM;
  TMarelogChart* ChartBDM = nullptr;
  TMarelogChart* ChartMLM = nullptr;
  TDirectionalRosePlot *RoseBDM, *RoseMLM;
  QComboBox *ComboBoxBDMSelectDataFile, *ComboBoxBDMGraphType, *ComboBoxBDMLevel;
  QComboBox *ComboBoxMLMSelectDataFile, *ComboBoxMLMGraphType, *ComboBoxMLMLevel;
  QLabel *LabelLevelBDM, *LabelLevelMLM;
  // "Open GL": the chart's OpenGL drawing, offered for the surface view only.
  QCheckBox *CheckBoxBDMOpenGL, *CheckBoxMLMOpenGL;
  QMenu* Report1;
  QAction* MainMenuGaugeArraySetup;
  std::vector<QAction*> ReportActions;  // the six report commands, in menu order
  QAction *MainMenuPreviewReport, *MainMenuPrintReport, *MainMenuSaveReport,
      *MainMenuSaveReportAsPDF, *MainMenuSaveReportAsText, *MainMenuReportOptions;
  QMenu *PopupMenuListViewBDM, *PopupMenuListViewMLM, *PopupMenuChartBDM, *PopupMenuChartMLM;
  TFormWaveGaugeSetUp* FormWaveGauge;

  // ---- handlers ----
  void EditChange();
  bool EditDataFilesExit();
  bool EditNoHeadlinesExit();
  bool EditSampleFreqExit();
  bool EditLengthScaleExit();
  bool EditWaterDepthExit();
  bool EditPointsToSkipStartExit();
  bool EditPointsToSkipEndExit();
  void ButtonBrowseFilesClick();
  void ButtonAddFilesOKClick(TFormAddFile* Dialog);
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);
  // Files without a gauge array take the one their channel table describes (the positions a
  // generated record's header holds).
  void TakeGaugesFromChannelTables();
  void ButtonShowFileClick();
  void ShowDetailsClick(QPushButton* Button);
  void ButtonWaveGaugeSetupClick();
  void MainMenuAdvancedOptionsClick() override;
  void UpdateMenuStartStopCalc(bool EndCalc);
  void PopupMenuRecentFilesPopup();

  // ---- the run ----
  void ButtonStartCalcClick() override;
  void ButtonStopCalcClick() override;
  bool Running() const override { return run_ != nullptr; }

  // ---- tables and charts ----
  void ClearListViewsAndAddDefaultColumns();
  void PrepareUserInterfaceForNewFile(std::int32_t FileNo);
  void UpdateUserInterfaceFromOutputRecordArray(std::int32_t FileNo,
                                                const T3DWaveAnalysisResultsOutputRecord& R,
                                                bool UpdateGraphs);
  void FillListViewFromTemp(bool BDM);
  void ComboBoxBDMSelectDataFileChange();
  void ComboBoxMLMSelectDataFileChange();
  void ComboBoxGraphTypeChange(bool BDM);
  void ComboBoxLevelChange(bool BDM);
  // Takes the main window's spectra plot mode for the chart's series when it differs from the
  // mode they were built for; the spreading distribution drawn on the old series goes with them.
  void SetupBDMChartSeries();
  void SetupMLMChartSeries();
  // The rose plot spans +-1.2 Fmax on the shorter side of the plot, so the rings stay round.
  void ChartBDMResize();
  void ChartMLMResize();
  void PageControlBDMChange();
  // Writes the points of a chart series of the shown file ("Export Data for Selected File").
  void ExportChartSeries(bool BDM, int Position, const std::string& FileName);
  // The WAF correction file of the shown file against the chart's target series.
  bool ExportWAFFile(bool BDM, const std::string& FileName, const std::string& PreviousFile);
  void AddStandardDistributionClick(bool BDM);
  // ---- target spectrum overlay (wave_analysis_3d_target_spectrum.cpp) ----
  std::int32_t AddStandardSpectrumChartNo = 0;  // 0 ChartBDM, 1 ChartMLM
  QPointer<QCPItemText> ChartBDMTargetSpectrumTextBox, ChartMLMTargetSpectrumTextBox;
  void BuildTargetSpectrumMenu(bool BDM, QMenu* Menu);
  // Draws the shown file's target on graph type 1 and raises the density axis to it.
  void DrawTargetSpectrumOverlay(bool BDM);
  void TargetSpecChangeClick(bool BDM, bool AllFiles);
  void TargetSpectrumResetToTestParClick(bool BDM, bool AllFiles);
  void TargetSpectrumRemoveClick(bool BDM, bool AllFiles);
  void ExportDataforAllFilesClick();
  // Chart commands: the chart as a picture on the clipboard, on the printer, and the chart
  // editor ("Editing Chart...").
  void CopyChartToClipboardClick(bool BDM);
  void PrintChartClick(bool BDM);
  void ChartPropertiesClick(bool BDM);
  void CheckBoxOpenGLClick(bool BDM);
  // Sets up the printer of a print command (tests print to a PDF file); false cancels.
  std::function<bool(class QPrinter&)> ChoosePrinter;

  // ---- report ----
  // The BDM report of the last run, built once and kept until the results or the range change.
  std::unique_ptr<TFormQReportWaveAnalysis3D_BDM> FormQReportWaveAnalysis3D_BDM;
  bool ReportDone = false;
  std::int32_t ProjectReportRangeStart = 1;  // the end is Inputs.ProjectReportRangeEnd
  TRememberedFolder DefaultReportsDir{TRememberedFolderKind::Reports};
  TFormQROptions3DWaveAnalysis* FormQROptions;
  std::unique_ptr<TFormReportPreview> ReportPreview;
  // Builds the report unless it is built; false (message shown) when none could be built.
  bool BuildReport();
  void FreeReport();
  void MainMenuPreviewReportClick();
  void MainMenuPrintReportClick();
  void MainMenuSaveReportClick();
  void MainMenuSaveReportAsPDFClick();
  void MainMenuSaveReportAsTextClick();
  void MainMenuReportOptionsClick();

  // ---- open in other components ----
  // The files of the table rows with these captions (each once, in row order) with their
  // inputs for a Reflection Analysis window; the points to skip and test parameters are kept.
  TReflectionHandOver ReflectionHandOver(const std::vector<std::string>& Captions) const;
  void OpenSelectedItemsInReflectionAnalysis(TSortListView* ListView);
  // Time Series Analysis gets every selected file once: its gauges' channels and calibration
  // functions, offsets 0, the file's depth at every gauge; points to skip stay 0.
  TTimeSeriesHandOver TimeSeriesHandOver(const std::vector<std::string>& Captions) const;
  void OpenSelectedItemsInTimeSeriesAnalysis(TSortListView* ListView);
  // Filtering gets the one file of the selected rows as a band-pass filter (the cut-offs of the
  // last run when it band-pass filtered the file).
  void OpenSelectedItemsInFiltering(TSortListView* ListView);
  void OpenSelectedItemsInShowSignal(TSortListView* ListView);
  // Takes the files handed over by another component's table: a new window's file list.
  void TakeHandOver(const T3DHandOver& HandOver);

  // ---- project ----
  TDirectionalProject ToProject() const;
  void FromProject(const TDirectionalProject& P);
  // Raises ESaveDeclined-like EMarelogError when the input edits keep the focus.
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  TOpenProjectResult OpenProject(const std::string& FileName, std::int32_t Format);

  // Re-bases the data file names of a project that was moved with its data (the main window's
  // rule); by default names stay as stored.
  TRebaseFileName RebaseFileName = [](const std::string&, const std::string&, std::string&) {};
  // The target spectrum of the file a chart shows, as drawn on it; false when it has none.
  bool TargetSpectrum(bool BDM, TSeriesPoints& Points, std::string& Description) const;

  // Picks a file for a save command (tests replace it): empty means cancelled.
  std::function<std::string(const QString& caption, const QString& filter)> ChooseSaveFile;
  // The folder the next save dialog opens in (DefaultTableDir when empty).
  std::string SaveDialogDir;

 signals:
  void CalculationFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildInputPanel();
  QGroupBox* BuildOutputGroup(bool BDM);
  void BuildChartMenu(bool BDM);
  void BuildTableMenu(bool BDM);
  void SetInputsEnabled(bool Enabled);
  void FocusControl(TDirectionalControl Control);
  void ReadEditTexts();
  void WriteEditTexts();
  void ShowDetailsButtons();
  void LayoutOutputGroups();
  void PollRun();
  void EndRun();
  void UpdateStatusBar();
  void DrawChart(bool BDM);
  void SetupChartSeries(bool BDM);
  void ChartResize(bool BDM);
  // The save dialog of a command: opens in Folder, adds DefaultExt to a name typed without one.
  std::string ChooseSaveFileIn(const std::string& Folder, const QString& Caption,
                               const QString& Filter, const std::string& DefaultExt);
  bool RunExitHandler(QLineEdit* Edit);
  bool MoveFocusToStart();
  struct TRunState;
  std::unique_ptr<TRunState> run_;
  std::map<QLineEdit*, std::function<bool()>> exitHandlers_;
  std::vector<QLineEdit*> tag100_;
};
