// The Configure Boards & Channels dialog offscreen: rows built from the working copies, board
// enabling, range and filter questions, channel edits, Apply, Save and Cancel.
#include "acquisition/forms/form_configure_boards_channels.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabWidget>
#include <QToolButton>
#include <cstdlib>
#include <deque>
#include <map>

#include "acquisition/board_detection.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Keeps its values in a map that the caller owns, so what the dialog wrote can still be read after
// the dialog has destroyed the store. The map must outlive every store made over it. A key that
// was not written reads as nullopt, which differs from a stored empty text.
class TMemorySettings : public TAcquisitionSettingsStore {
 public:
  explicit TMemorySettings(std::map<std::string, std::string>& V) : values_(V) {}
  std::optional<std::string> Read(const std::string& K) override {
    auto it = values_.find(K);
    if (it == values_.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& K, const std::string& T) override { values_[K] = T; }

 private:
  std::map<std::string, std::string>& values_;
};

// The record is filled by hand, so no driver is involved. The differential count is half the
// inputs by integer division: 4 inputs give 2, 3 inputs give 1. The range texts come from the
// limits divided by a gain, so gain 2 on ±10 V shows as ±5 V and gain 4 as ±2.5 V.
TBoardRecord Board(const std::string& Name, std::int32_t Inputs, TDynamicVector Gains) {
  TBoardRecord b;
  b.Name = Name;
  b.Enabled = true;
  b.GeneralAnalogInputCapabilities.NumberOfSubSystems = 1;
  b.GeneralAnalogInputCapabilities.MaxThrougput = 250000;
  b.GeneralAnalogInputCapabilities.NumberOfDMAChannelsSupported = 2;
  TAnalogInputCapabilitiesRecord& v = b.AnalogInputCapabilities[0];
  v.SupportsReferencedSingleEnded = true;
  v.SupportsDifferential = true;
  v.Resolution = 16;
  v.NoChannelsReferencedSingleEnded = {Inputs};
  v.NoChannelsNonReferencedSingleEnded = {0};
  v.NoChannelsDifferential = {Inputs / 2};
  v.NoChannelsPseudodifferential = {0};
  v.LowerRange = -10;
  v.UpperRange = 10;
  v.Gains = Gains;
  v.Filters = {0, 10, 100};
  // The two differential outputs are what the "Out: 2" texts in the expectations count.
  b.AnalogOutputCapabilities.SupportsDifferential = true;
  b.AnalogOutputCapabilities.NoChannelsDifferential = {2};
  b.AnalogOutputSettings.ChannelType = 2;
  return b;
}

// A window set-up with two Data Translation boards: A (4 inputs, gains 1 2 4), B (3 inputs, gain
// 1).
TAcquisitionSetup TwoBoards() {
  TAcquisitionSetup w;
  w.Options.DAQManufacturer = 1;
  w.DTBoards = {Board("A", 4, {1, 2, 4}), Board("B", 3, {1})};
  // One channel is made for each input, board by board: indices 0 to 3 belong to board A and 4 to
  // 6 to board B. The expectations below rest on these seven positions.
  DefaultChannelsConfig(w.Channels, w.DTBoards, AcquisitionDefaultSeriesColors());
  // The names count from 1 while the indices count from 0, so Channels[2] is "gauge 3".
  for (std::size_t i = 0; i < w.Channels.size(); ++i)
    w.Channels[i].Name = "gauge " + std::to_string(i + 1);
  return w;
}

// QComboBox emits activated() for a choice by the user but not for setCurrentIndex(), so the
// signal is emitted by hand to run the dialog's handler.
void Pick(QComboBox* Box, int Index) {
  Box->setCurrentIndex(Index);
  emit Box->activated(Index);
}

// setText() does not emit editingFinished(), so without the second line the dialog's exit check
// would not run and the text would stay unchecked in the edit.
void Type(QLineEdit* Edit, const QString& Text) {
  Edit->setText(Text);
  emit Edit->editingFinished();
}

// The width a line edit shows its text in: its contents rectangle less its text margins and
// the two-pixel side margins a line edit keeps.
int VisibleTextWidth(const QLineEdit* e) {
  // The style computes the contents rectangle from an option that describes the edit, so the
  // option gets the edit's own state, rectangle and frame width first. An edit without a frame
  // counts with a frame width of 0.
  QStyleOptionFrame option;
  option.initFrom(e);
  option.rect = e->rect();
  option.lineWidth =
      e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, e) : 0;
  const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &option, e);
  const QMargins m = e->textMargins();
  return contents.width() - m.left() - m.right() - 4;
}

TEST(ConfigureBoardsDialog, RowsShowTheWorkingCopiesAndOpenLargeEnoughToShowThem) {
  TRecordingPrompt prompt;
  TAcquisitionSetup w = TwoBoards();
  w.Channels[5].Gain = 7;  // no entry of board B: no selection
  TFormDataAcqConfigureBoardsAndChannels d(w);
  d.SetBoardsAndChannelsOptionsForm();
  EXPECT_EQ(d.windowTitle(), "Data Acquisition - Configure Boards & Channels");
  ASSERT_EQ(d.PageControl1->count(), 7);
  EXPECT_EQ(d.PageControl1->tabText(6), "Delayed Start");
  ASSERT_EQ(d.BoardActiveArray.size(), 2u);
  EXPECT_EQ(d.BoardNumberArray[1]->text(), "01");
  EXPECT_EQ(d.BoardAnalogMaxThrougput[0]->text(), "250 kHz");
  EXPECT_EQ(d.BoardAnalogChannelsArray[0]->text(), "In: 4 Out: 2");
  EXPECT_EQ(d.BoardAnalogInputResolution[0]->text(), "16 bit");
  // Data Translation: no Type and no current input column, a Use DMA column.
  EXPECT_TRUE(d.BoardTypeArray[0]->isHidden());
  EXPECT_TRUE(d.BoardSingleEndedDifferentialCurrentInputArray[0]->isHidden());
  EXPECT_FALSE(d.BoardUseDMAInputArray[0]->isHidden());
  // The board supports two DMA channels and the box has three entries, one more than the channels.
  EXPECT_EQ(d.BoardUseDMAInputArray[0]->count(), 3);

  ASSERT_EQ(d.ChannelAssignmentRange.size(), 7u);
  EXPECT_EQ(d.ChannelAssignmentNoArray[6]->text(), "07");
  EXPECT_EQ(d.ChannelAssignmentBoardArray[5]->currentText(), "B");
  // The second entry belongs to the second gain: ±10 V divided by 2.
  EXPECT_EQ(d.ChannelAssignmentRange[0]->itemText(1), "-5 V to  +5 V");
  EXPECT_EQ(d.ChannelAssignmentRange[0]->currentIndex(), 0);
  // Gain 7 was put into this channel above and board B offers gain 1 only. The box shows no entry
  // instead of claiming a range that the channel does not have.
  EXPECT_EQ(d.ChannelAssignmentRange[5]->currentIndex(), -1);
  // Interface points count from 0 on each board, so the fourth channel of board A stands at point
  // 03.
  EXPECT_EQ(d.ChannelAssignmentInterfacePointArray[3]->currentText(), "03");
  EXPECT_EQ(d.ChannelFilters[0]->itemText(0), "All Pass Filter");
  EXPECT_EQ(d.FilterChannelNameArray[2]->text(), "gauge 3");
  EXPECT_EQ(d.ChannelConfigCalibArray[0]->text(), "1.0*X+0.0");
  // Default channels are wave gauges: their measure-offset boxes are checked and locked.
  EXPECT_TRUE(d.ChannelConfigMeasOffset[0]->isChecked());
  EXPECT_FALSE(d.ChannelConfigMeasOffset[0]->isEnabled());
  EXPECT_TRUE(d.ButtonMeassureCalib->isHidden());
  d.PageControl1->setCurrentIndex(TFormDataAcqConfigureBoardsAndChannels::PageChannelConfig);
  EXPECT_FALSE(d.ButtonMeassureCalib->isHidden());
  EXPECT_TRUE(d.ButtonMeassureCalib->isEnabled());  // the gauge calibration window is wired

  EXPECT_TRUE(d.ChannelConfigRemoveOffset[0]->isEnabled());
  // Every page fits its rows' width (as far as the screen allows); offscreen renders for a look.
  d.show();
  // A window cannot be expected to be wider than the screen, so the needed width is capped at 95
  // percent of it: on a screen 800 pixels wide, rows that want 1000 pixels must get at least 760.
  const int screenWidth = d.screen()->availableGeometry().width() * 95 / 100;
  for (QScrollArea* a : {d.ScrollBoxBoards, d.ScrollBoxChannelAssignment, d.ScrollBoxChannelConfig,
                         d.ScrollBoxFilters}) {
    EXPECT_GE(d.width(), std::min(screenWidth, a->widget()->sizeHint().width()))
        << a->objectName().toStdString();
  }
  EXPECT_GE(d.height(), 420);
  // Pictures are written only when the environment names a folder for them; without it this block
  // does nothing.
  if (const char* dir = std::getenv("MARELOG_SCREENSHOT_DIR")) {
    for (int p = 0; p < d.PageControl1->count(); ++p) {
      d.PageControl1->setCurrentIndex(p);
      QCoreApplication::processEvents();
      d.grab().save(QString("%1/configure-page-%2.png").arg(dir).arg(p));
    }
  }
  // The streamed text is evaluated only when the expectation fails. The list then has an entry, so
  // front() is valid.
  EXPECT_TRUE(prompt.Messages.empty()) << prompt.Messages.front();
}

TEST(ConfigureBoardsDialog, NationalInstrumentsRowsShowTypeAndCurrentInputs) {
  TRecordingPrompt prompt;
  TAcquisitionSetup w;
  // Manufacturer 2 makes the dialog work on NIBoards, where 1 stands for DTBoards.
  w.Options.DAQManufacturer = 2;
  TBoardRecord b = Board("Dev1", 16, {1, 2});
  b.ProductType = "USB-6211";
  b.SerialNumber = -5;
  TAnalogInputCapabilitiesRecord& cur = b.AnalogInputCapabilities[1];
  // The current inputs start as a full copy of the voltage inputs, gains included, and then get
  // their own channel count and limits. The copy must come first, or it would overwrite them.
  cur = b.AnalogInputCapabilities[0];
  cur.NoChannelsReferencedSingleEnded = {8};
  cur.LowerRange = -0.02;
  cur.UpperRange = 0.02;
  for (int j = 0; j < 16; ++j) {
    b.AnalogInputCapabilities[0].ChannelsReferencedSingleEnded.push_back("Dev1/ai" +
                                                                         std::to_string(j));
    cur.ChannelsReferencedSingleEnded.push_back("Dev1/ai" + std::to_string(j));
  }
  w.NIBoards = {b};
  DefaultChannelsConfig(w.Channels, w.NIBoards, AcquisitionDefaultSeriesColors());
  TFormDataAcqConfigureBoardsAndChannels d(w);
  d.SetBoardsAndChannelsOptionsForm();
  EXPECT_FALSE(d.BoardTypeArray[0]->isHidden());
  EXPECT_EQ(d.BoardTypeArray[0]->text(), "USB-6211");
  EXPECT_FALSE(d.BoardSingleEndedDifferentialCurrentInputArray[0]->isHidden());
  EXPECT_TRUE(d.BoardUseDMAInputArray[0]->isHidden());
  EXPECT_EQ(d.BoardAnalogChannelsArray[0]->text(), "In: 16 Out: 2");
  ASSERT_EQ(d.ChannelAssignmentInterfacePointArray.size(), 16u);
  // A National Instruments point shows its index with the terminal's name behind it, taken from
  // the list filled above.
  EXPECT_EQ(d.ChannelAssignmentInterfacePointArray[10]->currentText(), "10 (Dev1/ai10)");
  EXPECT_EQ(d.ChannelAssignmentMeasTypeArray[0]->count(), 2);
  // Channel 1 to current: the current range list, its hint, and an interface point it has.
  Pick(d.ChannelAssignmentMeasTypeArray[0], 1);
  EXPECT_EQ(d.Model.Channels[0].MeasType, 1);
  EXPECT_EQ(d.ChannelAssignmentRange[0]->currentText(), "-0.02 A to  +0.02 A");
  EXPECT_EQ(d.ChannelAssignmentRange[0]->toolTip(), "Range in amps");
  d.show();
  if (const char* dir = std::getenv("MARELOG_SCREENSHOT_DIR")) {
    QCoreApplication::processEvents();
    d.grab().save(QString("%1/configure-ni-boards.png").arg(dir));
  }
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST(ConfigureBoardsDialog, DisablingABoardRebuildsTheChannelRowsAndApplyNeedsAnEnabledBoard) {
  TRecordingPrompt prompt;
  TAcquisitionSetup w = TwoBoards();
  const TAcquisitionSetup before = w;
  TFormDataAcqConfigureBoardsAndChannels d(w);
  d.SetBoardsAndChannelsOptionsForm();
  // click() toggles the box and emits its signals as a mouse click does, so the dialog's handler
  // runs.
  d.BoardActiveArray[0]->click();
  EXPECT_FALSE(d.BoardNameArray[0]->isEnabled());
  ASSERT_EQ(d.ChannelConfigNameArray.size(), 3u);
  // Board B's channels at the front, with the names that stood there.
  EXPECT_EQ(d.ChannelConfigNameArray[0]->text(), "gauge 1");
  // Model is the dialog's working copy. The four channels of board A have gone, the three of board
  // B have moved to the front, and the names stayed with their positions: the first row is still
  // "gauge 1".
  EXPECT_EQ(d.Model.Channels[0].BoardName, "B");
  EXPECT_EQ(d.ChannelAssignmentBoardArray[0]->currentText(), "B");
  EXPECT_EQ(d.ChannelAssignmentBoardArray[0]->count(), 1);
  // Nothing reached the window.
  EXPECT_EQ(w.Channels.size(), 7u);
  EXPECT_TRUE(w.DTBoards[0].Enabled);

  // With board B switched off too, no board is left. From here on Apply, a page change and Save
  // are refused, and each adds one message.
  d.BoardActiveArray[1]->click();
  d.show();
  d.ButtonApplyClick();
  EXPECT_EQ(prompt.Messages, std::vector<std::string>{"At least one board must be enabled"});
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(w.DTBoards[0].Enabled && w.DTBoards[1].Enabled);
  EXPECT_EQ(w.Channels.size(), before.Channels.size());
  // Nor can the page be left.
  d.PageControl1->setCurrentIndex(TFormDataAcqConfigureBoardsAndChannels::PageFilters);
  EXPECT_EQ(d.PageControl1->currentIndex(), 0);
  EXPECT_EQ(prompt.Messages.size(), 2u);
  // Save writes nothing either.
  std::map<std::string, std::string> stored;
  // The dialog owns the store it gets here, while the map stays with the test and can be checked
  // after the store is gone.
  d.OpenSettings = [&] {
    return std::unique_ptr<TAcquisitionSettingsStore>(new TMemorySettings(stored));
  };
  d.ButtonSaveClick();
  EXPECT_TRUE(stored.empty());
  EXPECT_EQ(prompt.Messages.size(), 3u);

  // One enabled board is enough. Save now writes the settings, passes the working copies to the
  // window and closes the dialog.
  d.BoardActiveArray[1]->click();
  d.ButtonSaveClick();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(stored["DataAcquisition/DTBoards/A/Enabled"], "0");
  EXPECT_EQ(stored["DataAcquisition/DTBoards/B/Enabled"], "1");
  EXPECT_FALSE(w.DTBoards[0].Enabled);
  ASSERT_EQ(w.Channels.size(), 3u);
  // BoardNo stays an index into the full board list. Board A is disabled but still listed, so
  // board B keeps number 1.
  EXPECT_EQ(w.Channels[0].BoardNo, 1);
}

TEST(ConfigureBoardsDialog, RangeAndFilterBoxesAlwaysShowTheChannelsValues) {
  TRecordingPrompt prompt;
  TAcquisitionSetup w = TwoBoards();
  TFormDataAcqConfigureBoardsAndChannels d(w);
  d.SetBoardsAndChannelsOptionsForm();
  // Cancel: the box returns to the stored range.
  prompt.Answers = {TPromptAnswer::Cancel};
  // Entry 2 stands for gain 4, the third of board A's gains.
  Pick(d.ChannelAssignmentRange[1], 2);
  EXPECT_EQ(prompt.Messages.back(), "Change range for all channels on this board?");
  EXPECT_EQ(d.ChannelAssignmentRange[1]->currentIndex(), 0);
  EXPECT_EQ(d.Model.Channels[1].Gain, 1);
  // Yes: every channel of board A.
  prompt.Answers = {TPromptAnswer::Yes};
  Pick(d.ChannelAssignmentRange[1], 2);
  // The first four channels are those of board A. Channel index 4 is on board B and must keep its
  // gain.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(d.Model.Channels[i].Gain, 4);
    EXPECT_EQ(d.ChannelAssignmentRange[i]->currentIndex(), 2);
  }
  EXPECT_EQ(d.Model.Channels[4].Gain, 1);
  // Channel 1 (range ±2.5 V) moves to board B, which has only ±10 V: the box and the channel
  // both take the first entry.
  Pick(d.ChannelAssignmentBoardArray[0], 1);
  EXPECT_EQ(d.Model.Channels[0].BoardNo, 1);
  EXPECT_EQ(d.Model.Channels[0].Gain, 1);
  EXPECT_EQ(d.ChannelAssignmentRange[0]->count(), 1);
  EXPECT_EQ(d.ChannelAssignmentRange[0]->currentIndex(), 0);
  // The interface points follow the new board as well: B has three inputs where A has four.
  EXPECT_EQ(d.ChannelAssignmentInterfacePointArray[0]->count(), 3);

  // A filter on a board without per-channel filters: No leaves every filter and box.
  prompt.Answers = {TPromptAnswer::No};
  // Entry 1 is the filter value 10. After No the channel must still hold 0 and its box must be
  // back at entry 0.
  Pick(d.ChannelFilters[2], 1);
  EXPECT_NE(prompt.Messages.back().find("does not support different filter settings"),
            std::string::npos);
  EXPECT_EQ(d.Model.Channels[2].Filter, 0);
  EXPECT_EQ(d.ChannelFilters[2]->currentIndex(), 0);
  prompt.Answers = {TPromptAnswer::Yes};
  // Entry 2 is the filter value 100, and Yes gives it to the channels still on board A, indices 1
  // to 3.
  Pick(d.ChannelFilters[2], 2);
  EXPECT_EQ(d.Model.Channels[1].Filter, 100);
  EXPECT_EQ(d.ChannelFilters[3]->currentIndex(), 2);
  EXPECT_EQ(d.Model.Channels[0].Filter, 0);  // now on board B
}

TEST(ConfigureBoardsDialog, ChannelEditsAreCheckedBeforeTheyAreStored) {
  TRecordingPrompt prompt;
  TAcquisitionSetup w = TwoBoards();
  TFormDataAcqConfigureBoardsAndChannels d(w);
  d.SetBoardsAndChannelsOptionsForm();
  // A number without X is refused as a calibration function, and the working copy keeps the
  // earlier one.
  Type(d.ChannelConfigCalibArray[0], "5");
  EXPECT_TRUE(prompt.Saw("Error in entered calibration function"));
  EXPECT_EQ(d.Model.Channels[0].CalibFunction, "1.0*X+0.0");
  // A decimal comma is accepted: it is turned into a point and the blanks are dropped, in the edit
  // as well as in the stored function.
  Type(d.ChannelConfigCalibArray[0], "2,5*X + 1");
  EXPECT_EQ(d.ChannelConfigCalibArray[0]->text(), "2.5*X+1");
  EXPECT_EQ(d.Model.Channels[0].CalibFunction, "2.5*X+1");

  // A refused number names its field: the channel and the column.
  const std::size_t shown = prompt.Messages.size();
  // Both an unreadable text and an empty one are refused, each with one message of its own, so the
  // count must grow by exactly two.
  Type(d.ChannelConfigOffsetArray[1], "abc");
  Type(d.ChannelConfigXPosArray[1], "");
  ASSERT_EQ(prompt.Messages.size(), shown + 2);
  EXPECT_EQ(prompt.Messages[shown], "Channel 02 Offset [V]: Not a valid floating point");
  EXPECT_EQ(prompt.Messages.back(), "Channel 02 X-Pos: Not a valid floating point");
  EXPECT_EQ(d.Model.Channels[1].Offset, 0);
  Type(d.ChannelConfigOffsetArray[1], "-0,25");
  Type(d.ChannelConfigXPosArray[1], "12.5");
  Type(d.ChannelConfigYPosArray[1], "3");
  EXPECT_EQ(d.Model.Channels[1].Offset, -0.25);
  EXPECT_EQ(d.Model.Channels[1].XPos, 12.5);
  EXPECT_EQ(d.Model.Channels[1].YPos, 3);

  Type(d.ChannelConfigNameArray[2], "Paddle");
  EXPECT_EQ(d.FilterChannelNameArray[2]->text(), "Paddle");

  // Unchecking a wave gauge unlocks its measure-offset box; checking it again checks and locks it.
  d.ChannelConfigWaveGauge[3]->click();
  EXPECT_FALSE(d.Model.Channels[3].WaveGauge);
  EXPECT_TRUE(d.ChannelConfigMeasOffset[3]->isEnabled());
  // The box was checked and is free now, so this click unchecks it. That gives the next click on
  // the wave gauge box something to restore.
  d.ChannelConfigMeasOffset[3]->click();
  EXPECT_FALSE(d.Model.Channels[3].MeasOffset);
  d.ChannelConfigWaveGauge[3]->click();
  EXPECT_TRUE(d.Model.Channels[3].MeasOffset);
  EXPECT_TRUE(d.ChannelConfigMeasOffset[3]->isChecked());
  EXPECT_FALSE(d.ChannelConfigMeasOffset[3]->isEnabled());
  // The pop-up menu: invert the remove-offset boxes from row 5 on.
  d.ChannelCheckMenu(5, TChannelCheckColumn::RemoveOffset, TChannelCheckAction::Invert, true);
  // Rows count from 0 here. Row 4 lies before the start and keeps its unchecked box, while rows 5
  // and 6 flip to checked.
  EXPECT_FALSE(d.ChannelConfigRemoveOffset[4]->isChecked());
  EXPECT_TRUE(d.ChannelConfigRemoveOffset[5]->isChecked() &&
              d.ChannelConfigRemoveOffset[6]->isChecked());
  EXPECT_TRUE(d.Model.Channels[6].RemoveOffset);

  // An edit left with a refused text (its exit ran once) does not slip through Apply.
  d.show();
  // setText() alone runs no exit check, so these two bad texts stand in the edits unnoticed and
  // Apply has to find them itself.
  d.ChannelConfigYPosArray[4]->setText("1..5");
  d.ChannelConfigCalibArray[5]->setText("X+");
  d.ButtonApplyClick();
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(prompt.Messages.back(), "Channel 05 Y-Pos: Not a valid floating point");
  // The valid 12.5 typed above is in the dialog's model only. A refused Apply passes on nothing,
  // not even the good values.
  EXPECT_EQ(w.Channels[1].XPos, 0);  // nothing reached the window
  // With the position mended, the next Apply gets as far as the bad calibration function.
  d.ChannelConfigYPosArray[4]->setText("0");
  d.ButtonApplyClick();
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(prompt.Messages.back().find("Error in entered calibration function") == 0)
      << prompt.Messages.back();
  d.ChannelConfigCalibArray[5]->setText("1.0*X+0.0");

  // The replaced chooser returns a fixed colour, so no colour dialog has to be answered.
  d.ChooseColor = [](TColor) { return std::optional<TColor>(0x123456); };
  d.ChannelConfigColorArray[0]->click();
  EXPECT_EQ(d.Model.Channels[0].Color, 0x123456);

  // Cancel: none of it reaches the window.
  d.ButtonCancel->click();
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(w.Channels[0].CalibFunction, "1.0*X+0.0");
  EXPECT_EQ(w.Channels[2].Name, "gauge 3");
  EXPECT_EQ(w.Channels[1].Offset, 0);
}

TEST(ConfigureBoardsDialog, AChannelOutsideItsListsIsNamedAndNoRowIsBuilt) {
  TRecordingPrompt prompt;
  TAcquisitionSetup w = TwoBoards();
  // Two boards have the numbers 0 and 1, so 5 points at no board.
  w.Channels[4].BoardNo = 5;
  TFormDataAcqConfigureBoardsAndChannels d(w);
  d.SetBoardsAndChannelsOptionsForm();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("Channel 05 (\"gauge 5\")"), std::string::npos)
      << prompt.Messages[0];
  EXPECT_TRUE(d.ChannelAssignmentRange.empty());
  // The board rows do not depend on the channel list and are built all the same.
  EXPECT_EQ(d.BoardActiveArray.size(), 2u);
  // Defaults builds a consistent list, and the rows follow.
  d.ButtonDefault->click();
  EXPECT_EQ(d.ChannelAssignmentRange.size(), 7u);
  EXPECT_EQ(d.ChannelConfigNameArray[4]->text(), "Channel 05");
}

TEST(ConfigureBoardsDialog, RedetectRebuildsTheRowsFromTheDetectedBoards) {
  TRecordingPrompt prompt;
  TAcquisitionSetup w = TwoBoards();
  TFormDataAcqConfigureBoardsAndChannels d(w);
  d.DetectBoards = [](std::int32_t Manufacturer, TBoardArray& B) {
    EXPECT_EQ(Manufacturer, 1);
    B = {Board("A", 4, {1, 2, 4})};
  };
  d.SetBoardsAndChannelsOptionsForm();
  EXPECT_TRUE(d.ButtonRedetectBoards->isEnabled());
  d.ButtonRedetectBoards->click();
  EXPECT_EQ(d.BoardActiveArray.size(), 1u);
  ASSERT_EQ(d.ChannelConfigNameArray.size(), 4u);
  // The names of the first four channels survive the rebuild by position, and board B's three
  // channels are gone.
  EXPECT_EQ(d.ChannelConfigNameArray[3]->text(), "gauge 4");
  // Redetecting changes the dialog's copies; the window's set-up keeps both boards.
  EXPECT_EQ(w.DTBoards.size(), 2u);
}

// A calibration from the gauge calibration (negative slope, small constant) shows whole and
// from its start: a user reads its sign.
TEST(ConfigureBoardsDialog, CalibrationFieldsShowTheirWholeTextFromTheSign) {
  TRecordingPrompt prompt;
  TAcquisitionSetup w = TwoBoards();
  const std::vector<std::string> functions = {"-0.049996*X+0.0012345", "-1.2345E-5*X-98765.4321",
                                              "0.5*X^2-0.25*X+1.125", "X"};
  for (std::size_t i = 0; i < functions.size(); ++i) w.Channels[i].CalibFunction = functions[i];
  TFormDataAcqConfigureBoardsAndChannels d(w);
  d.SetBoardsAndChannelsOptionsForm();
  // The layout gives the edits their final widths only once the dialog is shown, and the widths
  // are measured below.
  d.show();
  for (std::size_t i = 0; i < functions.size(); ++i) {
    QLineEdit* e = d.ChannelConfigCalibArray[i];
    SCOPED_TRACE(functions[i]);
    EXPECT_EQ(e->text().toStdString(), functions[i]);
    // An edit scrolls to its cursor. With the cursor at the end, a text wider than the edit would
    // lose its leading minus sign from view.
    EXPECT_EQ(e->cursorPosition(), 0) << "the end of the text would show, not its sign";
    EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), VisibleTextWidth(e));
  }
}

}  // namespace
