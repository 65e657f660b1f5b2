#include "tools/cylinder_project.h"

#include <gtest/gtest.h>

#include <map>
#include <numbers>

#include "types/errors.h"

namespace {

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

TCylinderState WithResults() {
  TCylinderState s;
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
  s.Input.SampleFreq = 100;
  s.Input.WaterDepth = 9;
  s.Output.Eta = {0.1, 0.2};
  s.Output.OverallForce = {1, 2};
  s.Output.ForcePerUnitLength = {{1.5f, 2.5f}, {3.5f, 4.5f}};
  s.Output.FMax = 2;
  s.Output.Reliabillity = 2;
  s.Output.Comments = "a comment";
  return s;
}

TEST(CylinderProject, BinaryPayloadWithResultsRoundTripsAndFillsTheOptionFields) {
  const TCylinderState s = WithResults();
  TMyFileStream out;
  WriteCylinderPayload(out, s);
  TMyFileStream in(out.Bytes());
  TCylinderState r;
  ReadCylinderPayload(in, r, 3.863);
  EXPECT_EQ(r.Options, s.Options);
  EXPECT_TRUE(r.ResultsShown);
  EXPECT_EQ(r.Output.ForcePerUnitLength, s.Output.ForcePerUnitLength);
  EXPECT_EQ(r.Output.Comments, "a comment");
  EXPECT_EQ(r.Output.Reliabillity, 2);
  // The five fields the stream does not hold come from the project's options.
  EXPECT_EQ(r.Input.Density, 1025);
  EXPECT_EQ(r.Input.Stoke1OrderProfilesType, 3);
  EXPECT_EQ(r.Input.StreamFunctionTheoryOrder, 14);
  EXPECT_EQ(r.Input.DirNo, 30);
  EXPECT_DOUBLE_EQ(r.Input.AngleInterval, std::numbers::pi / 4);
  EXPECT_EQ(r.Input.WaterDepth, 9);
}

TEST(CylinderProject, TextPayloadLeavesTheResultsOutAndReadsBack) {
  const TCylinderState s = WithResults();
  TTextFile out;
  TextWriteCylinderPayload(out, s);
  TTextFile in(out.Bytes());
  TCylinderState r;
  TextReadCylinderPayload(in, r, 3.863);
  EXPECT_FALSE(r.ResultsShown);
  EXPECT_EQ(r.Options, s.Options);
  EXPECT_EQ(r.SampleFreq, "100");
  EXPECT_EQ(r.RegularTheory, 2);
}

TEST(CylinderProject, TruncatedOrOutOfRangeProjectsAreFormatErrors) {
  TMyFileStream out;
  WriteCylinderPayload(out, WithResults());
  const std::string bytes = out.Bytes();
  for (const std::size_t cut : {std::size_t{3}, bytes.size() / 3, bytes.size() - 5}) {
    TMyFileStream in(bytes.substr(0, cut));
    TCylinderState r;
    EXPECT_ANY_THROW(ReadCylinderPayload(in, r, 3.863)) << cut;
  }
  TCylinderState bad = WithResults();
  bad.SpecType = 12;
  TMyFileStream o2;
  WriteCylinderPayload(o2, bad);
  TMyFileStream in2(o2.Bytes());
  TCylinderState r;
  EXPECT_THROW(ReadCylinderPayload(in2, r, 3.863), EFileFormatError);
}

TEST(CylinderProject, TableRowsCarryCountsValuesAndComments) {
  TCylinderResultsOutputRecord R;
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
  EXPECT_EQ(rows[1][15], "9.877E4");
  EXPECT_EQ(rows[2][16], "check");
}

}  // namespace
