/*
 * Checks the irregular-wave separation in the frequency domain against synthetic wave fields whose
 * incident and reflected amplitudes the tests choose themselves. A wave field is turned into one
 * record per gauge, Analyse or AnalyseNonlinear assembles the settings through Input, and Run
 * calls the separation and flattens its output into a TResult. The spectra in that result are
 * indexed by FFT bin, so a component placed in bin b is looked up again at index b. Besides exact
 * recovery, the tests cover a gauge spacing that cannot separate the waves, the refusal of
 * unusable records and the split into bound and free energy.
 */
#include "analysis/reflection/irregular_frequency_domain.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/reflection/reflection_test_support.h"
#include "analysis/shared/spectral_blocks.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/spectrum.h"
#include "types/errors.h"

namespace {

using reflection_test::TComponent;
using reflection_test::TWaveField;

struct TResult {
  double Kr = 0, Hm0 = 0, Tp = 0, T_10 = 0, T01 = 0, T02 = 0, W4 = 0, W2 = 0, Power = 0, Te = 0;
  TDynamicVector I, R, IB, RB, IF, RF, C, E, K;
  std::int32_t Level = -1;
  std::string Comments;
};

// Positions are distances from gauge 1, which stands at 0 and is not listed, so two positions mean
// three gauges. The peak frequency set here is replaced by AnalyseNonlinear.
TIrregularFrequencyDomainInput Input(std::int32_t n, std::int32_t block, double fs, double depth,
                                     const TDynamicVector& positions) {
  TIrregularFrequencyDomainInput in;
  in.NPoints = n;
  in.DataNoInFFTBlock = block;
  in.Density = 1000.0;
  in.Separation.SampleFreq = fs;
  in.Separation.WaterDepth = depth;
  in.Separation.Positions = positions;
  in.Separation.PeakFrequency = 0.5;
  return in;
}

// Errors thrown by the separation pass straight through to the caller, which the test of refused
// input relies on. The cancel flag stays false, so no run is cut short.
TResult Run(const TIrregularFrequencyDomainInput& in, const TDynamicMatrix& rows) {
  TResult r;
  std::atomic<bool> cancel{false};
  TIrregularFrequencyDomainResult out;
  ReflectionAnalysisIrregularFrequencyDomain(in, rows, out, cancel);
  r.Kr = out.TotalReflectionCoef;
  r.Hm0 = out.Incident.Hm0;
  r.Tp = out.Incident.Tp;
  r.T_10 = out.Incident.T_10;
  r.T01 = out.Incident.T01;
  r.T02 = out.Incident.T02;
  r.W4 = out.Incident.SpectrumWidth4;
  r.W2 = out.Incident.SpectrumWidth2;
  r.Power = out.Incident.WavePower;
  r.Te = out.Incident.Te;
  r.I = out.AveIncident;
  r.R = out.AveReflected;
  r.IB = out.AveIncidentSubSuperHarmonics;
  r.RB = out.AveReflectionSubSuperHarmonics;
  r.IF = out.AveIncidentPrimaryOnly;
  r.RF = out.AveReflectedPrimaryOnly;
  r.C = out.AveCrossModes;
  r.E = out.AveError;
  r.K = out.AveReflectionCoef;
  r.Level = out.Reliability;
  r.Comments = out.Comments;
  return r;
}

TResult Analyse(const TDynamicMatrix& rows, const TDynamicVector& positions, std::int32_t block,
                double fs, double depth, bool cross, double overlap = 0.0, double taper = 0.0,
                double out = 0.0, double low = 0.0, double top = 1e99) {
  // The record length is taken from the first row, so there must be at least one gauge and the
  // other rows must be just as long.
  TIrregularFrequencyDomainInput in =
      Input(static_cast<std::int32_t>(rows[0].size()), block, fs, depth, positions);
  in.Overlap = overlap;
  in.TaperWidth = taper;
  in.Separation.CrossModeSeparation = cross;
  in.Separation.OutputPosition = out;
  in.Separation.CutOffLowBound = low;
  in.Separation.CutOffTopBound = top;
  return Run(in, rows);
}

// The nonlinear method over 4 blocks without overlap, in the band Low .. Top (Hz).
TResult AnalyseNonlinear(const TDynamicMatrix& rows, const TDynamicVector& positions,
                         std::int32_t block, double fs, double depth, double fp, double low,
                         double top) {
  // Uses 4 * block samples whatever the rows hold, so each row must be at least that long.
  TIrregularFrequencyDomainInput in = Input(4 * block, block, fs, depth, positions);
  in.Separation.NonLinearOptimized = true;
  in.Separation.PeakFrequency = fp;
  in.Separation.CutOffLowBound = low;
  in.Separation.CutOffTopBound = top;
  return Run(in, rows);
}

TWaveField Field(double kr) {
  TWaveField w;
  // Bin, amplitude and phase of each component. A component exactly on a bin completes a whole
  // number of periods per block (22 for the first), so an untapered block leaks nothing into its
  // neighbours; the tight tolerances depend on that.
  w.Components = {
      {22, 0.03, 0.3}, {30, 0.04, 1.9}, {38, 0.035, -2.2}, {46, 0.025, 0.7}, {54, 0.02, 2.8}};
  w.Kr = kr;
  w.ReflectionPhase = 0.8;
  return w;
}

struct TTableCase {
  double Kr;
  TDynamicVector Positions;
  bool Cross;
};

// Incident and reflected waves with known amplitudes, phases and reflection coefficient: the
// separation gives Kr(f), the overall Kr and the incident height back exactly without noise, and
// within a few per cent with noise.
TEST(ReflectionAnalysisIrregularFrequencyDomain, RecoversKnownReflection) {
  // Cross modes are requested only with three or four gauges: two records are already used up by
  // the two unknowns, incident and reflected.
  const TTableCase cases[] = {
      {0.0, {0.3}, false},      {0.3, {0.3}, false},
      {0.9, {0.3}, false},      {0.0, {0.3, 0.7}, false},
      {0.3, {0.3, 0.7}, false}, {0.9, {0.3, 0.7}, false},
      {0.3, {0.3, 0.7}, true},  {0.9, {0.25, 0.55, 0.95}, true},
  };
  for (const TTableCase& c : cases) {
    SCOPED_TRACE("Kr " + std::to_string(c.Kr) + ", gauges " +
                 std::to_string(c.Positions.size() + 1) + (c.Cross ? ", cross modes" : ""));
    const TWaveField w = Field(c.Kr);
    const auto rows = w.Records(c.Positions, 4 * w.BinBlock);
    const TResult r = Analyse(rows, c.Positions, w.BinBlock, w.SampleFreq, w.Depth, c.Cross);
    // Converts a bin to Hz and a density to energy: amplitude 0.04 in bin 30 carries 0.04 * 0.04 /
    // 2 = 0.0008 m2, which I[30] * df has to return.
    const double df = w.SampleFreq / w.BinBlock;
    EXPECT_NEAR(r.Kr, c.Kr, 1e-6);
    EXPECT_NEAR(r.Hm0, 4.0 * std::sqrt(w.IncidentEnergy()), 1e-6);
    for (const TComponent& comp : w.Components) {
      EXPECT_NEAR(r.I[comp.Bin] * df, comp.Amp * comp.Amp / 2.0, 1e-9);
      EXPECT_NEAR(r.K[comp.Bin], c.Kr, 1e-6);
      EXPECT_NEAR(r.C[comp.Bin], 0.0, 1e-12);
    }
    if (c.Kr > 0.0) {
      // Reflected amplitudes are Kr times the incident ones, so the height scales with Kr and the
      // energy with its square: at Kr 0.3 the height is 0.3 and the energy 0.09 of the incident.
      const double hm0R =
          CalcSpectralParameters(0.0, 1e99, w.BinBlock, w.SampleFreq, w.Depth, 1000.0, r.R).Hm0;
      EXPECT_NEAR(hm0R, c.Kr * 4.0 * std::sqrt(w.IncidentEnergy()), 1e-6);
    }
    EXPECT_EQ(r.Comments.find("unreliable estimates"), std::string::npos) << r.Comments;

    // With noise: 8 blocks, tapered and overlapping like a measurement, separated in a band.
    const auto noisy = w.Records(c.Positions, 8 * w.BinBlock, 0.002, 7);
    // The band of bins 15 to 60 encloses the components at 22 to 54 with some margin, since the
    // taper spreads each of them over neighbouring bins.
    const TResult n = Analyse(noisy, c.Positions, w.BinBlock, w.SampleFreq, w.Depth, c.Cross, 0.2,
                              0.1, 0.0, 15 * df, 60 * df);
    EXPECT_NEAR(n.Kr, c.Kr, 0.03);
    EXPECT_NEAR(n.Hm0 / (4.0 * std::sqrt(w.IncidentEnergy())), 1.0, 0.03);
    // Goes through all bins, including those without a component, where a ratio of tiny energies
    // could turn into NaN.
    for (const auto* v : {&n.I, &n.R, &n.C, &n.E, &n.K}) {
      for (double x : *v) ASSERT_TRUE(std::isfinite(x));
    }
  }
}

TEST(ReflectionAnalysisIrregularFrequencyDomain, SingularGaugeSpacingMakesTheFrequencyUnreliable) {
  // Three gauges half and one wave length from gauge 1 at bin 30: every Zelt weight is zero.
  TWaveField w;
  w.Components = {{30, 0.04, 0.5}, {40, 0.005, 1.0}};
  w.Kr = 0.4;
  const double df = w.SampleFreq / w.BinBlock;
  // At spacings of L / 2 and L the incident and reflected waves differ between gauges by the same
  // sign only, so no pair can tell them apart. Bin 40 carries little energy (0.0000125 against
  // 0.0008 m2 incident), so the unreliable bin dominates the total.
  const double L = LinearWaveLength(1.0 / (30 * df), w.Depth);
  const TDynamicVector positions{L / 2.0, L};
  const auto rows = w.Records(positions, 2 * w.BinBlock);
  const TResult r = Analyse(rows, positions, w.BinBlock, w.SampleFreq, w.Depth, false);
  // The whole measured energy of the bin counts as incident, none as reflected.
  double mean = 0.0;
  for (std::size_t g = 0; g <= positions.size(); ++g) {
    const double x = g == 0 ? 0.0 : positions[g - 1];
    // Amplitude of the sum of both waves at x, from its real and imaginary parts. At 0, L / 2 and
    // L the waves add up fully: 0.04 * 1.4 = 0.056, so the mean energy is 0.056 * 0.056 / 2 =
    // 0.001568 m2.
    const double amp = std::hypot(0.04 * std::cos(-2 * 3.141592653589793 / L * x) +
                                      0.4 * 0.04 * std::cos(2 * 3.141592653589793 / L * x),
                                  0.04 * std::sin(-2 * 3.141592653589793 / L * x) +
                                      0.4 * 0.04 * std::sin(2 * 3.141592653589793 / L * x));
    mean += amp * amp / 2.0;
  }
  mean /= 3.0;
  EXPECT_NEAR(r.I[30] * df, mean, 1e-9);
  EXPECT_EQ(r.R[30], 0.0);
  for (const auto* v : {&r.I, &r.R, &r.C, &r.E, &r.K, &r.IB, &r.IF}) {
    for (double x : *v) ASSERT_TRUE(std::isfinite(x));
  }
  EXPECT_TRUE(std::isfinite(r.Kr));
  EXPECT_EQ(r.Level, 2);
  EXPECT_NE(r.Comments.find("Separation algorithm produced unreliable estimates for a very large "
                            "fraction of the energy."),
            std::string::npos)
      << r.Comments;
}

TEST(ReflectionAnalysisIrregularFrequencyDomain, RefusesShortRecordsAndFullOverlap) {
  const TWaveField w = Field(0.3);
  const TDynamicVector positions{0.3, 0.7};
  // One sample fewer than the block of 1024, the closest length that must be refused.
  const auto rows = w.Records(positions, 1023);
  try {
    Analyse(rows, positions, 1024, w.SampleFreq, w.Depth, false);
    FAIL() << "no error";
  } catch (const EMarelogError& e) {
    EXPECT_STREQ(e.what(),
                 "Less datapoints in datafile than in the specified FFT-block. Calculation will "
                 "stop!");
  }
  const auto enough = w.Records(positions, 2048);
  EXPECT_NO_THROW(Analyse(enough, positions, 1024, w.SampleFreq, w.Depth, false, 0.5));
  EXPECT_THROW(Analyse(enough, positions, 1024, w.SampleFreq, w.Depth, false, 1.0), EMarelogError);
  // The step is the part of the block that does not overlap, rounded to whole samples: 256 * 0.8 =
  // 204.8 gives 205. With overlap 0.9999 only 0.1024 sample is left, and a step of zero would
  // never advance through the record.
  EXPECT_EQ(BlockStep(1024, 0.5), 512);
  EXPECT_EQ(BlockStep(256, 0.2), 205);
  EXPECT_THROW(BlockStep(1024, 0.9999), EMarelogError);
  // A record of zeros has no incident energy: an error, never a NaN coefficient.
  TDynamicMatrix zeros(3, TDynamicVector(2048, 0.0));
  EXPECT_THROW(Analyse(zeros, positions, 1024, w.SampleFreq, w.Depth, false), EMarelogError);
}

}  // namespace

namespace {

// The nonlinear method on linear waves near the peak: every component is primary, the incident
// and reflected waves stay unsplit and are found exactly, all of it as free (primary) energy.
TEST(ReflectionAnalysisIrregularFrequencyDomain, NonlinearMethodOnPrimaryLinearWaves) {
  for (const TDynamicVector& positions :
       {TDynamicVector{0.3, 0.7}, TDynamicVector{0.25, 0.55, 0.95}}) {
    SCOPED_TRACE(positions.size() + 1);
    TWaveField w = Field(0.5);
    const double df = w.SampleFreq / w.BinBlock;
    // With the peak at bin 38 the band runs from bin 19 to bin 55.1, so the components at bins 22
    // to 54 lie inside it.
    const double fp = 38 * df;
    const auto rows = w.Records(positions, 4 * w.BinBlock);
    const TResult r = AnalyseNonlinear(rows, positions, w.BinBlock, w.SampleFreq, w.Depth, fp,
                                       0.5 * fp, 1.45 * fp);
    EXPECT_NEAR(r.Kr, 0.5, 1e-6);
    for (const TComponent& comp : w.Components) {
      if (comp.Bin * df <= 0.5 * fp || comp.Bin * df >= 1.45 * fp) continue;
      EXPECT_NEAR(r.I[comp.Bin] * df, comp.Amp * comp.Amp / 2.0, 1e-9);
      EXPECT_NEAR(r.IF[comp.Bin], r.I[comp.Bin], 1e-12);
      EXPECT_EQ(r.IB[comp.Bin], 0.0);
      EXPECT_NEAR(r.RF[comp.Bin], r.R[comp.Bin], 1e-12);
    }
  }
}

}  // namespace

namespace {

// Free (linear) waves at twice the peak frequency with four gauges: the incident and reflected
// waves are split into bound and free parts, and the bound parts come out empty.
TEST(ReflectionAnalysisIrregularFrequencyDomain, NonlinearMethodSplitsFreeSuperHarmonics) {
  TWaveField w;
  w.Kr = 0.4;
  w.ReflectionPhase = 0.3;
  // The peak is at bin 30, and bins 58 and 62 lie on either side of its double, 60, inside the
  // band of bins 15 to 75. Their energy belongs to free waves, so none of it may be booked as
  // bound.
  w.Components = {{30, 0.04, 0.2}, {58, 0.01, 1.3}, {62, 0.008, -0.4}};
  const double df = w.SampleFreq / w.BinBlock;
  const double fp = 30 * df;
  const TDynamicVector positions{0.25, 0.55, 0.95};
  const auto rows = w.Records(positions, 4 * w.BinBlock);
  const TResult r =
      AnalyseNonlinear(rows, positions, w.BinBlock, w.SampleFreq, w.Depth, fp, 0.5 * fp, 2.5 * fp);
  EXPECT_NEAR(r.Kr, 0.4, 1e-6);
  for (int bin : {58, 62}) {
    EXPECT_NEAR(r.K[bin], 0.4, 1e-6) << bin;
    // Tolerances are relative to the bin's own density, because the two components differ in
    // energy.
    EXPECT_NEAR(r.IB[bin], 0.0, 1e-12 * r.I[bin]);
    EXPECT_NEAR(r.IF[bin], r.I[bin], 1e-9 * r.I[bin]);
  }
}

}  // namespace
