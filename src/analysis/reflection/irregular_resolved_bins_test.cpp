// Kr(f) over the whole band for arrays of 2, 3 and 4 gauges on a noise-free record with a known
// reflection coefficient: every bin that some gauge pair resolves comes out exact, every other bin
// is unreliable (no reflected energy, counted in the warnings) and the chart leaves it out.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/reflection/irregular_frequency_domain.h"
#include "analysis/reflection/irregular_separation.h"
#include "analysis/reflection/reflection_charts_series.h"
#include "analysis/reflection/reflection_test_support.h"
#include "numeric/linear_wave_theory.h"

namespace {

using reflection_test::TWaveField;

struct TRun {
  double Kr = 0, Hm0 = 0, Tp = 0, T_10 = 0, T01 = 0, T02 = 0, W4 = 0, W2 = 0, Power = 0, Te = 0;
  TDynamicVector I, R, IB, RB, IF, RF, C, E, K;
  std::int32_t Level = -1;
  std::string Comments;
};

TRun Analyse(const TDynamicMatrix& rows, const TDynamicVector& positions, const TWaveField& w) {
  TRun r;
  std::atomic<bool> cancel{false};
  const auto n = static_cast<std::int32_t>(rows[0].size());
  TIrregularFrequencyDomainInput in;
  in.Separation.SampleFreq = w.SampleFreq;
  in.Separation.WaterDepth = w.Depth;
  in.Separation.Positions = positions;
  in.Separation.PeakFrequency = 1.0;
  in.NPoints = n;
  in.DataNoInFFTBlock = w.BinBlock;
  in.Density = 1000.0;
  TIrregularFrequencyDomainResult out;
  ReflectionAnalysisIrregularFrequencyDomain(in, rows, out, cancel);
  r.Kr = out.TotalReflectionCoef;
  r.Hm0 = out.Incident.Hm0;
  r.Tp = out.Incident.Tp;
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

TEST(IrregularSeparationResolvedBins, KrOverTheWholeBandFor2To4Gauges) {
  struct TCase {
    TDynamicVector Positions;
    bool SomeBinUnresolved;  // the band holds bins that no pair resolves
  } cases[] = {
      {{0.3}, true},
      {{0.3, 0.75}, true},
      {{0.3, 0.75, 1.3}, false},
      {{0.21, 0.55, 0.8}, false},
  };
  // One component in every bin from 0.35 to 3 Hz (1024-sample block at 20 Hz), Kr 0.3.
  TWaveField w;
  w.Kr = 0.3;
  w.ReflectionPhase = 0.6;
  const double df = w.SampleFreq / w.BinBlock;
  for (std::int32_t b = 18; b <= 154; ++b) {
    w.Components.push_back({b, 0.004 + 0.002 * std::sin(0.3 * b), 0.7 * b});
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.Positions.size() + 1 << " gauges, last at " << c.Positions.back() << " m");
    const TDynamicMatrix rows = w.Records(c.Positions, w.BinBlock);
    const TRun r = Analyse(rows, c.Positions, w);
    int resolved = 0, unresolved = 0, oldRuleDropped = 0;
    double unresolvedEnergy = 0.0, total = 0.0;
    for (const auto& comp : w.Components) {
      const double f = comp.Bin * df;
      const double L = LinearWaveLength(1.0 / f, w.Depth);
      double minSpacing = c.Positions[0];
      for (std::size_t i = 1; i < c.Positions.size(); ++i)
        minSpacing = std::min(minSpacing, c.Positions[i] - c.Positions[i - 1]);
      // An independent count of the pairs: distance over wave length, modulo one half, within
      // 0.05 .. 0.45.
      bool anyPair = false;
      TDynamicVector x{0.0};
      for (double p : c.Positions) x.push_back(p);
      for (std::size_t i = 0; i < x.size(); ++i) {
        for (std::size_t j = i + 1; j < x.size(); ++j) {
          const double q = std::fmod((x[j] - x[i]) / L, 0.5);
          anyPair = anyPair || (q >= 0.05 && q <= 0.45);
        }
      }
      // Only a resolving pair makes a bin reliable: a row of spacings all below 0.45 L does
      // not, when every pair is also closer than 0.05 L (the low end of the band).
      const bool expectResolved = anyPair;
      EXPECT_EQ(IrregularFrequencyResolved(f, w.Depth, 0.0, c.Positions), expectResolved) << f;
      total += r.I[comp.Bin];
      if (expectResolved) {
        ++resolved;
        if (minSpacing / L > 0.45) ++oldRuleDropped;
        EXPECT_NEAR(r.K[comp.Bin], 0.3, 1e-3) << f << " Hz";
        EXPECT_NEAR(r.I[comp.Bin] * df, comp.Amp * comp.Amp / 2.0, 1e-3 * comp.Amp * comp.Amp)
            << f << " Hz";
      } else {
        ++unresolved;
        unresolvedEnergy += r.I[comp.Bin];
        EXPECT_EQ(r.R[comp.Bin], 0.0) << f << " Hz";
      }
    }
    EXPECT_GT(oldRuleDropped, 0);  // bins beyond 0.45 L of the nearest gauges, resolved by others
    EXPECT_EQ(unresolved > 0, c.SomeBinUnresolved);
    // The unreliable bins are counted in the warnings.
    if (unresolvedEnergy > 0.1 * total) {
      EXPECT_GE(r.Level, 1);
      EXPECT_NE(r.Comments.find("unreliable estimates"), std::string::npos) << r.Comments;
    }

    // The chart of Kr(f) draws no value at an unresolved bin and marks the gap instead.
    TReflectionAnalysisResultsInputRecord in;
    in.SampleFreq = w.SampleFreq;
    in.LengthScale = 1.0;
    in.WaterDepth = w.Depth;
    in.DistanceGauges1N = c.Positions;
    in.NoGauges = static_cast<std::int32_t>(c.Positions.size()) + 1;
    TReflectionAnalysisIrregularResultsOutputRecord out;
    out.SuccesfullFreqDomain = true;
    out.DataNoInFFTBlock = w.BinBlock;
    out.IncidentArray = r.I;
    out.ReflectedArray = r.R;
    out.ErrorArray = r.E;
    out.CrossModesArray = r.C;
    const TFreqChartSeries s = IrregularFreqChartSeries(in, out, TFreqChartSwitches{});
    std::size_t gaps = 0;
    for (std::size_t i = 0; i < s.ReflCoef.Count(); ++i) {
      const double f = s.ReflCoef.x[i];
      if (std::isnan(s.ReflCoef.y[i])) {
        ++gaps;
        EXPECT_FALSE(IrregularFrequencyResolved(f, w.Depth, 0.0, c.Positions)) << f;
      } else {
        EXPECT_TRUE(IrregularFrequencyResolved(f, w.Depth, 0.0, c.Positions)) << f;
      }
    }
    EXPECT_EQ(gaps > 0, unresolved > 0);
  }
}

// The low end of the band: gauges at 0, 0.5 and 1.3 m in 0.5 m of water. Below about 0.085 Hz
// every pair is closer than 0.05 wave lengths, so no pair resolves the waves: those bins are
// unreliable (no reflected energy, counted in the warnings) although no spacing exceeds 0.45 L.
TEST(IrregularSeparationResolvedBins, LowEndBinsNoPairResolvesAreUnreliable) {
  TWaveField w;
  w.Kr = 0.4;
  w.ReflectionPhase = 0.3;
  w.Depth = 0.5;
  const double df = w.SampleFreq / w.BinBlock;  // 0.0195 Hz
  // Most of the energy at the low end, so that the warning must come.
  for (std::int32_t b = 2; b <= 30; ++b) {
    w.Components.push_back({b, b < 5 ? 0.02 : 0.004, 0.9 * b});
  }
  const TDynamicVector positions{0.5, 1.3};
  const TDynamicMatrix rows = w.Records(positions, w.BinBlock);
  const TRun r = Analyse(rows, positions, w);
  int lowBins = 0;
  for (const auto& comp : w.Components) {
    const double f = comp.Bin * df;
    const double L = LinearWaveLength(1.0 / f, w.Depth);
    SCOPED_TRACE(testing::Message() << f << " Hz, longest pair " << 1.3 / L << " L");
    if (1.3 / L < 0.05) {
      // Every pair (0.5, 0.8 and 1.3 m) is below 0.05 L.
      ++lowBins;
      EXPECT_FALSE(IrregularFrequencyResolved(f, w.Depth, 0.0, positions));
      EXPECT_EQ(r.R[comp.Bin], 0.0);
      EXPECT_EQ(r.K[comp.Bin], 0.0);
    } else if (1.3 / L > 0.06 && 0.5 / L < 0.45) {
      EXPECT_TRUE(IrregularFrequencyResolved(f, w.Depth, 0.0, positions));
      EXPECT_NEAR(r.K[comp.Bin], 0.4, 1e-3);
    }
  }
  EXPECT_EQ(lowBins, 3);  // 0.039, 0.059 and 0.078 Hz
  EXPECT_EQ(r.Level, 2) << r.Comments;
  EXPECT_NE(r.Comments.find("Separation algorithm produced unreliable estimates for a very large "
                            "fraction of the energy."),
            std::string::npos)
      << r.Comments;
}

}  // namespace
