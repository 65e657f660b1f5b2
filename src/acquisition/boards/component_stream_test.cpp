/*
 * Tests the stream encoding at two levels: the writer and reader against bytes composed by hand,
 * then a TDXDataTranslation component saved and restored over a simulated Open Layers board. The
 * board logs the library calls made to it, which lets the tests tell settings that were merely
 * stored from settings handed to the board. The order they pin down is that reading stores values
 * while Loading is true, and Loaded then opens the device and applies them. Streams that are
 * refused must leave the component out of the loading state and without a device handle.
 */
#include "acquisition/boards/component_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "acquisition/boards/dx_data_translation.h"
#include "acquisition/boards/simulated_open_layers.h"

namespace {

// Takes a list of numbers because a string literal converted to std::string would end at its first
// zero byte.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// A short string as the stream holds it: one length byte, then the characters.
std::string Short(const std::string& s) { return static_cast<char>(s.size()) + s; }

// 80-bit extended reals written out by hand (significand with its explicit integer bit, then the
// biased exponent and sign): 5 = 1.01b x 2^2, 2.5 = 1.01b x 2^1, 100 = 1.1001b x 2^6.
const std::string kExt5 = Bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0x40});
// The sign is the top bit of the last byte, so 0x40 becomes 0xC0 and the other nine bytes equal
// those of +5.
const std::string kExtMinus5 = Bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x01, 0xC0});
// The same significand as 5 with an exponent one lower: 1 + 16383 is 0x4000, stored as 00 40.
const std::string kExt2p5 = Bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0x40});
const std::string kExtMinus2p5 = Bytes({0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0});
// 1.1001b puts 0xC8 in the top significand byte, and the exponent 6 + 16383 is 0x4005.
const std::string kExt100 = Bytes({0, 0, 0, 0, 0, 0, 0, 0xC8, 0x05, 0x40});
// Zero has no integer bit set: all ten bytes are zero.
const std::string kExt0 = Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

TEST(ComponentStream, ValuesHaveTheClassLibraryEncodings) {
  struct TCase {
    const char* what;
    std::function<void(TComponentStreamWriter&)> write;
    std::string bytes;
  };
  // The numbers sit where the encoding changes or the byte order shows. -128 is the lowest
  // one-byte integer; 1024 is 0x0400 and comes out as 00 04; 4294967296 is 2^32, so its only
  // nonzero payload byte is the fifth. The 300 characters exceed the one-byte length and need the
  // four-byte form, 300 being 0x012C and stored as 2C 01 00 00. The letter in the UTF-8 case has a
  // length of 2 because bytes are counted.
  const std::vector<TCase> cases = {
      {"int8", [](auto& w) { w.WriteInteger(-128); }, Bytes({2, 0x80})},
      {"int16", [](auto& w) { w.WriteInteger(1024); }, Bytes({3, 0x00, 0x04})},
      {"int32", [](auto& w) { w.WriteInteger(-70000); }, Bytes({4, 0x90, 0xEE, 0xFE, 0xFF})},
      {"int64", [](auto& w) { w.WriteInteger(4294967296LL); }, Bytes({19, 0, 0, 0, 0, 1, 0, 0, 0})},
      {"extended", [](auto& w) { w.WriteFloat(-5.0); }, "\x05" + kExtMinus5},
      {"false", [](auto& w) { w.WriteBoolean(false); }, Bytes({8})},
      {"true", [](auto& w) { w.WriteBoolean(true); }, Bytes({9})},
      {"ident", [](auto& w) { w.WriteIdent("susAd"); }, "\x07" + Short("susAd")},
      {"short string", [](auto& w) { w.WriteString("DT9836"); }, "\x06" + Short("DT9836")},
      {"long string", [](auto& w) { w.WriteString(std::string(300, 'x')); },
       Bytes({12, 0x2C, 0x01, 0, 0}) + std::string(300, 'x')},
      {"utf-8 string", [](auto& w) { w.WriteString("\xC3\xA6"); },
       Bytes({20, 2, 0, 0, 0, 0xC3, 0xA6})},
      {"list",
       [](auto& w) {
         w.WriteListBegin();
         w.WriteListEnd();
       },
       Bytes({1, 0})},
  };
  for (const TCase& c : cases) {
    TComponentStreamWriter w;
    c.write(w);
    EXPECT_EQ(w.Bytes(), c.bytes) << c.what;
  }
  // And back.
  TComponentStreamReader r(
      Bytes({2, 0x80, 3, 0x00, 0x04, 4, 0x90, 0xEE, 0xFE, 0xFF}) + "\x05" + kExt100 + Bytes({9}) +
      "\x07" + Short("trmExtern") + Bytes({12, 3, 0, 0, 0}) + "a\xE6z" +
      Bytes({20, 2, 0, 0, 0, 0xC3, 0xA6}) + Bytes({18, 1, 0, 0, 0, 0xAC, 0x20}) + Bytes({21}) +
      std::string("\x00\x00\x00\x00\x00\x00\x04\x40", 8));
  // The reads follow the byte order above and share one cursor, so a payload of the wrong length
  // upsets the reads after it. The UTF-16 string and the 8-byte double are kinds that WriteString
  // and WriteFloat do not produce, but the reader accepts them.
  EXPECT_EQ(r.ReadInteger(), -128);
  EXPECT_EQ(r.ReadInteger(), 1024);
  EXPECT_EQ(r.ReadInteger(), -70000);
  EXPECT_EQ(r.ReadFloat(), 100.0);
  EXPECT_TRUE(r.ReadBoolean());
  EXPECT_EQ(r.ReadIdent(), "trmExtern");
  EXPECT_EQ(r.ReadString(), "a\xC3\xA6z");  // a long string is Windows-1252 text
  EXPECT_EQ(r.ReadString(), "\xC3\xA6");
  EXPECT_EQ(r.ReadString(), "\xE2\x82\xAC");  // the euro sign in UTF-16
  EXPECT_EQ(r.ReadFloat(), 2.5);              // an 8-byte double
  // Shows that the last read consumed its payload to the end and nothing was left over.
  EXPECT_TRUE(r.AtEnd());
}

TEST(ComponentStream, ShortOrMisfittingValuesAreRefused) {
  struct TCase {
    const char* what;
    std::string bytes;
    std::function<void(TComponentStreamReader&)> read;
  };
  // The false lengths are extreme so that a missing check would show. The long string claims
  // 2147483647 bytes with one present, and the wide string 4294967295 units with room for one. The
  // short name takes its first byte, 9, as a length with two characters behind it. Type 99 lies
  // above the last known kind, 21.
  const std::vector<TCase> cases = {
      {"empty", "", [](auto& r) { r.ReadInteger(); }},
      {"int32 cut short", Bytes({4, 1, 2}), [](auto& r) { r.ReadInteger(); }},
      {"extended cut short", "\x05" + kExt5.substr(0, 6), [](auto& r) { r.ReadFloat(); }},
      {"string longer than the bytes", Bytes({12, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}),
       [](auto& r) { r.ReadString(); }},
      {"wide string longer than the bytes", Bytes({18, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0}),
       [](auto& r) { r.ReadString(); }},
      {"short name cut short", Bytes({9, 'a', 'b'}), [](auto& r) { r.ReadStr(); }},
      {"a string where a number is due", "\x06" + Short("1"), [](auto& r) { r.ReadFloat(); }},
      {"a number where a Boolean is due", Bytes({2, 1}), [](auto& r) { r.ReadBoolean(); }},
      {"unknown value type", Bytes({99}), [](auto& r) { r.ReadInteger(); }},
      {"no list", Bytes({2, 1}), [](auto& r) { r.ReadListBegin(); }},
      {"no signature", "TPF1", [](auto& r) { r.ReadSignature(); }},
  };
  for (const TCase& c : cases) {
    // A new reader for each case, because a refused read may leave the cursor moved.
    TComponentStreamReader r(c.bytes);
    EXPECT_THROW(c.read(r), EComponentStreamError) << c.what;
  }
}

// The board offers AD and DOUT subsystems but no counter; LoadedFollowsTheBoardFound depends on
// that gap.
constexpr const char* kBoards = R"(
board DTSIM DTSIM-sim
subsystem AD
cap 0 16
cap 1 8
cap 2 16
cap 29 1
cap 53 1
filters 0 100 1000
range -10 10
gains 1 2 4 8
subsystem DOUT
)";

// The board and dispatcher are fixture members and so outlive the components, which the tests
// create as locals. Each test gets a fresh fixture and with it a call log of its own.
class DXComponentStreamTest : public ::testing::Test {
 protected:
  TSimulatedOpenLayers board{kBoards};
  TManualDispatcher dispatcher;

  std::unique_ptr<TDXDataTranslation> Make() {
    return std::make_unique<TDXDataTranslation>(board, dispatcher);
  }
  // Looks for an exact match anywhere in the log, so neither order nor number of calls is checked.
  // The arguments are one text with spaces between them; a range call gives channel, upper limit,
  // lower limit, as in "3 2.5 -2.5".
  bool Called(const std::string& name, const std::string& args) const {
    const auto log = board.CallLog();
    return std::any_of(log.begin(), log.end(),
                       [&](const TOLCall& c) { return c.Name == name && c.Args == args; });
  }
};

// A component with its device left empty stays closed, so every setting read stays as read:
// writing it again gives the same bytes.
TEST_F(DXComponentStreamTest, ClosedComponentRoundTripsEverySetting) {
  auto dx = Make();
  dx->Name = "DXDataTranslation1";
  dx->SetSubSystem(TDXSubSystem::susDin);
  dx->SetSubSystemElement(2);
  dx->SetCTCascadeMode(TDXCascadeMode::camCascade);
  dx->SetCTMode(TDXCTMode::ctmOneShotRpt);
  dx->SetCTPulseType(TDXCTPulseType::ctpLow2High);
  dx->SetCTPulseWidth(37.5);
  dx->SetCTGateType(TDXCTGateType::ctgLevelDebounce);
  // Range and filter setters act on the channel selected last. Setting 64, the last of the 65
  // channels, and then 7 proves that the stream holds values per channel and not just those of the
  // current one.
  dx->SetChannel(64);
  dx->SetChannelRangeMin(-0.125);
  dx->SetChannelRangeMax(0.25);
  // Far too small for a 4-byte real, so a loss of range on the way through the stream would turn
  // it into 0.
  dx->SetChannelFilter(1e-300);
  dx->SetChannel(7);
  dx->SetChannelRangeMin(-1.0);
  dx->SetChannelRangeMax(3.0);
  dx->SetChannelFilter(100.0);
  dx->SetChannelType(TDXChannelType::chtDifferential);
  dx->SetResolution(24);
  dx->SetEncoding(TDXEncoding::enc2scomp);
  dx->SetDmaUsage(false);
  dx->SetDataFlow(TDXDataFlow::dafConnectBurst);
  dx->SetWrapMode(TDXWrapMode::wrpSingle);
  dx->SetBufferCount(100000);
  dx->SetBufferSize(70000);
  dx->SetBurst(true);
  dx->SetHarmonizeData(true);
  dx->SetFrequencyInterval(2.0);
  dx->SetFrequencyDuration(1.5);  // longer than the default interval: kept only after it
  dx->SetCGLSize(3);
  // The first and third entries both begin with 3, so the list has to keep its order and its
  // repeats.
  dx->SetCGL({"3 2 false", "5 1 true", "3 8 false"});
  dx->SetClockFrequency(12345.678);
  dx->SetClockSource(TDXClockSource::clsExtra4);
  // Above 2147483647, so the round trip has to cope with a value that does not fit a signed 32-bit
  // integer.
  dx->SetExternalClockDivider(4000000000u);
  dx->SetTriggerMode(TDXTriggerMode::trmExtra4);
  dx->SetTriggeredScanMode(true);
  dx->SetRetriggerMode(TDXRetriggerMode::rtmScanPerTrigger);
  dx->SetRetriggerFrequency(0.1);
  dx->SetDIOSyncUsage(true);
  dx->SetConnectTransferCount(-5);
  dx->SetConnectTransferSize(1 << 30);
  const std::string bytes = WriteDXComponentStream(*dx);
  // 0x12 is 18, the length of both the class name and the component name. The literal is split
  // after the second one because the D that follows is a hexadecimal digit and would be drawn into
  // the escape.
  EXPECT_EQ(bytes.rfind("TPF0\x12TDXDataTranslation\x12"
                        "DXDataTranslation1",
                        0),
            0u);
  // A component left at its defaults must give other bytes; otherwise the comparison of streams
  // below could pass with the settings left out.
  EXPECT_NE(bytes, WriteDXComponentStream(*Make()));

  auto back = Make();
  ReadDXComponentStream(bytes, *back);
  EXPECT_EQ(back->Name, "DXDataTranslation1");
  EXPECT_EQ(back->SubSystem(), TDXSubSystem::susDin);
  EXPECT_EQ(back->SubSystemElement(), 2u);
  EXPECT_EQ(back->CGL(), (TDynamicVectorString{"3 2 false", "5 1 true", "3 8 false"}));
  EXPECT_EQ(back->CGLSize(), 3);
  EXPECT_EQ(back->BufferSize(), 70000u);
  EXPECT_DOUBLE_EQ(back->FrequencyDuration(), 1.5);
  EXPECT_DOUBLE_EQ(back->FrequencyInterval(), 2.0);
  EXPECT_DOUBLE_EQ(back->ClockFrequency(), 12345.678);
  EXPECT_FALSE(back->Loading());
  // Comparing whole streams also covers the settings that have no getter check above.
  EXPECT_EQ(WriteDXComponentStream(*back), bytes);
  // Nothing but the library's version was asked of the board.
  for (const TOLCall& c : board.CallLog()) EXPECT_EQ(c.Name, "olDaGetVersion");
}

// Reading only stores; Loaded opens the board and hands it everything read.
TEST_F(DXComponentStreamTest, LoadedOpensTheBoardAndAppliesWhatWasRead) {
  auto dx = Make();
  dx->SetDevice("DTSIM");
  dx->SetDataFlow(TDXDataFlow::dafContinuous);
  dx->SetClockFrequency(500.0);
  dx->SetChannel(3);
  dx->SetChannelRangeMin(-2.5);
  dx->SetChannelRangeMax(2.5);
  dx->SetChannelFilter(100.0);
  dx->SetCGL({"3 2 false", "1 1 false"});
  // Selected after the other settings, so they are made before the subsystem is open. The handle
  // checked next shows that this component did open it.
  dx->SetSubSystem(TDXSubSystem::susAd);
  ASSERT_NE(dx->HandleDass(), 0u);
  const std::string bytes = WriteDXComponentStream(*dx);
  // Released before the log is cleared, so calls made while closing it cannot mix with those of
  // the second component.
  dx.reset();

  board.ClearCallLog();
  auto back = Make();
  // Signature, class name and component name are read by hand here, so that ReadState can be
  // called alone and the state before Loaded can be examined.
  TComponentStreamReader r(bytes);
  r.ReadSignature();
  EXPECT_EQ(r.ReadStr(), "TDXDataTranslation");
  r.ReadStr();
  back->ReadState(r);
  EXPECT_TRUE(back->Loading());
  // The device name is already known while the handle is still 0: it has been stored but not
  // opened.
  EXPECT_EQ(back->HandleDevice(), 0u);
  EXPECT_EQ(back->Device(), "DTSIM");
  for (const TOLCall& c : board.CallLog()) EXPECT_EQ(c.Name, "olDaGetVersion");

  back->Loaded();
  EXPECT_FALSE(back->Loading());
  ASSERT_NE(back->HandleDass(), 0u);
  EXPECT_EQ(back->SubSystem(), TDXSubSystem::susAd);
  EXPECT_TRUE(Called("olDaSetChannelRange", "3 2.5 -2.5"));
  EXPECT_TRUE(Called("olDaSetChannelFilter", "3 100"));
  EXPECT_EQ(back->CGL(), (TDynamicVectorString{"3 2 false", "1 1 false"}));
  EXPECT_EQ(board.ChannelListSize(back->HandleDass()), 2u);
  EXPECT_DOUBLE_EQ(back->ClockFrequency(), 500.0);
  // The range getters report the selected channel, so channel 3 is chosen again before its limits
  // are compared.
  back->SetChannel(3);
  EXPECT_DOUBLE_EQ(back->ChannelRangeMin(), -2.5);
  EXPECT_DOUBLE_EQ(back->ChannelRangeMax(), 2.5);
  EXPECT_EQ(back->DataFlow(), TDXDataFlow::dafContinuous);
}

// A stream made by hand after the layout: "Channelsettings" is a list of (lower limit, upper
// limit, filter cutoff) triples from channel 0 on; channels it does not reach keep theirs.
std::string HandMadeStream(const std::string& device, const std::string& subsystem,
                           const std::string& channelSettings) {
  // The two closing zero bytes end the property list and the empty list of children. The channel
  // settings are inserted as given, which lets a test pass a malformed value inside an otherwise
  // correct stream.
  return "TPF0" + Short("TDXDataTranslation") + Short("DX1") + Short("Device") + "\x06" +
         Short(device) + Short("SubSystem") + "\x07" + Short(subsystem) + Short("Channelsettings") +
         channelSettings + std::string(2, '\0');
}

// Builds a list of count equal triples: lower limit -5, upper limit 5, cutoff 0. The end marker is
// appended as a one-character string because the literal "\0" would add nothing.
std::string Triples(int count) {
  std::string s = "\x01";
  for (int i = 0; i < count; ++i) s += "\x05" + kExtMinus5 + "\x05" + kExt5 + "\x05" + kExt0;
  return s + std::string(1, '\0');
}

TEST_F(DXComponentStreamTest, HandMadeStreamSetsTheChannelsItLists) {
  // Two triples: channel 0 gets -5 to 5 with cutoff 100, and channel 1 gets -2.5 to 2.5 with
  // cutoff 0.
  const std::string settings = "\x01\x05" + kExtMinus5 + "\x05" + kExt5 + "\x05" + kExt100 +
                               "\x05" + kExtMinus2p5 + "\x05" + kExt2p5 + "\x05" + kExt0 +
                               std::string(1, '\0');
  auto dx = Make();
  ReadDXComponentStream(HandMadeStream("DTSIM", "susAd", settings), *dx);
  EXPECT_EQ(dx->Name, "DX1");
  ASSERT_NE(dx->HandleDass(), 0u);
  EXPECT_TRUE(Called("olDaSetChannelRange", "0 5 -5"));
  EXPECT_TRUE(Called("olDaSetChannelFilter", "0 100"));
  EXPECT_TRUE(Called("olDaSetChannelRange", "1 2.5 -2.5"));
  EXPECT_TRUE(Called("olDaSetChannelRange", "2 10 -10"));  // not in the stream: the default
  dx->SetChannel(1);
  EXPECT_DOUBLE_EQ(dx->ChannelRangeMax(), 2.5);
  dx.reset();
  // The 65 triples the program writes read back; a 66th is out of range.
  auto full = Make();
  // 65 triples fill channels 0 to 64 exactly.
  EXPECT_NO_THROW(ReadDXComponentStream(HandMadeStream("DTSIM", "susAd", Triples(65)), *full));
  full.reset();
  auto over = Make();
  EXPECT_THROW(ReadDXComponentStream(HandMadeStream("DTSIM", "susAd", Triples(66)), *over),
               EMarelogError);
  // The stream is well formed and its device name comes before the surplus triple, yet the failure
  // must end the loading state and leave the device unopened.
  EXPECT_FALSE(over->Loading());
  EXPECT_EQ(over->HandleDevice(), 0u);
}

TEST_F(DXComponentStreamTest, StreamsOfAnotherLayoutAreRefusedWithoutOpeningTheBoard) {
  const std::string good = HandMadeStream("DTSIM", "susAd", Triples(1));
  struct TCase {
    const char* what;
    std::string bytes;
  };
  // The altered streams are cut from the good one by position. Its first 4 + 19 bytes are the
  // signature, one length byte and the 18 letters of the class name, so the remainder starts at
  // the component name. Its last byte ends the list of children: dropping it leaves the stream
  // unfinished, and a child can be put in its place. The three zeros after that child end its
  // properties, its children and the root's children.
  const std::vector<TCase> cases = {
      {"no list marker", HandMadeStream("DTSIM", "susAd", "\x05" + kExt5)},
      {"a triple cut short", HandMadeStream("DTSIM", "susAd", "\x01\x05" + kExt5 + '\0')},
      {"unknown property", "TPF0" + Short("TDXDataTranslation") + Short("DX1") + Short("Colour") +
                               "\x02\x01" + std::string(2, '\0')},
      {"unknown subsystem", HandMadeStream("DTSIM", "susXY", Triples(1))},
      {"another class", "TPF0" + Short("TTimer") + good.substr(4 + 19)},
      {"cut short", good.substr(0, good.size() - 1)},
      {"a child component", good.substr(0, good.size() - 1) + Short("TDXDataTranslation") +
                                Short("X") + std::string(3, '\0')},
  };
  for (const TCase& c : cases) {
    // The cases share one board, so the log is emptied to keep the search for olDaInitialize to
    // the current case.
    board.ClearCallLog();
    auto dx = Make();
    EXPECT_THROW(ReadDXComponentStream(c.bytes, *dx), EMarelogError) << c.what;
    EXPECT_FALSE(dx->Loading()) << c.what;
    EXPECT_EQ(dx->HandleDevice(), 0u) << c.what;
    for (const TOLCall& call : board.CallLog()) EXPECT_NE(call.Name, "olDaInitialize") << c.what;
  }
  auto dx = Make();
  // The unaltered stream loads, which ties the refusals above to the alterations.
  EXPECT_NO_THROW(ReadDXComponentStream(good, *dx));
}

TEST_F(DXComponentStreamTest, LoadedFollowsTheBoardFound) {
  // A subsystem type the board lacks: no subsystem, no error.
  auto noCounter = Make();
  // The device opens all the same; only the subsystem falls back to susNone.
  ReadDXComponentStream(HandMadeStream("DTSIM", "susCT", Triples(1)), *noCounter);
  EXPECT_NE(noCounter->HandleDevice(), 0u);
  EXPECT_EQ(noCounter->SubSystem(), TDXSubSystem::susNone);
  EXPECT_EQ(noCounter->HandleDass(), 0u);
  // A board that is not installed: the board's error, everything closed, Device emptied.
  auto missing = Make();
  // Written as try and catch because the error code is examined too; an exception of another type
  // would escape and fail the test.
  try {
    ReadDXComponentStream(HandMadeStream("DT9999", "susAd", Triples(1)), *missing);
    ADD_FAILURE() << "a missing board was opened";
  } catch (const EDXOpenLayers& e) {
    EXPECT_NE(e.code(), 0u);
  }
  EXPECT_EQ(missing->Device(), "");
  EXPECT_EQ(missing->SubSystem(), TDXSubSystem::susNone);
  EXPECT_EQ(missing->HandleDevice(), 0u);
  // Reading into a component whose device is open closes it and opens the one read.
  auto open = Make();
  open->SetDevice("DTSIM");
  // Opens a different subsystem first, so that both a device and a subsystem handle exist when the
  // stream is read.
  open->SetSubSystem(TDXSubSystem::susDout);
  ASSERT_NE(open->HandleDass(), 0u);
  ReadDXComponentStream(HandMadeStream("DTSIM", "susAd", Triples(1)), *open);
  EXPECT_EQ(open->SubSystem(), TDXSubSystem::susAd);
  EXPECT_NE(open->HandleDass(), 0u);
  // Shows that the old device was closed and its handle not simply overwritten.
  EXPECT_TRUE(Called("olDaTerminate", ""));
}

}  // namespace
