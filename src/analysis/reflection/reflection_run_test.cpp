#include "analysis/reflection/reflection_run.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "analysis/reflection/reflection_inputs.h"
#include "testing/test_support.h"

namespace {

TEST(ReflectionRun, ProgressWeights) {
  EXPECT_DOUBLE_EQ(CalcProgressIrregularThisFile(1, 0, 0, 0, true, true, true), 1.0 / 24.0);
  EXPECT_DOUBLE_EQ(CalcProgressIrregularThisFile(1, 1, 0, 0, true, true, true), 4.0 / 24.0);
  EXPECT_DOUBLE_EQ(CalcProgressIrregularThisFile(1, 1, 1, 0, true, true, true), 12.0 / 24.0);
  EXPECT_DOUBLE_EQ(CalcProgressIrregularThisFile(1, 1, 1, 1, true, true, true), 1.0);
  // Tasks switched off drop their weight.
  EXPECT_DOUBLE_EQ(CalcProgressIrregularThisFile(1, 1, 0.5, 0, false, true, false), 5.0 / 9.0);
  EXPECT_DOUBLE_EQ(CalcProgressRegularThisFile(1, 0.5), 7.0 / 13.0);
}

TEST(ReflectionRun, UnchangedFileIsReusedAndATouchedOneIsNot) {
  marelog::testing::TempDir dir;
  const std::string file = (dir / "a.dat").string();
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fputs("1\t2\r\n", f);
    std::fclose(f);
  }
  TReflectionInputs in;
  TDataFileList list;
  bool dup = false;
  TDataFileTestParameters h;
  h.FileName = file;
  h.FormatDataFile = "ASCII";
  AppendDataFile(list, h, dup);
  MergeAddedFiles(in, list, "d");
  TReflectionOptions o;
  const TReflectionAnalysisResultsInputRecord r1 = FillInputRecord(in, 0, 0, o, false, false, 0);
  TReflectionAnalysisResultsInputArray previous{r1};
  EXPECT_EQ(FindUnchangedInputRecord(FillInputRecord(in, 0, 0, o, false, false, 0), previous), 0);
  // An option that takes part in the comparison, and the result version.
  o.DensityDefault = 1025.0;
  EXPECT_EQ(FindUnchangedInputRecord(FillInputRecord(in, 0, 0, o, false, false, 0), previous), -1);
  o = TReflectionOptions();
  previous[0].MarelogResultVersion = 3.854;
  EXPECT_EQ(FindUnchangedInputRecord(FillInputRecord(in, 0, 0, o, false, false, 0), previous), -1);
  previous[0] = r1;
  // A touched file: size and write time change.
  {
    std::FILE* f = std::fopen(file.c_str(), "ab");
    std::fputs("3\t4\r\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(FindUnchangedInputRecord(FillInputRecord(in, 0, 0, o, false, false, 0), previous), -1);
}

}  // namespace

#include <limits>
#include <vector>

#include "analysis/reflection/reflection_sketch.h"

TEST(ReflectionSketch, GaugePlacesAndWave) {
  EXPECT_NEAR(SketchGaugePosition(3), 1.16, 1e-6);
  EXPECT_NEAR(SketchGaugePosition(11), 3.99, 1e-6);
  EXPECT_NEAR(SketchGaugePosition(12), 4.09, 1e-6);
  EXPECT_DOUBLE_EQ(InputSketchElevation(0.0, 0.0), 0.1);
  EXPECT_NEAR(InputSketchElevation(0.0, 0.8), -0.1, 1e-12);  // half a period later
  const double L0 = 9.8 * 1.6 * 1.6 / (2.0 * 3.14159265358979323846);
  EXPECT_NEAR(InputSketchElevation(L0, 0.0), 0.1, 1e-12);  // one wave length on
}

TEST(ReflectionSketch, GaugesStandAtTheirDistancesToScale) {
  const double left = SketchGaugePosition(1), right = SketchGaugePosition(10);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct {
    std::vector<double> distances;
    std::vector<double> expected;
  } cases[] = {
      // Gauge 1 at the left end, the farthest gauge at the right, the others in proportion.
      {{0.2, 1.2}, {left, left + (right - left) / 6.0, right}},
      {{1.0, 0.5}, {left, right, left + (right - left) / 2.0}},
      // A gauge before gauge 1: the span runs from it.
      {{-1.0, 1.0}, {(left + right) / 2.0, left, right}},
      // No number: that gauge keeps its fixed place.
      {{nan, 2.0}, {left, SketchGaugePosition(2), right}},
      // Nothing to scale by: the fixed places.
      {{nan, nan}, {left, SketchGaugePosition(2), SketchGaugePosition(3)}},
      {{0.0, 0.0}, {left, SketchGaugePosition(2), SketchGaugePosition(3)}},
  };
  for (const auto& c : cases) {
    const std::vector<double> x = SketchGaugePositions(c.distances);
    ASSERT_EQ(x.size(), c.expected.size());
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.expected[i], 1e-6) << i;
  }
}
