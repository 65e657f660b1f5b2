/*
 * Builds the dialog that adds or edits one output rule and turns its fields into a record in the
 * rule list. The choices cascade: the board gives the control methods, the method gives the
 * elements, and the element gives the channels or bits, with each step refilling the next box and
 * calling its handler directly. The start and stop halves share their code through a flag. OK
 * collects all fields with Input(), lets WriteOutputRule check and convert them into a separate
 * record, and stores that only on success. LoadRule goes the other way and must follow the same
 * cascade order.
 */
#include "acquisition/forms/form_output_rule_editor.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/forms/dialog_keys.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The first item added to an empty box becomes current, so a box made with items starts at index 0
// and one made without starts at -1.
QComboBox* Combo(QWidget* Parent, const char* Name, const QStringList& Items = {}) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(Name);
  c->addItems(Items);
  return c;
}

QLineEdit* Edit(QWidget* Parent, const char* Name, const char* Text) {
  auto* e = new QLineEdit(QString::fromLatin1(Text), Parent);
  e->setObjectName(Name);
  return e;
}

// Signals stay blocked while the list is replaced, so no change handler sees a half-filled box.
// The price is that nothing downstream refreshes by itself: the caller has to set the index it
// wants and call the dependent handler.
void Fill(QComboBox* Box, const std::vector<std::string>& Items) {
  const QSignalBlocker block(Box);
  Box->clear();
  for (const auto& i : Items) Box->addItem(QString::fromStdString(i));
}

// A caption in column 0 of a grid row, named as the field's buddy so the checks name the field.
QLabel* Row(QGridLayout* Grid, int RowNo, const char* Caption, QWidget* Field,
            QWidget* Extra = nullptr) {
  // The grid must already be installed on its group box, because the label takes its parent from
  // it.
  auto* label = new QLabel(QString::fromLatin1(Caption), Grid->parentWidget());
  // ShowRow and the caption width calculation also find captions through this buddy; without it a
  // caption would stay on screen when its field is hidden.
  label->setBuddy(Field);
  Grid->addWidget(label, RowNo, 0);
  Grid->addWidget(Field, RowNo, 1);
  if (Extra) Grid->addWidget(Extra, RowNo, 2);
  return label;
}

// The position in these lists is what counts, not the text: TypeChange tests for 0 and 1,
// TimeModeChange for 2, and Input() passes on the bare indexes. Reordering or inserting entries
// changes what a choice does.
const QStringList kConditionTypes{"Specified Time", "Controlled by Input Channels"};
const QStringList kTimeModes{"Sec. After Start Sampling", "Sec. Before End Sampling",
                             "After End Sampling"};
const QStringList kExceed{"Get Lower Than", "Get Higher Than"};
// Item 0 is only the initial text; ChannelChange rewrites it to suit the selected input channel.
const QStringList kUnits{"Volt", "Unit"};

}  // namespace

// The order here matters: create the controls, fill the lists, connect the signals, then run the
// handlers once by hand. Filling before connecting keeps handlers from running while some controls
// are not yet set up.
TFormDataAcqAddOutputRule::TFormDataAcqAddOutputRule(const TBoardArray& Board,
                                                     const TChannelsArray& Channels,
                                                     TOutputRulePumpCtrlArray& Rules,
                                                     std::int32_t RuleRows, QWidget* Parent)
    : QDialog(Parent), board_(Board), channels_(Channels), rules_(Rules) {
  MoveFocusOnEnter(this);
  setObjectName("FormDataAcqAddOutputRule");
  setWindowTitle("Add Output Rule...");
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint);

  auto* top = new QVBoxLayout(this);
  // The dialog follows its layout's size hint, so it shrinks and grows as ShowRow hides and shows
  // rows.
  top->setSizeConstraint(QLayout::SetFixedSize);

  auto* options = new QGroupBox("Rule Options", this);
  options->setObjectName("GroupBoxRuleOptions");
  auto* og = new QGridLayout(options);
  EditRuleName = Edit(options, "EditRuleName", "");
  // The proposed name counts from one: with 3 existing rows it reads "Rule No. 4". It is only a
  // suggestion and is not checked for duplicates here.
  EditRuleName->setText("Rule No. " + QString::number(RuleRows + 1));
  ComboBoxRuleType = Combo(options, "ComboBoxRuleType", {kRuleTypeControlExternalEquipment});
  ComboBoxOutputBoard = Combo(options, "ComboBoxOutputBoard");
  ComboBoxControlMethod = Combo(options, "ComboBoxControlMethod");
  ComboBoxOutputElementNo = Combo(options, "ComboBoxOutputElementNo");
  ComboBoxOutputChannel = Combo(options, "ComboBoxOutputChannel");
  ComboBoxOutputBitNo = Combo(options, "ComboBoxOutputBitNo");
  EditSetValueAtStart = Edit(options, "EditSetValueAtStart", "1");
  EditSetValueAtStop = Edit(options, "EditSetValueAtStop", "0");
  LabelStartValueVolt = new QLabel("V", options);
  LabelStopValueVolt = new QLabel("V", options);
  Row(og, 0, "Rule Name:", EditRuleName);
  Row(og, 1, "Rule Type:", ComboBoxRuleType);
  Row(og, 2, "Output Board:", ComboBoxOutputBoard);
  Row(og, 3, "Control Method:", ComboBoxControlMethod);
  Row(og, 4, "Element No.:", ComboBoxOutputElementNo);
  Row(og, 5, "Output Channel:", ComboBoxOutputChannel);
  Row(og, 6, "Bit No.:", ComboBoxOutputBitNo);
  Row(og, 7, "Value to Start:", EditSetValueAtStart, LabelStartValueVolt);
  Row(og, 8, "Value to Stop:", EditSetValueAtStop, LabelStopValueVolt);
  og->setColumnMinimumWidth(1, 240);
  top->addWidget(options);

  // Collected so that all three groups can be given the same column widths once every caption
  // exists.
  std::vector<QGridLayout*> grids{og};
  // Builds one condition group. The control pointers come in by reference because the lambda
  // assigns the dialog's members through them; start only selects the object names, the defaults
  // and the extra time mode.
  auto side = [this, top, &grids](const char* caption, bool start, QComboBox*& type,
                                  QLineEdit*& time, QComboBox*& mode, QComboBox*& channel,
                                  QComboBox*& exceed, QLineEdit*& value, QComboBox*& unit,
                                  QLineEdit*& filter) {
    auto* box = new QGroupBox(caption, this);
    box->setObjectName(start ? "GroupBoxStartEquipment" : "GroupBoxStopEquipment");
    auto* g = new QGridLayout(box);
    type = Combo(box, start ? "ComboBoxPumpStartType" : "ComboBoxPumpStopType", kConditionTypes);
    // Channel control is the default. Nothing is connected yet, so the rows are not adapted until
    // TypeChange runs at the end of the constructor.
    type->setCurrentIndex(1);
    time = Edit(box, start ? "EditPumpStartTime" : "EditPumpStopTime", "0");
    QStringList modes = kTimeModes;
    // Only the stop side can be timed from the start of the equipment. It is appended as index 3,
    // so indexes 0 to 2 mean the same on both sides.
    if (!start) modes << "Sec. After Start Equipment";
    mode = Combo(box, start ? "ComboBoxPumpStartTimeMode" : "ComboBoxPumpStopTimeMode", modes);
    channel = Combo(box, start ? "ComboBoxPumpStartChannel" : "ComboBoxPumpStopChannel");
    exceed = Combo(box, start ? "ComboBoxPumpStartChannelExceed" : "ComboBoxPumpStopChannelExceed",
                   kExceed);
    // The defaults are opposites: start when the input gets higher than the value, stop when it
    // gets lower.
    exceed->setCurrentIndex(start ? 1 : 0);
    value = Edit(box, start ? "EditPumpStartChannelValue" : "EditPumpStopChannelValue", "0");
    unit =
        Combo(box, start ? "ComboBoxPumpStartChannelUnit" : "ComboBoxPumpStopChannelUnit", kUnits);
    filter = Edit(box, start ? "EditStartPumpFilterLength" : "EditStopPumpFilterLength", "1");
    Row(g, 0, "Control Type:", type);
    Row(g, 1, "Time [s]:", time);
    Row(g, 2, "Time Mode:", mode);
    Row(g, 3, "Input Channel:", channel);
    Row(g, 4, "Condition:", exceed);
    Row(g, 5, "Value:", value);
    Row(g, 6, "Unit:", unit);
    Row(g, 7, "Use Average Value over [Samples]:", filter);
    g->setColumnMinimumWidth(1, 240);
    top->addWidget(box);
    grids.push_back(g);
  };
  side("Start Equipment", true, ComboBoxPumpStartType, EditPumpStartTime, ComboBoxPumpStartTimeMode,
       ComboBoxPumpStartChannel, ComboBoxPumpStartChannelExceed, EditPumpStartChannelValue,
       ComboBoxPumpStartChannelUnit, EditStartPumpFilterLength);
  side("Stop Equipment", false, ComboBoxPumpStopType, EditPumpStopTime, ComboBoxPumpStopTimeMode,
       ComboBoxPumpStopChannel, ComboBoxPumpStopChannelExceed, EditPumpStopChannelValue,
       ComboBoxPumpStopChannelUnit, EditStopPumpFilterLength);

  // One caption column width for the three groups, so their fields line up.
  int captions = 0;
  // Only captions have a buddy, so the "V" labels do not count towards the width.
  for (QLabel* l : findChildren<QLabel*>())
    if (l->buddy()) captions = std::max(captions, l->sizeHint().width());
  for (QGridLayout* g : grids) {
    g->setColumnMinimumWidth(0, captions);
    // Column 2 is reserved in every group, although only the rule options have "V" labels. The
    // field columns therefore stay aligned, also when those labels are hidden.
    g->setColumnMinimumWidth(2, LabelStartValueVolt->sizeHint().width());
  }

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonCancel = new QPushButton("Cancel", this);
  ButtonCancel->setObjectName("ButtonCancel");
  for (QPushButton* b : {ButtonOK, ButtonCancel}) {
    b->setAutoDefault(false);  // Enter moves on; it never presses a button by itself
    buttons->addWidget(b);
  }
  top->addLayout(buttons);

  // Lists of the working copies.
  Fill(ComboBoxPumpStartChannel, OutputRuleInputChannelItems(channels_));
  Fill(ComboBoxPumpStopChannel, OutputRuleInputChannelItems(channels_));
  // With no channels the index is -1, which ChannelChange and Input() both accept as no selection.
  ComboBoxPumpStartChannel->setCurrentIndex(channels_.empty() ? -1 : 0);
  ComboBoxPumpStopChannel->setCurrentIndex(channels_.empty() ? -1 : 0);
  Fill(ComboBoxOutputBoard, OutputRuleBoardItems(board_));
  ComboBoxOutputBoard->setCurrentIndex(board_.empty() ? -1 : 0);

  using CB = QComboBox;
  // The handlers ignore the signal's index and read the boxes themselves, which is why they can
  // also be called directly, as the constructor and LoadRule do.
  connect(ComboBoxOutputBoard, &CB::currentIndexChanged, this,
          [this] { ComboBoxOutputBoardChange(); });
  connect(ComboBoxControlMethod, &CB::currentIndexChanged, this,
          [this] { ComboBoxControlMethodChange(); });
  connect(ComboBoxOutputElementNo, &CB::currentIndexChanged, this,
          [this] { ComboBoxOutputElementNoChange(); });
  connect(ComboBoxOutputBitNo, &CB::currentIndexChanged, this,
          [this] { ComboBoxOutputBitNoChange(); });
  connect(ComboBoxPumpStartType, &CB::currentIndexChanged, this,
          [this] { ComboBoxPumpStartTypeChange(); });
  connect(ComboBoxPumpStopType, &CB::currentIndexChanged, this,
          [this] { ComboBoxPumpStopTypeChange(); });
  connect(ComboBoxPumpStartTimeMode, &CB::currentIndexChanged, this,
          [this] { ComboBoxPumpStartTimeModeChange(); });
  connect(ComboBoxPumpStopTimeMode, &CB::currentIndexChanged, this,
          [this] { ComboBoxPumpStopTimeModeChange(); });
  connect(ComboBoxPumpStartChannel, &CB::currentIndexChanged, this,
          [this] { ComboBoxPumpStartChannelChange(); });
  connect(ComboBoxPumpStopChannel, &CB::currentIndexChanged, this,
          [this] { ComboBoxPumpStopChannelChange(); });
  // These two go through ValueExit because their permitted range depends on the control method and
  // bit choice at the moment the field is left.
  for (QLineEdit* e : {EditSetValueAtStart, EditSetValueAtStop})
    connect(e, &QLineEdit::editingFinished, this, [this, e] { ValueExit(e); });
  for (QLineEdit* e :
       {EditPumpStartTime, EditPumpStopTime, EditPumpStartChannelValue, EditPumpStopChannelValue})
    connect(e, &QLineEdit::editingFinished, this,
            [e] { ValidateFloatEdit(e, false, false, false, false, false, 0, 0); });
  // The filter length is a number of samples, so it is checked as an integer, unlike the times and
  // thresholds above.
  for (QLineEdit* e : {EditStartPumpFilterLength, EditStopPumpFilterLength})
    connect(e, &QLineEdit::editingFinished, this,
            [e] { ValidateIntegerEdit(e, false, true, false, false, false, 0, 0); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

  // This one call also runs the method and element handlers through the cascade, so they are not
  // called here. The start and stop handlers do not call each other and each need their own call.
  ComboBoxOutputBoardChange();
  ComboBoxPumpStartTypeChange();
  ComboBoxPumpStopTypeChange();
  ComboBoxPumpStartTimeModeChange();
  ComboBoxPumpStopTimeModeChange();
  ComboBoxPumpStartChannelChange();
  ComboBoxPumpStopChannelChange();
}

// The edits are deleted later, by the base class destructor, when this class's own part is already
// gone. An editingFinished arriving then would run a handler on a dialog that is no longer whole,
// so this has to happen here.
TFormDataAcqAddOutputRule::~TFormDataAcqAddOutputRule() { DetachEditExits(this); }

// Hides or shows a field together with the caption whose buddy it is. A widget in column 2 is not
// touched, so the "V" labels are switched separately in ComboBoxControlMethodChange.
void TFormDataAcqAddOutputRule::ShowRow(QWidget* Field, bool Visible) {
  Field->setVisible(Visible);
  for (QLabel* l : findChildren<QLabel*>())
    if (l->buddy() == Field) l->setVisible(Visible);
}

// Top of the cascade: refills the methods for the chosen board, then carries on with the method
// handler. Without a valid board the method list ends up empty, and the later steps clear or hide
// what depends on it.
void TFormDataAcqAddOutputRule::ComboBoxOutputBoardChange() {
  const int b = ComboBoxOutputBoard->currentIndex();
  std::vector<std::string> methods;
  if (b >= 0 && static_cast<std::size_t>(b) < board_.size())
    methods = OutputRuleMethodItems(board_[b]);
  Fill(ComboBoxControlMethod, methods);
  {
    const QSignalBlocker block(ComboBoxControlMethod);
    // Selects the last method: with two methods that is index 1, with none it is -1. The signal is
    // blocked because the handler is called directly below and would otherwise run twice.
    ComboBoxControlMethod->setCurrentIndex(ComboBoxControlMethod->count() - 1);
  }
  ComboBoxControlMethodChange();
}

// Works on the item's text, since a method's position depends on the board. OutputRuleMethodItems
// must therefore deliver exactly "Analog" or "Digital"; with any other text, or an empty box, both
// flags are false, the channel and bit rows are hidden and the element list is emptied.
void TFormDataAcqAddOutputRule::ComboBoxControlMethodChange() {
  const bool analog = ComboBoxControlMethod->currentText() == "Analog";
  const bool digital = ComboBoxControlMethod->currentText() == "Digital";
  ShowRow(ComboBoxOutputChannel, analog);
  LabelStartValueVolt->setVisible(analog);
  LabelStopValueVolt->setVisible(analog);
  ShowRow(ComboBoxOutputBitNo, digital);
  const int b = ComboBoxOutputBoard->currentIndex();
  std::vector<std::string> elements;
  // The test for a negative index has to come before the cast, which would turn -1 into a huge
  // unsigned number.
  if ((analog || digital) && b >= 0 && static_cast<std::size_t>(b) < board_.size())
    elements = OutputRuleElementItems(board_[b], analog);
  Fill(ComboBoxOutputElementNo, elements);
  {
    const QSignalBlocker block(ComboBoxOutputElementNo);
    ComboBoxOutputElementNo->setCurrentIndex(elements.empty() ? -1 : 0);
  }
  // The values are checked against the bit list of the previous choice before it is refilled.
  if (digital) CheckValues();
  // Must come after the new element has been selected, since the channel or bit list is built from
  // that index.
  ComboBoxOutputElementNoChange();
}

// Last step of the cascade. Only the list belonging to the current method is refilled; the other
// one keeps its old entries behind its hidden row. The element index may be -1 here and is passed
// on as it is.
void TFormDataAcqAddOutputRule::ComboBoxOutputElementNoChange() {
  const int b = ComboBoxOutputBoard->currentIndex();
  const int e = ComboBoxOutputElementNo->currentIndex();
  const bool valid = b >= 0 && static_cast<std::size_t>(b) < board_.size();
  const QString method = ComboBoxControlMethod->currentText();
  if (method == "Analog") {
    Fill(ComboBoxOutputChannel,
         valid ? OutputRuleChannelItems(board_[b], e) : std::vector<std::string>{});
    const QSignalBlocker block(ComboBoxOutputChannel);
    ComboBoxOutputChannel->setCurrentIndex(ComboBoxOutputChannel->count() > 0 ? 0 : -1);
  } else if (method == "Digital") {
    // Item 0 stands for all bits together and the single bits follow it, so the number of bits is
    // the item count minus one. The fallback keeps item 0 present even without a valid board.
    Fill(ComboBoxOutputBitNo,
         valid ? OutputRuleBitItems(board_[b], e) : std::vector<std::string>{" All Bits"});
    const QSignalBlocker block1(ComboBoxOutputBitNo), block2(ComboBoxOutputChannel);
    ComboBoxOutputBitNo->setCurrentIndex(0);
    ComboBoxOutputChannel->setCurrentIndex(ComboBoxOutputChannel->count() > 0 ? 0 : -1);
  }
  bitItem_ = ComboBoxOutputBitNo->currentIndex();
  bitItems_ = ComboBoxOutputBitNo->count();
}

// The permitted values depend on the bit choice: 200 is in range for all bits of an 8-bit element,
// but a single bit takes only 0 or 1. Values entered earlier are therefore checked again.
void TFormDataAcqAddOutputRule::ComboBoxOutputBitNoChange() {
  bitItem_ = ComboBoxOutputBitNo->currentIndex();
  bitItems_ = ComboBoxOutputBitNo->count();
  CheckValues();
}

// Start and stop value are handed over as a pair, together with the bit choice and the item count,
// and both texts are then written back to their fields.
void TFormDataAcqAddOutputRule::CheckValues() {
  std::string start = EditText(EditSetValueAtStart), stop = EditText(EditSetValueAtStop);
  CorrectDigitalValues(start, stop, ComboBoxOutputBitNo->currentIndex(),
                       ComboBoxOutputBitNo->count());
  SetEditText(EditSetValueAtStart, start);
  SetEditText(EditSetValueAtStop, stop);
}

// Checks one value field when it is left: as an integer with a range for digital output, otherwise
// as a floating-point number.
void TFormDataAcqAddOutputRule::ValueExit(QLineEdit* E) {
  if (ComboBoxControlMethod->currentText() == "Digital") {
    // Item 0 is not a bit, hence the minus one. With 9 items b is 8 and all bits together allow 0
    // to 255; any single bit allows 0 to 1. The 64-bit shift and the clamp to 31 keep the largest
    // result at 2147483647, which still fits the 32-bit type. A list holding only item 0 gives a
    // maximum of 0.
    const std::int32_t b = ComboBoxOutputBitNo->count() - 1;
    const std::int32_t max =
        ComboBoxOutputBitNo->currentIndex() == 0
            ? static_cast<std::int32_t>((std::int64_t{1} << std::clamp(b, 0, 31)) - 1)
            : 1;
    ValidateIntegerEdit(E, false, true, true, true, true, 0, max);
  } else {
    ValidateFloatEdit(E, false, false, false, false, false, 0, 0);
  }
}

// Shows either the time rows or the channel rows of one side; with no type selected both sets are
// hidden. Hidden fields keep their contents, so switching back and forth loses nothing, and
// Input() still reads them.
void TFormDataAcqAddOutputRule::TypeChange(bool Start) {
  QComboBox* type = Start ? ComboBoxPumpStartType : ComboBoxPumpStopType;
  const bool time = type->currentIndex() == 0;
  const bool channel = type->currentIndex() == 1;
  ShowRow(Start ? EditPumpStartTime : EditPumpStopTime, time);
  ShowRow(Start ? ComboBoxPumpStartTimeMode : ComboBoxPumpStopTimeMode, time);
  for (QWidget* w :
       {static_cast<QWidget*>(Start ? ComboBoxPumpStartChannel : ComboBoxPumpStopChannel),
        static_cast<QWidget*>(Start ? ComboBoxPumpStartChannelExceed
                                    : ComboBoxPumpStopChannelExceed),
        static_cast<QWidget*>(Start ? EditPumpStartChannelValue : EditPumpStopChannelValue),
        static_cast<QWidget*>(Start ? ComboBoxPumpStartChannelUnit : ComboBoxPumpStopChannelUnit),
        static_cast<QWidget*>(Start ? EditStartPumpFilterLength : EditStopPumpFilterLength)})
    ShowRow(w, channel);
}

void TFormDataAcqAddOutputRule::TimeModeChange(bool Start) {
  // Mode 2, "After End Sampling", takes no number of seconds. The field is only disabled, and its
  // text is kept.
  QComboBox* mode = Start ? ComboBoxPumpStartTimeMode : ComboBoxPumpStopTimeMode;
  (Start ? EditPumpStartTime : EditPumpStopTime)->setEnabled(mode->currentIndex() != 2);
}

// Renames the first unit to match what the selected channel measures. Only the text changes, not
// the index, so the user's unit choice survives a change of channel.
void TFormDataAcqAddOutputRule::ChannelChange(bool Start) {
  QComboBox* channel = Start ? ComboBoxPumpStartChannel : ComboBoxPumpStopChannel;
  QComboBox* unit = Start ? ComboBoxPumpStartChannelUnit : ComboBoxPumpStopChannelUnit;
  const int c = channel->currentIndex();
  // The range tests must stay in front, since they guard the access to channels_ when nothing is
  // selected.
  const bool current =
      c >= 0 && static_cast<std::size_t>(c) < channels_.size() && channels_[c].MeasType != 0;
  unit->setItemText(0, current ? "Amps" : "Volt");
}

void TFormDataAcqAddOutputRule::ComboBoxPumpStartTypeChange() { TypeChange(true); }
void TFormDataAcqAddOutputRule::ComboBoxPumpStopTypeChange() { TypeChange(false); }
void TFormDataAcqAddOutputRule::ComboBoxPumpStartTimeModeChange() { TimeModeChange(true); }
void TFormDataAcqAddOutputRule::ComboBoxPumpStopTimeModeChange() { TimeModeChange(false); }
void TFormDataAcqAddOutputRule::ComboBoxPumpStartChannelChange() { ChannelChange(true); }
void TFormDataAcqAddOutputRule::ComboBoxPumpStopChannelChange() { ChannelChange(false); }

// Takes a snapshot of the controls without checking anything: numbers stay as text and selections
// as indexes, with -1 for none. Fields of hidden rows are included, so the receiver has to decide
// by method and control type which ones apply.
TOutputRuleEditorInput TFormDataAcqAddOutputRule::Input() const {
  TOutputRuleEditorInput in;
  in.RuleName = EditText(EditRuleName);
  in.RuleType = ComboBoxRuleType->currentIndex();
  in.Board = ComboBoxOutputBoard->currentIndex();
  // Passed as text because the same method can sit at different positions for different boards.
  in.Method = ComboBoxControlMethod->currentText().toStdString();
  in.Element = ComboBoxOutputElementNo->currentIndex();
  in.Channel = ComboBoxOutputChannel->currentIndex();
  in.BitItem = ComboBoxOutputBitNo->currentIndex();
  // The count goes along with the index because the number of bits, and so the largest value for
  // all bits, can only be worked out from it.
  in.BitItems = ComboBoxOutputBitNo->count();
  in.StartValue = EditText(EditSetValueAtStart);
  in.StopValue = EditText(EditSetValueAtStop);
  auto side = [](TOutputRuleEditorSide& s, QComboBox* type, QLineEdit* time, QComboBox* mode,
                 QComboBox* channel, QComboBox* exceed, QLineEdit* value, QComboBox* unit,
                 QLineEdit* filter) {
    s.CtrlMethod = type->currentIndex();
    s.Time = EditText(time);
    s.TimeMode = mode->currentIndex();
    s.InpChannel = channel->currentIndex();
    s.Exceed = exceed->currentIndex();
    s.Threshold = EditText(value);
    s.Unit = unit->currentIndex();
    s.FilterLength = EditText(filter);
  };
  side(in.Start, ComboBoxPumpStartType, EditPumpStartTime, ComboBoxPumpStartTimeMode,
       ComboBoxPumpStartChannel, ComboBoxPumpStartChannelExceed, EditPumpStartChannelValue,
       ComboBoxPumpStartChannelUnit, EditStartPumpFilterLength);
  side(in.Stop, ComboBoxPumpStopType, EditPumpStopTime, ComboBoxPumpStopTimeMode,
       ComboBoxPumpStopChannel, ComboBoxPumpStopChannelExceed, EditPumpStopChannelValue,
       ComboBoxPumpStopChannelUnit, EditStopPumpFilterLength);
  return in;
}

// Fills the dialog from an existing rule. All the boxes with handlers stay blocked to the end, and
// each handler is called by hand at the right moment. The blockers inside Fill and the handlers
// restore the previous state, which here is blocked, so they do not lift this one early.
void TFormDataAcqAddOutputRule::LoadRule(const TOutputRulePumpCtrlRecord& r) {
  const QSignalBlocker blocks[] = {
      QSignalBlocker(ComboBoxOutputBoard),      QSignalBlocker(ComboBoxControlMethod),
      QSignalBlocker(ComboBoxOutputElementNo),  QSignalBlocker(ComboBoxOutputChannel),
      QSignalBlocker(ComboBoxOutputBitNo),      QSignalBlocker(ComboBoxPumpStartType),
      QSignalBlocker(ComboBoxPumpStopType),     QSignalBlocker(ComboBoxPumpStartTimeMode),
      QSignalBlocker(ComboBoxPumpStopTimeMode), QSignalBlocker(ComboBoxPumpStartChannel),
      QSignalBlocker(ComboBoxPumpStopChannel)};
  const TOutputRuleEditorInput in = OutputRuleEditorInputOf(r, board_);
  EditRuleName->setText(QString::fromStdString(in.RuleName));
  // From here the order is fixed: board, method, element, then channel or bit. Every handler
  // refills the lists below it and resets their selection, so a lower index set too soon would be
  // lost.
  ComboBoxOutputBoard->setCurrentIndex(in.Board);
  ComboBoxOutputBoardChange();
  // A method the board does not offer gives -1 from findText, and the handler then treats it as no
  // method.
  ComboBoxControlMethod->setCurrentIndex(
      ComboBoxControlMethod->findText(QString::fromStdString(in.Method)));
  ComboBoxControlMethodChange();
  ComboBoxOutputElementNo->setCurrentIndex(in.Element);
  ComboBoxOutputElementNoChange();
  // Control method 0 is analog and uses the channel box; otherwise the bit box holds the choice.
  if (r.OutputCtrlMethod == 0)
    ComboBoxOutputChannel->setCurrentIndex(in.Channel);
  else
    ComboBoxOutputBitNo->setCurrentIndex(in.BitItem);
  bitItem_ = ComboBoxOutputBitNo->currentIndex();
  // The values come after the cascade because ComboBoxControlMethodChange can run CheckValues,
  // which rewrites these fields against a bit list that does not yet belong to this rule.
  EditSetValueAtStart->setText(QString::fromStdString(in.StartValue));
  EditSetValueAtStop->setText(QString::fromStdString(in.StopValue));
  // Loads one side. The handlers are called after their box is set, as the blocked signals will
  // not do it, so the visible rows, the time field's enabled state and the unit text match the
  // loaded rule.
  auto side = [this](const TOutputRuleEditorSide& s, bool start) {
    QComboBox* type = start ? ComboBoxPumpStartType : ComboBoxPumpStopType;
    type->setCurrentIndex(s.CtrlMethod);
    TypeChange(start);
    (start ? ComboBoxPumpStartTimeMode : ComboBoxPumpStopTimeMode)->setCurrentIndex(s.TimeMode);
    TimeModeChange(start);
    (start ? EditPumpStartTime : EditPumpStopTime)->setText(QString::fromStdString(s.Time));
    (start ? ComboBoxPumpStartChannel : ComboBoxPumpStopChannel)->setCurrentIndex(s.InpChannel);
    ChannelChange(start);
    (start ? ComboBoxPumpStartChannelExceed : ComboBoxPumpStopChannelExceed)
        ->setCurrentIndex(s.Exceed);
    (start ? EditPumpStartChannelValue : EditPumpStopChannelValue)
        ->setText(QString::fromStdString(s.Threshold));
    (start ? ComboBoxPumpStartChannelUnit : ComboBoxPumpStopChannelUnit)->setCurrentIndex(s.Unit);
    (start ? EditStartPumpFilterLength : EditStopPumpFilterLength)
        ->setText(QString::fromStdString(s.FilterLength));
  };
  side(in.Start, true);
  side(in.Stop, false);
}

// Finds the edit that a refusal refers to, so that the focus can be put there. Fields without an
// edit of their own give nullptr, which the caller has to test for.
QLineEdit* TFormDataAcqAddOutputRule::EditOf(TOutputRuleField F) const {
  switch (F) {
    case TOutputRuleField::StartValue:
      return EditSetValueAtStart;
    case TOutputRuleField::StopValue:
      return EditSetValueAtStop;
    case TOutputRuleField::StartTime:
      return EditPumpStartTime;
    case TOutputRuleField::StartThreshold:
      return EditPumpStartChannelValue;
    case TOutputRuleField::StopTime:
      return EditPumpStopTime;
    case TOutputRuleField::StopThreshold:
      return EditPumpStopChannelValue;
    case TOutputRuleField::StartFilterLength:
      return EditStartPumpFilterLength;
    case TOutputRuleField::StopFilterLength:
      return EditStopPumpFilterLength;
    default:
      return nullptr;
  }
}

// Returns true only when the rule was stored and the dialog accepted. After a refusal the dialog
// stays open with the user's entries intact.
bool TFormDataAcqAddOutputRule::ButtonOKClick() {
  const TOutputRuleEditorInput in = Input();
  TOutputRuleRefusal refusal;
  // The target is a copy until every value has passed: a refusal leaves the list as it was.
  TOutputRulePumpCtrlRecord target;
  // Mode 0 replaces the rule at EditIndex; any other mode appends a new one.
  const bool edit = Mode == 0;
  if (edit) {
    // Catches a negative index and one past the end, including any index into an empty list,
    // before rules_ is read.
    if (EditIndex < 0 || static_cast<std::size_t>(EditIndex) >= rules_.size()) {
      ShowErrorMessage("You must select one output rule to edit");
      return false;
    }
    // Starting from the existing record means that whatever WriteOutputRule does not set keeps its
    // present value.
    target = rules_[EditIndex];
  }
  if (!WriteOutputRule(in, board_, channels_, target, refusal)) {
    // For a refusal that concerns a selection rather than an edit, only the message is shown.
    if (QLineEdit* e = EditOf(refusal.Field)) e->setFocus();
    ShowErrorMessage(refusal.Message);
    return false;
  }
  if (edit)
    rules_[EditIndex] = std::move(target);
  else
    rules_.push_back(std::move(target));
  // Comes after the list has been changed, so code reacting to the accepted dialog already finds
  // the rule there.
  accept();
  return true;
}

// Escape cancels like the Cancel button, without storing anything, and the event is accepted so
// that it goes no further. Other keys keep the normal dialog handling.
void TFormDataAcqAddOutputRule::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Escape) {
    Event->accept();
    reject();
    return;
  }
  QDialog::keyPressEvent(Event);
}
