#pragma once
// "Add Output Rule...": the modal editor of one output rule. It reads the configure dialog's
// working boards and channels and writes one rule into its working rule list on OK: appended in
// add mode, the selected rule in edit mode. OK checks every value before anything is written; a
// refusal names the field, focuses its edit and changes nothing.
#include <QDialog>
#include <cstdint>

#include "acquisition/configure_rules.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormDataAcqAddOutputRule : public QDialog {
  Q_OBJECT
 public:
  // RuleRows: the number of rows of the configure dialog's rule list (the default name counts on).
  TFormDataAcqAddOutputRule(const TBoardArray& Board, const TChannelsArray& Channels,
                            TOutputRulePumpCtrlArray& OutputRulesPumpControl, std::int32_t RuleRows,
                            QWidget* Parent = nullptr);
  ~TFormDataAcqAddOutputRule() override;

  // 1 add a new rule, 0 change rule EditIndex.
  std::int32_t Mode = 1;
  std::int32_t EditIndex = -1;

  // Puts a stored rule into the controls, running the handlers in the order of the form.
  void LoadRule(const TOutputRulePumpCtrlRecord& Rule);
  // The controls as the core reads them.
  TOutputRuleEditorInput Input() const;

  void ComboBoxOutputBoardChange();
  void ComboBoxControlMethodChange();
  void ComboBoxOutputElementNoChange();
  void ComboBoxOutputBitNoChange();
  void ComboBoxPumpStartTypeChange();
  void ComboBoxPumpStopTypeChange();
  void ComboBoxPumpStartTimeModeChange();
  void ComboBoxPumpStopTimeModeChange();
  void ComboBoxPumpStartChannelChange();
  void ComboBoxPumpStopChannelChange();
  // True when the rule was written (the dialog then closes).
  bool ButtonOKClick();

  QLineEdit *EditRuleName, *EditSetValueAtStart, *EditSetValueAtStop, *EditPumpStartTime,
      *EditPumpStopTime, *EditPumpStartChannelValue, *EditPumpStopChannelValue,
      *EditStartPumpFilterLength, *EditStopPumpFilterLength;
  QComboBox *ComboBoxRuleType, *ComboBoxOutputBoard, *ComboBoxControlMethod,
      *ComboBoxOutputElementNo, *ComboBoxOutputChannel, *ComboBoxOutputBitNo,
      *ComboBoxPumpStartType, *ComboBoxPumpStopType, *ComboBoxPumpStartTimeMode,
      *ComboBoxPumpStopTimeMode, *ComboBoxPumpStartChannel, *ComboBoxPumpStopChannel,
      *ComboBoxPumpStartChannelExceed, *ComboBoxPumpStopChannelExceed,
      *ComboBoxPumpStartChannelUnit, *ComboBoxPumpStopChannelUnit;
  QLabel *LabelStartValueVolt, *LabelStopValueVolt;
  QPushButton *ButtonOK, *ButtonCancel;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void TypeChange(bool Start);
  void TimeModeChange(bool Start);
  void ChannelChange(bool Start);
  void CheckValues();  // the silent digital correction
  void ValueExit(QLineEdit* Edit);
  QLineEdit* EditOf(TOutputRuleField Field) const;
  void ShowRow(QWidget* Field, bool Visible);

  const TBoardArray& board_;
  const TChannelsArray& channels_;
  TOutputRulePumpCtrlArray& rules_;
  // The bit list the value check reads (the previous one while the method changes).
  std::int32_t bitItem_ = 0, bitItems_ = 0;
};
