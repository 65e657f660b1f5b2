/*
 * Stores and reads back wave gauge calibration projects and checks what the reader makes of whole,
 * cut, newer and older files. One fully filled project supplies the data for the save, overwrite
 * and truncation tests. Older layouts are produced by a small writer that takes a version and a
 * form, so the values put in can be compared with those the reader returns. A scripted prompt
 * answers in the user's place and records the messages, which lets the tests check both the
 * question asked and the effect of the answer.
 */
#include "calibration/calibration_project.h"

#include <gtest/gtest.h>

#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/extended80.h"
#include "types/number_text.h"
#include "types/text_project.h"

using namespace marelog::testing;

namespace {

// The counts belong together: 3 files with 2 channels each give 6 result rows, and 4 positions
// give 4 rows in the time matrices, the means and the variances. If one count changes, the others
// must follow.
TWaveGaugeCalibrationProject MeasuredProject() {
  TWaveGaugeCalibrationProject P;
  P.StoredProjectFileName = "/proj/cal.mgp";
  P.Source = 0;
  P.NoDataFiles = 3;
  P.DataFileNames = {"/data/a.dat", "/data/b.dat", "/data/c.dat"};
  P.BoardItems = {"No Boards Found"};
  P.BoardIndex = 0;
  P.InputTypeItems = {"Differential"};
  P.InputTypeIndex = 0;
  P.EditDataFiles = "3 files selected";
  P.EditNoHeadlines = "7";
  P.EditSampleFreq = "See Details";
  P.EditGaugeChannelNo = "1;2";
  P.EditNoPoints = "4";
  P.EditPolyOrder = "2";
  P.TimeStartTexts = {"0", "20", "40", "60"};
  P.TimeEndTexts = {"10", "30", "50", "70"};
  P.PositionTexts = {"0", "0.1", "0.2", "0.3"};
  P.FilesTestParameters.resize(3);
  for (int f = 0; f < 3; ++f) {
    P.FilesTestParameters[f].FileName = P.DataFileNames[f];
    P.FilesTestParameters[f].FormatDataFile = "ASCII";
    P.FilesTestParameters[f].TotalChanNo = 2;
  }
  P.HeadLineNo = {7, 7, 7};
  // The third rate differs from the other two, so a reader that repeated the first file's value
  // would fail the comparison.
  P.SampleFreq = {20, 20, 40};
  // Here a row is a file and a column a chosen channel, while the time matrices below have a row
  // per position and a column per file.
  P.GaugeChannelNo = {{1, 2}, {1, 2}, {1, 2}};
  P.PosTimeStart = {{0, 0, 0}, {20, 20, 20}, {40, 40, 40}, {60, 60, 60}};
  P.PosTimeEnd = {{10, 10, 10}, {30, 30, 30}, {50, 50, 50}, {70, 70, 70}};
  P.NoInputChannels = {16, 0, 8, 0};
  P.NumberOfChannels = 16;
  P.Reliabillity = {0, 1, 2, 0, 0, 0};
  P.MeanPos.assign(4, TDynamicVector{1, 2, 3, 4, 5, 6});
  // These are compared for exact equality after the round trip, so the binary form must keep every
  // bit of a double, small values included.
  P.VarPos.assign(4, TDynamicVector{1e-6, 2e-6, 3e-6, 4e-6, 5e-6, 6e-6});
  // Row r of the results is named by this vector and ChannelNoVec together: index 3 is channel 2
  // of b.dat, whose mean is 4 at each position.
  P.FileNameVector = {"/data/a.dat", "/data/a.dat", "/data/b.dat",
                      "/data/b.dat", "/data/c.dat", "/data/c.dat"};
  P.ChannelNoVec = {1, 2, 1, 2, 1, 2};
  P.OutputVisible = true;
  // A character outside ASCII makes the round trip cover the string encoding as well.
  P.DescriptionProjectTitle = "Title \u00e6";
  P.DescriptionDrawnBy = "Drawn";
  P.DescriptionTestDescription = "Remarks";
  return P;
}

// Leaves out StoredProjectFileName, because saving replaces it with the path saved to; the
// round-trip test checks that name by itself.
void ExpectSame(const TWaveGaugeCalibrationProject& a, const TWaveGaugeCalibrationProject& b) {
  EXPECT_EQ(a.Source, b.Source);
  EXPECT_EQ(a.DataFileNames, b.DataFileNames);
  EXPECT_EQ(a.BoardItems, b.BoardItems);
  EXPECT_EQ(a.InputTypeItems, b.InputTypeItems);
  EXPECT_EQ(a.EditDataFiles, b.EditDataFiles);
  EXPECT_EQ(a.EditSampleFreq, b.EditSampleFreq);
  EXPECT_EQ(a.EditGaugeChannelNo, b.EditGaugeChannelNo);
  EXPECT_EQ(a.EditNoPoints, b.EditNoPoints);
  EXPECT_EQ(a.EditPolyOrder, b.EditPolyOrder);
  EXPECT_EQ(a.TimeStartTexts, b.TimeStartTexts);
  EXPECT_EQ(a.TimeEndTexts, b.TimeEndTexts);
  EXPECT_EQ(a.PositionTexts, b.PositionTexts);
  // The size must be asserted, not just expected, because the next line reads element 2. A failed
  // assertion leaves only this helper, and the calling test goes on.
  ASSERT_EQ(a.FilesTestParameters.size(), b.FilesTestParameters.size());
  EXPECT_EQ(a.FilesTestParameters[2].FileName, b.FilesTestParameters[2].FileName);
  EXPECT_EQ(a.HeadLineNo, b.HeadLineNo);
  EXPECT_EQ(a.SampleFreq, b.SampleFreq);
  EXPECT_EQ(a.GaugeChannelNo, b.GaugeChannelNo);
  EXPECT_EQ(a.PosTimeStart, b.PosTimeStart);
  EXPECT_EQ(a.PosTimeEnd, b.PosTimeEnd);
  EXPECT_EQ(a.NoInputChannels, b.NoInputChannels);
  EXPECT_EQ(a.NumberOfChannels, b.NumberOfChannels);
  EXPECT_EQ(a.Reliabillity, b.Reliabillity);
  EXPECT_EQ(a.MeanPos, b.MeanPos);
  EXPECT_EQ(a.VarPos, b.VarPos);
  EXPECT_EQ(a.FileNameVector, b.FileNameVector);
  EXPECT_EQ(a.ChannelNoVec, b.ChannelNoVec);
  EXPECT_EQ(a.OutputVisible, b.OutputVisible);
  EXPECT_EQ(a.DescriptionProjectTitle, b.DescriptionProjectTitle);
  EXPECT_EQ(a.DescriptionDrawnBy, b.DescriptionDrawnBy);
  EXPECT_EQ(a.DescriptionTestDescription, b.DescriptionTestDescription);
}

TEST(CalibrationProject, SaveAndOpenGiveTheSameProject) {
  TempDir dir;
  const auto file = dir / "cal.mgp";
  TProjectFileState state;
  TScriptedPrompt prompt{TPromptAnswer::No};
  const TWaveGaugeCalibrationProject P = MeasuredProject();
  // The scripted answer is No, so an older-version question at this point would make the save
  // return false and end the test.
  ASSERT_TRUE(SaveWaveGaugeCalibrationProject(file, 0, P, state, prompt));
  EXPECT_DOUBLE_EQ(state.ProjectVersion, MarelogVersion);
  TWaveGaugeCalibrationProject Q;
  TProjectFileState read;
  ASSERT_EQ(OpenWaveGaugeCalibrationProject(file, 0, Q, read, prompt), TOpenProjectResult::Opened);
  // The name read back is the path given to the save, not the "/proj/cal.mgp" that P carried.
  EXPECT_EQ(Q.StoredProjectFileName, file.string());
  ExpectSame(P, Q);
  // Save and open share this prompt, so an empty list means that neither of them had anything to
  // say.
  EXPECT_TRUE(prompt.Messages.empty());

  // Saved again over itself: the same bytes.
  ASSERT_TRUE(SaveWaveGaugeCalibrationProject(file, 0, Q, read, prompt));
  // The second save used the state filled in by the open, so it counts as overwriting a file of
  // the current version. Comparing with P rather than Q also shows a value lost in the first pass.
  TWaveGaugeCalibrationProject R;
  ASSERT_EQ(OpenWaveGaugeCalibrationProject(file, 0, R, read, prompt), TOpenProjectResult::Opened);
  ExpectSame(P, R);
}

// Every cut of a valid project is refused with the format error, never a crash.
TEST(CalibrationProject, TruncationAtEveryOffsetIsAFormatError) {
  TMyFileStream s;
  // Header and content are written one after the other into memory, in the order the reader takes
  // them, so no file is needed for the many cuts.
  WriteProjectHeader(s, kWaveGaugeCalibrationProjectType, 0, "/p.mgp");
  WriteWaveGaugeCalibrationContent(s, MeasuredProject());
  const std::string bytes = s.Bytes();
  // Starts with empty input and stops one byte short of the whole project, because the complete
  // bytes would open.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    // Project, state and prompt are new for each cut; otherwise the message count and the close
    // flag could come from an earlier pass.
    TWaveGaugeCalibrationProject Q;
    TProjectFileState state;
    TScriptedPrompt prompt{TPromptAnswer::No};
    ASSERT_EQ(OpenWaveGaugeCalibrationProjectBytes(bytes.substr(0, n), 0, Q, state, prompt),
              TOpenProjectResult::Failed)
        << n;
    ASSERT_EQ(prompt.Messages.size(), 1u);
    // Finding the text at index 0 with the search limited to index 0 is a test for "begins with",
    // so details may follow the fixed words.
    EXPECT_EQ(prompt.Messages[0].rfind("Error in file format.", 0), 0u) << n;
    EXPECT_TRUE(state.CloseWithoutSave);
  }
}

TEST(CalibrationProject, ANewerFileThatFailsAsks) {
  TMyFileStream s;
  s.WriteAnsiString("Marelog3 Project");
  // The header is written by hand because the version has to differ from the program's own. The
  // number must stay above MarelogVersion, or the file no longer counts as newer and the question
  // is not asked.
  s.WriteExtended80(DoubleToExtended80(3.9));
  s.WriteString(kWaveGaugeCalibrationProjectType);
  s.WriteInteger(0);
  s.WriteString("/p.mgp");
  // The content ends after the source, so the read fails at the next field. In a file of the
  // current version this would be the plain format error; here it becomes a question.
  s.WriteInteger(0);
  for (TPromptAnswer answer : {TPromptAnswer::Yes, TPromptAnswer::No}) {
    TWaveGaugeCalibrationProject Q;
    TProjectFileState state;
    TScriptedPrompt prompt{TPromptAnswer::No};
    prompt.Answer = answer;
    const TOpenProjectResult r =
        OpenWaveGaugeCalibrationProjectBytes(s.Bytes(), 0, Q, state, prompt);
    ASSERT_EQ(prompt.Messages.size(), 1u);
    EXPECT_NE(prompt.Messages[0].find("newer version"), std::string::npos);
    // Yes keeps the fields read so far and reports a partial opening; No gives the same result as
    // a damaged file.
    EXPECT_EQ(r, answer == TPromptAnswer::Yes ? TOpenProjectResult::OpenedPartly
                                              : TOpenProjectResult::Failed);
  }
}

TEST(CalibrationProject, SavingOverAnOlderVersionAsks) {
  TempDir dir;
  const auto file = dir / "old.mgp";
  // The content is no project at all: the version named in the question comes from the state, not
  // from the bytes on disk.
  WriteFileBytes(file, "older");
  TProjectFileState state;
  state.ProjectVersion = 3.8;
  TScriptedPrompt prompt{TPromptAnswer::No};
  EXPECT_FALSE(SaveWaveGaugeCalibrationProject(file, 0, MeasuredProject(), state, prompt));
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("saved with version 3.8 of Marelog"), std::string::npos);
  // Declining must leave the existing file byte for byte as it was.
  EXPECT_EQ(ReadFileBytes(file), "older");
}

// A writer of the older layouts, binary (8-bit strings and 10-byte reals below 3.8) or text.
class TOldWriter {
 public:
  TOldWriter(double v, bool text) : v_(v), text_(text) {}
  void Header() {
    if (text_) {
      t_.WriteLine("Marelog3 Project");
      t_.WriteLine("Version: " + FloatToStrGeneral(v_));
      t_.WriteLine(kWaveGaugeCalibrationProjectType);
      TextWriteInteger(t_, 0);
    } else {
      // These two items have the same binary form in every version, since a reader must know the
      // version before it can tell which string and real layout follows.
      b_.WriteAnsiString("Marelog3 Project");
      b_.WriteExtended80(DoubleToExtended80(v_));
      Str(kWaveGaugeCalibrationProjectType);
      b_.WriteInteger(0);
    }
    // From 2.67 on the stored project name follows the header. All versions used below have it,
    // and the rebase callback receives it as its first argument.
    if (v_ >= 2.67) Str("/old/cal.mgp");
  }
  // The border is inclusive: 3.8 already uses the newer string form, while 2.95 and 2.7 use the
  // 8-bit one. The text form has no such split.
  void Str(const std::string& s) {
    if (text_)
      TextWriteString(t_, s);
    else if (v_ >= 3.8)
      b_.WriteString(s);
    else
      b_.WriteAnsiString(s);
  }
  void Int(std::int32_t i) { text_ ? TextWriteInteger(t_, i) : b_.WriteInteger(i); }
  // Array lengths take 64 bits in the binary form, but plain integers take 32. Using Int for a
  // length written this way would shift everything after it by four bytes.
  void Count(std::size_t n) {
    text_ ? TextWriteInteger(t_, static_cast<std::int32_t>(n))
          : b_.WriteInt64(static_cast<std::int64_t>(n));
  }
  void Real(double d) {
    if (text_)
      TextWriteExtended(t_, d);
    else if (v_ >= 3.8)
      b_.WriteExtended(d);
    else
      b_.WriteExtended80(DoubleToExtended80(d));
  }
  void Bool(bool x) { text_ ? TextWriteBoolean(t_, x) : b_.WriteBoolean(x); }
  void Strs(const std::vector<std::string>& a) {
    Count(a.size());
    for (const auto& s : a) Str(s);
  }
  void Ints(const std::vector<std::int32_t>& a) {
    Count(a.size());
    for (auto i : a) Int(i);
  }
  void Reals(const std::vector<double>& a) {
    Count(a.size());
    for (auto d : a) Real(d);
  }
  std::string Bytes() const { return text_ ? t_.Bytes() : b_.Bytes(); }

 private:
  double v_;
  bool text_;
  TMyFileStream b_;
  TTextFile t_;
};

// A project of 3.834 or older: one data file, two positions, the old per-file arrays.
std::string OldProject(double v, bool text) {
  // The order of the calls below is the file layout. Nothing in it is tagged, so a call left out
  // or moved makes the reader take later values for the wrong fields.
  TOldWriter w(v, text);
  w.Header();
  w.Int(0);  // source
  w.Int(1);  // files
  w.Str("/old/a.dat");
  // The list lengths of the board and input type items are plain 32-bit integers, unlike the
  // arrays further down that go through Count. The -1 after each is the index of an empty list.
  w.Int(0);  // board items
  w.Int(-1);
  w.Int(0);  // input types
  w.Int(-1);
  w.Str("/old/a.dat");
  w.Str("7");
  w.Str("20");
  w.Str("0");  // position 1 times
  w.Str("10");
  w.Str("20");  // position 2 times
  w.Str("30");
  // Only the second position is stored; the first has no entry, and the test expects the reader to
  // supply "0.0" for it.
  w.Str("0.15");  // position 2
  // From here on each array has one entry per data file. The reader gathers the entries with the
  // same index into one FilesTestParameters record.
  w.Strs({"ASCII"});
  w.Strs({""});
  w.Ints({7});
  // There is no helper for arrays of booleans, so the length and the single value are written
  // separately.
  w.Count(1);  // first column is time, per file
  w.Bool(true);
  w.Count(0);      // the file's channel table: empty
  w.Reals({20});   // sample frequency
  w.Reals({0.5});  // water depth
  w.Ints({3});     // channel count
  // Four arrays over the files: start and end of position 1, then start and end of position 2.
  // They become PosTimeStart {{0}, {20}} and PosTimeEnd {{10}, {30}}, with the position as the
  // row.
  w.Reals({0});
  w.Reals({10});
  w.Reals({20});
  w.Reals({30});
  w.Reals({});  // not used
  w.Int(16);
  // The second and fourth channel counts exist only above 2.97. A 3.8 file thus reads as 16, 5, 8,
  // 6 and a 2.95 file as 16, 0, 8, 0.
  if (v > 2.97) w.Int(5);
  w.Int(8);
  if (v > 2.97) w.Int(6);
  w.Int(16);
  return w.Bytes();
}

TEST(CalibrationProject, OlderProjectsOpenWithTwoPositions) {
  struct Case {
    double v;
    bool text;
    std::array<std::int32_t, 4> counts;
  };
  // Each version runs in both forms, on either side of two borders: the string and real layout at
  // 3.8 and the extra channel counts above 2.97.
  const Case cases[] = {{3.8, false, {16, 5, 8, 6}},  {3.8, true, {16, 5, 8, 6}},
                        {2.95, false, {16, 0, 8, 0}}, {2.95, true, {16, 0, 8, 0}},
                        {2.7, false, {16, 0, 8, 0}},  {2.7, true, {16, 0, 8, 0}}};
  for (const Case& c : cases) {
    TWaveGaugeCalibrationProject Q;
    TProjectFileState state;
    TScriptedPrompt prompt{TPromptAnswer::No};
    // Dropping the first four characters removes "/old", so "/old/a.dat" becomes "/new/a.dat". The
    // check inside shows that the stored project name reaches the callback.
    const auto rebase = [](const std::string& stored, const std::string& name) {
      EXPECT_EQ(stored, "/old/cal.mgp");
      return "/new" + name.substr(4);
    };
    ASSERT_EQ(OpenWaveGaugeCalibrationProjectBytes(OldProject(c.v, c.text), c.text ? 1 : 0, Q,
                                                   state, prompt, rebase),
              TOpenProjectResult::Opened)
        << c.v << (prompt.Messages.empty() ? "" : prompt.Messages[0]);
    EXPECT_DOUBLE_EQ(state.ProjectVersion, c.v);
    EXPECT_EQ(Q.DataFileNames, (TDynamicVectorString{"/new/a.dat"}));
    // With a single data file the edit holds its name, and that text has to be rebased along with
    // the list.
    EXPECT_EQ(Q.EditDataFiles, "/new/a.dat");
    EXPECT_EQ(Q.PositionTexts, (std::vector<std::string>{"0.0", "0.15"}));
    EXPECT_EQ(Q.TimeStartTexts, (std::vector<std::string>{"0", "20"}));
    EXPECT_EQ(Q.PosTimeStart, (TDynamicMatrix{{0}, {20}}));
    EXPECT_EQ(Q.PosTimeEnd, (TDynamicMatrix{{10}, {30}}));
    // No means are stored in these versions, yet there is one empty row per position, so code that
    // indexes by position finds a row.
    EXPECT_EQ(Q.MeanPos, (TDynamicMatrix{{}, {}}));
    EXPECT_FALSE(Q.HasResults);
    EXPECT_EQ(Q.NoInputChannels, c.counts) << c.v;
    ASSERT_EQ(Q.FilesTestParameters.size(), 1u);
    const TDataFileTestParameters& fp = Q.FilesTestParameters[0];
    EXPECT_EQ(fp.FileName, "/new/a.dat");
    EXPECT_EQ(fp.FormatDataFile, "ASCII");
    EXPECT_EQ(fp.ExtendedFileFormatInfo, "ASCII");
    // The total comes from the separate channel count array, as the file's channel table was
    // written empty.
    EXPECT_EQ(fp.TotalChanNo, 3);
    EXPECT_TRUE(fp.FirstColumnTime);
    EXPECT_EQ(fp.HeadLineNo, 7);
    EXPECT_DOUBLE_EQ(fp.SampleFreq, 20);
    EXPECT_DOUBLE_EQ(fp.TestSpecPar.WaterDepth, 0.5);
  }
}

}  // namespace
