// The working state of the Configure Boards & Channels dialog: row texts and lists, the channel
// list after board changes, range and filter selection, the Apply check and the board settings.
#include "acquisition/configure_model.h"

#include <gtest/gtest.h>

#include <map>

#include "acquisition/board_detection.h"

namespace {

using TMemorySettings = TMemoryAcquisitionSettings;

// A board with Elements elements of PerElement single-ended voltage inputs, range -10 .. +10 V at
// the gains given, the filters given.
TBoardRecord MakeBoard(const std::string& Name, std::int32_t Elements, std::int32_t PerElement,
                       TDynamicVector Gains = {1.0, 2.0}, TDynamicVector Filters = {0.0, 10.0}) {
  TBoardRecord b;
  b.Name = Name;
  b.Enabled = true;
  b.GeneralAnalogInputCapabilities.NumberOfSubSystems = Elements;
  TAnalogInputCapabilitiesRecord& v = b.AnalogInputCapabilities[0];
  v.SupportsReferencedSingleEnded = true;
  v.NoChannelsReferencedSingleEnded.assign(static_cast<std::size_t>(Elements), PerElement);
  v.NoChannelsNonReferencedSingleEnded.assign(static_cast<std::size_t>(Elements), 0);
  v.NoChannelsDifferential.assign(static_cast<std::size_t>(Elements), 0);
  v.NoChannelsPseudodifferential.assign(static_cast<std::size_t>(Elements), 0);
  v.LowerRange = -10.0;
  v.UpperRange = 10.0;
  v.Gains = Gains;
  v.Filters = Filters;
  b.AnalogInputSettings.ChannelType = {0, 0};
  return b;
}

TConfigureModel ModelOf(TBoardArray Boards) {
  TConfigureModel m;
  m.Board = std::move(Boards);
  m.SeriesColors = {0x0000FF, 0x00FF00, 0xFF0000};
  DefaultChannelsConfig(m.Channels, m.Board, m.SeriesColors);
  return m;
}

TEST(ConfigureModelTexts, RowTextsOfBoardsAndChannels) {
  struct Case {
    std::string got, expected;
  } cases[] = {
      {MaxThroughputText(250000), "250 kHz"},
      {MaxThroughputText(1234567.8), "1234.568 kHz"},
      // Halves round to the even neighbour before the division.
      {MaxThroughputText(2500.5), "2.5 kHz"},
      {MaxThroughputText(2501.5), "2.502 kHz"},
      {RangeText(-10, 10, 1, 0), "-10 V to  +10 V"},
      {RangeText(-10, 10, 2, 0), "-5 V to  +5 V"},
      {RangeText(-0.02, 0.02, 8, 1), "-0.0025 A to  +0.0025 A"},
      {FilterText(0), "All Pass Filter"},
      {FilterText(10), "10 Hz"},
      {FilterText(100), "100 Hz"},
      {FilterText(2.5), "2.5 Hz"},
      {ChannelNumberText(8), "09"},
      {ChannelNumberText(9), "10"},
      {BoardNumberText(9), "09"},
      {BoardNumberText(10), "10"},
      {InterfacePointText(10, 0, "ignored"), "10"},
      {InterfacePointText(3, 1, "ignored"), "03"},
      {InterfacePointText(3, 2, "Dev1/ai3"), "03 (Dev1/ai3)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  for (std::int32_t k = 0; k < 4; ++k) EXPECT_EQ(ConnectionTypeCode(ConnectionTypeText(k)), k);
  EXPECT_EQ(ConnectionTypeCode("Voltage"), -1);
  EXPECT_EQ(ConnectionTypeText(4), "");
}

TEST(ConfigureModelTexts, BoardCountsOfTheChosenConnectionTypes) {
  // An NI device: 16 voltage and 8 current inputs of the chosen types, 2 outputs.
  TBoardRecord b = MakeBoard("Dev1", 2, 8);
  b.AnalogInputCapabilities[0].NoChannelsDifferential = {4, 4};
  b.AnalogInputCapabilities[1].NoChannelsDifferential = {4, 4};
  b.AnalogInputSettings.ChannelType = {0, 2};
  b.AnalogOutputCapabilities.NoChannelsReferencedSingleEnded = {2};
  b.AnalogOutputSettings.ChannelType = 0;
  EXPECT_EQ(AnalogChannelsText(b), "In: 16 Out: 2");
  b.AnalogInputSettings.ChannelType = {2, 2};
  EXPECT_EQ(AnalogChannelsText(b), "In: 8 Out: 2");
  b.AnalogOutputSettings.ChannelType = 7;
  EXPECT_EQ(AnalogChannelsText(b), "In: 8 Out: 0");

  b.AnalogInputCapabilities[0].Resolution = 0;
  b.AnalogInputCapabilities[1].Resolution = 12;
  EXPECT_EQ(ResolutionText(b), "12 bit");
  b.DigitalInputCapabilities.NumberOfSubSystems = 2;
  b.DigitalInputCapabilities.Resolution = {8, 4, 99};  // a third entry beyond the ports
  b.DigitalOutputCapabilities.NumberOfSubSystems = 1;
  b.DigitalOutputCapabilities.Resolution = {8};
  EXPECT_EQ(DigitalPortsText(b), "In: 2 Out: 1");
  EXPECT_EQ(DigitalLinesText(b), "In: 12 Out: 8");
}

TEST(ConfigureModelLists, ConnectionTypeAndDMALists) {
  TBoardRecord b = MakeBoard("A", 1, 16);
  TAnalogInputCapabilitiesRecord& v = b.AnalogInputCapabilities[0];
  v.SupportsReferencedSingleEnded = true;
  v.SupportsNonReferencedSingleEnded = true;
  v.SupportsDifferential = false;
  // A stored type the board lacks selects the item added before its place.
  b.AnalogInputSettings.ChannelType[0] = 2;
  TComboList l = VoltageInputTypeList(b);
  ASSERT_EQ(l.Items,
            (std::vector<std::string>{"Referenced Single-Ended", "Non-Referenced Single-Ended"}));
  EXPECT_EQ(l.Selected, 1);
  // Stored 0 without referenced single-ended support: no selection.
  v.SupportsReferencedSingleEnded = false;
  b.AnalogInputSettings.ChannelType[0] = 0;
  EXPECT_EQ(VoltageInputTypeList(b).Selected, -1);
  // A stored output type that is none of 0 to 3 selects the first item.
  b.AnalogOutputCapabilities.SupportsDifferential = true;
  b.AnalogOutputCapabilities.SupportsPseudodifferential = true;
  b.AnalogOutputSettings.ChannelType = 9;
  l = OutputTypeList(b);
  EXPECT_EQ(l.Items, (std::vector<std::string>{"Differential", "Pseudo Differential"}));
  EXPECT_EQ(l.Selected, 0);

  b.GeneralAnalogInputCapabilities.NumberOfDMAChannelsSupported = 4;
  struct {
    std::int32_t use, selected;
  } dma[] = {{2, 2}, {5, 0}, {0, 0}, {4, 4}, {-1, 0}};
  for (const auto& d : dma) {
    b.AnalogInputSettings.UseDMA = d.use;
    l = DMAList(b);
    EXPECT_EQ(l.Items.size(), 5u);
    EXPECT_EQ(l.Selected, d.selected) << d.use;
  }
  b.AnalogInputSettings.UseDMA = 2;
  EXPECT_EQ(DMAList(b).Items[static_cast<std::size_t>(DMAList(b).Selected)], "2");
}

TEST(ConfigureModelLists, ChannelRowListsShowTheChannelsValues) {
  TConfigureModel m = ModelOf({MakeBoard("A", 2, 12, {1, 2, 4}, {0, 10, 100})});
  m.DAQManufacturer = 0;
  TChannelsElement& c = m.Channels[1];
  c.SubSystemNo = 1;
  c.InterfacePoint = 11;
  c.Gain = 4;
  c.Filter = 100;
  EXPECT_EQ(ChannelBoardList(m, 1).Items, std::vector<std::string>{"A"});
  EXPECT_EQ(ChannelBoardList(m, 1).Selected, 0);
  EXPECT_EQ(ChannelElementList(m, 1).Items, (std::vector<std::string>{"0", "1"}));
  EXPECT_EQ(ChannelElementList(m, 1).Selected, 1);
  TComboList ip = ChannelInterfacePointList(m, 1);
  ASSERT_EQ(ip.Items.size(), 12u);
  EXPECT_EQ(ip.Items[10], "10");
  EXPECT_EQ(ip.Selected, 11);
  TComboList r = ChannelRangeList(m, 1);
  EXPECT_EQ(r.Items,
            (std::vector<std::string>{"-10 V to  +10 V", "-5 V to  +5 V", "-2.5 V to  +2.5 V"}));
  EXPECT_EQ(r.Selected, 2);
  TComboList f = ChannelFilterList(m, 1);
  EXPECT_EQ(f.Items, (std::vector<std::string>{"All Pass Filter", "10 Hz", "100 Hz"}));
  EXPECT_EQ(f.Selected, 2);
  // A gain no entry has: no selection (the fill shows what is stored, nothing invented).
  c.Gain = 3;
  EXPECT_EQ(ChannelRangeList(m, 1).Selected, -1);

  // Current only, channel set to voltage: the single item "Current" and no selection.
  TBoardRecord cur = MakeBoard("C", 1, 4);
  cur.AnalogInputCapabilities[0].UpperRange = 0;
  cur.AnalogInputCapabilities[1].UpperRange = 0.02;
  TComboList t = MeasTypeList(cur, 0);
  EXPECT_EQ(t.Items, std::vector<std::string>{"Current"});
  EXPECT_EQ(t.Selected, -1);
  EXPECT_EQ(MeasTypeList(cur, 1).Selected, 0);
}

TEST(ConfigureModelBoards, DisablingTheFirstBoardMovesTheSecondBoardsChannelsToTheFront) {
  TConfigureModel m = ModelOf({MakeBoard("A", 1, 4), MakeBoard("B", 1, 3)});
  ASSERT_EQ(m.Channels.size(), 7u);
  for (std::size_t i = 0; i < m.Channels.size(); ++i) {
    TChannelsElement& c = m.Channels[i];
    c.Name = "gauge " + std::to_string(i);
    c.CalibFunction = std::to_string(i + 1) + "*X";
    c.Offset = 0.5 * static_cast<double>(i);
    c.XPos = 10.0 + static_cast<double>(i);
    c.YPos = -static_cast<double>(i);
    c.Color = static_cast<TColor>(100 + i);
    c.RemoveOffset = i % 2 == 0;
    c.WaveGauge = i == 1;
    c.MeasOffset = i != 2;
    c.DataFileNo = static_cast<std::int32_t>(i % 3);
  }
  const TChannelsArray before = m.Channels;
  SetBoardEnabled(m, 0, false);
  ASSERT_EQ(m.Channels.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const TChannelsElement& c = m.Channels[i];
    const TChannelsElement& o = before[i];
    // The hardware assignment is board B's ...
    EXPECT_EQ(c.BoardNo, 1);
    EXPECT_EQ(c.BoardName, "B");
    EXPECT_EQ(c.InterfacePoint, static_cast<std::int32_t>(i));
    // ... the descriptions those that stood at the index.
    EXPECT_EQ(c.Name, o.Name);
    EXPECT_EQ(c.CalibFunction, o.CalibFunction);
    EXPECT_EQ(c.Offset, o.Offset);
    EXPECT_EQ(c.XPos, o.XPos);
    EXPECT_EQ(c.YPos, o.YPos);
    EXPECT_EQ(c.Color, o.Color);
    EXPECT_EQ(c.RemoveOffset, o.RemoveOffset);
    EXPECT_EQ(c.WaveGauge, o.WaveGauge);
    EXPECT_EQ(c.MeasOffset, o.MeasOffset);
    EXPECT_EQ(c.DataFileNo, o.DataFileNo);
  }
  EXPECT_FALSE(m.Board[0].Enabled);
  // Enabling it again brings the channels back with the descriptions still at their indices.
  SetBoardEnabled(m, 0, true);
  ASSERT_EQ(m.Channels.size(), 7u);
  EXPECT_EQ(m.Channels[0].BoardName, "A");
  EXPECT_EQ(m.Channels[2].Name, "gauge 2");
  EXPECT_EQ(m.Channels[5].Name, "Channel 06");
}

TEST(ConfigureModelBoards, LeavingTheBoardsPageNeedsAnEnabledBoardAndAppliesTheTypeBoxes) {
  TConfigureModel m = ModelOf({MakeBoard("A", 1, 4), MakeBoard("B", 1, 3)});
  m.Board[0].Enabled = false;
  m.Board[1].Enabled = false;
  const TConfigureModel before = m;
  std::string error;
  bool rebuilt = true;
  EXPECT_FALSE(LeaveBoardsPage(m, {"Differential", ""}, {"", ""}, error, rebuilt));
  EXPECT_EQ(error, "At least one board must be enabled");
  EXPECT_FALSE(rebuilt);
  EXPECT_EQ(m.Board[0].AnalogInputSettings.ChannelType[0], 0);
  EXPECT_EQ(m.Channels.size(), before.Channels.size());
  TConfigureModel empty;
  EXPECT_FALSE(LeaveBoardsPage(empty, {}, {}, error, rebuilt));

  // Board A's box shows "Differential" (2 channels per element): the list is rebuilt and the
  // former elements, hardware assignment included, come back below both lengths.
  m.Board[0].Enabled = true;
  m.Board[0].AnalogInputCapabilities[0].SupportsDifferential = true;
  m.Board[0].AnalogInputCapabilities[0].NoChannelsDifferential = {2};
  DefaultChannelsConfig(m.Channels, m.Board, m.SeriesColors);
  ASSERT_EQ(m.Channels.size(), 4u);
  m.Channels[1].Name = "kept";
  m.Channels[1].InterfacePoint = 1;
  m.Channels[0].InterfacePoint = 3;
  EXPECT_TRUE(
      LeaveBoardsPage(m, {"Differential", "Referenced Single-Ended"}, {"", ""}, error, rebuilt));
  EXPECT_TRUE(rebuilt);
  EXPECT_EQ(m.Board[0].AnalogInputSettings.ChannelType[0], 2);
  ASSERT_EQ(m.Channels.size(), 2u);
  EXPECT_EQ(m.Channels[1].Name, "kept");
  EXPECT_EQ(m.Channels[1].InterfacePoint, 1);
  // Interface point 3 is not among the two differential inputs: the first one is taken.
  EXPECT_EQ(m.Channels[0].InterfacePoint, 0);
  // Boxes that show the stored types change nothing.
  EXPECT_TRUE(
      LeaveBoardsPage(m, {"Differential", "Referenced Single-Ended"}, {"", ""}, error, rebuilt));
  EXPECT_FALSE(rebuilt);
}

TEST(ConfigureModelBoards, TypeChangeCountsAndRedetect) {
  TConfigureModel m = ModelOf({MakeBoard("A", 1, 16)});
  m.Board[0].AnalogInputCapabilities[0].SupportsDifferential = true;
  m.Board[0].AnalogInputCapabilities[0].NoChannelsDifferential = {8};
  m.Board[0].AnalogOutputCapabilities.NoChannelsDifferential = {2};
  m.Channels[3].Name = "four";
  EXPECT_EQ(SetBoardChannelTypes(m, 0, "Differential", "", "Differential"), "In: 8 Out: 2");
  EXPECT_EQ(m.Board[0].AnalogInputSettings.ChannelType[0], 2);
  EXPECT_EQ(m.Channels.size(), 8u);
  EXPECT_EQ(m.Channels[3].Name, "four");
  // A text none of the four counts 0 and leaves the setting.
  EXPECT_EQ(SetBoardChannelTypes(m, 0, "Something", "", ""), "In: 0 Out: 0");
  EXPECT_EQ(m.Board[0].AnalogInputSettings.ChannelType[0], 2);
  // Only the current box changed: ChannelType[1] at once.
  m.Board[0].AnalogInputCapabilities[1].NoChannelsPseudodifferential = {12};
  EXPECT_EQ(SetBoardChannelTypes(m, 0, "Differential", "Pseudo Differential", ""), "In: 12 Out: 0");
  EXPECT_EQ(m.Board[0].AnalogInputSettings.ChannelType[1], 3);

  SetBoardUseDMA(m, 0, 3);
  EXPECT_EQ(m.Board[0].AnalogInputSettings.UseDMA, 3);
  EXPECT_EQ(m.Board[0].AnalogOutputSettings.UseDMA, 3);

  // Redetect: the same boards keep the channel list; other boards rebuild it.
  m.Channels[0].InterfacePoint = 5;
  TBoardArray same = {MakeBoard("A", 1, 16)};
  EXPECT_FALSE(ReplaceDetectedBoards(m, same));
  EXPECT_EQ(m.Channels[0].InterfacePoint, 5);
  TBoardArray other = {MakeBoard("A", 1, 16)};
  other[0].SerialNumber = 7;
  EXPECT_TRUE(BoardsDiffer(same, other));
  EXPECT_TRUE(ReplaceDetectedBoards(m, other));
  EXPECT_EQ(m.Channels.size(), 16u);
  EXPECT_EQ(m.Channels[0].InterfacePoint, 0);
  EXPECT_EQ(m.Channels[3].Name, "four");
}

TEST(ConfigureModelChannels, BoardChoiceKeepsRangeTopOrTakesTheFirstEntry) {
  // A: ±10 V at gains 1, 2; B: ±5 V at gains 1, 4 and other filters; D (disabled) before B.
  TBoardRecord a = MakeBoard("A", 2, 8, {1, 2}, {0, 10});
  TBoardRecord d = MakeBoard("D", 1, 8);
  d.Enabled = false;
  TBoardRecord b = MakeBoard("B", 1, 4, {1, 4}, {0, 50});
  b.AnalogInputCapabilities[0].LowerRange = -5;
  b.AnalogInputCapabilities[0].UpperRange = 5;
  TConfigureModel m = ModelOf({a, d, b});
  ASSERT_EQ(m.Channels.size(), 20u);
  TChannelsElement& c = m.Channels[0];
  c.Gain = 2;  // range top 5 V
  c.Filter = 0;
  c.SubSystemNo = 1;
  c.InterfacePoint = 7;
  // The second entry of the box is the second enabled board, B, index 2 in the list.
  SetChannelBoard(m, 0, 1);
  EXPECT_EQ(c.BoardNo, 2);
  EXPECT_EQ(c.BoardName, "B");
  EXPECT_EQ(c.Gain, 1);  // 5 V / 1 = the former top
  EXPECT_EQ(c.Filter, 0);
  EXPECT_EQ(c.SubSystemNo, 0);  // B has one element
  EXPECT_EQ(c.InterfacePoint, 0);
  // No gain of A gives B's top 5 V at gain 4 (1.25 V); no filter 50: the first entries, and
  // the boxes show them.
  c.Gain = 4;
  c.Filter = 50;
  SetChannelBoard(m, 0, 0);
  EXPECT_EQ(c.BoardNo, 0);
  EXPECT_EQ(c.Gain, 1);
  EXPECT_EQ(c.Filter, 0);
  EXPECT_EQ(ChannelRangeList(m, 0).Selected, 0);
  EXPECT_EQ(ChannelFilterList(m, 0).Selected, 0);
  // The last element and its last interface point stay when the board is chosen again.
  c.SubSystemNo = 1;
  c.InterfacePoint = 7;
  SetChannelBoard(m, 0, 0);
  EXPECT_EQ(c.SubSystemNo, 1);
  EXPECT_EQ(c.InterfacePoint, 7);
  SetChannelElement(m, 0, 0);
  EXPECT_EQ(c.InterfacePoint, 7);
  SetChannelInterfacePoint(m, 0, 2);
  EXPECT_EQ(c.InterfacePoint, 2);
}

TEST(ConfigureModelChannels, MeasurementTypeChangeTakesAnEntryOfTheNewLists) {
  TBoardRecord b = MakeBoard("A", 1, 4, {1, 2}, {0, 10});
  TAnalogInputCapabilitiesRecord& cur = b.AnalogInputCapabilities[1];
  cur = b.AnalogInputCapabilities[0];
  cur.LowerRange = 0.004;
  cur.UpperRange = 0.02;
  cur.Gains = {1, 5};
  cur.Filters = {0, 3};
  cur.NoChannelsReferencedSingleEnded = {2};
  TConfigureModel m = ModelOf({b});
  TChannelsElement& c = m.Channels[3];
  c.Gain = 2;
  c.Filter = 10;
  SetChannelMeasType(m, 3, "Current");
  EXPECT_EQ(c.MeasType, 1);
  EXPECT_EQ(c.Gain, 1);
  EXPECT_EQ(c.Filter, 0);
  EXPECT_EQ(c.InterfacePoint, 0);  // 3 is beyond the two current inputs
  EXPECT_EQ(ChannelRangeList(m, 3).Selected, 0);
  EXPECT_EQ(ChannelRangeList(m, 3).Items[1], "0.0008 A to  +0.004 A");
  EXPECT_EQ(RangeHint(c.MeasType), "Range in amps");
  c.Gain = 5;
  SetChannelMeasType(m, 3, "Other");
  EXPECT_EQ(c.MeasType, 1);
  EXPECT_EQ(c.Gain, 5);
}

TEST(ConfigureModelChannels, RangeAndFilterForOneOrAllChannelsOfABoard) {
  TConfigureModel m = ModelOf({MakeBoard("A", 2, 2, {1, 2, 4}, {0, 10, 100}),
                               MakeBoard("B", 1, 2, {1, 2, 4}, {0, 10, 100})});
  ASSERT_EQ(m.Channels.size(), 6u);
  m.Channels[3].SubSystemNo = 1;  // another element of board A
  SetChannelRange(m, 0, 2, true);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(m.Channels[i].Gain, i < 4 ? 4.0 : 1.0) << i;
  SetChannelRange(m, 1, 1, false);
  EXPECT_EQ(m.Channels[1].Gain, 2);
  EXPECT_EQ(m.Channels[0].Gain, 4);
  SetChannelRange(m, 1, 9, false);  // no such entry
  EXPECT_EQ(m.Channels[1].Gain, 2);

  // Without per-channel filters, No changes nothing; Yes the whole board.
  EXPECT_EQ(FilterQuestion(m, 0),
            "The A board does not support different filter settings for each channel.\r\r"
            "Do you want to change the filter setting for all channels on this board?");
  SetChannelFilter(m, 0, 1, false);
  for (const TChannelsElement& c : m.Channels) EXPECT_EQ(c.Filter, 0);
  SetChannelFilter(m, 0, 2, true);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(m.Channels[i].Filter, i < 4 ? 100.0 : 0.0);
  m.Board[1].AnalogInputCapabilities[0].SupportsFilterPerChannel = true;
  EXPECT_EQ(FilterQuestion(m, 4), "Change filter for all channels on this board?");
  SetChannelFilter(m, 4, 1, false);
  EXPECT_EQ(m.Channels[4].Filter, 10);
  EXPECT_EQ(m.Channels[5].Filter, 0);
}

TEST(ConfigureModelChannels, OutOfListAssignmentsNameTheChannel) {
  struct Case {
    std::int32_t board, meas, element;
    const char* words;
  } cases[] = {
      {5, 0, 0, "board number 5"}, {-1, 0, 0, "board number -1"}, {0, 2, 0, "measurement type 2"},
      {0, 0, 3, "element 3"},      {0, 0, -1, "element -1"},
  };
  for (const Case& k : cases) {
    TConfigureModel m = ModelOf({MakeBoard("A", 2, 4)});
    EXPECT_EQ(ChannelListProblem(m), "");
    TChannelsElement& c = m.Channels[2];
    c.Name = "Paddle";
    c.BoardNo = k.board;
    c.MeasType = k.meas;
    c.SubSystemNo = k.element;
    const std::string p = ChannelListProblem(m);
    EXPECT_NE(p.find("Channel 03 (\"Paddle\")"), std::string::npos) << p;
    EXPECT_NE(p.find(k.words), std::string::npos) << p;
    // The list builders give empty lists, never read outside the board list.
    if (k.board != 0 || k.meas != 0) {
      EXPECT_TRUE(ChannelRangeList(m, 2).Items.empty());
      EXPECT_TRUE(ChannelInterfacePointList(m, 2).Items.empty());
    }
  }
}

TEST(ConfigureModelChannels, WaveGaugeAndThePopUpMenu) {
  TConfigureModel m = ModelOf({MakeBoard("A", 1, 5)});
  for (TChannelsElement& c : m.Channels) {
    c.WaveGauge = false;
    c.MeasOffset = false;
    c.RemoveOffset = false;
  }
  m.Channels[0].RemoveOffset = true;
  m.Channels[3].RemoveOffset = true;
  ApplyChannelCheckMenu(m, 2, TChannelCheckColumn::RemoveOffset, TChannelCheckAction::Invert, true);
  const bool expected[] = {true, false, true, false, true};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(m.Channels[i].RemoveOffset, expected[i]) << i;

  SetChannelWaveGauge(m, 1, true);
  EXPECT_TRUE(m.Channels[1].MeasOffset);
  EXPECT_FALSE(ChannelCheckEnabled(m.Channels[1], TChannelCheckColumn::MeasOffset));
  // The disabled measure-offset box of the wave gauge stays checked.
  ApplyChannelCheckMenu(m, 3, TChannelCheckColumn::MeasOffset, TChannelCheckAction::Deactivate,
                        false);
  EXPECT_TRUE(m.Channels[1].MeasOffset);
  ApplyChannelCheckMenu(m, 3, TChannelCheckColumn::MeasOffset, TChannelCheckAction::Activate,
                        false);
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(m.Channels[i].MeasOffset, i <= 3) << i;
  // Unchecking the wave gauge leaves the offset measured.
  SetChannelWaveGauge(m, 1, false);
  EXPECT_TRUE(m.Channels[1].MeasOffset);
  ApplyChannelCheckMenu(m, 0, TChannelCheckColumn::WaveGauge, TChannelCheckAction::Activate, true);
  for (const TChannelsElement& c : m.Channels) EXPECT_TRUE(c.WaveGauge && c.MeasOffset);
}

TEST(ConfigureModelSave, BoardSettingsKeysAndRoundTripThroughDetection) {
  TBoardRecord ni;
  ni.ProductType = "X";
  ni.SerialNumber = 123;
  EXPECT_EQ(BoardSettingsKey(2, ni), "DataAcquisition/NIBoards/X_123");
  ni.SerialNumber = -123;
  EXPECT_EQ(BoardSettingsKey(2, ni), "DataAcquisition/NIBoards/X_-123");
  ni.SerialNumber = INT32_MIN;
  EXPECT_EQ(BoardSettingsKey(2, ni), "DataAcquisition/NIBoards/X_-2147483648");
  TBoardRecord dt;
  dt.Name = "DT9804(00)";
  EXPECT_EQ(BoardSettingsKey(1, dt), "DataAcquisition/DTBoards/DT9804(00)");

  // The demo board's settings as Save writes them are what detection reads back.
  TMemorySettings settings;
  TConfigureModel m;
  DetectDemoBoards(m.Board, settings);
  ASSERT_EQ(m.Board[0].AnalogInputSettings.ChannelType[0], 2);
  m.Board[0].AnalogInputSettings.ChannelType[0] = 0;
  m.Board[0].AnalogInputSettings.UseDMA = 1;
  m.Board[0].AnalogOutputSettings.UseDMA = 1;
  WriteBoardSettings(m, settings);
  EXPECT_EQ(settings.Values["DataAcquisition/DemoBoards/Marelog DEMO BOARD/Enabled"], "1");
  EXPECT_EQ(
      settings.Values
          ["DataAcquisition/DemoBoards/Marelog DEMO BOARD/AnalogInputSettings/ChannelTypeCurrent"],
      "0");
  TBoardArray again;
  DetectDemoBoards(again, settings);
  EXPECT_EQ(again[0].AnalogInputSettings.ChannelType[0], 0);
  EXPECT_EQ(again[0].AnalogInputSettings.UseDMA, 1);
  EXPECT_EQ(again[0].AnalogOutputSettings.UseDMA, 1);
}

TEST(ConfigureModelCopies, ApplyHandsTheWorkingCopiesToTheWindowOfItsManufacturer) {
  TAcquisitionSetup w;
  w.Options.DAQManufacturer = 1;
  w.DTBoards = {MakeBoard("A", 1, 4)};
  DefaultChannelsConfig(w.Channels, w.DTBoards, AcquisitionDefaultSeriesColors());
  w.DataFileNames = {"a.dat"};
  TConfigureModel m = MakeConfigureModel(w);
  EXPECT_EQ(m.Board.size(), 1u);
  m.Board[0].Enabled = false;
  m.Channels[0].Name = "changed";
  m.DataFileNames.push_back("b.dat");
  m.DelayedStartConfig.Enabled = true;
  m.OutputRulesPumpControl.resize(1);
  // Nothing reaches the window before Apply.
  EXPECT_TRUE(w.DTBoards[0].Enabled);
  EXPECT_EQ(w.Channels[0].Name, "Channel 01");
  ApplyConfigureModel(m, w);
  EXPECT_FALSE(w.DTBoards[0].Enabled);
  EXPECT_EQ(w.Channels[0].Name, "changed");
  EXPECT_EQ(w.DataFileNames.size(), 2u);
  EXPECT_TRUE(w.DelayedStartConfig.Enabled);
  EXPECT_EQ(w.OutputRulesPumpControl.size(), 1u);
  EXPECT_EQ(w.DemoBoards.size(), 1u);  // the other manufacturers' lists stay
}

TEST(ConfigureModelCopies, DefaultsLoadTheWorkingBoardsDefaults) {
  TConfigureModel m = ModelOf({MakeBoard("A", 1, 4), MakeBoard("B", 1, 2)});
  m.Board[0].Enabled = false;
  m.Channels[0].Name = "edited";
  m.DelayedStartConfig.Enabled = true;
  m.DelayedStartConfig.BoardNo = 1;
  LoadDefaultChannelsAndDelayedStart(m);
  ASSERT_EQ(m.Channels.size(), 2u);
  EXPECT_EQ(m.Channels[0].Name, "Channel 01");
  EXPECT_EQ(m.Channels[0].BoardName, "B");
  EXPECT_FALSE(m.DelayedStartConfig.Enabled);
  EXPECT_EQ(m.DelayedStartConfig.BoardNo, 0);
}

}  // namespace
