// The filtering worker on small files written by the tests: which columns are filtered and
// stored, the failures and their texts, and that a failed or stopped file leaves no output.
#include "processing/filtering_worker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "datafiles/binary_test_support.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/kvx_header.h"
#include "numeric/fir_filter.h"
#include "testing/test_support.h"
#include "types/number_text.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Column c (from 1) of sample i of the test files: a slow sine plus a fast one on the columns
// that are filtered, a plain ramp on the others.
double Sample(std::int64_t i, int c) {
  return c * 0.1 + std::sin(2 * kPi * 0.5 * i / 50.0) + 0.3 * std::sin(2 * kPi * 20.0 * i / 50.0) +
         0.001 * static_cast<double>(i % 7);
}

std::string AsciiFile(const std::vector<std::string>& header, int columns, int samples) {
  std::string text;
  for (const auto& h : header) text += h + "\r\n";
  for (int i = 0; i < samples; ++i) {
    for (int c = 1; c <= columns; ++c)
      text += (c > 1 ? "\t" : "") + FloatToStrFixed(Sample(i, c), 5);
    text += "\r\n";
  }
  return text;
}

// Rows of numbers of a stored ASCII file after `headLines` lines.
std::vector<std::vector<double>> ReadColumns(const fs::path& file, int headLines,
                                             std::vector<std::string>* header = nullptr) {
  std::ifstream in(file);
  std::string line;
  for (int h = 0; h < headLines && std::getline(in, line); ++h) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) header->push_back(line);
  }
  std::vector<std::vector<double>> columns;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    double v;
    std::size_t c = 0;
    while (s >> v) {
      if (columns.size() <= c) columns.emplace_back();
      columns[c++].push_back(v);
    }
  }
  return columns;
}

TFilteringResultsInputRecord AsciiRecord(const fs::path& file, int channels, int headLines) {
  TFilteringResultsInputRecord r;
  r.FileName = file.string();
  r.FormatDataFile = "ASCII";
  r.HeadLineNo = headLines;
  r.TotalChanNo = channels;
  r.SampleFreq = 50.0;
  r.FilterType = 0;
  r.ApplyMethod = 1;
  r.FilterLength = 51;
  r.LowerBound = -1.0;
  r.UpperBound = 1e99;
  return r;
}

struct TRun {
  bool Success = false;
  std::string Error;
  TDynamicMatrix Data, FiltData;
  bool Written = false;
};

TRun RunWorker(const TFilteringResultsInputRecord& r, bool stopFirst = false) {
  TCalcSingleFileInSeparateThreadFiltering w;
  w.PassParametersToThread(r);
  if (stopFirst) w.StopWhenPossible = true;
  w.Start();
  EXPECT_TRUE(
      marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the filtering to finish"));
  TRun out{w.CalcSuccesFull.load(), w.ErrorStr, w.Data, w.FiltData, w.FileWritten};
  w.MarkResultsPicked();
  return out;
}

// The centred average of 51 samples at i (inside the series).
double Average51(const std::vector<double>& x, std::size_t i) {
  double s = 0.0;
  for (std::size_t k = i - 25; k <= i + 25; ++k) s += x[k];
  return s / 51.0;
}

}  // namespace

TEST(FilteringWorker, AverageFiltersOnlyTheChosenColumnsAndStoresAllInOrder) {
  TempDir dir;
  fs::create_directories(dir / "out");
  WriteFileBytes(dir / "six.dat", AsciiFile({}, 6, 400));
  TFilteringResultsInputRecord r = AsciiRecord(dir / "six.dat", 6, 0);
  r.Gauge1ChannelNo = {3, 5};
  r.Gauge1CalibFunction = {"X", "X"};
  r.Offset = {0.0, 0.0};
  r.StoreData = true;
  r.OutFileName = (dir / "out" / "six.dat").string();
  const TRun run = RunWorker(r);
  ASSERT_TRUE(run.Success) << run.Error;
  EXPECT_TRUE(run.Error.empty());
  const auto in = ReadColumns(dir / "six.dat", 0);
  const auto out = ReadColumns(dir / "out" / "six.dat", 0);
  ASSERT_EQ(out.size(), 6u);
  for (int c : {0, 1, 3, 5}) {
    ASSERT_EQ(out[c].size(), in[c].size());
    for (std::size_t i = 0; i < in[c].size(); ++i) EXPECT_NEAR(out[c][i], in[c][i], 1e-9) << c;
  }
  for (int c : {2, 4})
    for (std::size_t i = 25; i + 25 < in[c].size(); ++i)
      EXPECT_NEAR(out[c][i], Average51(in[c], i), 2e-5) << "column " << c + 1 << " sample " << i;
}

TEST(FilteringWorker, FrequencyDomainStoresEveryColumnAtTheTransformLength) {
  TempDir dir;
  fs::create_directories(dir / "out");
  WriteFileBytes(dir / "long.dat", AsciiFile({}, 3, 10000));
  TFilteringResultsInputRecord r = AsciiRecord(dir / "long.dat", 3, 0);
  r.FilterType = 2;
  r.ApplyMethod = 0;
  r.LowerBound = 0.2;
  r.UpperBound = 2.0;
  r.Gauge1ChannelNo = {2};
  r.StoreData = true;
  r.OutFileName = (dir / "out" / "long.dat").string();
  const TRun run = RunWorker(r);
  ASSERT_TRUE(run.Success) << run.Error;
  const auto out = ReadColumns(dir / "out" / "long.dat", 0);
  ASSERT_EQ(out.size(), 3u);
  for (const auto& col : out) {
    EXPECT_GE(col.size(), 9950u);
    EXPECT_LE(col.size(), 10000u);
    EXPECT_EQ(col.size(), out[0].size());
  }
  // The 20 Hz part is gone from the filtered column, the 0.5 Hz sine stays.
  double maxStep = 0.0;
  for (std::size_t i = 2000; i + 1 < 8000; ++i)
    maxStep = std::max(maxStep, std::abs(out[1][i + 1] - out[1][i]));
  EXPECT_LT(maxStep, 2 * kPi * 0.5 / 50.0 * 1.1);
}

// G^2 = 1 / |H|^2 of a load cell at r = f / fn: the load's spectrum over its reading's.
double CellG2(double f, double fn, double zeta) {
  const double r = f / fn;
  return std::pow(1 - r * r, 2) + std::pow(2 * zeta * r, 2);
}

TEST(FilteringWorker, DynamicAmplificationFilterNotesItsGainAndTheEnergyAboveItsCutOff) {
  // The filtered column, a load cell's reading, holds a 0.5 Hz sine of amplitude 1 and a 20 Hz
  // one of 0.3 at 50 Hz. A load cell of 5 Hz (damping 0.05) read the 20 Hz part of the load
  // G^2(20 Hz) = 225 times weaker: it is 0.045 G^2(20) / (0.5 G^2(0.5) + 0.045 G^2(20)) = 95 %
  // of the load's energy. With the cut-off at 10 Hz the filter drops it and says so (its gain
  // at 10 Hz is 3); with no cut-off (1e99) the gain sqrt((1 - r^2)^2 + (2 zeta r)^2) reaches
  // 24.0 at Nyquist (r = 5) and is told; a load cell of 15 Hz whose cut-off lies above Nyquist
  // (gain 1.8) says nothing.
  TempDir dir;
  WriteFileBytes(dir / "load.dat", AsciiFile({}, 2, 8000));
  struct TCase {
    double fn, cutOff;
    bool gainNote, shareNote;
  };
  for (const TCase c :
       {TCase{5, 10, false, true}, TCase{5, 1e99, true, false}, TCase{15, 30, false, false}}) {
    SCOPED_TRACE(c.cutOff);
    TFilteringResultsInputRecord r = AsciiRecord(dir / "load.dat", 2, 0);
    r.FilterType = 3;
    r.ApplyMethod = 1;
    r.FilterLength = 201;
    r.EigenFreq = c.fn;
    r.DampingRatio = 0.05;
    r.UpperBound = c.cutOff;
    r.Gauge1ChannelNo = {2};
    TCalcSingleFileInSeparateThreadFiltering w;
    w.PassParametersToThread(r);
    w.Start();
    ASSERT_TRUE(
        marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the filtering to finish"));
    EXPECT_TRUE(w.CalcSuccesFull.load()) << w.ErrorStr;
    const std::string note = w.FilterNote;
    w.MarkResultsPicked();
    EXPECT_EQ(note.find("multiplies the signal at 25 Hz by 24.0") != std::string::npos, c.gainNote)
        << note;
    const std::size_t share = note.find(" % of the load's energy lies above the cut-off");
    EXPECT_EQ(share != std::string::npos, c.shareNote) << note;
    if (share != std::string::npos) {
      const std::size_t start = note.rfind(' ', share - 1) + 1;
      const double high = 0.045 * CellG2(20, c.fn, 0.05);
      EXPECT_NEAR(StrToFloatPrefix(note.substr(start, share - start)),
                  100 * high / (0.5 * CellG2(0.5, c.fn, 0.05) + high), 0.3)
          << note;
      EXPECT_NE(note.find("channel 2: "), std::string::npos) << note;
    }
    if (!c.gainNote && !c.shareNote) EXPECT_EQ(note, "");
  }
}

// A load cell's reading (fn 10 Hz, damping 0.2, at 200 Hz) of a load of 20 cosines in 1 to
// 8 Hz and 20 in 22 to 40 Hz, the second band carrying the share High of its variance; the load
// itself into Load.
std::string CellReadingFile(double High, int samples, std::vector<double>& Load) {
  const double fs = 200, fn = 10, zeta = 0.2;
  std::vector<double> reading(static_cast<std::size_t>(samples), 0.0);
  Load.assign(reading.size(), 0.0);
  std::uint64_t state = 777;
  const auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (int c = 0; c < 40; ++c) {
    const bool low = c < 20;
    const double f = low ? 1 + 7 * next() : 22 + 18 * next();
    const double a = std::sqrt(2.0 * (low ? 1.0 - High : High) / 20.0);
    const double phi = 2 * kPi * next(), r = f / fn;
    const double h = 1.0 / std::sqrt(CellG2(f, fn, zeta));
    const double lag = std::atan2(2 * zeta * r, 1 - r * r);
    for (std::size_t k = 0; k < reading.size(); ++k) {
      Load[k] += a * std::cos(2 * kPi * f * static_cast<double>(k) / fs + phi);
      reading[k] += a * h * std::cos(2 * kPi * f * static_cast<double>(k) / fs + phi - lag);
    }
  }
  std::string text;
  for (const double v : reading) text += FloatToStrFixed(v, 6) + "\r\n";
  return text;
}

// What a successful dynamic amplification correction of a load cell's reading gives.
struct TCellFiltered {
  std::string Note;
  std::vector<double> Out;  // the filtered reading
};

// Corrects the reading in column 1 of File for the load cell of CellReadingFile (10 Hz, damping
// 0.2, at 200 Hz) in the frequency (Method 0) or time domain (1), with a kernel of Length
// coefficients and the cut-off at Upper Hz; a failed run fails the test with its error.
void FilterCellReading(const fs::path& File, int Method, std::int32_t Length, double Upper,
                       TCellFiltered& Run) {
  TFilteringResultsInputRecord r = AsciiRecord(File, 1, 0);
  r.SampleFreq = 200;
  r.FilterType = 3;
  r.ApplyMethod = Method;
  r.FilterLength = Length;
  r.EigenFreq = 10;
  r.DampingRatio = 0.2;
  r.UpperBound = Upper;
  r.Gauge1ChannelNo = {1};
  TCalcSingleFileInSeparateThreadFiltering w;
  w.PassParametersToThread(r);
  w.Start();
  ASSERT_TRUE(
      marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the filtering to finish"));
  ASSERT_TRUE(w.CalcSuccesFull.load()) << w.ErrorStr;
  Run.Note = w.FilterNote;
  Run.Out = w.FiltData[0];
  w.MarkResultsPicked();
}

TEST(FilteringWorker, DynamicAmplificationNoteGivesTheLoadsShareAboveTheCutOff) {
  // Loads with 20.6 % and 67 % of their energy above the cut-off (20 Hz, twice fn), which the
  // reading shows as 0.3 % and 2 %: the note gives the load's share, in either domain, and it is
  // what the filtered load misses (its relative RMS error squared).
  TempDir dir;
  for (const double high : {0.206, 0.67}) {
    std::vector<double> load;
    WriteFileBytes(dir / "cell.dat", CellReadingFile(high, 40000, load));
    for (const int method : {0, 1}) {
      SCOPED_TRACE(testing::Message() << high << " method " << method);
      TCellFiltered run;
      ASSERT_NO_FATAL_FAILURE(FilterCellReading(dir / "cell.dat", method, 1001, 20, run));
      const std::string& note = run.Note;
      const std::size_t share = note.find(" % of the load's energy lies above the cut-off");
      ASSERT_NE(share, std::string::npos) << note;
      const std::size_t start = note.rfind(' ', share - 1) + 1;
      EXPECT_NEAR(StrToFloatPrefix(note.substr(start, share - start)), 100 * high, 1.0) << note;
      const std::vector<double>& out = run.Out;
      double e2 = 0.0, l2 = 0.0;
      for (std::size_t k = 2000; k + 2000 < out.size(); ++k) {
        e2 += (out[k] - load[k]) * (out[k] - load[k]);
        l2 += load[k] * load[k];
      }
      EXPECT_NEAR(e2 / l2, high, 0.02);
    }
  }
}

TEST(FilteringWorker, DynamicAmplificationGainNoteIsTheAppliedFiltersLargest) {
  // With the cut-off at 23.6 Hz 1/|H| reaches 4.7 there (fn 10 Hz, damping 0.2, at 200 Hz),
  // under the bound of 5. A kernel of 401 coefficients overshoots it just below the cut-off:
  // its largest gain, from its response summed directly on a fine grid, is told. The frequency
  // domain applies 1/|H| at its bins and says nothing.
  TempDir dir;
  std::vector<double> load;
  WriteFileBytes(dir / "cell.dat", CellReadingFile(0.0, 8000, load));
  TDynamicVector kernel;
  DesignDynamicEnhancementFilter(401, false, 0.0, 200, 10, 0.2, 23.6, kernel);
  double largest = 0.0;
  for (int g = 0; g <= 20000; ++g) {
    const double wg = kPi * g / 20000;
    double re = 0.0, im = 0.0;
    for (std::size_t k = 0; k < kernel.size(); ++k) {
      re += kernel[k] * std::cos(wg * static_cast<double>(k));
      im -= kernel[k] * std::sin(wg * static_cast<double>(k));
    }
    largest = std::max(largest, std::hypot(re, im));
  }
  ASSERT_GT(largest, 5.0);
  for (const int method : {0, 1}) {
    SCOPED_TRACE(method);
    TCellFiltered run;
    ASSERT_NO_FATAL_FAILURE(FilterCellReading(dir / "cell.dat", method, 401, 23.6, run));
    const std::string& note = run.Note;
    if (method == 1) {
      EXPECT_NE(note.find(" Hz by " + FloatToStrFixed(largest, 1) +
                          " (the filter's gain; 1/|H| of the load cell is 4.7 at 23.6 Hz)"),
                std::string::npos)
          << note;
    } else {
      EXPECT_EQ(note.find("multiplies"), std::string::npos) << note;
    }
  }
}

// The failures, each with the text the window shows and no output file.
struct TFailureCase {
  const char* Name;
  void (*Setup)(TFilteringResultsInputRecord&, const fs::path& dir);
  const char* ErrorStart;  // nullptr: the error text must be empty
};

const TFailureCase kFailures[] = {
    {"CalibrationOfSecondChannel",
     [](TFilteringResultsInputRecord& r, const fs::path&) {
       r.Gauge1ChannelNo = {4, 2};
       r.IncludeCalib = true;
       r.Gauge1CalibFunction = {"X", "sqrt(X-100)"};
     },
     "Error in applying calibration function for channel number 2\r\r"},
    {"OwnFilterFileMissing",
     [](TFilteringResultsInputRecord& r, const fs::path&) { r.FilterType = 5; },
     "Error in filter generation. "},
    {"ChannelNotInTheFile",
     [](TFilteringResultsInputRecord& r, const fs::path&) { r.Gauge1ChannelNo = {9}; },
     "Channel 9 is not a channel of the file"},
    {"OutputFolderMissing",
     [](TFilteringResultsInputRecord& r, const fs::path& dir) {
       r.OutFileName = (dir / "no such folder" / "f.dat").string();
     },
     "Error writing data to file"},
    {"ReadError",
     [](TFilteringResultsInputRecord& r, const fs::path& dir) {
       r.FileName = (dir / "missing.dat").string();
     },
     ""},
    {"OffsetLineCannotBeCalibrated",
     [](TFilteringResultsInputRecord& r, const fs::path& dir) {
       WriteFileBytes(dir / "own.dat",
                      AsciiFile({"Marelog 3.863", "Offset: 7 V", "Offset: 7 V"}, 4, 300));
       r.FileName = (dir / "own.dat").string();
       r.HeadLineNo = 3;
       r.OutFileName = (dir / "out" / "own.dat").string();
       r.IncludeCalib = true;
       r.Gauge1CalibFunction = {"1/(X-7)"};
       r.Offset = {7.0};
     },
     "Error"},
    {"StopBeforeReading", [](TFilteringResultsInputRecord&, const fs::path&) {}, nullptr},
};

class FilteringWorkerFailure : public ::testing::TestWithParam<TFailureCase> {};

TEST_P(FilteringWorkerFailure, FailsWithItsTextAndWritesNothing) {
  const TFailureCase& c = GetParam();
  TempDir dir;
  fs::create_directories(dir / "out");
  WriteFileBytes(dir / "f.dat", AsciiFile({}, 4, 300));
  TFilteringResultsInputRecord r = AsciiRecord(dir / "f.dat", 4, 0);
  r.Gauge1ChannelNo = {2};
  r.StoreData = true;
  r.OutFileName = (dir / "out" / "f.dat").string();
  c.Setup(r, dir.path());
  const TRun run = RunWorker(r, c.ErrorStart == nullptr);
  EXPECT_FALSE(run.Success);
  if (c.ErrorStart == nullptr) {
    EXPECT_TRUE(run.Error.empty()) << run.Error;
  } else if (std::string(c.ErrorStart).empty()) {
    EXPECT_FALSE(run.Error.empty()) << "a read error names its cause";
  } else {
    EXPECT_EQ(run.Error.rfind(c.ErrorStart, 0), 0u) << run.Error;
  }
  EXPECT_FALSE(run.Written);
  EXPECT_TRUE(fs::is_empty(dir / "out"));
  EXPECT_TRUE(run.FiltData.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, FilteringWorkerFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.Name); });

// The text of a file that cannot be written names it and gives the system's reason.
TEST(FilteringWorker, AWriteErrorNamesTheFileAndTheSystemsReason) {
  TempDir dir;
  WriteFileBytes(dir / "f.dat", AsciiFile({}, 4, 300));
  TFilteringResultsInputRecord r = AsciiRecord(dir / "f.dat", 4, 0);
  r.Gauge1ChannelNo = {2};
  r.StoreData = true;
  const std::string out = (dir / "gone" / "f.dat").string();
  r.OutFileName = out;
  const TRun run = RunWorker(r);
  EXPECT_FALSE(run.Written);
  EXPECT_EQ(run.Error, "Error writing data to file " + out + "\r\rCannot create file " + out +
                           ": " + std::strerror(ENOENT));
}

TEST(FilteringWorker, OwnHeaderIsRewrittenForTheFilteredChannelsAndForeignHeaderCopied) {
  const TDynamicVectorString own = {"Marelog 3.863 data file",
                                    "Calibration Function: 2*X",
                                    "Calibration Function: 3*X",
                                    "Offset: 0.5 V",
                                    "Offset: 0.25 V",
                                    "Offset: 0.125 V"};
  TDynamicVectorString withOffset = own;
  EXPECT_EQ(RewriteFilteringHeader(withOffset, {2, 3}, {"3*X", "X"}, {0.25, 0.125}, true, true),
            "");
  EXPECT_EQ(withOffset[1], "Calibration Function: 2*X");
  EXPECT_EQ(withOffset[2], "Calibration Function: 1.0*X+0.0");
  EXPECT_EQ(withOffset[3], "Offset: 0.5 V");
  EXPECT_EQ(withOffset[4], "Offset: 0 V");
  EXPECT_EQ(withOffset[5], "Offset: 0 V");

  TDynamicVectorString calibrated = own;
  EXPECT_EQ(RewriteFilteringHeader(calibrated, {2}, {"3*X"}, {0.25}, true, false), "");
  EXPECT_EQ(calibrated[4], "Offset: 0.75 V");

  TDynamicVectorString foreign = own;
  foreign[0] = "Some other logger";
  EXPECT_EQ(RewriteFilteringHeader(foreign, {2}, {"3*X"}, {0.25}, true, true), "");
  for (std::size_t i = 1; i < own.size(); ++i) EXPECT_EQ(foreign[i], own[i]);

  TDynamicVectorString bad = own;
  EXPECT_FALSE(RewriteFilteringHeader(bad, {2}, {"sqrt(X-100)"}, {0.25}, true, false).empty());
}

TEST(FilteringWorker, StoredOwnHeaderCarriesTheNewCalibrationAndOffsetLines) {
  TempDir dir;
  fs::create_directories(dir / "out");
  const std::vector<std::string> header = {"Marelog 3.863", "Calibration Function: 2*X",
                                           "Calibration Function: 3*X", "Offset: 0.5 V",
                                           "Offset: 0.25 V"};
  WriteFileBytes(dir / "own.dat", AsciiFile(header, 2, 200));
  TFilteringResultsInputRecord r = AsciiRecord(dir / "own.dat", 2, 5);
  r.Gauge1ChannelNo = {2};
  r.IncludeCalib = true;
  r.Gauge1CalibFunction = {"3*X"};
  r.CustomOffset = true;
  r.Offset = {0.25};
  r.StoreData = true;
  r.OutFileName = (dir / "out" / "own.dat").string();
  const TRun run = RunWorker(r);
  ASSERT_TRUE(run.Success) << run.Error;
  std::vector<std::string> stored;
  const auto cols = ReadColumns(dir / "out" / "own.dat", 5, &stored);
  ASSERT_EQ(stored.size(), 5u);
  EXPECT_EQ(stored[1], "Calibration Function: 2*X");
  EXPECT_EQ(stored[2], "Calibration Function: 1.0*X+0.0");
  EXPECT_EQ(stored[4], "Offset: 0 V");
  // Column 2 is 3 * (x - 0.25), then averaged: its mean is 3 * (mean - 0.25).
  const auto in = ReadColumns(dir / "own.dat", 5);
  double meanIn = 0.0, meanOut = 0.0;
  for (std::size_t i = 50; i < 150; ++i) {
    meanIn += Average51(in[1], i);
    meanOut += cols[1][i];
  }
  EXPECT_NEAR(meanOut / 100.0, 3.0 * (meanIn / 100.0 - 0.25), 1e-4);
}

TEST(FilteringWorker, KVXRangeOfAFilteredRow) {
  EXPECT_DOUBLE_EQ(FilteredRangeVolt({-0.5, 0.2, 0.8}), 0.8 * 32768.0 / 32767.0);
  EXPECT_DOUBLE_EQ(FilteredRangeVolt({-0.9, 0.2, 0.8}), 0.9 * 32768.0 / 32767.0);
  EXPECT_DOUBLE_EQ(FilteredRangeVolt({0.0, 0.0}), 1.0);
}

TEST(FilteringWorker, KVXSetIsStoredWithTheFilteredChannelsRange) {
  TempDir dir;
  fs::create_directories(dir / "out");
  TDynamicMatrix rows(2, TDynamicVector(300));
  for (int i = 0; i < 300; ++i) {
    rows[0][i] = 0.1;
    rows[1][i] = i < 150 ? -0.5 : 0.8;  // averaging keeps -0.5 ... 0.8
  }
  const TDataFileTestParameters p = marelog::testing::WriteKVXSetOf(dir / "set.kvx", rows);
  TFilteringResultsInputRecord r;
  r.FileName = (dir / "set.kvx").string();
  r.FormatDataFile = "BinaerGWK16BitMarelog";
  r.TotalChanNo = p.TotalChanNo;
  r.Channel = p.Channel;
  r.SampleFreq = 50.0;
  r.FilterType = 0;
  r.ApplyMethod = 1;
  r.FilterLength = 5;
  r.Gauge1ChannelNo = {2};
  r.StoreData = true;
  r.OutFileName = (dir / "out" / "set.kvx").string();
  const TRun run = RunWorker(r);
  ASSERT_TRUE(run.Success) << run.Error;
  TDataFileTestParameters q;
  std::int32_t gamma = 0;
  ReadKVXHeader((dir / "out" / "set.kvx").string(), q, gamma, MainSettings());
  ASSERT_EQ(q.Channel.size(), 2u);
  double lo = 1e9, hi = -1e9;
  for (double v : run.FiltData[1]) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_NEAR(q.Channel[1].RangeVolt, std::max(-lo, hi) * 32768.0 / 32767.0, 1e-6);
  EXPECT_EQ(q.Channel[1].CalibFunction, "1.0*X");
  EXPECT_NEAR(q.Channel[0].RangeVolt, 2.0, 1e-9);
}

TEST(FilteringWorker, BinaryFileIsFilteredButNotStored) {
  TempDir dir;
  fs::create_directories(dir / "out");
  WriteFileBytes(dir / "b.bin", marelog::testing::BinaryFileBytes(
                                    {"Marelog binary"}, 1, 3, 200, [](std::int64_t r, int c) {
                                      return static_cast<float>(Sample(r, c));
                                    }));
  TFilteringResultsInputRecord r = AsciiRecord(dir / "b.bin", 3, 1);
  r.FormatDataFile = "Binary";
  r.Gauge1ChannelNo = {2};
  r.StoreData = true;
  r.OutFileName = (dir / "out" / "b.bin").string();
  const TRun run = RunWorker(r);
  ASSERT_TRUE(run.Success) << run.Error;
  EXPECT_FALSE(run.Written);
  EXPECT_TRUE(fs::is_empty(dir / "out"));
  ASSERT_EQ(run.FiltData.size(), 3u);
  EXPECT_NEAR(run.FiltData[1][100], Average51(run.Data[1], 100), 1e-9);
  EXPECT_EQ(run.FiltData[0], run.Data[0]);
}

// One worker kept for a run's files gives each file what a new worker gives it: a failed file's
// text, a stored file's flag and the rows of a longer or shorter file do not reach the next file.
TEST(FilteringWorker, KeptWorkerGivesEveryFileTheResultOfANewWorker) {
  TempDir dir;
  fs::create_directories(dir / "out");
  WriteFileBytes(dir / "long.dat", AsciiFile({}, 3, 900));
  WriteFileBytes(dir / "short.dat", AsciiFile({}, 2, 200));
  auto stored = AsciiRecord(dir / "long.dat", 3, 0);
  stored.Gauge1ChannelNo = {2};
  stored.Gauge1CalibFunction = {"X"};
  stored.Offset = {0.0};
  stored.StoreData = true;
  stored.OutFileName = (dir / "out" / "long.dat").string();
  auto shorter = AsciiRecord(dir / "short.dat", 2, 0);
  shorter.Gauge1ChannelNo = {1};
  shorter.Gauge1CalibFunction = {"2*X"};
  shorter.Offset = {0.0};
  auto missing = AsciiRecord(dir / "none.dat", 2, 0);
  missing.Gauge1ChannelNo = {1};
  missing.Gauge1CalibFunction = {"X"};
  missing.Offset = {0.0};
  const std::vector<TFilteringResultsInputRecord> files = {stored, missing, shorter, stored,
                                                           shorter};
  TCalcSingleFileInSeparateThreadFiltering kept;
  kept.KeepForNextFile();
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(k);
    kept.PassParametersToThread(files[k]);
    if (k == 0) {
      kept.Start();
    } else {
      kept.StartNextFile();
    }
    ASSERT_TRUE(marelog::testing::WaitUntil([&] { return kept.IsFinished(); },
                                            "the kept worker to finish"));
    // The owner takes the rows as the window does.
    const TRun reused{kept.CalcSuccesFull.load(), kept.ErrorStr, std::move(kept.Data),
                      std::move(kept.FiltData), kept.FileWritten};
    kept.MarkResultsPicked();
    const TRun fresh = RunWorker(files[k]);
    EXPECT_EQ(reused.Success, fresh.Success);
    EXPECT_EQ(reused.Error, fresh.Error);
    EXPECT_EQ(reused.Written, fresh.Written);
    EXPECT_EQ(reused.Data, fresh.Data);
    EXPECT_EQ(reused.FiltData, fresh.FiltData);
    EXPECT_EQ(reused.Success, k != 1);
  }
}
