#pragma once
// "Reflection - More Options": the advanced options of the Reflection Analysis window, modal to
// that window. Apply checks every control before it stores any; Save checks first, then writes
// the settings group "Reflection" and applies.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <functional>
#include <memory>

#include "analysis/reflection/reflection_options.h"

class TFormMoreOptionsReflection : public QDialog {
  Q_OBJECT
 public:
  // Options: the owner's fields; Invalidate: the owner's UpdateMenuStartStopCalc(false);
  // OpenStore: the settings store Save writes to.
  TFormMoreOptionsReflection(QWidget* Owner, TReflectionOptions& Options,
                             std::function<void()> Invalidate,
                             std::function<std::unique_ptr<TOptionsStore>()> OpenStore);
  ~TFormMoreOptionsReflection() override;

  QTabWidget* PageControl1;
  QListWidget* CheckListBoxMoreOptionsTasks;
  QCheckBox *CheckBoxDownSample, *CheckboxForceUniformWeights,
      *CheckBoxBandpassAllowPointsToBeSkipped, *CheckBoxBandpassPeriodCalcOnly, *CheckBoxHighPassfp,
      *CheckBoxHighPassGenerel, *CheckBoxLowPassfp, *CheckBoxLowPassGenerel;
  QLineEdit *EditDownSampleFrequency, *EditDensity, *EditCutOffLowBoundLimitFactor,
      *EditCutOffLowBoundLimit, *EditCutOffTopBoundLimitFactor, *EditCutOffTopBoundLimit,
      *EditTaperWidth, *EditOverlap, *EditTimeDomain_CustomXCoord,
      *EditMoreOptionTimeDomainFilterConst, *EditHilbertFilterLength, *EditTimeWindowGF,
      *EditTimeWindowRefCoef;
  QComboBox *ComboBoxHighpassMinMax, *ComboBoxLowpassMinMax, *ComboBoxHighPass, *ComboBoxLowPass,
      *ComboBoxDataNoInFFTBlock, *ComboBoxOrderRegularWaves, *ComboBoxRegularUOrQ_Zero,
      *ComboBoxTimeDomain_XCoord;
  QPushButton *ButtonSave, *ButtonApply, *ButtonDefault, *ButtonCancel;

  // SetMoreOptionsValues.
  void SetMoreOptionsValues();
  TReflectionOptionsControls Controls() const;

  void ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonDefaultClick();
  void CheckBoxDownSampleClick();
  void ComboBoxTimeDomain_XCoordChange();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool ShowRefusal(const TOptionsCheck& check);
  TReflectionOptions& options_;
  std::function<void()> invalidate_;
  std::function<std::unique_ptr<TOptionsStore>()> openStore_;
};
