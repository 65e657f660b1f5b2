/*
 * Saves conversion projects and opens them again, in the binary form (format 0) and the text form
 * (format 1), and checks what survives and what is refused. The input comes from two sources:
 * TwoFiles fills a state that goes through the current writer, while OldProject puts together the
 * bytes of older versions by hand. A scripted prompt gives the answers and records the messages,
 * so a test can tell a silent success from one that asked the user something.
 */
#include "datafiles/conversion_project.h"

#include <gtest/gtest.h>

#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/extended80.h"

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

namespace {

// The two inputs differ on purpose: the first has its test values set, the second keeps -1, 0 and
// empty texts, so set and unset values both pass through the forms. NoDataFiles must be set before
// SizeConversionVectors, which takes the length of the per-file vectors from it.
TDataFileConversionState TwoFiles() {
  TDataFileConversionState S;
  S.ParameterToConvertIndex = 0;
  S.DataFileFormatOutIndex = 3;
  S.EditDataFilesText = "2 files selected";
  S.EditOutputFolderText = "/data/Output/";
  S.FileNames = {"/data/a.kvx", "/data/pack.zip\\b.dat"};
  S.NoDataFiles = 2;
  SizeConversionVectors(S);
  S.FormatDataFile = {"BinaerGWK16Bit", "ASCII"};
  S.HeadLineNo = {0, 14};
  S.TotalChanNo = {2, 3};
  S.FirstColumnTime = {0, 1};
  // 1/3 has no finite binary or decimal form, so it shows whether a form loses digits.
  S.SampleFreq = {40.0, 1.0 / 3.0};
  ChannelRecord c;
  c.ChannelNo = 4;
  c.ChannelName = "Gauge \xc3\xa9";  // a non-ASCII name survives both forms
  c.Range = 32768;
  c.RangeVolt = 2.5;
  c.CalibFunction = "0.5*X+1";
  c.ZeroVolt = 0.125;
  c.XCoord = 1.5;
  c.YCoord = -2.0;
  S.Channel = {{c, c}, {c}};
  S.Spectrum = {3, -1};
  S.SpreadingDist = {1, -1};
  S.GammaDataType = {2, 0};
  S.Gamma = {0.05, 3.3};
  S.WaveHeight = {0.12, 0.0};
  S.WavePeriod = {1.8, 0.0};
  S.Direction = {15.0, 0.0};
  S.Spreading = {20.0, 0.0};
  S.WaterDepth = {0.6, 0.0};
  S.WaterDepthRef = {0.7, 0.0};
  S.WAF = {1.1, 0.0};
  S.ModelScale = {30.0, 1.0};
  S.ProjectTitle = {"Breakwater", ""};
  S.TestDescription = {"Run 7", ""};
  return S;
}

// The binary form must return reals bit for bit in value, hence tolerance 0; the text form may
// differ by a relative 1e-14, which for a ModelScale of 30 allows 3e-13. A stored 0 has to come
// back as exactly 0 in both.
void ExpectSameStored(const TDataFileConversionState& a, const TDataFileConversionState& b,
                      bool textForm) {
  EXPECT_EQ(a.ParameterToConvertIndex, b.ParameterToConvertIndex);
  EXPECT_EQ(a.DataFileFormatOutIndex, b.DataFileFormatOutIndex);
  EXPECT_EQ(a.EditDataFilesText, b.EditDataFilesText);
  EXPECT_EQ(a.EditOutputFolderText, b.EditOutputFolderText);
  EXPECT_EQ(a.NoDataFiles, b.NoDataFiles);
  EXPECT_EQ(a.FileNames, b.FileNames);
  EXPECT_EQ(a.FormatDataFile, b.FormatDataFile);
  EXPECT_EQ(a.HeadLineNo, b.HeadLineNo);
  EXPECT_EQ(a.TotalChanNo, b.TotalChanNo);
  EXPECT_EQ(a.FirstColumnTime, b.FirstColumnTime);
  EXPECT_EQ(a.Spectrum, b.Spectrum);
  EXPECT_EQ(a.SpreadingDist, b.SpreadingDist);
  EXPECT_EQ(a.GammaDataType, b.GammaDataType);
  EXPECT_EQ(a.ProjectTitle, b.ProjectTitle);
  EXPECT_EQ(a.TestDescription, b.TestDescription);
  // The text form keeps reals to its 23-character field.
  const double tol = textForm ? 1e-14 : 0.0;
  using TMember = TDynamicVector TDataFileConversionState::*;
  for (const TMember v :
       {TMember{&TDataFileConversionState::SampleFreq}, &TDataFileConversionState::Gamma,
        &TDataFileConversionState::WaveHeight, &TDataFileConversionState::WAF,
        &TDataFileConversionState::ModelScale, &TDataFileConversionState::WaterDepthRef}) {
    // ASSERT rather than EXPECT, because the loop indexes both vectors by the length of the first.
    // It leaves this helper only; the calling test goes on.
    ASSERT_EQ((a.*v).size(), (b.*v).size());
    for (std::size_t i = 0; i < (a.*v).size(); ++i) {
      EXPECT_NEAR((a.*v)[i], (b.*v)[i], tol * std::abs((a.*v)[i]));
    }
  }
  ASSERT_EQ(a.Channel.size(), b.Channel.size());
  for (std::size_t i = 0; i < a.Channel.size(); ++i) {
    ASSERT_EQ(a.Channel[i].size(), b.Channel[i].size());
    for (std::size_t k = 0; k < a.Channel[i].size(); ++k) {
      EXPECT_EQ(a.Channel[i][k].ChannelName, b.Channel[i][k].ChannelName);
      EXPECT_EQ(a.Channel[i][k].CalibFunction, b.Channel[i][k].CalibFunction);
      EXPECT_EQ(a.Channel[i][k].ChannelNo, b.Channel[i][k].ChannelNo);
      EXPECT_NEAR(a.Channel[i][k].RangeVolt, b.Channel[i][k].RangeVolt, 1e-14);
    }
  }
}

// A project of an older version, built by hand from the layout of that version: 8-bit texts and
// 10-byte reals before 3.8, the older channel layouts, and only the rows the version has.
std::string OldProject(double version, bool gammaRow) {
  TMyFileStream s;
  // Decides the width of texts and reals for the whole body. Version 3.8 itself already takes the
  // newer forms.
  const bool old = version < 3.8;
  auto str = [&](const std::string& v) {
    if (old) {
      s.WriteAnsiString(v);
    } else {
      s.WriteString(v);
    }
  };
  auto ext = [&](double v) {
    if (old) {
      s.WriteExtended80(DoubleToExtended80(v));
    } else {
      s.WriteExtended(v);
    }
  };
  // Arrays are a 64-bit count followed by the elements, whose width again depends on the version
  // through ext.
  auto extArray = [&](const TDynamicVector& v) {
    s.WriteInt64(static_cast<std::int64_t>(v.size()));
    for (double x : v) ext(x);
  };
  auto strArray = [&](const TDynamicVectorString& v) {
    s.WriteInt64(static_cast<std::int64_t>(v.size()));
    for (const auto& x : v) str(x);
  };
  // Signature and version are written in the 8-bit and 10-byte forms whatever the version is,
  // since a reader learns the version only from here.
  s.WriteAnsiString("Marelog3 Project");
  s.WriteExtended80(DoubleToExtended80(version));
  str("Data File Conversion");
  s.WriteInteger(0);
  if (version >= 2.67) str("/old/project.mlg");
  s.WriteInteger(0);  // row 1
  s.WriteInteger(1);  // row 2
  str("/old/run.dat");
  s.WriteInteger(2);
  str("/old/run.dat");
  str("/old/Output/");
  strArray({"ASCII"});
  s.WriteArrayOfInteger({9});
  s.WriteArrayOfBoolean({1});
  // Row 10: one channel.
  s.WriteInt64(1);
  s.WriteInteger(2);
  str("Probe");
  s.WriteInteger(2048);
  // The channel record changes in steps. At 2.7 it holds the factor 0.25, which the reader turns
  // into the function "0.25*X"; at 3.6 it holds a function but no voltage range; from 3.721 the
  // range 5.0 stands before the function.
  if (version < 2.78) {
    ext(0.25);  // calibration factor
  } else {
    if (version >= 3.721) ext(5.0);
    str("2*X");
  }
  ext(0.0);
  ext(1.0);
  ext(2.0);
  // Two further fields come with different versions: 3.6 writes the integer but not the real, 3.8
  // and 3.9 write both.
  if (version >= 2.78) {
    if (version >= 3.666) ext(0.5);
    if (version >= 3.53) s.WriteInteger(0);
  }
  extArray({25.0});
  extArray({0.45});
  if (version >= 3.67) {
    s.WriteArrayOfInteger({2});
    s.WriteArrayOfInteger({1});
    // The caller must pass gammaRow in step with the version, true only above 3.8. Otherwise the
    // rows after it shift by one array and the reader misinterprets them.
    if (gammaRow) s.WriteArrayOfInteger({1});
    extArray({3.3});
    extArray({0.1});
    extArray({1.5});
    extArray({10.0});
    extArray({25.0});
    extArray({0.5});
    extArray({1.2});
    extArray({40.0});
    strArray({"Title"});
    strArray({"Description"});
  }
  // The channel count comes last and is 3 although row 10 describes one channel; the test expects
  // both numbers back unchanged.
  s.WriteArrayOfInteger({3});
  return s.Bytes();
}

}  // namespace

TEST(DataFileConversionProject, BinaryAndTextFormsReadBack) {
  TempDir dir;
  for (const std::int32_t format : {0, 1}) {
    SCOPED_TRACE(format);
    const auto file = dir / ("p" + std::to_string(format) + ".mlg");
    const TDataFileConversionState S = TwoFiles();
    TProjectFileState state;
    TScriptedPrompt prompt{TPromptAnswer::Yes};
    ASSERT_TRUE(SaveDataFileConversionProject(file, format, S, state, prompt));
    EXPECT_EQ(state.ProjectVersion, MarelogVersion);
    // The type is detected from the file alone, without being told the format, so this also covers
    // the header of both forms.
    EXPECT_EQ(DetectProjectFormatAndType(file).ProjectType, "Data File Conversion");
    TDataFileConversionState back;
    TProjectFileState openState;
    ASSERT_EQ(OpenDataFileConversionProject(file, format, back, openState, prompt),
              TOpenProjectResult::Opened);
    EXPECT_EQ(openState.ProjectVersion, MarelogVersion);
    ExpectSameStored(S, back, format != 0);
    // The prompt would have answered Yes to a question; an empty list proves that neither the save
    // nor the open asked one.
    EXPECT_TRUE(prompt.Messages.empty());
  }
}

// With a single input the writer stores EditDataFilesText in place of FileNames[0]. Here the name
// of the member first.dat is therefore dropped and the whole archive comes back as the input.
TEST(DataFileConversionProject, OneFileStoresTheEditText) {
  TDataFileConversionState S;
  S.NoDataFiles = 1;
  S.FileNames = {"/d/pack.zip\\first.dat"};
  S.EditDataFilesText = "/d/pack.zip";
  SizeConversionVectors(S);
  TMyFileStream s;
  WriteDataFileConversionBody(s, S);
  // Writing leaves the position at the end of the stream, so it has to go back to the start before
  // the body is read.
  s.SetPosition(0);
  TDataFileConversionState back;
  ReadDataFileConversionBody(s, back, MarelogVersion);
  EXPECT_EQ(back.FileNames, TDynamicVectorString{"/d/pack.zip"});
}

TEST(DataFileConversionProject, OldVersionsTakeTheirDefaults) {
  TempDir dir;
  struct TCase {
    double version;
    bool gammaRow;
    bool testRows;
    std::int32_t gammaType;
    std::string calib;
    double rangeVolt;
  };
  // The versions lie on both sides of the layout limits: 2.7 below 2.78, 3.6 below 3.67, 3.8
  // exactly at the limit of the GammaDataType row, which appears only above it, and 3.9 past them.
  // A missing GammaDataType row reads as 0, unlike Spectrum and SpreadingDist, which read as -1.
  const TCase cases[] = {
      {2.7, false, false, 0, "0.25*X", 10.0},  // oldest channel layout, no test rows
      {3.6, false, false, 0, "2*X", 10.0},     // no test rows
      {3.8, false, true, 0, "2*X", 5.0},       // no GammaDataType row
      {3.9, true, true, 1, "2*X", 5.0},        // every row
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    const auto file = dir / "old.mlg";
    WriteFileBytes(file, OldProject(c.version, c.gammaRow));
    TDataFileConversionState S;
    TProjectFileState state;
    TScriptedPrompt prompt{TPromptAnswer::Yes};
    ASSERT_EQ(OpenDataFileConversionProject(file, 0, S, state, prompt), TOpenProjectResult::Opened)
        << (prompt.Messages.empty() ? "" : prompt.Messages[0]);
    EXPECT_DOUBLE_EQ(state.ProjectVersion, c.version);
    ASSERT_EQ(S.NoDataFiles, 1);
    EXPECT_EQ(S.FileNames[0], "/old/run.dat");
    EXPECT_EQ(S.DataFileFormatOutIndex, 2);
    EXPECT_EQ(S.HeadLineNo[0], 9);
    EXPECT_EQ(S.SampleFreq[0], 25.0);
    EXPECT_EQ(S.WaterDepth[0], 0.45);
    EXPECT_EQ(S.TotalChanNo[0], 3);
    ASSERT_EQ(S.Channel[0].size(), 1u);
    EXPECT_EQ(S.Channel[0][0].CalibFunction, c.calib);
    EXPECT_EQ(S.Channel[0][0].RangeVolt, c.rangeVolt);
    EXPECT_EQ(S.GammaDataType[0], c.gammaType);
    if (c.testRows) {
      EXPECT_EQ(S.Spectrum[0], 2);
      EXPECT_EQ(S.ModelScale[0], 40.0);
      EXPECT_EQ(S.ProjectTitle[0], "Title");
    } else {
      EXPECT_EQ(S.Spectrum[0], -1);
      EXPECT_EQ(S.SpreadingDist[0], -1);
      EXPECT_EQ(S.Gamma[0], 0.0);
      EXPECT_EQ(S.ModelScale[0], 1.0);
      EXPECT_EQ(S.ProjectTitle[0], "");
    }
  }
}

TEST(DataFileConversionProject, BrokenAndNewerFiles) {
  TempDir dir;
  const auto file = dir / "p.mlg";
  TProjectFileState state;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  ASSERT_TRUE(SaveDataFileConversionProject(file, 0, TwoFiles(), state, prompt));
  std::string bytes = ReadFileBytes(file);
  // Seven bytes short, the stream ends before the body is complete, while signature and version
  // stay readable. The version is the current one, so the open fails without offering to keep
  // anything.
  WriteFileBytes(file, bytes.substr(0, bytes.size() - 7));
  TDataFileConversionState S;
  TProjectFileState openState;
  EXPECT_EQ(OpenDataFileConversionProject(file, 0, S, openState, prompt),
            TOpenProjectResult::Failed);
  EXPECT_TRUE(openState.CloseWithoutSave);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], ProjectFormatErrorMessage());

  // A per-file array shorter than the file count is a format error, not a later crash.
  TDataFileConversionState bad = TwoFiles();
  bad.HeadLineNo.pop_back();
  // HeadLineNo now has one entry for two files, which the writer rejects with an exception instead
  // of storing a project it could not read back.
  EXPECT_THROW(SaveDataFileConversionProject(file, 0, bad, state, prompt), EMarelogError);

  // A newer file that fails: Yes keeps what was read.
  std::string newer = OldProject(3.9, true);
  const TExtended80 v = DoubleToExtended80(9.5);
  // The version follows the signature text, which takes 8 bytes of length and 16 characters, so it
  // starts at byte 24. Ten bytes replace ten bytes and nothing behind them moves; the body keeps
  // the 3.9 layout under the version number 9.5.
  newer.replace(8 + 16, v.Bytes.size(), reinterpret_cast<const char*>(v.Bytes.data()),
                v.Bytes.size());
  WriteFileBytes(file, newer.substr(0, newer.size() - 20));
  // The prompt still holds the message of the first failure, which would spoil the count below.
  prompt.Messages.clear();
  TProjectFileState newState;
  EXPECT_EQ(OpenDataFileConversionProject(file, 0, S, newState, prompt),
            TOpenProjectResult::OpenedPartly);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("newer version"), std::string::npos);
  // The cut takes bytes from the end, so the file name near the start had been read before the
  // failure and is kept.
  EXPECT_EQ(S.FileNames, TDynamicVectorString{"/old/run.dat"});
}

// A project whose channel count no data file can have is a format error at once: the run would
// otherwise size a channel table to it.
TEST(DataFileConversionProject, ChannelCountOutOfRangeIsAFormatError) {
  TempDir dir;
  for (const std::int32_t format : {0, 1}) {
    for (const std::int32_t count : {INT32_MAX, -1}) {
      SCOPED_TRACE(std::to_string(format) + " " + std::to_string(count));
      const auto file = dir / "p.mlg";
      TDataFileConversionState S = TwoFiles();
      // The writer stores the count unchecked, so the save succeeds and the refusal has to come
      // from the reader. One value is far too large, the other negative.
      S.TotalChanNo[1] = count;
      TProjectFileState state;
      TScriptedPrompt prompt{TPromptAnswer::Yes};
      ASSERT_TRUE(SaveDataFileConversionProject(file, format, S, state, prompt));
      TDataFileConversionState back;
      TProjectFileState openState;
      EXPECT_EQ(OpenDataFileConversionProject(file, format, back, openState, prompt),
                TOpenProjectResult::Failed);
      ASSERT_EQ(prompt.Messages.size(), 1u);
    }
  }
  TMyFileStream s;
  TDataFileConversionState S = TwoFiles();
  // The first value above the permitted range. The body is read directly here, since the message
  // of the exception is examined and the open would turn it into a prompt.
  S.TotalChanNo[0] = kMaxDataFileChannels + 1;
  WriteDataFileConversionBody(s, S);
  s.SetPosition(0);
  TDataFileConversionState back;
  try {
    ReadDataFileConversionBody(s, back, MarelogVersion);
    // Reached only when the read returned normally, which would otherwise let the test pass
    // unnoticed.
    ADD_FAILURE() << "no format error";
  } catch (const EFileFormatError& e) {
    EXPECT_NE(std::string(e.what()).find("channel count out of range"), std::string::npos);
  }
}

TEST(DataFileConversionProject, OverwriteQuestionForOlderFile) {
  TempDir dir;
  const auto file = dir / "p.mlg";
  WriteFileBytes(file, OldProject(3.6, false));
  const std::string before = ReadFileBytes(file);
  TProjectFileState state;
  // Puts the window in the position of having opened the 3.6 file; the question names this
  // version.
  state.ProjectVersion = 3.6;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  prompt.Answer = TPromptAnswer::No;
  EXPECT_FALSE(SaveDataFileConversionProject(file, 1, TwoFiles(), state, prompt));
  // Comparing the bytes shows that the refusal came before anything was written to the file,
  // although the save asked for the text form.
  EXPECT_EQ(ReadFileBytes(file), before);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("version 3.6 of Marelog"), std::string::npos);
}
