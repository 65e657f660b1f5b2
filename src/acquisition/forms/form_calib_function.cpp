/*
 * Lets the user type or assemble a calibration formula, plots it from -10 V to +10 V and returns
 * it once it passes validation. The keypad and the function list insert text into one edit. Each
 * change there clears the curve and restarts a wait, and a timer draws the formula when the user
 * has paused for more than a second. OK validates the text itself and does not depend on the plot,
 * so a formula can be accepted before it is drawn. The selection is remembered when the edit loses
 * the focus, so that a function can still be put around the marked text.
 */
#include "acquisition/forms/form_calib_function.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "numeric/calibration_expression.h"
#include "numeric/expression_parser.h"
#include "ui/charts/chart.h"
#include "ui/forms/dialog_keys.h"
#include "ui/forms/ui_prompt.h"

namespace {

constexpr const char* kHint = "Use X for the signal in volt";

// Caption is both the label of the button and the text it inserts, blanks included, so changing a
// caption changes what ends up in the formula.
struct TKey {
  const char* Name;
  const char* Caption;
  const char* Hint;
};

// The keypad, five rows of seven buttons.
constexpr TKey kKeys[5][7] = {
    {{"Button24", "7", "digit 7"},
     {"Button25", "8", "digit 8"},
     {"Button26", "9", "digit 9"},
     {"Button27", " - ", "subtract"},
     {"Button31", "^", "power"},
     {"Button28", " > ", "greater than"},
     {"andButton", " and ", "logical and"}},
    {{"Button11", "4", "digit 4"},
     {"Button14", "5", "digit 5"},
     {"Button15", "6", "digit 6"},
     {"Button16", " + ", "add"},
     {"factButton", "!", "faculty"},
     {"Button17", " < ", "less than"},
     {"orButton", " or ", "logical or"}},
    {{"Button4", "1", "digit 1"},
     {"Button5", "2", "digit 2"},
     {"Button6", "3", "digit 3"},
     {"Button38", " * ", "multiply"},
     {"modButton", " mod ", "modulus (remainder of division 9 mod 4 = 1)"},
     {"EqButton", " = ", "equal"},
     {"xorButton", " xor ", "exclusive or"}},
    {{"Button35", "0", "digit 0"},
     {"PointButton", ".", "decimal point"},
     {"Button23", "E", "Exponent in scientific notation of numbers"},
     {"Button7", " / ", "divide"},
     {"PercButton", "%", "percentage"},
     {"neButton", " <> ", "not equal"},
     {"notButton", " not ", "logical not"}},
    {{"Button34", "(", "bracket"},
     {"Button33", ")", "bracket"},
     {"divButton", " div ", "integer divide (truncate result)"},
     {"Button30", "'", "delimiter for string constants"},
     {"Button13", " <= ", "less equal"},
     {"Button21", " >= ", "greater equal"},
     {"AssignButton", " := ", "assign to variable"}},
};

// The fixed pixel sizes of the layout pass through here and are returned unchanged.
int S(int x) { return x; }

// The 500 points of the check and the plot: -10 V to +10 V.
TDynamicVector SamplePoints() {
  // Dividing by 499, the last index, puts both ends on the grid: i = 0 gives -10 and i = 499 gives
  // 20 - 10 = 10.
  TDynamicVector x(500);
  for (int i = 0; i < 500; ++i) x[static_cast<std::size_t>(i)] = 20.0 * i / 499.0 - 10.0;
  return x;
}

// A steady clock does not jump when the system time is set, so the pause after typing is measured
// correctly. Only differences between two readings have a meaning.
double SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TFormDefineAndViewNonLinearSensor::TFormDefineAndViewNonLinearSensor(QWidget* parent)
    : QDialog(parent) {
  MoveFocusOnEnter(this);
  setObjectName("FormDefineAndViewNonLinearSensor");
  setWindowTitle("Define Calibration Function");
  setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) &
                 ~Qt::WindowContextHelpButtonHint);
  // Both the time of the last edit and the test in the timer read this clock, so whoever replaces
  // it replaces it for both.
  Now = SteadySeconds;

  auto* left = new QWidget(this);
  left->setObjectName("PanelLeft");
  left->setFixedWidth(S(329));
  auto* lv = new QVBoxLayout(left);
  LabelHint = new QLabel(left);
  LabelHint->setObjectName("LabelHint");
  Label2 = new QLabel("Expression:", left);
  Label2->setObjectName("Label2");
  ExpressionEdit = new QLineEdit(left);
  ExpressionEdit->setObjectName("ExpressionEdit");
  ExpressionEdit->setToolTip(
      "Enter expression or use keypad and list below. Example: 5*Volt^2 + 2*Volt + 2");
  Label3 = new QLabel("Available functions", left);
  Label3->setObjectName("Label3");
  FunctionsCombo = new QComboBox(left);
  FunctionsCombo->setObjectName("FunctionsCombo");
  FunctionsCombo->setEditable(false);
  ButtonAddFunction = new QPushButton("Add", left);
  ButtonAddFunction->setObjectName("ButtonAddFunction");
  // Qt makes push buttons in a dialog auto-default, so Enter in the edit could press one of them.
  // This is switched off for each button of the dialog.
  ButtonAddFunction->setAutoDefault(false);
  // Clicking the button leaves the focus and the marked text in the edit, where the insertion
  // needs them. The keypad buttons do the same.
  ButtonAddFunction->setFocusPolicy(Qt::NoFocus);
  auto* functionRow = new QHBoxLayout;
  functionRow->addWidget(FunctionsCombo, 1);
  functionRow->addWidget(ButtonAddFunction);

  GroupBox1 = new QGroupBox("Operands: ", left);
  GroupBox1->setObjectName("GroupBox1");
  auto* grid = new QGridLayout(GroupBox1);
  grid->setSpacing(S(3));
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 7; ++c) {
      const TKey& k = kKeys[r][c];
      auto* b = new QPushButton(QString::fromUtf8(k.Caption), GroupBox1);
      b->setObjectName(k.Name);
      b->setToolTip(QString::fromUtf8(k.Hint));
      b->setAutoDefault(false);
      b->setFocusPolicy(Qt::NoFocus);
      b->setMinimumWidth(S(38));
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      grid->addWidget(b, r, c);
      KeyPadButtons.push_back(b);
      connect(b, &QPushButton::clicked, this, [this, b] { KeyPadButtonClick(b); });
    }

  ButtonOK = new QPushButton("OK", left);
  ButtonOK->setObjectName("ButtonOK");
  ButtonOK->setAutoDefault(false);
  ButtonCancel = new QPushButton("Cancel", left);
  ButtonCancel->setObjectName("ButtonCancel");
  ButtonCancel->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ButtonOK);
  buttons->addWidget(ButtonCancel);

  lv->addWidget(LabelHint);
  lv->addWidget(Label2);
  lv->addWidget(ExpressionEdit);
  lv->addWidget(Label3);
  lv->addLayout(functionRow);
  lv->addWidget(GroupBox1);
  lv->addStretch(1);
  lv->addLayout(buttons);

  Chart1 = new TMarelogChart(this);
  Chart1->setObjectName("Chart1");
  Chart1->setBackground(Qt::white);
  Chart1->legend->setVisible(false);
  Chart1->BottomAxis()->setRange(-10, 10);
  TMarelogChart::SetAxisTitle(Chart1->BottomAxis(), "Signal [Volt]");
  TMarelogChart::SetAxisTitle(Chart1->LeftAxis(), "Signal including calibration function");
  Series1 = Chart1->AddSeries(TSeriesKind::Line, "Series1");
  Series1->SetColor(Qt::red);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->addWidget(left);
  Splitter1->addWidget(Chart1);
  Splitter1->setStretchFactor(1, 1);
  Splitter1->setChildrenCollapsible(false);
  auto* main = new QHBoxLayout(this);
  main->setContentsMargins(0, 0, 0, 0);
  main->addWidget(Splitter1);
  // The dialog cannot be resized, so it must be large enough from the start: 807 by 421, or more
  // if the fonts need more room.
  setFixedSize(std::max(S(807), sizeHint().width()), std::max(S(421), left->sizeHint().height()));

  ExpressionEdit->installEventFilter(this);
  Timer1 = new QTimer(this);
  // The timer only polls. The pause of one second is tested in its handler, so the curve appears
  // about 1.0 to 1.1 seconds after the last change.
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, &TFormDefineAndViewNonLinearSensor::Timer1Timer);
  connect(ExpressionEdit, &QLineEdit::textChanged, this,
          &TFormDefineAndViewNonLinearSensor::ExpressionEditChange);
  connect(ButtonAddFunction, &QPushButton::clicked, this,
          &TFormDefineAndViewNonLinearSensor::ButtonAddFunctionClick);
  connect(ButtonOK, &QPushButton::clicked, this, &TFormDefineAndViewNonLinearSensor::ButtonOKClick);
  connect(ButtonCancel, &QPushButton::clicked, this,
          &TFormDefineAndViewNonLinearSensor::ButtonCancelClick);

  // The function list: "()" and every function of the parser, sorted as the list shows them.
  TExpressionParser parser;
  TDynamicVectorString names;
  parser.GetFunctionNames(names);
  QStringList items{"()"};
  for (const std::string& n : names) items << QString::fromStdString(n);
  // Upper and lower case are sorted together; names that differ only in case are then compared
  // exactly, so their order is fixed.
  std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
  });
  FunctionsCombo->addItems(items);
  FunctionsCombo->setCurrentIndex(0);
  LabelHint->setText(kHint);
}

// Puts a formula into the edit and restarts the wait for the plot. If the text differs, the change
// handler runs twice, which merely starts the wait again.
void TFormDefineAndViewNonLinearSensor::SetFunction(const std::string& Function) {
  ExpressionEdit->setText(QString::fromStdString(Function));
  // Setting an equal text emits no change: the plot still follows.
  ExpressionEditChange();
}

std::string TFormDefineAndViewNonLinearSensor::Function() const {
  return ExpressionEdit->text().toStdString();
}

// Runs the dialog modally and returns the formula as OK left it, with blanks removed and decimal
// commas replaced. An empty optional means that the dialog was closed without OK.
std::optional<std::string> TFormDefineAndViewNonLinearSensor::EditFunction(
    QWidget* Parent, std::int32_t ChannelNo, const std::string& Function) {
  TFormDefineAndViewNonLinearSensor dialog(Parent);
  dialog.ChannelNo = ChannelNo;
  dialog.SetFunction(Function);
  dialog.exec();
  if (!dialog.Accepted()) return std::nullopt;
  return dialog.Function();
}

// Evaluates the formula at the sample points and adds the result to the series. On an error it
// returns before anything is drawn. Points are appended, not replaced, so the series must be empty
// beforehand; ExpressionEditChange sees to that.
void TFormDefineAndViewNonLinearSensor::DrawCalibFunction(const std::string& Expression,
                                                          std::string& Error) {
  Error.clear();
  const TDynamicVector x = SamplePoints();
  TDynamicVector y = x;
  // The vector is calibrated in place: y goes in as volts and comes back as results, while x keeps
  // the volts for the horizontal axis.
  CalibrateVectorByExpression(Expression, 0.0, false, y, Error);
  // Runs only if the evaluation succeeded, so the first error is the one reported.
  if (Error.empty()) CheckExpressionDependsOnX(Expression, Error);
  if (!Error.empty()) return;
  for (std::size_t i = 0; i < x.size(); ++i) Series1->AddXY(x[i], y[i]);
  Chart1->LeftAxis()->rescale();
  Chart1->BottomAxis()->setRange(-10, 10);
  Chart1->Refresh();
}

// Inserts a text at the cursor or in place of the marked text. A text with a bracket is put around
// the marked text instead: with "X+1" marked, "sin()" gives "sin(X+1)". With nothing marked,
// "sin()" leaves the cursor between its brackets.
void TFormDefineAndViewNonLinearSensor::InsertIntoExpression(const std::string& Text) {
  const QString t = QString::fromStdString(Text.empty() ? std::string(" ") : Text);
  // Brings back the selection the edit had when it lost the focus. The range is compared with the
  // current length because the text may have been replaced since then.
  if (!ExpressionEdit->hasFocus() && !ExpressionEdit->hasSelectedText() && savedStart_ >= 0 &&
      savedLength_ > 0 && savedStart_ + savedLength_ <= ExpressionEdit->text().length())
    ExpressionEdit->setSelection(savedStart_, savedLength_);
  // The saved range is good for one insertion; afterwards the positions in the text have shifted.
  savedStart_ = -1;
  const int bracket = t.indexOf('(');
  const int selLength = ExpressionEdit->selectedText().length();
  if (bracket < 0 || selLength == 0) {
    ExpressionEdit->insert(t);
    if (bracket >= 0) ExpressionEdit->setCursorPosition(ExpressionEdit->cursorPosition() - 1);
  } else {
    const int start = ExpressionEdit->selectionStart();
    // Without this step the next insert would replace the marked text. Example: in "2*X" with X
    // marked, start is 2. Inserting "sin(" moves the cursor to 6, the length of the selection
    // takes it to 7, and ")" follows there. One step back leaves the cursor at 7, just before the
    // closing bracket of "2*sin(X)".
    ExpressionEdit->setCursorPosition(start);  // collapses the selection to its start
    ExpressionEdit->insert(t.left(bracket + 1));
    ExpressionEdit->setCursorPosition(ExpressionEdit->cursorPosition() + selLength);
    ExpressionEdit->insert(t.mid(bracket + 1));
    ExpressionEdit->setCursorPosition(ExpressionEdit->cursorPosition() - 1);
  }
  ExpressionEdit->setFocus();
}

void TFormDefineAndViewNonLinearSensor::KeyPadButtonClick(QPushButton* Sender) {
  InsertIntoExpression(Sender->text().toStdString());
}

void TFormDefineAndViewNonLinearSensor::ButtonAddFunctionClick() {
  InsertIntoExpression(FunctionsCombo->currentText().toStdString());
}

// Removes the curve at once, so that an old plot never stands beside a new formula, and pushes the
// drawing back by a full pause. Starting a running timer restarts it.
void TFormDefineAndViewNonLinearSensor::ExpressionEditChange() {
  LastEdit = Now();
  Series1->Clear();
  Chart1->Refresh();
  Timer1->start();
}

void TFormDefineAndViewNonLinearSensor::Timer1Timer() {
  if (Now() - LastEdit <= 1.0) return;
  // Stopped before drawing, so each pause gives one plot; the next change of the text starts the
  // timer again.
  Timer1->stop();
  std::string error;
  DrawCalibFunction(Function(), error);  // an invalid expression leaves the chart empty
}

// Cleans up the text before validating it: "2,5 * X" becomes "2.5*X". If validation fails, a
// message is shown and the dialog stays open with the cleaned text.
void TFormDefineAndViewNonLinearSensor::ButtonOKClick() {
  std::string text = Function();
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  std::replace(text.begin(), text.end(), ',', '.');
  // Setting the text triggers the change handler, which starts the timer again. That is why the
  // timer is stopped further down, after the validation, and not at the top.
  if (text != Function()) ExpressionEdit->setText(QString::fromStdString(text));
  std::string error;
  ValidateCalibFunction(text, error);
  if (!error.empty()) {
    UiPrompt().Tell("Error in entered expression.\r\r" + error, TPromptKind::Error);
    return;
  }
  accepted_ = true;
  Timer1->stop();
  accept();
}

void TFormDefineAndViewNonLinearSensor::ButtonCancelClick() {
  // Keeps the timer from drawing into a dialog that has been closed.
  Timer1->stop();
  reject();
}

// Remembers the marked range when the edit loses the focus, with a start of -1 for none, and
// forgets it when the focus returns and the live selection counts again. The event is always
// passed on, so the edit still handles it.
bool TFormDefineAndViewNonLinearSensor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ExpressionEdit) {
    if (event->type() == QEvent::FocusOut) {
      savedStart_ = ExpressionEdit->hasSelectedText() ? ExpressionEdit->selectionStart() : -1;
      savedLength_ = ExpressionEdit->selectedText().length();
    } else if (event->type() == QEvent::FocusIn) {
      savedStart_ = -1;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TFormDefineAndViewNonLinearSensor::keyPressEvent(QKeyEvent* event) {
  // QDialog would reject on Escape by itself; going through the Cancel handler stops the timer as
  // well.
  if (event->key() == Qt::Key_Escape) {
    ButtonCancelClick();
    return;
  }
  QDialog::keyPressEvent(event);
}
