/*
 * Checks that directional projects survive being saved and opened, and that projects of older
 * versions still open. SampleProject builds a filled state that the current writer saves and the
 * reader must give back; the same state feeds the tests of header bytes, truncation, failed saves
 * and stored fixtures. For old projects, WriteOldProject sends one sequence of fields through a
 * TOldSink, which gives it binary or text form, and ReadOld passes the bytes to the reader under
 * test. The order of calls in WriteOldProject is itself the old file layout, so it has to stay in
 * step with the reader.
 */
#include "analysis/directional/directional_project.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/errors.h"
#include "types/extended80.h"
#include "types/number_text.h"
#include "types/text_project.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// A rebase callback that leaves the name argument as it is, for tests in which the data files have
// not moved.
const TRebaseFileName kNoRebase = [](const std::string&, const std::string&, std::string&) {};

// A window state with two files; results as the case asks.
TDirectionalProject SampleProject(bool bdm, bool mlm) {
  // The stored fixtures are compared with the bytes of exactly this state, so a changed value here
  // that reaches the section also needs new fixture files.
  TDirectionalProject p;
  TDirectionalInputs& in = p.Inputs;
  in.NoDataFiles = 2;
  in.FileNames = {"/data/a.txt", "/data/b.txt"};
  in.EditDataFiles = "2 files selected";
  in.EditNoHeadlines = "1";
  in.EditSampleFreq = "See Details";
  in.EditWaterDepth = "0.5";
  in.EditLengthScale = "1";
  in.EditPointsToSkipStart = "0";
  in.EditPointsToSkipEnd = "-1";
  for (const std::string& n : in.FileNames) {
    TDataFileTestParameters h;
    h.FileName = n;
    h.FormatDataFile = "ASCII";
    h.SampleFreq = 10;
    in.FilesTestParameters.push_back(h);
  }
  in.HeadLineNo = {1, 1};
  in.SampleFreq = {10, 20};
  in.WaterDepth = {0.5, 0.5};
  in.LengthScale = {1, 1};
  in.PointsToSkipStart = {0, 0};
  in.PointsToSkipEnd = {-1, -1};
  // Two files with three gauges each. Just the last gauge of the second file gets values of its
  // own, so a reader that swaps the file and gauge indexes, or stops early, does not find "0.05*X"
  // at [1][2].
  in.WaveGaugeSetup.assign(2, WaveGaugeRecordArray(3));
  in.WaveGaugeSetup[1][2].XCoord = 0.75;
  in.WaveGaugeSetup[1][2].CalibFunction = "0.05*X";
  in.ProjectInfoTitle = {"T1", "T2"};
  in.ProjectInfoDrawnBy = {"me", ""};
  in.ProjectInfoDate = {"1. Jan 2026", "1. Jan 2026"};
  in.ProjectInfoRemarks = {"", "r"};
  in.ProjectInfoSampleTime = {"10:00", "11:00"};
  p.Options.OverlapDefault = 0.5;
  p.Options.SystemDefault = 5;
  p.Options.DoBDMAnalysisDefault = bdm;
  p.Options.DoMLMAnalysisDefault = mlm;
  p.Options.ReflectionLineY2Default = 2.5;
  p.BDM.Shown = bdm;
  p.MLM.Shown = mlm;
  // One result kind is enough to size both record arrays to two. With neither they stay empty,
  // which the header test relies on when it expects two zero counts.
  if (bdm || mlm) {
    p.InputArray.resize(2);
    p.InputArray[1].WaterDepth = 0.5;
    p.InputArray[1].MLM_Range = p.Options.MLM_RangeDefault;
    p.OutputArray.resize(2);
    // BDM values go mainly into record 0 and MLM values into record 1, so the two groups cannot be
    // taken for each other when they are read back.
    p.OutputArray[0].SuccesfullBDM = bdm;
    p.OutputArray[0].BDM_Hm0_I = 0.123;
    p.OutputArray[0].Series3DSpectraBDMArray = {{1, 2}, {3, 4}};
    p.OutputArray[1].SuccesfullMLM = mlm;
    p.OutputArray[1].MLM_teta_I1 = 33.0;
    p.OutputArray[1].CommentsMLM = "fine";
  }
  p.BDM.Page = 2;
  p.BDM.GraphType = 3;
  p.BDM.Level = 1;
  p.BDM.SeriesActive[12] = false;
  p.BDM.Target = {{0.1f, 1.0f}, {0.2f, 2.0f}};
  p.BDM.TargetSpreading = {{30.0f, 0.5f}};
  p.BDM.SortColumn = 4;
  p.BDM.SortColumnAscDesc = 1;
  p.BDM.SelectedFile = 1;
  p.MLM.GraphType = 2;
  p.MLM.SeriesActive[3] = false;
  p.MLM.Target = {{0.3f, 3.0f}};
  p.MLM.SelectedFile = 1;
  p.HideReflectedBDM = kShowReflected;
  return p;
}

// Gives the section without the project header. The header holds the project's own path, which
// differs between temporary directories, so comparisons of whole states use these bytes.
std::string BodyBytes(const TDirectionalProject& p) {
  TMyFileStream s;
  WriteDirectionalProjectBody(s, p);
  return s.Bytes();
}

// Runs the four combinations of BDM and MLM results, each in its own temporary directory, because
// the section holds different blocks for each.
TEST(DirectionalProject, SaveThenOpenGivesTheSameState) {
  struct TCase {
    const char* Name;
    bool BDM, MLM;
  };
  for (const TCase& c : {TCase{"with results", true, true}, TCase{"without", false, false},
                         TCase{"BDM only", true, false}, TCase{"MLM only", false, true}}) {
    TempDir dir;
    const auto file = dir / "p.mgp";
    const TDirectionalProject saved = SampleProject(c.BDM, c.MLM);
    TProjectFileState state;
    TScriptedPrompt prompt{TPromptAnswer::Yes};
    ASSERT_TRUE(SaveDirectionalProject(file, 0, saved, state, prompt)) << c.Name;
    // A successful save also moves the state to the current version.
    EXPECT_EQ(state.ProjectVersion, MarelogVersion);
    TDirectionalProject opened;
    TProjectFileState openState;
    ASSERT_EQ(OpenDirectionalProject(file, 0, openState, prompt, kNoRebase, 0, opened),
              TOpenProjectResult::Opened)
        << c.Name;
    // The prompt would answer Yes to any question and let the work go on, so the empty list is
    // what proves that neither saving nor opening asked anything.
    EXPECT_TRUE(prompt.Messages.empty()) << c.Name;
    // Everything the section holds is written again byte for byte.
    EXPECT_EQ(BodyBytes(opened), BodyBytes(saved)) << c.Name;
    // Equal bytes cannot reveal a field that the writer leaves out, since it would be absent from
    // both sides. These checks compare values in memory instead.
    EXPECT_EQ(opened.Inputs.FileNames, saved.Inputs.FileNames);
    EXPECT_EQ(opened.Inputs.EditSampleFreq, "See Details");
    EXPECT_EQ(opened.Options.OverlapDefault, 0.5);
    EXPECT_EQ(opened.Options.ReflectionLineY2Default, 2.5);
    EXPECT_EQ(opened.BDM.Shown, c.BDM);
    EXPECT_EQ(opened.MLM.Shown, c.MLM);
    // The condition groups as (BDM or MLM) ? 2 : 0, so a single result kind already expects two
    // records.
    EXPECT_EQ(opened.OutputArray.size(), c.BDM || c.MLM ? 2u : 0u);
    EXPECT_EQ(opened.Inputs.WaveGaugeSetup[1][2].CalibFunction, "0.05*X");
    if (c.BDM) {
      EXPECT_EQ(opened.OutputArray[0].Series3DSpectraBDMArray,
                saved.OutputArray[0].Series3DSpectraBDMArray);
      EXPECT_EQ(opened.BDM.Target, saved.BDM.Target);
      EXPECT_FALSE(opened.BDM.SeriesActive[12]);
      EXPECT_EQ(opened.BDM.SelectedFile, 1);
      EXPECT_EQ(opened.HideReflectedBDM, kShowReflected);
    }
    if (c.MLM) {
      EXPECT_EQ(opened.OutputArray[1].CommentsMLM, "fine");
      EXPECT_FALSE(opened.MLM.SeriesActive[3]);
      EXPECT_EQ(opened.MLM.SelectedFile, 1);
    }
  }
}

// Builds the expected header from literal bytes and small local helpers rather than the stream
// class, so an error shared by the project's writer and reader still shows.
TEST(DirectionalProject, HeaderBytesAsMadeByHand) {
  TempDir dir;
  const auto file = dir / "h.mgp";
  TProjectFileState state;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  ASSERT_TRUE(SaveDirectionalProject(file, 7, SampleProject(false, false), state, prompt));
  // Valid for ASCII text alone: each character becomes its own byte followed by a zero byte, which
  // is UTF-16 with the low byte first.
  auto utf16 = [](const std::string& ascii) {
    std::string out;
    for (char ch : ascii) out += std::string{ch, '\0'};
    return out;
  };
  // Eight bytes, lowest first: count(16) is 0x10 followed by seven zero bytes.
  auto count = [](std::int64_t n) {
    std::string out(8, '\0');
    for (int k = 0; k < 8; ++k) out[k] = static_cast<char>((n >> (8 * k)) & 0xFF);
    return out;
  };
  const std::string name = file.string();
  std::string golden = count(16) + "Marelog3 Project";
  // The explicit length 10 is needed because the literal holds zero bytes, at which a plain C
  // string would end. Read from the high end, 0x4000 is the exponent field for 2^1 and 0xF73B...
  // the mantissa, about 1.9315, and 2 * 1.9315 = 3.863.
  golden += std::string("\x00\x08\xac\x1c\x5a\x64\x3b\xf7\x00\x40", 10);  // 3.863, 80 bits
  // The count is in characters, not bytes: 16 characters take 32 bytes here, while the single-byte
  // text above takes 16 for the same count.
  golden += count(16) + utf16("3D Wave Analysis");
  // The 7 passed as second argument to SaveDirectionalProject, as an Int32 with the low byte
  // first.
  golden += std::string("\x07\x00\x00\x00", 4);
  golden += count(static_cast<std::int64_t>(name.size())) + utf16(name);
  const std::string bytes = ReadFileBytes(file);
  ASSERT_GE(bytes.size(), golden.size());
  // Compares the leading part alone, as the section follows directly after the project's file
  // name.
  EXPECT_EQ(bytes.substr(0, golden.size()), golden);
  // Without results the two record arrays are the Int32 count 0 each.
  EXPECT_EQ(bytes.substr(golden.size(), 8), std::string(8, '\0'));
}

// Cuts the file at each offset from the start of the section to one byte short of the end. Since
// the last cut must fail too, the reader has to need the final byte, and no shorter file may pass
// as a complete project.
TEST(DirectionalProject, TruncationAtEveryOffsetIsAFormatError) {
  TempDir dir;
  const auto file = dir / "t.mgp";
  TProjectFileState state;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  ASSERT_TRUE(SaveDirectionalProject(file, 0, SampleProject(true, true), state, prompt));
  const std::string bytes = ReadFileBytes(file);
  TMyFileStream headerStream(bytes);
  const TProjectHeader h = ReadProjectHeader(headerStream);
  // Reading the header once finds where the section starts, which depends on the length of the
  // temporary path.
  const std::int64_t bodyStart = headerStream.Position();
  for (std::size_t cut = static_cast<std::size_t>(bodyStart); cut < bytes.size(); ++cut) {
    TMyFileStream s(bytes.substr(0, cut));
    // The section reader starts at the current position, so the header is skipped here; its
    // version and stored file name are passed as arguments instead.
    s.SetPosition(bodyStart);
    TDirectionalProject p;
    EXPECT_THROW(
        ReadDirectionalProjectBody(s, h.Version, h.ProjectFileName, file.string(), kNoRebase, 0, p),
        EFileFormatError)
        << "cut at " << cut;
  }
  // Through the window's entry: the message, CloseWithoutSave, and nothing of the file applied.
  WriteFileBytes(dir / "cut.mgp", bytes.substr(0, bytes.size() / 2));
  TDirectionalProject window;
  // A marker value in the receiving state. If the reader filled this object before it met the end
  // of the file, the marker would be overwritten.
  window.Inputs.EditDataFiles = "untouched";
  TProjectFileState openState;
  TScriptedPrompt answers{TPromptAnswer::Yes};
  EXPECT_EQ(OpenDirectionalProject(dir / "cut.mgp", 0, openState, answers, kNoRebase, 0, window),
            TOpenProjectResult::Failed);
  ASSERT_EQ(answers.Messages.size(), 1u);
  // rfind with start position 0 can match at the beginning only, so this tests a prefix and leaves
  // the rest of the message free.
  EXPECT_EQ(answers.Messages[0].rfind("Error in file format.", 0), 0u);
  EXPECT_TRUE(openState.CloseWithoutSave);
  EXPECT_EQ(window.Inputs.EditDataFiles, "untouched");
  EXPECT_EQ(window.Inputs.NoDataFiles, 0);
}

TEST(DirectionalProject, ACountBeyondTheFileIsRefusedBeforeAllocation) {
  // Without results the section begins with two Int32 zeros, which puts the file count at offset
  // 8. With results the record arrays would come first and the offset used below would be wrong.
  TDirectionalProject p = SampleProject(false, false);
  TMyFileStream s;
  WriteDirectionalProjectBody(s, p);
  std::string bytes = s.Bytes();
  // The file count (after the two Int32 zeros) becomes 2^31 - 1.
  bytes.replace(8, 4, std::string("\xff\xff\xff\x7f", 4));
  TMyFileStream r(bytes);
  TDirectionalProject out;
  // The type of exception matters: an attempt to allocate for 2^31 - 1 files would end in an
  // allocation error or a long run, not in EFileFormatError.
  EXPECT_THROW(ReadDirectionalProjectBody(r, MarelogVersion, "", "", kNoRebase, 0, out),
               EFileFormatError);
}

// One prompt serves all three saves, and its message count is checked at the end. The total of 1
// therefore also shows that the first two asked nothing: the first had version 3.7 but no existing
// file, the second an existing file but version 0.0.
TEST(DirectionalProject, AFailedSaveKeepsTheOldProjectAndIsReported) {
  TempDir dir;
  TProjectFileState state;
  state.ProjectVersion = 3.7;
  TScriptedPrompt prompt{TPromptAnswer::Yes};
  // The directory "missing" is not created, so the file cannot be written. The error reaches the
  // caller as an exception, and the state must keep its old version because nothing was saved.
  EXPECT_THROW(SaveDirectionalProject(dir / "missing" / "p.mgp", 0, SampleProject(true, false),
                                      state, prompt),
               EFileIOError);
  EXPECT_EQ(state.ProjectVersion, 3.7);
  // An existing project with a ".tmp" sibling: the new project replaces it, the sibling stays.
  const auto file = dir / "p.mgp";
  WriteFileBytes(file, "old");
  WriteFileBytes(dir / "p.mgp.tmp", "other");
  // Together with an existing file, version 3.7 would bring up the question about the older
  // version, as the last step shows. Resetting it keeps this step free of a message.
  state.ProjectVersion = 0.0;
  ASSERT_TRUE(SaveDirectionalProject(file, 0, SampleProject(true, false), state, prompt));
  EXPECT_NE(ReadFileBytes(file), "old");
  EXPECT_EQ(ReadFileBytes(dir / "p.mgp.tmp"), "other");
  // Saving over an older project asks once; No leaves the file as it was.
  WriteFileBytes(file, "older");
  // The successful save above changed the version in the state, so the older one is set again to
  // bring up the question.
  state.ProjectVersion = 3.7;
  prompt.Answer = TPromptAnswer::No;
  EXPECT_FALSE(SaveDirectionalProject(file, 0, SampleProject(true, false), state, prompt));
  EXPECT_EQ(ReadFileBytes(file), "older");
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].rfind("The existing file is saved with version 3.7", 0), 0u);
}

// ---- Old projects ----

// A writer of projects of version 3.2 and below, in either form, for the tests.
class TOldSink {
 public:
  // Sinks are held and deleted through a pointer to this base class, so the destructor has to be
  // virtual.
  virtual ~TOldSink() = default;
  virtual void Integer(std::int32_t) = 0;
  virtual void Boolean(bool) = 0;
  virtual void Real(double) = 0;
  virtual void Single(float) = 0;
  virtual void String(const std::string&) = 0;
  // Separate from Integer because the forms differ: in binary an array count takes an Int64, while
  // Integer writes an Int32. Using the wrong one shifts every later field of a binary project.
  virtual void Count(std::int64_t) = 0;  // of an array
  virtual std::string Bytes() = 0;
  void Strings(const std::vector<std::string>& v) {
    Count(static_cast<std::int64_t>(v.size()));
    for (const auto& t : v) String(t);
  }
  void Integers(const std::vector<std::int32_t>& v) {
    Count(static_cast<std::int64_t>(v.size()));
    for (auto x : v) IntegerElement(x);
  }
  void Booleans(const std::vector<bool>& v) {
    Count(static_cast<std::int64_t>(v.size()));
    for (bool b : v) BooleanElement(b);
  }
  void Reals(const std::vector<double>& v) {
    Count(static_cast<std::int64_t>(v.size()));
    for (double x : v) Real(x);
  }
  // Each row carries its own length after the count of rows, so rows may differ in length and an
  // empty matrix is just the count 0.
  void RealMatrix(const TDynamicMatrix& m) {
    Count(static_cast<std::int64_t>(m.size()));
    for (const auto& r : m) Reals(r);
  }
  void SingleMatrix(const TDynamicMatrixSingle& m) {
    Count(static_cast<std::int64_t>(m.size()));
    for (const auto& r : m) {
      Count(static_cast<std::int64_t>(r.size()));
      for (float x : r) SingleElement(x);
    }
  }
  void Single3D(const TDynamic3DMatrixSingle& m) {
    Count(static_cast<std::int64_t>(m.size()));
    for (const auto& x : m) SingleMatrix(x);
  }
  // Array elements pass through these hooks so that a form could store them differently from
  // single values. Both sinks below keep the defaults, so an element looks the same as a lone
  // value.
  virtual void IntegerElement(std::int32_t x) { Integer(x); }
  virtual void BooleanElement(bool b) { Boolean(b); }
  virtual void SingleElement(float x) { Single(x); }
  virtual void Header(double v, bool storesName) = 0;
};

class TBinarySink : public TOldSink {
 public:
  void Integer(std::int32_t x) override { s.WriteInteger(x); }
  void Boolean(bool b) override { s.WriteBoolean(b); }
  // Widening a double to 80 bits loses nothing, which lets the tests compare values such as 1.002
  // and 0.6 exactly after reading.
  void Real(double x) override { s.WriteExtended80(DoubleToExtended80(x)); }
  void Single(float x) override { s.WriteSingle(x); }
  void String(const std::string& t) override { s.WriteAnsiString(t); }
  void Count(std::int64_t n) override { s.WriteInt64(n); }
  std::string Bytes() override { return s.Bytes(); }
  // The Int32 after the title is 0 here and the corresponding text line is "1", the same numbers
  // that ReadOld passes as the form of the file.
  void Header(double v, bool storesName) override {
    s.WriteAnsiString("Marelog3 Project");
    s.WriteExtended80(DoubleToExtended80(v));
    s.WriteAnsiString("3D Wave Analysis");
    s.WriteInteger(0);
    if (storesName) s.WriteAnsiString("/old/dir/p.mgp");
  }
  TMyFileStream s;
};

class TTextSink : public TOldSink {
 public:
  void Integer(std::int32_t x) override { TextWriteInteger(f, x); }
  void Boolean(bool b) override { TextWriteBoolean(f, b); }
  void Real(double x) override { TextWriteExtended(f, x); }
  void Single(float x) override { TextWriteSingle(f, x); }
  void String(const std::string& t) override { TextWriteString(f, t); }
  // Text has no separate width for array counts, so the count is narrowed to an Int32 and written
  // like any other integer. The counts in these tests are far below that limit.
  void Count(std::int64_t n) override { TextWriteInteger(f, static_cast<std::int32_t>(n)); }
  std::string Bytes() override { return f.Bytes(); }
  void Header(double v, bool storesName) override {
    f.WriteLine("Marelog3 Project");
    // The version travels as decimal text, so it must parse back to the same double for the exact
    // comparison in ReadOld to hold.
    f.WriteLine("Version: " + FloatToStrGeneral(v));
    f.WriteLine("3D Wave Analysis");
    f.WriteLine("1");
    if (storesName) f.WriteLine("/old/dir/p.mgp");
  }
  TTextFile f;
};

// The flags decide both the stored booleans and which result blocks follow them, so a case stays
// consistent with its own file. The defaults give a project with both kinds of result switched on.
struct TOldCase {
  double Version = 2.7;
  bool Text = false;
  bool BDMShownFlag = true;
  bool DoBDM = true, DoMLM = true, MLMShown = true;
};

// One old BDM table: caption row and two rows per file; file b's incident Hm0 is "ERR".
void WriteTable(TOldSink& w, double v, const std::vector<std::string>& stored, bool withSize) {
  // Below 2.57 a table has 15 columns and joins file and direction in the first cell, as in "a.dat
  // - Incident". From 2.57 it has 18: the direction gets its own column, eps is split in two and
  // wave power is added.
  const bool old = v < 2.57;
  std::vector<std::string> captions = old ? std::vector<std::string>{"File name",
                                                                     "Amp. refl. coef.",
                                                                     "Hm0",
                                                                     "Tp",
                                                                     "T-1,0",
                                                                     "T0,1",
                                                                     "T0,2",
                                                                     "eps",
                                                                     "Dir. - L1",
                                                                     "Dir. - L2",
                                                                     "Dir. - L3",
                                                                     "Spreading - L1",
                                                                     "Spreading - L2",
                                                                     "Spreading - L3",
                                                                     "Comments"}
                                          : std::vector<std::string>{"File name",
                                                                     "Dir.",
                                                                     "Amp. refl. coef.",
                                                                     "Hm0",
                                                                     "Tp",
                                                                     "T-1,0",
                                                                     "T0,1",
                                                                     "T0,2",
                                                                     "eps4 (Broadness Factor)",
                                                                     "eps2 (Narrowness Par.)",
                                                                     "Wave power",
                                                                     "Dir. - L1",
                                                                     "Dir. - L2",
                                                                     "Dir. - L3",
                                                                     "Spreading - L1",
                                                                     "Spreading - L2",
                                                                     "Spreading - L3",
                                                                     "Comments"};
  // The 4 counts the data rows, two files times two directions, and leaves out the caption row.
  // Without this size the caller has to have written the same two numbers earlier.
  if (withSize) {
    w.Integer(4);
    w.Integer(static_cast<std::int32_t>(captions.size()));
  }
  for (const auto& c : captions) w.String(c);
  for (std::size_t f = 0; f < 2; ++f) {
    for (const char* kind : {"Incident", "Reflected"}) {
      const std::string hm0 = f == 1 && std::string(kind) == "Incident" ? "ERR" : "0.1";
      const std::string base = f == 0 ? "a.dat" : "b.dat";
      if (old) {
        w.String(base + " - " + kind);
        // Fourteen cells, one for each caption after the first. A wrong number would shift the
        // rest of the file, as cells carry no column mark.
        for (const std::string& c :
             {std::string("0.3"), hm0, std::string("1.5"), std::string("1.4"), std::string("1.2"),
              std::string("1.1"), std::string("0.6"), std::string("30"), std::string("31"),
              std::string("31"), std::string("20"), std::string("21"),
              std::string("25.40 (s = 3.20)"), std::string("ok")})
          w.String(c);
      } else {
        w.String(stored[f]);
        // Seventeen cells after the name. The one reading "25.40 (s = 3.20)" holds two numbers,
        // which the test expects back separately as 25.4 and 3.2.
        for (const std::string& c :
             {std::string(kind), std::string("0.3"), hm0, std::string("1.5"), std::string("1.4"),
              std::string("1.2"), std::string("1.1"), std::string("0.6"), std::string("0.4"),
              std::string("7"), std::string("30"), std::string("31"), std::string("31"),
              std::string("20"), std::string("21"), std::string("25.40 (s = 3.20)"),
              std::string("ok")})
          w.String(c);
      }
    }
  }
}

// Writes the fields in file order, with each version test adding or dropping what that version
// holds. No field carries a tag, so one too many or too few makes the reader misread what follows.
std::string WriteOldProject(const TOldCase& c) {
  std::unique_ptr<TOldSink> sink;
  if (c.Text)
    sink = std::make_unique<TTextSink>();
  else
    sink = std::make_unique<TBinarySink>();
  TOldSink& w = *sink;
  const double v = c.Version;
  // The project's own path is stored from 2.67 on. Without it the reader cannot tell that the
  // project was moved, so names from below 2.67 are expected unchanged.
  w.Header(v, v >= 2.67);
  const std::vector<std::string> stored = {"/old/dir/a.dat", "/old/dir/b.dat"};
  w.Integer(2);
  for (const auto& n : stored) w.String(n);
  // Seven strings without a count in front, unlike the arrays that follow.
  for (const char* t : {"2 files selected", "0", "20", "0.5", "1", "0", "0"}) w.String(t);
  w.Strings({"ASCII", "Binaer"});
  w.Strings({"", ""});
  w.Integers({0, 0});
  w.Booleans({false, true});
  for (int f = 0; f < 2; ++f) w.Count(0);  // empty channel tables
  w.Reals({20, 20});
  w.Reals({0.5, 0.6});
  w.Reals({1, 1});
  w.Integers({0, 10});
  w.Integers({0, 0});
  for (int k = 0; k < 4; ++k) w.Strings({"x", "y"});
  w.Integers({4, 4});
  // Gauge arrays: two sets of three gauges.
  w.Integer(2);
  for (int set = 0; set < 2; ++set) {
    // Gauge counts go through Integer, not Count, so they take four bytes in the binary form.
    w.Integer(3);
    for (int g = 0; g < 3; ++g) {
      w.Integer(g + 1);
      w.Real(0.1 * g);
      w.Real(0.2 * g);
      // From 2.78 the calibration is a formula. Below that it is a plain factor, and the test
      // expects 0.05 to be read as "0.05*X".
      if (v >= 2.78)
        w.String("2*X");
      else
        w.Real(0.05);
    }
  }
  w.Integer(2);  // system
  if (v >= 2.943)
    for (double b : {10.0, 170.0, 190.0, 350.0}) w.Real(b);
  w.Boolean(true);  // band-pass
  w.Boolean(c.DoBDM);
  w.Boolean(c.DoMLM);
  if (v >= 2.71) {
    w.Boolean(false);
    w.Real(25.0);
  }
  if (v >= 2.98) w.Real(1025.0);
  w.Boolean(true);
  w.Integer(1);
  w.Integer(0);
  for (bool b : {true, false, true, false}) w.Boolean(b);
  w.Integer(0);
  w.Integer(1);
  for (double x : {0.4, 0.04, 2.5, 0.6}) w.Real(x);
  w.Integer(256);
  if (v >= 2.67) w.Boolean(false);
  w.Real(0.1);
  w.Real(0.25);
  w.Integer(36);
  w.Real(5.0);
  if (v >= 2.68) w.Integer(9);
  w.Integer(9);
  w.Real(1.002);
  if (v >= 2.68) w.Integer(9);
  for (int k = 0; k < 3; ++k) w.Integer(9);
  w.RealMatrix({{0, 3, 0}, {1, 50, 0}, {0, 1, 0}});
  w.Integer(2);  // weight
  w.Reals({0.05, 0.06});
  w.Reals({2.0, 2.5});
  // Per-file values from 2.67 on. For the second file the test expects 13 and 512; below 2.67 it
  // expects 0 and 256, the latter equal to the block length written among the options.
  if (v >= 2.67) {
    w.Integers({12, 13});
    w.Integers({256, 512});
  }
  w.Boolean(c.BDMShownFlag);
  // Below 2.61 the block follows whenever BDM was done, whatever the shown flag says; from 2.61 on
  // the flag must be set as well.
  if (c.DoBDM && (v < 2.61 || c.BDMShownFlag)) {
    w.Integer(2);
    w.Integer(2);
    w.String("a.dat");
    w.String("b.dat");
    w.Integer(1);
    w.Integer(1);
    w.String("3D spectrum");
    w.Integer(0);
    w.Integer(1);
    w.String("Rose");
    w.Integer(1);
    const int states = v >= 3.06 ? 20 : 19;
    // With 19 states this switches off k = 15, with 20 states k = 16. The others are on, including
    // the first state of 9, so reading 9 as off proves that the later one was used.
    for (int k = 0; k < states; ++k) w.Boolean(k != states - 4);  // the second state of 9: off
    w.Integer(1);
    w.Single(0.5f);
    w.Single(1.5f);
    if (v >= 3.06) {
      w.Integer(1);
      w.Single(30.0f);
      w.Single(1.0f);
    }
    // The size of the first table, written ahead of it. That is why the first WriteTable call
    // below passes false, while the second table brings its own size.
    w.Integer(4);
    w.Integer(v < 2.57 ? 15 : 18);
    w.Integers({1, 2});
    // An exact comparison on purpose: the additional array belongs to 2.67 itself, and 2.671 must
    // be read without it.
    if (v == 2.67) w.Integers({2, 1});
    w.Integer(3);
    w.Integer(1);
    WriteTable(w, v, stored, false);
    WriteTable(w, v, stored, true);
    w.String("Hide &Incident");
    w.String("Show &Reflected");
    w.Single3D({{{1, 2}}, {{3, 4}}});
    // Each array is filled with its own position k for the first file and k + 100 for the second,
    // so a value read back tells which array it came from.
    const int arrays = 13 + (v >= 3.05 ? 1 : 0) + (v < 2.68 ? 2 : 0);
    for (int k = 0; k < arrays; ++k)
      w.SingleMatrix({{static_cast<float>(k)}, {static_cast<float>(k + 100)}});
  }
  w.Boolean(c.MLMShown);
  // This block exists from 2.68 on and needs both flags. The flag before it is written for all
  // versions, even where no block can follow.
  if (c.DoMLM && v >= 2.68 && c.MLMShown) {
    w.Integer(1);
    w.Integer(2);
    w.String("a.dat");
    w.String("b.dat");
    w.Integer(0);
    w.Integer(0);
    w.Integer(2);
    // The third of six states is off, and the test looks for it at SeriesActive[3].
    for (int k = 0; k < 6; ++k) w.Boolean(k != 2);
    w.Integer(0);
    w.Integer(4);
    w.Integer(18);
    w.Integers({0, 2});
    w.Integer(-1);
    w.Integer(0);
    WriteTable(w, v, stored, false);
    WriteTable(w, v, stored, true);
    w.String("Show &Incident");
    w.String("Hide &Reflected");
    for (int k = 0; k < 5; ++k) w.SingleMatrix({{7.0f}, {8.0f}});
  }
  return w.Bytes();
}

// Acts only if the stored project path is the old one and the name lies in the old directory.
// "/old/dir/" has 9 characters, so "/old/dir/b.dat" becomes "/new/dir/" plus "b.dat".
TRebaseFileName MovedProject() {
  return [](const std::string& stored, const std::string&, std::string& name) {
    if (stored == "/old/dir/p.mgp" && name.rfind("/old/dir/", 0) == 0)
      name = "/new/dir/" + name.substr(9);
  };
}

// Writes the case, reads it back as a project that now lies in /new/dir, and returns the result
// for further checks.
TDirectionalProject ReadOld(const TOldCase& c) {
  TDirectionalProject p;
  // Old projects do not hold this value or the next one, so what is set here has to survive the
  // reading; the test looks for 7.0 and 3 afterwards.
  p.Options.ReflectionLineX2Default = 7.0;  // the window's value at opening
  p.Options.MLM_NumberOfParametersDefault = 3;
  TProjectFileState state;
  ReadOldDirectionalProject(WriteOldProject(c), c.Text ? 1 : 0, "/new/dir/p.mgp", MovedProject(), 0,
                            p, state);
  // At 2.55 and below nothing is read, so the version in the state is checked for later ones
  // alone.
  if (c.Version > 2.55) {
    EXPECT_EQ(state.ProjectVersion, c.Version);
  }
  return p;
}

TEST(DirectionalOldProject, EveryVersionInBothForms) {
  // The versions lie on both sides of the gates: 2.56 is below the table change at 2.57, 2.67 has
  // the stored path but no MLM block, 2.7 has that block but not the fields of 2.71, and 3.0 is
  // past the gates at 2.943 and 2.98.
  for (double v : {2.56, 2.6, 2.67, 2.7, 3.0}) {
    for (bool text : {false, true}) {
      SCOPED_TRACE(std::string(text ? "text " : "binary ") + FloatToStrGeneral(v));
      TOldCase c;
      c.Version = v;
      c.Text = text;
      const TDirectionalProject p = ReadOld(c);
      const TDirectionalInputs& in = p.Inputs;
      ASSERT_EQ(in.NoDataFiles, 2);
      // Names are re-based from 2.67 on only.
      EXPECT_EQ(in.FileNames[1], v >= 2.67 ? "/new/dir/b.dat" : "/old/dir/b.dat");
      EXPECT_EQ(in.FilesTestParameters[1].ExtendedFileFormatInfo, "Binaer");
      EXPECT_EQ(in.FilesTestParameters[0].ExtendedFileFormatInfo, "ASCII");
      EXPECT_TRUE(in.FilesTestParameters[1].FirstColumnTime);
      EXPECT_EQ(in.WaterDepth[1], 0.6);
      EXPECT_EQ(in.PointsToSkipStart[1], 10);
      EXPECT_EQ(in.WaveGaugeSetup[1][2].CalibFunction, v >= 2.78 ? "2*X" : "0.05*X");
      EXPECT_EQ(in.WaveGaugeSetup[1][2].GaugeType, 0);
      const TDirectionalOptions& o = p.Options;
      EXPECT_EQ(o.SystemDefault, 2);
      EXPECT_EQ(o.CustomIncLowerBoundDefault, v >= 2.943 ? 10.0 : 0.0);  // gate 2.943
      EXPECT_EQ(o.DensityDefault, v >= 2.98 ? 1025.0 : 1000.0);
      EXPECT_EQ(o.DownSamplingFrequencyDefault, v >= 2.71 ? 25.0 : 40.0);
      EXPECT_EQ(o.DataNoInFFTBlockDefault, 256);
      EXPECT_EQ(o.OverlapDefault, 0.25);
      EXPECT_EQ(o.MLM_PerturbationValueDefault, 1.002);
      EXPECT_EQ(o.WeightDefault, 2);
      EXPECT_EQ(o.ReflectionLineX2Default, 7.0);
      EXPECT_EQ(o.MLM_NumberOfParametersDefault, 3);
      EXPECT_FALSE(o.MLM_AutomaticRangesDefault);
      // The BDM block: tables as stored, records rebuilt from their cells.
      ASSERT_TRUE(p.BDM.Shown);
      ASSERT_EQ(p.OutputArray.size(), 2u);
      // Two files with an incident and a reflected row each, so index 2 is the incident row of the
      // second file.
      EXPECT_EQ(p.BDMTemp.Rows.size(), 4u);
      // The caption must equal the name in the file list, so re-basing has to reach the table too,
      // and at 2.56 the short "b.dat - Incident" has to be turned into the full name.
      EXPECT_EQ(p.BDMTemp.Rows[2].Caption, in.FileNames[1]);
      EXPECT_EQ(p.BDMTemp.Rows[2].SubItems[0], "Incident");
      EXPECT_TRUE(p.OutputArray[0].SuccesfullBDM);
      EXPECT_FALSE(p.OutputArray[1].SuccesfullBDM);  // its "ERR" cell
      EXPECT_DOUBLE_EQ(p.OutputArray[0].BDM_Hm0_I, 0.1);
      EXPECT_DOUBLE_EQ(p.OutputArray[0].BDM_sigma_I3, 25.4);
      EXPECT_DOUBLE_EQ(p.OutputArray[0].BDM_SI3, 3.2);
      // A failed file still gets the values of its readable cells; the "ERR" in one cell does not
      // empty the record.
      EXPECT_DOUBLE_EQ(p.OutputArray[1].BDM_Tp_I, 1.5);
      EXPECT_EQ(p.OutputArray[1].ReliabillityBDM, 2);
      EXPECT_FALSE(p.BDM.SeriesActive[9]);  // the second stored state wins
      EXPECT_EQ(p.BDM.Target.size(), 1u);
      EXPECT_EQ(p.BDM.TargetSpreading.size(), v >= 3.06 ? 1u : 0u);
      EXPECT_EQ(p.HideReflectedBDM, "Show &Reflected");
      EXPECT_EQ(p.OutputArray[1].Series3DSpectraBDMArray, (TDynamicMatrixSingle{{3, 4}}));
      // Below 2.68 the second of each doubled level-2 array is kept.
      const float incL2 = p.OutputArray[0].SeriesMainDirectionIncidentLevel2BDMArray.at(0);
      // The value is the position of the array in the file. At 2.6 the doubled array lies at
      // positions 4 and 5 and 5 is expected; at 2.7 it lies at 4 alone.
      const float base = v >= 3.05 ? 5.0f : 4.0f;
      EXPECT_EQ(incL2, v < 2.68 ? base + 1.0f : base);
      // The MLM block from 2.68 on.
      if (v >= 2.68) {
        ASSERT_TRUE(p.MLM.Shown);
        // The MLM table has "ERR" in the same cell as the BDM table, yet this flag is expected to
        // be true, so the two kinds do not share that rule.
        EXPECT_TRUE(p.OutputArray[1].SuccesfullMLM);
        EXPECT_EQ(p.OutputArray[1].ReliabillityMLM, 2);
        EXPECT_EQ(p.OutputArray[1].SeriesSpreadingIncidentLevel3MLMArray,
                  (TDynamicVectorSingle{8.0f}));
        EXPECT_FALSE(p.MLM.SeriesActive[3]);
        EXPECT_EQ(p.HideIncidentMLM, "Show &Incident");
      } else {
        EXPECT_FALSE(p.OutputArray[1].SuccesfullMLM);
      }
      // Input records rebuilt: never equal to those of a new run.
      ASSERT_EQ(p.InputArray.size(), 2u);
      EXPECT_EQ(p.InputArray[1].MarelogResultVersion, 0.0);
      EXPECT_EQ(p.InputArray[1].FileSize, 0);
      EXPECT_EQ(p.InputArray[1].FormatDataFile, "Binaer");
      EXPECT_EQ(p.OutputArray[1].CutOffTopBound, 2.5);
      EXPECT_EQ(p.OutputArray[1].SubSeriesNo, v >= 2.67 ? 13 : 0);
      EXPECT_EQ(p.OutputArray[1].DataNoInFFTBlock, v >= 2.67 ? 512 : 256);
    }
  }
}

TEST(DirectionalOldProject, GateEdgeCases) {
  // 2.6 reads the BDM block with its flag off; 2.7 skips it.
  TOldCase c26;
  c26.Version = 2.6;
  c26.BDMShownFlag = false;
  EXPECT_EQ(ReadOld(c26).BDMTemp.Rows.size(), 4u);
  TOldCase c27;
  c27.Version = 2.7;
  c27.BDMShownFlag = false;
  const TDirectionalProject p27 = ReadOld(c27);
  EXPECT_TRUE(p27.BDMTemp.Rows.empty());
  // The MLM block comes after the place of the skipped BDM block, so finding it shown also
  // supports that the reader stayed in step.
  EXPECT_TRUE(p27.MLM.Shown);
  // 2.67 holds the MLM reliabilities in the BDM block too.
  TOldCase c267;
  c267.Version = 2.67;
  c267.DoMLM = false;
  c267.MLMShown = false;
  // The 2 is the first element of the additional array {2, 1}. It cannot come from an MLM block,
  // as 2.67 has none.
  EXPECT_EQ(ReadOld(c267).OutputArray[0].ReliabillityMLM, 2);
  TOldCase c2671 = c267;
  c2671.Version = 2.671;
  EXPECT_EQ(ReadOld(c2671).OutputArray[0].ReliabillityMLM, 0);
  // 2.56: old table layout converted while read.
  TOldCase c256;
  c256.Version = 2.56;
  const TDirectionalProject p256 = ReadOld(c256);
  EXPECT_EQ(p256.BDMTemp.Columns[1], "Dir.");
  EXPECT_EQ(p256.BDMTemp.Columns[8], "eps4 (Broadness Factor)");
  EXPECT_EQ(p256.BDMTemp.Columns[9], "eps2 (Narrowness Par.)");
  EXPECT_EQ(p256.BDMTemp.Rows[0].Caption, "/old/dir/a.dat");
  EXPECT_EQ(p256.BDMTemp.Rows[0].SubItems[8], "??");
  // 2.55 and below: nothing is read.
  TOldCase c255;
  c255.Version = 2.55;
  // Such a version is not reported by an exception from the reader; the project just stays without
  // files.
  const TDirectionalProject p255 = ReadOld(c255);
  EXPECT_EQ(p255.Inputs.NoDataFiles, 0);
}

TEST(DirectionalOldProject, TruncatedOldFilesFailInBothForms) {
  for (bool text : {false, true}) {
    TOldCase c;
    c.Version = 3.0;
    c.Text = text;
    const std::string bytes = WriteOldProject(c);
    // The loop ends one byte short of the full length, since the complete file is valid and must
    // not fail.
    for (std::size_t cut = 40; cut < bytes.size(); ++cut) {
      // The text form is cut after whole lines (a cut inside a line's number or text cannot be
      // told from a shorter value); the binary form at every third byte.
      if (text ? bytes[cut - 1] != '\n' : cut % 3 != 0) continue;
      TDirectionalProject p;
      TProjectFileState state;
      bool failed = false;
      try {
        ReadOldDirectionalProject(bytes.substr(0, cut), text ? 1 : 0, "x", kNoRebase, 0, p, state);
      } catch (const EMarelogError&) {
        failed = true;
      }
      EXPECT_TRUE(failed) << (text ? "text" : "binary") << " cut at " << cut;
    }
  }
}

// The seeds of the fuzz corpus fuzz_directional_project: old projects of versions 2.56 to 3.0 in
// both forms, written by this file's own writers. With MARELOG_WRITE_FUZZ_SEEDS set the seeds are
// written into the source tree's corpus; always every seed there must still read as a project, so
// the corpus keeps reaching past the format checks.
TEST(DirectionalOldProject, FuzzCorpusSeedsAreReadableProjects) {
  const std::filesystem::path corpus =
      marelog::testing::TestDataDir() / ".." / "fuzz" / "corpus" / "fuzz_directional_project";
  // Ten seeds, five versions in two forms, with names such as "old-2.56-text". The ending of the
  // name matters, because the form is taken from it again when the stored file is read.
  const std::vector<std::pair<std::string, std::string>> seeds = [] {
    std::vector<std::pair<std::string, std::string>> v;
    for (double version : {2.56, 2.6, 2.67, 2.7, 3.0})
      for (bool text : {false, true}) {
        TOldCase c;
        c.Version = version;
        c.Text = text;
        v.emplace_back("old-" + FloatToStrGeneral(version) + (text ? "-text" : "-binary"),
                       WriteOldProject(c));
      }
    return v;
  }();
  // Setting the variable to an empty value also counts as set, because just the null pointer is
  // tested.
  if (std::getenv("MARELOG_WRITE_FUZZ_SEEDS") != nullptr) {
    std::filesystem::create_directories(corpus);
    for (const auto& [name, bytes] : seeds) WriteFileBytes(corpus / name, bytes);
  }
  std::size_t found = 0;
  for (const auto& seed : seeds) {
    const std::string& name = seed.first;
    SCOPED_TRACE(name);
    // An absent seed is skipped here and not reported by name; the count after the loop then makes
    // the test fail.
    if (!std::filesystem::exists(corpus / name)) continue;
    ++found;
    // Reads the stored file rather than the bytes just made. The two are not compared, so a
    // changed writer passes as long as the stored seeds remain readable.
    const std::string stored = ReadFileBytes(corpus / name);
    TDirectionalProject p;
    TProjectFileState state;
    const bool text = name.ends_with("-text");
    EXPECT_NO_THROW(ReadOldDirectionalProject(stored, text ? 1 : 0, "/new/dir/p.mgp",
                                              MovedProject(), 0, p, state));
    EXPECT_EQ(p.Inputs.NoDataFiles, 2);
  }
  EXPECT_EQ(found, seeds.size()) << "regenerate with MARELOG_WRITE_FUZZ_SEEDS=1";
}

// The section with and without each result group, against files written by an earlier build of
// the writer: a rework of the section must not change one byte.
TEST(DirectionalProject, WrittenBytesEqualTheStoredFixtures) {
  struct Case {
    const char* File;
    bool BDM, MLM;
  };
  for (const Case& c :
       {Case{"directional_both.bin", true, true}, Case{"directional_none.bin", false, false},
        Case{"directional_bdm.bin", true, false}, Case{"directional_mlm.bin", false, true}}) {
    SCOPED_TRACE(c.File);
    // Uses the section alone, so no temporary path from a header gets into the comparison. Unlike
    // the round trip, this also catches a layout change made in the writer and the reader
    // together.
    EXPECT_TRUE(marelog::testing::SameAsFixture(BodyBytes(SampleProject(c.BDM, c.MLM)),
                                                std::string("projects/") + c.File));
  }
}

}  // namespace
