#pragma once
// The Surf Similarity, Shoaling and Wave Height Distribution windows on the calculator frame.
// Each computes on the main thread at the press of its start control; the first two show their
// results in read-only edits that an input change hides, the distribution window collects one
// table row and one exceedance curve per distribution.
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "tools/forms/calculator_window.h"
#include "tools/forms/wave_calc_chart.h"
#include "tools/wave_transformation_calc.h"

class QCustomPlot;
class QCPGraph;
class TSortListView;

class TFormSurfSimilarity : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormSurfSimilarity(QWidget* parent = nullptr);
  ~TFormSurfSimilarity() override;

  QRadioButton *RadioButtonNotDeep = nullptr, *RadioButtonDeep = nullptr;
  QLineEdit *EditWaveHeight = nullptr, *EditWavePeriod = nullptr, *EditWaterDepth = nullptr,
            *EditSlope = nullptr, *EditSurfSimilarity = nullptr;
  QPushButton* ButtonStartCalc = nullptr;

  void RadioButtonNotDeepClick();
  void RadioButtonDeepClick();
  void ButtonStartCalcClick();
  TSurfSimilarityState State() const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;

 private:
  void Apply(const TSurfSimilarityState& S);
};

class TFormShoaling : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormShoaling(QWidget* parent = nullptr);
  ~TFormShoaling() override;

  QRadioButton *RadioButtonNonlinear = nullptr, *RadioButtonLinear = nullptr,
               *RadioButtonDeep = nullptr, *RadioButtonNotDeep = nullptr;
  QLineEdit *EWaveHeight1 = nullptr, *EWavePeriod1 = nullptr, *EWaterDepth1 = nullptr,
            *EWaveAngle1 = nullptr, *EWaterDepth2 = nullptr;
  QLineEdit *EditShoalingCoef = nullptr, *EditWaveHeight1 = nullptr, *EditWaveHeight2 = nullptr,
            *EditWaveLength1 = nullptr, *EditWaveLength2 = nullptr, *EditSteepness1 = nullptr,
            *EditSteepness2 = nullptr, *EditWaveAngle1 = nullptr, *EditWaveAngle2 = nullptr;
  QLabel* LWaveBreaking = nullptr;
  QPushButton* ButtonStartCalc = nullptr;

  void RadioButtonDeepClick();
  void RadioButtonNotDeepClick();
  void ButtonStartCalcClick();
  TShoalingState State() const;
  // The output edits in payload order.
  std::array<QLineEdit*, 9> Outputs() const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;

 private:
  void Apply(const TShoalingState& S);
};

class TFormWaveHeightDistribution : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormWaveHeightDistribution(QWidget* parent = nullptr);
  ~TFormWaveHeightDistribution() override;

  QComboBox *ComboBoxDistribution = nullptr, *ComboBoxBottomAxis = nullptr;
  QLineEdit *EditHm = nullptr, *EditHm0 = nullptr, *EditWaterDepth = nullptr, *EditSlope = nullptr;
  QPushButton *ButtonStartCalc = nullptr, *ButtonRemoveSelected = nullptr,
              *ButtonRemoveAll = nullptr;
  TSortListView* ListViewOutput = nullptr;
  QCustomPlot* ChartWaveHeightDistribution = nullptr;
  QLabel *LabelStatusBar1 = nullptr, *LabelStatusBar3 = nullptr;
  QProgressBar *ProgressBarFile = nullptr, *ProgressBarTotal = nullptr;
  // Per distribution in series order: its mean height, and its heights for the exceedance
  // probabilities (k + 1)/10000.
  TDynamicVector ArrayHm;
  TDynamicMatrixSingle ArrayWaveHeight;
  // Tests replace the file choice of the exports.
  TChooseSaveFile ChooseSaveFile;

  void ComboBoxDistributionChange();
  void ComboBoxBottomAxisChange();
  void ButtonStartCalcClick();
  void ButtonRemoveSelectedClick();
  void ButtonRemoveAllClick();
  void RemoveDistribution(int Index);
  void ShowDistributionProgress(double Step, double Graphics, const std::string& Text);
  int SeriesCount() const;
  QCPGraph* Series(int Index) const;
  TDistributionState State() const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;

 private:
  void Apply(const TDistributionState& S);
  QCPGraph* AddSeries();
  void SetLegendVisible(bool Visible);
};
