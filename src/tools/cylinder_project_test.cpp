/*
 * Exercises the options, the project payloads, the key and the result table without files or a
 * window. A map stands in for the settings store, and payloads travel through streams held in
 * memory. Most project tests start from WithResults, change one thing and compare what comes back
 * through Bytes and Read, which together follow the order of calls that a binary project needs.
 */
#include "tools/cylinder_project.h"

#include <gtest/gtest.h>

#include <map>
#include <numbers>

#include "types/errors.h"

namespace {

// Returns nullopt for an absent name, which is what lets LoadCylinderOptions tell a missing value
// from one with unusable text.
class TMemoryStore : public TOptionsStore {
 public:
  std::map<std::string, std::string> Values;
  std::optional<std::string> Read(const std::string& name) override {
    const auto it = Values.find(name);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, const std::string& text) override { Values[name] = text; }
};

TEST(CylinderOptions, EmptySettingsGetTheDefaultsWritten) {
  TMemoryStore store;
  TCylinderOptions o;
  // Set away from the default to show that loading replaces what the caller passed in.
  o.Density = 1;
  LoadCylinderOptions(store, o);
  EXPECT_EQ(o, TCylinderOptions{});
  const std::map<std::string, std::string> expected{{"Density", "1020"},
                                                    {"NodzSteps", "250"},
                                                    {"Stoke1OrderProfilesType", "1"},
                                                    {"StreamFunctionTheoryOrder", "20"},
                                                    {"AngleInterval", "90"},
                                                    {"DirNo", "90"}};
  EXPECT_EQ(store.Values, expected);
}

// A case counts as taken when the loaded options differ from the defaults, so an accepted text
// must not equal its default; that is why 90 degrees is checked separately at the end.
TEST(CylinderOptions, ValuesOutOfRangeOrOfAnotherKindTakeTheirDefaults) {
  struct TCase {
    const char* name;
    const char* text;
    bool taken;
  } cases[] = {{"NodzSteps", "10", false},
               {"NodzSteps", "11", true},
               {"AngleInterval", "89.5", true},
               {"AngleInterval", "90.5", false},
               {"AngleInterval", "0", false},
               {"AngleInterval", "45", true},
               {"Density", "abc", false},
               {"Density", "-3", false},
               {"DirNo", "2.5", false},
               {"Stoke1OrderProfilesType", "4", false},
               {"Stoke1OrderProfilesType", "3", true},
               {"StreamFunctionTheoryOrder", "0", false}};
  for (const auto& c : cases) {
    TMemoryStore store;
    TCylinderOptions o;
    // The first load fills the store with defaults, so that in the second one only the case's own
    // text can make a difference.
    LoadCylinderOptions(store, o);
    store.Values[c.name] = c.text;
    LoadCylinderOptions(store, o);
    TCylinderOptions fresh;
    SaveCylinderOptions(store, o);
    EXPECT_EQ(o == fresh, !c.taken) << c.name << " " << c.text;
  }
  // The bounds themselves: 90 degrees and 11 intervals are inside.
  TCylinderOptions edge;
  edge.AngleInterval = 90;
  edge.No_dz_Steps = 11;
  EXPECT_TRUE(CylinderOptionsValid(edge));
}

struct TProject {
  TCylinderState State;
  TCylinderInputRecord Input;
  TCylinderResultsOutputRecord Output;
};

// Each option differs from its default, so one lost or swapped on the way would show in a
// comparison. The option fields of Input are deliberately left unset, because reading has to fill
// them from State.Options.
TProject WithResults() {
  TProject p;
  TCylinderState& s = p.State;
  s.SampleFreq = "100";
  s.Diameter = "2";
  s.WaveType = 0;
  s.RegularTheory = 2;
  s.Options.Density = 1025;
  s.Options.No_dz_Steps = 60;
  s.Options.Stoke1OrderProfilesType = 3;
  s.Options.StreamFunctionTheoryOrder = 14;
  s.Options.AngleInterval = 45;
  s.Options.DirNo = 30;
  s.ResultsShown = true;
  p.Input.SampleFreq = 100;
  p.Input.WaterDepth = 9;
  p.Output.Eta = {0.1, 0.2};
  p.Output.OverallForce = {1, 2};
  // These values are exact in binary floating point, so the round trip can be compared for
  // equality.
  p.Output.ForcePerUnitLength = {{1.5f, 2.5f}, {3.5f, 4.5f}};
  p.Output.FMax = 2;
  p.Output.Reliabillity = 2;
  p.Output.Comments = "a comment";
  return p;
}

std::string Bytes(const TProject& p) {
  TMyFileStream out;
  WriteCylinderPayload(out, p.State, p.Input, p.Output);
  return out.Bytes();
}

// Reads a whole binary payload as the window does: the values, then the records when shown.
TProject Read(const std::string& bytes) {
  TMyFileStream in(bytes);
  TProject r;
  ReadCylinderPayload(in, r.State, 3.863);
  // The options passed on are those just read from the same bytes, not those of the source
  // project.
  if (r.State.ResultsShown) ReadCylinderResults(in, r.State.Options, r.Input, r.Output, 3.863);
  // Leftover bytes would mean that the writer and the reader disagree about the layout.
  EXPECT_EQ(in.BytesLeft(), 0);
  return r;
}

TEST(CylinderProject, BinaryPayloadWithResultsRoundTripsAndFillsTheOptionFields) {
  const TProject s = WithResults();
  const TProject r = Read(Bytes(s));
  EXPECT_EQ(r.State, s.State);
  EXPECT_EQ(r.Output.ForcePerUnitLength, s.Output.ForcePerUnitLength);
  EXPECT_EQ(r.Output.Eta, s.Output.Eta);
  EXPECT_EQ(r.Output.Comments, "a comment");
  EXPECT_EQ(r.Output.Reliabillity, 2);
  // The five fields the stream does not hold come from the project's options.
  EXPECT_EQ(r.Input.Density, 1025);
  EXPECT_EQ(r.Input.Stoke1OrderProfilesType, 3);
  EXPECT_EQ(r.Input.StreamFunctionTheoryOrder, 14);
  EXPECT_EQ(r.Input.DirNo, 30);
  // The 45 degrees of the options arrive as radians: 45 / 180 * pi.
  EXPECT_DOUBLE_EQ(r.Input.AngleInterval, std::numbers::pi / 4);
  EXPECT_EQ(r.Input.WaterDepth, 9);
}

TEST(CylinderProject, WithoutResultsShownThePayloadEndsAtTheFlag) {
  TProject s = WithResults();
  // The records stay filled while the flag is cleared, which shows that the flag alone decides
  // what is written.
  s.State.ResultsShown = false;
  const std::string bytes = Bytes(s);
  // The flag is the last byte: no record follows, whatever the records hold.
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\0');
  const TProject r = Read(bytes);
  EXPECT_EQ(r.State, s.State);
  EXPECT_TRUE(r.Output.ForcePerUnitLength.empty());
}

TEST(CylinderProject, TextPayloadLeavesTheResultsOutAndReadsBack) {
  const TProject s = WithResults();
  TTextFile out;
  TextWriteCylinderPayload(out, s.State);
  TTextFile in(out.Bytes());
  TCylinderState r;
  TextReadCylinderPayload(in, r, 3.863);
  EXPECT_FALSE(r.ResultsShown);
  // Compared field by field because the states as a whole differ: the source has ResultsShown
  // true, the copy false.
  EXPECT_EQ(r.Options, s.State.Options);
  EXPECT_EQ(r.SampleFreq, "100");
  EXPECT_EQ(r.RegularTheory, 2);
}

TEST(CylinderProject, TruncatedOrOutOfRangeProjectsAreFormatErrors) {
  const std::string bytes = Bytes(WithResults());
  // The cuts fall near the start, at a third of the payload, and within the last record. Any
  // exception type will do, as only the range check is expected to give EFileFormatError here.
  for (const std::size_t cut : {std::size_t{3}, bytes.size() / 3, bytes.size() - 5}) {
    EXPECT_ANY_THROW(Read(bytes.substr(0, cut))) << cut;
  }
  TProject bad = WithResults();
  // The writer does not check ranges, so it can produce this payload; reading then fails because
  // 12 is above the limit of 8 for SpecType.
  bad.State.SpecType = 12;
  TMyFileStream in2(Bytes(bad));
  TCylinderState r;
  EXPECT_THROW(ReadCylinderPayload(in2, r, 3.863), EFileFormatError);
}

// The key changes with every value the project holds and with new results, never with the
// results' content alone (it does not read them).
TEST(CylinderProject, KeyFollowsTheValuesTheInputsAndTheResultsGeneration) {
  const TProject p = WithResults();
  const std::string key = CylinderProjectKey(p.State, p.Input, 1);
  EXPECT_EQ(CylinderProjectKey(p.State, p.Input, 1), key);
  EXPECT_NE(CylinderProjectKey(p.State, p.Input, 2), key);  // a new run of the same inputs
  TProject q = p;
  q.State.CM = "2.5";
  EXPECT_NE(CylinderProjectKey(q.State, q.Input, 1), key);
  // Going back to p before each change keeps the differences from adding up, so each inequality is
  // due to one field.
  q = p;
  q.State.Options.DirNo = 31;
  EXPECT_NE(CylinderProjectKey(q.State, q.Input, 1), key);
  q = p;
  q.Input.WaterDepth = 10;
  EXPECT_NE(CylinderProjectKey(q.State, q.Input, 1), key);
  q = p;
  q.State.ResultsShown = false;
  const std::string hidden = CylinderProjectKey(q.State, q.Input, 1);
  EXPECT_NE(hidden, key);
  // Without results shown neither the records nor their generation are part of the project.
  q.Input.WaterDepth = 11;
  // Both the record and the generation differ from those behind the hidden key, yet the key stays
  // equal because neither is written while the flag is false.
  EXPECT_EQ(CylinderProjectKey(q.State, q.Input, 7), hidden);
}

TEST(CylinderProject, TableRowsCarryCountsValuesAndComments) {
  TCylinderResultsOutputRecord R;
  // The few fields set lie in different rows and at both ends of a row, so a shifted column or a
  // mixed-up signal would show.
  R.NumOfMaxPeaksEta = 12;
  R.EtaMax = 1.23456;
  R.F01p = 98765.4;
  R.Comments = "check";
  const auto rows = CylinderTableRows(R);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(CylinderTableColumns().size(), 17u);
  EXPECT_EQ(rows[0][0], "Eta");
  EXPECT_EQ(rows[0][1], "12");
  EXPECT_EQ(rows[0][2], "1.235");
  // Column 15 is the last of the 14 values, after the name and the count, and so holds F01p.
  EXPECT_EQ(rows[1][15], "9.877E4");
  // The Moment row had no value set, yet it carries the comment, since each row repeats it in its
  // last cell.
  EXPECT_EQ(rows[2][16], "check");
}

}  // namespace
