#pragma once
// TFormCylinder: the Cylinder window. The engineer describes a vertical pile (diameter, CM, CD,
// slamming) and a regular or irregular wave field, starts the load calculation in its worker,
// and reads the crest statistics of elevation, force and moment in a table and four charts
// (time series, force distribution at the time under the mouse, moment and attack point
// against force). Options live in the settings group "Cylinder" and in its project.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <functional>

#include "tools/cylinder_project.h"
#include "tools/cylinder_worker.h"
#include "tools/forms/calculator_window.h"

class QCustomPlot;
class QCPGraph;
class QCPCurve;
class TSortListView;
class TFormMoreOptionsCylinder;

class TFormCylinder : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormCylinder(QWidget* parent = nullptr);
  ~TFormCylinder() override;

  // ---- option fields ----
  TCylinderOptions Options;
  void DefaultMoreOptions();
  void SetMoreOptionsValues();
  bool StopCalc = false;
  TCylinderInputRecord InputValues;
  TCylinderResultsOutputRecord OutputValues;

  bool Running() const override { return Worker != nullptr; }
  QSize sizeHint() const override;

  // ---- controls ----
  QLineEdit *EditDiameter = nullptr, *EditCM = nullptr, *EditCD = nullptr,
            *EditSampleFreq = nullptr, *EditSampleDuration = nullptr;
  QCheckBox* CheckBoxSlamming = nullptr;
  QComboBox *ComboBoxRegularOrIrregular = nullptr, *ComboBoxLongOrShortCrested = nullptr;
  QWidget *PanelRegular = nullptr, *PanelIrregular = nullptr;
  QGroupBox* GroupBoxInput = nullptr;
  QLineEdit *EditWaterDepthRegular = nullptr, *EditWavePeriodRegular = nullptr,
            *EditWaveHeightRegular = nullptr, *EditStreamFunctionTheoryUQ = nullptr;
  QComboBox *ComboBoxRegularTheory = nullptr,
            *ComboBoxStreamFunctionTheoryTypeOfCalculation = nullptr;
  QComboBox *ComboBoxSpecType = nullptr, *ComboBoxDirectionalspreading = nullptr;
  QLineEdit *EditUIrregular = nullptr, *EditFetchIrregular = nullptr, *EditHm0Irregular = nullptr,
            *EditTpIrregular = nullptr, *EditPeakEnhancement = nullptr,
            *EditWaterDepthIrregular = nullptr, *EditSpreadingParameter = nullptr;
  QPushButton *ButtonStartCalc = nullptr, *ButtonCancelGeneration = nullptr,
              *ButtonAdvancedOptions = nullptr;
  QAction *MainMenuStopCalculation = nullptr, *MainMenuAdvancedOptions = nullptr;
  QTabWidget* PageControlOutput = nullptr;
  TSortListView* ListViewOutput = nullptr;
  QCustomPlot *Chart1 = nullptr, *Chart2 = nullptr, *Chart3 = nullptr, *Chart4 = nullptr;
  // The table file of the chart exports ("" when cancelled); the save dialog when unset.
  std::function<QString(const QString& Folder)> ChooseTableFile;
  QLabel *LabelStatusBar1 = nullptr, *LabelStatusBar2 = nullptr, *LabelStatusBar3 = nullptr;
  QProgressBar *ProgressBarFile = nullptr, *ProgressBarTotal = nullptr;
  TFormMoreOptionsCylinder* MoreOptions = nullptr;

  // ---- handlers ----
  void EditChange();
  void ComboBoxRegularOrIrregularChange();
  void ComboBoxLongOrShortCrestedChange();
  void ComboBoxSpecTypeChange();
  void ComboBoxDirectionalspreadingChange();
  void ComboBoxStreamFunctionTheoryTypeOfCalculationChange();
  void ButtonStartCalcClick();
  void ButtonCancelGenerationClick();
  void ButtonAdvancedOptionsClick();
  void UpdateStatusBar(double Progress, const std::string& Job);
  void PlotResults();
  void FillResultTable();
  // The read-out at a time (s); outside the series or with Inside false: the largest force.
  void ShowForceDistribution(double Time, bool Inside);
  void ExportTimeSeries(const std::string& FileName) const;
  void ExportForceDistribution(const std::string& FileName) const;
  // The option change of the dialog: the results shown are cleared when a value changed.
  void ApplyOptions(const TCylinderOptions& NewOptions);

  // The inputs and options on screen and whether results are shown; the results themselves
  // stay in InputValues and OutputValues.
  TCylinderState StateOfControls() const;
  // Puts the inputs and options on screen; the results shown are cleared (ReadProjectBinary
  // reads a project's results after it).
  void ApplyState(const TCylinderState& State);
  // What the close question compares; it never reads the results (see CylinderProjectKey).
  std::string StateKey() const;
  // Advanced whenever OutputValues takes new results (a run's or a project's).
  std::uint64_t ResultsGeneration = 0;

  // Threads of the worker (0: all processors); tests may lower it.
  int WorkerThreads = 0;
  // Called when a run has ended (tests wait for it).
  std::function<void()> RunEnded;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildInputs();
  void BuildOutput();
  void SetRunningState(bool running);
  void PollRun();
  void ShowResults();

  TWorkerPtr<TCalcSingleFileCylinder> Worker;
  qint64 RunStartedMs = 0;
  QCPGraph *Series1 = nullptr, *Series2 = nullptr, *Series3 = nullptr, *Series4 = nullptr,
           *Series7 = nullptr, *Series8 = nullptr;
  QCPCurve *Series4Curve = nullptr, *Series5 = nullptr, *Series6 = nullptr;
  QCustomPlot* ChartPopUpPtr = nullptr;
};

// "Cylinder - More Options".
class TFormMoreOptionsCylinder : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMoreOptionsCylinder(TFormCylinder* Owner);
  ~TFormMoreOptionsCylinder() override;
  QLineEdit *EditDensity = nullptr, *EditNodz = nullptr, *EditStreamFunctionTheoryOrder = nullptr,
            *EditShortCrestedAngleInterval = nullptr, *EditShortCrestedDirNo = nullptr;
  QComboBox* ComboBox1OrderStokeProfiles = nullptr;
  QTabWidget* PageControl = nullptr;
  QPushButton *ButtonSave = nullptr, *ButtonCancel = nullptr, *ButtonApply = nullptr,
              *ButtonDefault = nullptr;
  void ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonDefaultClick();
  // The dialog's values; false (with the message shown) when one is not accepted.
  bool DialogValues(TCylinderOptions& Options);

 private:
  TFormCylinder* owner_;
};

// The settings group "Cylinder" of the program's settings file.
std::unique_ptr<TOptionsStore> OpenCylinderSettings();
