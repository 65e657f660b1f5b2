/*
 * Checks the rules that turn the generator window's texts into numbers, from directions and graph
 * ranges to the full run configuration. The tests call the model functions directly, without a
 * window. Settings pass through a map used as the options store, and configuration tests start
 * from one valid regular-wave state and spoil chosen inputs.
 */
#include "tools/generator_model.h"

#include <gtest/gtest.h>

#include <map>

#include "analysis/shared/options_store.h"
#include "types/errors.h"

namespace {

// A name that was never written reads as nullopt, the case in which LoadGeneratorOptions writes
// the field's present value back.
struct TMemoryStore : TOptionsStore {
  std::map<std::string, std::string> Values;
  std::optional<std::string> Read(const std::string& name) override {
    const auto it = Values.find(name);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, const std::string& text) override { Values[name] = text; }
};

TGeneratorPointRow Row(const std::string& x, const std::string& y, const std::string& z = "") {
  return {"1", "Wave Elevations (eta)", "Total", x, y, z, "0"};
}

TEST(ReflectedDirection, IsTheIncidentDirectionTurnedBy180WithinPlusMinus360) {
  // Sums that reach 360 lose a full turn: 270 + 180 = 450 gives 90. Negative sums above -360 stay,
  // so -360 gives -180 and not 180.
  const std::pair<double, double> cases[] = {{90, 270},    {270, 90}, {180, 0}, {360, 180},
                                             {-360, -180}, {0, 180},  {-90, 90}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ReflectedDirection(in), out) << in;
  EXPECT_EQ(GeneralNumberText(ReflectedDirection(90)), "270");
}

TEST(GeneratorGraph, AxesAndArrowFollowThePointsAndTheDirection) {
  // Without points each axis spans 0.1 either side of 0. The arrow for 90 starts on the lower edge
  // and runs 0.03 along +y, 15 percent of the axis width of 0.2.
  TGeneratorGraph g = GeneratorGraph({}, "90");
  EXPECT_DOUBLE_EQ(g.XMin, -0.1);
  EXPECT_DOUBLE_EQ(g.XMax, 0.1);
  EXPECT_DOUBLE_EQ(g.YMin, -0.1);
  EXPECT_DOUBLE_EQ(g.YMax, 0.1);
  ASSERT_TRUE(g.HasArrow);
  EXPECT_NEAR(g.Arrow[0], 0.0, 1e-15);
  EXPECT_NEAR(g.Arrow[1], -0.1, 1e-15);
  EXPECT_NEAR(g.Arrow[2], 0.0, 1e-15);
  EXPECT_NEAR(g.Arrow[3], -0.07, 1e-15);

  g = GeneratorGraph({Row("2", "3")}, "");
  EXPECT_FALSE(g.HasArrow);
  EXPECT_DOUBLE_EQ(g.XMin, 1.9);
  EXPECT_DOUBLE_EQ(g.XMax, 2.1);
  EXPECT_DOUBLE_EQ(g.YMin, 2.9);
  EXPECT_DOUBLE_EQ(g.YMax, 3.1);

  // With a real extent the margin is 30 percent of it on each side: x from 0 to 10 gives -3 to 13.
  g = GeneratorGraph({Row("0", "1"), Row("10", "1")}, "0");
  EXPECT_DOUBLE_EQ(g.XMin, -3);
  EXPECT_DOUBLE_EQ(g.XMax, 13);
  ASSERT_EQ(g.Points.size(), 2u);
}

TEST(GeneratorMarkText, TakesTheFirstRowAtThePointAndNothingWhenNoneMatches) {
  // The first two rows share a point; the empty Z-Coord expected below shows that the first is
  // taken, since the second holds -0.5.
  std::vector<TGeneratorPointRow> rows{Row("1", "2"), Row("1", "2", "-0.5"), Row("3", "4")};
  rows[1].Caption = "2";
  EXPECT_EQ(GeneratorMarkText(rows, 1, 2), "Ch. No: 1\rX-Coord: 1\rY-Coord: 2\rZ-Coord: ");
  // The channel number follows the row's position: this third row still has the caption "1".
  EXPECT_EQ(GeneratorMarkText(rows, 3, 4), "Ch. No: 3\rX-Coord: 3\rY-Coord: 4\rZ-Coord: ");
  EXPECT_EQ(GeneratorMarkText(rows, 5, 5), "");
}

TEST(GenerationSampleCount, RoundsHalvesToEvenAndRefusesEmptyOrHugeRecords) {
  EXPECT_EQ(GenerationSampleCount(1000.5, 1.0), 1000);
  EXPECT_EQ(GenerationSampleCount(1001.5, 1.0), 1002);
  EXPECT_EQ(GenerationSampleCount(10.0, 20.0), 200);
  // 0.01 rounds to 0 samples, and 1e12 is above the 32-bit limit of 2147483647.
  EXPECT_THROW(GenerationSampleCount(0.01, 1.0), EMarelogError);
  EXPECT_THROW(GenerationSampleCount(1e9, 1e3), EMarelogError);
}

TEST(GenerationBlockSize, AutomaticSizesAndStoredSizes) {
  EXPECT_EQ(AutomaticBlockSize(4096), 4096);
  EXPECT_EQ(AutomaticBlockSize(4097), 8192);
  EXPECT_EQ(AutomaticBlockSize(100), 4096);
  TGeneratorOptions o;
  // The automatic long-crested filter length is 8192 although the stored default is 4096. FFT
  // sizes follow N: 65536 is below 100000, so one more doubling gives 131072.
  EXPECT_EQ(GenerationBlockSize(o, 0, 2, 100000), 8192);
  EXPECT_EQ(GenerationBlockSize(o, 1, 2, 100000), 2048);
  EXPECT_EQ(GenerationBlockSize(o, 1, 0, 100000), 131072);
  // Each pairing of crest and method has its own switch, so crest 0 stays automatic below.
  o.AutomaticShortCrestedRandomComplexSpectrumFFTSize = false;
  o.ShortCrestedRandomComplexSpectrumFFTSizeDefault = 1024;
  EXPECT_EQ(GenerationBlockSize(o, 1, 1, 5000), 1024);
  EXPECT_EQ(GenerationBlockSize(o, 0, 1, 5000), 8192);
}

TEST(GeneratorOptions, EmptyStoreGetsTheDefaultsAndBadValuesKeepThem) {
  TMemoryStore store;
  TGeneratorOptions o;
  LoadGeneratorOptions(store, o);
  EXPECT_EQ(o, TGeneratorOptions{});
  const std::map<std::string, std::string> expected{
      {"Density", "1000"},
      {"StreamFunctionTheoryOrder", "30"},
      {"Stoke1OrderProfilesType", "3"},
      {"AutomaticLongCrestedRandomPhaseFFTSize", "true"},
      {"LongCrestedRandomPhaseFFTSizeDefault", "32768"},
      {"AutomaticLongCrestedRandomComplexSpectrumFFTSize", "true"},
      {"LongCrestedRandomComplexSpectrumFFTSizeDefault", "32768"},
      {"AutomaticLongCrestedWhiteNoiseFilterLength", "true"},
      {"LongCrestedWhiteNoiseFilterLengthDefault", "4096"},
      {"AutomaticShortCrestedRandomPhaseFFTSize", "true"},
      {"ShortCrestedRandomPhaseFFTSizeDefault", "32768"},
      {"AutomaticShortCrestedRandomComplexSpectrumFFTSize", "true"},
      {"ShortCrestedRandomComplexSpectrumFFTSizeDefault", "32768"},
      {"AutomaticShortCrestedWhiteNoiseFilterLength", "true"},
      {"ShortCrestedWhiteNoiseFilterLengthDefault", "2048"},
      {"AngleInterval", "90"},
      {"DirNo", "90"}};
  EXPECT_EQ(store.Values, expected);

  // Five texts each break a rule, such as 1000, which is not a listed size, or 90.5, just over the
  // limit of 90. The two valid ones after them must still be taken, so one bad entry does not stop
  // the load.
  store.Values["DirNo"] = "0";
  store.Values["LongCrestedWhiteNoiseFilterLengthDefault"] = "1000";
  store.Values["AngleInterval"] = "90.5";
  store.Values["Density"] = "heavy";
  store.Values["Stoke1OrderProfilesType"] = "4";
  store.Values["AutomaticShortCrestedWhiteNoiseFilterLength"] = "false";
  store.Values["ShortCrestedWhiteNoiseFilterLengthDefault"] = "512";
  TGeneratorOptions read;
  LoadGeneratorOptions(store, read);
  EXPECT_EQ(read.DirNo, 90);
  EXPECT_EQ(read.LongCrestedWhiteNoiseFilterLengthDefault, 4096);
  EXPECT_EQ(read.AngleInterval, 90.0);
  EXPECT_EQ(read.Density, 1000.0);
  EXPECT_EQ(read.Stoke1OrderProfilesType, 3);
  EXPECT_FALSE(read.AutomaticShortCrestedWhiteNoiseFilterLength);
  EXPECT_EQ(read.ShortCrestedWhiteNoiseFilterLengthDefault, 512);
}

// The irregular inputs stay empty because WaveType 0 does not need them.
TGeneratorState RegularState() {
  TGeneratorState s;
  s.DataFile = "out.dat";
  s.SampleFreq = "10";
  s.SampleDuration = "20";
  s.WaveHeightRegular = "0.1";
  s.WavePeriodRegular = "2";
  s.WaterDepthRegular = "1";
  s.Points.push_back({"1", "Pressure (p)", "Total", "1.5", "0", "-0.3", "0"});
  return s;
}

TEST(GenerationConfigOfState, ParsesTheInputsAndRefusesWhatTheRunCannotUse) {
  // 10 Hz over 20 s gives 200 samples, and RhoG is the density of 1000 times 9.816.
  const TGenerationConfig c = GenerationConfigOfState(RegularState(), 9.816);
  EXPECT_EQ(c.N, 200);
  EXPECT_DOUBLE_EQ(c.RhoG, 9816.0);
  ASSERT_EQ(c.Points.size(), 1u);
  EXPECT_EQ(c.Points[0].Quantity, 7);
  EXPECT_EQ(c.Points[0].Part, TPointPart::Total);
  EXPECT_DOUBLE_EQ(c.Points[0].z, -0.3);

  const std::pair<std::string TGeneratorState::*, const char*> refused[] = {
      {&TGeneratorState::SampleFreq, ""},
      {&TGeneratorState::SampleFreq, "-1"},
      {&TGeneratorState::WavePeriodRegular, "x"},
      {&TGeneratorState::MeanDirectionRegular, "361"},
      {&TGeneratorState::ReflectionCoefficient, "1.2"},
      {&TGeneratorState::ReflectionCoefficient, ""},
  };
  for (const auto& [field, text] : refused) {
    TGeneratorState s = RegularState();
    s.*field = text;
    EXPECT_THROW(GenerationConfigOfState(s, 9.816), EMarelogError) << text;
  }
  TGeneratorState s = RegularState();
  s.ReflectionCoefficient = "0.5";
  s.ReflectionMeanDir = "";
  EXPECT_THROW(GenerationConfigOfState(s, 9.816), EMarelogError);
  // The coefficient of 0.5 is still set, so the direction is restored as well; the empty table is
  // then the only reason left to refuse.
  s.Points.clear();
  s.ReflectionMeanDir = "270";
  EXPECT_THROW(GenerationConfigOfState(s, 9.816), EMarelogError);
  s = RegularState();
  s.Points[0].X = "a";
  EXPECT_THROW(GenerationConfigOfState(s, 9.816), EMarelogError);
  s = RegularState();
  // Settings are checked here too, because a state read from a project has not passed through
  // LoadGeneratorOptions.
  s.Options.DirNo = 0;
  EXPECT_THROW(GenerationConfigOfState(s, 9.816), EMarelogError);
}

TEST(QuantityCode, ExactTextsGiveTheirCodesAndOthersElevation) {
  for (std::size_t i = 0; i < kGeneratorDataTypes.size(); ++i)
    EXPECT_EQ(QuantityCode(kGeneratorDataTypes[i]), static_cast<std::int32_t>(i));
  // An unknown text shares code 0 with wave elevation, so the result alone cannot tell them apart.
  EXPECT_EQ(QuantityCode("pressure (p)"), 0);
  EXPECT_EQ(PointPartOfText("Reflected"), TPointPart::Reflected);
  EXPECT_EQ(PointPartOfText("x"), TPointPart::Total);
}

}  // namespace
