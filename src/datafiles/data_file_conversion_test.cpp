#include "datafiles/data_file_conversion.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "datafiles/ascii_header.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/binary_test_support.h"
#include "datafiles/conversion_worker.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/kvx_header.h"
#include "datafiles/zip_members.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace fs = std::filesystem;
using marelog::testing::MakeZipArchive;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

constexpr int kSamples = 40;
constexpr double kSampleFreq = 20.0;

// The known signal of channel c (0-based) at sample k: a sine with an offset, within +-3.
double Signal(int c, int k) { return (c == 0 ? 0.5 : -0.25) + 2.5 * std::sin(0.37 * k + c); }

TDynamicMatrix KnownSignals(int channels) {
  TDynamicMatrix m(static_cast<std::size_t>(channels), TDynamicVector(kSamples));
  for (int c = 0; c < channels; ++c) {
    for (int k = 0; k < kSamples; ++k) m[c][k] = Signal(c, k);
  }
  return m;
}

// A plain tab-separated file without header, with or without a time column.
std::string PlainAsciiBytes(const TDynamicMatrix& m, bool timeColumn) {
  std::string text;
  for (std::size_t k = 0; k < m.front().size(); ++k) {
    if (timeColumn) text += FloatToStrFixed((k + 1) / kSampleFreq, 6) + "\t";
    for (std::size_t c = 0; c < m.size(); ++c) {
      text += FloatToStrFixed(m[c][k], 9);
      text += c + 1 < m.size() ? "\t" : "\r\n";
    }
  }
  return text;
}

float BinaryValue(std::int64_t r, int c) {
  return static_cast<float>(Signal(c - 1, static_cast<int>(r)));
}

// One input of the window's state.
void AddInput(TDataFileConversionState& S, const std::string& name, const std::string& format,
              std::int32_t headLines, std::int32_t channels, bool timeColumn,
              const ChannelArray& table = {}) {
  S.FileNames.push_back(name);
  S.NoDataFiles = static_cast<std::int32_t>(S.FileNames.size());
  SizeConversionVectors(S);
  const std::size_t i = S.FileNames.size() - 1;
  S.FormatDataFile[i] = format;
  S.HeadLineNo[i] = headLines;
  S.TotalChanNo[i] = channels;
  S.FirstColumnTime[i] = timeColumn;
  S.SampleFreq[i] = kSampleFreq;
  S.Channel[i] = table;
  S.WaveHeight[i] = 0.1;
  S.ProjectTitle[i] = "Flume test";
  S.EditDataFilesText = name;
}

// Reads an output back: an own ASCII file or a KVX set (plain or as a zip member).
TDynamicMatrix ReadBack(const std::string& name, int channels, const TMainSettings& settings) {
  std::atomic<double> progress{0.0};
  const std::atomic<bool> stop{false};
  TDynamicMatrix data;
  TDynamicVector offsets(static_cast<std::size_t>(channels), 0.0);
  TDynamicVectorString calib(static_cast<std::size_t>(channels), "X");
  TSampleReadResult read{.Data = data, .Offset = offsets};
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper.size() > 4 && upper.substr(upper.size() - 4) == ".KVX") {
    TDataFileTestParameters P;
    std::int32_t gammaType = 0;
    ReadKVXHeader(name, P, gammaType, settings);
    TDynamicVectorInteger nos;
    TKVXReadOptions kvx;
    for (const auto& c : P.Channel) {
      nos.push_back(c.ChannelNo);
      kvx.SkipStoreXXPoints.push_back(c.SkipStoreXXPoints);
      kvx.Ranges.push_back(c.Range);
      kvx.RangeVolts.push_back(c.RangeVolt);
    }
    EXPECT_EQ(static_cast<int>(nos.size()), channels);
    ReadKVXSamples(
        {.FileName = name, .ChannelNos = nos, .CalibFunctions = calib, .Settings = settings}, kvx,
        read, progress, stop);
  } else {
    TDataFileTestParameters P;
    std::int32_t gammaType = 0;
    ReadMarelogHeader(name, P, gammaType, settings);
    EXPECT_FALSE(P.FirstColumnTime);
    TDynamicVectorInteger nos;
    for (int c = 1; c <= channels; ++c) nos.push_back(c);
    ReadAsciiSamples({.FileName = name,
                      .ChannelNos = nos,
                      .CalibFunctions = calib,
                      .HeadLineNo = P.HeadLineNo,
                      .Settings = settings},
                     read, progress, stop);
  }
  EXPECT_FALSE(read.Error);
  return data;
}

void ExpectSignals(const TDynamicMatrix& data, int channels, double tolerance) {
  ASSERT_EQ(static_cast<int>(data.size()), channels);
  for (int c = 0; c < channels; ++c) {
    ASSERT_EQ(static_cast<int>(data[c].size()), kSamples);
    for (int k = 0; k < kSamples; ++k) {
      EXPECT_NEAR(data[c][k], Signal(c, k), tolerance) << "channel " << c << " sample " << k;
    }
  }
}

class DataFileConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.TempDir = (dir / "tmp").string();
    fs::create_directories(settings.TempDir);
    fs::create_directories(dir / "in");
  }
  std::string In(const std::string& name) const { return (dir / "in" / name).string(); }
  std::string Out(const std::string& name = "") const { return (dir / "out" / name).string(); }

  std::string MakeAsciiInput(bool timeColumn) {
    const std::string name = In(timeColumn ? "timed.txt" : "plain.txt");
    WriteFileBytes(name, PlainAsciiBytes(KnownSignals(2), timeColumn));
    return name;
  }
  std::string MakeBinaryInput() {
    const std::string name = In("bin.qzg");
    WriteFileBytes(name, marelog::testing::BinaryFileBytes({"line 1", "line 2"}, 1, 2, kSamples,
                                                           &BinaryValue));
    return name;
  }
  // A KVX set written by this program, with ranges that resolve the signals finely.
  std::string MakeKvxInput(ChannelArray& table) {
    const std::string name = In("set.kvx");
    ChannelArray channels(2);
    for (int c = 0; c < 2; ++c) {
      channels[c].ChannelNo = c + 1;
      channels[c].ChannelName = "Gauge " + std::to_string(c + 1);
      channels[c].CalibFunction = "X";
      channels[c].RangeVolt = 4.0;
    }
    bool clipped = false;
    std::atomic<double> progress{0.0};
    WriteKVXDataFile(name, "sampled", kSampleFreq, {}, channels, KnownSignals(2), clipped,
                     progress);
    TDataFileTestParameters P;
    std::int32_t gammaType = 0;
    ReadKVXHeader(name, P, gammaType, settings);
    table = P.Channel;
    return name;
  }

  TempDir dir;
  TMainSettings settings;
  TScriptedPrompt prompt;
};

const char* const kOutputNames[] = {"ASCII", "Compressed ASCII", "KVX", "Compressed KVX"};

}  // namespace

// Every input kind to every output kind: the values come back within the resolution of the
// output (5 decimals for ASCII, one count of the column's range for KVX; KVX inputs carry their
// own count resolution of 4 V / 32768).
TEST_F(DataFileConversion, EveryInputKindToEveryOutputKind) {
  ChannelArray kvxTable;
  struct TInput {
    std::string name;
    std::string format;
    std::int32_t headLines;
    std::int32_t channels;
    bool timeColumn;
    ChannelArray table;
    double inputResolution;
  };
  std::vector<TInput> inputs = {
      {MakeAsciiInput(false), "ASCII", 0, 2, false, {}, 1e-9},
      {MakeAsciiInput(true), "ASCII", 0, 3, true, {}, 1e-9},
      {MakeBinaryInput(), "Binary", 2, 2, false, {}, 1e-6},
      {MakeKvxInput(kvxTable), "BinaerGWK16BitMarelog", 0, 2, false, kvxTable, 4.0 / 32768},
  };
  for (const auto& input : inputs) {
    for (int out = 0; out < 4; ++out) {
      SCOPED_TRACE(input.name + " to " + kOutputNames[out]);
      fs::remove_all(Out());
      TDataFileConversionState S;
      ChannelArray table = input.table;
      if (input.timeColumn) {
        // An own header's table: the time column first.
        table = ChannelArray(3);
        for (int c = 0; c < 3; ++c) {
          table[c].ChannelNo = c + 1;
          table[c].CalibFunction = "X";
        }
        table[0].ChannelName = "Time";
      }
      AddInput(S, input.name, input.format, input.headLines, input.channels, input.timeColumn,
               table);
      const TConversionRunResult result =
          RunDataFileConversion(S, static_cast<TConversionOutput>(out), Out(), settings, prompt);
      ASSERT_TRUE(result.Completed) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
      ASSERT_EQ(result.Files.size(), 1u);
      const std::string base = fs::path(input.name).stem().string();
      const TInputFamily family = InputFamilyOf(input.format);

      if (family == TInputFamily::Ascii && out == 0) {
        EXPECT_EQ(ReadFileBytes(Out(fs::path(input.name).filename().string())),
                  ReadFileBytes(input.name));
        continue;
      }
      if (family == TInputFamily::Kvx && out == 2) {
        int copied = 0;
        for (const auto& entry : fs::directory_iterator(dir / "in")) {
          if (entry.path().stem() != base) continue;
          EXPECT_EQ(ReadFileBytes(Out(entry.path().filename().string())),
                    ReadFileBytes(entry.path()));
          ++copied;
        }
        EXPECT_EQ(copied, 3);
        continue;
      }
      if (family == TInputFamily::Ascii && out == 1) {
        const std::string member =
            Out(base + ".zip") + "\\" + fs::path(input.name).filename().string();
        TLocalDataFile local(member, false, settings);
        EXPECT_EQ(ReadFileBytes(local.LocalFileName()), ReadFileBytes(input.name));
        continue;
      }
      if (family == TInputFamily::Kvx && out == 3) {
        TLocalDataFile local(Out(base + ".zip") + "\\" + base + ".kvx", true, settings);
        ExpectSignals(ReadBack(local.LocalFileName(), 2, settings), 2, 4.0 / 32768);
        continue;
      }
      std::string outName;
      double tolerance = input.inputResolution;
      if (out == 0) outName = Out(base + ".DAT");
      if (out == 1) outName = Out(base + ".zip") + "\\" + base + ".DAT";
      if (out == 2) outName = Out(base + ".KVX");
      if (out == 3) outName = Out(base + ".zip") + "\\" + base + ".KVX";
      if (out <= 1) {
        tolerance += 0.5e-5 + 1e-12;
      } else {
        // The largest range is 3 * 32768 / 32767; half a count of it.
        tolerance += 3.0 * 32768 / 32767 / 32768 * 0.5 + 1e-9;
      }
      EXPECT_EQ(result.Files[0].Outputs.size(), out == 2 ? 3u : 1u);
      ExpectSignals(ReadBack(outName, 2, settings), 2, tolerance);
      if (out == 1 || out == 3) {
        // Only the archive remains in the output folder.
        EXPECT_EQ(std::distance(fs::directory_iterator(Out()), fs::directory_iterator()), 1);
      }
    }
  }
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(DataFileConversion, KvxRangeOfAColumn) {
  EXPECT_DOUBLE_EQ(KVXRangeVoltOfColumn({-2.0, 0.5, 1.0}), 2.0);
  EXPECT_DOUBLE_EQ(KVXRangeVoltOfColumn({-1.0, 2.0}), 2.0 * 32768 / 32767);
  EXPECT_DOUBLE_EQ(KVXRangeVoltOfColumn({0.0, 0.0, 0.0}), 10.0);
  EXPECT_THROW(KVXRangeVoltOfColumn({}), EMarelogError);
  EXPECT_THROW(KVXRangeVoltOfColumn({1.0, std::nan("")}), EMarelogError);
  EXPECT_EQ(ChangeFileExt("/a.b/c", ".zip"), "/a.b/c.zip");
  EXPECT_EQ(ChangeFileExt("/a/c.dat", ".KVX"), "/a/c.KVX");
}

// An all-zero column becomes a channel of zeros, not a failure of the writer.
TEST_F(DataFileConversion, AllZeroColumnIsWrittenAsZeros) {
  TDynamicMatrix m = KnownSignals(2);
  std::fill(m[1].begin(), m[1].end(), 0.0);
  const std::string name = In("zero.txt");
  WriteFileBytes(name, PlainAsciiBytes(m, false));
  TDataFileConversionState S;
  AddInput(S, name, "ASCII", 0, 2, false);
  const auto result = RunDataFileConversion(S, TConversionOutput::Kvx, Out(), settings, prompt);
  ASSERT_TRUE(result.Completed) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
  const TDynamicMatrix back = ReadBack(Out("zero.KVX"), 2, settings);
  ASSERT_EQ(back.size(), 2u);
  for (const double v : back[1]) EXPECT_EQ(v, 0.0);
  EXPECT_NEAR(back[0][3], Signal(0, 3), 3.0 / 32767);
}

// A failed file is reported and ends the run at that file: the outputs written before it stay,
// the files after it are not converted, and the run is not completed.
TEST_F(DataFileConversion, AFailedFileEndsTheRunAtThatFile) {
  const std::string good = MakeAsciiInput(false);
  const std::string broken = In("broken.txt");
  std::string text = PlainAsciiBytes(KnownSignals(2), false);
  text.insert(text.size() / 3, "not a number\r\n");
  text += std::string(4000, '1') + "x\r\n";  // no footer either
  WriteFileBytes(broken, text);
  const std::string after = In("after.txt");
  fs::copy_file(good, after);
  TDataFileConversionState S;
  AddInput(S, good, "ASCII", 0, 2, false);
  AddInput(S, broken, "ASCII", 0, 2, false);
  AddInput(S, after, "ASCII", 0, 2, false);
  std::vector<std::int32_t> progress;
  TConversionCallbacks callbacks;
  callbacks.TotalProgress = [&](std::int32_t p) { progress.push_back(p); };
  const auto result =
      RunDataFileConversion(S, TConversionOutput::Kvx, Out(), settings, prompt, callbacks);
  EXPECT_FALSE(result.Completed);
  ASSERT_EQ(result.Files.size(), 2u);
  EXPECT_TRUE(result.Files[0].Success);
  EXPECT_FALSE(result.Files[1].Success);
  EXPECT_EQ(result.FailedCount(), 1);
  ASSERT_EQ(prompt.Count(TPromptKind::Error), 1);
  EXPECT_NE(prompt.Messages[0].find("broken.txt"), std::string::npos);
  EXPECT_EQ(ConversionEndStatus(result),
            "Conversion ended at " + broken + ": 1 of 3 files converted");
  EXPECT_TRUE(fs::exists(Out("plain.KVX")));
  EXPECT_FALSE(fs::exists(Out("broken.KVX")));
  EXPECT_FALSE(fs::exists(Out("after.KVX")));
  EXPECT_EQ(progress, (std::vector<std::int32_t>{17, 33}));  // halfway through and after file 1

  // A missing first file ends the run before anything is written, a failed copy too.
  for (const TConversionOutput output : {TConversionOutput::Kvx, TConversionOutput::Ascii}) {
    TDataFileConversionState missing;
    AddInput(missing, In("gone.txt"), "ASCII", 0, 2, false);
    AddInput(missing, after, "ASCII", 0, 2, false);
    prompt.Messages.clear();
    prompt.Kinds.clear();
    const auto r = RunDataFileConversion(missing, output, Out(), settings, prompt);
    EXPECT_FALSE(r.Completed);
    EXPECT_EQ(r.Files.size(), 1u);
    EXPECT_EQ(prompt.Count(TPromptKind::Error), 1);
    EXPECT_FALSE(fs::exists(Out("after.KVX")));
    EXPECT_FALSE(fs::exists(Out("after.txt")));
  }
}

// A run in which no file could be written leaves no output folder it created; a folder that was
// there before stays.
TEST_F(DataFileConversion, ARunThatWritesNothingLeavesNoNewFolder) {
  TDataFileConversionState S;
  AddInput(S, In("missing.txt"), "ASCII", 0, 2, false);
  const fs::path fresh = dir / "new" / "deeper" / "Output";
  auto result = RunDataFileConversion(S, TConversionOutput::Kvx, fresh.string(), settings, prompt);
  EXPECT_EQ(result.FailedCount(), 1);
  EXPECT_FALSE(fs::exists(dir / "new"));
  EXPECT_TRUE(fs::exists(dir / "in"));
  fs::create_directories(Out());
  result = RunDataFileConversion(S, TConversionOutput::Kvx, Out(), settings, prompt);
  EXPECT_EQ(result.FailedCount(), 1);
  EXPECT_TRUE(fs::is_directory(Out()));
  // A good file before a bad one keeps the folder with its output.
  TDataFileConversionState goodFirst;
  AddInput(goodFirst, MakeAsciiInput(false), "ASCII", 0, 2, false);
  AddInput(goodFirst, In("missing.txt"), "ASCII", 0, 2, false);
  result =
      RunDataFileConversion(goodFirst, TConversionOutput::Kvx, fresh.string(), settings, prompt);
  EXPECT_EQ(result.FailedCount(), 1);
  EXPECT_TRUE(fs::exists(fresh / "plain.KVX"));
}

// A channel count beyond any data file (a state built before the readers checked it) fails its
// file with a format error instead of padding the channel table until memory runs out.
TEST_F(DataFileConversion, DeclaredChannelCountBeyondTheLimitFailsTheFile) {
  const std::string good = MakeAsciiInput(false);
  const std::string huge = In("huge.txt");
  fs::copy_file(good, huge);
  TDataFileConversionState S;
  AddInput(S, good, "ASCII", 0, 2, false);
  AddInput(S, huge, "ASCII", 0, INT32_MAX, false);
  const auto result = RunDataFileConversion(S, TConversionOutput::Kvx, Out(), settings, prompt);
  ASSERT_EQ(result.Files.size(), 2u);
  EXPECT_TRUE(result.Files[0].Success);
  EXPECT_FALSE(result.Files[1].Success);
  EXPECT_NE(result.Files[1].Message.find("Error in file format"), std::string::npos);
  EXPECT_LT(S.Channel[1].size(), 3u);
}

// Written data files are readable by the group and others under the usual umask 022.
TEST_F(DataFileConversion, OutputsGetTheModeTheUmaskLeaves) {
  const mode_t old = ::umask(022);
  const std::string binary = MakeBinaryInput();
  for (const auto output : {TConversionOutput::Ascii, TConversionOutput::CompressedAscii,
                            TConversionOutput::Kvx, TConversionOutput::CompressedKvx}) {
    SCOPED_TRACE(static_cast<int>(output));
    fs::remove_all(Out());
    TDataFileConversionState S;
    AddInput(S, binary, "Binary", 2, 2, false);
    const auto result = RunDataFileConversion(S, output, Out(), settings, prompt);
    ASSERT_TRUE(result.Completed) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    ASSERT_FALSE(result.Files[0].Outputs.empty());
    for (const auto& file : result.Files[0].Outputs) {
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
      EXPECT_EQ(st.st_mode & 0777, 0644u) << file;
    }
  }
  ::umask(old);
}

// An output whose name is that of its input is refused and the input stays as it was.
TEST_F(DataFileConversion, OutputThatWouldReplaceItsInputIsRefused) {
  const std::string name = In("run.DAT");
  const std::string bytes =
      marelog::testing::BinaryFileBytes({"header"}, 1, 2, kSamples, &BinaryValue);
  WriteFileBytes(name, bytes);
  TDataFileConversionState S;
  AddInput(S, name, "Binary", 1, 2, false);
  const auto result =
      RunDataFileConversion(S, TConversionOutput::Ascii, (dir / "in").string(), settings, prompt);
  EXPECT_FALSE(result.Completed);
  ASSERT_EQ(prompt.Count(TPromptKind::Error), 1);
  EXPECT_NE(prompt.Messages[0].find("would replace the input file"), std::string::npos);
  EXPECT_EQ(ReadFileBytes(name), bytes);

  // ASCII input copied into its own folder.
  const std::string ascii = MakeAsciiInput(false);
  const std::string asciiBytes = ReadFileBytes(ascii);
  TDataFileConversionState A;
  AddInput(A, ascii, "ASCII", 0, 2, false);
  EXPECT_FALSE(
      RunDataFileConversion(A, TConversionOutput::Ascii, (dir / "in").string(), settings, prompt)
          .Completed);
  EXPECT_EQ(ReadFileBytes(ascii), asciiBytes);

  // A zip member zipped again under its archive's own name.
  const std::string archive = In("pack.zip");
  MakeZipArchive(archive, {{"pack.txt", asciiBytes}});
  const std::string archiveBytes = ReadFileBytes(archive);
  TDataFileConversionState Z;
  AddInput(Z, archive + "\\pack.txt", "ASCII", 0, 2, false);
  EXPECT_FALSE(RunDataFileConversion(Z, TConversionOutput::CompressedAscii, (dir / "in").string(),
                                     settings, prompt)
                   .Completed);
  EXPECT_EQ(ReadFileBytes(archive), archiveBytes);
}

// Inputs whose outputs would take one name in the output folder: the run is refused before any
// file is written, naming the inputs; outputs of their own go ahead.
TEST_F(DataFileConversion, CollidingOutputsRefuseTheRun) {
  const std::string asciiBytes = PlainAsciiBytes(KnownSignals(2), false);
  const std::string archive = In("run.zip");
  MakeZipArchive(archive, {{"run.txt", asciiBytes}});
  const std::string plain = In("run.dat");
  WriteFileBytes(plain, asciiBytes);
  const std::string other = In("other.txt");
  WriteFileBytes(other, asciiBytes);
  TDataFileConversionState S;
  AddInput(S, archive, "ASCII", 0, 2, false);
  AddInput(S, plain, "ASCII", 0, 2, false);
  AddInput(S, other, "ASCII", 0, 2, false);
  for (const TConversionOutput out : {TConversionOutput::CompressedAscii, TConversionOutput::Kvx,
                                      TConversionOutput::CompressedKvx}) {
    prompt.Messages.clear();
    prompt.Kinds.clear();
    const auto result = RunDataFileConversion(S, out, Out(), settings, prompt);
    EXPECT_FALSE(result.Completed);
    EXPECT_TRUE(result.NotStarted);
    EXPECT_TRUE(result.Files.empty());
    ASSERT_EQ(prompt.Count(TPromptKind::Error), 1);
    EXPECT_NE(prompt.Messages[0].find(archive + " and " + plain), std::string::npos)
        << prompt.Messages[0];
    EXPECT_EQ(prompt.Messages[0].find(other), std::string::npos);
    EXPECT_FALSE(fs::exists(Out()));  // nothing touched, not even the folder
  }
  EXPECT_EQ(ConversionEndStatus(
                RunDataFileConversion(S, TConversionOutput::Kvx, Out(), settings, prompt)),
            "Conversion not started: outputs would replace each other");
  // To "ASCII" the archive gives run.txt and the plain file run.dat: no collision.
  EXPECT_EQ(ConversionOutputCollisions(S, TConversionOutput::Ascii, settings), "");
  // Names that differ only in letter case collide as well.
  TDataFileConversionState C;
  const std::string upper = In("RUN.txt");
  WriteFileBytes(upper, asciiBytes);
  AddInput(C, plain, "ASCII", 0, 2, false);
  AddInput(C, upper, "ASCII", 0, 2, false);
  EXPECT_NE(ConversionOutputCollisions(C, TConversionOutput::CompressedAscii, settings), "");
  EXPECT_EQ(ConversionOutputCollisions(C, TConversionOutput::Ascii, settings), "");
}

// A KVX set whose channels are stored at different rates cannot go into one ASCII file: the
// message says so instead of a write error.
TEST_F(DataFileConversion, ChannelsOfDifferentLengthsToAsciiSayWhy) {
  const fs::path fixture = marelog::testing::TestDataDir() / "kvx";
  for (const char* name : {"messung.dtx", "messung.d01", "messung.d02"})
    fs::copy_file(fixture / name, dir / "in" / name);
  TDataFileTestParameters P;
  std::int32_t gammaType = 0;
  ReadKVXHeader(In("messung.dtx"), P, gammaType, settings);
  TDataFileConversionState S;
  AddInput(S, In("messung.dtx"), "BinaerGWK16Bit", 0, P.TotalChanNo, false, P.Channel);
  const auto result = RunDataFileConversion(S, TConversionOutput::Ascii, Out(), settings, prompt);
  ASSERT_EQ(result.Files.size(), 1u);
  EXPECT_FALSE(result.Files[0].Success);
  const std::string& message = result.Files[0].Message;
  EXPECT_EQ(message.find("Error writing data"), std::string::npos) << message;
  EXPECT_NE(message.find("different numbers of samples (channel 1: 20, channel 2: 10)"),
            std::string::npos)
      << message;
  EXPECT_FALSE(fs::exists(Out("messung.DAT")));
}

// Inputs inside zip archives: a member is read through its copy; an archive stands for its first
// data file, and an archive without one is reported as such.
TEST_F(DataFileConversion, ZipInputs) {
  const std::string asciiBytes = PlainAsciiBytes(KnownSignals(2), false);
  const std::string archive = In("pack.zip");
  MakeZipArchive(archive, {{"notes.doc", "x"}, {"run1.txt", asciiBytes}});
  const std::string empty = In("empty.zip");
  MakeZipArchive(empty, {{"notes.doc", "x"}});

  TDataFileConversionState S;
  AddInput(S, archive + "\\run1.txt", "ASCII", 0, 2, false);
  AddInput(S, empty, "ASCII", 0, 2, false);
  const auto result = RunDataFileConversion(S, TConversionOutput::Kvx, Out(), settings, prompt);
  ASSERT_EQ(result.Files.size(), 2u);
  EXPECT_TRUE(result.Files[0].Success) << result.Files[0].Message;
  EXPECT_FALSE(result.Files[1].Success);
  EXPECT_NE(result.Files[1].Message.find("holds no data file"), std::string::npos);
  ExpectSignals(ReadBack(Out("run1.KVX"), 2, settings), 2, 3.0 / 32767);
  // The whole archive stands for the same member: alone it converts, together they collide.
  TDataFileConversionState A;
  AddInput(A, archive, "ASCII", 0, 2, false);
  ASSERT_TRUE(
      RunDataFileConversion(A, TConversionOutput::Kvx, Out("a"), settings, prompt).Completed);
  ExpectSignals(ReadBack(Out("a/run1.KVX"), 2, settings), 2, 3.0 / 32767);
  AddInput(S, archive, "ASCII", 0, 2, false);
  EXPECT_NE(ConversionOutputCollisions(S, TConversionOutput::Kvx, settings), "");

  // ASCII to ASCII of a whole archive extracts its members into the output folder.
  TDataFileConversionState W;
  AddInput(W, archive, "ASCII", 0, 2, false);
  ASSERT_TRUE(
      RunDataFileConversion(W, TConversionOutput::Ascii, Out("x"), settings, prompt).Completed);
  EXPECT_EQ(ReadFileBytes(Out("x/run1.txt")), asciiBytes);
  EXPECT_EQ(ReadFileBytes(Out("x/notes.doc")), "x");
}

TEST_F(DataFileConversion, NoFilesAndNoOutputFolder) {
  TDataFileConversionState none;
  const auto empty = RunDataFileConversion(none, TConversionOutput::Ascii, "", settings, prompt);
  EXPECT_TRUE(empty.Completed);
  EXPECT_EQ(ConversionEndStatus(empty), "Conversion Completed");

  TDataFileConversionState S;
  AddInput(S, MakeAsciiInput(false), "ASCII", 0, 2, false);
  AddInput(S, MakeBinaryInput(), "Binary", 2, 2, false);
  const auto result = RunDataFileConversion(S, TConversionOutput::Kvx, "", settings, prompt);
  EXPECT_FALSE(result.Completed);
  EXPECT_FALSE(result.RunMessage.empty());
  EXPECT_EQ(prompt.Count(TPromptKind::Error), 1);

  // A folder that cannot be made (a file stands in its way).
  WriteFileBytes(dir / "out", "a file");
  EXPECT_FALSE(RunDataFileConversion(S, TConversionOutput::Kvx, (dir / "out" / "sub").string(),
                                     settings, prompt)
                   .Completed);
}

// The time column of an ASCII input is not converted, and the window's table keeps its entry so
// that a second run does the same; short tables are completed.
TEST_F(DataFileConversion, TimeColumnAndShortTables) {
  TDataFileConversionState S;
  AddInput(S, MakeAsciiInput(true), "ASCII", 0, 3, true);
  ASSERT_TRUE(RunDataFileConversion(S, TConversionOutput::Ascii, Out(), settings, prompt)
                  .Completed);  // a copy
  ASSERT_TRUE(RunDataFileConversion(S, TConversionOutput::Kvx, Out(), settings, prompt).Completed);
  ASSERT_EQ(S.Channel[0].size(), 3u);
  EXPECT_EQ(S.Channel[0][0].ChannelNo, 1);
  ASSERT_TRUE(RunDataFileConversion(S, TConversionOutput::Kvx, Out(), settings, prompt).Completed);
  TDataFileTestParameters P;
  std::int32_t gammaType = 0;
  ReadKVXHeader(Out("timed.KVX"), P, gammaType, settings);
  ASSERT_EQ(P.Channel.size(), 2u);
  EXPECT_EQ(P.Channel[0].ChannelNo, 2);
  EXPECT_EQ(P.Channel[1].ChannelNo, 3);
  EXPECT_NEAR(P.TestSpecPar.WaveHeight, 0.1, 1e-12);
}

namespace {
// Waits (bounded) until the condition holds.
template <typename F>
::testing::AssertionResult WaitFor(F condition) {
  return marelog::testing::WaitUntil(condition, "the worker's awaited state");
}
}  // namespace

// The worker hands its messages to the owner and waits for the answer; a worker given up while it
// waits ends at once instead of waiting for an answer that will not come.
TEST_F(DataFileConversion, WorkerAsksItsOwnerAndEndsWhenGivenUp) {
  TDataFileConversionState S;
  AddInput(S, In("missing.txt"), "ASCII", 0, 2, false);
  AddInput(S, MakeAsciiInput(false), "ASCII", 0, 2, false);
  {
    auto worker = MakeWorker<TConversionWorker>(S, TConversionOutput::Kvx, Out(), settings);
    worker->Start();
    ASSERT_TRUE(WaitFor([&] { return worker->PendingQuestion().has_value(); }));
    const auto question = worker->PendingQuestion();
    EXPECT_NE(question->Message.find("missing.txt"), std::string::npos);
    EXPECT_EQ(question->Kind, TPromptKind::Error);
    EXPECT_FALSE(worker->IsFinished());  // the run waits for the answer
    worker->Answer(TPromptAnswer::OK);
    ASSERT_TRUE(WaitFor([&] { return worker->IsFinished(); }));
    TConversionRunResult result;
    TDataFileConversionState back;
    worker->PickResultsFromThread(result, back);
    worker->ResultsPicked.store(true);
    // The failed first file ends the run: the second is not converted.
    ASSERT_EQ(result.Files.size(), 1u);
    EXPECT_FALSE(result.Files[0].Success);
    EXPECT_FALSE(fs::exists(Out("plain.KVX")));
    EXPECT_EQ(back.FileNames, S.FileNames);
  }
  fs::remove_all(Out());
  {
    auto worker = MakeWorker<TConversionWorker>(S, TConversionOutput::Kvx, Out(), settings);
    worker->Start();
    ASSERT_TRUE(WaitFor([&] { return worker->PendingQuestion().has_value(); }));
    // Destroying the handle gives the worker up; it must not wait for the answer.
  }
  EXPECT_FALSE(fs::exists(Out("plain.KVX")));  // stopped before the second file
}
