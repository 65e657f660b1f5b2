/*
 * Tests saving and opening of generator projects in the binary form (format 0) and the text form
 * (format 1). Each test works on real files in a temporary directory, and a scripted prompt both
 * supplies the user's answer and records the messages, so silence can be checked as well as
 * questions. Current files are produced by the save function itself, while older and newer ones
 * are built line by line as text. TProjectFileState carries the version from opening to a later
 * save, so tests that share it depend on the order of their calls.
 */
#include "tools/generator_project.h"

#include <gtest/gtest.h>

#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/extended80.h"
#include "types/number_text.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// The round trip can only notice a lost field if its value here differs from the default, so a new
// field of the state needs a distinct value here too.
TGeneratorState FullState() {
  TGeneratorState s;
  s.DataFile = "C:\\data\\gen.dat";
  s.SampleFreq = "20";
  s.SampleDuration = "600";
  s.WaveType = 1;
  s.Crest = 1;
  s.Method = 2;
  s.SpecType = 4;
  s.Fetch = "12";
  s.U = "";
  s.Hm0 = "0.1";
  s.Tp = "1.5";
  s.PeakEnhancement = "3.3";
  s.WaterDepthIrregular = "0.8";
  s.MeanDirectionIrregular = "75";
  s.Spreading = 1;
  s.SpreadingParameter = "12";
  s.RegularTheory = 2;
  s.WaveHeightRegular = "0.05";
  s.WavePeriodRegular = "1.2";
  s.WaterDepthRegular = "0.7";
  s.MeanDirectionRegular = "90";
  s.CalcType = 1;
  s.UQ = "0.01";
  s.ReflectionCoefficient = "0.3";
  s.ReflectionMeanDir = "255";
  s.ReflectionSpreading = "8";
  // Cells run in the order channel, data type, part, X, Y, Z, noise. The first point has an empty
  // Z, which must come back empty and not as 0.
  s.Points = {{"1", "Wave Elevations (eta)", "Total", "0", "0", "", "0"},
              {"2", "Pressure (p)", "Incident", "1.5", "-2", "-0.4", "0.1"}};
  s.Page = 1;
  s.Options.Density = 1025;
  s.Options.StreamFunctionTheoryOrder = 18;
  s.Options.Stoke1OrderProfilesType = 1;
  s.Options.AutomaticShortCrestedWhiteNoiseFilterLength = false;
  s.Options.ShortCrestedWhiteNoiseFilterLengthDefault = 512;
  s.Options.AngleInterval = 60;
  s.Options.DirNo = 45;
  return s;
}

TEST(GeneratorProject, HeaderIsExactInBothForms) {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::No};
  TProjectFileState state;
  ASSERT_TRUE(SaveGeneratorProject(dir / "p.MGP", 0, TGeneratorState{}, state, prompt));
  const std::string bytes = ReadFileBytes(dir / "p.MGP");
  // The string's length, 16, comes first as an 8-byte little-endian integer, then one byte per
  // character. The explicit size 24 is needed because the literal contains zero bytes, at which a
  // plain conversion would stop.
  std::string expected("\x10\0\0\0\0\0\0\0Marelog3 Project", 24);
  // The version is stored as a 10-byte extended real. 3.863 has no exact binary form, so the
  // expected bytes are those of the double widened, not of a more precise 3.863.
  const TExtended80 v = DoubleToExtended80(3.863);
  expected.append(reinterpret_cast<const char*>(v.Bytes.data()), 10);
  // The component name is stored with two bytes per character, but its length counts characters:
  // 20 here, followed by 40 bytes.
  expected.append(std::string("\x14\0\0\0\0\0\0\0", 8));
  for (char ch : std::string("Generate Time Series")) {
    expected += ch;
    expected += '\0';
  }
  // The format number closes the header as a 4-byte integer, 0 for binary. The text form has the
  // line "1" in its place.
  expected.append(std::string("\0\0\0\0", 4));
  EXPECT_EQ(bytes.substr(0, expected.size()), expected);
  // The payload begins at once with the data file name (no project file name in the header).
  EXPECT_EQ(bytes.substr(expected.size(), 8), std::string(8, '\0'));
  EXPECT_EQ(state.ProjectVersion, MarelogVersion);

  ASSERT_TRUE(SaveGeneratorProject(dir / "p.txt", 1, TGeneratorState{}, state, prompt));
  const std::string text = ReadFileBytes(dir / "p.txt");
  // The 61 characters include the empty line at the end, which is already the first payload value,
  // the empty data file name.
  EXPECT_EQ(text.substr(0, 61),
            "Marelog3 Project\r\nVersion: 3.863\r\nGenerate Time Series\r\n1\r\n\r\n");
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST(GeneratorProject, RoundTripInBothFormsKeepsEveryValue) {
  TempDir dir;
  for (int format : {0, 1}) {
    TScriptedPrompt prompt{TPromptAnswer::No};
    TProjectFileState saved;
    const auto file = dir / ("p" + std::to_string(format));
    ASSERT_TRUE(SaveGeneratorProject(file, format, FullState(), saved, prompt));
    TGeneratorState read;
    TProjectFileState state;
    ASSERT_EQ(OpenGeneratorProject(file, format, read, state, prompt), TOpenProjectResult::Opened);
    EXPECT_EQ(read, FullState()) << format;
    EXPECT_EQ(state.ProjectVersion, MarelogVersion);
    EXPECT_EQ(state.ProjectFormat, format);
    EXPECT_TRUE(prompt.Messages.empty());
  }
}

// A text project of an older version, payload lines given.
std::string OldText(const std::string& version, const std::vector<std::string>& payload) {
  // An empty payload entry becomes an empty line, which still counts as a value. Dropping it would
  // shift the values after it.
  std::string t = "Marelog3 Project\r\nVersion: " + version + "\r\nGenerate Time Series\r\n1\r\n";
  for (const auto& line : payload) t += line + "\r\n";
  return t;
}

std::vector<std::string> OldPayload(const std::string& spectrum, const std::string& theory,
                                    bool withCurrent, bool withPart, bool withOrder) {
  // Values are read by position alone: the spectrum is the 7th and the theory the 17th. The flags
  // add or leave out lines that depend on the version, so they must suit the version given to
  // OldText.
  std::vector<std::string> p{"gen.dat", "20", "100",  "1",   "0",   "1", spectrum,
                             "",        "",   "0.1",  "1.5", "3.3", "1", "90",
                             "0",       "10", theory, "0.1", "2",   "1", "90"};
  if (withCurrent) p.insert(p.end(), {"0", "0"});
  p.insert(p.end(), {"0", "270", "10", "1"});
  if (withPart) {
    // The number before the captions is the column count, and the row after them has as many
    // cells: 7 with the part column, 6 without.
    p.insert(p.end(), {"7", "Ch. No.", "Data Type", "Inc./Refl.", "X-Coord. [m]", "Y-Coord. [m]",
                       "Z-Coord. [m]", "Noise Level", "1", "Wave Elevations (eta)", "Incident", "2",
                       "3", "", "0"});
  } else {
    p.insert(p.end(), {"6", "Ch. No.", "Data Type", "X-Coord. [m]", "Y-Coord. [m]", "Z-Coord. [m]",
                       "Noise Level", "1", "Wave Elevations (eta)", "2", "3", "", "0"});
  }
  p.insert(p.end(), {"0", " 1.00000000000000E+0003"});
  if (withOrder) p.insert(p.end(), {"3", "20"});
  for (int i = 0; i < 6; ++i) p.insert(p.end(), {"TRUE", "32768"});
  p.insert(p.end(), {" 9.00000000000000E+0001", "90"});
  return p;
}

TEST(GeneratorProject, OlderLayoutsAreReadWithTheirOwnRules) {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::No};
  struct TCase {
    std::string Version, Spectrum, Theory;
    bool Current, Part, Order;
    std::int32_t WantSpectrum, WantTheory, WantOrder;
    std::string WantPart;
  };
  // Before 3.67 spectrum 5 becomes 6, and 3 and 4 both become 3; from 3.7 on, 5 stays 5. The old
  // theory indexes 0 and 1 both give 0, 2 gives 1 and 3 gives 2. Where the file has no stream
  // function order, 30 is expected.
  const TCase cases[] = {
      {"3.66", "5", "2", false, true, false, 6, 1, 30, "Incident"},
      {"3.6", "5", "0", false, true, false, 6, 0, 30, "Incident"},
      {"3.6", "4", "3", false, true, false, 3, 2, 30, "Incident"},
      {"3.6", "3", "1", false, true, false, 3, 0, 30, "Incident"},
      {"2.9", "2", "0", false, false, false, 2, 0, 30, "Total"},
      {"3.7", "5", "2", true, true, true, 5, 2, 20, "Incident"},
      // The largest code cannot move up (it once overflowed); it is kept and refused later.
      {"3.6", "2147483647", "0", false, true, false, 2147483647, 0, 30, "Incident"},
  };
  for (const auto& c : cases) {
    const auto file = dir / "old.txt";
    WriteFileBytes(
        file, OldText(c.Version, OldPayload(c.Spectrum, c.Theory, c.Current, c.Part, c.Order)));
    TGeneratorState s;
    TProjectFileState state;
    ASSERT_EQ(OpenGeneratorProject(file, 1, s, state, prompt), TOpenProjectResult::Opened)
        << c.Version;
    EXPECT_EQ(s.SpecType, c.WantSpectrum) << c.Version;
    EXPECT_EQ(s.RegularTheory, c.WantTheory) << c.Version;
    EXPECT_EQ(s.Options.StreamFunctionTheoryOrder, c.WantOrder) << c.Version;
    if (!c.Current) {
      EXPECT_EQ(s.CalcType, 0);
      EXPECT_EQ(s.UQ, "0.0");
    }
    // Version 2.9 has only six columns, so the reader must insert the caption at index 2 and give
    // the point "Total". The X check below shows that the later cells still land in their own
    // fields.
    ASSERT_EQ(s.Columns.size(), 7u);
    EXPECT_EQ(s.Columns[2], "Inc./Refl.");
    ASSERT_EQ(s.Points.size(), 1u);
    EXPECT_EQ(s.Points[0].IncRefl, c.WantPart);
    EXPECT_EQ(s.Points[0].X, "2");
    EXPECT_EQ(s.Points[0].Z, "");
    // The state keeps the version of the file, not of the program; a later save relies on it.
    // Parsing the same text makes exact comparison of the doubles valid.
    EXPECT_EQ(state.ProjectVersion, StrToFloatPrefix(c.Version));
  }
  // An older combined theory index 0 or 1 is the first-order profile type.
  WriteFileBytes(dir / "o.txt", OldText("3.6", OldPayload("1", "1", false, true, false)));
  TGeneratorState s;
  TProjectFileState state;
  ASSERT_EQ(OpenGeneratorProject(dir / "o.txt", 1, s, state, prompt), TOpenProjectResult::Opened);
  // RegularTheory is 0 for both old indexes, so this option alone keeps the distinction.
  EXPECT_EQ(s.Options.Stoke1OrderProfilesType, 1);
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST(GeneratorProject, DamagedAndNewerFilesAskAsTheFrameSays) {
  TempDir dir;
  TScriptedPrompt prompt{TPromptAnswer::No};
  TProjectFileState saved;
  ASSERT_TRUE(SaveGeneratorProject(dir / "p.MGP", 0, FullState(), saved, prompt));
  const std::string bytes = ReadFileBytes(dir / "p.MGP");
  // Truncation anywhere in the payload is a format error.
  for (std::size_t cut : {bytes.size() - 1, bytes.size() / 2, std::size_t{70}}) {
    WriteFileBytes(dir / "cut.MGP", bytes.substr(0, cut));
    TGeneratorState s;
    TProjectFileState state;
    prompt.Messages.clear();
    EXPECT_EQ(OpenGeneratorProject(dir / "cut.MGP", 0, s, state, prompt),
              TOpenProjectResult::Failed);
    ASSERT_EQ(prompt.Messages.size(), 1u);
    EXPECT_EQ(prompt.Messages[0].rfind("Error in file format.", 0), 0u);
    EXPECT_TRUE(state.CloseWithoutSave);
  }
  // A damaged project of a newer version asks; Yes keeps what was read.
  std::string newer = OldText("4.0", {"gen.dat", "20", "not a number"});
  WriteFileBytes(dir / "new.txt", newer);
  TGeneratorState s;
  TProjectFileState state;
  prompt.Messages.clear();
  prompt.Answer = TPromptAnswer::Yes;
  EXPECT_EQ(OpenGeneratorProject(dir / "new.txt", 1, s, state, prompt),
            TOpenProjectResult::OpenedPartly);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].rfind("File is saved with a newer version", 0), 0u);
  EXPECT_EQ(s.DataFile, "gen.dat");
  EXPECT_EQ(s.SampleFreq, "20");
  // Accepting the partial project leaves it open to saving, unlike the failed openings above,
  // which set this flag.
  EXPECT_FALSE(state.CloseWithoutSave);
  // A file that does not exist fails with the format error instead of raising.
  TProjectFileState missing;
  prompt.Answer = TPromptAnswer::No;
  EXPECT_EQ(OpenGeneratorProject(dir / "none.MGP", 0, s, missing, prompt),
            TOpenProjectResult::Failed);
}

TEST(GeneratorProject, SavingOverAnOlderVersionAsksFirst) {
  TempDir dir;
  const auto file = dir / "old.txt";
  WriteFileBytes(file, OldText("3.70", OldPayload("1", "0", true, true, true)));
  TScriptedPrompt prompt{TPromptAnswer::No};
  TGeneratorState s;
  TProjectFileState state;
  ASSERT_EQ(OpenGeneratorProject(file, 1, s, state, prompt), TOpenProjectResult::Opened);
  prompt.Answer = TPromptAnswer::No;
  EXPECT_FALSE(SaveGeneratorProject(file, 1, s, state, prompt));
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].rfind("The existing file is saved with version 3.7 of Marelog.", 0),
            0u);
  // A refused save must leave the version at 3.7; otherwise the next attempt would no longer ask.
  EXPECT_EQ(state.ProjectVersion, 3.7);
  prompt.Answer = TPromptAnswer::Yes;
  EXPECT_TRUE(SaveGeneratorProject(file, 1, s, state, prompt));
  EXPECT_EQ(state.ProjectVersion, MarelogVersion);
  prompt.Messages.clear();
  // The accepted save brought file and state to the current version, so saving again asks nothing.
  // The messages were cleared first so that an old question cannot hide this.
  EXPECT_TRUE(SaveGeneratorProject(file, 1, s, state, prompt));
  EXPECT_TRUE(prompt.Messages.empty());
}

}  // namespace
