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
  // Wider than the cos^(2 s1) family reaches: s1 does not exist and says so (no 0.00 and no
  // value of the search's end); the other three stay.
  for (const auto& [given, value] :
       {std::pair{TSpreadingGiven::Sigma, 60.0}, std::pair{TSpreadingGiven::S, 1.0},
        std::pair{TSpreadingGiven::A, 0.5}}) {
    const TSpreadingConversion r = ConvertSpreading(given, value);
    EXPECT_TRUE(r.Refusal.empty()) << value;
    EXPECT_FALSE(r.HasS1) << value;
    EXPECT_EQ(r.Texts[2], "none");
    EXPECT_NE(r.Warning.find("s1 is not given"), std::string::npos);
    EXPECT_TRUE(SpreadingCurves(r)[2].empty());
    EXPECT_GT(r.S, 0);
    EXPECT_GT(r.A, 0);
  }
  const TSpreadingConversion fifty = ConvertSpreading(TSpreadingGiven::Sigma, 50);
  EXPECT_TRUE(fifty.HasS1);
  EXPECT_GT(fifty.S1, 0);
  EXPECT_TRUE(fifty.Warning.empty());
}

// What no family reaches, or what the 1/16 degree grid cannot resolve, is refused with the
// input's range; nothing else of the conversion is set.
TEST(SpreadingConverter, RefusesSpreadsOutsideTheFamilies) {
  const struct {
    TSpreadingGiven Given;
    double Value;
    const char* Says;
  } cases[] = {
      {TSpreadingGiven::Sigma, 200, "must be below 103.92 Deg."},
      {TSpreadingGiven::Sigma, 103.93, "must be below 103.92 Deg."},
      {TSpreadingGiven::Sigma, 0.1, "must be at least 0.5 Deg."},
      {TSpreadingGiven::S, 1e6, "s must be at most"},
      {TSpreadingGiven::S1, 1e7, "s1 must be at most"},
      {TSpreadingGiven::A, 1e9, "A must be at most"},
      {TSpreadingGiven::A, 1e300, "A must be at most"},
      {TSpreadingGiven::S, 0, "must be a number greater than 0"},
      {TSpreadingGiven::A, -3, "must be a number greater than 0"},
      {TSpreadingGiven::S1, std::nan(""), "must be a number greater than 0"},
      {TSpreadingGiven::Sigma, INFINITY, "must be a number greater than 0"},
  };
  for (const auto& c : cases) {
    const TSpreadingConversion r = ConvertSpreading(c.Given, c.Value);
    EXPECT_NE(r.Refusal.find(c.Says), std::string::npos) << c.Value << ": " << r.Refusal;
    for (const auto& t : r.Texts) EXPECT_TRUE(t.empty());
  }
  // The bound named for s is the largest s that is accepted.
  const TSpreadingConversion narrow = ConvertSpreading(TSpreadingGiven::Sigma, 0.5);
  EXPECT_TRUE(narrow.Refusal.empty());
  EXPECT_TRUE(ConvertSpreading(TSpreadingGiven::S, narrow.S * 0.999).Refusal.empty());
  EXPECT_FALSE(ConvertSpreading(TSpreadingGiven::S, narrow.S * 1.01).Refusal.empty());
}

// sigma is the rms angle of the family. For whole s the cos-2s density is a finite cosine series,
// cos^(2s)(t/2) = 2^-2s [C(2s,s) + 2 sum_n C(2s,s-n) cos(n t)], and the integral of t^2 cos(n t)
// over 0 .. pi is 2 pi (-1)^n / n^2: a closed form of sigma to test the grid sum against.
TEST(SpreadingConverter, SpreadIsTheRmsAngleAndInversesAreExact) {
  const auto binomial = [](int n, int k) {
    double r = 1;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
  };
  constexpr double pi = std::numbers::pi;
  for (const int s : {1, 2, 5, 10, 40}) {
    double num = binomial(2 * s, s) * pi * pi * pi / 3.0;
    for (int n = 1; n <= s; ++n)
      num += 2.0 * binomial(2 * s, s - n) * 2.0 * pi * (n % 2 ? -1.0 : 1.0) / (n * n);
    const double sigma = std::sqrt(num / (binomial(2 * s, s) * pi));
    const TSpreadingConversion r = ConvertSpreading(TSpreadingGiven::S, s);
    EXPECT_NEAR(r.SigmaRad, sigma, 1e-6 * sigma) << s;
    // The inverse of the spread gives s back to far better than the old 0.01 interval.
    const TSpreadingConversion back =
        ConvertSpreading(TSpreadingGiven::Sigma, r.SigmaRad * 180 / pi);
    EXPECT_NEAR(back.S, s, 1e-9 * s) << s;
  }
  // Round trips through sigma for the other two families, narrow and wide.
  for (const double v : {0.3, 2.1, 17.0, 400.0}) {
    const TSpreadingConversion a = ConvertSpreading(TSpreadingGiven::A, v);
    const TSpreadingConversion fromA =
        ConvertSpreading(TSpreadingGiven::Sigma, a.SigmaRad * 180 / pi);
    EXPECT_NEAR(fromA.A, v, 1e-9 * v);
    const TSpreadingConversion s1 = ConvertSpreading(TSpreadingGiven::S1, v);
    const TSpreadingConversion fromS1 =
        ConvertSpreading(TSpreadingGiven::Sigma, s1.SigmaRad * 180 / pi);
    EXPECT_NEAR(fromS1.S1, v, 1e-9 * v);
  }
  // Narrower than the first search range reaches (s above 1500 at 1 degree): found, not clamped.
  const TSpreadingConversion one = ConvertSpreading(TSpreadingGiven::Sigma, 1.0);
  EXPECT_GT(one.S, 1500);
  EXPECT_GT(one.A, 1000);
  EXPECT_NEAR(ConvertSpreading(TSpreadingGiven::S, one.S).SigmaRad, pi / 180, 1e-9);
}

// Each drawn function is a direction density: its integral over the circle (degrees on the
// axis) is 1; the s1 curve ends at +-90 degrees, the others at +-180, with zero end points. So
// for a narrow spread too, whose A (about 3300 at 1 degree) overflowed exp(A cos t).
TEST(SpreadingConverter, CurvesAreNormalisedDensities) {
  for (const auto& [given, value] :
       {std::pair{TSpreadingGiven::S, 10.0}, std::pair{TSpreadingGiven::Sigma, 1.0}}) {
    const auto c = ConvertSpreading(given, value);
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
      EXPECT_NEAR(area * std::numbers::pi / 180.0, 1.0, 2e-3) << i << " at " << value;
    }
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
