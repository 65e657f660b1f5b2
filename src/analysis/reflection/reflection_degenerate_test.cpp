// Inputs from which no separation can follow are refused by the worker itself (files handed
// over or opened from projects never pass the window's checks); a truncated data file is
// analysed as far as it goes and marked critical.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "analysis/reflection/reflection_pipeline.h"
#include "analysis/reflection/reflection_test_support.h"
#include "analysis/reflection/reflection_worker.h"
#include "datafiles/kvx_channel_files.h"
#include "numeric/linear_wave_theory.h"
#include "testing/test_support.h"

namespace {

using marelog::testing::TempDir;
using reflection_test::TWaveField;
using TWorker = TCalcSingleFileInSeparateThreadReflectionAnalysis;

// Irregular waves about 0.7 Hz, 40 % reflected, at 20 Hz.
TWaveField Sea() {
  // The generator is created anew with a fixed seed in each call, so two calls build the same
  // waves and the whole and the truncated file start from equal records.
  TWaveField w;
  w.BinBlock = 8192;
  w.Kr = 0.4;
  w.ReflectionPhase = 0.6;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> phase(-3.14159, 3.14159);
  // With bins of 20 / 8192 Hz the components run from about 0.42 to 1.17 Hz, on both sides of the
  // 0.7 Hz peak. Whole bin numbers make each component periodic in the block of 8192 samples.
  for (int bin = 170; bin <= 480; bin += 2) {
    const double f = bin * w.SampleFreq / w.BinBlock, fp = 0.7;
    // The Pierson-Moskowitz shape without its constant factor. Energy goes with the square of the
    // amplitude, hence the square root in the next line.
    const double s = std::pow(fp / f, 5) * std::exp(-1.25 * std::pow(fp / f, 4));
    w.Components.push_back({bin, 0.006 * std::sqrt(s), phase(rng)});
  }
  return w;
}

// The input that the cases start from; each changes only what it is about. WaveType keeps its
// default, which the test relies on being 0, irregular waves.
TReflectionAnalysisResultsInputRecord Input(const std::string& file, const ChannelArray& channels) {
  TReflectionAnalysisResultsInputRecord in;
  in.DoBandPassFilt = true;
  in.DoFreqDomainAnalysis = in.DoTimeDomainAnalysis = true;
  in.FileName = file;
  in.FormatDataFile = "BinaerGWK16BitMarelog";
  in.Channel = channels;
  in.LengthScale = 1.0;
  in.SampleFreq = 20.0;
  in.WaterDepth = 0.5;
  in.Density = 1000.0;
  in.NoGauges = 3;
  in.GaugeChannelNo = {1, 2, 3};
  in.GaugeCalibFunction = {"X", "X", "X"};
  // Distances are measured from gauge 1, so three gauges need two entries. They must match the
  // spacings given to Records, or the separation would work with wrong phases.
  in.DistanceGauges1N = {0.3, 0.7};
  // Also used by the half wave length case to work out its gauge spacing.
  in.RegularWavePeriod1 = 1.4;
  in.BandpassOnlyForPeriodCalc = true;
  in.DoHighPassFiltfpDependent = in.DoLowPassFiltfpDependent = true;
  in.CutOffLowBoundLimitFactor = 0.3333;
  in.CutOffTopBoundLimitFactor = 3.0;
  in.AutomaticDataNoInFFTBlock = true;
  in.Overlap = 0.2;
  in.TaperWidth = 0.2;
  in.AutomaticFilterConst = in.AutomaticGFWindowSize = true;
  in.AutomaticHilbertFilterLength = in.AutomaticRefCoefTimeDomainWindowSize = true;
  in.RegularAnalysisOrder = 1;
  return in;
}

::testing::AssertionResult RunWorker(TWorker& w, const TReflectionAnalysisResultsInputRecord& in) {
  // The parameters have to be in the worker before Start, as the analysis runs in its own thread.
  // The result tells only that the worker finished in time, not that the analysis succeeded.
  w.PassParametersToThread(in);
  w.Start();
  return marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the analysis to finish");
}

// Each case runs the full worker on a file on disk and then takes one of three ways: refused
// regular waves, refused irregular waves, or an analysed file with or without a comment on missing
// samples.
TEST(ReflectionDegenerateInputs, RefusedOrWarnedNeverSound) {
  TempDir dir;
  const std::string file = (dir / "flume.kvx").string();
  ChannelArray channels(3);
  for (std::int32_t k = 0; k < 3; ++k) {
    channels[k].ChannelNo = k + 1;
    channels[k].RangeVolt = 1.0;
    channels[k].Range = 32768;
  }
  bool clipped = false;
  std::atomic<double> progress{0.0};
  WriteKVXDataFile(file, "converted", 20.0, {}, channels, Sea().Records({0.3, 0.7}, 16384), clipped,
                   progress);
  ASSERT_FALSE(clipped);
  const std::string cut = (dir / "cut.kvx").string();
  WriteKVXDataFile(cut, "converted", 20.0, {}, channels, Sea().Records({0.3, 0.7}, 16384), clipped,
                   progress);
  // A sample takes two bytes, so 2 x 8192 bytes leave 8192 of the 16384 samples in each channel
  // file. The other 8192 are the count the comment must name.
  for (std::int32_t k = 1; k <= 3; ++k)
    std::filesystem::resize_file(FindKVXChannelFile(cut, k), 2 * 8192);

  struct TCase {
    const char* what;
    // Applied to a fresh copy of the input, so that one case cannot influence the next.
    std::function<void(TReflectionAnalysisResultsInputRecord&)> change;
    std::string error;    // both error texts; empty: analysed
    std::string comment;  // a text both comments hold
  } cases[] = {
      {"sound", [](auto&) {}, "", ""},
      {"all distances 0",
       [](auto& in) {
         // All three gauges coincide here, yet only the first pair found is named.
         in.DistanceGauges1N = {0.0, 0.0};
       },
       "Error in reading data. Gauges 1 and 2 are at the same position.", ""},
      {"gauges 2 and 3 together",
       [](auto& in) {
         // Both gauges are clear of gauge 1 and coincide only with each other, so comparing
         // distances with 0 would not be enough.
         in.DistanceGauges1N = {0.3, 0.3};
       },
       "Error in reading data. Gauges 2 and 3 are at the same position.", ""},
      {"regular waves, distances 0",
       [](auto& in) {
         in.WaveType = 1;
         in.DistanceGauges1N = {0.0, 0.0};
       },
       "Error in reading data. Gauges 1 and 2 are at the same position.", ""},
      {"two gauges, distance 0",
       [](auto& in) {
         // Two gauges use one distance; the third channel number and calibration function stay in
         // the input.
         in.NoGauges = 2;
         in.DistanceGauges1N = {0.0};
       },
       "Error in reading data. Gauges 1 and 2 are at the same position.", ""},
      {"distance not a number",
       [](auto& in) {
         in.DistanceGauges1N = {0.3, std::nan("")};
       },
       "Error in reading data. The distance between gauge 1 and 3 is not a finite number.", ""},
      {"depth 0", [](auto& in) { in.WaterDepth = 0.0; },
       "Error in reading data. The water depth must be positive.", ""},
      {"truncated KVX", [&](auto& in) { in.FileName = cut; }, "",
       "Channel 1 of " + cut + ": 8192 samples missing"},
      // Gauges half a wave length apart cannot tell incident from reflected: no heights and no
      // reflection coefficient (they were printed 57 % off under a level-2 sentence), the reason.
      {"regular waves, gauges half a wave length apart",
       [](auto& in) {
         in.WaveType = 1;
         const double L = LinearWaveLength(in.RegularWavePeriod1, in.WaterDepth);
         // A second gauge at half a wave length and a third at a whole one: both are multiples of
         // half a wave length, so the third adds nothing that separates the two wave directions.
         in.DistanceGauges1N = {0.5 * L, L};
       },
       "Error in reflection analysis. Wave gauge spacings not configured for this wave period: "
       "incident and reflected waves cannot be told apart (condition number ",
       ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto in = Input(file, channels);
    c.change(in);
    auto w = MakeWorker<TWorker>();
    ASSERT_TRUE(RunWorker(*w, in));
    const bool regular = in.WaveType != 0;
    TReflectionAnalysisIrregularResultsOutputRecord out;
    TReflectionAnalysisRegularResultsOutputRecord reg;
    // The two wave types have their own result records; only the one that is picked here is
    // filled, and the checks below must read the same one.
    if (regular) {
      w->PickResultsFromThreadRegular(reg);
    } else {
      w->PickResultsFromThreadIrregular(out);
    }
    // Raised only after the results have been copied out of the worker.
    w->ResultsPicked.store(true);
    if (!c.error.empty()) {
      EXPECT_FALSE(w->CalcSuccesFull.load());
      if (regular) {
        EXPECT_FALSE(reg.Succesfull);
        // The spacing refusal's text goes on with its figures.
        EXPECT_TRUE(reg.ErrorStr == c.error ||
                    (c.error.ends_with("(condition number ") && reg.ErrorStr.starts_with(c.error)))
            << reg.ErrorStr;
        // Ties the figures to the spacing refusal in both directions: that case must name its
        // distances in wave lengths, 0.5 and 1, and no other regular case may do so.
        EXPECT_EQ(reg.ErrorStr.find("lie 0.5, 1 linear wave lengths") != std::string::npos,
                  c.error.ends_with("(condition number "))
            << reg.ErrorStr;
        EXPECT_EQ(reg.Reliabillity, 3);
        // The record for irregular waves was never filled for this case, so the checks below do
        // not apply.
        continue;
      }
      // A refusal stops both domains with the same text and the reliability level 3.
      EXPECT_FALSE(out.SuccesfullFreqDomain || out.SuccesfullTimeDomain);
      EXPECT_EQ(out.ErrorStrFreqDomain, c.error);
      EXPECT_EQ(out.ErrorStrTimeDomain, c.error);
      EXPECT_EQ(out.ReliabillityFreqDomain, 3);
      EXPECT_EQ(out.ReliabillityTimeDomain, 3);
      continue;
    }
    // An ASSERT leaves the whole test, so the cases after a failed one are not run.
    ASSERT_TRUE(out.SuccesfullFreqDomain) << out.ErrorStrFreqDomain;
    ASSERT_TRUE(out.SuccesfullTimeDomain) << out.ErrorStrTimeDomain;
    // What is there is still separated: 40 % reflection.
    EXPECT_NEAR(out.TotalReflectionCoef, 0.4, 0.06);
    if (c.comment.empty()) {
      // Complete files must not carry the comment on missing samples.
      EXPECT_EQ(out.CommentsFreqDomain.find("missing"), std::string::npos);
      continue;
    }
    EXPECT_NE(out.CommentsFreqDomain.find(c.comment), std::string::npos) << out.CommentsFreqDomain;
    EXPECT_NE(out.CommentsTimeDomain.find(c.comment), std::string::npos) << out.CommentsTimeDomain;
    // Missing samples must lower the rating to level 2 or worse, even though the coefficient still
    // comes out right.
    EXPECT_GE(out.ReliabillityFreqDomain, 2);
    EXPECT_GE(out.ReliabillityTimeDomain, 2);
  }
}

TEST(ReflectionDegenerateInputs, GaugePositionRule) {
  struct {
    // Measured from gauge 1, which itself lies at 0; entry k belongs to gauge k + 2, so a 0 means
    // that this gauge coincides with gauge 1.
    TDynamicVector distances;
    std::int32_t gauges;
    // Without the leading "Error in reading data. " that the worker's texts carry; empty when the
    // positions are accepted.
    std::string text;
  } cases[] = {
      {{0.3, 0.7, 1.15}, 4, ""},
      {{-0.4, 0.7}, 3, ""},  // out of order, yet distinct
      {{0.3, 0.7, 0.3}, 4, "Gauges 2 and 4 are at the same position."},
      {{0.3, 0.7, 0.0}, 4, "Gauges 1 and 4 are at the same position."},
      {{0.3, 0.7, 0.0}, 3, ""},  // the fourth distance is not used by three gauges
      {{1.0, 1.0 + 1e-12}, 3, "Gauges 2 and 3 are at the same position."},
      {{1.0, 1.0 + 1e-6}, 3, ""},
      {{0.3, INFINITY}, 3, "The distance between gauge 1 and 3 is not a finite number."},
  };
  // The cases fix the tolerance between two limits: gauges 1e-12 apart count as one position,
  // gauges 1e-6 apart as two. Order does not matter, and a negative distance is accepted.
  for (const auto& c : cases) {
    EXPECT_EQ(CheckReflectionGaugePositions(c.distances, c.gauges), c.text) << c.gauges;
  }
}

}  // namespace
