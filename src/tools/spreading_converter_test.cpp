#include "tools/spreading_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "types/project_stream.h"
#include "types/text_project.h"

namespace {

struct TCase {
  TSpreadingGiven Given;
  double Value;
  const char* Sigma;
  const char* S;
  const char* S1;
  const char* A;
};

// Conversions of equal circular standard deviation, and the limits where a family cannot spread
// more (a uniform density over the half range has the spread 180/sqrt(3) = 103.92 degrees; the
// cos^(2 s1) function lives on +-90 degrees, so 51.96 degrees).
TEST(SpreadingConverter, ConvertsBetweenTheFourFamilies) {
  const TCase cases[] = {
      {TSpreadingGiven::S, 10, "25.00", "10.00", "2.10", "5.83"},
      {TSpreadingGiven::Sigma, 20, "20.00", "15.91", "3.58", "8.75"},
  };
  for (const TCase& c : cases) {
    const TSpreadingConversion r = ConvertSpreading(c.Given, c.Value);
    EXPECT_EQ(r.Texts[0], c.Sigma);
    EXPECT_EQ(r.Texts[1], c.S);
    EXPECT_EQ(r.Texts[2], c.S1);
    EXPECT_EQ(r.Texts[3], c.A);
  }
  const TSpreadingConversion wide = ConvertSpreading(TSpreadingGiven::Sigma, 110);
  EXPECT_EQ(wide.Texts[1], "0.00");
  EXPECT_EQ(wide.Texts[3], "0.00");
  EXPECT_EQ(ConvertSpreading(TSpreadingGiven::Sigma, 60).Texts[2], "0.00");
  EXPECT_NE(ConvertSpreading(TSpreadingGiven::Sigma, 50).Texts[2], "0.00");
}

// Each drawn function is a direction density: its integral over the circle (degrees on the
// axis) is 1; the s1 curve ends at +-90 degrees, the others at +-180, with zero end points.
TEST(SpreadingConverter, CurvesAreNormalisedDensities) {
  const auto c = ConvertSpreading(TSpreadingGiven::S, 10);
  const auto curves = SpreadingCurves(c);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto& p = curves[i];
    ASSERT_EQ(p.size(), 1442u);
    const double end = i == 2 ? 90.0 : 180.0;
    EXPECT_FLOAT_EQ(p.front().first, -end);
    EXPECT_FLOAT_EQ(p.back().first, end);
    EXPECT_EQ(p.front().second, 0.0f);
    double area = 0;
    for (std::size_t j = 1; j < p.size(); ++j) {
      EXPECT_GT(p[j].first, p[j - 1].first);
      area += (p[j].first - p[j - 1].first) * (p[j].second + p[j - 1].second) / 2.0;
    }
    EXPECT_NEAR(area * std::numbers::pi / 180.0, 1.0, 2e-3) << i;
  }
}

TEST(SpreadingConverter, ProjectRoundTripsInBothForms) {
  TSpreadingConverterState s;
  s.Given = 2;
  s.Input = "3.5";
  s.OutputShown = true;
  s.Outputs = {"20.41", "15.00", "3.50", "8.78"};
  const auto curves = SpreadingCurves(ConvertSpreading(TSpreadingGiven::S1, 3.5));
  for (std::size_t i = 0; i < 4; ++i) s.Series[i].Points = curves[i];
  s.Series[1].Visible = false;
  for (int form = 0; form < 2; ++form) {
    TSpreadingConverterState back;
    if (form == 0) {
      TMyFileStream out;
      WriteSpreadingConverterPayload(out, s);
      TMyFileStream in(out.Bytes());
      ReadSpreadingConverterPayload(in, back, 3.863);
      EXPECT_EQ(in.BytesLeft(), 0);
    } else {
      TTextFile out;
      TextWriteSpreadingConverterPayload(out, s);
      TTextFile in(out.Bytes());
      TextReadSpreadingConverterPayload(in, back, 3.863);
    }
    EXPECT_EQ(back.Given, 2);
    EXPECT_EQ(back.Input, "3.5");
    EXPECT_TRUE(back.OutputShown);
    EXPECT_EQ(back.Outputs, s.Outputs);
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(back.Series[i].Visible, s.Series[i].Visible);
      EXPECT_EQ(back.Series[i].Points, s.Series[i].Points) << form << " " << i;
    }
  }
  // A cut file raises its format error.
  TMyFileStream out;
  WriteSpreadingConverterPayload(out, s);
  TMyFileStream cut(out.Bytes().substr(0, out.Bytes().size() / 2));
  TSpreadingConverterState back;
  EXPECT_ANY_THROW(ReadSpreadingConverterPayload(cut, back, 3.863));
}

}  // namespace
