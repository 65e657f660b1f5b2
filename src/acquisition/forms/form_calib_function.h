#pragma once
// The calibration function dialog "Define Calibration Function": the expression in X (the signal
// in volts) of one channel is written with a keypad and a function list, checked by
// ValidateCalibFunction and plotted over -10 V to +10 V one second after the last change. The
// caller hands the function in and, after OK, takes the accepted text (Accepted, Function) and
// writes it into its channel; Cancel and Esc leave it alone.
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTimer;
class TChartSeries;
class TMarelogChart;

class TFormDefineAndViewNonLinearSensor : public QDialog {
  Q_OBJECT
 public:
  explicit TFormDefineAndViewNonLinearSensor(QWidget* parent = nullptr);

  // Index of the edited channel in the caller's channel list.
  std::int32_t ChannelNo = 0;
  // Moment of the last change of the expression, in seconds of Now.
  double LastEdit = 0.0;
  // The clock of the plot refresh (seconds, steady); tests move it by hand.
  std::function<double()> Now;

  // The function text; setting it counts as a change (the plot follows a second later).
  void SetFunction(const std::string& Function);
  std::string Function() const;
  // True after a successful OK: Function() then holds the cleaned, checked text.
  bool Accepted() const { return accepted_; }

  // Shows the dialog modally for a channel's function; the accepted text, or nothing after
  // Cancel, Esc or closing.
  static std::optional<std::string> EditFunction(QWidget* Parent, std::int32_t ChannelNo,
                                                 const std::string& Function);

  QLabel *LabelHint, *Label2, *Label3;
  QLineEdit* ExpressionEdit;
  QComboBox* FunctionsCombo;
  QPushButton *ButtonAddFunction, *ButtonOK, *ButtonCancel;
  QGroupBox* GroupBox1;
  std::vector<QPushButton*> KeyPadButtons;  // row by row, left to right
  QSplitter* Splitter1;
  TMarelogChart* Chart1;
  TChartSeries* Series1;
  QTimer* Timer1;

  // Checks the expression as ValidateCalibFunction does and, when it passes, adds its 500
  // points to Series1 (which is not cleared here).
  void DrawCalibFunction(const std::string& Expression, std::string& Error);
  void InsertIntoExpression(const std::string& Text);
  void KeyPadButtonClick(QPushButton* Sender);
  void ButtonAddFunctionClick();
  void ExpressionEditChange();
  void Timer1Timer();
  void ButtonOKClick();
  void ButtonCancelClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool accepted_ = false;
  // The selection of the expression when it lost the focus to the function list (a click on
  // the list takes the focus; the keypad buttons take none).
  int savedStart_ = -1, savedLength_ = 0;
};
