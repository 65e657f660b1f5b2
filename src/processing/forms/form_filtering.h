#pragma once
// The Filtering window: a list of data files with per-file head lines, channels, sample
// frequencies, calibration functions and offsets, the filter type and its parameters, the run
// that filters every file in a worker each, and the plot of unfiltered and filtered signals.
// The logic lives in the core (processing/filtering_run.h, batch_run.h, filtering_project.h);
// the window gathers its inputs into the model, calls the core and shows the results. The input
// box, run buttons, status strip, Calculation menu, keys and opening size are the analysis
// window base's.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/shared/open_in.h"
#include "processing/batch_run.h"
#include "processing/filtering_project.h"
#include "processing/filtering_run.h"
#include "types/main_settings.h"
#include "ui/forms/analysis_window.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class TFormAddFile;
class TFormViewFilters;
class TMarelogChart;

enum class TFilteringOpenResult { Opened, Failed };

class TFormFiltering : public TAnalysisWindow {
  Q_OBJECT
 public:
  explicit TFormFiltering(QWidget* parent = nullptr);
  ~TFormFiltering() override;

  TFilteringModel Model;
  TFilteringResultsInputArray FilteringResultsInputArray;
  TDynamic3DMatrix Data, FiltData;
  std::vector<std::string> ErrorStrList;
  std::vector<std::string> NoteStrList;  // per file: what the filter design changed
  TMainSettings Settings = MainSettings();
  // Rebases a stored data file name for a project that moved (set by the component).
  std::function<std::string(const std::string& stored, const std::string& name)> RebaseFileName;
  // The file and folder choosers; tests replace them.
  // Open dialogs get the caption, the folder they open in and the filter
  // ("All Files|*.*|...").
  std::function<std::string(const std::string& caption, const std::string& folder,
                            const std::string& filter)>
      ChooseOpenFile;
  std::function<std::string(const std::string& start)> ChooseFolder;

  // Inputs. GroupBox3 is the base's input box; the two sections are headed by their captions.
  QGroupBox *GroupBox3, *GroupBoxOutput;
  QLabel *LabelDataFileSection, *LabelFilterSection;
  QLineEdit *EditDataFiles, *EditNoHeadlines, *EditGauge1CoulumnNo, *EditSampleFreq,
      *EditOutputFolder, *EditGauge1CalibCoef, *EditOffset, *EditFilterLength, *EditTaperWidth,
      *EditCutOffLowBound, *EditCutOffTopBound, *EditEigenFreq, *EditDampingRatio;
  QLabel *LabelNumberOfHeadLines, *LabelGauge1ColumnNumber, *LabelSampleFreq, *LabelOutputFolder,
      *LabelCalib1, *LabelOffset, *LabelFilterLength, *LabelTaperWidth, *LabelTaperWidth2,
      *LabelHz1, *LabelHz2, *LabelEigenFreq, *LabelDampingRatio, *LabelUserDefinedFilterEachFile,
      *LabelApplyMethod;
  QPushButton *ButtonBrowseFile, *ButtonShowFile, *ButtonDetails1, *ButtonDetails2, *ButtonDetails5,
      *ButtonDetails6, *ButtonDetails13, *ButtonBrowseOutDir,
      *ButtonCalcEigenFreqAndDampingRatioFromFile, *ButtonLoadFilterCoefsFile,
      *ButtonLoadFreqRespFile, *ButtonStartFilter, *ButtonViewFilters, *ButtonStopFilter, *Button1;
  QCheckBox *CheckBoxStoreData, *CheckBoxIncludeCalib, *CheckBoxCustomOffset, *CheckBoxLowBound,
      *CheckBoxTopBound;
  QComboBox *ComboBoxFilterType, *ComboBoxApplyMethod, *ComboBoxSelectDataFileToPlot;
  QMenu* PopupMenuPostProcessData;
  // Results: the chart and, beside it, the column of series check boxes (the base's input box
  // holds the name ScrollBox1).
  QWidget* Panel1;
  TMarelogChart* Chart1;
  QScrollArea* ScrollBoxActive;
  std::vector<QCheckBox*> CheckBoxActiveArray;

  // The base's run controls.
  void ButtonStartCalcClick() override { ButtonStartFilterClick(); }
  void ButtonStopCalcClick() override { ButtonStopFilterClick(); }
  // Filtering has no advanced options.
  void MainMenuAdvancedOptionsClick() override {}

  // Handlers under their given names.
  void ButtonStartFilterClick();
  void ButtonStopFilterClick();
  bool Running() const override;
  void ButtonBrowseFileClick();
  void ButtonAddFilesOKClick(TFormAddFile* Dialog);
  void TakeQueuedDataFiles(const std::vector<std::string>& Files);
  bool EditDataFilesExit();
  bool EditNoHeadlinesExit();
  bool EditSampleFreqExit();
  bool EditGauge1CoulumnNoExit();
  bool EditGauge1CalibCoefExit();
  bool EditOffsetExit();
  void ComboBoxFilterTypeChange();
  void ComboBoxApplyMethodChange();
  void CheckBoxStoreDataClick();
  void CheckBoxIncludeCalibClick();
  void CheckBoxCustomOffsetClick();
  void CheckBoxBoundClick();
  void ShowDetailsClick(std::int32_t Code);
  void ButtonViewFiltersClick();
  // Designs and shows the filter of file `File` in the viewer; false (with the message shown)
  // when the design fails.
  bool ComboBoxViewFiltersDataFileChange(TFormViewFilters* Viewer, std::int32_t File);
  // Both open their dialog in the default data folder.
  void ButtonLoadFilterCoefsFileClick();
  void ButtonLoadFreqRespFileClick();
  void ButtonCalcEigenFreqAndDampingRatioFromFileClick();
  void ButtonBrowseOutDirClick();
  void ButtonShowFileClick();
  void ComboBoxSelectDataFileToPlotChange();
  void EditChange();
  void RecentFileClick(const std::string& FileName);
  // The channel edit's hint: its base text and the channels of the listed files.
  void UpdateChannelHint();
  // "Open File In..." item t: 0 Show Sampled Signal, 1 Wave Gauge Calibration, 2 Pressure to
  // Elevation, 3 Time Series Analysis, 4 Reflection Analysis, 5 3D Wave Analysis.
  void OpenFileInClick(int Target);
  // Files handed over by another component's result table.
  void TakeHandOver(const TSignalHandOver& HandOver);

  // Projects: false when the save was declined (a run, a refused edit, the old-version question).
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  TFilteringOpenResult OpenProject(const std::string& FileName, std::int32_t Format);
  TFilteringProject ToProject() const;

 private:
  void BuildControls();
  void ReadEdits();
  void WriteEdits();
  bool Report(const TFilteringCheck& Check);
  void ShowInputs();
  void UpdateMenuStartStopCalc(bool Running);
  void SetInputsEnabled(bool Enabled);
  void PollRun();
  void EndRun();
  void UpdateStatusBar();
  void ShowCalculationTerminated();
  void PickFileResults(std::int32_t File, class TCalcSingleFileInSeparateThreadFiltering& Worker);
  void FillPlotColumn(std::int32_t File);
  void FromProject(const TFilteringProject& P);
  void RunDialog(QDialog* Dialog);
  std::string ChooseFilterFile(const std::string& Caption);
  // The rows of the input box whose visibility follows the filter type.
  TInputRow rowFilterLength_, rowTaperWidth_, rowEigenFreq_, rowDampingRatio_;
  QWidget *fieldLowBound_ = nullptr, *fieldTopBound_ = nullptr;
  std::unique_ptr<TBatchRun> run_;
  bool stopped_ = false;
  bool inExit_ = false;
};
