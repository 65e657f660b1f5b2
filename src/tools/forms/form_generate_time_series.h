#pragma once
// TFormGenerateTimeSeries: the Generate Time Series window. The engineer picks regular waves (three
// theories) or an irregular sea (nine spectra, long- or short-crested, three methods) with an
// optional reflected part, places output points (quantity, position, noise) and writes one ASCII
// data file. The run works in a worker thread on a copy of the inputs; the window locks its
// inputs and point table, refuses to close and polls the worker every 300 ms until it ends.
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <string>

#include "tools/forms/calculator_window.h"
#include "tools/generation_worker.h"
#include "tools/generator_model.h"

class QCustomPlot;
class QCPGraph;
class TSortListView;
class TFormMoreOptionsGenerateTimeSeries;

class TFormGenerateTimeSeries : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormGenerateTimeSeries(QWidget* parent = nullptr);
  ~TFormGenerateTimeSeries() override;

  // ---- settings fields (advanced options) ----
  TGeneratorOptions Options;
  void DefaultMoreOptions();
  bool StopCalc = false;

  // ---- the window's state as its project keeps it ----
  TGeneratorState StateOfControls() const;
  void ApplyState(const TGeneratorState& State);
  std::vector<TGeneratorPointRow> PointRows() const;

  bool Running() const override { return Worker != nullptr; }

  // ---- controls ----
  QGroupBox* GroupBoxDataFile = nullptr;
  QLineEdit* EditDataFile = nullptr;
  QPushButton* ButtonBrowseFile = nullptr;
  QLineEdit *EditSampleFreq = nullptr, *EditSampleDuration = nullptr;
  QGroupBox* GroupBoxWaveField = nullptr;
  QComboBox *ComboBoxRegularOrIrregular = nullptr, *ComboBoxLongOrShortCrested = nullptr,
            *ComboBoxGenerationMethod = nullptr;
  QWidget *PanelRegular = nullptr, *PanelIrregular = nullptr, *PanelrReflection = nullptr;
  QComboBox *ComboBoxRegularTheory = nullptr,
            *ComboBoxStreamFunctionTheoryTypeOfCalculation = nullptr;
  QLineEdit *EditWaveHeightRegular = nullptr, *EditWavePeriodRegular = nullptr,
            *EditWaterDepthRegular = nullptr, *EditMeanDirectionRegular = nullptr,
            *EditStreamFunctionTheoryUQ = nullptr;
  QComboBox *ComboBoxSpecType = nullptr, *ComboBoxDirectionalspreading = nullptr;
  QLineEdit *EditHm0Irregular = nullptr, *EditTpIrregular = nullptr, *EditPeakEnhancement = nullptr,
            *EditUIrregular = nullptr, *EditFetchIrregular = nullptr,
            *EditWaterDepthIrregular = nullptr, *EditMeanDirectionIrregular = nullptr,
            *EditSpreadingParameter = nullptr;
  QLineEdit *EditReflectionCoefficient = nullptr, *EditReflectionMeanDir = nullptr,
            *EditReflectionSpreading = nullptr;
  QPushButton* ButtonAdvancedOptions = nullptr;
  QGroupBox* GroupBoxPoints = nullptr;
  QTabWidget* PageControl = nullptr;
  QWidget *TabSheetListView = nullptr, *TabSheetGraph = nullptr;
  TSortListView* PointListView = nullptr;
  QCustomPlot* Chart1 = nullptr;
  QPushButton *ButtonStartGeneration = nullptr, *ButtonCancelGeneration = nullptr,
              *ButtonAddPoint = nullptr, *ButtonRemovePoint = nullptr,
              *ButtonEditSelected = nullptr, *ButtonPostProcessData = nullptr;
  QToolButton *BitBtnMoveUp = nullptr, *BitBtnMoveDown = nullptr;
  QLabel *LabelStatusBar1 = nullptr, *LabelStatusBar2 = nullptr, *LabelStatusBar3 = nullptr;
  QProgressBar *ProgressBarTotal = nullptr, *ProgressBarFile = nullptr;
  QAction *MainMenuStopCalculation = nullptr, *MainMenuAdvancedOptions = nullptr;
  QMenu* PopupMenuPostProcessData = nullptr;
  TFormMoreOptionsGenerateTimeSeries* MoreOptions = nullptr;

  // ---- handlers ----
  void ComboBoxRegularOrIrregularChange();
  void ComboBoxLongOrShortCrestedChange();
  void ComboBoxSpecTypeChange();
  void ComboBoxStreamFunctionTheoryTypeOfCalculationChange();
  void ComboBoxDirectionalspreadingChange();
  void EditReflectionCoefficientExit();
  void EditMeanDirectionRegularExit();
  void UpdateGraph();
  std::string SeriesWaveGaugesGetMarkText(double x, double y) const;
  void ButtonBrowseFileClick();
  void ButtonAddPointClick();
  void ButtonEditSelectedClick();
  void ButtonRemovePointClick();
  void BitBtnMoveUpClick();
  void BitBtnMoveDownClick();
  void ButtonAdvancedOptionsClick();
  void ButtonStartGenerationClick();
  void ButtonCancelGenerationClick();
  void ButtonPostProcessDataClick();
  // The window opens wide enough for the point table's columns at their longest texts.
  QSize OpeningSize() const override;
  // The six hand-over items: "Show Signal" ... "3D Wave Analysis".
  void HandOverTo(const std::string& Target);
  void TerminateCalc();

  // Modal dialogs are shown through ExecDialog (see TWindowBase); tests replace it.
  // The seed of the next run (default: from the clock, once per run).
  std::function<std::uint32_t()> NextSeed;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;
  void ProjectRead() override;

 private:
  void BuildDataFileGroup();
  void BuildWaveFieldGroup();
  void BuildReflectionPanel();
  void BuildPointsGroup();
  void BuildStatusBar();
  void SetRunningState(bool running);
  void PollRun();
  void EndRun(const std::string& status);
  void ReadState(TGeneratorState& S, double Version,
                 const std::function<void(TGeneratorState&)>& read);
  void FitColumns();
  // The point table with every column as wide as its longest possible text.
  int PointTableWidth() const;

  TWorkerPtr<TGenerationWorker> Worker;
  std::int64_t RunStartedMs = 0;
  QCPGraph* SeriesWaveGauges = nullptr;
};
