/*
 * Checks MakeTargetSpectrumSeries by comparing its points with direct calls of the spectrum
 * functions and its text with literal strings. Entry builds one parameter record, and Make runs
 * the function and gathers its outputs in a Result. The tests place entries either in the file
 * header or in channel rows, which exercises the choice between the two as well as scaling,
 * summing and rejection.
 */
#include "numeric/target_spectrum.h"

#include <gtest/gtest.h>

#include "numeric/standard_spectra.h"

namespace {

TSpecParameters Entry(int type, double height, double period, double gamma, double depth = 0) {
  TSpecParameters e;
  e.Spectrum = type;
  e.WaveHeight = height;
  e.WavePeriod = period;
  e.Gamma = gamma;
  e.WaterDepth = depth;
  return e;
}

// The initial values differ from what the function writes even when nothing is drawn, so an output
// it fails to reset shows up in the expectations.
struct Result {
  double MaxDensity = -1;
  std::vector<TTargetSpectrumPoint> Points;
  std::string Description = "old";
  bool Shown = false;
};

// The defaults give 400 intervals of 0.005 Hz from 0 to 2 Hz at an unchanged scale.
Result Make(const TDataFileTestParameters& p, double scale = 1, int channel = 0, double maxFreq = 2,
            int n = 400) {
  Result r;
  MakeTargetSpectrumSeries(scale, p, channel, maxFreq, n, r.MaxDensity, r.Points, r.Description,
                           r.Shown);
  return r;
}

}  // namespace

TEST(TargetSpectrum, OneJonswapEntryPointsAndDescription) {
  TDataFileTestParameters p;
  p.TestSpecPar = Entry(3, 0.1, 1.5, 3.3);
  const auto r = Make(p);
  ASSERT_TRUE(r.Shown);
  ASSERT_EQ(r.Points.size(), 401u);
  double maxD = 0;
  for (std::size_t i = 0; i < r.Points.size(); ++i) {
    const double f = i * 2.0 / 400;
    EXPECT_DOUBLE_EQ(r.Points[i].Frequency, f);
    EXPECT_DOUBLE_EQ(r.Points[i].Density, JonswapSpectrum(0.1, 1.5, 3.3, f));
    maxD = std::max(maxD, r.Points[i].Density);
  }
  // Exact equality is right here, since the maximum is a copy of one of the points.
  EXPECT_EQ(r.MaxDensity, maxD);
  EXPECT_EQ(r.Description, "Target Spectrum:\rJS (y = 3.3)\rHm0 = 0.1 m\rTp = 1.5 s");
}

TEST(TargetSpectrum, ChannelRowsAndReferenceDepth) {
  TDataFileTestParameters p;
  p.TestSpecPar = Entry(1, 0.2, 2.0, 0);
  // The row of channel 0 is empty and falls back to the header; the row of channel 1 replaces the
  // header with type -1, which fails the range check.
  p.ChannelSpecParOverride = {{}, {Entry(-1, 0, 0, 0)}};
  // Channel 1 holds only the cleared marker: nothing drawn although the header has a target.
  auto r = Make(p, 1, 1);
  EXPECT_FALSE(r.Shown);
  EXPECT_EQ(r.Description, "");
  EXPECT_EQ(r.MaxDensity, 0.0);
  // The frequencies are still filled in when no entry is accepted, so the series keeps its full
  // length.
  ASSERT_EQ(r.Points.size(), 401u);
  for (const auto& pt : r.Points) EXPECT_EQ(pt.Density, 0.0);
  // Channel 0 has an empty row: the header's target, with the reference depth.
  p.WaterDepthRef = 0.5;
  r = Make(p, 1, 0);
  EXPECT_TRUE(r.Shown);
  EXPECT_EQ(r.Description, "Target Spectrum:\rPM\rHm0 = 0.2 m\rTp = 2 s\rh (ref.) = 0.5 m");
}

TEST(TargetSpectrum, EntriesSumUntilTheFirstInvalidOne) {
  TDataFileTestParameters p;
  p.ChannelSpecParOverride = {{Entry(1, 0.1, 2.0, 0), Entry(6, 0.05, 1.0, 0)}};
  auto r = Make(p);
  EXPECT_TRUE(r.Shown);
  EXPECT_EQ(r.Description, "");  // two entries
  for (const auto& pt : r.Points) {
    EXPECT_DOUBLE_EQ(pt.Density, PiersonMoskowitzSpectrum(0.1, 2.0, pt.Frequency) +
                                     BretschneiderSpectrum(0.05, 1.0, pt.Frequency));
  }
  // The second entry fails for its zero gamma. The first stays in the sum, yet the text remains
  // empty because two entries were given.
  p.ChannelSpecParOverride = {{Entry(1, 0.1, 2.0, 0), Entry(3, 0.1, 1.0, 0)}};  // gamma 0
  r = Make(p);
  EXPECT_TRUE(r.Shown);
  EXPECT_EQ(r.Description, "");
  for (const auto& pt : r.Points) {
    EXPECT_DOUBLE_EQ(pt.Density, PiersonMoskowitzSpectrum(0.1, 2.0, pt.Frequency));
  }
  // A first entry that fails leaves everything at 0.
  for (const auto& bad : {Entry(3, 0.1, 1.5, 0), Entry(1, 0.1, 0, 0), Entry(16, 1, 1, 1),
                          Entry(4, 0.1, 1.5, 3.3, 0)}) {
    TDataFileTestParameters q;
    // The cases fail in turn for a zero gamma, a zero period, a type above 15 and a depth-limited
    // spectrum without a depth.
    q.TestSpecPar = bad;
    r = Make(q);
    EXPECT_FALSE(r.Shown) << bad.Spectrum;
    EXPECT_EQ(r.MaxDensity, 0.0);
  }
}

TEST(TargetSpectrum, FroudeScalingAndUserTable) {
  TDataFileTestParameters p;
  p.ChannelSpecParOverride = {{Entry(10, 0.1, 1.5, 0.04)}};
  auto r = Make(p, 4.0);
  ASSERT_TRUE(r.Shown);
  // Heights times 4, periods times 2, sigma halved.
  for (const auto& pt : r.Points) {
    EXPECT_DOUBLE_EQ(pt.Density, GaussianSwellSpectrum(0.4, 3.0, 0.02, pt.Frequency));
  }
  EXPECT_EQ(r.Description,
            "Target Spectrum:\rGaus. Swell (\xCF\x83 = 0.02)\rHm0 = 0.4 m\rTp = 3 s");
  // The width is a frequency, so the root of 4 halves it from 0.2 to 0.1 while the period doubles
  // from 1.5 s to 3 s.
  p.ChannelSpecParOverride = {{Entry(11, 0.1, 1.5, 0.2)}};
  r = Make(p, 4.0);
  EXPECT_EQ(r.Description,
            "Target Spectrum:\rTop-Hat (\xCE\x94"
            "f = 0.1)\rHm0 = 0.4 m\rTp = 3 s");
  // The user table needs a positive height factor but no wave height, and is not rescaled.
  TSpecParameters user = Entry(15, 0, 0, 2.0);
  user.USerDefinedSpectrum = {{0.1, 1.0}, {0.5, 3.0}, {1.0, 0.5}};
  p.ChannelSpecParOverride = {{user}};
  r = Make(p, 4.0);
  ASSERT_TRUE(r.Shown);
  for (const auto& pt : r.Points) {
    EXPECT_DOUBLE_EQ(pt.Density, UserDefinedSpectrum(pt.Frequency, 2.0, user.USerDefinedSpectrum));
  }
  // Type 15 gets neither height nor period lines, and its height factor is not printed either.
  EXPECT_EQ(r.Description, "Target Spectrum:\rCustom");
  // TMA carries its normalisation: m0 = Hs^2 / 16 at the chart's scale.
  p.ChannelSpecParOverride = {{Entry(4, 0.1, 1.5, 3.3, 0.4)}};
  // The scaled period of 3 s puts the peak at 1/3 Hz, so the range reaches ten times the peak
  // frequency.
  r = Make(p, 4.0, 0, 10.0 / 3.0, 4096);
  double m0 = 0;
  for (std::size_t i = 0; i + 1 < r.Points.size(); ++i) {
    // A sum of left-hand rectangles, to be compared with 0.4 * 0.4 / 16 = 0.01.
    m0 += r.Points[i].Density * (r.Points[i + 1].Frequency - r.Points[i].Frequency);
  }
  EXPECT_NEAR(m0, 0.4 * 0.4 / 16, 1e-12);
  EXPECT_EQ(r.Description, "Target Spectrum:\rTMA (y = 3.3)\rHm0 = 0.4 m\rTp = 3 s\rh = 1.6 m");
}

TEST(TargetSpectrum, WindSpectraAndWafLine) {
  TDataFileTestParameters p;
  p.TestSpecPar = Entry(2, 20, 100, 3.3);
  // A negative factor is printed by its magnitude, 1.250, followed by the words about the file.
  p.WAF = -1.25;
  auto r = Make(p, 1, 0, 0.5, 100);
  EXPECT_EQ(r.Description,
            "Target Spectrum:\rJS-Wind (y = 3.3)\rU = 20 m/s\rF = 100 km\rWAF = 1.250 and file");
  // Four significant digits turn 1.23456 into 1.235, and the factor 2.34567 below into 2.346.
  p.TestSpecPar = Entry(7, 1.23456, 7.5, 0);
  p.WAF = 2.34567;
  r = Make(p);
  EXPECT_EQ(r.Description, "Target Spectrum:\rBM\rHs = 1.235 m\rTp = 7.5 s\rWAF = 2.346");
}
