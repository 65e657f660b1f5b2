#include "acquisition/storing_thread.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/series_leftovers.h"
#include "datafiles/ascii_header.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/kvx_header.h"
#include "testing/private_mount.h"
#include "testing/test_support.h"
#include "types/date_time.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace fs = std::filesystem;
using marelog::testing::ReadFileBytes;
using marelog::testing::StepUntil;
using marelog::testing::TempDir;
using marelog::testing::WaitUntil;

namespace {

using namespace std::chrono_literals;
using TValue = std::function<double(std::int64_t scan, std::int32_t column)>;

TDynamicVectorString DefaultTemplate() {
  return {"\tAPPLICATIONTITLE\t",
          "The data is sampled on \tDAYOFWEEK\t the \tDATE\t at \tTIME\t",
          "Measures in raw values (CALIBRATION COEFFICIENT AND OFFSET ARE NOT INCLUDED)",
          "",
          "\tTEST DESCRIPTION\t",
          "Sample frequency: \tSAMPLEFREQ\t",
          "Sample duration: \tSAMPLEDURATION\t",
          "",
          "\tCHANNEL DESCRIPTION\t",
          "\tSPLITLINE\t"};
}

// A test of `channels` demo-board channels (range 10 V) and `rules` stored output rules.
struct TStoreRun {
  TempDir dir;
  TAcquisitionRunState s;
  TValue value = [](std::int64_t scan, std::int32_t c) { return (scan % 4000) / 8.0 - c; };

  TStoreRun(const std::string& type, double fs, std::int32_t channels, std::int32_t rules,
            std::int32_t ring, std::int64_t scans, const std::string& name = "") {
    s.SampleFreq = fs;
    s.NumberOfSamples = scans;
    s.NumberOfChannels = channels;
    s.NumberOfOutputRulesToStore = rules;
    s.SoftwareBufferSize = ring;
    s.DataFileType = type;
    s.DataFileNames = {
        (dir / (name.empty() ? (type == "KVX" ? "test.kvx" : "test.dat") : name)).string()};
    s.DemoBoards.resize(1);
    s.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
    s.DemoBoards[0].AnalogInputCapabilities[1].UpperRange = 0.02;
    for (int c = 0; c < channels; ++c) {
      TChannelsElement e;
      e.Name = "Gauge " + std::to_string(c + 1);
      e.Gain = 1.0;
      e.CalibFunction = "1.5 * X + 0.25";
      e.Offset = 0.125 * c;
      e.XPos = c + 0.5;
      e.YPos = -c;
      s.Channels.push_back(e);
    }
    for (int r = 0; r < rules; ++r) {
      TOutputRulePumpCtrlRecord off;  // disabled rules store nothing
      off.RuleName = "Off";
      s.OutputRulesPumpControl.push_back(off);
      TOutputRulePumpCtrlRecord on;
      on.Enabled = true;
      on.RuleName = "Pump " + std::to_string(r + 1);
      s.OutputRulesPumpControl.push_back(on);
    }
    s.ASCIIHeader = DefaultTemplate();
    s.Error = 0;
  }
  std::string File(const std::string& name) const { return (dir / name).string(); }

  // Writes the scans from SampleNo up to Count into both rings and publishes them, each as it is
  // written or, AtOnce, all of them together.
  void Produce(std::int64_t Count, bool AtOnce = false) {
    const std::int64_t ring = s.DataBuffer.Rows();
    for (std::int64_t scan = s.ReadSampleNo(); scan < Count; ++scan) {
      for (std::int32_t c = 0; c < s.DataBuffer.Columns(); ++c) {
        const double v = value(scan, c);
        s.DataBuffer.Store(scan % ring, c, v);
        s.DataBufferIncludingCalibFunction.Store(scan % ring, c, 1.5 * v + 0.25);
      }
      if (AtOnce) continue;
      s.PublishSampleNo(scan + 1);
      s.PublishOutputRuleSampleNo(scan + 1);
    }
    if (AtOnce && Count > s.ReadSampleNo()) {
      s.PublishSampleNo(Count);
      s.PublishOutputRuleSampleNo(Count);
    }
  }

  // Runs the whole test: the storing thread follows a producer that never laps it.
  void Run(const std::function<void(TStoringThread&)>& atEnd = {}) {
    s.AllocateRings();
    TStoringThread thread(s);
    EXPECT_TRUE(WaitUntil([&] { return s.FilesOpenedSuccesfully || s.StoreThreadFinished; },
                          "the storing thread to open its files or end"));
    const std::int64_t ring = s.DataBuffer.Rows();
    EXPECT_TRUE(StepUntil(
        [&] {
          return !s.FilesOpenedSuccesfully || s.ReadSampleNo() >= s.NumberOfSamples || s.Stopped();
        },
        [&] {
          // A backlog of a whole ring could be overwritten by the next scan: one row less.
          Produce(std::min(s.NumberOfSamples, thread.StoredScans() + ring - 1));
          std::this_thread::sleep_for(1ms);
        },
        "the storing thread to take every scan"));
    thread.Join();
    EXPECT_TRUE(s.StoreThreadFinished);
    if (atEnd) atEnd(thread);
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF";
    if (end == std::string::npos) break;
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

std::vector<std::int16_t> Codes(const std::string& file) {
  const std::string bytes = ReadFileBytes(file);
  std::vector<std::int16_t> codes(bytes.size() / 2);
  if (!codes.empty()) std::memcpy(codes.data(), bytes.data(), codes.size() * 2);
  return codes;
}

struct TKVXRead {
  TDataFileTestParameters p;
  std::vector<std::int64_t> declared;
  TDynamicMatrix data;
  std::int32_t n = 0;
  std::string warning;
};

// Reads a set back through the data file readers, in volts.
TKVXRead ReadKVX(const std::string& file) {
  TKVXRead r;
  std::int32_t gammaType = 0;
  TMainSettings settings;
  ReadKVXHeader(file, r.p.ExtendedFileFormatInfo, r.p.SampleTimeStr, r.p.TotalChanNo,
                r.p.TestSpecPar.Spectrum, r.p.SpreadingDist, gammaType, r.p.SampleFreq,
                r.p.TestSpecPar.Gamma, r.p.TestSpecPar.WaveHeight, r.p.TestSpecPar.WavePeriod,
                r.p.Direction, r.p.Spreading, r.p.TestSpecPar.WaterDepth, r.p.WaterDepthRef,
                r.p.WAF, r.p.LengthScale, r.p.ProjectTitle, r.p.TestDescription, r.p.Channel,
                settings, &r.declared);
  TDynamicVectorInteger numbers;
  TDynamicVectorString calib;
  TDynamicVector offset;
  TKVXReadOptions kvx{.CheckDeclaredSamples = true};
  for (const ChannelRecord& c : r.p.Channel) {
    numbers.push_back(c.ChannelNo);
    kvx.SkipStoreXXPoints.push_back(0);
    kvx.Ranges.push_back(c.Range);
    kvx.RangeVolts.push_back(c.RangeVolt);
    calib.push_back("X");
    offset.push_back(0);
  }
  std::atomic<double> progress{0};
  const std::atomic<bool> stop{false};
  TSampleReadResult read{.Data = r.data, .Offset = offset};
  ReadKVXSamples(
      {.FileName = file, .ChannelNos = numbers, .CalibFunctions = calib, .Settings = settings}, kvx,
      read, progress, stop);
  r.n = read.N;
  r.warning = std::move(read.Warning);
  EXPECT_FALSE(read.Error);
  return r;
}

// Code k of full scale 10 as volts: the stored code is exactly k.
double CodeVolts(std::int64_t code) { return static_cast<double>(code) * 10.0 / 32768.0; }
std::int64_t TestCode(std::int64_t scan, std::int32_t c) {
  return (scan * 37 + c * 1000) % 60000 - 30000;
}

TEST(StoringThread, KVXCodes) {
  struct Case {
    double value, fullScale;
    std::int16_t code;
  };
  for (const Case& c : {Case{5, 5, 32767}, Case{-5, 5, -32768}, Case{1, 5, 6554},
                        Case{2.5 * 5 / 32768, 5, 2}, Case{3.5 * 5 / 32768, 5, 4}, Case{0, 5, 0},
                        Case{-1e300, 5, -32768}, Case{NAN, 5, 0}, Case{INFINITY, 5, 0}}) {
    EXPECT_EQ(TStoringThread::KVXCode(c.value, c.fullScale), c.code) << c.value;
  }
  TAcquisitionRunState s;
  s.NumberOfChannels = 2;
  s.Channels.resize(2);
  s.DTBoards.resize(1);
  s.DTBoards[0].AnalogInputCapabilities[0].UpperRange = 10;
  s.DTBoards[0].AnalogInputCapabilities[1].UpperRange = 0.02;
  s.DAQManufacturer = 1;
  s.Channels[0].Gain = 2;
  s.Channels[1].Gain = 1;
  s.Channels[1].MeasType = 1;
  EXPECT_EQ(TStoringThread::GetChannelFullScale(s, 0), 5.0);  // 6553.6 codes per volt
  EXPECT_EQ(TStoringThread::GetChannelFullScale(s, 1), 0.02);
  EXPECT_EQ(TStoringThread::GetChannelFullScale(s, 2), 10.0);  // a rule column
  s.DAQManufacturer = 0;                                       // no demo board listed
  EXPECT_TRUE(std::isnan(TStoringThread::GetChannelFullScale(s, 0)));
}

TEST(StoringThread, KVXSetOfThreeChannelsReadsBack) {
  TStoreRun run("KVX", 100, 3, 0, 100, 250);
  run.s.TestDescription = "Sea state A\rSecond line";
  run.value = [](std::int64_t scan, std::int32_t c) { return CodeVolts(TestCode(scan, c)); };
  run.Run();
  EXPECT_EQ(run.s.CurrentError(), 0);
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(run.dir.path())) {
    names.insert(e.path().filename().string());
  }
  EXPECT_EQ(names, (std::set<std::string>{"test.kvx", "test.k01", "test.k02", "test.k03"}));
  for (int c = 0; c < 3; ++c) {
    const auto codes = Codes(run.File("test.k0" + std::to_string(c + 1)));
    ASSERT_EQ(codes.size(), 250u);
    for (int i = 0; i < 250; ++i) ASSERT_EQ(codes[i], TestCode(i, c)) << c << " " << i;
  }
  const std::vector<std::string> header = Lines(ReadFileBytes(run.File("test.kvx")));
  ASSERT_GE(header.size(), 20u);
  EXPECT_EQ(header[0], "Marelog 3.863");
  // The acquisition dates its data to the millisecond.
  EXPECT_TRUE(std::regex_match(
      header[1], std::regex(R"(The data is sampled on [A-Z][a-z]+day the \d\d\.\d\d\.\d{4} )"
                            R"(at \d\d:\d\d:\d\d\.\d{3})")))
      << header[1];
  EXPECT_EQ(header[2], "Sea state A");
  EXPECT_EQ(header[3], "Second line");
  EXPECT_EQ(header[4], "Number of Channels           [-]  3");
  EXPECT_EQ(header[5], "Sampling Frequency          [Hz]  100");
  EXPECT_EQ(header[6], "Sampling Period              [s]  0.01");
  EXPECT_EQ(header[7], "");
  EXPECT_EQ(header[8], "Channel     1   ");
  // Min, max and mean codes of channel 1, counted here from the codes.
  std::int64_t lo = 99999, hi = -99999;
  double mean = 0;
  for (int i = 0; i < 250; ++i) {
    lo = std::min(lo, TestCode(i, 0));
    hi = std::max(hi, TestCode(i, 0));
    mean += TestCode(i, 0) / 250.0;
  }
  std::istringstream numbers(header[9].substr(header[9].find("Zero") + 4));
  std::int64_t n, mn, mx, mc, zero;
  numbers >> n >> mn >> mx >> mc >> zero;
  EXPECT_EQ(header[9].rfind("  Range  32768 = 10 N/Min/Max/Mean/Zero    ", 0), 0u) << header[9];
  EXPECT_EQ(n, 250);
  EXPECT_EQ(mn, lo);
  EXPECT_EQ(mx, hi);
  EXPECT_NEAR(mc, mean, 1.0);
  EXPECT_EQ(zero, 0);
  EXPECT_EQ(header[10], "  Gauge 1");
  EXPECT_EQ(header[11], "  X-POS/Y-POS/CAL/DIM    0.5   0   1.5*X+0.25");

  const TKVXRead r = ReadKVX(run.File("test.kvx"));
  EXPECT_EQ(r.p.SampleFreq, 100);
  ASSERT_EQ(r.p.Channel.size(), 3u);
  EXPECT_EQ(r.declared, (std::vector<std::int64_t>{250, 250, 250}));
  for (int c = 0; c < 3; ++c) {
    const ChannelRecord& ch = r.p.Channel[c];
    EXPECT_EQ(ch.ChannelName, "Gauge " + std::to_string(c + 1));
    EXPECT_EQ(ch.CalibFunction, "1.5*X+0.25");
    EXPECT_EQ(ch.RangeVolt, 10.0);
    EXPECT_NEAR(ch.ZeroVolt, 0.125 * c, 10.0 / 32768);
    EXPECT_EQ(ch.XCoord, c + 0.5);
    EXPECT_EQ(ch.YCoord, -c);
  }
  ASSERT_EQ(r.n, 250);
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < 250; ++i) ASSERT_DOUBLE_EQ(r.data[c][i], CodeVolts(TestCode(i, c)));
  }
  EXPECT_EQ(r.warning, "");
}

TEST(StoringThread, KVXFullScaleGainAndRuleBlocks) {
  TStoreRun run("KVX", 50, 2, 2, 64, 40, "RUN.KVX");
  run.s.Channels[0].Gain = 2;  // +-10 V board, gain 2: full scale 5
  run.value = [](std::int64_t scan, std::int32_t c) {
    if (c >= 2) return scan < 10 ? 0.0 : 1.0;  // both rules switch on at scan 10
    return c == 0 ? 5.0 : -20.0;               // clipped at both ends
  };
  run.Run();
  EXPECT_EQ(run.s.CurrentError(), 0);
  for (const char* name : {"RUN.K01", "RUN.K02", "RUN.K03", "RUN.K04"}) {
    EXPECT_TRUE(fs::exists(run.File(name))) << name;
  }
  EXPECT_EQ(Codes(run.File("RUN.K01")), std::vector<std::int16_t>(40, 32767));
  EXPECT_EQ(Codes(run.File("RUN.K02")), std::vector<std::int16_t>(40, -32768));
  const auto rule = Codes(run.File("RUN.K03"));
  EXPECT_EQ(rule[9], 0);
  EXPECT_EQ(rule[10], 3277);  // 1 of full scale 10
  const std::vector<std::string> header = Lines(ReadFileBytes(run.File("RUN.KVX")));
  EXPECT_EQ(header[3], "Number of Channels           [-]  2");
  EXPECT_EQ(header[2], "");  // an empty test description gives one empty line
  EXPECT_EQ(header[8].substr(0, 42), "  Range  32768 = 5 N/Min/Max/Mean/Zero    ");
  // Rule blocks: no full scale; 3276.8 times min, max and mean (30/40 = 0.75 -> 2457.6).
  EXPECT_EQ(header[15], "Channel     3   ");
  EXPECT_EQ(header[16], "  Range  32768 N/Min/Max/Mean/Zero    40 0 3277 2458 0");
  EXPECT_EQ(header[17], "  Pump 1");
  EXPECT_EQ(header[18], "  X-POS/Y-POS/CAL/DIM    0   0   1");
  EXPECT_EQ(header[19], "Channel     4   ");
  EXPECT_EQ(header[21], "  Pump 2");
  ASSERT_EQ(header.size(), 23u);
  const TKVXRead r = ReadKVX(run.File("RUN.KVX"));
  ASSERT_EQ(r.p.Channel.size(), 4u);
  EXPECT_EQ(r.p.Channel[0].RangeVolt, 5.0);
  EXPECT_EQ(r.p.Channel[3].ChannelName, "Pump 2");
  ASSERT_EQ(r.n, 40);
  EXPECT_DOUBLE_EQ(r.data[2][10], 3277 * 10.0 / 32768);
}

// Half codes round to even in the files too: 2.5 codes of full scale 5 are stored as 2.
TEST(StoringThread, KVXFileCodesRoundHalvesToEven) {
  const std::vector<double> halves = {2.5, 3.5, -2.5, -3.5, 0.5, 1.5, 32766.5, -32767.5};
  TStoreRun run("KVX", 100, 1, 0, 64, static_cast<std::int64_t>(halves.size()) + 1);
  run.s.Channels[0].Gain = 2;
  run.value = [&](std::int64_t scan, std::int32_t) {
    return scan < static_cast<std::int64_t>(halves.size()) ? halves[scan] * 5.0 / 32768 : 1.0;
  };
  run.Run();
  EXPECT_EQ(Codes(run.File("test.k01")),
            (std::vector<std::int16_t>{2, 4, -2, -4, 0, 2, 32766, -32768, 6554}));
}

TEST(StoringThread, KVXChannelFileNames) {
  struct Case {
    std::int32_t channels, rules;
    std::vector<std::string> present;
  };
  for (const Case& c : {Case{9, 0, {"t.k01", "t.k09"}}, Case{10, 2, {"t.k09", "t.k10", "t.k12"}},
                        Case{100, 0, {"t.k99", "t.100"}}}) {
    TStoreRun run("KVX", 10, c.channels, c.rules, 16, 5, "t.kvx");
    run.Run();
    EXPECT_EQ(run.s.CurrentError(), 0);
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(run.dir.path())) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, static_cast<std::size_t>(c.channels + c.rules + 1));
    for (const std::string& name : c.present) EXPECT_TRUE(fs::exists(run.File(name))) << name;
  }
}

TEST(StoringThread, AsciiFileWithTimeAndRuleReadsBack) {
  TStoreRun run("ASCII", 100, 2, 1, 50, 300);
  run.s.ASCIIStoreTimeAsFirstColumn = true;
  run.value = [](std::int64_t scan, std::int32_t c) {
    return c == 2 ? static_cast<double>(scan % 2) : scan / 8.0 - 10.0 * c;
  };
  run.Run();
  EXPECT_EQ(run.s.CurrentError(), 0);
  const std::vector<std::string> lines = Lines(ReadFileBytes(run.File("test.dat")));
  EXPECT_EQ(lines[0], "Marelog 3.863");
  // The empty template lines and the empty test description write no line.
  EXPECT_EQ(lines[2],
            "Measures in raw values (CALIBRATION COEFFICIENT AND OFFSET ARE NOT INCLUDED)");
  EXPECT_EQ(lines[3], "Sample frequency: 100 Hz");
  // The duration is padded with blanks, so that a test ending early can write its own over it.
  EXPECT_EQ(lines[4], "Sample duration: 3 s" + std::string(24 - 3, ' '));
  std::size_t first = 0;
  while (first < lines.size() && lines[first] != kMarelogAsciiClosingLine) ++first;
  ASSERT_LT(first + 1, lines.size());
  ++first;
  EXPECT_EQ(lines[first], "      0.01\t 0.00000\t-10.00000\t0");
  EXPECT_EQ(lines[first + 1], "      0.02\t 0.12500\t-9.87500\t1");
  ASSERT_EQ(lines.size(), first + 300);

  TDataFileTestParameters p;
  std::int32_t gammaType = 0;
  ReadMarelogHeader(run.File("test.dat"), p, gammaType, TMainSettings());
  EXPECT_EQ(p.ExtendedFileFormatInfo, "Marelog3 ASCII");
  EXPECT_EQ(p.HeadLineNo, static_cast<std::int32_t>(first));
  EXPECT_EQ(p.SampleFreq, 100);
  ASSERT_EQ(p.TotalChanNo, 4);
  EXPECT_EQ(p.Channel[1].ChannelName, "Gauge 1");
  EXPECT_EQ(p.Channel[1].CalibFunction, "1.5 * X + 0.25");
  EXPECT_EQ(p.Channel[2].ZeroVolt, 0.125);
  EXPECT_EQ(p.Channel[2].XCoord, 1.5);
  EXPECT_EQ(p.Channel[3].ChannelName, "Pump 1");
  std::atomic<double> progress{0};
  const std::atomic<bool> stop{false};
  TDynamicVector offset(4, 0.0);
  TDynamicMatrix data;
  TSampleReadResult read{.Data = data, .Offset = offset};
  ReadAsciiSamples({.FileName = run.File("test.dat"),
                    .ChannelNos = {1, 2, 3, 4},
                    .CalibFunctions = {"X", "X", "X", "X"},
                    .HeadLineNo = p.HeadLineNo,
                    .Settings = TMainSettings()},
                   read, progress, stop);
  ASSERT_FALSE(read.Error);
  ASSERT_EQ(read.N, 300);
  for (int i = 0; i < 300; ++i) {
    ASSERT_NEAR(data[0][i], (i + 1) / 100.0, 1e-12);
    ASSERT_EQ(data[1][i], i / 8.0);
    ASSERT_EQ(data[2][i], i / 8.0 - 10.0);
    ASSERT_EQ(data[3][i], i % 2);
  }
}

TEST(StoringThread, AsciiTimeDecimalsAtHighRates) {
  struct Case {
    double fs;
    const char* first;
    std::size_t decimals;
  };
  for (const Case& c : {Case{20000, "   0.00005", 5}, Case{250000, "  0.000004", 6}}) {
    TStoreRun run("ASCII", c.fs, 1, 0, 4096, 3000);
    run.s.ASCIIStoreHeader = false;
    run.s.ASCIIStoreTimeAsFirstColumn = true;
    run.Run();
    const std::vector<std::string> lines = Lines(ReadFileBytes(run.File("test.dat")));
    ASSERT_EQ(lines.size(), 3000u);
    EXPECT_EQ(lines[0].substr(0, 10), c.first);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string t = lines[i].substr(0, lines[i].find('\t'));
      ASSERT_EQ(t.size() - t.find('.') - 1, c.decimals) << t;
      if (i > 0) {
        ASSERT_NE(t, lines[i - 1].substr(0, lines[i - 1].find('\t')));
      }
    }
  }
}

TEST(StoringThread, AsciiChannelsDividedAmongFiles) {
  TStoreRun run("ASCII", 10, 3, 1, 32, 20);
  run.s.DataFileNames = {run.File("a.dat"), run.File("b.dat")};
  run.s.Channels[2].DataFileNo = 1;
  run.s.ASCIIStoreHeader = false;
  run.s.ASCIIStoreTimeAsFirstColumn = true;
  run.s.ASCIIDelimiter = ";";
  run.s.ASCIINumberOfDecimalPlaces = 2;
  run.value = [](std::int64_t scan, std::int32_t c) { return c == 3 ? 1.0 : scan + c / 4.0; };
  run.Run();
  const auto a = Lines(ReadFileBytes(run.File("a.dat")));
  const auto b = Lines(ReadFileBytes(run.File("b.dat")));
  ASSERT_EQ(a.size(), 20u);
  ASSERT_EQ(b.size(), 20u);
  // The rule goes to the first file after its channels; the second file, which does not hold
  // the last column, ends each row with the delimiter.
  EXPECT_EQ(a[0], "       0.1; 0.00; 0.25;1");
  EXPECT_EQ(b[0], "       0.1; 0.50;");
  EXPECT_EQ(b[19], "       2.0;19.50;");

  // Calibrated values are written in decimals + 5 characters.
  TStoreRun cal("ASCII", 10, 1, 0, 32, 3);
  cal.s.ASCIIStoreHeader = false;
  cal.s.ASCIIStoreIncludeCalibAndOffset = true;
  cal.s.ASCIINumberOfDecimalPlaces = 1;
  cal.Run();
  EXPECT_EQ(ReadFileBytes(cal.File("test.dat")), "   0.2\r\n   0.4\r\n   0.6\r\n");
}

// In a test run until aborted the stop is the normal end: every scan sampled before it is
// stored, not only the current pass.
TEST(StoringThread, StopStoresEveryPendingScan) {
  for (const std::string type : {"KVX", "ASCII"}) {
    TStoreRun run(type, 1000, 2, 1, 5000, 0);
    run.s.RunTillAbortedByUser = true;
    run.s.AllocateRings();
    TStoringThread thread(run.s);
    ASSERT_TRUE(WaitUntil([&] { return run.s.FilesOpenedSuccesfully || run.s.StoreThreadFinished; },
                          "the storing thread to open its files or end"));
    run.Produce(3000);
    run.s.RaiseError(1);
    thread.Join();
    EXPECT_EQ(thread.StoredScans(), 3000) << type;
    EXPECT_EQ(run.s.CurrentError(), 1);
    if (type == "KVX") {
      EXPECT_EQ(fs::file_size(run.File("test.k01")), 6000u);
      EXPECT_EQ(fs::file_size(run.File("test.k03")), 6000u);
      const TKVXRead r = ReadKVX(run.File("test.kvx"));
      EXPECT_EQ(r.declared[0], 3000);  // no configured count: the scans stored
      EXPECT_EQ(r.n, 3000);
    } else {
      const auto lines = Lines(ReadFileBytes(run.File("test.dat")));
      EXPECT_EQ(lines.back(), "374.87500\t373.87500\t373");
      EXPECT_NE(
          ReadFileBytes(run.File("test.dat")).find("Sample duration: Run till aborted by user"),
          std::string::npos);
    }
  }
  // A stop before the first scan still leaves a complete, empty set.
  TStoreRun run("KVX", 100, 1, 0, 100, 1000);
  run.s.AllocateRings();
  {
    TStoringThread thread(run.s);
    ASSERT_TRUE(WaitUntil([&] { return run.s.FilesOpenedSuccesfully.load(); },
                          "the storing thread to open its files"));
    run.s.RaiseError(1);
  }
  EXPECT_TRUE(run.s.StoreThreadFinished);
  EXPECT_EQ(fs::file_size(run.File("test.k01")), 0u);
  EXPECT_NE(ReadFileBytes(run.File("test.kvx")).find("N/Min/Max/Mean/Zero    0 0 0 0 0"),
            std::string::npos);
}

// The time of day of a header's "sampled on" line, in seconds.
int SampledAtSeconds(const std::string& line) {
  const std::size_t at = line.rfind(" at ");
  if (at == std::string::npos) return -1;
  int h = 0, m = 0, sec = 0;
  if (std::sscanf(line.c_str() + at + 4, "%d:%d:%d", &h, &m, &sec) != 3) return -1;
  return h * 3600 + m * 60 + sec;
}

int NowSeconds() {
  const TDateTimeParts t = DecodeDateTime(NowLocal());
  return t.Hour * 3600 + t.Minute * 60 + t.Second;
}

// While the test runs its KVX header is already valid: the scans on disk read back at any
// moment. A test stopped early declares the scans it stored (no samples reported missing), and
// "sampled on" gives its start, not its end; an ASCII header gives the duration stored.
TEST(StoringThread, HeadersTellTheTruthWhileRunningAndAfterAStop) {
  for (const std::string type : {"KVX", "ASCII"}) {
    SCOPED_TRACE(type);
    TStoreRun run(type, 1000, 2, 0, 10000, 5000);
    run.value = [](std::int64_t scan, std::int32_t c) { return CodeVolts(TestCode(scan, c)); };
    run.s.AllocateRings();
    const int start = NowSeconds();
    TStoringThread thread(run.s);
    ASSERT_TRUE(WaitUntil([&] { return run.s.FilesOpenedSuccesfully.load(); },
                          "the storing thread to open its files"));
    // At once: a pass waits for a batch (50 scans here), and scans published one by one could
    // leave fewer than that waiting after the last.
    run.Produce(1234, true);
    ASSERT_TRUE(WaitUntil([&] { return thread.StoredScans() >= 1234; }, "1234 stored scans"));
    ASSERT_EQ(thread.StoredScans(), 1234);
    if (type == "KVX") {
      // While the test runs the header declares the scans stored, once its rewrite has come.
      TKVXRead during;
      ASSERT_TRUE(WaitUntil(
          [&] {
            during = ReadKVX(run.File("test.kvx"));
            return during.declared == std::vector<std::int64_t>{1234, 1234};
          },
          "the header to declare the 1234 stored scans"));
      ASSERT_EQ(during.n, 1234);
      for (int i = 0; i < 1234; ++i) ASSERT_DOUBLE_EQ(during.data[1][i], CodeVolts(TestCode(i, 1)));
    } else {
      ASSERT_TRUE(WaitUntil(
          [&] {
            for (std::string line : Lines(ReadFileBytes(run.File("test.dat")))) {
              if (line.rfind("Sample duration: ", 0) != 0) continue;
              while (!line.empty() && line.back() == ' ') line.pop_back();
              return line == "Sample duration: 1.234 s";
            }
            return false;
          },
          "the header to give the duration of the 1234 stored scans"));
    }
    // The stop comes in a later second than the start of the sampling.
    const int stored = NowSeconds();
    ASSERT_TRUE(WaitUntil([&] { return NowSeconds() != stored; }, "the clock to pass a second"));
    run.s.RaiseError(1);
    thread.Join();
    const int end = NowSeconds();
    const std::string file = run.File(type == "KVX" ? "test.kvx" : "test.dat");
    const auto lines = Lines(ReadFileBytes(file));
    ASSERT_GE(lines.size(), 2u);
    const int sampled = SampledAtSeconds(lines[1]);
    if (end > start) {  // not across midnight
      // KVX: the 1234 scans came at once, which dates the first of them 1.233 s earlier.
      EXPECT_GE(sampled, start - (type == "KVX" ? 2 : 0)) << lines[1];
      EXPECT_LT(sampled, end) << lines[1] << ": the end of the test, not its start";
    }
    if (type == "KVX") {
      const TKVXRead r = ReadKVX(file);
      EXPECT_EQ(r.declared, (std::vector<std::int64_t>{1234, 1234}));
      EXPECT_EQ(r.n, 1234);
      EXPECT_EQ(r.warning, "");
    } else {
      bool found = false;
      for (std::string line : lines) {
        if (line.rfind("Sample duration: ", 0) != 0) continue;
        found = true;
        while (!line.empty() && line.back() == ' ') line.pop_back();
        EXPECT_EQ(line, "Sample duration: 1.234 s");
      }
      EXPECT_TRUE(found);
      // The last row is scan 1233 (values right-aligned in their columns).
      std::istringstream last(lines.back());
      double a = 0, b = 0;
      last >> a >> b;
      EXPECT_NEAR(a, CodeVolts(TestCode(1233, 0)), 1e-5) << lines.back();
      EXPECT_NEAR(b, CodeVolts(TestCode(1233, 1)), 1e-5) << lines.back();
    }
  }
}

// A reader of the KVX header of a running test (another tool opening the file being recorded)
// always finds one whole header, the one before a rewrite or the one after, never parts of both:
// here the header is rewritten every millisecond with numbers whose lengths change, while the
// test's own reader loops against it and two threads keep the processors busy.
TEST(StoringThread, AReaderOfARunningHeaderSeesAWholeOne) {
  constexpr std::int32_t kChannels = 8;
  TStoreRun run("KVX", 1000, kChannels, 0, 4000, 0);
  run.s.RunTillAbortedByUser = true;
  run.s.HeaderRewriteSeconds = 0.001;
  // Blocks of large positive and negative values: the means swing across zero, so the header's
  // numbers gain and lose digits from one rewrite to the next.
  run.value = [](std::int64_t scan, std::int32_t c) {
    return ((scan / 97 + c) % 2 != 0 ? 9.5 : -9.0) * static_cast<double>(scan % 13) / 13.0;
  };
  run.s.AllocateRings();
  const std::string header = run.File("test.kvx");
  TStoringThread thread(run.s);
  ASSERT_TRUE(WaitUntil([&] { return run.s.FilesOpenedSuccesfully.load(); },
                        "the storing thread to open its files"));
  std::atomic<bool> done{false};
  std::vector<std::thread> load;
  for (int i = 0; i < 2; ++i) {
    load.emplace_back([&] {
      volatile double x = 1.0;
      while (!done.load()) x = x * 1.0000001 + 1e-9;
    });
  }
  std::thread producer([&] {
    while (!done.load()) {
      run.Produce(thread.StoredScans() + 200);
      std::this_thread::sleep_for(1ms);
    }
  });
  std::int64_t reads = 0;
  std::int64_t lastDeclared = 0;
  TMainSettings settings;
  std::vector<std::string> torn;
  const std::size_t lines = 2 + 1 + 3 + 1 + 4 * kChannels;  // the empty description takes one
  for (marelog::testing::TDeadline deadline(std::chrono::seconds(4));
       deadline.Open() && (reads < 3000 || thread.HeaderRewrites() < 1000) && torn.size() < 3;) {
    const std::string text = ReadFileBytes(header);
    const std::vector<std::string> l = Lines(text);
    std::set<std::string> counts;
    for (const std::string& line : l) {
      const std::size_t at = line.find("N/Min/Max/Mean/Zero    ");
      if (at != std::string::npos)
        counts.insert(line.substr(at + 23, line.find(' ', at + 23) - (at + 23)));
    }
    if (l.size() != lines || counts.size() != 1 ||
        l.back().rfind("  X-POS/Y-POS/CAL/DIM    ", 0) != 0) {
      torn.push_back(text);
      continue;
    }
    // The program's reader takes the header as it stands now, also a newer one.
    try {
      TDataFileTestParameters p;
      std::int32_t gammaType = 0;
      std::vector<std::int64_t> declared;
      ReadKVXHeader(header, p.ExtendedFileFormatInfo, p.SampleTimeStr, p.TotalChanNo,
                    p.TestSpecPar.Spectrum, p.SpreadingDist, gammaType, p.SampleFreq,
                    p.TestSpecPar.Gamma, p.TestSpecPar.WaveHeight, p.TestSpecPar.WavePeriod,
                    p.Direction, p.Spreading, p.TestSpecPar.WaterDepth, p.WaterDepthRef, p.WAF,
                    p.LengthScale, p.ProjectTitle, p.TestDescription, p.Channel, settings,
                    &declared);
      if (declared.size() != static_cast<std::size_t>(kChannels) || p.SampleFreq != 1000) {
        torn.push_back("declared channels: " + std::to_string(declared.size()));
      } else if (declared[0] < lastDeclared) {
        torn.push_back("the declared scans went back");
      } else {
        lastDeclared = declared[0];
      }
    } catch (const std::exception& e) {
      torn.push_back(e.what());
    }
    ++reads;
  }
  done.store(true);
  producer.join();
  for (auto& t : load) t.join();
  run.s.RaiseError(1);
  thread.Join();
  EXPECT_EQ(run.s.CurrentError(), 1) << thread.ErrorText();
  EXPECT_GT(reads, 0);
  EXPECT_GT(thread.HeaderRewrites(), 1);
  EXPECT_TRUE(torn.empty()) << torn.size() << " torn reads in " << reads << " ("
                            << thread.HeaderRewrites() << " rewrites), the first:\n"
                            << (torn.empty() ? std::string() : torn.front());
  // Every rewrite went through a file of its own that took the header's name: none is left.
  std::size_t files = 0;
  for (const auto& f : fs::directory_iterator(run.dir.path())) {
    (void)f;
    ++files;
  }
  EXPECT_EQ(files, 1u + kChannels);
  const TKVXRead r = ReadKVX(header);
  ASSERT_EQ(r.declared.size(), static_cast<std::size_t>(kChannels));
  EXPECT_EQ(r.declared[0], thread.StoredScans());
  EXPECT_EQ(r.n, thread.StoredScans()) << r.warning;
}

// A small file system that fills during a KVX test: the storing thread names the file and the
// cause, and every scan on disk reads back through the program's reader. Needs the right to
// mount a tmpfs (root, in a private mount namespace); skipped otherwise.
TEST(StoringThread, ASmallFullFileSystemKeepsEveryWrittenScanReadable) {
  TempDir dir;
  const fs::path mountPoint = dir / "small";
  fs::create_directories(mountPoint);
  std::string unmounted;
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
      unmounted = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
      return;
    }
    struct TUnmount {
      fs::path at;
      ~TUnmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{mountPoint};
    TStoreRun run("KVX", 1000, 1, 0, 10000, 200000);
    run.s.DataFileNames = {(mountPoint / "full.kvx").string()};
    run.value = [](std::int64_t scan, std::int32_t) { return CodeVolts(TestCode(scan, 0)); };
    std::string reason;
    run.Run([&](TStoringThread& t) { reason = t.ErrorText(); });
    EXPECT_EQ(run.s.CurrentError(), 9);
    EXPECT_NE(reason.find(std::strerror(ENOSPC)), std::string::npos) << reason;
    EXPECT_NE(reason.find("full.k01"), std::string::npos) << reason;
    const TKVXRead r = ReadKVX(run.s.DataFileNames[0]);
    ASSERT_GT(r.n, 1000) << r.warning;
    EXPECT_EQ(static_cast<std::uintmax_t>(r.n) * 2, fs::file_size(mountPoint / "full.k01"));
    for (int i = 0; i < r.n; ++i) ASSERT_DOUBLE_EQ(r.data[0][i], CodeVolts(TestCode(i, 0))) << i;
  });
  if (refused) GTEST_SKIP() << *refused;
  if (!unmounted.empty()) GTEST_SKIP() << unmounted;
}

// A full disk (here a file-size limit) ends the test with Error 9; what was written reads
// back and nothing is deleted: the scans a pass cut by the limit put in the file are kept
// (passes of any length, however the machine's load divides the scans), and the header
// declares them.
TEST(StoringThread, FullDiskKeepsWhatWasWritten) {
  struct TLimit {
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
    explicit TLimit(rlim_t bytes) {
      oldHandler = std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit limit = old;
      limit.rlim_cur = bytes;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TLimit() {
      setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, oldHandler);
    }
  };
  TStoreRun run("KVX", 1000, 1, 0, 10000, 5000);
  run.value = [](std::int64_t scan, std::int32_t) { return CodeVolts(scan - 2500); };
  std::int64_t stored = -1;
  {
    TLimit limit(4000);  // 2000 scans of one channel
    run.Run([&](TStoringThread& t) {
      EXPECT_NE(t.ErrorText().find("test.k01"), std::string::npos) << t.ErrorText();
      EXPECT_NE(t.ErrorText().find(std::strerror(EFBIG)), std::string::npos) << t.ErrorText();
      stored = t.StoredScans();
    });
  }
  EXPECT_EQ(run.s.CurrentError(), 9);
  EXPECT_EQ(fs::file_size(run.File("test.k01")), 4000u);
  const TKVXRead r = ReadKVX(run.File("test.kvx"));
  ASSERT_EQ(r.n, 2000);
  for (int i = 0; i < 2000; ++i) ASSERT_DOUBLE_EQ(r.data[0][i], CodeVolts(i - 2500));
  // The header declares the scans the file holds whole, never the 5000 planned.
  ASSERT_EQ(r.declared.size(), 1u);
  EXPECT_EQ(r.declared[0], 2000);
  EXPECT_EQ(stored, 2000);
  EXPECT_EQ(r.warning, "");

  // The disk fills while the scans pending at a stop are stored: the stop code stays the
  // user's, the thread says what failed and stops writing.
  TStoreRun stop("KVX", 1000, 1, 0, 10000, 0);
  stop.s.RunTillAbortedByUser = true;
  stop.s.AllocateRings();
  {
    TLimit limit(4000);
    // Sampled and stopped before the thread starts, so that the disk can only fill after the
    // stop whatever the machine's load.
    stop.Produce(3000);
    stop.s.RaiseError(1);
    TStoringThread thread(stop.s);
    thread.Join();
    EXPECT_EQ(thread.StoredScans(), 2000);
    EXPECT_NE(thread.ErrorText(), "");
  }
  EXPECT_EQ(stop.s.CurrentError(), 1);
  EXPECT_EQ(fs::file_size(stop.File("test.k01")), 4000u);
}

// The disk of one channel file fills part way through a pass: the files before it hold the
// whole pass, the full one a part of it. Every scan that every channel file holds is kept, the
// header declares that number and its statistics are those of the scans kept. Channel 2 is a
// link to a file on a tmpfs of 8 KB (needs the right to mount one: root; skipped otherwise).
TEST(StoringThread, AFullDiskKeepsEveryScanThatEveryChannelFileHolds) {
  TStoreRun run("KVX", 1000, 2, 0, 10000, 0);
  const fs::path small = run.dir / "small";
  fs::create_directories(small);
  std::string unmounted;
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8k") != 0) {
      unmounted = std::string("no tmpfs can be mounted here: ") + std::strerror(errno);
      return;
    }
    struct TUnmount {
      fs::path at;
      ~TUnmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};
    fs::create_symlink(small / "k02", run.File("test.k02"));
    run.s.RunTillAbortedByUser = true;
    run.value = [](std::int64_t scan, std::int32_t c) { return CodeVolts(scan - 2500 + 7 * c); };
    run.s.AllocateRings();
    // Sampled and stopped before the thread starts: passes of 1000 scans, 4 of them whole.
    run.Produce(6000);
    run.s.RaiseError(1);
    TStoringThread thread(run.s);
    thread.Join();
    EXPECT_NE(thread.ErrorText().find(std::strerror(ENOSPC)), std::string::npos)
        << thread.ErrorText();
    const std::int64_t held = static_cast<std::int64_t>(fs::file_size(small / "k02")) / 2;
    ASSERT_GT(held, 4000) << "the tmpfs holds less than expected";
    ASSERT_LT(held, 5000);
    EXPECT_EQ(thread.StoredScans(), held);
    EXPECT_EQ(fs::file_size(run.File("test.k01")), static_cast<std::uintmax_t>(held) * 2);
    const TKVXRead r = ReadKVX(run.File("test.kvx"));
    EXPECT_EQ(r.declared, (std::vector<std::int64_t>{held, held}));
    ASSERT_EQ(r.n, held) << r.warning;
    EXPECT_EQ(r.warning, "");
    for (std::int32_t c = 0; c < 2; ++c)
      for (std::int64_t i = 0; i < held; ++i)
        ASSERT_DOUBLE_EQ(r.data[c][i], CodeVolts(i - 2500 + 7 * c)) << c << " " << i;
    // The codes rise by one a scan: minimum, maximum and mean of the scans kept.
    const auto lines = Lines(ReadFileBytes(run.File("test.kvx")));
    std::int32_t channel = 0;
    for (const std::string& line : lines) {
      const std::size_t at = line.find("N/Min/Max/Mean/Zero");
      if (at == std::string::npos) continue;
      std::istringstream numbers(line.substr(at + 19));
      std::int64_t n = 0, lo = 0, hi = 0, mean = 0;
      numbers >> n >> lo >> hi >> mean;
      const std::int64_t first = -2500 + 7 * channel;
      EXPECT_EQ(n, held) << line;
      EXPECT_EQ(lo, first) << line;
      EXPECT_EQ(hi, first + held - 1) << line;
      EXPECT_NEAR(static_cast<double>(mean), first + (held - 1) / 2.0, 0.5) << line;
      ++channel;
    }
    EXPECT_EQ(channel, 2);
  });
  if (refused) GTEST_SKIP() << *refused;
  if (!unmounted.empty()) GTEST_SKIP() << unmounted;
}

// "Sampled on" is the time of the file's first scan whatever the wait for it: a thread that
// waited and finds 700 scans taken when it looks (woken late under load, or a file of a series
// that follows another) dates its start 699 sampling periods back (here 69.9 s at 10 Hz).
TEST(StoringThread, TheStartIsDatedFromTheScansTakenWhateverTheWait) {
  TStoreRun run("KVX", 10, 1, 0, 4000, 0);
  run.s.RunTillAbortedByUser = true;
  run.s.AllocateRings();
  // The file's part begins at scan 1000, all of them taken before: the thread waits.
  run.Produce(1000);
  TStoringThread thread(run.s, TStoringFilePart{.FirstScan = 1000});
  ASSERT_TRUE(WaitUntil([&] { return run.s.FilesOpenedSuccesfully.load(); },
                        "the storing thread to open its files"));
  const TDateTime before = NowLocal();
  run.Produce(1700, true);
  ASSERT_TRUE(WaitUntil([&] { return thread.StoredScans() >= 700; }, "700 stored scans"));
  const TDateTime after = NowLocal();
  run.s.RaiseError(1);
  thread.Join();
  const auto lines = Lines(ReadFileBytes(run.File("test.kvx")));
  ASSERT_GE(lines.size(), 2u);
  TDateTimeParts t{};
  ASSERT_EQ(std::sscanf(lines[1].c_str(), "The data is sampled on %*s the %d.%d.%d at %d:%d:%d.%d",
                        &t.Day, &t.Month, &t.Year, &t.Hour, &t.Minute, &t.Second, &t.MilliSecond),
            7)
      << lines[1];
  const double sampled = EncodeDateTime(t) * 86400.0;
  const double backdated = 69.9;
  EXPECT_GE(sampled, before * 86400.0 - backdated - 0.002) << lines[1];
  EXPECT_LE(sampled, after * 86400.0 - backdated + 0.002) << lines[1];
}

namespace {

// A small disk that fills mid-test: a real tmpfs of 2 MB and a real ext4 file system of 4 MB
// (mounted from an image), each with about 40 KB left when the test starts, or, where no file
// system can be mounted, a file-size limit of 40100 bytes. Every data file is cut back to the
// scans that all of them hold, and the KVX header declares exactly those scans: the last pass,
// which reached some files and not others, counts for none.
struct TSmallDisk {
  fs::path at;
  bool mounted = false;
  TSmallDisk(const fs::path& dir, const std::string& type) : at(dir / type) {
    fs::create_directories(at);
    if (type == "tmpfs") {
      mounted = ::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=2m") == 0;
    } else {
      const fs::path image = dir / (type + ".img");
      { std::ofstream(image, std::ios::binary).flush(); }
      fs::resize_file(image, 4u << 20);
      const std::string make = "mkfs.ext4 -q -F -m 0 '" + image.string() + "' >/dev/null 2>&1";
      const std::string mount =
          "mount -o loop '" + image.string() + "' '" + at.string() + "' >/dev/null 2>&1";
      mounted = std::system(make.c_str()) == 0 && std::system(mount.c_str()) == 0;
    }
    if (!mounted) return;
    // Fill the disk to its last block, then give 40 KB back: what a file system keeps for
    // itself (ext4 reserves blocks beyond those statvfs counts as free) stays out of the count.
    const int fd = ::open((at / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return;
    const std::string block(4096, 'x');
    off_t written = 0;
    for (ssize_t w; (w = ::write(fd, block.data(), block.size())) > 0;) written += w;
    if (::ftruncate(fd, std::max<off_t>(0, written - 40960)) != 0) mounted = false;
    ::close(fd);
  }
  ~TSmallDisk() {
    if (mounted) ::umount2(at.c_str(), MNT_DETACH);
  }
};

// Runs a KVX test of 8 channels and a text test of two files into Folder until the disk is
// full (Mounted) or the file-size limit is reached, and checks what they leave.
void FillAndCheck(const fs::path& folder, bool mounted) {
  struct TLimit {
    bool active;
    rlimit old{};
    void (*oldHandler)(int) = nullptr;
    explicit TLimit(bool on) : active(on) {
      if (!active) return;
      oldHandler = std::signal(SIGXFSZ, SIG_IGN);
      getrlimit(RLIMIT_FSIZE, &old);
      rlimit limit = old;
      limit.rlim_cur = 40100;
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TLimit() {
      if (!active) return;
      setrlimit(RLIMIT_FSIZE, &old);
      std::signal(SIGXFSZ, oldHandler);
    }
  };
  struct Case {
    const char* type;
    std::int32_t channels;
    std::vector<std::string> files;
  };
  const Case cases[] = {{"KVX", 8, {"full.kvx"}}, {"ASCII", 3, {"a.dat", "b.dat"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    for (const auto& f : fs::directory_iterator(folder))
      if (f.is_regular_file() && f.path().filename() != "filler") fs::remove(f.path());
    // 8 channels at 100 Hz for 600 s planned: 60000 scans.
    TStoreRun run(c.type, 100, c.channels, 0, 2000, 60000);
    run.s.DataFileNames.clear();
    for (const auto& f : c.files) run.s.DataFileNames.push_back((folder / f).string());
    run.s.Channels[c.channels - 1].DataFileNo = static_cast<std::int32_t>(c.files.size()) - 1;
    run.s.ASCIIStoreHeader = false;
    run.s.ASCIINumberOfDecimalPlaces = 2;
    run.value = [](std::int64_t scan, std::int32_t col) { return CodeVolts(TestCode(scan, col)); };
    std::int64_t stored = -1;
    std::string reason;
    {
      TLimit limit(!mounted);
      run.Run([&](TStoringThread& t) {
        stored = t.StoredScans();
        reason = t.ErrorText();
      });
    }
    EXPECT_EQ(run.s.CurrentError(), 9) << reason;
    EXPECT_NE(reason.find(std::strerror(mounted ? ENOSPC : EFBIG)), std::string::npos) << reason;
    ASSERT_GT(stored, 0);
    ASSERT_LT(stored, 60000);
    if (std::string(c.type) == "KVX") {
      const TKVXRead r = ReadKVX(run.s.DataFileNames[0]);
      ASSERT_EQ(r.declared.size(), 8u);
      for (std::int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(r.declared[k], stored) << "channel " << k + 1;
        EXPECT_EQ(fs::file_size(KVXChannelFileNameWritten(run.s.DataFileNames[0], k + 1)),
                  static_cast<std::uintmax_t>(stored) * 2)
            << "channel " << k + 1;
      }
      ASSERT_EQ(r.n, stored) << r.warning;
      EXPECT_EQ(r.warning, "");
      for (std::int32_t k = 0; k < 8; ++k)
        for (std::int64_t i = 0; i < stored; i += 7)
          ASSERT_DOUBLE_EQ(r.data[k][i], CodeVolts(TestCode(i, k))) << k << " " << i;
    } else {
      for (const auto& f : run.s.DataFileNames) {
        const std::string text = ReadFileBytes(f);
        const auto rows = Lines(text);
        EXPECT_EQ(static_cast<std::int64_t>(rows.size()), stored) << f;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << f;
      }
    }
  }
}

}  // namespace

TEST(StoringThread, AFullDiskLeavesTheHeaderAndEveryDataFileAgreeing) {
  TempDir dir;
  // The disks are mounted in a private mount namespace, the storing threads started there.
  bool filled = false;
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    std::vector<std::unique_ptr<TSmallDisk>> disks;
    for (const char* type : {"tmpfs", "ext4"}) {
      disks.push_back(std::make_unique<TSmallDisk>(dir.path(), type));
      if (!disks.back()->mounted) disks.pop_back();
    }
    for (const auto& disk : disks) {
      SCOPED_TRACE(disk->at.filename().string());
      FillAndCheck(disk->at, true);
    }
    filled = !disks.empty();
  });
  // Without a disk to fill, the limit stands in for it.
  if (!filled) {
    SCOPED_TRACE("file-size limit" + (refused ? ": " + *refused : std::string()));
    FillAndCheck(dir.path(), false);
  }
}

// The room of the final KVX header is kept on disk from the first header on: blocks beyond the
// header's end, at least 80 bytes a column, stay allocated while the test runs (a truncation of
// the header to its own size would give them back on ext4). At the end the header declares the
// scans stored.
TEST(StoringThread, TheKVXHeaderKeepsTheRoomOfItsFinalFormWhileTheTestRuns) {
  const std::int32_t channels = 64;  // a room of more than one 4 KB block
  TStoreRun run("KVX", 100, channels, 0, 400, 300);
  run.s.AllocateRings();
  TStoringThread thread(run.s);
  for (marelog::testing::TDeadline deadline;
       !run.s.FilesOpenedSuccesfully && !run.s.StoreThreadFinished;) {
    ASSERT_TRUE(deadline.Open());
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_TRUE(run.s.FilesOpenedSuccesfully);
  struct stat st {};
  ASSERT_EQ(::stat(run.s.DataFileNames[0].c_str(), &st), 0);
  ASSERT_GT(st.st_size, 0);
  const std::int64_t allocated = static_cast<std::int64_t>(st.st_blocks) * 512;
  EXPECT_GE(allocated, static_cast<std::int64_t>(st.st_size) + 80 * channels)
      << "size " << st.st_size;
  run.Produce(run.s.NumberOfSamples);
  thread.Join();
  EXPECT_EQ(run.s.CurrentError(), 0) << thread.ErrorText();
  const TKVXRead r = ReadKVX(run.s.DataFileNames[0]);
  ASSERT_EQ(r.declared.size(), static_cast<std::size_t>(channels));
  for (const std::int64_t d : r.declared) EXPECT_EQ(d, 300);
  EXPECT_EQ(r.n, 300) << r.warning;
}

// A file of planned length keeps its reserve while it records; once closed, the room beyond its
// end is given back on the temporary folder's own file system as well (ext4 punches no hole
// beyond a file's end): a text file's reserve, an upper bound of its rows, is larger than what
// its scans take, and a KVX file stopped early holds fewer scans than planned.
TEST(StoringThread, AClosedFileGivesBackTheRoomBeyondItsEnd) {
  for (const char* type : {"ASCII", "KVX"}) {
    SCOPED_TRACE(type);
    const bool kvx = std::string(type) == "KVX";
    TStoreRun run(type, 1000, 3, 0, 20000, 20000);
    run.s.AllocateRings();
    const std::string file =
        kvx ? KVXChannelFileNameWritten(run.s.DataFileNames[0], 1) : run.s.DataFileNames[0];
    TStoringThread thread(run.s);
    ASSERT_TRUE(WaitUntil([&] { return thread.Opened() || thread.Finished(); }, "the files"));
    ASSERT_TRUE(thread.Opened()) << thread.ErrorText();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    const bool reserved = static_cast<std::int64_t>(st.st_blocks) * 512 >= 20000 * 2;
    if (kvx) {
      // A KVX file is stopped early. Its scans are published at once: published one by one, a
      // pass could leave fewer than a batch, which the thread keeps for the next scans.
      run.Produce(5000, true);
      ASSERT_TRUE(WaitUntil([&] { return thread.StoredScans() >= 5000; }, "5000 scans"));
      run.s.RaiseError(1);  // the user's stop
    } else {
      // Published one by one as the thread takes them: a backlog of a whole ring is what the
      // thread takes for scans overwritten.
      ASSERT_TRUE(StepUntil([&] { return run.s.ReadSampleNo() >= 20000 || thread.Finished(); },
                            [&] {
                              run.Produce(
                                  std::min<std::int64_t>(20000, thread.StoredScans() + 20000 - 1));
                              std::this_thread::sleep_for(1ms);
                            },
                            "the thread to take every scan"));
    }
    thread.Join();
    EXPECT_EQ(run.s.CurrentError(), kvx ? 1 : 0) << thread.ErrorText();
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    if (!reserved) GTEST_SKIP() << "the temporary folder's file system reserves no room";
    EXPECT_LE(static_cast<std::int64_t>(st.st_blocks) * 512,
              static_cast<std::int64_t>(st.st_size) + 8192)
        << "size " << st.st_size;
  }
}

TEST(StoringThread, ZipHoldsTheSetOrKeepsTheFiles) {
  {
    TStoreRun run("KVX", 100, 2, 0, 100, 50);
    run.s.ZipCompressFiles = true;
    run.Run();
    EXPECT_EQ(run.s.CurrentError(), 0);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(run.dir.path())) {
      left.push_back(e.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"test.zip"});
    int err = 0;
    zip_t* z = zip_open(run.File("test.zip").c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    std::vector<std::string> members;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
      members.push_back(zip_get_name(z, i, 0));
    zip_close(z);
    EXPECT_EQ(members, (std::vector<std::string>{"test.k01", "test.k02", "test.kvx"}));
    // The archive reads back through the data file readers.
    const TKVXRead r = ReadKVX(run.File("test.zip") + "\\test.kvx");
    EXPECT_EQ(r.n, 50);
  }
  {
    // The archive cannot replace a folder of its name: the files stay, no partial archive.
    TStoreRun run("ASCII", 100, 1, 0, 100, 50);
    run.s.ZipCompressFiles = true;
    fs::create_directory(run.File("test.zip"));
    run.Run([](TStoringThread& t) { EXPECT_TRUE(t.ZipFailed()); });
    EXPECT_EQ(run.s.CurrentError(), 9);
    EXPECT_TRUE(fs::is_directory(run.File("test.zip")));
    EXPECT_EQ(Lines(ReadFileBytes(run.File("test.dat"))).back(), " 6.12500");
    std::size_t files = 0;
    for (const auto& e : fs::directory_iterator(run.dir.path())) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, 2u);
  }
}

// A producer that laps the storing thread always ends the test with Error 3, and every row in
// the file is the scan it stands for.
TEST(StoringThread, ALappingProducerEndsWithError3AndNoBadRow) {
  for (int round = 0; round < 3; ++round) {
    TStoreRun run("KVX", 1000, 3, 0, 16, 0);
    run.s.RunTillAbortedByUser = true;
    run.s.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 32768;  // code = value
    run.value = [](std::int64_t scan, std::int32_t c) {
      return static_cast<double>((scan + c) % 30000);
    };
    run.s.AllocateRings();
    TStoringThread thread(run.s);
    ASSERT_TRUE(WaitUntil([&] { return run.s.FilesOpenedSuccesfully.load(); },
                          "the storing thread to open its files"));
    std::int64_t scan = 0;
    ASSERT_TRUE(StepUntil([&] { return run.s.Stopped(); },
                          [&] {
                            scan += 1000;
                            run.Produce(scan);
                          },
                          "the lapped storing thread to stop"));
    thread.Join();
    EXPECT_EQ(run.s.CurrentError(), 3);
    // Lapped before its first scan was stored, the thread leaves no empty data set.
    if (thread.StoredScans() == 0) {
      EXPECT_TRUE(thread.CreatedFiles().empty());
      for (const char* file : {"test.kvx", "test.k01", "test.k02", "test.k03"})
        EXPECT_FALSE(std::filesystem::exists(run.File(file))) << file;
      continue;
    }
    for (int c = 0; c < 3; ++c) {
      const auto codes = Codes(run.File("test.k0" + std::to_string(c + 1)));
      EXPECT_EQ(static_cast<std::int64_t>(codes.size()), thread.StoredScans());
      for (std::size_t i = 0; i < codes.size(); ++i) {
        ASSERT_EQ(codes[i], static_cast<std::int16_t>((i + c) % 30000)) << "scan " << i;
      }
    }
  }
}

TEST(StoringThread, SetUpThatCannotBeStoredIsError8) {
  struct Case {
    std::string what;
    std::function<void(TStoreRun&)> spoil;
  };
  const std::vector<Case> cases = {
      {"type", [](TStoreRun& r) { r.s.DataFileType = "XLS"; }},
      {"folder", [](TStoreRun& r) { r.s.DataFileNames = {r.File("missing/test.kvx")}; }},
      {"board", [](TStoreRun& r) { r.s.Channels[0].BoardNo = 3; }},
      {"gain", [](TStoreRun& r) { r.s.Channels[0].Gain = 0; }},
      {"frequency", [](TStoreRun& r) { r.s.SampleFreq = 0; }},
      {"rules", [](TStoreRun& r) { r.s.NumberOfOutputRulesToStore = 2; }},
      {"file",
       [](TStoreRun& r) {
         r.s.DataFileType = "ASCII";
         r.s.DataFileNames = {r.File("x.dat")};
         r.s.Channels[0].DataFileNo = 1;
       }},
  };
  for (const Case& c : cases) {
    TStoreRun run("KVX", 100, 1, 0, 16, 10);
    c.spoil(run);
    run.Run([&](TStoringThread& t) { EXPECT_NE(t.ErrorText(), "") << c.what; });
    EXPECT_EQ(run.s.CurrentError(), 8) << c.what;
    EXPECT_FALSE(run.s.FilesOpenedSuccesfully) << c.what;
  }
}

}  // namespace

// A program killed during a test (SIGKILL: no handler runs) leaves headers that declare no more
// than the files hold, and at most a few seconds less. The writer is a child process: this test
// program run again with only the child's test, which stores scans in real time until it is
// killed.
constexpr const char* kKillChildVariable = "MARELOG_STORING_KILL_CHILD";
constexpr double kKillRate = 1000.0;  // Hz
constexpr std::int32_t kKillChannels = 2;

TEST(StoringThreadKillChild, WritesUntilKilled) {
  const char* spec = std::getenv(kKillChildVariable);
  if (spec == nullptr) GTEST_SKIP() << "runs only as the child of KilledWriterLeavesTrueHeaders";
  const std::string text = spec;
  const std::size_t bar = text.find('|');
  ASSERT_NE(bar, std::string::npos);
  const std::string type = text.substr(0, bar);
  const std::string file = text.substr(bar + 1);
  // Five minutes planned; the parent kills the child within seconds.
  TStoreRun run(type, kKillRate, kKillChannels, 0, 20000, 300000, file);
  run.s.AllocateRings();
  TStoringThread thread(run.s);
  const auto start = std::chrono::steady_clock::now();
  for (marelog::testing::TDeadline deadline(std::chrono::seconds(120)); deadline.Open();) {
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.Produce(std::min<std::int64_t>(run.s.NumberOfSamples,
                                       static_cast<std::int64_t>(elapsed * kKillRate)));
    std::this_thread::sleep_for(2ms);
  }
  FAIL() << "the child was not killed";
}

// This test program started again to run the one test Test, whatever shard this process runs,
// with Variable ("NAME=value") in its environment; a child still running when the object goes is
// killed and reaped.
class TTestChild {
 public:
  TTestChild(const std::string& Test, const std::string& Variable) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("GTEST_", 0) != 0) env.push_back(entry);
    }
    env.push_back(Variable);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + Test;
    char* argv[] = {exe.data(), filter.data(), nullptr};
    if (posix_spawn(&pid_, exe.c_str(), nullptr, nullptr, argv, envp.data()) != 0) pid_ = -1;
  }
  TTestChild(const TTestChild&) = delete;
  TTestChild& operator=(const TTestChild&) = delete;
  ~TTestChild() { KillAndReap(); }

  pid_t Pid() const { return pid_; }

  // SIGKILL and wait; the child's wait status (0 when there was no child).
  int KillAndReap() {
    int status = 0;
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    return status;
  }

 private:
  pid_t pid_ = -1;
};

TEST(StoringThread, AKilledWriterLeavesHeadersNoLongerThanTheirData) {
  for (const std::string type : {"KVX", "ASCII"}) {
    SCOPED_TRACE(type);
    TempDir dir;
    // A set named as a continuous series names its files.
    const std::string file =
        (dir / (type == "KVX" ? "200101-000000.KVX" : "200101-000000.dat")).string();
    const std::string variable = std::string(kKillChildVariable) + "=" + type + "|" + file;
    TTestChild child("StoringThreadKillChild.WritesUntilKilled", variable);
    ASSERT_GT(child.Pid(), 0);

    // Scans of one channel on disk, and what the header declares.
    const std::string channelFile = KVXChannelFileNameWritten(file, 1);
    auto scansOnDisk = [&]() -> std::int64_t {
      if (type == "KVX") {
        std::error_code ec;
        const auto size = fs::file_size(channelFile, ec);
        return ec ? 0 : static_cast<std::int64_t>(size / 2);
      }
      // Whole rows after the header's closing line.
      std::error_code ec;
      if (!fs::exists(file, ec)) return 0;
      const std::string bytes = ReadFileBytes(file);
      const std::size_t at = bytes.find(std::string(58, '-') + "\r\n");
      if (at == std::string::npos) return 0;
      std::int64_t rows = 0;
      for (std::size_t i = at + 60; i < bytes.size(); ++i) rows += bytes[i] == '\n' ? 1 : 0;
      return rows;
    };
    auto declared = [&]() -> std::int64_t {
      std::error_code ec;
      if (!fs::exists(file, ec)) return -1;
      const auto lines = Lines(ReadFileBytes(file));
      for (const std::string& line : lines) {
        if (type == "KVX" && line.find("N/Min/Max/Mean/Zero") != std::string::npos) {
          std::istringstream in(line.substr(line.find("N/Min/Max/Mean/Zero") + 19));
          std::int64_t n = -1;
          in >> n;
          return n;
        }
        if (type == "ASCII" && line.rfind("Sample duration: ", 0) == 0) {
          return std::llround(StrToFloatPrefix(line.substr(17)) * kKillRate);
        }
      }
      return -1;
    };
    // Killed once two seconds of scans are on disk and the header has been rewritten.
    ASSERT_TRUE(WaitUntil([&] { return scansOnDisk() >= 2000 && declared() > 0; },
                          "the child to store two seconds of scans and rewrite its header"));
    ASSERT_TRUE(WIFSIGNALED(child.KillAndReap()));

    const std::int64_t onDisk = scansOnDisk();
    const std::int64_t inHeader = declared();
    EXPECT_GT(inHeader, 0);
    EXPECT_LE(inHeader, onDisk) << "the header declares more scans than the data holds";
    EXPECT_LE(onDisk - inHeader, static_cast<std::int64_t>(3 * kKillRate))
        << "the header is more than a few seconds behind the data";
    const fs::path probe = dir / "probe";
    const int probeFd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    const bool reserves =
        probeFd >= 0 && ::fallocate(probeFd, FALLOC_FL_KEEP_SIZE, 0, 1 << 20) == 0;
    if (probeFd >= 0) ::close(probeFd);
    fs::remove(probe);
    // The files of the set, with their blocks and modification times as the kill left them.
    std::vector<std::string> setFiles{file};
    if (type == "KVX")
      for (std::int32_t c = 1; c <= kKillChannels; ++c)
        setFiles.push_back(KVXChannelFileNameWritten(file, c));
    std::vector<struct stat> killed(setFiles.size());
    for (std::size_t i = 0; i < setFiles.size(); ++i)
      ASSERT_EQ(::stat(setFiles[i].c_str(), &killed[i]), 0) << setFiles[i];
    // The next start gives back the room beyond the end of each file it names (the reserve of
    // its planned scans) and tells how much, in the line that names it; no byte and no time
    // of the data changes.
    auto roomGivenBack = [&](const std::string& files) {
      std::int64_t freed = 0;
      for (std::size_t i = 0; i < setFiles.size(); ++i) {
        struct stat now {};
        EXPECT_EQ(::stat(setFiles[i].c_str(), &now), 0);
        freed += static_cast<std::int64_t>(killed[i].st_blocks - now.st_blocks) * 512;
        EXPECT_EQ(now.st_size, killed[i].st_size) << setFiles[i];
        EXPECT_EQ(now.st_mtim.tv_sec, killed[i].st_mtim.tv_sec) << setFiles[i];
        EXPECT_EQ(now.st_mtim.tv_nsec, killed[i].st_mtim.tv_nsec) << setFiles[i];
        EXPECT_LE(static_cast<std::int64_t>(now.st_blocks) * 512,
                  static_cast<std::int64_t>(now.st_size) + 8192)
            << setFiles[i] << ": the reserve beyond its end";
      }
      if (reserves) EXPECT_GT(freed, 65536) << "the reserve given back";
      return freed > 0 ? "; the room reserved beyond the end of " + files + " (" +
                             std::to_string((freed + 1023) / 1024) +
                             " kB) is given back, its bytes unchanged"
                       : std::string();
    };
    if (type == "KVX") {
      // The channel files keep, beyond their ends, the room reserved for their planned scans
      // (where the file system reserves): what the reader and the next start's count below take
      // is what the files hold, never the reserve.
      struct stat st {};
      ASSERT_EQ(::stat(channelFile.c_str(), &st), 0);
      if (reserves) {
        EXPECT_GT(static_cast<std::int64_t>(st.st_blocks) * 512,
                  static_cast<std::int64_t>(st.st_size) + 65536)
            << "the reserve of the killed writer's channel file";
      }
      // The reader takes every scan the header declares (and those stored after its rewrite).
      const TKVXRead r = ReadKVX(file);
      EXPECT_GE(r.n, inHeader);
      for (std::int32_t c = 1; c <= kKillChannels; ++c) {
        std::error_code ec;
        EXPECT_GE(static_cast<std::int64_t>(fs::file_size(KVXChannelFileNameWritten(file, c), ec)),
                  2 * inHeader);
      }
      // The next start of a series in the folder names the set, with the scans its header
      // declares and those its channel files hold, and leaves it as it is.
      std::int64_t whole = onDisk;
      for (std::int32_t c = 1; c <= kKillChannels; ++c)
        whole = std::min(whole, static_cast<std::int64_t>(
                                    fs::file_size(KVXChannelFileNameWritten(file, c)) / 2));
      const std::string header = ReadFileBytes(file);
      const TSeriesLeftovers left = ClearSeriesLeftovers(dir.path().string(), true, true, false);
      EXPECT_EQ(left.Removed, std::vector<std::string>{});
      EXPECT_EQ(ReadFileBytes(file), header);
      EXPECT_EQ(scansOnDisk(), onDisk);
      // Killed right after a header rewrite, the header may declare what the files hold.
      const std::vector<std::string> told =
          inHeader == whole
              ? std::vector<std::string>{}
              : std::vector<std::string>{
                    "The data set " + file +
                    " of an earlier series was left unfinished: its header declares " +
                    std::to_string(inHeader) + " scans, its channel files hold " +
                    std::to_string(whole) + " whole scans; it is left as it is, not analysed" +
                    roomGivenBack("its files")};
      EXPECT_EQ(left.Lines, told);
    } else {
      // The text file is named the same way, with the scans its header's duration declares and
      // the whole rows it holds, and left as it is.
      const std::string bytes = ReadFileBytes(file);
      const TSeriesLeftovers left = ClearSeriesLeftovers(dir.path().string(), false, true, false);
      EXPECT_EQ(left.Removed, std::vector<std::string>{});
      EXPECT_EQ(ReadFileBytes(file), bytes);
      EXPECT_EQ(left.Lines,
                std::vector<std::string>{
                    "The data file " + file +
                    " of an earlier series was left unfinished: its header declares " +
                    std::to_string(inHeader) + " scans, the file holds " + std::to_string(onDisk) +
                    " whole scans; it is left as it is, not analysed" + roomGivenBack("the file")});
    }
  }
}

constexpr const char* kWaitChildVariable = "MARELOG_STORING_WAIT_CHILD";

// Child of TheFilesOfAWriterThatWaitsForItsFirstScanStayWhileItLivesAndGoOnceKilled: a file of a
// continuous series, opened ahead and waiting for its first scan (a board waiting for its
// external clock), until the process is killed.
TEST(StoringThreadKillChild, WaitsForItsFirstScanUntilKilled) {
  const char* spec = std::getenv(kWaitChildVariable);
  if (spec == nullptr) GTEST_SKIP() << "runs only as the child of a test that kills it";
  const std::string text = spec;
  const std::size_t bar = text.find('|');
  ASSERT_NE(bar, std::string::npos);
  TStoreRun run(text.substr(0, bar), 100, 2, 0, 400, 0, text.substr(bar + 1));
  run.s.RunTillAbortedByUser = true;
  run.s.AllocateRings();
  TStoringThread thread(run.s, TStoringFilePart{.OpenedAhead = true, .Exclusive = true});
  for (marelog::testing::TDeadline deadline(std::chrono::seconds(120)); deadline.Open();)
    std::this_thread::sleep_for(10ms);
  FAIL() << "the child was not killed";
}

// Two processes: a series writer's files without a scan stay at another start of a series in
// their folder while the writer lives (however old they look), and go once it was killed.
TEST(StoringThread, TheFilesOfAWriterThatWaitsForItsFirstScanStayWhileItLivesAndGoOnceKilled) {
  for (const std::string type : {"KVX", "ASCII"}) {
    SCOPED_TRACE(type);
    TempDir dir;
    const fs::path header = dir / (type == "KVX" ? "200101-000000.KVX" : "200101-000000.dat");
    std::vector<fs::path> files{header};
    if (type == "KVX") {
      for (std::int32_t c = 1; c <= 2; ++c)
        files.emplace_back(KVXChannelFileNameWritten(header.string(), c));
    }
    TTestChild child("StoringThreadKillChild.WaitsForItsFirstScanUntilKilled",
                     std::string(kWaitChildVariable) + "=" + type + "|" + header.string());
    ASSERT_GT(child.Pid(), 0);
    // The header's first text is written once every file is made and held.
    const std::string written =
        type == "KVX" ? std::string("N/Min/Max/Mean/Zero") : kMarelogAsciiClosingLine + "\r\n";
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::error_code ec;
          return fs::exists(header, ec) && ReadFileBytes(header).find(written) != std::string::npos;
        },
        "the child to make its files"));
    for (const fs::path& file : files) {
      ASSERT_TRUE(fs::exists(file)) << file;
      fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
    }
    const TSeriesLeftovers live =
        ClearSeriesLeftovers(dir.path().string(), type == "KVX", true, false);
    EXPECT_EQ(live.Removed, std::vector<std::string>{});
    for (const fs::path& file : files) EXPECT_TRUE(fs::exists(file)) << file;
    ASSERT_EQ(live.Lines.size(), 1u);
    EXPECT_NE(live.Lines[0].find("a running program holds: " + header.filename().string()),
              std::string::npos)
        << live.Lines[0];

    child.KillAndReap();
    const TSeriesLeftovers dead =
        ClearSeriesLeftovers(dir.path().string(), type == "KVX", true, false);
    for (const fs::path& file : files) EXPECT_FALSE(fs::exists(file)) << file;
    EXPECT_EQ(dead.Removed.size(), files.size());
  }
}

namespace {

// Stores Scans scans through a thread on the part: the file is kept (also one opened ahead), and
// the scans are produced once its files are open.
void StorePart(TStoreRun& run, TStoringThread& thread, std::int64_t Scans) {
  ASSERT_TRUE(WaitUntil([&] { return thread.Opened() || thread.Finished(); }, "the files"));
  thread.KeepWhenEmpty();
  ASSERT_TRUE(StepUntil([&] { return thread.Finished() || thread.StoredScans() >= Scans; },
                        [&] {
                          run.Produce(
                              std::min(Scans, thread.StoredScans() + run.s.DataBuffer.Rows() - 1));
                          std::this_thread::sleep_for(1ms);
                        },
                        "the scans to be stored"));
  ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }, "the thread to end"));
  thread.Join();
}

std::vector<std::string> FileNamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A set of a continuous series (Exclusive) whose name another program or series took after the
// name was checked free: the other's file is not touched, what the set made of that name goes,
// and it is stored whole under the next free name. A name that stays taken through every try
// is a failure to make the file; a file opened ahead fails on its own (no stop code).
TEST(StoringThread, AnExclusiveSetWhoseNameIsTakenTakesTheNextFreeName) {
  struct TCase {
    const char* type;
    bool ahead;
  };
  for (const TCase c :
       {TCase{"ASCII", false}, TCase{"KVX", false}, TCase{"ASCII", true}, TCase{"KVX", true}}) {
    const bool kvx = std::string(c.type) == "KVX";
    SCOPED_TRACE(std::string(c.type) + (c.ahead ? ", opened ahead" : ""));
    {
      TStoreRun run(c.type, 100, 2, 0, 64, 50);
      // The other program's file: the data file itself, or for KVX its second channel file.
      const std::string other = kvx ? run.File("test.k02") : run.s.DataFileNames[0];
      marelog::testing::WriteFileBytes(other, "another program's data");
      run.s.AllocateRings();
      TStoringThread thread(run.s, TStoringFilePart{.OpenedAhead = c.ahead, .Exclusive = true});
      StorePart(run, thread, 50);
      EXPECT_EQ(thread.FailureCode(), 0) << thread.ErrorText();
      EXPECT_EQ(thread.StoredScans(), 50);
      ASSERT_EQ(thread.Names().size(), 1u);
      EXPECT_EQ(thread.Names()[0], run.File(kvx ? "test_2.kvx" : "test_2.dat"));
      EXPECT_EQ(ReadFileBytes(other), "another program's data");
      const std::vector<std::string> kvxSet = {"test.k02", "test_2.k01", "test_2.k02",
                                               "test_2.kvx"};
      const std::vector<std::string> asciiSet = {"test.dat", "test_2.dat"};
      EXPECT_EQ(FileNamesIn(run.dir.path()), kvx ? kvxSet : asciiSet);
      if (kvx) EXPECT_EQ(ReadKVX(thread.Names()[0]).n, 50);
    }
    {
      // Every name taken: each try creates the set's first file once, and the last one's
      // failure is the file's.
      TStoreRun run(c.type, 100, 2, 0, 64, 50);
      auto tries = std::make_shared<std::atomic<int>>(0);
      TStoringFilePart part{.OpenedAhead = c.ahead, .Exclusive = true};
      part.Open = [tries](const char*, int, mode_t) {
        ++*tries;
        errno = EEXIST;
        return -1;
      };
      run.s.AllocateRings();
      TStoringThread thread(run.s, part);
      ASSERT_TRUE(WaitUntil([&] { return thread.Finished(); }, "the thread to fail"));
      thread.Join();
      EXPECT_EQ(tries->load(), TStoringThread::kNameTries);
      EXPECT_NE(thread.ErrorText().find("Cannot create file "), std::string::npos);
      EXPECT_NE(thread.ErrorText().find(std::strerror(EEXIST)), std::string::npos);
      EXPECT_EQ(thread.FailureCode(), 8);
      EXPECT_EQ(run.s.CurrentError(), c.ahead ? 0 : 8);
      EXPECT_EQ(thread.FailedAhead(), c.ahead);
      EXPECT_EQ(FileNamesIn(run.dir.path()), std::vector<std::string>{});
    }
  }
}

// Four series started into one folder in the same second: all four took the same name, checked
// free, before any made its files. Each set is stored whole under a name of its own.
TEST(StoringThread, FourSetsNamedAlikeAtOnceTakeFourNames) {
  constexpr int kSets = 4;
  TempDir shared;
  std::atomic<int> arrived{0};
  std::vector<std::unique_ptr<TStoreRun>> runs;
  std::vector<std::unique_ptr<TStoringThread>> threads;
  for (int i = 0; i < kSets; ++i) {
    runs.push_back(std::make_unique<TStoreRun>("KVX", 100, 2, 0, 64, 300));
    TStoreRun& run = *runs.back();
    run.s.DataFileNames = {(shared / "261227-101500.KVX").string()};
    run.value = [i](std::int64_t scan, std::int32_t col) {
      return CodeVolts(TestCode(scan, col) + i);
    };
    run.s.AllocateRings();
    TStoringFilePart part{.Exclusive = true};
    auto first = std::make_shared<bool>(true);
    // Each waits at its first file until all four have come to theirs.
    part.Open = [first, &arrived](const char* name, int flags, mode_t mode) {
      if (*first) {
        *first = false;
        ++arrived;
        for (marelog::testing::TDeadline deadline; arrived.load() < kSets && deadline.Open();)
          std::this_thread::sleep_for(1ms);
      }
      return ::open(name, flags, mode);
    };
    threads.push_back(std::make_unique<TStoringThread>(run.s, part));
  }
  std::set<std::string> names;
  for (int i = 0; i < kSets; ++i) {
    SCOPED_TRACE(i);
    StorePart(*runs[i], *threads[i], 300);
    EXPECT_EQ(threads[i]->FailureCode(), 0) << threads[i]->ErrorText();
    ASSERT_EQ(threads[i]->Names().size(), 1u);
    const std::string name = threads[i]->Names()[0];
    names.insert(name);
    const TKVXRead r = ReadKVX(name);
    ASSERT_EQ(r.n, 300) << name;
    for (std::int32_t k = 0; k < 2; ++k)
      for (std::int64_t scan = 0; scan < 300; scan += 13)
        ASSERT_DOUBLE_EQ(r.data[k][scan], CodeVolts(TestCode(scan, k) + i)) << name;
  }
  const std::set<std::string> expected = {
      (shared / "261227-101500.KVX").string(), (shared / "261227-101500_2.KVX").string(),
      (shared / "261227-101500_3.KVX").string(), (shared / "261227-101500_4.KVX").string()};
  EXPECT_EQ(names, expected);
  EXPECT_EQ(FileNamesIn(shared.path()).size(), 4u * 3u) << "each header with its two channels";
}

// The room of a file of planned length is reserved when it is made: a disk that fills while it
// records (a small tmpfs, mounted in a private mount namespace) leaves it whole, and the next
// file of the series, which finds no room, is not made (nothing of it stays). A reader sees
// only what was written: the files' sizes are those of the scans stored, never the reserve,
// which is given back at the end. A file system that cannot reserve records without.
TEST(StoringThread, AFileKeepsTheRoomOfItsScansWhileTheDiskFills) {
  TempDir dir;
  const std::optional<std::string> refused = marelog::testing::RunWithPrivateMounts([&] {
    for (const char* type : {"KVX", "ASCII"}) {
      const bool kvx = std::string(type) == "KVX";
      SCOPED_TRACE(type);
      const fs::path at = dir / (std::string("small-") + type);
      fs::create_directories(at);
      ASSERT_EQ(::mount("tmpfs", at.c_str(), "tmpfs", 0, "size=1m"), 0) << std::strerror(errno);
      // 10 s at 1 kHz: 8 KVX channels of 20,000 bytes, or 3 text columns.
      constexpr std::int64_t kScans = 10000;
      const std::int32_t channels = kvx ? 8 : 3;
      TStoreRun run(type, 1000, channels, 0, 4000, kScans);
      run.s.DataFileNames = {(at / (kvx ? "261227-101500.KVX" : "261227-101500.dat")).string()};
      run.s.ASCIINumberOfDecimalPlaces = 2;
      run.value = [](std::int64_t scan, std::int32_t col) {
        return CodeVolts(TestCode(scan, col));
      };
      run.s.AllocateRings();
      std::vector<std::string> files;
      if (kvx) {
        for (std::int32_t k = 1; k <= channels; ++k)
          files.push_back(KVXChannelFileNameWritten(run.s.DataFileNames[0], k));
      } else {
        files = run.s.DataFileNames;
      }
      TStoringThread thread(run.s, TStoringFilePart{.Exclusive = true, .RoomOrFail = true});
      ASSERT_TRUE(WaitUntil([&] { return thread.Opened() || thread.Finished(); }, "the files"));
      ASSERT_TRUE(thread.Opened()) << thread.ErrorText();
      const std::uintmax_t planned = kvx ? kScans * 2 : kScans * (3 * 5 + 2 + 2);
      for (const std::string& f : files) {
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        EXPECT_GE(static_cast<std::uintmax_t>(st.st_blocks) * 512, planned) << f << " reserved";
      }
      // A part of the scans, then the disk is filled to its last byte. They are published at
      // once: a pass that came while they were published one by one could leave fewer scans
      // than a batch, which the thread keeps for the next scans, and none would come.
      run.Produce(3000, true);
      ASSERT_TRUE(WaitUntil([&] { return thread.StoredScans() >= 3000; }, "3000 scans"));
      if (kvx) {
        for (const std::string& f : files) EXPECT_EQ(fs::file_size(f), 3000u * 2) << f;
      }
      {
        const int fd = ::open((at / "filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const std::string chunk(4096, 'x');
        for (std::size_t size = chunk.size(); size > 0; size /= 2)
          while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
          }
        ::close(fd);
      }
      ASSERT_TRUE(StepUntil([&] { return thread.Finished(); },
                            [&] {
                              run.Produce(std::min(kScans, thread.StoredScans() + 3999));
                              std::this_thread::sleep_for(1ms);
                            },
                            "the file's end"));
      thread.Join();
      EXPECT_EQ(thread.FailureCode(), 0) << thread.ErrorText();
      EXPECT_EQ(thread.StoredScans(), kScans);
      if (kvx) {
        const TKVXRead r = ReadKVX(run.s.DataFileNames[0]);
        EXPECT_EQ(r.n, kScans) << r.warning;
        for (std::int32_t k = 0; k < channels; ++k)
          EXPECT_EQ(r.declared[k], kScans) << "channel " << k + 1;
      } else {
        const auto lines = Lines(ReadFileBytes(files[0]));
        const auto closing = std::find(lines.begin(), lines.end(), kMarelogAsciiClosingLine);
        ASSERT_NE(closing, lines.end());
        EXPECT_EQ(lines.end() - closing - 1, kScans);
      }
      // The reserve beyond each file's end is given back (the blocks its last page may take).
      for (const std::string& f : files) {
        struct stat st {};
        ASSERT_EQ(::stat(f.c_str(), &st), 0);
        EXPECT_LE(static_cast<std::uintmax_t>(st.st_blocks) * 512,
                  static_cast<std::uintmax_t>(st.st_size) + 8192)
            << f;
      }
      // The next file finds room for its header, not for its scans: it is not made, and fails
      // on its own.
      fs::resize_file(at / "filler", fs::file_size(at / "filler") - 40960);
      const std::vector<std::string> before = FileNamesIn(at);
      TStoreRun next(type, 1000, channels, 0, 4000, kScans);
      next.s.DataFileNames = {(at / (kvx ? "261227-101510.KVX" : "261227-101510.dat")).string()};
      next.s.AllocateRings();
      TStoringThread ahead(
          next.s, TStoringFilePart{.OpenedAhead = true, .Exclusive = true, .RoomOrFail = true});
      ASSERT_TRUE(WaitUntil([&] { return ahead.Finished(); }, "the next file to fail"));
      ahead.Join();
      EXPECT_TRUE(ahead.FailedAhead());
      EXPECT_EQ(ahead.FailureCode(), 8);
      EXPECT_NE(ahead.ErrorText().find(std::strerror(ENOSPC)), std::string::npos)
          << ahead.ErrorText();
      EXPECT_EQ(next.s.CurrentError(), 0);
      EXPECT_EQ(FileNamesIn(at), before);
      ::umount2(at.c_str(), MNT_DETACH);
    }
    // A file system that cannot reserve (ramfs): the file is made and records without.
    const fs::path ram = dir / "ramfs";
    fs::create_directories(ram);
    ASSERT_EQ(::mount("ramfs", ram.c_str(), "ramfs", 0, nullptr), 0) << std::strerror(errno);
    TStoreRun run("KVX", 1000, 2, 0, 4000, 3000);
    run.s.DataFileNames = {(ram / "261227-101500.KVX").string()};
    run.s.AllocateRings();
    TStoringThread thread(run.s, TStoringFilePart{.Exclusive = true, .RoomOrFail = true});
    StorePart(run, thread, 3000);
    EXPECT_EQ(thread.FailureCode(), 0) << thread.ErrorText();
    EXPECT_EQ(ReadKVX(run.s.DataFileNames[0]).n, 3000);
    ::umount2(ram.c_str(), MNT_DETACH);
  });
  if (refused) GTEST_SKIP() << *refused;
}
}  // namespace
