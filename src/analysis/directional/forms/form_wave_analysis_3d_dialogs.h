#pragma once
// The dialogs of the 3D Wave Analysis window: the advanced options, the per-file details grid and
// the standard spreading distribution overlay. Each works on what its window hands it.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/directional/directional_charts.h"
#include "analysis/directional/directional_file_list.h"
#include "analysis/directional/directional_options.h"
#include "ui/forms/show_details_dialog.h"
#include "ui/forms/velmar_string_grid.h"

// "3D Wave Analysis - More Options".
class TFormMoreOptions3DWaveAnalysis : public QDialog {
  Q_OBJECT
 public:
  // Apply/Save write into Options; Invalidate runs when an applied value changed; OpenStore gives
  // the settings to save into.
  TFormMoreOptions3DWaveAnalysis(QWidget* Owner, TDirectionalOptions& Options,
                                 std::function<void()> Invalidate,
                                 std::function<std::unique_ptr<TOptionsStore>()> OpenStore);
  ~TFormMoreOptions3DWaveAnalysis() override;
  void SetMoreOptionsValues();
  TDirectionalOptionsControls Controls() const;
  void SetControls(const TDirectionalOptionsControls& C);
  void ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonDefaultClick();

  QTabWidget* PageControl;
  std::array<QCheckBox*, 3> Tasks;
  QCheckBox *CheckBoxDownSample, *CheckBoxBandpassAllowPointsToBeSkipped, *CheckBoxHighPassfp,
      *CheckBoxHighPassGenerel, *CheckBoxLowPassfp, *CheckBoxLowPassGenerel,
      *CheckBoxMLM_AutomaticRanges;
  QLineEdit *EditDownSampleFrequency, *EditDensity, *EditCutOffLowBoundLimitFactor,
      *EditCutOffLowBoundLimit, *EditCutOffTopBoundLimitFactor, *EditCutOffTopBoundLimit,
      *EditTaperWidth, *EditOverlap, *EditDirNo, *Edituinit, *EditMLM_PerturbationValue,
      *EditMLM_Range_Dir_Start, *EditMLM_Range_Dir_End, *EditMLM_Range_S_Start,
      *EditMLM_Range_S_End, *EditMLM_Range_ReflCoef_Start, *EditMLM_Range_ReflCoef_End;
  QComboBox *ComboBoxHighPass, *ComboBoxHighpassMinMax, *ComboBoxLowPass, *ComboBoxLowpassMinMax,
      *ComboBoxDataNoInFFTBlock, *ComboBoxMLM_NumberOfParameters, *ComboBoxWeight;
  QLabel* LabelBDM_u;
  QPushButton *ButtonSave, *ButtonCancel, *ButtonApply, *ButtonDefault;

 private:
  bool Refused(const TDirectionalOptionsCheck& c);
  void SetRangeEditsEnabled(bool Enabled);
  TDirectionalOptions& options_;
  std::function<void()> invalidate_;
  std::function<std::unique_ptr<TOptionsStore>()> openStore_;
};

// "Show Details": one input of every file.
class TFormShowDetails3DWaveAnalysis : public TShowDetailsDialog {
  Q_OBJECT
 public:
  TFormShowDetails3DWaveAnalysis(QWidget* Owner, TDirectionalInputs& Inputs,
                                 TDirectionalDetail Detail, const std::string& Title,
                                 std::function<void(const std::string&)> SetEdit,
                                 std::function<void()> EditChange);
  void Button1Click();

 private:
  TDirectionalInputs& inputs_;
  TDirectionalDetail detail_;
};

// "Add Standard Spreading Function".
class TFormAddStandardSpreadingDistribution : public QDialog {
  Q_OBJECT
 public:
  // Draw puts the points into the chart's overlay (empty points: remove it). Prefill gives the
  // edits' values for a distribution type from the file shown on the chart (none: the edits keep
  // their texts).
  using TPrefill = std::function<std::optional<TSpreadingPrefill>(std::int32_t Type)>;
  TFormAddStandardSpreadingDistribution(QWidget* Owner,
                                        std::function<void(const TSeriesPoints&)> Draw,
                                        TPrefill Prefill = {});
  ~TFormAddStandardSpreadingDistribution() override;
  void ComboBoxDistributionTypeChange();
  void ButtonAddStandardSpreadingDistributionClick();
  // The checks on leaving the edits: a main direction from 0 to 360 degrees, a parameter above 0.
  void EditMainDirExit();
  void EditSpreadingParExit();
  QComboBox* ComboBoxDistributionType;
  QLabel *LabelMainDir, *LabelSpreadingPar;
  QLineEdit *EditMainDir, *EditSpreadingPar;
  QPushButton *ButtonAddStandardSpreadingDistribution, *Button1, *ButtonCancel;
  // The caption and the formula of each distribution type, in the order of the types.
  std::array<QLabel*, 4> FormulaCaptions, Formulas;

 private:
  std::function<void(const TSeriesPoints&)> draw_;
  TPrefill prefill_;
};
