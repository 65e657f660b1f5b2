// The pressure to elevation worker on small pressure files written by the tests: down-sampling,
// the automatic water depth, the elevation of a linear wave against its closed form, per-channel
// failures, the stored elevation file and what a failed or stopped file leaves behind.
#include "processing/pressure_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <random>
#include <sstream>
#include <thread>

#include "datafiles/ascii_header.h"
#include "numeric/linear_wave_theory.h"
#include "testing/test_support.h"
#include "types/number_text.h"

namespace fs = std::filesystem;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRho = 1000.0, kG = 9.81;

// Column values per sample; columns separated by tabs, no header.
std::string AsciiColumns(const std::vector<std::function<double(int)>>& cols, int samples) {
  std::string text;
  for (int i = 0; i < samples; ++i) {
    for (std::size_t c = 0; c < cols.size(); ++c)
      text += (c ? "\t" : "") + FloatToStrFixed(cols[c](i), 6);
    text += "\r\n";
  }
  return text;
}

// The pressure in Pa under a linear wave of amplitude a and frequency f at a transducer e above
// the bed in water of depth h: hydrostatic part plus rho g a Kp cos(w t).
std::function<double(int)> WavePressure(double a, double f, double h, double e, double fs) {
  const double k = 2.0 * kPi / LinearWaveLength(1.0 / f, h);
  const double kp = std::cosh(k * e) / std::cosh(k * h);
  return [=](int i) {
    return kRho * kG * (h - e) + kRho * kG * a * kp * std::cos(2.0 * kPi * f * i / fs);
  };
}

TPressureToElevationResultsInputRecord Record(const fs::path& file, TDynamicVectorInteger channels,
                                              double fs) {
  TPressureToElevationResultsInputRecord r;
  r.FileName = file.string();
  r.FormatDataFile = "ASCII";
  r.SampleFreq = fs;
  r.Gauge1ChannelNo = channels;
  r.Gauge1CalibFunction.assign(channels.size(), "X");
  r.Offset.assign(channels.size(), 0.0);
  r.ElevationPressure.assign(channels.size(), 0.1);
  r.WaterDepth.assign(channels.size(), 0.0);
  r.AutomaticWaterDepth = true;
  r.PresConvDensity = kRho;
  r.PresConvCutOffHValue = 10.0;
  r.DoPresConvCutOff = true;
  r.EnableDownSampling = true;
  r.DownSamplingFrequency = 100.0;
  return r;
}

using TWorker = TCalcSingleFileInSeparateThreadConvertPressureToElevation;

// Runs the worker to its end and picks it.
void RunToEnd(TWorker& w) {
  w.Gravity = kG;
  w.Start();
  ASSERT_TRUE(
      marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the conversion to finish"));
  w.MarkResultsPicked();
  w.Join();
}

// The amplitude of a row away from the tapered ends.
// The amplitude of the wave of `period` samples in a row, from its projection on the wave over
// a whole number of periods in the middle of the row (away from the tapered ends).
double MiddleAmplitude(const TDynamicVectorSingle& row, double period = 204.8, int periods = 15) {
  const auto length = static_cast<std::size_t>(std::llround(period * periods));
  const std::size_t start = (row.size() - length) / 2;
  double c = 0.0, s = 0.0;
  for (std::size_t i = start; i < start + length; ++i) {
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(i) / period;
    c += row[i] * std::cos(phase);
    s += row[i] * std::sin(phase);
  }
  return 2.0 / static_cast<double>(length) * std::hypot(c, s);
}

}  // namespace

TEST(PressureWorker, DecimationStepKeepsTheKeptFrequencyAtOrBelowTheTarget) {
  struct TCase {
    bool On;
    double Fs, Target;
    std::int32_t Step;
  };
  for (const TCase c :
       {TCase{true, 200, 100, 1}, TCase{true, 250, 100, 2}, TCase{true, 50, 100, 0},
        TCase{true, 100, 100, 0}, TCase{false, 1000, 100, 0}, TCase{true, 1000, 100, 9}}) {
    EXPECT_EQ(PressureDecimationStep(c.On, c.Fs, c.Target), c.Step) << c.Fs << " -> " << c.Target;
    if (c.On && c.Fs > c.Target) {
      EXPECT_LE(c.Fs / (c.Step + 1), c.Target);  // never above the target
      EXPECT_GT(c.Fs / c.Step, c.Target);        // and no more dropped than needed
    }
  }
}

TEST(PressureWorker, LinearWaveIsConvertedToItsElevationAtEachSampleRate) {
  // A wave on an exact FFT line of the kept series: 4096 kept samples whatever the rate read.
  // Down-sampled reads must convert at the kept frequency, else the response and so the
  // amplitude would be wrong.
  struct TCase {
    double Fs;  // of the file
    int Keep;   // every Keep-th sample is read (200 -> 100 Hz: 2, 250 -> 100 Hz: 3)
  };
  const double h = 0.6, e = 0.1, a = 0.05;
  for (const TCase c : {TCase{100.0, 1}, TCase{200.0, 2}, TCase{250.0, 3}, TCase{50.0, 1}}) {
    TempDir dir;
    const double kept = c.Fs / c.Keep;
    const double f = 20.0 * kept / 4096.0;
    const fs::path file = dir.path() / "p.txt";
    WriteFileBytes(file, AsciiColumns({WavePressure(a, f, h, e, c.Fs)}, 4096 * c.Keep));
    TWorker w;
    w.PassParametersToThread(Record(file, {1}, c.Fs));
    RunToEnd(w);
    ASSERT_TRUE(w.CalcSuccesFull) << c.Fs;
    ASSERT_EQ(w.ErrorStrConversion, TDynamicVectorString{""});
    EXPECT_EQ(w.EtaArray[0].size(), 4096u) << c.Fs;
    EXPECT_NEAR(w.WaterDepth[0], h, 1e-6) << c.Fs;
    EXPECT_NEAR(MiddleAmplitude(w.EtaArray[0]), a, 0.005 * a) << c.Fs;
  }
}

TEST(PressureWorker, AutomaticDepthFromTheMeanPressureAndAChannelAtZeroFailsAlone) {
  TempDir dir;
  const fs::path file = dir.path() / "p.txt";
  // Column 1: 4905 Pa 0.1 m above the bed (h = 0.6 m); column 2: 0 Pa at the bed.
  WriteFileBytes(file, AsciiColumns({[](int) { return 4905.0; }, [](int) { return 0.0; }}, 500));
  TWorker w;
  auto r = Record(file, {1, 2}, 100.0);
  r.ElevationPressure = {0.1, 0.0};
  w.PassParametersToThread(r);
  RunToEnd(w);
  EXPECT_TRUE(w.CalcSuccesFull);
  EXPECT_NEAR(w.WaterDepth[0], 0.6, 1e-12);
  EXPECT_EQ(w.ErrorStrConversion[0], "");
  EXPECT_EQ(w.ErrorStrConversion[1], "Calculated Water depth is less or equal to zero (h=0m).");
  EXPECT_FALSE(w.EtaArray[0].empty());
  EXPECT_TRUE(w.EtaArray[1].empty());
  EXPECT_EQ(WaterDepthNotPositiveText(-0.123456),
            "Calculated Water depth is less or equal to zero (h=-0.1235m).");
}

TEST(PressureWorker, FailedChannelsAndWhatIsStored) {
  struct TCase {
    const char* Name;
    TDynamicVectorInteger Channels;  // 9 is not a column of the file
    bool Store;
    bool Success;
    std::vector<bool> Failed;
  };
  for (const TCase& c :
       {TCase{"second unreadable", {1, 9, 2}, false, true, {false, true, false}},
        TCase{"second unreadable, stored", {1, 9, 2}, true, false, {false, true, false}},
        TCase{"only the first failing, stored", {9, 1}, true, false, {true, false}}}) {
    SCOPED_TRACE(c.Name);
    TempDir dir;
    const fs::path file = dir.path() / "p.txt";
    const fs::path out = dir.path() / "out" / "p.txt";
    fs::create_directories(out.parent_path());
    WriteFileBytes(file, AsciiColumns({WavePressure(0.02, 0.5, 0.6, 0.1, 100.0),
                                       WavePressure(0.03, 0.5, 0.6, 0.1, 100.0)},
                                      1000));
    TWorker w;
    auto r = Record(file, c.Channels, 100.0);
    r.StoreData = c.Store;
    r.OutFileName = out.string();
    w.PassParametersToThread(r);
    RunToEnd(w);
    EXPECT_EQ(static_cast<bool>(w.CalcSuccesFull), c.Success);
    ASSERT_EQ(w.ErrorStrConversion.size(), c.Channels.size());
    for (std::size_t i = 0; i < c.Channels.size(); ++i) {
      if (c.Failed[i]) {
        EXPECT_EQ(w.ErrorStrConversion[i].rfind(kPressureReadFileError, 0), 0u) << i;
        EXPECT_TRUE(w.EtaArray[i].empty());
      } else {
        EXPECT_EQ(w.ErrorStrConversion[i], c.Store ? kPressureNotStored : "") << i;
        EXPECT_FALSE(w.EtaArray[i].empty());
      }
    }
    // A file with a failed channel is never written, not even an empty one.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(w.FileWritten);
  }
}

TEST(PressureWorker, AStopBeforeTheFirstChannelEndsWithNothingWritten) {
  TempDir dir;
  const fs::path file = dir.path() / "p.txt";
  const fs::path out = dir.path() / "out.txt";
  WriteFileBytes(file, AsciiColumns({WavePressure(0.02, 0.5, 0.6, 0.1, 100.0)}, 2000));
  TWorker w;
  auto r = Record(file, {1, 1, 1}, 100.0);
  r.StoreData = true;
  r.OutFileName = out.string();
  w.PassParametersToThread(r);
  w.StopWhenPossible = true;
  RunToEnd(w);
  EXPECT_FALSE(w.CalcSuccesFull);
  EXPECT_FALSE(fs::exists(out));
  for (const auto& row : w.EtaArray) EXPECT_TRUE(row.empty());
  for (const auto& t : w.ErrorStrConversion) EXPECT_EQ(t, "");
}

TEST(PressureWorker, ElevationFileHoldsOneLineOfFixedFieldsPerSample) {
  TempDir dir;
  const fs::path file = dir.path() / "p.txt";
  const fs::path out = dir.path() / "e.txt";
  WriteFileBytes(file, AsciiColumns({WavePressure(0.02, 0.5, 0.6, 0.1, 100.0),
                                     WavePressure(0.04, 0.5, 0.6, 0.1, 100.0)},
                                    1000));
  TWorker w;
  auto r = Record(file, {1, 2}, 100.0);
  r.StoreData = true;
  r.OutFileName = out.string();
  w.PassParametersToThread(r);
  RunToEnd(w);
  ASSERT_TRUE(w.CalcSuccesFull);
  // The program's own header describes the two stored columns.
  TDataFileTestParameters header;
  std::int32_t gammaType = 0;
  ReadMarelogHeader(out.string(), header, gammaType, TMainSettings{});
  EXPECT_EQ(header.TotalChanNo, 2);
  EXPECT_DOUBLE_EQ(header.SampleFreq, 100.0);
  ASSERT_GT(header.HeadLineNo, 0);
  const std::string text = ReadFileBytes(out);
  std::istringstream in(text);
  std::string line;
  for (std::int32_t k = 0; k < header.HeadLineNo; ++k) std::getline(in, line);
  std::size_t lines = 0;
  while (std::getline(in, line)) {
    ASSERT_EQ(line.size(), 23u + 1u + 23u + 1u) << lines;  // the CR of CR LF stays in the line
    EXPECT_EQ(line.back(), '\r');
    EXPECT_EQ(line[23], ' ');
    // Each field reads back as the single-precision sample it stores.
    for (int c = 0; c < 2; ++c) {
      const double v = StrToFloat(line.substr(c * 24, 23));
      EXPECT_EQ(static_cast<float>(v), w.EtaArray[c][lines]);
    }
    ++lines;
  }
  EXPECT_EQ(lines, 1000u);
  EXPECT_EQ(w.EtaArray[0].size(), 1000u);
  EXPECT_EQ(FloatToTextField(1.5), " 1.50000000000000E+0000");
}

// The stored file keeps the test description of the data file's own header and names each
// column's source channel and position; its sample frequency is the down-sampled one.
TEST(PressureWorker, ElevationFileKeepsTheDataFilesDescriptionUnderItsOwnHeader) {
  TempDir dir;
  const fs::path file = dir.path() / "run7.dat";
  const fs::path out = dir.path() / "out" / "run7.dat";
  fs::create_directories(out.parent_path());
  ChannelArray table(2);
  table[0] = {1, "wave probe", 0, 10.0, "X", 0.0, 1.0, 0.0, 0.0, 0};
  table[1] = {2, "P2 bed", 0, 10.0, "X", 0.0, 4.5, -0.25, 0.0, 0};
  TDynamicVectorString lines;
  MakeMarelogHeaderLines("sampled", 100.0, 2000, false, {"Test description: flume run 7"}, table,
                         lines);
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  text += AsciiColumns({[](int) { return 0.0; }, WavePressure(0.02, 0.5, 0.6, 0.1, 100.0)}, 2000);
  WriteFileBytes(file, text);
  TDataFileTestParameters input;
  std::int32_t gammaType = 0;
  ReadMarelogHeader(file.string(), input, gammaType, TMainSettings{});
  ASSERT_EQ(input.TotalChanNo, 2);

  auto r = Record(file, {2}, 100.0);
  r.HeadLineNo = input.HeadLineNo;
  r.Channel = input.Channel;
  r.DownSamplingFrequency = 50.0;
  r.StoreData = true;
  r.OutFileName = out.string();
  TWorker w;
  w.PassParametersToThread(r);
  RunToEnd(w);
  ASSERT_TRUE(w.CalcSuccesFull) << (w.ErrorStrConversion.empty() ? "" : w.ErrorStrConversion[0]);
  ASSERT_TRUE(w.FileWritten);

  TDataFileTestParameters stored;
  ReadMarelogHeader(out.string(), stored, gammaType, TMainSettings{});
  EXPECT_EQ(stored.TestDescription, "flume run 7");
  EXPECT_DOUBLE_EQ(stored.SampleFreq, 50.0);
  ASSERT_EQ(stored.TotalChanNo, 1);
  ASSERT_EQ(stored.Channel.size(), 1u);
  EXPECT_EQ(stored.Channel[0].XCoord, 4.5);
  EXPECT_EQ(stored.Channel[0].YCoord, -0.25);
  EXPECT_NE(stored.Channel[0].ChannelName.find("P2 bed"), std::string::npos);
  EXPECT_NE(stored.Channel[0].ChannelName.find("column 2 of run7.dat"), std::string::npos);
  // The samples after the header are the elevations.
  const std::string written = ReadFileBytes(out);
  std::istringstream in(written);
  std::string line;
  for (std::int32_t k = 0; k < stored.HeadLineNo; ++k) std::getline(in, line);
  std::size_t n = 0;
  while (std::getline(in, line)) {
    ASSERT_LT(n, w.EtaArray[0].size());
    EXPECT_EQ(static_cast<float>(StrToFloat(line.substr(0, 23))), w.EtaArray[0][n]) << n;
    ++n;
  }
  EXPECT_EQ(n, 1000u);
}

TEST(PressureWorker, ChannelWithNoSamplesFailsInTheConversion) {
  TempDir dir;
  const fs::path file = dir.path() / "p.txt";
  WriteFileBytes(file, AsciiColumns({[](int) { return 1.0; }}, 10));
  TWorker w;
  auto r = Record(file, {1}, 100.0);
  r.FormatDataFile = "Unknown";
  w.PassParametersToThread(r);
  RunToEnd(w);
  EXPECT_TRUE(w.CalcSuccesFull);
  EXPECT_EQ(w.ErrorStrConversion[0],
            std::string(kPressureConversionError) + "\r\r" + kPressureNoSamples);
}

TEST(PressureWorker, ProgressHasOneEntryPerChannelBeforeTheStart) {
  TWorker w;
  TPressureToElevationResultsInputRecord r;
  r.Gauge1ChannelNo = {1, 2, 3};
  w.PassParametersToThread(r);
  EXPECT_EQ(w.Channels(), 3u);
  EXPECT_EQ(w.MeanProgressRead(), 0.0);
  EXPECT_EQ(w.ProgressThisFileRead(7), 0.0);  // outside the channels reads as 0
}

namespace {

// Runs the worker to its end (a generous deadline) and picks it.
void RunWithDeadline(TWorker& w) {
  w.Gravity = kG;
  w.Start();
  ASSERT_TRUE(
      marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the conversion to finish"));
  w.MarkResultsPicked();
  w.Join();
}

}  // namespace

TEST(PressureWorker, GivenGeometryNoChannelCanUseFailsTheFileOnceWithTheWholeText) {
  struct TCase {
    double Depth, Elevation;
    const char* Start;
  };
  for (const TCase c : {TCase{0.0, 0.1, "The water depth must be greater than zero (it is 0 m)"},
                        TCase{-1.0, 0.1, "The water depth must be greater than zero (it is -1 m)"},
                        TCase{0.2, 0.3,
                              "The pressure transducer, 0.3 m above the bed, lies above "
                              "the water surface (water depth 0.2 m)"},
                        TCase{1.0, -0.2, "The pressure transducer must not lie below the bed"}}) {
    TempDir dir;
    const fs::path file = dir.path() / "p.txt";
    WriteFileBytes(file, AsciiColumns({WavePressure(0.01, 0.5, 1.0, 0.5, 100.0),
                                       WavePressure(0.01, 0.5, 1.0, 0.5, 100.0)},
                                      2000));
    TPressureToElevationResultsInputRecord in = Record(file, {1, 2}, 100.0);
    in.AutomaticWaterDepth = false;
    in.WaterDepth.assign(2, c.Depth);
    in.ElevationPressure.assign(2, c.Elevation);
    in.StoreData = true;
    in.OutFileName = (dir.path() / "out.txt").string();
    TWorker w;
    w.PassParametersToThread(in);
    RunWithDeadline(w);
    EXPECT_FALSE(w.CalcSuccesFull);
    EXPECT_EQ(w.ErrorStr.rfind(std::string("Ch: 1: ") + c.Start, 0), 0u) << w.ErrorStr;
    EXPECT_EQ(w.ErrorStrConversion, (TDynamicVectorString{"", ""}));
    EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
  }
}

TEST(PressureWorker, ConvertsAtFullRateThenKeepsTheDownSampledElevation) {
  // 200 Hz to 20 Hz: the 41 Hz pick-up of 5 Pa must not come out as a wave at 1 Hz.
  TempDir dir;
  const fs::path file = dir.path() / "p.txt";
  const double h = 0.6, e = 0.3, a = 0.02, f = 0.5, fs = 200.0;
  const auto wave = WavePressure(a, f, h, e, fs);
  WriteFileBytes(
      file,
      AsciiColumns({[&](int i) { return wave(i) + 5.0 * std::cos(2.0 * kPi * 41.0 * i / fs); }},
                   20000));
  TPressureToElevationResultsInputRecord in = Record(file, {1}, fs);
  in.DownSamplingFrequency = 20.0;
  in.AutomaticWaterDepth = false;
  in.WaterDepth = {h};
  in.ElevationPressure = {e};
  TWorker w;
  w.PassParametersToThread(in);
  RunWithDeadline(w);
  ASSERT_TRUE(w.CalcSuccesFull);
  ASSERT_EQ(w.EtaArray[0].size(), 2000u);
  double worst = 0.0;
  for (std::size_t k = 40; k + 40 < 2000; ++k)
    worst = std::max(worst, std::fabs(w.EtaArray[0][k] - a * std::cos(2.0 * kPi * f * k / 20.0)));
  EXPECT_LT(worst, 2e-4);  // m
}

TEST(PressureWorker, BoundedAmplificationIsReportedPerChannel) {
  TempDir dir;
  const fs::path file = dir.path() / "p.txt";
  std::mt19937 gen(3);
  std::normal_distribution<double> noise(0.0, 2.0);
  const auto wave = WavePressure(0.02, 0.5, 1.0, 0.2, 50.0);
  std::vector<double> p(5000);
  for (int i = 0; i < 5000; ++i) p[i] = wave(i) + noise(gen);
  WriteFileBytes(file, AsciiColumns({[&](int i) { return p[i]; }}, 5000));
  TPressureToElevationResultsInputRecord in = Record(file, {1}, 50.0);
  in.EnableDownSampling = false;
  in.DoPresConvCutOff = false;
  in.AutomaticWaterDepth = false;
  in.WaterDepth = {1.0};
  in.ElevationPressure = {0.2};
  TWorker w;
  w.PassParametersToThread(in);
  RunWithDeadline(w);
  ASSERT_TRUE(w.CalcSuccesFull);
  ASSERT_EQ(w.Warnings.size(), 1u);
  EXPECT_EQ(w.Warnings[0].rfind("Ch 1: with the cut-off switched off", 0), 0u) << w.Warnings[0];
  for (const float v : w.EtaArray[0]) ASSERT_LT(std::fabs(v), 1.0f);
}
