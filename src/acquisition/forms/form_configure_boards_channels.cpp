/*
 * Runs the dialog that edits boards and channels on a working copy, Model, which reaches the
 * caller's setup only through ApplyConfigureModel on Apply or Save. The pages are created once;
 * the grid rows in them are thrown away and built again from Model when boards or channels change.
 * A row's signal handler carries the row's index, writes the new value into Model and then shows
 * again what Model holds, so the row arrays have to stay parallel to Model.Board and
 * Model.Channels. Output rules, data files and delayed start are widgets of their own, kept in
 * step through the On... callbacks. Before anything is written, ReadyToWrite commits pending texts
 * and runs the leave check of the page shown.
 */
#include "acquisition/forms/form_configure_boards_channels.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "acquisition/forms/configure_rules_pages.h"
#include "acquisition/forms/form_calib_function.h"
#include "acquisition/forms/gauge_calibration_hook.h"
#include "presentation/edit_rules.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/qt_text.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Shared by the three type boxes of a board row (voltage input, current input and output), so the
// wording has to fit each of them.
constexpr const char* kConnectionHint =
    "If you use Single-Ended the return sides of all analog input channels are connected together "
    "to the low "
    "point of the devices analog input circuitry (amp low). Each channel shares the same ground. "
    "Use "
    "single-ended connections when you want to measure high-level signals, when noise is "
    "insignificant, when "
    "the source of the input is close to the device, and when all the input signals are referred "
    "to the same "
    "common ground."
    "If you use Differential each channel consists of one line that swings positive from a common "
    "mode voltage "
    "and one line that swings negative from the same common mode voltage. The resulting signal is "
    "the difference"
    " between the positive-going voltage and the negative-going voltage. Any common mode voltage "
    "is subtracted "
    "out."
    " Use differential connections when you want to measure low-level signals (less than 1 V), "
    "when you are "
    "using an A/D"
    " converter with high resolution (greater than 12 bits), when noise is a significant part of "
    "the signal, or "
    "when common-mode voltage exists.";

// The hints of the Wave Gauge and Meas. Offset boxes quote this caption word for word; a change
// here has to be repeated there.
constexpr const char* kMeasureCaption = "Measure Offset and Wave Gauge Calib. Coef.";

// TColor holds red in the lowest byte, then green, then blue: 0x00FF8000 gives red 0, green 128,
// blue 255. The unsigned cast keeps the shifts free of a sign, and the top byte is dropped.
QColor ToQColor(TColor c) {
  const auto u = static_cast<std::uint32_t>(c);
  return QColor(static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
                static_cast<int>((u >> 16) & 0xFF));
}

// The reverse of ToQColor, with the top byte left 0: red 255, green 128, blue 0 becomes
// 0x000080FF. The alpha of the QColor is lost.
TColor FromQColor(const QColor& c) {
  return static_cast<TColor>(static_cast<std::uint32_t>(c.red()) |
                             (static_cast<std::uint32_t>(c.green()) << 8) |
                             (static_cast<std::uint32_t>(c.blue()) << 16));
}

// Replaces the whole list and selects its entry. Signals are blocked because clear, addItem and
// setCurrentIndex each can change the current index, and a refill from Model must not look like a
// choice.
void FillCombo(QComboBox* Box, const TComboList& List) {
  const QSignalBlocker block(Box);
  Box->clear();
  for (const std::string& item : List.Items) Box->addItem(Q(item));
  // Has to follow the loop, as the index counts in the new items. A Selected of -1 leaves the box
  // with nothing chosen.
  Box->setCurrentIndex(List.Selected);
}

// A fresh rows widget with its grid in the scroll area; the former one goes with its rows.
QGridLayout* NewRows(QScrollArea* Area) {
  // takeWidget hands the ownership over, so the old rows have to be deleted here. deleteLater
  // waits for the event loop, which keeps a widget alive whose signal may still be running. The
  // callers must drop their pointers to the former rows, since these end with them.
  if (QWidget* old = Area->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  auto* rows = new QWidget;
  auto* grid = new QGridLayout(rows);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(2);
  // The scroll area owns the rows from here on, and the next NewRows gets them back through
  // takeWidget.
  Area->setWidget(rows);
  return grid;
}

// The captions take grid row 0, which is why the callers place item i in row i + 1. The position
// in Texts is the column number, so a column without a caption still needs its empty text.
void Captions(QGridLayout* Grid, const std::vector<const char*>& Texts) {
  for (std::size_t k = 0; k < Texts.size(); ++k) {
    auto* l = new QLabel(Texts[k]);
    l->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    Grid->addWidget(l, 0, static_cast<int>(k));
  }
}

// After the last column and below the last row: the space left over.
void Finish(QGridLayout* Grid, int Columns, int Rows) {
  // Columns is the first unused column. Row 0 holds the captions, so Rows items end in row Rows:
  // with 3 channels rows 0 to 3 are in use and row 4 takes the stretch. Without the stretch the
  // rows would spread out when the page is larger than they are.
  Grid->setColumnStretch(Columns, 1);
  Grid->setRowStretch(Rows + 1, 1);
}

// Widths are the layout widths of the columns, widened for the wider fonts of this platform.
int ColumnWidth(int DesignWidth) { return DesignWidth * 5 / 4; }

// The edit has no parent until the caller's addWidget adopts it. A null Hint leaves the edit
// without one.
QLineEdit* RowEdit(const std::string& Text, int Width, bool ReadOnly, const char* Hint) {
  auto* e = new QLineEdit(Q(Text));
  e->setReadOnly(ReadOnly);
  // Whole-number arithmetic: a Width of 33 becomes 33 * 5 / 4 = 41 pixels.
  e->setFixedWidth(ColumnWidth(Width));
  e->setCursorPosition(0);  // the start of a long text shows (a calibration's sign first)
  if (Hint) SetControlHint(e, Hint);
  return e;
}

// Unlike RowEdit the width is only a lower limit, as the box grows with its longest item. The box
// comes back empty; FillCombo gives it its list later.
QComboBox* RowCombo(int Width, const char* Hint) {
  auto* c = new QComboBox;
  c->setMinimumWidth(ColumnWidth(Width));
  c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  if (Hint) SetControlHint(c, Hint);
  return c;
}

// Tab order column by column, down each column.
void ChainColumns(const std::vector<std::vector<QWidget*>>& Columns) {
  // The last widget of one column leads to the first of the next: {A0, A1} and {B0, B1} give A0,
  // A1, B0, B1. setTabOrder needs both widgets in the same window, so this runs after the rows are
  // in their grid.
  QWidget* previous = nullptr;
  for (const auto& column : Columns)
    for (QWidget* w : column) {
      // A null entry is stepped over without breaking the chain, since previous keeps the last
      // real widget.
      if (!w) continue;
      if (previous) QWidget::setTabOrder(previous, w);
      previous = w;
    }
}

// A vector of QLineEdit* does not convert to a vector of QWidget*, although the pointers do; the
// elements are copied one by one.
template <typename T>
std::vector<QWidget*> Widgets(const std::vector<T*>& v) {
  return std::vector<QWidget*>(v.begin(), v.end());
}

// Only paints the button. The colour itself lives in the channel, so the caller has to store it as
// well.
void ShowColor(QToolButton* Shape, TColor Color) {
  Shape->setStyleSheet(QString("QToolButton { background-color: %1; border: 1px solid black; }")
                           .arg(ToQColor(Color).name()));
}

}  // namespace

// Keeps a reference to Window, which therefore has to outlive the dialog. No board or channel rows
// exist when the constructor ends: SetBoardsAndChannelsOptionsForm builds them, and DetectBoards
// must be set before that for the redetect button to come out enabled.
TFormDataAcqConfigureBoardsAndChannels::TFormDataAcqConfigureBoardsAndChannels(
    TAcquisitionSetup& Window, QWidget* Parent)
    : QDialog(Parent), window_(Window) {
  setObjectName("FormDataAcqConfigureBoardsAndChannels");
  setWindowTitle("Data Acquisition - Configure Boards & Channels");
  // Comes first, because the page widgets made below go into the layouts of the tab sheets created
  // here.
  BuildControls();
  // FormCreate: the working copies, the Boards page active.
  Model = MakeConfigureModel(Window);
  // The Output Rules, Multiple Data Files and Delayed Start pages edit the working copies.
  auto* rules = new TConfigureOutputRulesPage(Model.OutputRulesPumpControl, Model.Board,
                                              Model.Channels, Model.DAQManufacturer, {});
  TabSheetOutputRules->layout()->addWidget(rules);
  auto* files =
      new TConfigureDataFilesPage(Model.DataFileNames, Model.Channels, DataFileFormat == 1, {});
  TabSheet8->layout()->addWidget(files);
  auto* delayed = new TConfigureDelayedStartPage(Model.DelayedStartConfig, Model.Board);
  TabSheetDelayedStart->layout()->addWidget(delayed);
  // MoreOptionsChannels calls this at the end of each run, also when it refused the channel list,
  // so the file rows and the rule list follow Model.Channels either way. The captured widgets are
  // children of the tab sheets and live as long as these.
  OnChannelRowsRebuilt = [this, rules, files] {
    files->SetMultipleFiles(DataFileFormat == 1);
    files->RebuildRows();
    rules->UpdateCheckListBoxFromOutputRules();
  };
  // A new name changes no row count, so only the file rows are built again and the channel rows
  // with the focused edit stay.
  OnChannelNameChanged = [files](int) { files->RebuildRows(); };
  OnDelayedStartRebuild = [delayed] { delayed->MoreOptionsStartDelayTrigger(); };
  // A result of false keeps the user on the page, and stops Apply and Save while that page is
  // shown.
  LeaveDelayedStartPage = [delayed](QString& Error) { return delayed->Leave(Error); };
  PageControl1->setCurrentIndex(PageBoards);
  shownPage_ = PageBoards;
  // Called directly, because setCurrentIndex emits nothing when the page is already the current
  // one, and the handler ignores a change to shownPage_. Without it the calibration button would
  // show on the Boards page.
  PageControl1Change();
  // F1: the acquisition help at the page shown (or at the place of the focused control).
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  help->setObjectName("ShortcutHelp");
  connect(help, &QShortcut::activated, this, [this] { HelpClick(); });
}

// The object name of the page serves as the anchor in the help page, for example
// "#TabSheetFilters". Renaming a tab sheet therefore means renaming its anchor.
void TFormDataAcqConfigureBoardsAndChannels::HelpClick() {
  QWidget* page = PageControl1->currentWidget();
  ShowHelp(this, std::string(kAcquisitionHelpPage) + "#" +
                     (page ? page->objectName().toStdString() : std::string("boards")));
}

// Has to happen in this destructor: Model and the row arrays are members and are already gone when
// the base class deletes the child edits, so no exit handler may reach them from there.
TFormDataAcqConfigureBoardsAndChannels::~TFormDataAcqConfigureBoardsAndChannels() {
  DetachEditExits(this);
}

// Creates what lasts as long as the dialog: pages, buttons, the context menu and their
// connections. The rows are left to the MoreOptions methods. The order of the page calls fixes the
// tab indexes, which have to match PageBoards, PageChannelConfig and PageDelayedStart.
void TFormDataAcqConfigureBoardsAndChannels::BuildControls() {
  auto* top = new QVBoxLayout(this);
  PageControl1 = new QTabWidget;
  PageControl1->setObjectName("PageControl1");
  top->addWidget(PageControl1, 1);

  // Fills the two members passed by reference and returns the page's layout, so that the Boards
  // page can put its button below the scroll area. NewRows gives the area an empty grid at once.
  const auto scrollPage = [&](QWidget*& Page, QScrollArea*& Area, const char* Name,
                              const char* AreaName, const char* Caption) {
    Page = new QWidget;
    Page->setObjectName(Name);
    auto* l = new QVBoxLayout(Page);
    Area = new QScrollArea;
    Area->setObjectName(AreaName);
    Area->setWidgetResizable(true);
    l->addWidget(Area, 1);
    NewRows(Area);
    PageControl1->addTab(Page, Caption);
    return l;
  };
  const auto plainPage = [&](QWidget*& Page, const char* Name, const char* Caption) {
    Page = new QWidget;
    Page->setObjectName(Name);
    // A layout made with the page as its parent installs itself there; the constructor later
    // fetches it through layout() to add the page widget.
    new QVBoxLayout(Page);
    PageControl1->addTab(Page, Caption);
  };

  QVBoxLayout* boards =
      scrollPage(TabSheetBoards, ScrollBoxBoards, "TabSheetBoards", "ScrollBoxBoards", "Boards");
  ButtonRedetectBoards = new QPushButton("Redetect Boards");
  ButtonRedetectBoards->setObjectName("ButtonRedetectBoards");
  auto* redetect = new QHBoxLayout;
  redetect->addWidget(ButtonRedetectBoards);
  redetect->addStretch(1);
  boards->addLayout(redetect);
  scrollPage(TabSheetChannelAssignment, ScrollBoxChannelAssignment, "TabSheetChannelAssignment",
             "ScrollBoxChannelAssignment", "Channel Assignment");
  scrollPage(TabSheetChannelConfig, ScrollBoxChannelConfig, "TabSheetChannelConfig",
             "ScrollBoxChannelConfig", "Channel Configuration");
  plainPage(TabSheetOutputRules, "TabSheetOutputRules", "Output Rules");
  plainPage(TabSheet8, "TabSheet8", "Multiple Data Files");
  scrollPage(TabSheetFilters, ScrollBoxFilters, "TabSheetFilters", "ScrollBoxFilters",
             "Hardware Filtering");
  plainPage(TabSheetDelayedStart, "TabSheetDelayedStart", "Delayed Start");

  auto* buttons = new QHBoxLayout;
  // Push buttons in a QDialog are auto-default unless told otherwise. Enter in a channel edit
  // could then press one of them, and Apply would close the dialog in the middle of typing.
  const auto button = [&](const char* Name, const char* Caption) {
    auto* b = new QPushButton(Caption);
    b->setObjectName(Name);
    b->setAutoDefault(false);
    return b;
  };
  ButtonDefault = button("ButtonDefault", "Defaults");
  ButtonMeassureCalib = button("ButtonMeassureCalib", kMeasureCaption);
  SetControlHint(ButtonMeassureCalib,
                 "Click to calibrate wave gauges. Remember to check the wave gauges.");
  // The gauge calibration window works on the working channels; while it is open the dialog's
  // own controls are disabled (not the window itself, which would disable its child window).
  connect(ButtonMeassureCalib, &QPushButton::clicked, this, [this] {
    // Switches the direct children only, since a disabled widget disables what is inside it.
    // Children that are windows are left out, among them the calibration window, which has to stay
    // usable.
    const auto contents = [this](bool enabled) {
      for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isWindow()) w->setEnabled(enabled);
    };
    TGaugeCalibrationRequest request;
    // The address, not a copy: what the calibration window changes lands in the working channels,
    // and RebuildRows then shows it. Until the window closes, Model.Channels must stay in place.
    request.Channels = &Model.Channels;
    request.Boards = Model.Board;
    request.DAQManufacturer = Model.DAQManufacturer;
    request.RebuildRows = [this] { MoreOptionsChannels(); };
    request.OnClosed = [contents] { contents(true); };
    if (window_.Description.IncludeProjectTitle)
      request.ProjectTitle = window_.Description.ProjectTitle;
    if (window_.Description.IncludeTestDescription)
      request.TestDescription = window_.Description.TestDescription;
    // Asked before the controls are disabled, so the dialog stays usable after the message.
    if (!GaugeCalibrationHook()) {
      UiPrompt().Tell("The gauge calibration is not part of this program",
                      TPromptKind::Information);
      return;
    }
    // The controls go off before the hook runs. If it returns false they come back at once;
    // otherwise OnClosed enables them when the window closes. A hook that returns true and never
    // calls OnClosed would leave the dialog locked.
    contents(false);
    if (!GaugeCalibrationHook()(this, std::move(request))) contents(true);
  });
  ButtonSave = button("ButtonSave", "Save");
  ButtonApply = button("ButtonApply", "Apply");
  ButtonCancel = button("ButtonCancel", "Cancel");
  SetControlHint(ButtonSave, "Apply the settings and save the board settings for the next start");
  buttons->addWidget(ButtonDefault);
  buttons->addWidget(ButtonMeassureCalib);
  buttons->addStretch(1);
  buttons->addWidget(ButtonSave);
  buttons->addWidget(ButtonApply);
  buttons->addWidget(ButtonCancel);
  top->addLayout(buttons);

  // One menu serves the three check columns of all channels. Its entries hold no row of their own;
  // they read menuRow_ and menuColumn_ when clicked, which OpenCheckMenu has set just before.
  PopupMenuChannels = new QMenu(this);
  PopupMenuChannels->setObjectName("PopupMenuChannels");
  const struct {
    const char* menu;
    bool following;
  } groups[] = {{"This and following channels", true}, {"This and above channels", false}};
  const struct {
    const char* caption;
    TChannelCheckAction action;
  } actions[] = {{"Activate", TChannelCheckAction::Activate},
                 {"Deactivate", TChannelCheckAction::Deactivate},
                 {"Invert selection", TChannelCheckAction::Invert}};
  for (const auto& g : groups) {
    QMenu* sub = PopupMenuChannels->addMenu(g.menu);
    for (const auto& a : actions) {
      // Plain copies for the lambda: the two tables are local and no longer exist when the entry
      // is clicked.
      const bool following = g.following;
      const TChannelCheckAction action = a.action;
      connect(sub->addAction(a.caption), &QAction::triggered, this, [this, following, action] {
        ChannelCheckMenu(menuRow_, menuColumn_, action, following);
      });
    }
  }

  connect(ButtonApply, &QPushButton::clicked, this,
          &TFormDataAcqConfigureBoardsAndChannels::ButtonApplyClick);
  connect(ButtonSave, &QPushButton::clicked, this,
          &TFormDataAcqConfigureBoardsAndChannels::ButtonSaveClick);
  connect(ButtonCancel, &QPushButton::clicked, this,
          &TFormDataAcqConfigureBoardsAndChannels::ButtonCancelClick);
  connect(ButtonDefault, &QPushButton::clicked, this,
          &TFormDataAcqConfigureBoardsAndChannels::ButtonDefaultClick);
  connect(ButtonRedetectBoards, &QPushButton::clicked, this,
          &TFormDataAcqConfigureBoardsAndChannels::ButtonRedetectBoardsClick);
  // currentChanged comes when the new page is already showing, so the check of the page being left
  // runs afterwards and a refusal has to switch back. Example: the Boards page refuses a click on
  // Hardware Filtering; the index returns to Boards, with signals blocked so that this counts as
  // no further change, and shownPage_ stays as it was.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int Page) {
    if (Page == shownPage_) return;
    if (!PageControl1Changing(shownPage_)) {
      const QSignalBlocker block(PageControl1);
      PageControl1->setCurrentIndex(shownPage_);
      return;
    }
    // Set only after the old page agreed, as shownPage_ tells the next change which page to check.
    shownPage_ = Page;
    PageControl1Change();
  });
}

// ---- row builders

void TFormDataAcqConfigureBoardsAndChannels::SetBoardsAndChannelsOptionsForm() {
  // Builds the rows of the whole dialog from Model. FitToContents comes last because it measures
  // the new rows. A refused channel list does not stop the sequence: MoreOptionsChannels has
  // already shown the message.
  MoreOptionsBoards();
  MoreOptionsChannels();
  MoreOptionsStartDelayTrigger();
  FitToContents();
}

// Builds one row per board from Model.Board. The old widgets are replaced, so nothing typed or
// chosen survives that is not in Model.
void TFormDataAcqConfigureBoardsAndChannels::MoreOptionsBoards() {
  QGridLayout* grid = NewRows(ScrollBoxBoards);
  // Columns that do not apply to the manufacturer are hidden, not left out, so that the column
  // numbers are the same in both cases. The captions 3, 5 and 7 hidden below have to agree with
  // the places of the type, current input and DMA controls in cells.
  const bool ni = Model.DAQManufacturer == 2;
  Captions(grid,
           {"", "No.", "Name", "Type", "Analog Voltage\nInput Type", "Analog Current\nInput Type",
            "Analog Voltage\nOutput Type", "Use\nDMA", "Analog\nChannels", "Analog\nResolution",
            "Analog Max.\nThroughput", "Digital\nPorts", "Digital\nLines"});
  // Type and current input type only for National Instruments; Use DMA for the others.
  grid->itemAtPosition(0, 3)->widget()->setVisible(ni);
  grid->itemAtPosition(0, 5)->widget()->setVisible(ni);
  grid->itemAtPosition(0, 7)->widget()->setVisible(!ni);

  const std::size_t n = Model.Board.size();
  // The former pointers belong to rows that NewRows has given up for deletion. Each array gets one
  // entry per board here, because the loop assigns by index instead of appending.
  for (auto* v : {&BoardNumberArray, &BoardNameArray, &BoardTypeArray, &BoardAnalogChannelsArray,
                  &BoardAnalogInputResolution, &BoardAnalogMaxThrougput, &BoardDigitalChannelsArray,
                  &BoardDigitalResolution})
    v->assign(n, nullptr);
  for (auto* v : {&BoardSingleEndedDifferentialVoltageInputArray,
                  &BoardSingleEndedDifferentialCurrentInputArray,
                  &BoardSingleEndedDifferentialOutputArray, &BoardUseDMAInputArray})
    v->assign(n, nullptr);
  BoardActiveArray.assign(n, nullptr);

  for (std::size_t i = 0; i < n; ++i) {
    const TBoardRecord& b = Model.Board[i];
    const int row = static_cast<int>(i) + 1;
    // The index from 0 that the handlers and the Tag property use; the grid row is one higher
    // because of the captions.
    const int t = static_cast<int>(i);
    auto* check = new QCheckBox;
    check->setChecked(b.Enabled);
    SetControlHint(check, "Enable or disable board");
    BoardActiveArray[i] = check;
    BoardNumberArray[i] = RowEdit(BoardNumberText(i), 33, true, "Board number");
    BoardNameArray[i] = RowEdit(b.Name, 113, true, "Board name");
    BoardTypeArray[i] = RowEdit(b.ProductType, 65, true, "Board type");
    BoardTypeArray[i]->setVisible(ni);
    // The three type boxes share width and hint and differ in their list alone.
    const auto typeBox = [&](const TComboList& List) {
      QComboBox* c = RowCombo(100, kConnectionHint);
      FillCombo(c, List);
      return c;
    };
    BoardSingleEndedDifferentialVoltageInputArray[i] = typeBox(VoltageInputTypeList(b));
    BoardSingleEndedDifferentialCurrentInputArray[i] = typeBox(CurrentInputTypeList(b));
    BoardSingleEndedDifferentialCurrentInputArray[i]->setVisible(ni);
    BoardSingleEndedDifferentialOutputArray[i] = typeBox(OutputTypeList(b));
    BoardUseDMAInputArray[i] = RowCombo(65,
                                        "If your device supports DMA (Direct Memory Access) and "
                                        "you want to reach high data rates (>100 "
                                        "Samples/Second) you should use DMA.");
    FillCombo(BoardUseDMAInputArray[i], DMAList(b));
    BoardUseDMAInputArray[i]->setVisible(!ni);
    BoardAnalogChannelsArray[i] =
        RowEdit(AnalogChannelsText(b), 73, true,
                "Number of analog channels on the board (input and output). The number of channels "
                "is dependent on "
                "whether you use single-ended or differential connections.");
    BoardAnalogInputResolution[i] = RowEdit(
        ResolutionText(b), 60, true, "Resolution of the AD convertor on the hardware device.");
    BoardAnalogMaxThrougput[i] =
        RowEdit(MaxThroughputText(b.GeneralAnalogInputCapabilities.MaxThrougput), 81, true,
                "Maximum throughput when using hardware trigger.\rThe maximum sample frequency you "
                "can use is the maximum "
                "throughput divided with the number of channels you use on the board");
    BoardDigitalChannelsArray[i] = RowEdit(
        DigitalPortsText(b), 73, true, "Number of digital ports on the board (input or output).");
    BoardDigitalResolution[i] = RowEdit(DigitalLinesText(b), 73, true,
                                        "Number of digital lines on the board (input or output).");

    // The order is the column order of the captions above; a new column has to be added in both
    // places and in the count of the loop.
    QWidget* cells[] = {check,
                        BoardNumberArray[i],
                        BoardNameArray[i],
                        BoardTypeArray[i],
                        BoardSingleEndedDifferentialVoltageInputArray[i],
                        BoardSingleEndedDifferentialCurrentInputArray[i],
                        BoardSingleEndedDifferentialOutputArray[i],
                        BoardUseDMAInputArray[i],
                        BoardAnalogChannelsArray[i],
                        BoardAnalogInputResolution[i],
                        BoardAnalogMaxThrougput[i],
                        BoardDigitalChannelsArray[i],
                        BoardDigitalResolution[i]};
    for (int k = 0; k < 13; ++k) {
      QWidget* w = cells[k];
      w->setProperty("Tag", t);
      grid->addWidget(w, row, k);
      // Column 0, the check box, stays enabled on a disabled board, as it is the way to enable the
      // board again.
      if (k > 0) w->setEnabled(b.Enabled);
    }
    // clicked comes from the user and not from setChecked, so filling a row does not run the
    // handler.
    connect(check, &QCheckBox::clicked, this, [this, t] { CheckBoxEnableBoardClick(t); });
    for (QComboBox* c : {BoardSingleEndedDifferentialVoltageInputArray[i],
                         BoardSingleEndedDifferentialCurrentInputArray[i],
                         BoardSingleEndedDifferentialOutputArray[i]})
      connect(c, &QComboBox::activated, this, [this, t] { ComboBoxInputChannelTypeChange(t); });
    connect(BoardUseDMAInputArray[i], &QComboBox::activated, this,
            [this, t] { ComboBoxUseDMAInputChange(t); });
  }
  Finish(grid, 13, static_cast<int>(n));
  // Here the analog channels come before Use DMA, the other way round than on the screen.
  ChainColumns({Widgets(BoardActiveArray), Widgets(BoardNumberArray), Widgets(BoardNameArray),
                Widgets(BoardTypeArray), Widgets(BoardSingleEndedDifferentialVoltageInputArray),
                Widgets(BoardSingleEndedDifferentialCurrentInputArray),
                Widgets(BoardSingleEndedDifferentialOutputArray), Widgets(BoardAnalogChannelsArray),
                Widgets(BoardUseDMAInputArray), Widgets(BoardAnalogInputResolution),
                Widgets(BoardAnalogMaxThrougput), Widgets(BoardDigitalChannelsArray),
                Widgets(BoardDigitalResolution)});
  // Without a DetectBoards function the button would do nothing, so it is disabled. This is looked
  // at on each build of the board rows, not when the function is assigned.
  ButtonRedetectBoards->setEnabled(static_cast<bool>(DetectBoards));
}

// Empties the channel arrays together. ChannelRowExists looks at one of them on behalf of the
// rest, so an array left filled or forgotten here would break the index rule.
void TFormDataAcqConfigureBoardsAndChannels::ClearChannelRows() {
  for (auto* v : {&ChannelAssignmentNoArray, &ChannelConfigNoArray, &ChannelConfigNameArray,
                  &ChannelConfigCalibArray, &ChannelConfigOffsetArray, &ChannelConfigXPosArray,
                  &ChannelConfigYPosArray, &FilterChannelNoArray, &FilterChannelNameArray})
    v->clear();
  for (auto* v : {&ChannelAssignmentBoardArray, &ChannelAssignmentMeasTypeArray,
                  &ChannelAssignmentElementNoArray, &ChannelAssignmentInterfacePointArray,
                  &ChannelAssignmentRange, &ChannelFilters})
    v->clear();
  for (auto* v : {&ChannelConfigRemoveOffset, &ChannelConfigWaveGauge, &ChannelConfigMeasOffset})
    v->clear();
  ChannelConfigCalibFctButtonArray.clear();
  ChannelConfigColorArray.clear();
  // Comes after the arrays are empty: removing the rows can take the focus from an edit and so
  // emit its editingFinished, whose handler then finds no row and returns.
  for (QScrollArea* a : {ScrollBoxChannelAssignment, ScrollBoxChannelConfig, ScrollBoxFilters})
    NewRows(a);
}

// Builds the rows of Channel Assignment, Channel Configuration and Hardware Filtering in one pass,
// so that index i means the same channel on the three pages. Returns false when ChannelListProblem
// reports a text; the pages then stay without rows.
bool TFormDataAcqConfigureBoardsAndChannels::MoreOptionsChannels() {
  ClearChannelRows();
  const std::string problem = ChannelListProblem(Model);
  if (!problem.empty()) {
    ShowErrorMessage(problem);
    // The channel list may have changed although no rows are shown for it, so the other pages
    // still have to follow.
    if (OnChannelRowsRebuilt) OnChannelRowsRebuilt();
    return false;
  }
  // Replaces the empty grids ClearChannelRows left for the refused case by ones that are filled
  // below.
  QGridLayout* assign = NewRows(ScrollBoxChannelAssignment);
  QGridLayout* config = NewRows(ScrollBoxChannelConfig);
  QGridLayout* filters = NewRows(ScrollBoxFilters);
  Captions(assign, {"No.", "Board", "Meas. Type", "Element No.", "Interface Point", "Range"});
  Captions(config, {"No.", "Name", "Calibration Function", "", "Offset [V]", "Remove\nOffset",
                    "X-Pos", "Y-Pos", "Wave\nGauge", "Meas.\nOffset", "Colour"});
  Captions(filters, {"No.", "Name", "Filter"});

  const std::size_t n = Model.Channels.size();
  for (std::size_t i = 0; i < n; ++i) {
    const TChannelsElement& c = Model.Channels[i];
    const int row = static_cast<int>(i) + 1;
    const int t = static_cast<int>(i);
    const std::string number = ChannelNumberText(i);

    // Channel Assignment.
    ChannelAssignmentNoArray.push_back(RowEdit(number, 33, true, "Channel number"));
    // The boxes of this page are made empty; ShowChannelHardware fills them at the end of the loop
    // body.
    ChannelAssignmentBoardArray.push_back(RowCombo(161, "Board name"));
    ChannelAssignmentMeasTypeArray.push_back(RowCombo(70, "Measurement type"));
    ChannelAssignmentElementNoArray.push_back(RowCombo(70, "Subsystem element number"));
    ChannelAssignmentInterfacePointArray.push_back(RowCombo(141, "Board interface point"));
    // No hint yet: it depends on the measurement type and is set by ShowChannelRange.
    ChannelAssignmentRange.push_back(RowCombo(130, nullptr));
    QWidget* a[] = {ChannelAssignmentNoArray[i],
                    ChannelAssignmentBoardArray[i],
                    ChannelAssignmentMeasTypeArray[i],
                    ChannelAssignmentElementNoArray[i],
                    ChannelAssignmentInterfacePointArray[i],
                    ChannelAssignmentRange[i]};
    for (int k = 0; k < 6; ++k) {
      a[k]->setProperty("Tag", t);
      assign->addWidget(a[k], row, k);
    }
    // activated is emitted for a choice by the user and not for a change of the index by code, so
    // a refill does not come back as a new choice.
    connect(ChannelAssignmentBoardArray[i], &QComboBox::activated, this,
            [this, t] { ComboBoxChannelBoardChange(t); });
    connect(ChannelAssignmentMeasTypeArray[i], &QComboBox::activated, this,
            [this, t] { ComboBoxChannelMeasTypeChange(t); });
    connect(ChannelAssignmentElementNoArray[i], &QComboBox::activated, this,
            [this, t] { ComboBoxChannelElementNoChange(t); });
    connect(ChannelAssignmentInterfacePointArray[i], &QComboBox::activated, this,
            [this, t] { ComboBoxChannelInterfacePointChange(t); });
    connect(ChannelAssignmentRange[i], &QComboBox::activated, this,
            [this, t] { ComboBoxChannelRangeChange(t); });

    // Channel Configuration.
    ChannelConfigNoArray.push_back(RowEdit(number, 33, true, "Channel number"));
    ChannelConfigNameArray.push_back(RowEdit(c.Name, 200, false, "Channel name"));
    ChannelConfigCalibArray.push_back(
        RowEdit(c.CalibFunction, 170, false, "Calibration function. Use X for signal in volt"));
    auto* define = new QPushButton("Define");
    define->setAutoDefault(false);
    define->setFixedWidth(ColumnWidth(42) + 8);
    SetControlHint(define, "Define calibration function");
    ChannelConfigCalibFctButtonArray.push_back(define);
    // The row is worked out when the lambda is made, just after the button was appended: for the
    // first channel the size is 1 and the row 0, the same as t.
    connect(define, &QPushButton::clicked, this,
            [this, row = static_cast<int>(ChannelConfigCalibFctButtonArray.size()) - 1] {
              // The calibration function dialog: on OK its text becomes the channel's function.
              if (row < 0 || static_cast<std::size_t>(row) >= Model.Channels.size()) return;
              const std::optional<std::string> f = TFormDefineAndViewNonLinearSensor::EditFunction(
                  this, row, Model.Channels[static_cast<std::size_t>(row)].CalibFunction);
              // Cancel, Esc and closing the function dialog return nothing, and both Model and the
              // edit keep the old function.
              if (!f) return;
              // The dialog has already checked this text, so it is stored without
              // EditChannelCalibExit. The edit has to get the same text, since CommitChannelEdits
              // takes a difference for newer input and would put the old function back.
              Model.Channels[static_cast<std::size_t>(row)].CalibFunction = *f;
              ChannelConfigCalibArray[static_cast<std::size_t>(row)]->setText(
                  QString::fromStdString(*f));
              ChannelConfigCalibArray[static_cast<std::size_t>(row)]->setCursorPosition(0);
            });
    ChannelConfigOffsetArray.push_back(
        RowEdit(FloatToStrGeneral(c.Offset), 55, false, "Channel offset in volt"));
    // Made without a state; ShowChannelChecks sets the mark and the enabling of the three boxes
    // further down.
    auto* remove = new QCheckBox;
    SetControlHint(remove,
                   "If this is checked the offset is removed in the data file when the option of "
                   "include calib and "
                   "offset in the data is selected.");
    ChannelConfigRemoveOffset.push_back(remove);
    ChannelConfigXPosArray.push_back(
        RowEdit(FloatToStrGeneral(c.XPos), 65, false, "Position of measurement in x-direction"));
    ChannelConfigYPosArray.push_back(
        RowEdit(FloatToStrGeneral(c.YPos), 65, false, "Position of measurement in y-direction"));
    // The field's name in the box that refuses its text: the channel and the column.
    for (const auto& [edit, column] : {std::pair{ChannelConfigOffsetArray.back(), "Offset [V]"},
                                       std::pair{ChannelConfigXPosArray.back(), "X-Pos"},
                                       std::pair{ChannelConfigYPosArray.back(), "Y-Pos"}})
      edit->setAccessibleName(Q("Channel " + number + " " + column));
    auto* gauge = new QCheckBox;
    SetControlHint(gauge,
                   "Indicate whether a wave gauge is connected to this channel or not (calib "
                   "measured by clicking the "
                   "\"Measure Offset and Wave Gauge Calib. Coef.\" button)");
    ChannelConfigWaveGauge.push_back(gauge);
    auto* measure = new QCheckBox;
    SetControlHint(measure,
                   "Measure offset of channel when clicking the \"Measure Offset and Wave Gauge "
                   "Calib. Coef.\" button");
    ChannelConfigMeasOffset.push_back(measure);
    auto* shape = new QToolButton;
    shape->setFixedSize(28, 21);
    shape->setCursor(Qt::PointingHandCursor);
    SetControlHint(shape, "Color in graphs (Click to change).");
    ShowColor(shape, c.Color);
    ChannelConfigColorArray.push_back(shape);
    QWidget* g[] = {ChannelConfigNoArray[i],
                    ChannelConfigNameArray[i],
                    ChannelConfigCalibArray[i],
                    define,
                    ChannelConfigOffsetArray[i],
                    remove,
                    ChannelConfigXPosArray[i],
                    ChannelConfigYPosArray[i],
                    gauge,
                    measure,
                    shape};
    for (int k = 0; k < 11; ++k) {
      g[k]->setProperty("Tag", t);
      // Columns 5, 8, 9 and 10 (the three check boxes and the colour button) are centred; the
      // others fill their cell.
      config->addWidget(g[k], row, k, k == 5 || k >= 8 ? Qt::AlignHCenter : Qt::Alignment());
    }
    // Needs the three boxes of row i in their arrays, so it stands after the push_back calls.
    ShowChannelChecks(i);
    // editingFinished comes on Enter and again when the edit loses the focus, so the exit handlers
    // have to bear being called twice with the same text.
    connect(ChannelConfigNameArray[i], &QLineEdit::editingFinished, this,
            [this, t] { EditChannelNameExit(t); });
    connect(ChannelConfigCalibArray[i], &QLineEdit::editingFinished, this,
            [this, t] { EditChannelCalibExit(t); });
    connect(ChannelConfigOffsetArray[i], &QLineEdit::editingFinished, this,
            [this, t] { EditChannelOffsetExit(t); });
    connect(ChannelConfigXPosArray[i], &QLineEdit::editingFinished, this,
            [this, t] { EditChannelXPosExit(t); });
    connect(ChannelConfigYPosArray[i], &QLineEdit::editingFinished, this,
            [this, t] { EditChannelYPosExit(t); });
    connect(shape, &QToolButton::clicked, this, [this, t] { ShapeMouseDown(t); });
    const struct {
      QCheckBox* box;
      TChannelCheckColumn column;
    } checks[] = {{remove, TChannelCheckColumn::RemoveOffset},
                  {gauge, TChannelCheckColumn::WaveGauge},
                  {measure, TChannelCheckColumn::MeasOffset}};
    for (const auto& k : checks) {
      // Copies for the lambdas, as the local table ends with this pass of the loop.
      const TChannelCheckColumn column = k.column;
      QCheckBox* box = k.box;
      connect(box, &QCheckBox::clicked, this, [this, t, column] { ChannelCheckClick(t, column); });
      // With this policy a right click emits customContextMenuRequested instead of opening a menu
      // of the box itself.
      box->setContextMenuPolicy(Qt::CustomContextMenu);
      connect(box, &QWidget::customContextMenuRequested, this,
              [this, box, t, column](const QPoint&) { OpenCheckMenu(box, t, column); });
    }

    // Hardware Filtering.
    FilterChannelNoArray.push_back(RowEdit(number, 33, true, "Channel number"));
    FilterChannelNameArray.push_back(RowEdit(c.Name, 200, true, "Channel name"));
    ChannelFilters.push_back(RowCombo(130, "Low pass filter cut-off frequency"));
    QWidget* f[] = {FilterChannelNoArray[i], FilterChannelNameArray[i], ChannelFilters[i]};
    for (int k = 0; k < 3; ++k) {
      f[k]->setProperty("Tag", t);
      filters->addWidget(f[k], row, k);
    }
    connect(ChannelFilters[i], &QComboBox::activated, this,
            [this, t] { ComboBoxChannelFiltersChange(t); });

    // Stands last because it fills the boxes of two pages: the assignment boxes and the filter box
    // must be in their arrays, or the Show methods return without doing anything.
    ShowChannelHardware(i);
  }
  Finish(assign, 6, static_cast<int>(n));
  Finish(config, 11, static_cast<int>(n));
  Finish(filters, 3, static_cast<int>(n));
  // One chain for each page, since a link between pages would lead to controls that are not shown.
  ChainColumns({Widgets(ChannelAssignmentNoArray), Widgets(ChannelAssignmentBoardArray),
                Widgets(ChannelAssignmentMeasTypeArray), Widgets(ChannelAssignmentElementNoArray),
                Widgets(ChannelAssignmentInterfacePointArray), Widgets(ChannelAssignmentRange)});
  // The Define buttons, the Remove Offset boxes and the colour buttons are not linked into this
  // chain.
  ChainColumns({Widgets(ChannelConfigNoArray), Widgets(ChannelConfigNameArray),
                Widgets(ChannelConfigCalibArray), Widgets(ChannelConfigOffsetArray),
                Widgets(ChannelConfigXPosArray), Widgets(ChannelConfigYPosArray),
                Widgets(ChannelConfigWaveGauge), Widgets(ChannelConfigMeasOffset)});
  if (OnChannelRowsRebuilt) OnChannelRowsRebuilt();
  return true;
}

void TFormDataAcqConfigureBoardsAndChannels::MoreOptionsStartDelayTrigger() {
  // The delayed start page owns its controls; without the callback there is nothing to rebuild.
  if (OnDelayedStartRebuild) OnDelayedStartRebuild();
}

void TFormDataAcqConfigureBoardsAndChannels::FitToContents() {
  // Wide enough for the widest page's rows, high enough for the boards and about 14 channels.
  int width = 0;
  // The size hints are asked for on the hidden pages too, so changing the tab needs no wider
  // window.
  for (QScrollArea* a :
       {ScrollBoxBoards, ScrollBoxChannelAssignment, ScrollBoxChannelConfig, ScrollBoxFilters})
    if (a->widget()) width = std::max(width, a->widget()->sizeHint().width());
  width += 2 * ScrollBoxBoards->frameWidth() +
           ScrollBoxBoards->verticalScrollBar()->sizeHint().width() + 80;
  // Stands in for the height of a row when there are no channel rows to measure.
  int rowHeight = 26;
  if (!ChannelConfigNameArray.empty())
    rowHeight = ChannelConfigNameArray[0]->sizeHint().height() + 2;
  // Two more than the boards, held between 8 and 14. With 5 channels and 2 boards the larger count
  // is 5, which is raised to 8; 20 channels are cut to 14 and the page scrolls.
  const int rows = static_cast<int>(
      std::clamp<std::size_t>(std::max(Model.Channels.size(), Model.Board.size() + 2), 8, 14));
  int height = (rows + 2) * rowHeight + PageControl1->tabBar()->sizeHint().height() +
               ButtonApply->sizeHint().height() + 70;
  // At most 95 % of the width and 90 % of the height of the free screen area: 1920 x 1080 allows
  // 1824 x 972.
  if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
    const QRect avail = s->availableGeometry();
    width = std::min(width, avail.width() * 95 / 100);
    height = std::min(height, avail.height() * 90 / 100);
  }
  // The lower limits are applied last and win over the screen limits, so the controls at the
  // bottom are not squeezed away on a small screen.
  resize(std::max(width, minimumSizeHint().width()), std::max(height, 420));
}

// ---- showing a channel's values

void TFormDataAcqConfigureBoardsAndChannels::ShowChannelHardware(std::size_t i) {
  // There may be no rows although Model has channels, namely after a refused channel list.
  // Otherwise the boxes are refilled as a set, because a change of board or measurement type can
  // alter what the boxes after it may offer.
  if (i >= ChannelAssignmentBoardArray.size()) return;
  FillCombo(ChannelAssignmentBoardArray[i], ChannelBoardList(Model, i));
  FillCombo(ChannelAssignmentMeasTypeArray[i], ChannelMeasTypeList(Model, i));
  FillCombo(ChannelAssignmentElementNoArray[i], ChannelElementList(Model, i));
  FillCombo(ChannelAssignmentInterfacePointArray[i], ChannelInterfacePointList(Model, i));
  ShowChannelRange(i);
  ShowChannelFilter(i);
}

// Called for one channel after a hardware change and for all after a range change, which may reach
// beyond the row clicked.
void TFormDataAcqConfigureBoardsAndChannels::ShowChannelRange(std::size_t i) {
  if (i >= ChannelAssignmentRange.size()) return;
  FillCombo(ChannelAssignmentRange[i], ChannelRangeList(Model, i));
  // Set again with each refill, as the measurement type may have changed since.
  SetControlHint(ChannelAssignmentRange[i], RangeHint(Model.Channels[i].MeasType));
}

void TFormDataAcqConfigureBoardsAndChannels::ShowChannelFilter(std::size_t i) {
  if (i >= ChannelFilters.size()) return;
  FillCombo(ChannelFilters[i], ChannelFilterList(Model, i));
}

// Takes both the mark and the enabling of the three boxes from the channel. Signals are blocked so
// that showing a state cannot pass for a change of it.
void TFormDataAcqConfigureBoardsAndChannels::ShowChannelChecks(std::size_t i) {
  if (i >= ChannelConfigWaveGauge.size()) return;
  const TChannelsElement& c = Model.Channels[i];
  const struct {
    QCheckBox* box;
    TChannelCheckColumn column;
  } checks[] = {{ChannelConfigRemoveOffset[i], TChannelCheckColumn::RemoveOffset},
                {ChannelConfigWaveGauge[i], TChannelCheckColumn::WaveGauge},
                {ChannelConfigMeasOffset[i], TChannelCheckColumn::MeasOffset}};
  for (const auto& k : checks) {
    const QSignalBlocker block(k.box);
    k.box->setChecked(ChannelCheck(c, k.column));
    k.box->setEnabled(ChannelCheckEnabled(c, k.column));
  }
}

// The guard of the channel handlers. A row needs both a channel in Model and its widgets; one
// array is enough for the test, as the channel arrays are filled and cleared together.
bool TFormDataAcqConfigureBoardsAndChannels::ChannelRowExists(int Row) const {
  return Row >= 0 && static_cast<std::size_t>(Row) < Model.Channels.size() &&
         static_cast<std::size_t>(Row) < ChannelAssignmentBoardArray.size();
}

// ---- commands

bool TFormDataAcqConfigureBoardsAndChannels::CommitChannelEdits() {
  // Catches texts whose edit has not been left yet, for instance when a button is pressed without
  // taking the focus. A field is handled only if its text differs from Model, so untouched ones
  // cause no check and no callback.
  for (std::size_t i = 0; i < ChannelConfigNameArray.size() && i < Model.Channels.size(); ++i) {
    const int row = static_cast<int>(i);
    TChannelsElement& c = Model.Channels[i];
    if (EditText(ChannelConfigNameArray[i]) != c.Name) EditChannelNameExit(row);
    // EditChannelCalibExit returns nothing, so the result is read from the comparison: if the text
    // still differs afterwards, it was refused and Model kept the old function.
    if (EditText(ChannelConfigCalibArray[i]) != c.CalibFunction) {
      EditChannelCalibExit(row);
      if (EditText(ChannelConfigCalibArray[i]) != c.CalibFunction) return false;
    }
    const struct {
      QLineEdit* edit;
      double* value;
    } numbers[] = {{ChannelConfigOffsetArray[i], &c.Offset},
                   {ChannelConfigXPosArray[i], &c.XPos},
                   {ChannelConfigYPosArray[i], &c.YPos}};
    // An untouched edit shows just what FloatToStrGeneral gives and is skipped, which also keeps
    // any digits the text does not show. The first refused number ends the commit; fields handled
    // before it stay stored in Model.
    for (const auto& n : numbers)
      if (EditText(n.edit) != FloatToStrGeneral(*n.value) && !ReadFloatEdit(n.edit, *n.value))
        return false;
  }
  return true;
}

// The checks before Apply or Save write anything: the channel edits, the page being left and at
// least one enabled board.
bool TFormDataAcqConfigureBoardsAndChannels::ReadyToWrite() {
  const int page = PageControl1->currentIndex();
  // Must come before the leave check: leaving the Boards page can build the channel rows again
  // from Model, and text not yet stored would be lost with the old edits.
  if (!CommitChannelEdits()) return false;
  if (!PageControl1Changing(page)) return false;
  // Asked here for the other pages; on the Boards page the leave check has just gone over the
  // boards itself.
  if (page != PageBoards && !AnyBoardEnabled(Model.Board)) {
    ShowErrorMessage(kNoBoardEnabled);
    return false;
  }
  return true;
}

void TFormDataAcqConfigureBoardsAndChannels::ButtonApplyClick() {
  if (!ReadyToWrite()) return;
  // The one step that writes to the caller's setup. OnApplied follows it, so the callback finds
  // the new settings, and the dialog closes last.
  ApplyConfigureModel(Model, window_);
  if (OnApplied) OnApplied();
  close();
}

void TFormDataAcqConfigureBoardsAndChannels::ButtonSaveClick() {
  if (!ReadyToWrite()) return;
  // Without OpenSettings, or when it returns no store, nothing is saved and the settings still
  // take effect in the window. The store is released at the end of this statement, before the
  // settings are applied and OnApplied runs.
  if (OpenSettings)
    if (std::unique_ptr<TAcquisitionSettingsStore> s = OpenSettings())
      WriteBoardSettings(Model, *s);
  ApplyConfigureModel(Model, window_);
  if (OnApplied) OnApplied();
  close();
}

void TFormDataAcqConfigureBoardsAndChannels::ButtonCancelClick() { close(); }

void TFormDataAcqConfigureBoardsAndChannels::closeEvent(QCloseEvent* Event) {
  // Nothing goes back to the window unless Apply ran.
  Event->accept();
  QDialog::closeEvent(Event);
}

void TFormDataAcqConfigureBoardsAndChannels::ButtonDefaultClick() {
  // Changes the working copies only, so Cancel still drops the defaults. The rows of each page are
  // then built again, as boards, channels and delayed start may look different.
  LoadDefaultChannelsAndDelayedStart(Model);
  SetBoardsAndChannelsOptionsForm();
}

void TFormDataAcqConfigureBoardsAndChannels::ButtonRedetectBoardsClick() {
  if (!DetectBoards) return;
  // Detection fills a list of its own, and ReplaceDetectedBoards then merges it into Model; the
  // rows on the screen are not touched in between.
  TBoardArray detected;
  DetectBoards(Model.DAQManufacturer, detected);
  ReplaceDetectedBoards(Model, detected);
  // The rows always follow, so they show what the working list now holds.
  MoreOptionsBoards();
  // The three builders are called one by one instead of through SetBoardsAndChannelsOptionsForm,
  // so the window keeps the size the user gave it.
  MoreOptionsChannels();
  MoreOptionsStartDelayTrigger();
}

// Text i belongs to board i. A null entry yields an empty text instead of being left out, which
// would shift the texts of the boards after it.
std::vector<std::string> TFormDataAcqConfigureBoardsAndChannels::TypeBoxTexts(
    const std::vector<QComboBox*>& Boxes) const {
  std::vector<std::string> texts;
  for (QComboBox* b : Boxes) texts.push_back(b ? b->currentText().toStdString() : std::string());
  return texts;
}

// Decides whether the page passed in may be left; false means stay. It serves both a change of the
// tab and ReadyToWrite, where the page is checked although it stays open. Pages other than Boards
// and Delayed Start can be left freely.
bool TFormDataAcqConfigureBoardsAndChannels::PageControl1Changing(int Page) {
  if (Page == PageBoards) {
    std::string error;
    bool rebuilt = false;
    // Works on the texts shown in the type boxes, not on values kept elsewhere. The error text is
    // shown only on refusal; rebuilt asks for new channel rows after success.
    if (!LeaveBoardsPage(Model, TypeBoxTexts(BoardSingleEndedDifferentialVoltageInputArray),
                         TypeBoxTexts(BoardSingleEndedDifferentialCurrentInputArray), error,
                         rebuilt)) {
      ShowErrorMessage(error);
      return false;
    }
    if (rebuilt) MoreOptionsChannels();
    return true;
  }
  if (Page == PageDelayedStart && LeaveDelayedStartPage) {
    QString error;
    if (!LeaveDelayedStartPage(error)) {
      // A refusal with an empty text is obeyed without a message box.
      if (!error.isEmpty()) ShowErrorMessage(error.toStdString());
      return false;
    }
  }
  return true;
}

void TFormDataAcqConfigureBoardsAndChannels::PageControl1Change() {
  // The calibration works on offsets and functions of the channels, so its button shows only
  // beside those fields.
  ButtonMeassureCalib->setVisible(PageControl1->currentIndex() == PageChannelConfig);
}

// ---- Boards page

void TFormDataAcqConfigureBoardsAndChannels::CheckBoxEnableBoardClick(int Row) {
  // The board arrays have the same length, so testing this one covers the others.
  if (Row < 0 || static_cast<std::size_t>(Row) >= BoardActiveArray.size()) return;
  const std::size_t t = static_cast<std::size_t>(Row);
  const bool on = BoardActiveArray[t]->isChecked();
  // The element type is spelled out because edits and combo boxes are mixed and share only their
  // base class. The check box is missing on purpose of the design: it has to stay usable.
  for (QWidget* w : std::initializer_list<QWidget*>{
           BoardNumberArray[t], BoardNameArray[t], BoardTypeArray[t],
           BoardSingleEndedDifferentialVoltageInputArray[t],
           BoardSingleEndedDifferentialCurrentInputArray[t],
           BoardSingleEndedDifferentialOutputArray[t], BoardUseDMAInputArray[t],
           BoardAnalogChannelsArray[t], BoardAnalogInputResolution[t], BoardAnalogMaxThrougput[t],
           BoardDigitalChannelsArray[t], BoardDigitalResolution[t]})
    w->setEnabled(on);
  // Model first, then the channel rows, which are built from it. The board rows are not rebuilt;
  // the click came from one of them, and enabling its controls is enough.
  SetBoardEnabled(Model, t, on);
  MoreOptionsChannels();
}

void TFormDataAcqConfigureBoardsAndChannels::ComboBoxInputChannelTypeChange(int Row) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= BoardActiveArray.size()) return;
  const std::size_t t = static_cast<std::size_t>(Row);
  // The three texts go in together and the new text for the channel count comes back, since the
  // number of channels depends on the connection type. The channel rows and the delayed start page
  // then follow the changed board.
  const std::string counts = SetBoardChannelTypes(
      Model, t, BoardSingleEndedDifferentialVoltageInputArray[t]->currentText().toStdString(),
      BoardSingleEndedDifferentialCurrentInputArray[t]->currentText().toStdString(),
      BoardSingleEndedDifferentialOutputArray[t]->currentText().toStdString());
  SetEditText(BoardAnalogChannelsArray[t], counts);
  MoreOptionsChannels();
  MoreOptionsStartDelayTrigger();
}

void TFormDataAcqConfigureBoardsAndChannels::ComboBoxUseDMAInputChange(int Row) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= BoardUseDMAInputArray.size()) return;
  // Takes the index of the box, not its text. No other row is refreshed after it.
  SetBoardUseDMA(Model, static_cast<std::size_t>(Row),
                 BoardUseDMAInputArray[static_cast<std::size_t>(Row)]->currentIndex());
}

// ---- Channel Assignment and Hardware Filtering

void TFormDataAcqConfigureBoardsAndChannels::ComboBoxChannelBoardChange(int Row) {
  if (!ChannelRowExists(Row)) return;
  const std::size_t c = static_cast<std::size_t>(Row);
  // The index counts in the list ChannelBoardList gave the box. The refill afterwards shows what
  // Model made of the choice, also in the boxes that depend on the board.
  SetChannelBoard(Model, c, ChannelAssignmentBoardArray[c]->currentIndex());
  ShowChannelHardware(c);
}

void TFormDataAcqConfigureBoardsAndChannels::ComboBoxChannelMeasTypeChange(int Row) {
  if (!ChannelRowExists(Row)) return;
  const std::size_t c = static_cast<std::size_t>(Row);
  // Goes by the text, unlike the board and element boxes, which go by index.
  SetChannelMeasType(Model, c, ChannelAssignmentMeasTypeArray[c]->currentText().toStdString());
  ShowChannelHardware(c);
}

void TFormDataAcqConfigureBoardsAndChannels::ComboBoxChannelElementNoChange(int Row) {
  if (!ChannelRowExists(Row)) return;
  const std::size_t c = static_cast<std::size_t>(Row);
  SetChannelElement(Model, c, ChannelAssignmentElementNoArray[c]->currentIndex());
  // A new element can change the interface points, so both lists are read again; board, type,
  // range and filter are left as they are.
  FillCombo(ChannelAssignmentElementNoArray[c], ChannelElementList(Model, c));
  FillCombo(ChannelAssignmentInterfacePointArray[c], ChannelInterfacePointList(Model, c));
}

void TFormDataAcqConfigureBoardsAndChannels::ComboBoxChannelInterfacePointChange(int Row) {
  if (!ChannelRowExists(Row)) return;
  const std::size_t c = static_cast<std::size_t>(Row);
  // Nothing is refilled, as no other box is built from this choice here.
  SetChannelInterfacePoint(Model, c, ChannelAssignmentInterfacePointArray[c]->currentIndex());
}

void TFormDataAcqConfigureBoardsAndChannels::ComboBoxChannelRangeChange(int Row) {
  if (!ChannelRowExists(Row)) return;
  const std::size_t c = static_cast<std::size_t>(Row);
  // Read before the question and the refill below, which puts the box back to the value in Model.
  const std::int32_t index = ChannelAssignmentRange[c]->currentIndex();
  const TPromptAnswer a =
      UiPrompt().Ask(kRangeQuestion, TPromptKind::Information, TPromptButtons::YesNoCancel);
  // Yes and No both store the range and differ in the last argument, true for Yes. Any other
  // answer stores nothing, and the loop below then undoes the choice on the screen.
  if (a == TPromptAnswer::Yes || a == TPromptAnswer::No)
    SetChannelRange(Model, c, index, a == TPromptAnswer::Yes);
  // Every range box shows its channel's gain (Cancel: the stored one again).
  for (std::size_t i = 0; i < ChannelAssignmentRange.size(); ++i) ShowChannelRange(i);
}

void TFormDataAcqConfigureBoardsAndChannels::ComboBoxChannelFiltersChange(int Row) {
  if (!ChannelRowExists(Row)) return;
  const std::size_t c = static_cast<std::size_t>(Row);
  const std::int32_t index = ChannelFilters[c]->currentIndex();
  // The same pattern as for the range, except that the question is made for the channel concerned.
  const TPromptAnswer a = UiPrompt().Ask(FilterQuestion(Model, c), TPromptKind::Information,
                                         TPromptButtons::YesNoCancel);
  if (a == TPromptAnswer::Yes || a == TPromptAnswer::No)
    SetChannelFilter(Model, c, index, a == TPromptAnswer::Yes);
  // Runs after each answer: it shows a change that reached other channels and takes back a
  // cancelled one.
  for (std::size_t i = 0; i < ChannelFilters.size(); ++i) ShowChannelFilter(i);
}

// ---- Channel Configuration

void TFormDataAcqConfigureBoardsAndChannels::EditChannelNameExit(int Row) {
  if (!ChannelRowExists(Row)) return;
  const std::size_t c = static_cast<std::size_t>(Row);
  // Stored without a check, so an empty or repeated name is accepted. The read-only copy on the
  // filter page and the data file rows are then brought into line.
  Model.Channels[c].Name = EditText(ChannelConfigNameArray[c]);
  SetEditText(FilterChannelNameArray[c], Model.Channels[c].Name);
  if (OnChannelNameChanged) OnChannelNameChanged(Row);
}

void TFormDataAcqConfigureBoardsAndChannels::EditChannelCalibExit(int Row) {
  // A refusal can open a message box, which takes the focus from the edit and makes it emit
  // editingFinished again. inExit_ stops that second call, which would otherwise open a second box
  // over the first.
  if (!ChannelRowExists(Row) || inExit_) return;
  const std::size_t c = static_cast<std::size_t>(Row);
  inExit_ = true;
  QLineEdit* e = ChannelConfigCalibArray[c];
  // The edit is read again after the check, so what ShowEditCheck leaves in it is what gets
  // stored. After a refusal Model keeps the old function, and CommitChannelEdits recognises the
  // refusal by that difference.
  if (ShowEditCheck(e, CheckCalibrationEditText(EditText(e), {})))
    Model.Channels[c].CalibFunction = EditText(e);
  inExit_ = false;
}

// Checks the text and writes Value only when it holds a number; otherwise Value stays unchanged
// and the result is false. A nested call also returns false. The flag is shared with
// EditChannelCalibExit, so a message about one field cannot start the check of another.
bool TFormDataAcqConfigureBoardsAndChannels::ReadFloatEdit(QLineEdit* Edit, double& Value) {
  if (inExit_) return false;
  inExit_ = true;
  // The box names the field, as the boxes of the other checked edits do.
  const std::string field = Edit->accessibleName().toStdString();
  TEditCheck check = CheckFloatEditText(EditText(Edit), false, false, false, false, false, 0, 0);
  // The name set in MoreOptionsChannels, the channel and its column, is put before the message,
  // because many edits look alike and the box would not tell which one it means.
  if (!check.Accepted() && !field.empty()) check.Message = field + ": " + check.Message;
  bool ok = ShowEditCheck(Edit, check);
  // A local target, so a failed conversion cannot leave a half-valid number in the channel.
  double v = 0;
  // An empty edit holds no number: refused like any other text that is none.
  if (ok && !TryEntryToFloat(EditText(Edit), v))
    ok = RefuseEdit(Edit,
                    field.empty() ? std::string(kNotValidFloat) : field + ": " + kNotValidFloat);
  if (ok) Value = v;
  inExit_ = false;
  return ok;
}

// The result is not needed here: after a refusal the channel keeps its old offset, and
// CommitChannelEdits tries the text again before Apply or Save. The two position handlers work the
// same way.
void TFormDataAcqConfigureBoardsAndChannels::EditChannelOffsetExit(int Row) {
  if (ChannelRowExists(Row))
    ReadFloatEdit(ChannelConfigOffsetArray[static_cast<std::size_t>(Row)],
                  Model.Channels[static_cast<std::size_t>(Row)].Offset);
}

void TFormDataAcqConfigureBoardsAndChannels::EditChannelXPosExit(int Row) {
  if (ChannelRowExists(Row))
    ReadFloatEdit(ChannelConfigXPosArray[static_cast<std::size_t>(Row)],
                  Model.Channels[static_cast<std::size_t>(Row)].XPos);
}

void TFormDataAcqConfigureBoardsAndChannels::EditChannelYPosExit(int Row) {
  if (ChannelRowExists(Row))
    ReadFloatEdit(ChannelConfigYPosArray[static_cast<std::size_t>(Row)],
                  Model.Channels[static_cast<std::size_t>(Row)].YPos);
}

void TFormDataAcqConfigureBoardsAndChannels::ShapeMouseDown(int Row) {
  if (!ChannelRowExists(Row)) return;
  const std::size_t c = static_cast<std::size_t>(Row);
  const TColor current = Model.Channels[c].Color;
  std::optional<TColor> chosen;
  // ChooseColor, when set, takes the place of the Qt colour dialog, so the choice can be made
  // without a window.
  if (ChooseColor) {
    chosen = ChooseColor(current);
  } else {
    const QColor q = QColorDialog::getColor(ToQColor(current), this);
    // getColor returns an invalid colour when the user cancels; chosen then stays empty and the
    // channel keeps its colour.
    if (q.isValid()) chosen = FromQColor(q);
  }
  if (!chosen) return;
  Model.Channels[c].Color = *chosen;
  ShowColor(ChannelConfigColorArray[c], *chosen);
}

void TFormDataAcqConfigureBoardsAndChannels::ChannelCheckClick(int Row,
                                                               TChannelCheckColumn Column) {
  if (!ChannelRowExists(Row)) return;
  const std::size_t c = static_cast<std::size_t>(Row);
  // The box is looked up by column, with anything but the first two taken as Meas. Offset; a
  // further column would need its own case here.
  QCheckBox* box = Column == TChannelCheckColumn::RemoveOffset ? ChannelConfigRemoveOffset[c]
                   : Column == TChannelCheckColumn::WaveGauge  ? ChannelConfigWaveGauge[c]
                                                               : ChannelConfigMeasOffset[c];
  // On clicked the box already has its new state. The channel's boxes are shown again afterwards,
  // so a setting Model does not accept goes back and changed enabling appears.
  SetChannelCheck(Model, c, Column, box->isChecked());
  ShowChannelChecks(c);
}

void TFormDataAcqConfigureBoardsAndChannels::OpenCheckMenu(QWidget* Box, int Row,
                                                           TChannelCheckColumn Column) {
  // popup returns at once, before an entry is chosen, so the row and the column have to wait in
  // members for the click.
  menuRow_ = Row;
  menuColumn_ = Column;
  PopupMenuChannels->popup(Box->mapToGlobal(QPoint(0, Box->height())));
}

void TFormDataAcqConfigureBoardsAndChannels::ChannelCheckMenu(int Row, TChannelCheckColumn Column,
                                                              TChannelCheckAction Action,
                                                              bool Following) {
  if (!ChannelRowExists(Row)) return;
  // Following is true for the entries under "This and following channels" and false for "This and
  // above channels"; Row is the channel whose box was right-clicked.
  ApplyChannelCheckMenu(Model, static_cast<std::size_t>(Row), Column, Action, Following);
  // Goes through the whole list, since the action can reach from the clicked row to either end of
  // it.
  for (std::size_t i = 0; i < ChannelConfigWaveGauge.size(); ++i) ShowChannelChecks(i);
}
