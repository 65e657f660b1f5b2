#pragma once
// "Convert Pressure to Elevation - More Options": the density of water, the cut-off of the
// response function and the down-sampling of the window that opened it. Apply hands changed
// values to the window (its shown results are then out of date); Save also keeps them in the
// settings as the defaults of new windows.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "processing/pressure_run.h"

class TFormMoreOptionsPressureToElevation : public QDialog {
  Q_OBJECT
 public:
  // Options: the window's values. Changed: called once when Apply changes any of them.
  TFormMoreOptionsPressureToElevation(QWidget* Owner, TPressureOptions& Options,
                                      std::function<void()> Changed);
  ~TFormMoreOptionsPressureToElevation() override;

  QLineEdit *EditPresConvDensity, *EditPresConvCutOffHValue, *EditDownSampleFrequency;
  QCheckBox *CheckBoxPresConvCutOffFreqResp, *CheckBoxDownSample;
  QPushButton *ButtonSave, *ButtonCancel, *ButtonApply, *ButtonDefault;

  void SetMoreOptionsValues();
  void CheckBoxDownSampleClick();
  // False (message shown, focus back) when the edit's text is refused.
  bool EditExit(QLineEdit* Edit);
  // False when a value could not be read (the dialog stays open).
  bool ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonDefaultClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TPressureOptions& options_;
  std::function<void()> changed_;
};
