#pragma once
// TFormConvertPressureToElevation: the Pressure to Elevation window. The engineer lists pressure
// records with their channels, calibration functions, offsets, transducer elevations and water
// depths (or lets each depth follow from the mean pressure), and converts them to surface
// elevation by linear theory, one worker per file on a 300 ms poll; the inputs are locked while
// it runs. The output shows per converted channel the transfer function with the elevation's
// spectrum (and a target spectrum) and the elevation series, with their exports. The window is
// saved and opened as a "Convert Pressure to Elevation" project.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/shared/open_in.h"
#include "datafiles/forms/save_file_dialog.h"
#include "presentation/main_window_values.h"
#include "processing/batch_run.h"
#include "processing/pressure_project.h"
#include "processing/pressure_run.h"
#include "processing/pressure_worker.h"
#include "types/main_settings.h"
#include "ui/forms/add_standard_spectrum_dialog.h"
#include "ui/forms/analysis_window.h"

class TFormAddFile;
class TMarelogChart;
class TChartSeries;
class QCPItemText;
class QSplitter;

enum class TPressureOpenResult { Opened, Failed };

class TFormConvertPressureToElevation : public TAnalysisWindow, public TChartTargetSpectrumOwner {
  Q_OBJECT
 public:
  explicit TFormConvertPressureToElevation(QWidget* parent = nullptr);
  ~TFormConvertPressureToElevation() override;

  // ---- data ----
  TPressureModel Model;
  TPressureToElevationResultsInputArray PressureToElevationResultsInputArray;
  TDynamicMatrixSingle EtaArray;  // one row per result item
  std::vector<std::string> ErrorStrList;
  std::vector<std::string> WarningStrList;  // the workers' warnings of the last run
  std::vector<std::string> StoredFiles;     // the elevation files the last run wrote
  TMainSettings Settings = MainSettings();
  double Gravity = GravityAcc.load();
  std::int32_t OldSpectraPlotMode = -1;
  double ProjectVersion = 0.0;
  std::int32_t ProjectFormat = 0;
  TRememberedFolder DefaultTableDir{TRememberedFolderKind::Table},
      DefaultGraphDir{TRememberedFolderKind::Graph};

  // ---- controls (input box, status strip and Calculation menu are the base's) ----
  QLineEdit *EditDataFiles, *EditNoHeadlines, *EditSampleFreq, *EditGauge1CoulumnNo,
      *EditGauge1CalibCoef, *EditElevationPressureTransducer, *EditWaterDepth, *EditOffset,
      *EditOutputFolder;
  QLabel *LabelNumberOfHeadLines, *LabelSampleFreq, *LabelGauge1ColumnNumber, *LabelCalib1,
      *LabelElevationPressureTransducer, *LabelWaterDepth, *LabelOffset, *LabelOutputFolder;
  QPushButton *ButtonBrowseFiles, *ButtonShowFile, *ButtonBrowseOutDir, *ButtonDetails1,
      *ButtonDetails2, *ButtonDetails5, *ButtonDetails6, *ButtonDetails11, *ButtonDetails13,
      *ButtonDetails18;
  QCheckBox *CheckBoxAutomaticWaterDepth, *CheckBoxStoreData;
  QComboBox* ComboBoxOffsetAdjustment;
  QGroupBox* GroupBoxOutput;
  QComboBox* ComboBoxSelectDataFile;
  QPushButton* ButtonOpenFilesIn;
  QMenu* PopupMenuPostProcessData;
  QAction *ShowSampledSignal1, *Filtering1, *TimeSeriesAnalysis1;
  TMarelogChart *ChartTransferFunction, *ChartTimeSeries;
  TChartSeries* SeriesEta = nullptr;
  QCPItemText* ChartSpectrumNote = nullptr;  // "Record too short for a spectrum"
  QMenu *PopupMenuChartFreqDomain, *PopupMenuChartTimeDomain;

  // ---- handlers ----
  void EditChange();
  void UpdateMenuStartStopCalc(bool EndCalc);
  bool EditDataFilesExit();
  bool EditNoHeadlinesExit();
  bool EditSampleFreqExit();
  bool EditGauge1CoulumnNoExit();
  bool EditGauge1CalibCoefExit();
  bool EditElevationPressureTransducerExit();
  bool EditWaterDepthExit();
  bool EditOffsetExit();
  void CheckBoxAutomaticWaterDepthClick();
  // "Open Files In...": the selected result channel in Show Sampled Signal; every file in Time
  // Series Analysis as pressure records.
  void OpenInShowSignalClick();
  void OpenInTimeSeriesClick();
  void CheckBoxStoreDataClick();
  void ComboBoxOffsetAdjustmentChange();
  void ButtonBrowseFilesClick();
  void ButtonAddFilesOKClick(TFormAddFile* Dialog);
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);
  // The Time Series Analysis result rows handed over: the files with their channels,
  // calibrations, offsets, depths and transducer elevations.
  void TakeHandOver(const TTimeSeriesHandOver& H);
  // Opens the chooser in the typed folder, or in the default data folder when that is not there.
  void ButtonBrowseOutDirClick();
  void ButtonShowFileClick();
  // The channel edit's hint with the channels of the listed files.
  void UpdateChannelHint();
  void ShowDetailsClick(QPushButton* Button);
  void MainMenuAdvancedOptionsClick() override;
  void ComboBoxSelectDataFileChange();
  void ExportTransferFunctionClick();
  void ExportSpectraClick();
  void ExportElevationTimeSeriesClick();
  void SaveChartAsClick(TMarelogChart* Chart);
  void AddStandardSpectrumClick();
  void OpenInFilteringClick();

  // ---- the run ----
  void ButtonStartCalcClick() override;
  void ButtonStopCalcClick() override;
  bool Running() const override { return run_ != nullptr; }

  // ---- project ----
  TPressureProject ToProject() const;
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  TPressureOpenResult OpenProject(const std::string& FileName, std::int32_t Format);
  std::function<std::string(const std::string& stored, const std::string& name)> RebaseFileName;

  // File dialogs and the dialog runner; tests replace them. Empty: cancelled.
  std::function<TSaveFileChoice(const TSaveFileRequest&)> ChooseSaveFile;
  // The folder dialog for a data file that no longer exists (file FileNo of Old): true with
  // every file's new name.
  std::function<bool(const TDynamicVectorString& Old, std::int32_t FileNo,
                     TDynamicVectorString& New)>
      SpecifyNewDirectory;
  std::function<std::string(const std::string& Start)> ChooseFolder;

  // The target spectrum of the transfer-function chart (series 2).
  double TargetSpectrumMaxFrequency() const override;

 signals:
  void CalculationFinished();

 protected:
  TMarelogChart* TargetChart() const override { return ChartTransferFunction; }
  TChartSeries* TargetSeries() override;
  const TChartSeries* ChartedSpectrumSeries() const override;
  QCPAxis* DensityAxis() const override;

 private:
  void BuildInputPanel();
  void BuildOutput(QWidget* Output);
  void SetupFreqDomainChartSeries(std::int32_t Mode);
  void ReadEdits();
  void WriteEdits();
  bool Report(const TPressureCheck& c);
  bool RunExit(const std::function<TPressureCheck()>& Exit);
  void ShowDetailsButtons();
  void SetInputsEnabled(bool Enabled);
  void PollRun();
  void EndRun();
  void ShowCalculationTerminated();
  void PickFileResults(std::int32_t f,
                       TCalcSingleFileInSeparateThreadConvertPressureToElevation& w);
  std::string SaveFileName(const std::string& Caption, const std::string& Folder,
                           const std::string& Filter, const std::string& DefaultExt);
  void ApplyProject(const TPressureProject& P);
  std::unique_ptr<TBatchRun> run_;
  bool stopped_ = false;
  bool opening_ = false;
  std::vector<QLineEdit*> tag100_;
};
