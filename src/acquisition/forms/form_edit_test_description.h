#pragma once
// "Edit Test Description...": which items of the test description enter the data files' headers
// and their values, with model or prototype scale for heights, period and depths, and the import
// of a test description block from a text file.
#include <QDialog>
#include <functional>
#include <string>

#include "acquisition/acquisition_setup.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The shape-parameter captions: 0 "Peak enhancement factor", 1 "Sigma [Hz]", 2 "Bandwidth [Hz]",
// 3 "Sharpness parameter", any other "".
std::string GetCheckboxTitleFromGammaDataType(std::int32_t GammaDataType);

class TFormEditTestDescription : public QDialog {
  Q_OBJECT
 public:
  explicit TFormEditTestDescription(QWidget* Parent = nullptr);

  // The window's side: fill from the description, read back after OK (prototype values stored
  // as model values when the model scale is above 1).
  void Fill(const TAcquisitionTestDescription& D);
  void ReadBack(TAcquisitionTestDescription& D) const;

  void EnableDisableEditFields();
  // Checks the enabled edits and the scale rule; closes with OK only when all pass.
  void ButtonOKClick();
  void ButtonImportClick();
  // Imports from a file (the test's way in; Import asks for the file through ChooseFile).
  void ImportFile(const std::string& FileName);
  std::function<std::string()> ChooseFile;

  QCheckBox *CheckBoxProjectTitle, *CheckBoxTestDescription, *CheckBoxSpectrum, *CheckBoxGamma,
      *CheckBoxWaveHeight, *CheckBoxWavePeriod, *CheckBoxDirection, *CheckBoxSpreading,
      *CheckBoxWaterDepth, *CheckBoxWaterDepthRef, *CheckBoxWAF, *CheckBoxWAFFile,
      *CheckBoxModelScale;
  QLineEdit *EditProjectTitle, *EditTestDescription, *EditGamma, *EditWaveHeight, *EditWavePeriod,
      *EditDirection, *EditSpreading, *EditWaterDepth, *EditWaterDepthRef, *EditWAF,
      *EditModelScale;
  QComboBox *ComboBoxSpectrum, *ComboBoxWaveHeightScaling, *ComboBoxWavePeriodScaling,
      *ComboBoxSpreadingDist, *ComboBoxWaterDepthScaling, *ComboBoxWaterDepthRefScaling;
  QLabel* LabelSpreading;
  QPushButton *ButtonOK, *ButtonCancel, *ButtonImport;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  bool filling_ = true;
};
