/*
 * Declares two windows that work as a pair: a calculator for wave results from wind, and a dialog
 * that converts a wind speed from one averaging duration to another. The calculator holds a
 * pointer to the dialog, and the dialog one back to its owner. For projects the calculator's
 * contents travel as one TSPMHindcastState, returned by State() and taken by Apply.
 */
#pragma once
// The SPM Hindcast window on the calculator frame and its wind duration conversion dialog
// ("Duration Averaged Wind Speed"): wave height and period from wind by the SPM 1984 deep- and
// shallow-water methods or the Hurdle & Stive modification.
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

#include "tools/forms/calculator_window.h"
#include "tools/spm_hindcast.h"

// Declared ahead of its definition because the dialog below stores a pointer to it.
class TFormSPMHindcast;

class TFormDurationConvertU : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDurationConvertU(TFormSPMHindcast* Owner);
  ~TFormDurationConvertU() override;

  QLineEdit *EditGivenU = nullptr, *EditGivenT = nullptr, *EditWantedT = nullptr,
            *EditCalculatedU = nullptr;
  QGroupBox* GroupBoxOutput = nullptr;
  QPushButton *ButtonStartCalc = nullptr, *Button1 = nullptr, *Button2 = nullptr;

  void ButtonStartCalcClick();
  void Button1Click();
  void Button2Click();
  void EditChange();
  // isHidden() answers for the group box itself; isVisible() would also be false while the dialog
  // is off screen.
  bool OutputShown() const { return !GroupBoxOutput->isHidden(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool EditExit(QLineEdit* Edit);
  TFormSPMHindcast* FOwner;
};

class TFormSPMHindcast : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormSPMHindcast(QWidget* parent = nullptr);
  ~TFormSPMHindcast() override;

  QLineEdit *EElevation = nullptr, *EWindVelocity = nullptr, *EDuration = nullptr,
            *EditRL = nullptr, *EditRT = nullptr, *EFetch = nullptr, *EWaterDepth = nullptr;
  QComboBox* ComboBoxHindcastMethod = nullptr;
  QGroupBox* RadioGroupWaveType = nullptr;
  // Holds the selection for the group box above, which is a plain QGroupBox without an index of
  // its own.
  QButtonGroup* WaveTypeButtons = nullptr;
  QLineEdit *EditFetchOrDurationLimited = nullptr, *EditMinDuration = nullptr,
            *EditEffectiveFetch = nullptr, *EditWindStressFactor = nullptr, *EditHm0 = nullptr,
            *EditTp = nullptr;
  QPushButton *ButtonStartCalc = nullptr, *Button1 = nullptr;
  TFormDurationConvertU* FormDurationConvertU = nullptr;
  // How the dialog is shown modally; tests replace it.
  std::function<void(TFormDurationConvertU*)> ExecDialog;

  int WaveType() const;
  void SetWaveType(int Index);
  void ComboBoxHindcastMethodChange();
  void RadioGroupWaveTypeClick();
  void Button1Click();
  void ButtonStartCalcClick();
  TSPMHindcastState State() const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;

 private:
  // Counterpart of State(): a field that should survive a project round trip has to be handled in
  // both.
  void Apply(const TSPMHindcastState& S);
};
