// The worked examples of the help pages, run through the program's own routines. Each expected
// value comes from the published formula evaluated independently (by hand or with a short
// script of the formula, to more digits than the page shows); the tolerance is the page's last
// digit. A failure here means the page and the program disagree: mend whichever is wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/acquisition_run.h"
#include "analysis/directional/cross_spectra.h"
#include "analysis/directional/directional_postprocessing.h"
#include "analysis/directional/directional_test_sea.h"
#include "analysis/directional/mlm_estimator.h"
#include "analysis/reflection/regular_separation.h"
#include "automation/post_programs.h"
#include "calibration/signal_pages.h"
#include "datafiles/data_file_conversion.h"
#include "datafiles/kvx_header.h"
#include "numeric/calibration_expression.h"
#include "numeric/complex_fft.h"
#include "numeric/expression_parser.h"
#include "numeric/fir_filter.h"
#include "numeric/gauge_fit.h"
#include "numeric/hilbert.h"
#include "numeric/linear_wave_theory.h"
#include "numeric/pressure_response.h"
#include "numeric/signal_checks.h"
#include "numeric/spectrum.h"
#include "numeric/standard_spectra.h"
#include "numeric/synthesis.h"
#include "processing/compare_signals.h"
#include "testing/test_support.h"
#include "tools/armour_stability.h"
#include "tools/caisson_stability.h"
#include "tools/core_scaling.h"
#include "tools/curve_fit.h"
#include "tools/cylinder_project.h"
#include "tools/cylinder_worker.h"
#include "tools/generation_run.h"
#include "tools/spm_hindcast.h"
#include "tools/spreading_converter.h"
#include "tools/standard_spectra_calc.h"
#include "tools/wave_kinematics_calc.h"
#include "tools/wave_transformation_calc.h"
#include "types/main_settings.h"

namespace {

constexpr double Pi = std::numbers::pi;

// The pages use the program's default gravity.
struct TDefaultGravity {
  double saved = GravityAcc.load();
  TDefaultGravity() { GravityAcc = 9.816; }
  ~TDefaultGravity() { GravityAcc = saved; }
};

// The text of a help page as installed beside the program, its tags and line breaks reduced to
// single blanks, so that a statement can be looked for as the reader sees it.
std::string PageText(const char* name) {
  QFile f(QFileInfo(QString(MARELOG_INSTALLED_HELP)).dir().filePath(name));
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
  QString text = QString::fromUtf8(f.readAll());
  text.replace(QRegularExpression("<[^>]*>"), "");
  text.replace("&middot;", "\u00b7").replace("&minus;", "-").replace("&deg;", "\u00b0");
  text.replace("&gamma;", "\u03b3").replace("&pi;", "\u03c0").replace("&sigma;", "\u03c3");
  text.replace("&amp;", "&");
  text.replace(QRegularExpression("\\s+"), " ");
  return text.toStdString();
}

// The page states `statement` (as plain text, see PageText).
void ExpectPageSays(const char* page, const std::string& statement) {
  EXPECT_NE(PageText(page).find(statement), std::string::npos) << page << ": " << statement;
}

// |value - expected| within half a unit of the last digit the page shows (relative Tol).
void ExpectRel(double value, double expected, double tol, const char* what) {
  EXPECT_NEAR(value, expected, tol * std::fabs(expected)) << what;
}

TEST(HelpExamples, SurfSimilarityAndShoaling) {
  TDefaultGravity g;
  ExpectRel(SurfSimilarity(2.0, 8.0, false, 10.0, 3.0), 1.9850, 2e-3, "xi, h = 10 m");
  ExpectRel(SurfSimilarity(2.0, 8.0, true, 10.0, 3.0), 2.3568, 2e-3, "xi, deep water");

  TShoalingInputs in;
  in.H1 = 1.0;
  in.H1Text = "1";
  in.T = 10.0;
  in.h1 = 20.0;
  in.AngleDeg = 30.0;
  in.h2 = 5.0;
  const TShoalingOutputs r = ComputeShoaling(in);
  ASSERT_FALSE(r.Failed);
  ExpectRel(r.L1, 121.285, 2e-3, "L at A");
  ExpectRel(r.L2, 67.7026, 2e-3, "L at B");
  ExpectRel(r.Angle2Deg, 16.2068, 2e-3, "direction at B");
  ExpectRel(r.K, 1.14992, 2e-3, "K");
  EXPECT_TRUE(r.BreakingNote.empty());
  in.DeepWater = true;
  const TShoalingOutputs deep = ComputeShoaling(in);
  ExpectRel(deep.K, 1.04635, 2e-3, "K from deep water");
  ExpectRel(deep.Angle2Deg, 12.5142, 2e-3, "direction from deep water");
}

TEST(HelpExamples, WaveHeightDistributions) {
  TDefaultGravity g;
  struct Case {
    TDistributionInputs In;
    std::array<double, 6> Expected;  // Hm, H1/3, H1/10, H2%, H1%, H0.1%
  };
  const Case cases[] = {
      {{kRayleigh, 1.0, 0, 0, 0}, {1.0, 1.59749, 2.03099, 2.23180, 2.42146, 2.96567}},
      {{kGlukhovsky, 1.0, 0, 5.0, 0}, {1.00775, 1.49475, 1.81497, 1.96002, 2.09217, 2.46056}},
      {{kBattjesGroenendijk, 0, 2.0, 5.0, 20.0},
       {1.33752, 2.13427, 2.70285, 2.98890, 3.22377, 3.60809}},
  };
  for (const Case& c : cases) {
    const TDistributionResult r = ComputeDistribution(c.In, 1);
    ASSERT_TRUE(r.Refusal.empty()) << r.Refusal;
    for (std::size_t i = 0; i < 6; ++i)
      ExpectRel(r.Values[i], c.Expected[i], 1e-3, kDistributionModels[c.In.Model]);
  }
}

TEST(HelpExamples, ArmourAndCaisson) {
  TDefaultGravity g;
  TArmourInputs hudson;
  hudson.F = ArmourHudson;
  hudson.C = ArmourCalcDiameter;
  hudson.H = 2.0;
  hudson.CotAlpha = 2.0;
  hudson.RhoS = 2650;
  hudson.RhoW = 1025;
  hudson.KD = 4.0;
  const TArmourResults h = CalcArmourStability(hudson);
  ExpectRel(h.Delta, 1.58537, 1e-3, "Delta");
  ExpectRel(h.Dn50, 0.630769, 1e-3, "Hudson Dn50");
  ExpectRel(h.W50, 665.055, 2e-3, "Hudson W50");
  ExpectRel(h.Ns, 2.0, 1e-3, "Hudson Ns");

  TArmourInputs vdm = hudson;
  vdm.F = ArmourVanDerMeer;
  vdm.KD = 0;
  vdm.T = 8.0;
  vdm.N = 3000;
  vdm.S = 2.0;
  vdm.P = 0.4;
  const TArmourResults v = CalcArmourStability(vdm);
  ExpectRel(v.Dn50, 0.874692, 1e-3, "Van der Meer Dn50");
  ExpectRel(v.W50, 1773.42, 3e-3, "Van der Meer W50");
  ExpectRel(v.Ns, 1.44227, 1e-3, "Van der Meer Ns");
  ASSERT_TRUE(v.HasTtr);
  ExpectRel(v.Ttr, 8.52699, 1e-3, "transition period");

  TCaissonInputs c;
  c.H = 6;
  c.Ts = 10;
  c.Beta = 0;
  c.RhoW = 1025;
  c.hs = 12;
  c.hb = 12;
  c.d = 8;
  c.M = 350000;
  c.hc = 4;
  c.hw = 12;
  c.B = 15;
  c.Mu = 0.6;
  c.Bm = 10;
  TCaissonResults r;
  const double heel = CalcCaissonStability(c, r);
  ExpectRel(r.p1, 54822.3, 2e-3, "p1");
  ExpectRel(r.p2, 30456.9, 2e-3, "p2");
  ExpectRel(r.p3, 46400.0, 2e-3, "p3");
  ExpectRel(r.pu, 43206.6, 2e-3, "pu");
  ExpectRel(r.FH, 575448, 2e-3, "FH");
  ExpectRel(r.FU, 324050, 2e-3, "FU");
  ExpectRel(heel, 6.57807e6, 2e-3, "MH + MU");
  ExpectRel(r.SFSliding, 1.98543, 2e-3, "SF sliding");
  ExpectRel(r.SFTilting, 2.54052, 2e-3, "SF tilting");
}

TEST(HelpExamples, CoreScalingPorePressure) {
  TDefaultGravity g;
  TCoreFlowInput in;
  in.rho = 1000;
  in.ny = 1e-6;
  in.h = 10;
  in.H = 4;
  in.T = 10;
  in.D = 0.5;
  in.n = 0.4;
  in.alpha = 1000;
  in.beta = 1.1;
  in.B1 = 60 - 10 * (1.5 + 1.5);
  in.B2 = 60 - (10 - 4) * (1.5 + 1.5);
  EXPECT_DOUBLE_EQ(in.B1, 30.0);
  EXPECT_DOUBLE_EQ(in.B2, 42.0);
  TCoreFlow out;
  CalcCoreFlowParameters(in, out);
  ExpectRel(out.p0max, 19632, 1e-6, "p0max");
  ExpectRel(out.delta1, 0.634556, 2e-3, "delta at B1");
  ExpectRel(out.delta2, 0.453254, 2e-3, "delta at B2");
}

TEST(HelpExamples, HindcastAndWindDuration) {
  TDefaultGravity g;
  const double U = 20.0 * 1.0 * 1.1;  // U(z) RL RT
  const THindcastResult d = SPMHindcastDeepWater(U, 10.0, 6 * 3600.0, 100e3);
  ExpectRel(d.Ua, 31.8008, 1e-3, "UA");
  ExpectRel(d.tmin / 3600, 6.06962, 1e-3, "minimum duration");
  EXPECT_EQ(d.LimitText, "Duration limited");
  ExpectRel(d.Feff / 1000, 98.2843, 1e-3, "effective fetch");
  ExpectRel(d.Hm0, 5.09135, 1e-3, "Hm0 duration limited");
  ExpectRel(d.Tp, 9.11160, 1e-3, "Tp duration limited");
  const THindcastResult f = SPMHindcastDeepWater(U, 10.0, 12 * 3600.0, 100e3);
  EXPECT_EQ(f.LimitText, "Fetch limited");
  ExpectRel(f.Hm0, 5.13560, 1e-3, "Hm0 fetch limited");
  ExpectRel(f.Tp, 9.16431, 1e-3, "Tp fetch limited");
  const THindcastResult hs = HurdleStiveHindcast(U, 10.0, 12 * 3600.0, 100e3, 15.0);
  ExpectRel(hs.tmin / 3600, 5.81378, 1e-3, "Hurdle & Stive minimum duration");
  ExpectRel(hs.Hm0, 3.56607, 1e-3, "Hurdle & Stive Hm0");
  ExpectRel(hs.Tp, 8.50280, 1e-3, "Hurdle & Stive Tp");
  ExpectRel(ConvertWindDuration(20.0, 3600.0, 600.0), 21.0017, 1e-3, "10-minute mean");

  // Shallow water: "Fully Arisen" from both tanh arguments above 1.3 pi, where tanh is within
  // 1 - tanh(1.3 pi) = 5.7e-4 of 1. The fetch at which the sea turns fully arisen is found by
  // bisection; there the smaller argument of the published formulas is 1.3 pi.
  ExpectPageSays("hindcast.html",
                 "arguments exceed 1.3\u03c0 (where tanh is within 5.7\u00b710-4 of 1)");
  EXPECT_NEAR(1.0 - std::tanh(1.3 * Pi), 5.7e-4, 0.05e-4);
  const double Us = 20.0, h = 200.0, gr = 9.816;
  double lo = 1e3, hi = 1e9;
  for (int i = 0; i < 200; ++i) {
    const double F = std::sqrt(lo * hi);
    (SPMHindcastShallowWater(Us, 10.0, 1e9, F, h).LimitText == "Fully Arisen" ? hi : lo) = F;
  }
  const THindcastResult at = SPMHindcastShallowWater(Us, 10.0, 1e9, hi, h);
  const double Ua = at.Ua, phi = gr * hi / (Ua * Ua), eta = gr * h / (Ua * Ua);
  const double xH = 0.00565 * std::sqrt(phi) / std::tanh(0.53 * std::pow(eta, 0.75));
  const double xT = 0.0379 * std::cbrt(phi) / std::tanh(0.833 * std::pow(eta, 0.375));
  EXPECT_NEAR(std::min(xH, xT), 1.3 * Pi, 1e-6);
}

TEST(HelpExamples, StandardSpectraAndSpreading) {
  TDefaultGravity g;
  struct Case {
    std::int32_t Type;
    double Hm0, Tm10, Tm01, Tm02, Power;
  };
  const Case cases[] = {{2, 1.98463, 8.66410, 7.97706, 7.59884, 19277.8},
                        {4, 1.98732, 9.09756, 8.54623, 8.19673, 20533.5}};
  for (const Case& c : cases) {
    TSpectraInputTexts t;
    t.Type = c.Type;
    t.Hm0 = "2";
    t.Tp = "10";
    t.WaterDepth = "20";
    t.Density = "1025";
    const TSpectrumCheck check = CheckSpectrumInputs(t);
    ASSERT_TRUE(check.Ok()) << check.Message;
    const TSpectrumResult r = ComputeStandardSpectrum(check.Values, 1);
    const std::string name = kStandardSpectraTypeNames[c.Type];
    ExpectRel(r.Hm0, c.Hm0, 1e-3, name.c_str());
    ExpectRel(r.Tm10, c.Tm10, 1e-3, name.c_str());
    ExpectRel(r.Tm01, c.Tm01, 1e-3, name.c_str());
    ExpectRel(r.Tm02, c.Tm02, 1e-3, name.c_str());
    ExpectRel(r.WavePower, c.Power, 2e-3, name.c_str());
  }

  const TSpreadingConversion s = ConvertSpreading(TSpreadingGiven::S, 10.0);
  EXPECT_NEAR(s.SigmaRad * 180 / Pi, 24.9965, 0.005);
  EXPECT_NEAR(s.S1, 2.096, 0.01);
  EXPECT_NEAR(s.A, 5.830, 0.01);
  EXPECT_EQ(s.Texts[0], "25.00");
  // Kuik's circular standard deviation of the same function, sqrt(2/(s + 1)), differs.
  EXPECT_NEAR(std::sqrt(2.0 / 11.0) * 180 / Pi, 24.431, 0.001);
  EXPECT_GT(std::fabs(s.SigmaRad - std::sqrt(2.0 / 11.0)) * 180 / Pi, 0.5);
}

TEST(HelpExamples, WaveKinematicsTheories) {
  TDefaultGravity g;
  TWaveKinematicsSolution S;
  const TKinematicsRunResult r =
      RunWaveKinematics(S, {true, true, true, false}, 10.0, 8.0, 1.0, 0.0);
  ASSERT_TRUE(r.Error.empty()) << r.Error;
  ExpectRel(S.L1OrderStoke, 70.9251, 2e-4, "first order L");
  // Stokes' second approximation of the celerity gives 71.19 m; the higher orders move it by
  // less than the page's last digit.
  EXPECT_NEAR(S.L5OrderStoke, 71.19, 0.05);
  EXPECT_NEAR(S.LStreamFunctionTheory, 71.19, 0.05);
  const double k = 2 * Pi / 70.9251;
  ExpectRel(Pi * 1.0 / (8.0 * std::tanh(k * 10.0)), 0.55360, 1e-4, "u under the crest");

  // Miche's limit H/L = 0.142 tanh(kh): in shallow water a wave breaks below H/L = 0.142.
  ExpectPageSays("kinematics.html", "Miche's limit H/L = 0.142\u00b7tanh(kh)");
  const double L = 70.9251, hd = 10.0, limit = 0.142 * std::tanh(2 * Pi * hd / L);
  ASSERT_LT(limit, 0.142 * 0.9);
  EXPECT_TRUE(BreakingWarning(1.01 * limit * L, L, hd).find("steeper") != std::string::npos);
  EXPECT_TRUE(BreakingWarning(0.99 * limit * L, L, hd).empty());
}

// Runs a cylinder worker to its end (bounded wait).
TCylinderResultsOutputRecord RunCylinder(const TCylinderInputRecord& in, bool& ok) {
  auto w = MakeWorker<TCalcSingleFileCylinder>(7u);
  w->PassParametersToThread(in);
  w->Threads = 2;
  w->Start();
  EXPECT_TRUE(
      marelog::testing::WaitUntil([&] { return w->IsFinished(); }, "the cylinder run to end"));
  TCylinderResultsOutputRecord out;
  ok = w->IsFinished() && w->CalcSuccesFull.load();
  if (!w->IsFinished()) return out;
  w->PickResultsFromThread(out);
  w->MarkResultsPicked();
  return out;
}

TEST(HelpExamples, CylinderInertiaForce) {
  TDefaultGravity g;
  TCylinderInputRecord in;
  in.SampleFreq = 20;
  in.SampleDuration = 40;
  in.Diameter = 1.0;
  in.CM = 2.0;
  in.CD = 0.0;
  in.WaveHeight = 0.2;
  in.WavePeriod = 8.0;
  in.WaterDepth = 10.0;
  TCylinderOptions o;
  o.Density = 1020;
  FillCylinderRecordOptions(o, in);
  bool ok = false;
  const TCylinderResultsOutputRecord r = RunCylinder(in, ok);
  ASSERT_TRUE(ok);
  double fmax = 0, mmax = 0;
  for (std::size_t i = 0; i < r.OverallForce.size(); ++i) {
    fmax = std::max(fmax, std::fabs(r.OverallForce[i]));
    mmax = std::max(mmax, std::fabs(r.OverallOverturningMoment[i]));
  }
  EXPECT_NEAR(fmax, 1115.63, 0.01 * 1115.63);
  EXPECT_NEAR(mmax, 5916.43, 0.01 * 5916.43);
}

TEST(HelpExamples, GeneratedRegularWave) {
  TDefaultGravity g;
  TGenerationConfig c;
  c.SampleFreq = 20;
  c.Duration = 80;
  c.N = 1600;
  c.WaveType = 0;
  c.RegularTheory = 0;
  c.H = 1.0;
  c.T = 8.0;
  c.hRegular = 10.0;
  c.RhoG = 1000 * 9.816;
  TGenerationPoint eta, u;
  eta.Quantity = 0;
  u.Quantity = 1;
  c.Points = {eta, u};
  TRandomGenerator random(1);
  TGenerationFeedback feedback;
  const TGenerationOutcome out = GenerateSeries(c, random, feedback);
  ASSERT_EQ(out.End, TGenerationEnd::Finished) << out.Message;
  ASSERT_EQ(out.Series.size(), 2u);
  const auto [emin, emax] = std::minmax_element(out.Series[0].begin(), out.Series[0].end());
  EXPECT_NEAR(*emax, 0.5, 1e-3);
  EXPECT_NEAR(*emin, -0.5, 1e-3);
  const double umax = *std::max_element(out.Series[1].begin(), out.Series[1].end());
  EXPECT_NEAR(umax, 0.5536, 0.0005);
}

TEST(HelpExamples, FiltersAndPressureTransfer) {
  TDefaultGravity g;
  // Moving average of 5 samples at 100 Hz on a 10 Hz cosine.
  TDynamicVector kernel;
  MovingAverageKernel(5, false, 0.0, kernel);
  TDynamicVector x(2000);
  for (std::size_t i = 0; i < x.size(); ++i) x[i] = std::cos(2 * Pi * 10.0 * i / 100.0);
  bool cancel = false;
  ApplyFIRFilter(kernel, 0.0, 0.0, x, cancel);
  double amp = 0;
  for (std::size_t i = 100; i < 1900; ++i) amp = std::max(amp, std::fabs(x[i]));
  EXPECT_NEAR(amp, 0.6472, 0.0005);
  // The average of 11 samples at 20 Hz on a wave of 1.2 s: the plain average keeps
  // sin(pi f L / fs) / (L sin(pi f / fs)) = 0.6905 of it; the default 20 % taper (weights 0,
  // 0.5, 1, ..., 1, 0.5, 0 over 8) keeps (1 + 2 (cos w + cos 2w + cos 3w) + cos 4w) / 8 = 0.822.
  {
    const double f = 1.0 / 1.2, fs = 20.0, w = 2 * Pi * f / fs;
    const double plain = std::sin(Pi * f * 11 / fs) / (11 * std::sin(Pi * f / fs));
    const double tapered =
        (1 + 2 * (std::cos(w) + std::cos(2 * w) + std::cos(3 * w)) + std::cos(4 * w)) / 8;
    EXPECT_NEAR(plain, 0.6905, 5e-5);
    EXPECT_NEAR(tapered, 0.822, 5e-4);
    for (const bool taper : {false, true}) {
      MovingAverageKernel(11, taper, 0.2, kernel);
      TDynamicVector y(4000);
      for (std::size_t i = 0; i < y.size(); ++i) y[i] = std::cos(w * static_cast<double>(i));
      bool stop = false;
      ApplyFIRFilter(kernel, 0.0, 0.0, y, stop);
      double a = 0;
      for (std::size_t i = 100; i < 3900; ++i) a = std::max(a, std::fabs(y[i]));
      EXPECT_NEAR(a, taper ? tapered : plain, 1e-3) << taper;
    }
  }
  // The band-pass kernel with the default 20 % taper: its gain, summed directly from the
  // coefficients, misses the bin samples (0 outside, 1 inside the band) it was designed from.
  ExpectPageSays("filtering.html",
                 "the gain is 0.161 on the bin just below the band (0.392 Hz), and between 0.892 "
                 "and 1.040 on the bins inside it");
  ExpectPageSays("filtering.html",
                 "The moving average is then scaled back to its sum; the band-pass and dynamic "
                 "amplification kernels instead get one constant added");
  for (const bool taper : {true, false}) {
    SCOPED_TRACE(taper ? "tapered" : "untapered");
    const int L = 51;
    const double fs = 20.0, bin = fs / L;
    DesignBandPassFilter(L, taper, 0.2, fs, 0.5, 2.0, kernel);
    ASSERT_EQ(kernel.size(), static_cast<std::size_t>(L));
    const auto gainAt = [&](int b) {
      double re = 0.0, im = 0.0;
      for (int j = 0; j < L; ++j) {
        re += kernel[j] * std::cos(2 * Pi * b * j / L);
        im += kernel[j] * std::sin(2 * Pi * b * j / L);
      }
      return std::hypot(re, im);
    };
    double lowest = 9.0, highest = 0.0;
    for (int b = 2; b <= 5; ++b) {  // 0.78 ... 1.96 Hz
      ASSERT_TRUE(b * bin >= 0.5 && b * bin <= 2.0);
      lowest = std::min(lowest, gainAt(b));
      highest = std::max(highest, gainAt(b));
    }
    EXPECT_NEAR(gainAt(0), 0.0, 1e-12);  // the sum, the 0 Hz gain, is kept by the taper
    if (taper) {
      EXPECT_NEAR(gainAt(1), 0.161, 5e-4);
      EXPECT_NEAR(lowest, 0.892, 5e-4);
      EXPECT_NEAR(highest, 1.040, 5e-4);
    } else {
      EXPECT_NEAR(gainAt(1), 0.0, 1e-9);
      EXPECT_NEAR(lowest, 1.0, 1e-9);
      EXPECT_NEAR(highest, 1.0, 1e-9);
    }
  }

  // The inverse dynamic amplification at r = 0.5, zeta = 0.05.
  TDynamicVector gain, phase;
  DynamicEnhancementResponse(100, 100.0, 10.0, 0.05, 50.0, gain, phase);
  EXPECT_NEAR(gain[5], 0.75166, 1e-4);
  EXPECT_NEAR(phase[5], std::atan2(0.05, 0.75), 1e-9);

  const double rg = 1000 * 9.816;
  ExpectRel(PressureToElevationFactor(0.5, rg, 1.0, -0.8, 0, false) * rg, 1.76560, 1e-3,
            "amplification at 0.5 Hz");
  ExpectRel(PressureToElevationFactor(0.5, rg, 1.0, -0.8, 0, false) * 100.0, 0.017987, 1e-3,
            "elevation of 100 Pa");
  ExpectRel(PressureToElevationFactor(1.0, rg, 1.0, -0.8, 0, false) * rg, 20.8548, 2e-3,
            "amplification at 1 Hz");
  EXPECT_EQ(PressureToElevationFactor(1.0, rg, 1.0, -0.8, 10.0, true), 0.0);
}

TEST(HelpExamples, CompareSignalsDelayAndPhase) {
  // White noise and the same noise 7 samples (0.35 s at 20 Hz) later.
  std::mt19937 gen(3);
  std::normal_distribution<double> noise;
  const int n = 20000, d = 7;
  TDynamicVector a(n + d), b(n);
  for (double& v : a) v = noise(gen);
  TDynamicVector s1(a.begin() + d, a.end());
  for (int i = 0; i < n; ++i) b[i] = a[i];  // b[i + d] = s1[i]: signal 2 lags
  TDynamicVector R;
  CrossCorrelation(s1, b, -20, 20, R);
  const TBestLag best = FindBestLag(R, false);
  EXPECT_NEAR((-20 + best.Position) / 20.0, 0.35, 1e-9);
  EXPECT_NEAR(best.Rmax, 1.0, 1e-3);
  const TCrossSpectra cs = AveragedCrossSpectrum(s1, b, 20.0, 256, 0.1, 0.5);
  const int m = 8;  // 0.625 Hz
  EXPECT_NEAR(std::atan2(cs.Q[m], cs.C[m]), 2 * Pi * 0.625 * 0.35, 0.05);

  // The time-domain parameters keep the mean: the RMS of 1 + 0.1 sin is sqrt(1 + 0.005), and the
  // waves are counted at zero, so a sea riding on a mean of 1 m has none.
  ExpectPageSays("comparesignals.html", "the waves are counted between down-crossings of zero");
  TDynamicVector raised(4000), sea(4000);
  for (int i = 0; i < 4000; ++i) {
    sea[i] = 0.1 * std::sin(2 * Pi * i / 40.0);
    raised[i] = 1.0 + sea[i];
  }
  const TTimeDomainParameters p = CalcTimeDomainParameters(raised, 20.0);
  EXPECT_NEAR(p.RMS, std::sqrt(1.0 + 0.005), 1e-9);
  EXPECT_EQ(p.NoWaves, 0);
  EXPECT_GE(CalcTimeDomainParameters(sea, 20.0).NoWaves, 98);
  // The automatic block length of a short record: 100 s at 20 Hz without overlap gets the
  // largest power of two of which 8 blocks fit, 128 samples (6.4 s), not 50 s.
  ExpectPageSays("comparesignals.html",
                 "a record of 100 s at 20 Hz, without overlap, gets blocks of 128 samples, 6.4 s");
  EXPECT_EQ(AutomaticBlockLength(2000, 20.0, 0.0), 128);
  EXPECT_EQ(AutomaticBlockLength(20 * 1800, 20.0, 0.0), 1024);  // 51.2 s in half an hour
}

TEST(HelpExamples, MLMFitsOneSpreadingWhoseWidthFollowsThePerturbation) {
  // The sea of the page: cos-2s, s = 10 about 300 degrees, synthesised at five elevation
  // gauges (one random direction per frequency line), 127 subseries of 256 samples. Its own
  // spreading over the analysed bins is the energy-weighted rms angle of the drawn directions
  // about their mean, computed here from the same draws; the MLM fit narrows as the
  // perturbation grows, over the accepted range.
  using namespace directional_test;
  ExpectPageSays("wave3d.html", "it cannot show two wave systems");
  ExpectPageSays("wave3d.html",
                 "the fitted spreading falls from 28.6\u00b0 at 1.0001 through 25.5\u00b0 at 1.001 "
                 "(the default) and 23.3\u00b0 at 1.01 to 16.8\u00b0 at 1.1");
  ExpectPageSays("wave3d.html", "a sea whose own spreading over the analysed band is 24.4\u00b0");
  constexpr double kDeg = 180.0 / Pi;
  constexpr std::int32_t N = 256;
  TSea sea;
  sea.Theta0 = 300.0 / kDeg;
  sea.S = 10.0;
  sea.Seed = 11;
  const std::int32_t first = 14, last = 20;
  {
    std::mt19937 rng(sea.Seed);
    const TDirectionDraw draw(sea.Theta0, sea.S);
    std::uniform_real_distribution<double> phaseDist(-Pi, Pi);
    const double df = sea.SampleFreq / sea.Samples, bin = sea.SampleFreq / N;
    std::vector<std::pair<double, double>> lines;  // energy, direction
    for (std::int32_t q = 1; q < sea.Samples / 2; ++q) {
      const double f = q * df;
      if (f < sea.FMin || f > sea.FMax) continue;
      const double theta = draw(rng);
      (void)phaseDist(rng);
      if (f >= (first - 0.5) * bin && f < (last + 0.5) * bin)
        lines.emplace_back(JonswapSpectrum(sea.Hs, sea.Tp, sea.Gamma, f), theta);
    }
    double sx = 0.0, sy = 0.0, w = 0.0, sum2 = 0.0;
    for (const auto& [e, t] : lines) sx += e * std::cos(t), sy += e * std::sin(t), w += e;
    const double mean = std::atan2(sy, sx);
    for (const auto& [e, t] : lines) sum2 += e * std::pow(std::remainder(t - mean, 2 * Pi), 2);
    EXPECT_NEAR(std::sqrt(sum2 / w) * kDeg, 24.4, 0.05);
  }
  const WaveGaugeRecordArray gauges = StarArray();
  const TDynamicMatrix records = Synthesise(sea, gauges);
  std::atomic<bool> stop{false};
  std::int32_t sub = 0;
  TDynamic3DMatrixComplex_ raw;
  CalcCrossSpectra(records, sea.SampleFreq, N, 0.1, 0.5, 1.0, gauges, sub, raw, stop);
  EXPECT_EQ(sub, 127);
  std::vector<double> spreads;
  for (const double p : {MLMPerturbationMin, 1.001, 1.01, MLMPerturbationMax}) {
    TMLMInput in;
    in.N = N;
    in.M = 5;
    in.WaterDepth = sea.WaterDepth;
    in.SampleFreq = sea.SampleFreq;
    in.Lp = 3.1;
    in.NumberOfParameters = 2;
    in.First = first;
    in.Last = last;
    in.Perturbation = p;
    in.Threads = 2;
    TDynamicMatrix ranges = {{240.0 / kDeg, 360.0 / kDeg, 0.0}, {2.0, 60.0, 0.0}, {0.0, 1.0, 0.0}};
    TMLMOutput out;
    std::int32_t reliability = 0;
    std::string comments;
    MLMAnalysis(in, ranges, raw, gauges, out, reliability, comments, TWorkerStatus{});
    double w = 0.0, sum = 0.0;
    for (int m = first; m <= last; ++m) {
      w += out.IncidentEnergy[m];
      sum += out.IncidentEnergy[m] * out.Istd1[m];
    }
    spreads.push_back(sum / w);
  }
  ASSERT_EQ(spreads.size(), 4u);
  EXPECT_NEAR(spreads[0], 28.6, 0.05);
  EXPECT_NEAR(spreads[1], 25.5, 0.05);
  EXPECT_NEAR(spreads[2], 23.3, 0.05);
  EXPECT_NEAR(spreads[3], 16.8, 0.05);
}

TEST(HelpExamples, GroupinessFactorOfLinearSeas) {
  // The factor of the envelope energy, unsmoothed, is 1 for any Gaussian sea: the energy is then
  // exponential, its standard deviation equal to its mean. Linear seas of random phases with
  // JONSWAP spectra of gamma 1, 3.3 and 20 and a narrow band (4 % of fp), 2^18 samples at 10 Hz
  // (7.3 hours), go through the program's Hilbert transform and factor; a record of that length
  // scatters by about 1 % about the 1 of theory.
  ExpectPageSays(
      "timeseries.html",
      "7.3 hours at 10 Hz with a peak period of 1.5 s the program gives 0.98 to 1.00 for "
      "JONSWAP spectra with \u03b3 = 1, 3.3 and 20 and for a narrow band");
  ExpectPageSays("timeseries.html", "(0 for regular waves, 0.71 for two equal wave trains)");
  const std::int32_t n = 1 << 18;
  const double fs = 10.0, df = fs / n, Tp = 1.5;
  const auto factor = [&](const TDynamicVector& x) {
    TDynamicVector h;
    bool cancel = false;
    HilbertTransform(x, h, 256, n, cancel);
    double gf = 0.0;
    CalcGroupinessFactorTimeSeries(x, h, gf, n, static_cast<int>(h.size()), cancel);
    return gf;
  };
  struct Sea {
    const char* Name;
    double Gamma;  // 0: a narrow band of 4 % of fp
  };
  for (const Sea& c : {Sea{"gamma 1", 1.0}, Sea{"gamma 3.3", 3.3}, Sea{"gamma 20", 20.0},
                       Sea{"narrow band", 0.0}}) {
    SCOPED_TRACE(c.Name);
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> phase(-Pi, Pi);
    TDynamicVectorComplex z(n);
    for (std::int32_t q = 1; q < n / 2; ++q) {
      const double f = q * df;
      const double S = c.Gamma > 0.0 ? JonswapSpectrum(0.1, Tp, c.Gamma, f)
                                     : (std::fabs(f * Tp - 1.0) < 0.02 ? 1.0 : 0.0);
      const double a = std::sqrt(2.0 * S * df), ph = phase(gen);
      z[q] = {0.5 * a * std::cos(ph), 0.5 * a * std::sin(ph)};
      z[n - q] = {z[q].re, -z[q].im};
    }
    FFTRadix2(z, n, -1);
    TDynamicVector x(n);
    for (std::int32_t i = 0; i < n; ++i) x[i] = z[i].re;
    const double gf = factor(x);
    EXPECT_GE(gf, 0.975);
    EXPECT_LE(gf, 1.005);
  }
  // Regular waves and two equal trains: 0 and 1/sqrt(2).
  TDynamicVector one(n), two(n);
  for (std::int32_t i = 0; i < n; ++i) {
    one[i] = std::cos(2 * Pi * 0.6 * i / fs);
    two[i] = one[i] + std::cos(2 * Pi * 0.7 * i / fs);
  }
  EXPECT_NEAR(factor(one), 0.0, 0.01);
  EXPECT_NEAR(factor(two), 1.0 / std::sqrt(2.0), 0.01);
}

TEST(HelpExamples, ExpressionsCalibrationAndStatistics) {
  const auto calibrate = [](const std::string& f, double x) {
    TDynamicVector v{x};
    std::string error;
    CalibrateVectorByExpression(f, 0.0, false, v, error);
    EXPECT_TRUE(error.empty()) << f << ": " << error;
    return v[0];
  };
  EXPECT_NEAR(calibrate("0.05*X+0.001", 2.0), 0.101, 1e-12);
  EXPECT_NEAR(calibrate("-X^2", 3.0), 9.0, 1e-12);
  EXPECT_NEAR(calibrate("2^3^2+0*X", 1.0), 64.0, 1e-12);
  // Modify Signals: channels X1, X2.
  TExpressionParser parser;
  double x1 = 0.1, x2 = 0.3;
  parser.DefineVariable("X1", &x1);
  parser.DefineVariable("X2", &x2);
  EXPECT_NEAR(parser.Evaluate("(X1+X2)/2"), 0.2, 1e-12);
  EXPECT_NEAR(parser.Evaluate("-X1^2"), 0.01, 1e-12);

  // Gauge calibration: three positions, a linear gauge of 0.05 m/V.
  std::int32_t level = 0;
  const TGaugeFit fit = FitGauge({-0.1, 0.0, 0.1}, {-2.0, 0.0, 2.0}, {0, 0, 0}, 1, level);
  ASSERT_TRUE(fit.Success);
  EXPECT_NEAR(calibrate(fit.Calib, 1.0) - calibrate(fit.Calib, 0.0), 0.05, 1e-9);
  EXPECT_NEAR(fit.Ra2, 1.0, 1e-9);

  // Show Signal: mean and RMS about the mean.
  const float samples[] = {1, 2, 3, 4};
  const TStretchStats s = StretchStatsOfIndexes(samples, 4, 0, 3);
  EXPECT_DOUBLE_EQ(s.Mean, 2.5);
  EXPECT_NEAR(s.RMS, std::sqrt(1.25), 1e-12);

  // Curve fitting: a straight line through four points.
  TCurveFitInput in;
  in.N = 4;
  in.X = {{0, 1, 2, 3}};
  in.Y = {1, 3, 4, 7};
  TCurveFitJob job;
  job.ModelNumber = 1;
  job.ModelID = 0;
  job.Caption = job.Equation = "Y = a+b*x";
  auto r = FitCurveFitJob(job, 1, TCurveFitOptions{}, MakeCurveFitData(in));
  ASSERT_TRUE(r->Solved()) << r->ErrorMessage();
  EXPECT_NEAR(r->Evaluate(0.0), 0.9, 1e-9);
  EXPECT_NEAR(r->Evaluate(1.0) - r->Evaluate(0.0), 1.9, 1e-9);
  EXPECT_NEAR(r->RSS(), 0.7, 1e-9);
  EXPECT_NEAR(r->StandardError(), std::sqrt(0.35), 1e-9);
  EXPECT_NEAR(r->R2(), 1 - 0.7 / 18.75, 1e-9);
  EXPECT_NEAR(r->Ra2(), 1 - (0.7 / 18.75) * 3 / 2, 1e-9);
}

TEST(HelpExamples, SpectrumOfASineAndItsWaves) {
  // A 1.25 Hz sine of amplitude 0.05 m at 20 Hz: one line of a 1024-point spectrum.
  const int n = 8192;
  TDynamicVector eta(n);
  for (int i = 0; i < n; ++i) eta[i] = 0.05 * std::sin(2 * Pi * 1.25 * i / 20.0);
  TWelchOptions o;
  o.SampleFreq = 20;
  o.Overlap = 0;
  o.TaperWidth = 0;
  o.FMin = 0;
  o.FMax = 10;
  o.NData = n;
  o.BlockLength = 1024;
  TDynamicVector S;
  bool failed = false;
  const bool cancel = false;
  CalcSpectrumWelch(o, eta, S, failed, cancel);
  ASSERT_FALSE(failed);
  const TSpectralParameters p = CalcSpectralParameters(0, 10, 1024, 20, 0, 1000, S);
  ExpectRel(p.Hm0, 4 * std::sqrt(0.05 * 0.05 / 2), 1e-6, "Hm0 of a sine");
  ExpectRel(p.Tp, 0.8, 1e-9, "Tp");
  const TTimeDomainParameters t = CalcTimeDomainParameters(eta, 20.0);
  EXPECT_NEAR(t.Hs, 0.100, 1e-6);
}

TEST(HelpExamples, RegularReflectionCoefficient) {
  TDefaultGravity g;
  // Three gauges, an incident wave of 0.05 m and a reflected one of 0.02 m amplitude.
  const double T = 1.5, h = 0.5, fs = 50;
  const double k = 2 * Pi / LinearWaveLength(T, h), w = 2 * Pi / T;
  const std::vector<double> x{0.0, 0.5, 1.3};
  const int N = 2250;
  TDynamicMatrix series(3, TDynamicVector(N));
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < N; ++i) {
      const double t = i / fs;
      series[j][i] = 0.05 * std::cos(w * t - k * x[j]) + 0.02 * std::cos(w * t + k * x[j]);
    }
  TRegularSeparationInput in;
  in.Order = 1;
  in.NData = N;
  in.SampleFreq = fs;
  in.h = h;
  in.Distances = {0.5, 1.3};
  int reliability = 0;
  std::string comments;
  TRegularSeparationResults r;
  const std::atomic<bool> cancel{false};
  AnalyseRegularWaveReflection(in, T, series, reliability, comments, r, cancel);
  EXPECT_NEAR(r.Htotal_I, 0.10, 0.002);
  EXPECT_NEAR(r.Htotal_R, 0.04, 0.002);
  EXPECT_NEAR(r.Htotal_R / r.Htotal_I, 0.40, 0.01);
}

TEST(HelpExamples, AcquisitionRatesAndDiskSpace) {
  EXPECT_NEAR(MultimediaTimerFrequency(300.0), 1000.0 / 3.0, 1e-9);
  EXPECT_EQ(EstimateNeededSpace("ASCII", 8, 60000, 5, true), 5342000u);
  EXPECT_EQ(EstimateNeededSpace("KVX", 8, 60000, 5, true), 962000u);
  EXPECT_EQ(FormatMegaBytes(5342000), "5.1");
  EXPECT_EQ(FormatMegaBytes(962000), "0.9");
}

TEST(HelpExamples, KVXScalingAndGravity) {
  TDefaultGravity g;
  const double range = KVXRangeVoltOfColumn({-0.12, 0.30});
  EXPECT_NEAR(range / 32768.0, 0.30 / 32767.0, 1e-15);
  bool clipped = false;
  EXPECT_EQ(VoltToKVXCount(-0.12, range, clipped), -13107);
  EXPECT_EQ(VoltToKVXCount(0.30, range, clipped), 32767);
  EXPECT_FALSE(clipped);
  // Deep water: the dispersion relation gives L0 = g T^2 / (2 pi).
  ExpectRel(LinearWaveLength(10.0, 1000.0), 156.226, 1e-4, "L0 at g = 9.816");
  // The mean direction of a spreading peaked at 90 degrees.
  TDynamicVector dirs(36), weights(36);
  for (int i = 0; i < 36; ++i) {
    dirs[i] = i * 10.0 * Pi / 180;
    weights[i] = std::pow(std::max(0.0, std::cos(dirs[i] - Pi / 2)), 4);
  }
  EXPECT_NEAR(CalcMainDirection(1, 36, 0, 2 * Pi, dirs, weights) * 180 / Pi, 90.0, 1e-6);
}

}  // namespace

TEST(HelpExamples, PostAnalysesSaysWhatTheProgramQuestionSaysIsNotChecked) {
  ExpectPageSays("postanalyses.html", kPostProgramsUncheckedSentence);
}
