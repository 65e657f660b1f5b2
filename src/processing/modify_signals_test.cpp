// Modify Signals: the evaluation of the modification function, the written file (header and
// number format), the worker's outcomes, the checks before a run and the project in both forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "processing/modify_project.h"
#include "processing/modify_signals_run.h"
#include "processing/modify_signals_worker.h"
#include "processing/signal_project_sink.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/extended80.h"
#include "types/number_text.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// A headerless text file of `rows` samples of three columns: i, 2 i and i / 10.
std::string WriteThreeColumns(const TempDir& dir, const std::string& name, int rows) {
  // Row 7 holds 7, 14 and 0.7, so a test can work out the value expected on a line from the line's
  // index alone.
  std::string text;
  for (int i = 0; i < rows; ++i)
    text += IntToStr(i) + "\t" + IntToStr(2 * i) + "\t" + FloatToStrGeneral(i / 10.0) + "\r\n";
  const std::string path = (dir / name).string();
  WriteFileBytes(path, text);
  return path;
}

TModifySignalResultsInputRecord Record(const std::string& file, TDynamicVectorInteger channels,
                                       const std::string& f) {
  // Gives a record that can run as it stands: no head lines, 50 Hz, identity calibration and no
  // offset. Tests change single fields of it to bring about a failure.
  TModifySignalResultsInputRecord r;
  r.MarelogResultVersion = kModifyResultVersion;
  r.FileName = file;
  r.DataFileOutExtension = ".ModifiedSignal.dat";
  r.FormatDataFile = "ASCII";
  r.HeadLineNo = 0;
  r.Gauge1ChannelNo = std::move(channels);
  // Sized from the list in the record, because the parameter was moved from on the line above.
  r.Gauge1CalibFunction.assign(r.Gauge1ChannelNo.size(), "X");
  r.Offset.assign(r.Gauge1ChannelNo.size(), 0.0);
  r.SampleFreq = 50.0;
  r.ModificationFunction = f;
  return r;
}

// Lines of a file without their CR LF.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // Stops when start reaches the end, so a file that closes with CR LF yields no extra empty line.
  // A last line without CR LF is still returned.
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    // Without a further CR LF, end is npos and the count becomes very large; substr cuts it to
    // what is left of the text.
    out.push_back(bytes.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 2;
  }
  return out;
}

TModifySignalOutcome RunModify(const TModifySignalResultsInputRecord& r,
                               const TDynamicVectorString& others = {}) {
  // Calls the worker's function directly on the test's thread. The three progress values are
  // needed for the call and ignored, and the stop flag stays false.
  std::atomic<double> a{0}, b{0}, c{0};
  std::atomic<bool> stop{false};
  return ModifySignalFile(r, others, a, b, c, stop, MainSettings());
}

}  // namespace

TEST(ModifySignals, TheFunctionTakesChannelsByTheirNumbers) {
  // Channels 3 and 1 selected in that order: X3 is channel 3 wherever it stands.
  const TDynamicMatrix data{{1.0, 2.0, 3.0}, {10.0, 20.0, 30.0}};
  TDynamicVector y;
  // Row 0 of the data belongs to channel 3 and row 1 to channel 1, so the first sample is 10 * 2 +
  // 1 = 21. Taking the names by position would mix the rows up.
  EXPECT_EQ(ApplyModificationFunction({3, 1}, data, "X1*2+X3", y), "");
  EXPECT_EQ(y, (TDynamicVector{21.0, 42.0, 63.0}));
  // A constant gives a constant signal as long as the input.
  EXPECT_EQ(ApplyModificationFunction({3, 1}, data, "4.5", y), "");
  EXPECT_EQ(y, (TDynamicVector{4.5, 4.5, 4.5}));
  // A channel that is not selected has no value.
  EXPECT_EQ(ApplyModificationFunction({2, 5}, data, "X2+X1", y),
            std::string(kModifyNaNError) + "1");
  EXPECT_TRUE(y.empty());
  // The first bad sample is named: infinite at the 10th, not a number at the 10th.
  TDynamicMatrix ramp{TDynamicVector(20)};
  // The ramp runs from 9 down to -10. The zero sits at index 9, which is data number 10, and the
  // first negative value at index 10, which is data number 11.
  for (int i = 0; i < 20; ++i) ramp[0][static_cast<std::size_t>(i)] = 9 - i;
  EXPECT_EQ(ApplyModificationFunction({1}, ramp, "1/X1", y),
            std::string(kModifyInfiniteError) + "10");
  EXPECT_EQ(ApplyModificationFunction({1}, ramp, "sqrt(X1)", y),
            std::string(kModifyNaNError) + "11");
  // At the zero this is 0 / 0, which is not a number, where 1 / 0 above was infinite.
  EXPECT_EQ(ApplyModificationFunction({1}, ramp, "X1/X1", y), std::string(kModifyNaNError) + "10");
  // A syntax error names the parser's message after two returns.
  const std::string e = ApplyModificationFunction({1}, ramp, "X1*(2", y);
  // rfind with position 0 is a test for a prefix. The parser's own wording is left open, and the
  // length check that follows makes sure that there is some.
  EXPECT_EQ(e.rfind(std::string(kModifySetExpressionError) + "\r\r", 0), 0u) << e;
  EXPECT_GT(e.size(), std::string(kModifySetExpressionError).size() + 2);
}

// Signals of many blocks: every sample as the formula gives it, and the first bad sample named also
// where it lies in a later block, before a word that raises or on its own.
TEST(ModifySignals, LongSignalsNameTheirFirstBadSample) {
  const std::size_t n = 20000;
  TDynamicMatrix data(3, TDynamicVector(n));
  for (std::size_t i = 0; i < n; ++i) {
    // Channel 1 holds the sample's index, so a fault at X1 = k is reported as data number k + 1.
    data[0][i] = static_cast<double>(i);
    data[1][i] = std::sin(0.001 * static_cast<double>(i));
    data[2][i] = 0.25 * std::cos(0.002 * static_cast<double>(i));
  }
  TDynamicVector y;
  EXPECT_EQ(ApplyModificationFunction({1, 2, 3}, data, "X2*2+X3", y), "");
  ASSERT_EQ(y.size(), n);
  // Compares for exact equality, since the same operations on the same doubles are expected to
  // give the same bits. ASSERT ends the test at the first difference instead of reporting
  // thousands.
  for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(y[i], data[1][i] * 2 + data[2][i]) << i;
  // At X1 = 17000 the first function divides a nonzero number by 0 and the second divides 0 by 0;
  // both name data number 17001. The root of 9000 - X1 fails first at X1 = 9001, number 9002. In
  // the fourth case the root fails at X1 = 14001, number 14002, one sample before "div" would
  // raise. The last one switches to a negative root at X1 = 12345, number 12346.
  const struct {
    const char* function;
    const char* error;  // followed by the data number
    const char* number;
  } cases[] = {
      {"X2/(X1-17000)", kModifyInfiniteError, "17001"},
      {"X3*(X1-17000)/(X1-17000)", kModifyNaNError, "17001"},
      // Not a number from X1 = 9001 on, before "div" raises at X1 = 15000, in another block or
      // in the same one.
      {"sqrt(9000-X1) + 1000 div (X1-15000)", kModifyNaNError, "9002"},
      {"sqrt(14000-X1) + 1000 div (X1-14002)", kModifyNaNError, "14002"},
      {"if(X1 < 12345, X2, sqrt(-X1))", kModifyNaNError, "12346"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ApplyModificationFunction({1, 2, 3}, data, c.function, y),
              std::string(c.error) + c.number)
        << c.function;
    // The successful call before the table left 20000 values in y, so an empty y shows that a
    // failing call clears its result.
    EXPECT_TRUE(y.empty()) << c.function;
  }
  // A word that raises before any bad sample ends the evaluation with its message.
  const std::string e = ApplyModificationFunction({1, 2, 3}, data, "X2 + 1000 div (X1-15000)", y);
  EXPECT_EQ(e.rfind(std::string(kModifySetExpressionError) + "\r\r", 0), 0u) << e;
  EXPECT_NE(e.find("Division by zero"), std::string::npos) << e;
  EXPECT_TRUE(y.empty());
}

// One slot's files one after the other share their buffers: a shorter file after a longer one
// gives only its own samples, and a bad sample beyond the first blocks is still named.
TEST(ModifySignals, FilesOfOneSlotReuseTheirBuffers) {
  const TempDir dir;
  const std::string longFile = WriteThreeColumns(dir, "long.dat", 700);
  const std::string shortFile = WriteThreeColumns(dir, "short.dat", 300);
  // The same buffers go into each call below, and the order of the cases matters: long, short,
  // failing, short. What one file leaves behind meets a file of another length.
  TModifyBuffers buffers;
  std::atomic<double> a{0}, b{0}, c{0};
  std::atomic<bool> stop{false};
  // On line i the first function gives 2 i + i / 100 = 2.01 i, the second 2 i - i = i and the last
  // 2 i. The failing one divides by zero at i = 600, which is data number 601.
  const struct {
    std::string file;
    const char* function;
    int rows;           // data lines written, 0: none
    double slope;       // value of line i: slope * i
    const char* error;  // or empty
  } cases[] = {
      {longFile, "X1*2+X3/10", 700, 2.01, ""},
      {shortFile, "X2-X1", 300, 1.0, ""},
      {longFile, "1/(X1-600)", 0, 0.0, "601"},
      {shortFile, "X1+X1", 300, 2.0, ""},
  };
  for (const auto& k : cases) {
    const TModifySignalOutcome r = ModifySignalFile(Record(k.file, {1, 2, 3}, k.function), {}, a, b,
                                                    c, stop, MainSettings(), &buffers);
    // After this failure the loop goes on to the short file, which shows that an abandoned
    // evaluation does not spoil the buffers for the next one.
    if (k.rows == 0) {
      EXPECT_FALSE(r.Written) << k.function;
      EXPECT_EQ(r.ErrorStr, std::string(kModifyInfiniteError) + k.error) << k.function;
      continue;
    }
    ASSERT_TRUE(r.Written) << k.function << ": " << r.ErrorStr;
    const std::vector<std::string> lines = Lines(ReadFileBytes(r.OutFileName));
    // The 16 header lines come before the data, so a long file left in the buffers would show up
    // as too many lines for the short one.
    ASSERT_EQ(lines.size(), 16u + static_cast<std::size_t>(k.rows)) << k.function;
    // Samples the lines in steps of 37. The expected values have at most two decimals, so the five
    // decimals of the file lose nothing, and the tolerance grows with the size of the value.
    for (int i = 0; i < k.rows; i += 37)
      EXPECT_NEAR(StrToFloatPrefix(lines[16 + static_cast<std::size_t>(i)]), k.slope * i,
                  1e-9 * (1 + i))
          << k.function << " line " << i;
  }
}

TEST(ModifySignals, TheWrittenFileHasItsHeaderAndFixedNumbers) {
  TempDir dir;
  // The first two terms make 0.25 * X2. On top of that comes 2 where X2 is 2, giving 0.5 + 2 =
  // 2.5, and -1235.5 where X2 is 4, giving 1 - 1235.5 = -1234.5.
  const std::string in = WriteThreeColumns(dir, "test.dat", 1000);
  // Channel 2 holds 2 i: the function gives 0, 2.5, -1234.5 and 1.5 for the first four samples.
  const TModifySignalOutcome o =
      RunModify(Record(in, {2}, "X2*1.25-X2+if(X2=2,2,0)-1235.5*(X2=4)"));
  ASSERT_TRUE(o.Written) << o.ErrorStr;
  EXPECT_EQ(o.OutFileName, in + ".ModifiedSignal.dat");
  const std::vector<std::string> lines = Lines(ReadFileBytes(o.OutFileName));
  ASSERT_EQ(lines.size(), 16u + 1000u);
  // The duration is 1000 samples / 50 Hz = 20 seconds. The description carries the function as it
  // was given and the input's full path, which is why the path is inserted here.
  const std::vector<std::string> golden = {
      "Marelog 3.863",
      "The data is sampled on <DAY> the <DATE> at <TIME>",
      "Measures includes calibration coefficient and offset",
      "Generated by Marelog Modify Signals Component",
      "Sample frequency: 50 Hz",
      "Sample duration: 20",
      "",
      "COLUMN 1:",
      "---------------------------",
      "Channel Description: X2*1.25-X2+if(X2=2,2,0)-1235.5*(X2=4) (from file " + in + ")",
      "Calibration Coefficient: 1.00 Unit/Volt",
      "Offset: 0.00 V",
      "Position (X-Coord.): 0 m",
      "Position (Y-Coord.): 0 m",
      "",
      "----------------------------------------------------------",
  };
  std::vector<std::string> header(lines.begin(), lines.begin() + 16);
  // The weekday, date and time cannot be part of a fixed text, so they are replaced by marks. A
  // line in another layout does not match the pattern, stays as it is and fails the comparison.
  header[1] = std::regex_replace(
      header[1], std::regex(R"(on [A-Z][a-z]+day the \d\d\.\d\d\.\d{4} at \d\d:\d\d:\d\d)"),
      "on <DAY> the <DATE> at <TIME>");
  EXPECT_EQ(header, golden);
  EXPECT_EQ(lines[16], " 0.00000");
  EXPECT_EQ(lines[17], " 2.50000");     // 2 * 1.25 - 2 + 2: 8 characters, one blank
  EXPECT_EQ(lines[18], "-1234.50000");  // 11 characters, no blank
  EXPECT_EQ(lines[19], " 1.50000");     // 6 * 0.25
}

TEST(ModifySignals, OutputsNeverReplaceInputs) {
  TempDir dir;
  const std::string a = WriteThreeColumns(dir, "a.dat", 10);
  const std::string b = WriteThreeColumns(dir, "a.dat.x", 10);
  EXPECT_EQ(CheckModifiedSignalOutput(a, "", {a}), kModifyEmptyExtension);
  // The second file is named like the first with ".x" added, so the output of the first would land
  // exactly on it. The message names the file that would be lost.
  EXPECT_EQ(CheckModifiedSignalOutput(a, ".x", {a, b}), kModifyOutputIsInput + b);
  // Another spelling of the same file is still the same file.
  const std::string other = (dir / "sub" / ".." / "a.dat").string();
  // The detour through "sub" and back leads to the same folder, so the output is again the second
  // file. The folder "sub" is not created in this test; the spelling has to be resolved all the
  // same.
  EXPECT_EQ(CheckModifiedSignalOutput(other, ".x", {b}), kModifyOutputIsInput + b);
  EXPECT_EQ(CheckModifiedSignalOutput(a, ".y", {a, b}), "");
  // The worker refuses them too and leaves the inputs as they were.
  const std::string before = ReadFileBytes(a);
  TModifySignalResultsInputRecord r = Record(a, {1}, "X1");
  // With an empty extension the output name equals the input name, and writing would replace the
  // file that was just read.
  r.DataFileOutExtension = "";
  const TModifySignalOutcome o = RunModify(r);
  EXPECT_FALSE(o.Written);
  EXPECT_EQ(o.ErrorStr, kModifyEmptyExtension);
  // Compares the bytes and not just the existence of the file, since a rewritten input would still
  // exist.
  EXPECT_EQ(ReadFileBytes(a), before);
}

TEST(ModifySignals, FailuresWriteNoFile) {
  TempDir dir;
  const std::string in = WriteThreeColumns(dir, "t.dat", 50);
  struct TCase {
    TModifySignalResultsInputRecord R;
    std::string Prefix;
  };
  TModifySignalResultsInputRecord missing = Record((dir / "none.dat").string(), {1}, "X1");
  // The file has three columns, so channel 7 is missing when the file is read. The expected error
  // is the one for reading, although the equation matches the selected channel.
  TModifySignalResultsInputRecord beyond = Record(in, {7}, "X7");
  // The cases fail at different points: an equation naming a channel that is not selected, a
  // syntax error, a file that does not exist and a column beyond the last. The first one has no
  // value for X1 from the start, hence data number 1.
  const TCase cases[] = {
      {Record(in, {2}, "X1"), std::string(kModifyNaNError) + "1"},
      {Record(in, {2}, "X2*("), kModifySetExpressionError},
      {missing, kModifyReadError + missing.FileName},
      {beyond, kModifyReadError + in},
  };
  for (const TCase& c : cases) {
    const TModifySignalOutcome o = RunModify(c.R);
    EXPECT_FALSE(o.Written);
    // Compares the beginning of the message, because a syntax error is followed by the parser's
    // own text.
    EXPECT_EQ(o.ErrorStr.rfind(c.Prefix, 0), 0u) << o.ErrorStr;
    // Builds the output name as the worker does, from the input name and the extension.
    EXPECT_FALSE(std::filesystem::exists(c.R.FileName + c.R.DataFileOutExtension));
  }
}

TEST(ModifySignals, TheWorkerFinishesInEveryOutcomeAndAStopWritesNothing) {
  TempDir dir;
  const std::string in = WriteThreeColumns(dir, "w.dat", 200);
  // The worker runs on its own thread. Its results are read after this wait has succeeded, which
  // is why each use is an ASSERT.
  const auto finish = [](TCalcSingleFileModifySignal& w) {
    return marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the worker to finish");
  };
  {
    auto w = MakeWorker<TCalcSingleFileModifySignal>();
    // The parameters have to be in place before Start. The second argument lists the inputs that
    // the output must not replace.
    w->PassParametersToThread(Record(in, {1, 3}, "X1+10*X3"), {in});
    w->Start();
    ASSERT_TRUE(finish(*w));
    EXPECT_TRUE(w->CalcSuccesFull);
    EXPECT_EQ(w->ErrorStr, "");
    // The shares of reading, modifying and saving have to add up to a full bar once the worker is
    // done.
    EXPECT_EQ(ModifyProgressThisFile(w->ProgressThisFileRead, w->ProgressThisFileMofify,
                                     w->ProgressThisFileSave),
              1.0);
    w->MarkResultsPicked();
    const std::vector<std::string> lines = Lines(ReadFileBytes(in + ".ModifiedSignal.dat"));
    // 16 header lines and 200 samples.
    ASSERT_EQ(lines.size(), 216u);
    EXPECT_EQ(lines[16 + 7], "14.00000");  // 7 + 10 * 0.7
  }
  {
    auto w = MakeWorker<TCalcSingleFileModifySignal>();
    TModifySignalResultsInputRecord r = Record(in, {1}, "X1");
    // An extension of its own, because the worker above has already written ".ModifiedSignal.dat"
    // beside the same input, and the check for a missing file would find that one.
    r.DataFileOutExtension = ".stopped";
    w->PassParametersToThread(r, {in});
    w->StopWhenPossible = true;  // asked to stop before it reads
    w->Start();
    ASSERT_TRUE(finish(*w));
    EXPECT_FALSE(w->CalcSuccesFull);
    // A stop is told apart from a failure by this pair: no success, yet no error text either.
    EXPECT_EQ(w->ErrorStr, "");
    EXPECT_FALSE(std::filesystem::exists(in + ".stopped"));
  }
}

// ---- The checks before a run ----------------------------------------------------------------

namespace {

// Builds a model that passes the checks before a run, so that a case which changes one thing is
// refused for that reason alone. The data files are really written, which gives the input record a
// file size to read.
TModifySignalModel TwoFileModel(const TempDir& dir) {
  TModifySignalModel M;
  TBatchFileArrays& F = M.Files();
  for (const char* name : {"one.dat", "two.dat"}) {
    const std::string path = WriteThreeColumns(dir, name, 20);
    TDataFileTestParameters p;
    ClearDataFileTestParameters(p);
    p.FileName = path;
    p.FormatDataFile = "ASCII";
    p.TotalChanNo = 3;
    p.SampleFreq = 50.0;
    // All per-file lists grow together in this loop, because the checks index them with the same
    // file number.
    F.FileNames.push_back(path);
    F.FilesTestParameters.push_back(p);
    F.HeadLineNo.push_back(0);
    F.SampleFreq.push_back(50.0);
    F.Gauge1ChannelNo.push_back({1, 2});
    F.Offset.push_back({0.0, 0.0});
    F.Gauge1CalibFunction.push_back({"X", "X"});
  }
  M.In.EditDataFiles = "2 files selected";
  M.In.EditNoHeadlines = "0";
  // The semicolon keeps CheckModifyInputs from spreading a single number, so the channel lists set
  // above stay as they are.
  M.In.EditGauge1CoulumnNo = "1;2";
  M.In.EditSampleFreq = "50";
  // With each channel at 1.0 this gives 0 in the trial evaluation, which is finite and therefore
  // accepted.
  M.EditModificationEq = "X1-X2";
  return M;
}

}  // namespace

TEST(ModifyRun, ChecksBeforeARun) {
  TempDir dir;
  {
    TModifySignalModel M = TwoFileModel(dir);
    EXPECT_FALSE(CheckModifyInputs(M).Error());
    // Unchecked calibration: every channel in volts.
    EXPECT_EQ(M.Files().Gauge1CalibFunction[1], (TDynamicVectorString{"X", "X"}));
  }
  // A case holds one change to the good model together with the message and the control that the
  // refusal must name. The empty head line edit points to EditDataFiles and not to itself, as
  // CheckModifyInputs has it.
  const struct {
    std::function<void(TModifySignalModel&)> Change;
    const char* Message;
    const char* Focus;
  } cases[] = {
      {[](TModifySignalModel& M) { M.EditModificationEq = ""; }, "Error in modification equation",
       "EditModificationEq"},
      {[](TModifySignalModel& M) { M.EditModificationEq = "X1/(X2-1)"; },
       "Error in modification equation", "EditModificationEq"},
      {[](TModifySignalModel& M) { M.EditDataFilesOut = ""; }, kModifyEmptyExtension,
       "EditDataFilesOut"},
      {[](TModifySignalModel& M) { M.In.EditSampleFreq = ""; }, kModifyInvalidInput,
       "EditSampleFreq"},
      {[](TModifySignalModel& M) { M.In.EditNoHeadlines = ""; }, kModifyInvalidInput,
       "EditDataFiles"},
      {[](TModifySignalModel& M) { M.In.EditSampleFreq = "0"; },
       "The sample frequency must be greater than zero", "EditSampleFreq"},
      {[](TModifySignalModel& M) {
         // Sets the second file's list directly, with the edit on "See Details" so that the list
         // is left alone. Channel 4 lies above the file's total of 3.
         M.Files().Gauge1ChannelNo[1] = {1, 4};
         M.In.EditGauge1CoulumnNo = "See Details";
       },
       "The given channel no. is greater than the total channel no.", "EditGauge1CoulumnNo"},
      {[](TModifySignalModel& M) {
         // Three offsets meet two channels in each file, and a list is spread just when it holds a
         // single value.
         M.In.CheckBoxCustomOffset = true;
         M.In.EditOffset = "0.1;0.2;0.3";
       },
       "The number of offsets do not match the number of given channels", "EditOffset"},
  };
  for (const auto& c : cases) {
    // A new model for each case, because both the change and CheckModifyInputs itself alter the
    // one they are given.
    TModifySignalModel M = TwoFileModel(dir);
    c.Change(M);
    const TFilteringCheck r = CheckModifyInputs(M);
    EXPECT_EQ(r.Message, c.Message);
    EXPECT_EQ(r.Focus, c.Focus);
  }
  // A single custom offset is spread over the channels of every file.
  TModifySignalModel M = TwoFileModel(dir);
  M.In.CheckBoxCustomOffset = true;
  M.In.EditOffset = "0.1";
  // The record is filled from the model after this call, which is the order a run needs: the
  // offsets have been spread by then.
  ASSERT_FALSE(CheckModifyInputs(M).Error());
  EXPECT_EQ(M.Files().Offset[0], (TDynamicVector{0.1, 0.1}));
  EXPECT_EQ(M.Files().Offset[1], (TDynamicVector{0.1, 0.1}));
  const TModifySignalResultsInputRecord r = FillModifyInputRecord(M, 1, MainSettings());
  // Exact comparison is fine here, as kModifyResultVersion is defined by the same literal.
  EXPECT_EQ(r.MarelogResultVersion, 3.2);
  EXPECT_EQ(r.FileName, M.Files().FileNames[1]);
  EXPECT_TRUE(r.CustomOffset);
  // The size is read from the disk by name, so a positive value shows that the record points to
  // the file that was written.
  EXPECT_GT(r.FileSize, 0);
  EXPECT_EQ(r.ModificationFunction, "X1-X2");
}

// ---- The project ----------------------------------------------------------------------------

namespace {

// Most per-file values differ between the two files, so entries that land at the wrong file show
// up. The paths are just names: nothing is read from them in the project tests.
TModifySignalModel SampleModel() {
  TModifySignalModel M;
  TBatchFileArrays& F = M.Files();
  for (int i = 0; i < 2; ++i) {
    TDataFileTestParameters p;
    ClearDataFileTestParameters(p);
    p.FileName = "/data/f" + IntToStr(i) + ".dat";
    p.FormatDataFile = i ? "BinaerGWK16Bit" : "ASCII";
    p.ExtendedFileFormatInfo = i ? "KVX" : "ASCII Standard";
    p.TotalChanNo = 2 + i;
    p.FirstColumnTime = i == 0;
    // 25 and 50, like the offsets 0.5 and -0.25 below, are exact in binary, so they can be
    // compared for equality after a trip through the text form as well.
    p.SampleFreq = 25.0 * (i + 1);
    p.HeadLineNo = 4;
    ChannelRecord c;
    c.ChannelNo = 11 + i;
    c.ChannelName = "K" + IntToStr(i);
    c.CalibFunction = "0.5*X";
    c.RangeVolt = 10.0;
    p.Channel = {c};
    F.FileNames.push_back(p.FileName);
    F.FilesTestParameters.push_back(p);
    F.HeadLineNo.push_back(4);
    F.SampleFreq.push_back(p.SampleFreq);
    // The lists are {2, 1} and {3, 1}, deliberately not in rising order, so a reader that sorted
    // them would be noticed.
    F.Gauge1ChannelNo.push_back({2 + i, 1});
    F.Offset.push_back({0.5, -0.25});
    F.Gauge1CalibFunction.push_back({"X", "2*X"});
  }
  M.In.EditDataFiles = "2 files selected";
  M.In.EditNoHeadlines = "4";
  M.In.EditGauge1CoulumnNo = "See Details";
  M.In.EditSampleFreq = "See Details";
  M.In.EditOffset = "0.5;-0.25";
  M.In.EditGauge1CalibCoef = "X;2*X";
  M.In.CheckBoxCustomOffset = true;
  M.EditModificationEq = "X1+X2";
  M.EditDataFilesOut = ".mod.dat";
  TModifySignalResultsInputRecord r;
  // One input record for two files: the records belong to the last run and do not have to match
  // the file list.
  r.MarelogResultVersion = 3.2;
  r.FileName = "/data/f0.dat";
  r.DataFileOutExtension = ".mod.dat";
  r.Gauge1ChannelNo = {2, 1};
  M.Records = {r};
  return M;
}

void ExpectSameModel(const TModifySignalModel& a, const TModifySignalModel& b, bool records) {
  const TBatchFileArrays &A = a.Files(), &B = b.Files();
  EXPECT_EQ(A.FileNames, B.FileNames);
  // The sizes are asserted before the loop indexes both lists. A failing ASSERT leaves this helper
  // but not the test that called it.
  ASSERT_EQ(A.FilesTestParameters.size(), B.FilesTestParameters.size());
  for (std::size_t i = 0; i < A.FilesTestParameters.size(); ++i) {
    // The name, head lines and frequency of a header are not compared here, because ReadBody
    // copies them from the lists that are compared around this loop.
    const auto &p = A.FilesTestParameters[i], &q = B.FilesTestParameters[i];
    EXPECT_EQ(p.FormatDataFile, q.FormatDataFile);
    EXPECT_EQ(p.ExtendedFileFormatInfo, q.ExtendedFileFormatInfo);
    EXPECT_EQ(p.TotalChanNo, q.TotalChanNo);
    EXPECT_EQ(p.FirstColumnTime, q.FirstColumnTime);
    EXPECT_TRUE(CompareChannelArray(p.Channel, q.Channel));
  }
  EXPECT_EQ(A.HeadLineNo, B.HeadLineNo);
  EXPECT_EQ(A.SampleFreq, B.SampleFreq);
  EXPECT_EQ(A.Gauge1ChannelNo, B.Gauge1ChannelNo);
  EXPECT_EQ(A.Offset, B.Offset);
  EXPECT_EQ(A.Gauge1CalibFunction, B.Gauge1CalibFunction);
  EXPECT_EQ(a.In.EditDataFiles, b.In.EditDataFiles);
  EXPECT_EQ(a.In.EditNoHeadlines, b.In.EditNoHeadlines);
  EXPECT_EQ(a.In.EditGauge1CoulumnNo, b.In.EditGauge1CoulumnNo);
  EXPECT_EQ(a.In.EditSampleFreq, b.In.EditSampleFreq);
  EXPECT_EQ(a.In.EditOffset, b.In.EditOffset);
  EXPECT_EQ(a.In.EditGauge1CalibCoef, b.In.EditGauge1CalibCoef);
  EXPECT_EQ(a.In.CheckBoxCustomOffset, b.In.CheckBoxCustomOffset);
  EXPECT_EQ(a.In.CheckBoxIncludeCalib, b.In.CheckBoxIncludeCalib);
  EXPECT_EQ(a.EditModificationEq, b.EditModificationEq);
  EXPECT_EQ(a.EditDataFilesOut, b.EditDataFilesOut);
  // With records false the read model must have none, which is what the text form gives even
  // though the model that was written had one.
  if (records) {
    ASSERT_EQ(a.Records.size(), b.Records.size());
    EXPECT_EQ(b.Records[0].FileName, a.Records[0].FileName);
    EXPECT_EQ(b.Records[0].Gauge1ChannelNo, a.Records[0].Gauge1ChannelNo);
  } else {
    EXPECT_TRUE(b.Records.empty());
  }
}

// A binary project of an old version, item by item in its encodings (8-bit texts, 10-byte
// reals), with no data file: rows 1 to 5, optionally row 6, then the rest.
std::string OldBinaryProject(double v, const std::string& calib, bool row18) {
  // Written in the order in which ReadProjectHeader and ReadBody take the items: mark, version,
  // project type, format, project name, then the body. It does not use the current writer, so the
  // old layouts stay fixed when that changes.
  TMyFileStream s;
  s.WriteAnsiString("Marelog3 Project");
  // The 10-byte real holds each double exactly, so the version can be compared for equality after
  // reading.
  s.WriteExtended80(DoubleToExtended80(v));
  s.WriteAnsiString("Modify Signals");
  s.WriteInteger(0);
  s.WriteAnsiString("/old/p.MGP");
  s.WriteInteger(0);  // no data file
  // In the order of ReadBody these are the data files, head lines, channels, sample frequency and
  // offset.
  for (const char* t : {"", "", "All", "", "0"}) s.WriteAnsiString(t);
  s.WriteAnsiString(calib);
  // The two boxes differ, custom offset off and calibration on, so a reader that swapped them
  // would be caught.
  s.WriteBoolean(false);
  s.WriteBoolean(true);
  s.WriteAnsiString("X1*3");
  // Has to agree with the gate in ReadBody: the row belongs to versions above 3.0. One row too
  // many or too few would shift whatever follows.
  if (row18) s.WriteAnsiString(".new.dat");
  // The channel lists that stand among these arrays take no bytes, as there is no file to have
  // one.
  for (int i = 0; i < 9; ++i) s.WriteInt64(0);  // the nine arrays, all empty
  return s.Bytes();
}

}  // namespace

TEST(ModifyProject, RoundTripsInBothForms) {
  const TModifySignalModel M = SampleModel();
  for (const std::int32_t format : {0, 1}) {
    const std::string bytes = ModifyProjectBytes(M, format, "/p/modify.MGP");
    // A new model for each form, so that nothing read from the binary bytes can hide a gap in the
    // text form.
    TModifySignalModel N;
    TModifyProjectOpen open;
    ReadModifyProject(bytes, format, N, open);
    // The version is the one put in by the writer, the same number that heads the modified signal
    // files.
    EXPECT_EQ(open.Version, 3.863);
    EXPECT_EQ(open.StoredProjectName, "/p/modify.MGP");
    // The text form keeps no input records.
    ExpectSameModel(M, N, format == 0);
  }
}

TEST(ModifyProject, OlderVersionsAndTheirGates) {
  // 2.70: a calibration factor list becomes functions; "See Details" stays.
  struct TCase {
    double V;
    const char* Calib;
    bool Row18;
    const char* CalibRead;
    const char* Extension;
  };
  // The versions lie around the gates. 2.70 is below 2.78 and has its factors converted, while 3.0
  // and 3.2 keep "1*X" as it is. 3.0 is not above 3.0 and so has no extension row, and 3.2 has one
  // but lies below 3.296, so its body starts without records.
  const TCase cases[] = {
      {2.70, "0.5; 0.2", false, "0.5*X;0.2*X", kDefaultModifyExtension},
      {2.70, "See Details", false, "See Details", kDefaultModifyExtension},
      {3.0, "1*X", false, "1*X", kDefaultModifyExtension},  // no row 18
      {3.2, "1*X", true, "1*X", ".new.dat"},                // row 18, no row 6
  };
  for (const TCase& c : cases) {
    TModifySignalModel N;
    TModifyProjectOpen open;
    ReadModifyProject(OldBinaryProject(c.V, c.Calib, c.Row18), 0, N, open);
    EXPECT_EQ(open.Version, c.V);
    EXPECT_EQ(N.In.EditGauge1CalibCoef, c.CalibRead) << c.V;
    // Where the row is missing, the extension is the default that the new model was built with.
    EXPECT_EQ(N.EditDataFilesOut, c.Extension) << c.V;
    // The equation stands behind the calibration text and the two boxes, so it comes out right
    // just when the rows before it were read in step.
    EXPECT_EQ(N.EditModificationEq, "X1*3");
    EXPECT_TRUE(N.In.CheckBoxIncludeCalib);
    EXPECT_TRUE(N.Records.empty());
  }
}

TEST(ModifyProject, MovedDataFilesAndDamagedFiles) {
  const TModifySignalModel M = SampleModel();
  const std::string bytes = ModifyProjectBytes(M, 0, "/p/modify.MGP");
  TModifySignalModel N;
  TModifyProjectOpen open;
  // The function gets the project name from the header, not the name of the file being opened, and
  // its result replaces the data file name.
  ReadModifyProject(bytes, 0, N, open, [](const std::string& stored, const std::string& name) {
    EXPECT_EQ(stored, "/p/modify.MGP");
    return "/moved" + name;
  });
  EXPECT_EQ(N.Files().FileNames[1], "/moved/data/f1.dat");
  // The name in the file header has to follow the list, or the two would point to different files.
  EXPECT_EQ(N.Files().FilesTestParameters[1].FileName, "/moved/data/f1.dat");
  for (const std::int32_t format : {0, 1}) {
    const std::string b = ModifyProjectBytes(M, format, "p.MGP");
    std::size_t failures = 0, cuts = 0;
    // Cuts the project at about 89 places, or after each byte if it is very short. The first cut
    // keeps 40 bytes, and the last one still lacks at least four.
    for (std::size_t cut = 40; cut + 3 < b.size(); cut += std::max<std::size_t>(1, b.size() / 89)) {
      ++cuts;
      // Starts from a new model at each cut, since a reading that fails leaves what it had read so
      // far.
      TModifySignalModel K;
      TModifyProjectOpen o;
      try {
        // Just EMarelogError counts as a proper refusal. Another kind of exception leaves the loop
        // and fails the test, and a cut that reads without complaint is missing from the count
        // below.
        ReadModifyProject(b.substr(0, cut), format, K, o);
      } catch (const EMarelogError&) {
        ++failures;
      }
    }
    // Each cut has to be refused, so a shortened project must not pass for a complete one.
    EXPECT_EQ(failures, cuts) << format;
  }
}

TEST(ModifyRun, AnEquationThatNamesAMissingChannelSaysWhich) {
  struct Case {
    const char* equation;
    TDynamicVectorInteger channels;
    const char* message;  // empty: accepted
  };
  // The channel is reported in the spelling of the equation, hence the small "x2". The accepted
  // cases hold an x inside "exp" and "MAX", and "X12", which must not be read as channel 1. The
  // last number does not fit in 32 bits and has to be printed in full.
  for (const Case& c : std::vector<Case>{
           {"X1+X4",
            {1, 2, 3},
            "Error in modification equation: X4 names channel 4, which is not among the channels "
            "given (1, 2, 3)"},
           {"x2*1000",
            {1, 3},
            "Error in modification equation: x2 names channel 2, which is not "
            "among the channels given (1, 3)"},
           {"X1/1000+exp(X3)-MAX(X1,X3)", {1, 3}, ""},
           {"X12-X1", {1, 12}, ""},
           {"X99999999999",
            {1},
            "Error in modification equation: X99999999999 names channel "
            "99999999999, which is not among the channels given (1)"}}) {
    EXPECT_EQ(MissingEquationChannel(c.equation, c.channels), c.message) << c.equation;
  }
}
