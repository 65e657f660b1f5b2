#pragma once
// The modal "Add Gauge" dialog of the wave gauge set-up window: adds one gauge to one data file or
// to all of them (add mode), or changes one gauge (edit mode), in the set-up window's working copy.
// The mode is told by the data-file choice: enabled means add, disabled means edit.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <vector>

#include "types/dynamic_arrays.h"

class TFormWaveGaugeSetUp;

class TFormWaveGaugeSetupAddGauge : public QDialog {
  Q_OBJECT

 public:
  explicit TFormWaveGaugeSetupAddGauge(TFormWaveGaugeSetUp* Owner);
  ~TFormWaveGaugeSetupAddGauge() override;

  void FormShow();
  void ComboBoxGaugeTypeChange();
  void EditChannelNoExit();
  void EditXCoordExit();
  void EditYCoordExit();  // also the z+h edit
  void EditCalibCoefExit();
  void ButtonAddGaugeClick();

  // The chosen data files (indexes), by the data-file choice.
  std::vector<std::size_t> ChosenFiles() const;
  bool EditMode() const { return !ComboBoxFile->isEnabled(); }

  TDynamicVectorInteger EditGaugeNo;  // edit mode: per data file the gauge's index, -1 unchanged

  QComboBox* ComboBoxFile;
  QLineEdit* EditChannelNo;
  QComboBox* ComboBoxGaugeType;
  QLineEdit *EditXCoord, *EditYCoord, *EditZCoord;
  QLabel *LabelZCoord, *LabelZCoordUnit;
  QLineEdit* EditCalibCoef;
  QPushButton *ButtonAddGauge, *ButtonCancel;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TFormWaveGaugeSetUp* owner_;
};
