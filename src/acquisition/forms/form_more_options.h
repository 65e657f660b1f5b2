#pragma once
// "Data Acquisition - More Options": the advanced options of the acquisition window. The dialog
// shows a copy of the window's options; Apply checks every field first (a bad one is named and
// nothing changes), then hands the options to the window; Save also writes them to the settings.
#include <QDialog>
#include <functional>
#include <string>

#include "acquisition/acquisition_setup.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

class TFormMoreOptionsDataAcquistition : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMoreOptionsDataAcquistition(QWidget* Parent = nullptr);

  // Fills every control from the options (SetMoreOptionsValues).
  void SetMoreOptionsValues(const TAcquisitionOptions& O);
  // Reads every control into O; false with the field's name in Error when one does not hold a
  // valid value (O is then unchanged).
  bool ReadControls(TAcquisitionOptions& O, std::string& Error) const;
  // Locks the controls that must not change while a test runs.
  void DisableMoreOptionsComponentsRunningMode();

  // The window's side: Apply takes the options (Save: and writes them); Defaults gives the
  // defaults (and sets them in the window at once).
  std::function<void(const TAcquisitionOptions&)> OnApply;
  std::function<void(const TAcquisitionOptions&)> OnSave;
  std::function<TAcquisitionOptions()> OnDefaults;
  std::function<void()> OnTestEMail;

  void ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonDefaultClick();
  void ComboBoxTriggerModeChange();
  void ComboBoxSoftwareBufferSizeChange();
  void ComboBoxHardwareTriggerBufferSizeUnitChange();
  void UpdateCheckBoxRules();

  QTabWidget* PageControl;
  QComboBox *ComboBoxDAQManufacturer, *ComboBoxSoftwareBufferSize, *ComboBoxPlaySoundWhenSuccesful,
      *ComboBoxPlaySoundWhenUnsuccesful, *ComboBoxTriggerMode, *ComboBoxSoftwareTriggerType,
      *ComboBoxHardwareTriggerBufferSizeUnit, *ComboBoxASCIIColumnDelimeter,
      *ComboBoxASCIIStoreIncludeCalibAndOffset, *ComboBoxOutputTimeSeriesXAxisStyle,
      *ComboBoxYAxisMinimum, *ComboBoxYAxisMaximum, *ComboBoxDataNoInFFTBlock;
  QLineEdit *EditSoftwareBufferSize, *EditHardwareTriggerBufferSize,
      *EditHardwareTriggerNumberOfBuffers, *EditASCIINumberOfDecimalPlaces,
      *EditOutputTimeSeriesLengtXAxis, *EditOutputTimeSeriesYAxisMinimum,
      *EditOutputTimeSeriesYAxisMaximum, *EditTimeSeriesMaximumUpdateFreq,
      *EditOutputSpectraLengthXAxis, *EditTaperWidth, *EditOverlap, *EditSpectraMaximumUpdateFreq,
      *EditContinousLogFileName, *EditContinousEMailAddress, *EditContinousMinDurBetweenMails;
  QCheckBox *CheckBoxFileStoring, *CheckBoxShowWarningOnFileOverwrite, *CheckBoxFileHeader,
      *CheckBoxStoreTimeInFirstColumn, *CheckBoxFilesZipCompress, *CheckBoxTextOutput,
      *CheckBoxTextOutputCurrentValue, *CheckBoxTextOutputMeanValue, *CheckBoxTextOutputVariance,
      *CheckBoxTimeSeriesOutput, *CheckBoxSpectraOutput, *CheckBoxContinousSendErrorMails,
      *CheckBoxAutomaticallyStartInContiniousModeOnOpenProject;
  QPushButton *ButtonSave, *ButtonCancel, *ButtonApply, *ButtonDefault, *ButtonContinousTestEMail;

 private:
  TAcquisitionOptions shown_;  // fields the dialog does not show keep these values
};
