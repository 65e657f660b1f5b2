/*
 * Tests the board component against a simulated board library, so that results can be worked out
 * by hand. A text table describes the boards, and the component is built on that simulation and on
 * a dispatcher that the test pumps itself. A typical test opens an analog input, calls Start to
 * queue buffers, lets the simulation finish some with ProduceBuffers and then calls RunPending,
 * which is the moment the events fire. Checks read the call log, the queue and allocation counts,
 * and values copied out of the event blocks, since those blocks are reused after the handler
 * returns.
 */
#include "acquisition/boards/dx_data_translation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/boards/simulated_open_layers.h"
#include "testing/test_support.h"

namespace {

// Several tests take their numbers from this table. "gains 1 2 4 8" is why a requested gain of 5
// comes back as 4, "subsystem DA 2" gives elements 0 and 1, DT8 has no DA to open, "frequency 100"
// is the measured result, and GetBoards must return the boards in the order written here. Check
// those tests before changing a line.
constexpr const char* kBoards = R"(
# a 16-bit binary board with analog in and out, digital output and a counter
board DT9836 DT9836-sim
subsystem AD
cap 0 16
cap 1 8
cap 2 16
range -10 10
resolution 16
encoding binary
gains 1 2 4 8
subsystem DA 2
encoding twoscomplement
subsystem DOUT
subsystem CT
frequency 100
# a two's complement board with per-channel ranges and inhibit
board DT2s DT2s-sim
subsystem AD
cap 49 1
cap 53 1
encoding twoscomplement
subsystem DA
encoding twoscomplement
# an 8-bit board and a board with more channels than the tables hold
board DT8 DT8-sim
subsystem AD
resolution 8
board DT80 DT80-sim
subsystem AD
cap 0 80
cap 2 100
)";

// Collapses runs of the same call into "name xN" so that orders read as the Parts give them.
std::vector<std::string> Collapse(const std::vector<std::string>& names) {
  // The run is written out when a different name arrives: "a", "b", "b" gives "a" and "b x2".
  // Calls that alternate are not merged, so a get/free loop stays visible as repeated pairs in the
  // expected lists.
  std::vector<std::string> out;
  std::string last;
  int run = 0;
  const auto flush = [&] {
    // No name has been seen yet on the first change of name or for an empty log; without this test
    // a blank entry would be written.
    if (run == 0) return;
    out.push_back(run == 1 ? last : last + " x" + std::to_string(run));
  };
  for (const auto& n : names) {
    if (n == last) {
      ++run;
      continue;
    }
    flush();
    last = n;
    run = 1;
  }
  // The last run has no following name to trigger its output, so it is written here.
  flush();
  return out;
}

// GoogleTest builds a new fixture for each test, so logs, injected failures and code sources do
// not carry over. The component keeps references to board and dispatcher; tests hold it in a local
// variable, which dies before these members do.
class DXDataTranslationTest : public ::testing::Test {
 protected:
  TSimulatedOpenLayers board{kBoards};
  TManualDispatcher dispatcher;

  std::unique_ptr<TDXDataTranslation> Make() {
    return std::make_unique<TDXDataTranslation>(board, dispatcher);
  }
  // An analog input opened for buffered sampling of the given list.
  std::unique_ptr<TDXDataTranslation> OpenInput(const std::string& name,
                                                const TDynamicVectorString& list,
                                                std::uint32_t bufferSize, double clock = 1000.0) {
    // Order matters. Data flow, clock and list are set while no subsystem is open, so they are
    // just cached and reach the board together in SetSubSystem. The buffer size comes last because
    // it is rounded to a multiple of the list size, which is settled once the list has been
    // written.
    auto dx = Make();
    dx->SetDevice(name);
    dx->SetDataFlow(TDXDataFlow::dafContinuous);
    dx->SetClockFrequency(clock);
    dx->SetCGL(list);
    dx->SetSubSystem(TDXSubSystem::susAd);
    dx->SetBufferSize(bufferSize);
    return dx;
  }
  // Buffer samples get these codes, in order.
  void Codes(const std::string& name, std::vector<std::int64_t> codes) {
    // The list is captured by value because the source is called long after this function returns.
    // The sample index k wraps around: with three codes, sample 3 gets the first code again. An
    // empty list would divide by zero.
    board.SetCodeSource(name, [codes](std::uint32_t, std::uint32_t, std::int64_t k) {
      return codes[static_cast<std::size_t>(k) % codes.size()];
    });
  }
};

TEST_F(DXDataTranslationTest, NewComponentHoldsItsStartingValues) {
  auto dx = Make();
  EXPECT_EQ(dx->Device(), "");
  EXPECT_EQ(dx->SubSystem(), TDXSubSystem::susNone);
  EXPECT_EQ(dx->HandleDass(), 0u);
  EXPECT_DOUBLE_EQ(dx->ClockFrequency(), 1.0);
  EXPECT_EQ(dx->CGL(), TDynamicVectorString{"0 1 false"});
  EXPECT_EQ(dx->CTCascadeMode(), TDXCascadeMode::camSingle);
  EXPECT_EQ(dx->Resolution(), 0);
  // The cached field starts as true, yet false is expected: with no subsystem open this getter
  // reports its fallback instead of the cache. MultiScanCount below is alike, with a field of 0
  // and a reported 1.
  EXPECT_FALSE(dx->DmaUsage());
  EXPECT_EQ(dx->ExternalClockDivider(), 1u);
  EXPECT_EQ(dx->MultiScanCount(), 1);
  EXPECT_EQ(dx->BufferCount(), 3u);
  EXPECT_EQ(dx->BufferSize(), 1024u);
  EXPECT_DOUBLE_EQ(dx->ChannelRangeMin(), 0.0);  // the fallback while closed
  EXPECT_EQ(dx->Version(), "2016.1");
  EXPECT_TRUE(board.CallLog().empty());  // nothing asked the board
}

TEST_F(DXDataTranslationTest, OpeningAppliesAndReadsBackInTheGivenOrder) {
  auto dx = Make();
  dx->SetDevice("DT9836");
  // Opening a device reads six capabilities, the length of TDeviceCapabilities. No subsystem call
  // may appear yet, because no type has been chosen.
  EXPECT_EQ(Collapse(board.CallNames()),
            (std::vector<std::string>{"olDaInitialize", "olDaGetDevCaps x6"}));
  board.ClearCallLog();
  dx->SetSubSystem(TDXSubSystem::susAd);
  // The complete sequence, so an added, dropped or reordered call fails the test. The capability
  // counts come from the tables: 95 entries, of which indexes 61 to 67 are read as doubles through
  // the extended call, leaving 95 - 7 = 88 for the plain one. Both are read again after applying,
  // since settings can change what the board reports.
  const std::vector<std::string> expected = {
      "olDaGetDevCaps x6", "olDaGetDASS", "olDaSetWndHandle",
      // applying: capabilities, counter/timer and timing
      "olDaGetSSCaps x88", "olDaGetSSCapsEx x7", "olDaSetCTMode", "olDaSetCascadeMode",
      "olDaSetGateType", "olDaSetPulseType", "olDaSetPulseWidth", "olDaSetTrigger",
      "olDaSetTriggeredScanUsage", "olDaSetRetriggerMode", "olDaSetRetriggerFrequency",
      "olDaSetClockFrequency", "olDaSetExternalClockDivider", "olDaSetResolution",
      // analog channels (default channel type and encoding are not sent), then the list
      "olDaGetChannelType", "olDaSetChannelFilter", "olDaSetRange", "olDaSetChannelListSize",
      "olDaSetChannelListEntry", "olDaSetGainListEntry", "olDaGetGainListEntry", "olDaConfig",
      // data flow (default not sent) and the rest
      "olDaSetDTConnectTransferCount", "olDaSetDTConnectTransferSize", "olDaSetDmaUsage",
      "olDaSetWrapMode", "olDaSetSynchronousDigitalIOUsage", "olDaConfig",
      // reading back
      "olDaGetSSCaps x88", "olDaGetSSCapsEx x7", "olDaConfig", "olDaGetCascadeMode",
      "olDaGetCTMode", "olDaGetGateType", "olDaGetPulseType", "olDaGetPulseWidth", "olDaGetTrigger",
      "olDaGetTriggeredScanUsage", "olDaGetRetriggerMode", "olDaGetRetriggerFrequency",
      "olDaGetClockSource", "olDaGetClockFrequency", "olDaGetExternalClockDivider",
      "olDaGetEncoding", "olDaGetResolution", "olDaGetChannelType", "olDaGetChannelFilter",
      "olDaGetRange", "olDaGetDataFlow", "olDaGetDTConnectTransferCount",
      "olDaGetDTConnectTransferSize", "olDaGetDmaUsage", "olDaGetWrapMode",
      "olDaGetSynchronousDigitalIOUsage"};
  EXPECT_EQ(Collapse(board.CallNames()), expected);
  EXPECT_NE(dx->HandleDass(), 0u);
  // What the board accepted is what the component now holds.
  EXPECT_EQ(dx->Resolution(), 16);
  // Encoding, channel type and data flow were left at their default values, which are not sent.
  // The concrete values expected here therefore come from reading the board back.
  EXPECT_EQ(dx->Encoding(), TDXEncoding::encBinary);
  EXPECT_EQ(dx->ChannelType(), TDXChannelType::chtSingle);
  EXPECT_EQ(dx->DataFlow(), TDXDataFlow::dafContinuous);
  EXPECT_DOUBLE_EQ(dx->ClockFrequency(), 1.0);
}

TEST_F(DXDataTranslationTest, StartStopAndDestroyCallTheBoardInOrder) {
  auto dx = OpenInput("DT9836", {"0 1 false"}, 1024);
  const TOLHandle dass = dx->HandleDass();
  int stopped = 0;
  dx->OnQueueStopped = [&](TDXDataTranslation*) { ++stopped; };
  board.ClearCallLog();
  dx->Start();
  // Start first clears what an earlier run may have left: abort, flush, then fetch buffers until
  // none comes, which here is a single olDaGetBuffer. After that it allocates and queues
  // BufferCount buffers, 3 by default, and configures before starting.
  EXPECT_EQ(Collapse(board.CallNames()),
            (std::vector<std::string>{"olDaAbort", "olDaGetResolution", "olDaGetDataFlow",
                                      "olDaFlushBuffers", "olDaGetBuffer", "olDmCallocBuffer",
                                      "olDaPutBuffer", "olDmCallocBuffer", "olDaPutBuffer",
                                      "olDmCallocBuffer", "olDaPutBuffer", "olDaGetResolution",
                                      "olDaGetEncoding", "olDaConfig", "olDaStart"}));
  // Three buffers of 1024 two-byte samples.
  const auto log = board.CallLog();
  // Index 5 is the first allocation: abort, resolution, data flow, flush and get buffer come
  // before it in the raw log. The last two arguments are 1024 samples and 2 bytes, from the 16-bit
  // resolution.
  EXPECT_EQ(log[5].Args, "0 0 1024 2");
  EXPECT_EQ(board.QueuedBuffers(dass), 3u);
  EXPECT_EQ(dx->MeasureSourceState(), TDXMeasureSourceState::mssRun);

  board.ClearCallLog();
  dx->Stop();
  // Stop leaves the buffers with the board. They are taken back and freed by the destructor
  // further down.
  EXPECT_EQ(board.CallNames(), std::vector<std::string>{"olDaStop"});
  EXPECT_EQ(stopped, 0);  // "queue stopped" arrives through the dispatcher
  dispatcher.RunPending();
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(dx->MeasureSourceState(), TDXMeasureSourceState::mssStop);

  board.ClearCallLog();
  dx.reset();
  // Three get/free pairs empty the queue and the fourth get finds nothing, which ends the loop.
  // The buffers have to be freed while the subsystem handle is still held, and the subsystem is
  // released before the device is closed.
  EXPECT_EQ(Collapse(board.CallNames()),
            (std::vector<std::string>{"olDaAbort", "olDaFlushBuffers", "olDaGetBuffer",
                                      "olDmFreeBuffer", "olDaGetBuffer", "olDmFreeBuffer",
                                      "olDaGetBuffer", "olDmFreeBuffer", "olDaGetBuffer",
                                      "olDaReleaseDASS", "olDaTerminate"}));
  EXPECT_EQ(board.BuffersAllocated(), 0u);
}

TEST_F(DXDataTranslationTest, SampleSizeFollowsTheResolution) {
  struct TCase {
    const char* board;
    std::uint32_t resolution;
    std::string args;
  };
  // 16 bits: two bytes; 8 bits: one byte (a board that can only be read by single values).
  for (const TCase& c : {TCase{"DT9836", 16, "0 0 1024 2"}, TCase{"DT8", 8, "0 0 1024 1"}}) {
    auto dx = OpenInput(c.board, {"0 1 false"}, 1024);
    EXPECT_EQ(dx->Resolution(), c.resolution);
    // Clearing the log after opening limits the search below to the allocations made by Start.
    board.ClearCallLog();
    dx->Start();
    bool seen = false;
    for (const auto& call : board.CallLog())
      if (call.Name == "olDmCallocBuffer") seen = seen || call.Args == c.args;
    EXPECT_TRUE(seen) << c.board;
  }
}

TEST_F(DXDataTranslationTest, SettingsTable) {
  // Buffer sizes follow the written list.
  auto dx = OpenInput("DT9836", {"0 1 false", "1 1 false", "2 1 false"}, 1000);
  // With three entries a buffer must hold whole scans: 1000 / 3 is 333 scans, so 999 samples.
  EXPECT_EQ(dx->BufferSize(), 999u);
  dx->SetBufferSize(2);
  // A size below one scan is raised to one scan, 3 samples, because rounding 2 down would give an
  // empty buffer.
  EXPECT_EQ(dx->BufferSize(), 3u);

  // A list longer than the board's depth keeps the depth.
  TDynamicVectorString twenty;
  // Channels repeat after 8, so entry 9 is channel 1. This lets the check on CGL()[9] tell that
  // the first 16 entries were kept in order when the other four were cut.
  for (int i = 0; i < 20; ++i) twenty.push_back(std::to_string(i % 8) + " 1 false");
  dx->SetCGL(twenty);
  EXPECT_EQ(dx->CGL().size(), 16u);
  EXPECT_EQ(dx->CGLSize(), 16);
  EXPECT_EQ(board.ChannelListSize(dx->HandleDass()), 16u);
  EXPECT_EQ(dx->CGL()[9], "1 1 false");

  // The gain the board set is the one the list shows.
  dx->SetCGL({"3 5 false"});
  EXPECT_EQ(dx->CGL(), TDynamicVectorString{"3 4 false"});

  // Frequency measurement times.
  auto f = Make();
  f->SetFrequencyInterval(0.5);
  // Shortening the interval to 0.5 pulls the default duration of 0.9 down with it, to nine tenths
  // of the interval, so that a measurement ends before the next one is due.
  EXPECT_DOUBLE_EQ(f->FrequencyDuration(), 0.45);
  auto g = Make();
  // 2.0 would outlast the interval of 1.0, so the duration stays at 0.9.
  g->SetFrequencyDuration(2.0);
  EXPECT_DOUBLE_EQ(g->FrequencyDuration(), 0.9);
  g->SetFrequencyDuration(0.0005);
  g->SetFrequencyInterval(0.0005);
  // NaN compares false with any limit, so a check written as "below the minimum" would let it
  // through. It has to leave the interval unchanged, as the too small 0.0005 does.
  g->SetFrequencyInterval(std::nan(""));
  EXPECT_DOUBLE_EQ(g->FrequencyDuration(), 0.9);
  EXPECT_DOUBLE_EQ(g->FrequencyInterval(), 1.0);
}

TEST(ParseCGLLine, OnlyFalseMeansNotInhibited) {
  struct TCase {
    const char* line;
    std::int32_t channel;
    double gain;
    std::int32_t inhibit;
  };
  // The last two rows guard the comparison: "falsely" starts with the word and "not false"
  // contains it, so matching a prefix or searching the line would wrongly switch the inhibit off.
  // Any text that is not exactly "false" counts as inhibited.
  for (const TCase& c : {TCase{"0 1 false", 0, 1.0, 0}, TCase{"3 2 FALSE", 3, 2.0, 0},
                         TCase{"  5   0.5   False  ", 5, 0.5, 0}, TCase{"1 1 no", 1, 1.0, -1},
                         TCase{"1 1 true", 1, 1.0, -1}, TCase{"1 1 falsely", 1, 1.0, -1},
                         TCase{"2 1 not false", 2, 1.0, -1}}) {
    const TDXCGLEntry e = ParseCGLLine(c.line);
    EXPECT_EQ(e.Channel, c.channel) << c.line;
    EXPECT_DOUBLE_EQ(e.Gain, c.gain) << c.line;
    EXPECT_EQ(e.Inhibit, c.inhibit) << c.line;
  }
  // Two fields, no fields, a channel that is not a number and a gain that is not a number.
  for (const char* bad : {"0 1", "", "x 1 false", "0 one false"})
    EXPECT_THROW(ParseCGLLine(bad), EMarelogError) << bad;
}

TEST_F(DXDataTranslationTest, DeviceAndSubsystemSelection) {
  // A subsystem chosen before the device is only stored.
  auto a = Make();
  a->SetSubSystem(TDXSubSystem::susAd);
  // Opening the device does not open the stored subsystem type as well: the type is kept, but the
  // handle stays 0 until SetSubSystem is called with a device open.
  a->SetDevice("DT9836");
  EXPECT_EQ(a->SubSystem(), TDXSubSystem::susAd);
  EXPECT_EQ(a->HandleDass(), 0u);
  // An empty name closes everything.
  a->SetSubSystem(TDXSubSystem::susNone);
  // The type was already susAd, so the step through susNone makes this a real change that opens
  // the subsystem.
  a->SetSubSystem(TDXSubSystem::susAd);
  ASSERT_NE(a->HandleDass(), 0u);
  a->SetDevice("");
  EXPECT_EQ(a->HandleDevice(), 0u);
  EXPECT_EQ(a->SubSystem(), TDXSubSystem::susNone);
  // A type the board lacks: none, without an exception.
  auto b = Make();
  b->SetDevice("DT8");
  EXPECT_NO_THROW(b->SetSubSystem(TDXSubSystem::susDa));
  EXPECT_EQ(b->SubSystem(), TDXSubSystem::susNone);
  // An element beyond the last opens the last.
  auto c = Make();
  c->SetDevice("DT9836");
  c->SetSubSystem(TDXSubSystem::susDa);
  // Elements count from 0 and this board has two, so 5 is lowered to 1 and that element is opened.
  c->SetSubSystemElement(5);
  EXPECT_EQ(c->SubSystemElement(), 1u);
  EXPECT_NE(c->HandleDass(), 0u);
  // Boards in the library's order.
  TDynamicVectorString names, drivers;
  c->GetBoards(names, drivers);
  EXPECT_EQ(names, (TDynamicVectorString{"DT9836", "DT2s", "DT8", "DT80"}));
  EXPECT_EQ(drivers[1], "DT2s-sim");
  // The lists still hold four boards from the call above, so the empty result also proves that
  // GetBoards clears them. The backend is declared before the component using it, and so outlives
  // it.
  TSimulatedOpenLayers none("");
  TDXDataTranslation empty(none, dispatcher);
  empty.GetBoards(names, drivers);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(drivers.empty());
}

TEST_F(DXDataTranslationTest, RangeReachesTheBoardWhenBothLimitsChanged) {
  auto dx = OpenInput("DT9836", {"0 1 false"}, 1024);
  board.ClearCallLog();
  // The board takes both limits in one call. Sending the lower one alone would pair it with an
  // outdated upper limit, so it waits for the other to change.
  dx->SetChannelRangeMin(-5.0);
  EXPECT_TRUE(board.CallLog().empty());
  dx->SetChannelRangeMin(-5.0);  // unchanged: not a change
  dx->SetChannelRangeMax(5.0);
  EXPECT_EQ(board.CallNames(), (std::vector<std::string>{"olDaSetRange", "olDaConfig"}));
  // The upper limit comes first in the board call.
  EXPECT_EQ(board.CallLog()[0].Args, "5 -5");
  EXPECT_DOUBLE_EQ(dx->ChannelRangeMin(), -5.0);
  EXPECT_DOUBLE_EQ(dx->ChannelRangeMax(), 5.0);
  // SetChannel stores the number unchecked; the per-channel setters refuse it. The tables have 65
  // slots, channels 0 to 64, so 65 is the first one outside.
  dx->SetChannel(65);
  EXPECT_THROW(dx->SetChannelFilter(10.0), EMarelogError);
}

// Volts of the codes of a 16-bit board, independent of the component: binary codes span the
// range in 2^16 steps from its lower limit; two's complement codes count from 0 V in steps of
// max / 2^15.
TEST_F(DXDataTranslationTest, ConversionTable) {
  struct TCase {
    const char* board;
    const char* line;
    std::vector<std::int64_t> codes;
    std::vector<double> volts;
  };
  // Row 1: 65535 * 20 / 65536 - 10 = 9.99969. Row 2: a gain of 2 halves the input range to +-5 V,
  // and the volts with it. Row 3: 32767 * 10 / 32768 = 9.99969. One code step is at least 0.00015
  // V here, so the tolerance of 5e-6 catches a result that is off by a single code.
  const std::vector<TCase> cases = {
      {"DT9836", "0 1 false", {0, 32768, 65535}, {-10.0, 0.0, 9.99969}},
      {"DT9836", "0 2 false", {0, 32768, 65535}, {-5.0, 0.0, 4.99985}},
      {"DT2s", "0 1 false", {-32768, 0, 32767}, {-10.0, 0.0, 9.99969}},
  };
  for (const TCase& c : cases) {
    Codes(c.board, c.codes);
    auto dx = OpenInput(c.board, {c.line}, 3);
    std::vector<float> got;
    dx->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle& block) {
      // A failed ASSERT inside a lambda leaves just the lambda, not the test. The copy is then
      // skipped, and the size check after RunPending fails on the empty vector.
      ASSERT_EQ(block.Channels, 1);
      got.assign(block.Data[0].Values, block.Data[0].Values + block.Data[0].Count);
    };
    dx->Start();
    ASSERT_EQ(board.ProduceBuffers(dx->HandleDass(), 1), 1);
    dispatcher.RunPending();
    ASSERT_EQ(got.size(), c.volts.size()) << c.board << " " << c.line;
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.volts[i], 5e-6) << c.board << " " << c.line << " code " << c.codes[i];
  }
}

TEST_F(DXDataTranslationTest, SingleValuesInBothDirections) {
  Codes("DT2s", {-32768, 0, 32767});
  auto in = Make();
  in->SetDevice("DT2s");
  in->SetDataFlow(TDXDataFlow::dafSingleValue);
  in->SetSubSystem(TDXSubSystem::susAd);
  // Each read takes the next code from the source, so these three calls see -32768, 0 and 32767 in
  // turn.
  EXPECT_NEAR(in->GetSingleValue(0, 1.0), -10.0, 5e-6);
  EXPECT_NEAR(in->GetSingleValue(0, 1.0), 0.0, 5e-6);
  EXPECT_NEAR(in->GetSingleValue(0, 1.0), 9.99969, 5e-6);
  EXPECT_THROW(in->GetSingleValue(-1, 1.0), EMarelogError);
  // Written with try instead of EXPECT_THROW because the code and text matter here; the exception
  // is also an EMarelogError, so the type alone would say less.
  try {
    in->GetSingleValue(65, 1.0);
    ADD_FAILURE() << "channel 65 taken";
  } catch (const EDXOpenLayers& e) {
    EXPECT_EQ(e.code(), kDXNotSupported);
    EXPECT_STREQ(e.what(), "Not Supported");
  }

  auto out = Make();
  out->SetDevice("DT2s");
  out->SetDataFlow(TDXDataFlow::dafSingleValue);
  out->SetSubSystem(TDXSubSystem::susDa);
  out->SetSingleValue(5.0f, 0, 1.0);
  // Volts become codes by the reverse scale: 5 / 10 * 32768 = 16384. The lower limit of -10 V
  // below gives exactly -32768, the smallest 16-bit code.
  EXPECT_EQ(board.OutputValue(out->HandleDass(), 0), 16384);
  out->SetSingleValue(-10.0f, 0, 1.0);
  EXPECT_EQ(board.OutputValue(out->HandleDass(), 0), -32768);

  // Outside single-value data flow nothing reaches the board.
  auto buffered = OpenInput("DT9836", {"0 1 false"}, 1024);
  board.ClearCallLog();
  // The component was opened for continuous flow, so the call returns 0 without asking the board
  // and without raising.
  EXPECT_EQ(buffered->GetSingleValue(0, 1.0), 0.0f);
  EXPECT_TRUE(board.CallLog().empty());

  auto port = Make();
  port->SetDevice("DT9836");
  port->SetSubSystem(TDXSubSystem::susDout);
  port->SetDigitalValue(0, 0x5A);
  // Digital values are passed on as they are; gain and range play no part.
  EXPECT_EQ(board.OutputValue(port->HandleDass(), 0), 0x5A);
}

TEST_F(DXDataTranslationTest, ListSplitsABufferIntoChannelSlots) {
  // Code k in sample k: the volts tell which sample went where.
  board.SetCodeSource("DT9836", [](std::uint32_t, std::uint32_t, std::int64_t k) { return k; });
  // Six samples are two scans of three entries. Channel 0 is listed twice, so its slot takes
  // samples 0, 2, 3 and 5 in time order, and channel 1 takes 1 and 4.
  auto dx = OpenInput("DT9836", {"0 1 false", "1 1 false", "0 1 false"}, 6);
  std::vector<float> slot0, slot1;
  int channels = 0;
  dx->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle& block) {
    channels = block.Channels;
    slot0.assign(block.Data[0].Values, block.Data[0].Values + block.Data[0].Count);
    slot1.assign(block.Data[1].Values, block.Data[1].Values + block.Data[1].Count);
  };
  dx->Start();
  board.ProduceBuffers(dx->HandleDass(), 1);
  dispatcher.RunPending();
  const auto volts = [](int k) { return k * 20.0 / 65536.0 - 10.0; };
  // Channels counts the slots in use, not the list entries: three entries, two channels.
  // ChannelCount, checked at the end, holds the entries per slot.
  EXPECT_EQ(channels, 2);
  ASSERT_EQ(slot0.size(), 4u);
  ASSERT_EQ(slot1.size(), 2u);
  const int in0[] = {0, 2, 3, 5}, in1[] = {1, 4};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(slot0[i], volts(in0[i]));
  for (int i = 0; i < 2; ++i) EXPECT_FLOAT_EQ(slot1[i], volts(in1[i]));
  EXPECT_EQ(dx->ChannelCount[0], 2);
  EXPECT_EQ(dx->ChannelCount[1], 1);
}

// Lists of one entry per channel, long buffers in blocks of scans and a last partial scan: each
// value lands in its channel at its scan.
TEST_F(DXDataTranslationTest, EveryEntryOfALongListGetsItsOwnSamples) {
  board.SetCodeSource("DT9836",
                      [](std::uint32_t, std::uint32_t, std::int64_t k) { return k % 65536; });
  const auto volts = [](std::int64_t code) { return code * 20.0 / 65536.0 - 10.0; };
  struct TCase {
    std::uint32_t entries, bufferSize, valid;
  };
  // The valid counts include broken last scans. 598 samples over 3 entries are 199 scans and one
  // sample more, so slot 0 gets 200 values and the others 199. 1595 over 16 are 99 scans and 11
  // more, so slots 0 to 10 get 100 values and the rest 99.
  for (const TCase& c : {TCase{16, 16 * 150, 16 * 150}, TCase{3, 600, 598}, TCase{5, 500, 500},
                         TCase{16, 1600, 1595}}) {
    TDynamicVectorString list;
    for (std::uint32_t e = 0; e < c.entries; ++e) list.push_back(std::to_string(e) + " 1 false");
    auto dx = OpenInput("DT9836", list, c.bufferSize);
    std::vector<std::vector<float>> slots(c.entries);
    dx->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle& block) {
      for (std::uint32_t e = 0; e < c.entries; ++e)
        slots[e].assign(block.Data[e].Values, block.Data[e].Values + block.Data[e].Count);
    };
    dx->Start();
    // Needs the subsystem handle and must come before ProduceBuffers, since it sets the sample
    // count of the next finished buffer.
    board.SetNextValidSamples(dx->HandleDass(), c.valid);
    board.ProduceBuffers(dx->HandleDass(), 1);
    dispatcher.RunPending();
    std::size_t total = 0;
    for (std::uint32_t e = 0; e < c.entries; ++e) {
      total += slots[e].size();
      for (std::size_t s = 0; s < slots[e].size(); ++s)
        ASSERT_FLOAT_EQ(slots[e][s], volts(static_cast<std::int64_t>(s * c.entries + e)))
            << c.entries << " entries, slot " << e << " scan " << s;
    }
    // The loop above checks just the values that arrived; without this sum, lost samples would go
    // unnoticed.
    EXPECT_EQ(total, c.valid) << c.entries << " entries";
  }
}

TEST_F(DXDataTranslationTest, SamplesOfInhibitedEntriesAreDropped) {
  board.SetCodeSource("DT2s", [](std::uint32_t, std::uint32_t, std::int64_t k) { return k; });
  auto dx = OpenInput("DT2s", {"0 1 false", "1 1 true", "2 1 false"}, 6);
  std::vector<int> counts(3);
  int channels = 0;
  dx->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle& block) {
    channels = block.Channels;
    for (int s = 0; s < 3; ++s) counts[s] = block.Data[s].Count;
  };
  dx->Start();
  board.ProduceBuffers(dx->HandleDass(), 1);
  dispatcher.RunPending();
  EXPECT_EQ(channels, 2);
  // Two scans give two values per kept entry. Slots follow the channel number and do not close up:
  // channel 2 stays in Data[2] although Channels is 2, so Channels must not be used as the upper
  // bound of the slot index.
  EXPECT_EQ(counts, (std::vector<int>{2, 0, 2}));
}

TEST_F(DXDataTranslationTest, PartialBufferSetsItsTimeLength) {
  auto dx = OpenInput("DT9836", {"0 1 false"}, 1024, 1000.0);
  double length = 0.0;
  int count = 0;
  dx->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle& block) {
    length = block.TimeLength;
    count = block.Data[0].Count;
  };
  dx->Start();
  board.SetNextValidSamples(dx->HandleDass(), 500);
  board.ProduceBuffers(dx->HandleDass(), 1);
  dispatcher.RunPending();
  // 500 valid samples at 1000 per second are 0.5 s. A length taken from the full buffer size would
  // give 1.024.
  EXPECT_DOUBLE_EQ(length, 0.5);
  EXPECT_EQ(count, 500);
}

TEST_F(DXDataTranslationTest, StepModeBuffersArriveOnTheDispatcher) {
  auto dx = OpenInput("DT9836", {"0 1 false", "1 1 false"}, 1024);
  int done = 0, empty = 0, queueDone = 0;
  dx->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle& block) {
    if (block.Channels == 0) {
      ++empty;
      return;
    }
    ++done;
    EXPECT_EQ(block.Data[0].Count, 512);
    EXPECT_EQ(block.Data[1].Count, 512);
    // The clock counts samples, not scans: 1024 / 1000 = 1.024 although each of the two channels
    // has 512 values.
    EXPECT_DOUBLE_EQ(block.TimeLength, 1.024);
  };
  dx->OnQueueDone = [&](TDXDataTranslation*) { ++queueDone; };
  dx->Start();
  const TOLHandle dass = dx->HandleDass();
  EXPECT_EQ(board.ProduceBuffers(dass, 3), 3);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(board.QueuedBuffers(dass), 0u);
  // One notification per finished buffer. The queue was empty at this point, but no further buffer
  // was asked for, so no queue-done message is expected among them.
  EXPECT_EQ(dispatcher.RunPending(), 3u);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(board.ProduceBuffers(dass, 2), 2);
  EXPECT_EQ(dispatcher.RunPending(), 2u);
  EXPECT_EQ(done, 5);
  // Every buffer went back to the board before the handler ran.
  EXPECT_EQ(board.QueuedBuffers(dass), 3u);
  // A notification without a finished buffer gives an empty block.
  board.InjectNotification(dass, ol::MsgBufferDone);
  dispatcher.RunPending();
  EXPECT_EQ(empty, 1);
  EXPECT_EQ(queueDone, 0);
}

TEST_F(DXDataTranslationTest, BurstRunsTheQueueDry) {
  auto dx = OpenInput("DT9836", {"0 1 false"}, 16);
  dx->SetBurst(true);
  dx->SetBufferCount(2);
  int done = 0, queueDone = 0;
  dx->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle&) { ++done; };
  dx->OnQueueDone = [&](TDXDataTranslation*) { ++queueDone; };
  dx->Start();
  // In burst mode finished buffers are not queued again, so only 2 of the 5 requested can be
  // filled. Running dry then ends in OnQueueDone and the error state, with both buffers freed.
  EXPECT_EQ(board.ProduceBuffers(dx->HandleDass(), 5), 2);  // then no buffer is queued
  dispatcher.RunPending();
  EXPECT_EQ(done, 2);
  EXPECT_EQ(queueDone, 1);
  EXPECT_EQ(dx->MeasureSourceState(), TDXMeasureSourceState::mssError);
  EXPECT_EQ(board.BuffersAllocated(), 0u);
}

TEST_F(DXDataTranslationTest, InjectedFaultsArriveAsTheirEvents) {
  auto dx = OpenInput("DT9836", {"0 1 false"}, 64);
  std::vector<std::string> events;
  int overrunValues = -1;
  dx->OnOverrunError = [&](TDXDataTranslation*, TDXDescArraySingle& b) {
    events.push_back("overrun");
    overrunValues = b.Data[0].Count;
  };
  dx->OnTriggerError = [&](TDXDataTranslation*, TDXDescArraySingle&) {
    events.push_back("trigger");
  };
  dx->OnBufferReused = [&](TDXDataTranslation*) { events.push_back("reused"); };
  dx->OnDeviceRemoval = [&](TDXDataTranslation*) { events.push_back("removed"); };
  dx->Start();
  const TOLHandle dass = dx->HandleDass();
  board.InjectNotification(dass, ol::MsgOverrunError);
  dispatcher.RunPending();
  EXPECT_EQ(dx->MeasureSourceState(), TDXMeasureSourceState::mssError);
  EXPECT_EQ(overrunValues, 64);  // the finished buffer came with the error
  board.InjectNotification(dass, ol::MsgTriggerError);
  board.InjectNotification(dass, ol::MsgBufferReused);
  board.RemoveDevice("DT9836");
  dispatcher.RunPending();
  EXPECT_EQ(events, (std::vector<std::string>{"overrun", "trigger", "reused", "removed"}));
  // After removal the board answers every call with its error.
  EXPECT_THROW(dx->Start(), EDXOpenLayers);
}

TEST_F(DXDataTranslationTest, FrequencyMessageCarriesTheBitsOfASingle) {
  auto dx = Make();
  dx->SetDevice("DT9836");
  dx->SetSubSystem(TDXSubSystem::susFrequency);
  ASSERT_NE(dx->HandleDass(), 0u);
  float got = 0.0f;
  dx->OnMeasureDone = [&](TDXDataTranslation*, float f) { got = f; };
  const float hundred = 100.0f;
  std::uint32_t bits = 0;
  // The message carries the raw bits of the float in an integer. A plain conversion would send the
  // number 100, whose bits read back as a float are a tiny value near 0.
  std::memcpy(&bits, &hundred, 4);
  board.InjectNotification(dx->HandleDass(), ol::MsgMeasureDone, bits);
  dispatcher.RunPending();
  EXPECT_EQ(got, 100.0f);
  // The board measures on request the same way.
  got = 0.0f;
  dx->MeasureFrequency(0.5);
  dispatcher.RunPending();
  EXPECT_EQ(got, 100.0f);
}

TEST_F(DXDataTranslationTest, BoardErrorsRaiseWithCodeAndText) {
  struct TCase {
    const char* call;
    TOLError code;
    const char* text;
  };
  for (const TCase& c :
       {TCase{"olDaStart", ol::AlreadyRunning, "The subsystem is already running"},
        TCase{"olDaConfig", ol::NotConfigured, "The subsystem has not been configured"}}) {
    auto dx = OpenInput("DT9836", {"0 1 false"}, 64);
    // Set after opening, because opening calls olDaConfig too and would use up the failure. It
    // applies to one call: further down, a second SetDevice succeeds right after the failed one.
    board.FailCall(c.call, c.code);
    try {
      dx->Start();
      ADD_FAILURE() << c.call << " did not raise";
    } catch (const EDXOpenLayers& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  // A failed device open leaves no device; a held subsystem leaves none open.
  auto dx = Make();
  board.FailCall("olDaInitialize", ol::BadName);
  EXPECT_THROW(dx->SetDevice("DT9836"), EDXOpenLayers);
  // The name is cleared along with the handle, so the component does not claim a device it failed
  // to open.
  EXPECT_EQ(dx->Device(), "");
  EXPECT_EQ(dx->HandleDevice(), 0u);
  dx->SetDevice("DT9836");
  board.FailCall("olDaGetDASS", ol::SubsystemInUse);
  EXPECT_THROW(dx->SetSubSystem(TDXSubSystem::susAd), EDXOpenLayers);
  EXPECT_EQ(dx->SubSystem(), TDXSubSystem::susNone);
  EXPECT_EQ(dx->HandleDass(), 0u);
  // A setter that reaches the board raises the board's refusal.
  dx->SetSubSystem(TDXSubSystem::susAd);
  try {
    dx->SetClockFrequency(5.0e6);  // above the board's clock
    ADD_FAILURE() << "clock taken";
  } catch (const EDXOpenLayers& e) {
    EXPECT_EQ(e.code(), ol::BadValue);
  }
}

// The faults of the buffer handling: each ends in EDXOpenLayers instead of reading past a
// buffer, and the buffer goes back to the board.
TEST_F(DXDataTranslationTest, BadBuffersRaiseCode9AndAreRequeued) {
  auto dx = OpenInput("DT9836", {"0 1 false"}, 1024);
  int done = 0;
  dx->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle&) { ++done; };
  dx->Start();
  // The buffer has room for 1024 samples but will report 2000. Trusting that count would read
  // beyond its memory.
  board.SetNextValidSamples(dx->HandleDass(), 2000);
  board.ProduceBuffers(dx->HandleDass(), 1);
  try {
    dispatcher.RunPending();
    ADD_FAILURE() << "a count beyond the buffer was read";
  } catch (const EDXOpenLayers& e) {
    EXPECT_EQ(e.code(), kDXUnsupportedDataWidth);
  }
  EXPECT_EQ(done, 0);
  // All three are queued again although the conversion raised, so one bad buffer does not shrink
  // the queue for the rest of the run.
  EXPECT_EQ(board.QueuedBuffers(dx->HandleDass()), 3u);

  // One-byte samples cannot be split.
  auto narrow = OpenInput("DT8", {"0 1 false"}, 16);
  // The handler has to be assigned: with neither an event nor a link waiting, the samples are not
  // split and the width would not be refused.
  narrow->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle&) { ++done; };
  narrow->Start();
  board.ProduceBuffers(narrow->HandleDass(), 1);
  try {
    dispatcher.RunPending();
    ADD_FAILURE() << "one-byte samples converted";
  } catch (const EDXOpenLayers& e) {
    EXPECT_EQ(e.code(), kDXUnsupportedDataWidth);
    EXPECT_STREQ(e.what(), "Unsupported data width");
  }
  EXPECT_EQ(done, 0);
}

TEST_F(DXDataTranslationTest, ChannelsBeyondTheTablesAndEmptyListsAreRefused) {
  auto dx = Make();
  dx->SetDevice("DT80");
  dx->SetDataFlow(TDXDataFlow::dafContinuous);
  dx->SetChannelType(TDXChannelType::chtSingle);
  dx->SetSubSystem(TDXSubSystem::susAd);  // 80 channels: the tables end at 64
  ASSERT_NE(dx->HandleDass(), 0u);
  // True for exactly this code and text. An action that does not raise gives false, and an
  // exception of another type passes through and fails the test.
  const auto refused = [](auto&& action) {
    try {
      action();
      return false;
    } catch (const EDXOpenLayers& e) {
      return e.code() == kDXNotSupported && std::string(e.what()) == "Not Supported";
    }
  };
  EXPECT_TRUE(refused([&] { dx->SetCGL({"65 1 false"}); }));
  EXPECT_TRUE(refused([&] { dx->SetCGL({}); }));
  dx->SetCGL({"64 1 false"});
  EXPECT_EQ(dx->CGL(), TDynamicVectorString{"64 1 false"});
  // Setting the size to 0 is accepted; the refusal comes from Start, which has nothing to sample.
  dx->SetCGLSize(0);
  EXPECT_TRUE(refused([&] { dx->Start(); }));
}

TEST_F(DXDataTranslationTest, LinksReceiveBlocksAndStates) {
  auto dx = OpenInput("DT9836", {"0 1 false"}, 32);
  TDXMeasureLink link;
  int blocks = 0, settings = 0;
  std::vector<TDXMeasureSourceState> states;
  // Sums the values received instead of counting calls: two buffers of 32 samples make the 64
  // expected below.
  link.OnNewData = [&](TDXMeasureLink*, TDXDescArraySingle& b) { blocks += b.Data[0].Count; };
  link.OnUpdatedSettings = [&](TDXMeasureLink*) { ++settings; };
  link.OnChangedState = [&](TDXMeasureLink*, TDXMeasureSourceState s) { states.push_back(s); };
  link.SetMeasureSource(dx.get());
  dx->Start();  // no event assigned: the links alone get the blocks
  board.ProduceBuffers(dx->HandleDass(), 2);
  dispatcher.RunPending();
  EXPECT_EQ(blocks, 64);
  EXPECT_GE(settings, 1);
  EXPECT_EQ(states.front(), TDXMeasureSourceState::mssRun);
  TDXMeasureSourceSettings s;
  dx->GetSettings(s);
  EXPECT_EQ(s.Channels, 1);
  EXPECT_EQ(s.SamplesPerChannel[0], 32);
  EXPECT_DOUBLE_EQ(s.TimeLength, 0.032);
  // The handlers refer to locals declared after the link, which are destroyed before it. Detaching
  // here keeps the source from calling a handler whose variables are already gone.
  link.SetMeasureSource(nullptr);
}

TEST_F(DXDataTranslationTest, NotificationsOfADestroyedComponentAreDropped) {
  auto dx = OpenInput("DT9836", {"0 1 false"}, 32);
  int done = 0;
  dx->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle&) { ++done; };
  dx->Start();
  board.ProduceBuffers(dx->HandleDass(), 2);
  dx.reset();
  // Both notifications were posted before the component died and still run, but must find out that
  // it is gone and do nothing. The dispatcher therefore may not rely on the component's address
  // staying valid.
  EXPECT_EQ(dispatcher.RunPending(), 2u);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(board.BuffersAllocated(), 0u);
}

TEST_F(DXDataTranslationTest, RealTimeModeFillsBuffersOnItsClock) {
  board.SetRealTime(true);
  // 200 samples at 20000 per second fill a buffer in 10 ms, so three take about 30 ms.
  auto dx = OpenInput("DT9836", {"0 1 false", "1 1 false"}, 200, 20000.0);
  int done = 0;
  std::vector<float> sine;
  dx->OnBufferDone = [&](TDXDataTranslation*, TDXDescArraySingle& b) {
    ++done;
    // Keeps the first block alone, because its first value is scan 0, the one point of the sine
    // known in advance.
    if (sine.empty()) sine.assign(b.Data[1].Values, b.Data[1].Values + b.Data[1].Count);
  };
  dx->Start();
  EXPECT_TRUE(marelog::testing::StepUntil([&] { return done >= 3; },
                                          [&] {
                                            // The events need this thread to pump the dispatcher;
                                            // sleeping without it would wait in vain, as buffers
                                            // are converted and requeued in the notification.
                                            dispatcher.RunPending();
                                            std::this_thread::sleep_for(
                                                std::chrono::milliseconds(1));
                                          },
                                          "three buffers"));
  dx->Stop();
  dispatcher.RunPending();
  EXPECT_GE(done, 3);
  // Channel 1 of the demo board: a 2/3 Hz sine between 0 and 1, at scan 0 its mean 0.5 (to the
  // code step of a 16-bit +-10 V board).
  ASSERT_FALSE(sine.empty());
  EXPECT_NEAR(sine[0], 0.5, 20.0 / 65536.0);
  EXPECT_FALSE(board.Running(dx->HandleDass()));
}

}  // namespace
