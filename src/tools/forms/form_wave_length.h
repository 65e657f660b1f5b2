#pragma once
// TFormWaveLength: the Wave Kinematics window. One regular wave by up to four theories: the
// result table, the chart of surface profiles, velocity and acceleration arrows and orbits, the
// read-out under the mouse, the animation, the advanced options and the exports.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <functional>

#include "tools/forms/calculator_window.h"
#include "tools/forms/wave_calc_chart.h"
#include "tools/wave_kinematics_calc.h"

class QCustomPlot;
class QCPGraph;
class QCPCurve;
class QCPItemText;
class TSortListView;

class TFormWaveLength : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormWaveLength(QWidget* parent = nullptr);
  ~TFormWaveLength() override;

  // ---- fields ----
  TWaveKinematicsSolution Solution;
  double InstantTime = 0;
  TAnimationClock AnimationClock;
  QTimer Timer1;
  TKinematicsFrame Frame;

  // ---- controls ----
  QGroupBox* GroupBoxInput = nullptr;
  QLineEdit *EditWaterDepth = nullptr, *EditWavePeriod = nullptr, *EditWaveHeight = nullptr,
            *EditStreamFunctionTheoryUQ = nullptr;
  QComboBox* ComboBoxStreamFunctionTheoryTypeOfCalculation = nullptr;
  QListWidget* CheckListBoxTheory = nullptr;
  QPushButton *ButtonWaveLength = nullptr, *ButtonAdvancedOptions = nullptr;
  TSortListView* ListViewWaveLength = nullptr;
  QCustomPlot* Chart1 = nullptr;
  QCheckBox *CheckBoxVelocityVectors = nullptr, *CheckBoxAccelerationVectors = nullptr,
            *CheckBoxParticleMovements = nullptr;
  QPushButton *ButtonAnimate = nullptr, *ButtonExportStreamFunctionData = nullptr;
  QSlider* TrackBarAnimationSpeed = nullptr;
  QLabel* LabelAnimationSpeed = nullptr;
  QAction* AdvancedOptions1 = nullptr;
  // Tests replace the file choice and the running of dialogs (ExecDialog: see TWindowBase).
  TChooseSaveFile ChooseSaveFile;

  // The window opens wide enough for every theory column of the result table.
  QSize OpeningSize() const override;

  // ---- handlers ----
  TTheoryChecks Checked() const;
  void SetChecked(int Theory, bool On);
  void ButtonWaveLengthClick();
  void ComboBoxStreamFunctionTheoryTypeOfCalculationChange();
  void EditChange();  // stops the animation and hides the results
  void Timer1Timer();
  void ButtonAnimateClick();
  bool Animating() const { return Timer1.isActive(); }
  void StopAnimation();
  void TrackBarAnimationSpeedChange();
  void ReadOutAt(double kx, double z);
  void ClearReadOut();
  void FormDeactivate();
  void DefaultMoreOptions();
  void AdvancedOptions1Click();
  void ExportElevation(int Theory);
  void ButtonExportStreamFunctionDataClick();
  TWaveKinematicsState State() const;
  // The chart's axis ranges and plot size now.
  TPlotGeometry Geometry() const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildInput();
  void BuildOutput();
  void Apply(TWaveKinematicsState S, double Version);
  void SetBottomAxis(int Theories);
  void DrawFrame();
  bool readOutActive_ = false;
  QCPGraph* SeriesEta[4] = {};
  QCPCurve* SeriesVelocity[4] = {};
  QCPCurve* SeriesAcceleration[3] = {};
  QCPCurve *SeriesVelocityScale = nullptr, *SeriesAccelerationScale = nullptr;
  QCPItemText *VelocityScaleText = nullptr, *AccelerationScaleText = nullptr;
  QCPCurve* SeriesParticleMovements1Order = nullptr;
  QCPGraph* Series1 = nullptr;
};

// The advanced options dialog ("Wave Kinematics - More Options") of one window.
class TFormMoreOptionsWaveLength : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMoreOptionsWaveLength(TFormWaveLength* Window);
  TFormWaveLength* Window;
  QLineEdit *EditDensity = nullptr, *EditStreamFunctionTheoryOrder = nullptr;
  QComboBox* ComboBox1OrderStokeProfiles = nullptr;
  QPushButton *ButtonSave = nullptr, *ButtonCancel = nullptr, *ButtonApply = nullptr,
              *ButtonDefault = nullptr;
  void SetMoreOptionsValues();
  void ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonDefaultClick();
};
