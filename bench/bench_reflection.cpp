// Reflection analysis of one file: a synthetic 3-gauge record of one hour at 100 Hz (irregular
// waves around 0.5 Hz, 40 % reflected) through the irregular-wave analysis after reading: the
// spectral set-up and checks, the frequency-domain separation with the automatic FFT block and
// cross modes, and the time-domain job with its wave statistics. Also the two separations alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>

#include "analysis/reflection/irregular_frequency_domain.h"
#include "analysis/reflection/irregular_time_domain.h"
#include "analysis/reflection/reflection_pipeline.h"
#include "analysis/reflection/reflection_worker.h"
#include "numeric/complex_fft.h"
#include "numeric/linear_wave_theory.h"

namespace {

// Synthesises wave records at three gauges and times the analysis code on them at two levels.
// Records() builds the matrix once, and the three benchmarks take their surface elevations from
// it. BM_ReflectionOneFile hands it to a worker configured by Input() and runs the whole analysis,
// while the other two call a separation function directly with SeparationSettings(). Both routes
// describe the same gauges, depth and sampling rate, so a change to the constants here changes the
// records and the settings together.
constexpr double kFs = 100.0;
constexpr int kSamples = 360000;
constexpr double kDepth = 0.6;
// Distances from the first gauge, which itself sits at 0 and is not listed: three gauges need two
// entries, and gauge g reads entry g - 1.
const TDynamicVector kPositions{0.35, 0.8};

// Built in the frequency domain: every bin from 0.2 to 1.5 Hz carries an incident wave of a
// JONSWAP-like amplitude and random phase and its reflection; one inverse transform per gauge.
TDynamicMatrix OneHourRecords() {
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> phase(-std::numbers::pi, std::numbers::pi);
  // The bin spacing is 100 / 360000 = 1/3600 Hz, so the 0.5 Hz peak falls on bin 1800 and the band
  // 0.2 to 1.5 Hz spans roughly bins 720 to 5400.
  const double df = kFs / kSamples;
  TDynamicMatrix rows;
  TDynamicVectorComplex spectrum(kSamples), out(kSamples), work(kSamples);
  std::vector<double> amp, ph, k;
  for (int bin = 1; bin < kSamples / 2; ++bin) {
    const double f = bin * df;
    if (f < 0.2 || f > 1.5) {
      // Bins outside the band still get an entry, because the gauge loop finds bin b at index b -
      // 1 in all three vectors; skipping the push would shift every later wave.
      amp.push_back(0.0);
      ph.push_back(0.0);
      k.push_back(0.0);
      continue;
    }
    const double fp = 0.5, r = fp / f;
    // At the peak r = 1, so s = 0.02 * exp(-1.25) = 0.00573 and the amplitude is sqrt(2 * 0.00573
    // / 3600), about 0.0018.
    const double s = 0.02 * std::pow(r, 5) * std::exp(-1.25 * std::pow(r, 4));
    amp.push_back(std::sqrt(2.0 * s * df));
    // The phase is drawn once per bin, before the gauge loop, so the gauges see the same waves and
    // differ just by the travel term k * x.
    ph.push_back(phase(rng));
    k.push_back(2.0 * std::numbers::pi / LinearWaveLength(1.0 / f, kDepth));
  }
  const bool cancel = false;
  for (int g = 0; g < 3; ++g) {
    const double x = g == 0 ? 0.0 : kPositions[g - 1];
    // The mean, the Nyquist bin and the bins skipped below are not written in the loop and rely on
    // this zero fill.
    spectrum.assign(kSamples, TComplex{});
    for (int bin = 1; bin < kSamples / 2; ++bin) {
      // Half the amplitude goes into the bin and half into its mirror at kSamples - bin; the pair
      // adds up to one real cosine of full amplitude.
      const double a = amp[bin - 1] / 2.0;
      if (a == 0.0) continue;
      // The incident phase falls with x and the reflected one rises with it, which is what lets
      // the gauges tell the two directions apart. The 0.7 rad is a fixed phase shift at the
      // reflection.
      const double pi = ph[bin - 1] - k[bin - 1] * x, pr = ph[bin - 1] + 0.7 + k[bin - 1] * x;
      const TComplex c{a * (std::cos(pi) + 0.4 * std::cos(pr)),
                       a * (std::sin(pi) + 0.4 * std::sin(pr))};
      spectrum[bin] = c;
      // The complex conjugate in the mirror bin makes the transformed series real, so taking just
      // the real part below loses nothing.
      spectrum[kSamples - bin] = {c.re, -c.im};
    }
    MixedRadixFFT(spectrum, out, work, -kSamples, cancel);
    TDynamicVector row(kSamples);
    for (int j = 0; j < kSamples; ++j) row[j] = out[j].re;
    rows.push_back(std::move(row));
  }
  return rows;
}

const TDynamicMatrix& Records() {
  static const TDynamicMatrix rows = OneHourRecords();
  return rows;
}

TReflectionAnalysisResultsInputRecord Input() {
  TReflectionAnalysisResultsInputRecord in;
  in.DoBandPassFilt = true;
  in.DoFreqDomainAnalysis = true;
  in.DoTimeDomainAnalysis = true;
  in.FormatDataFile = "ASCII";
  in.EnableDownSampling = true;
  in.DownSamplingFrequency = 100.0;
  in.LengthScale = 1.0;
  in.SampleFreq = kFs;
  in.WaterDepth = kDepth;
  in.Density = 1000.0;
  in.NoGauges = 3;
  in.GaugeChannelNo = {1, 2, 3};
  in.GaugeCalibFunction = {"X", "X", "X"};
  in.DistanceGauges1N = kPositions;
  in.BandpassOnlyForPeriodCalc = true;
  in.DoHighPassFiltfpDependent = true;
  in.DoLowPassFiltfpDependent = true;
  // With the 0.5 Hz peak these factors give 0.3333 * 0.5 = 0.1667 Hz and 3.0 * 0.5 = 1.5 Hz, the
  // band that SeparationSettings states directly.
  in.CutOffLowBoundLimitFactor = 0.3333;
  in.CutOffTopBoundLimitFactor = 3.0;
  in.LowPassMinMax = 1;
  in.AutomaticDataNoInFFTBlock = true;
  in.Overlap = 0.2;
  in.TaperWidth = 0.2;
  in.AutomaticFilterConst = true;
  in.AutomaticGFWindowSize = true;
  in.AutomaticHilbertFilterLength = true;
  in.AutomaticRefCoefTimeDomainWindowSize = true;
  in.CrossModeSeparation = true;
  return in;
}

void BM_ReflectionOneFile(benchmark::State& state) {
  const TReflectionAnalysisResultsInputRecord in = Input();
  bool success = true;
  for (auto _ : state) {
    // Setting up a new worker and working set stays outside the timing, and no iteration starts
    // from the results of the one before.
    state.PauseTiming();
    TCalcSingleFileInSeparateThreadReflectionAnalysis worker;
    worker.PassParametersToThread(in);
    TReflectionWorkingSet set;
    set.Data = Records();
    set.N = kSamples;
    set.SampleFreqProto = kFs;
    state.ResumeTiming();
    // Called directly on the benchmark's own thread with the records already in the set, so
    // neither file reading nor thread start is measured.
    worker.AnalyseIrregularRecords(set);
    // Failures accumulate: one failed iteration, or an error text from either domain, marks the
    // whole run as failed after the loop.
    success = success && worker.CalcSuccesFull.load() && worker.ErrorStrFreqDomain.empty() &&
              worker.ErrorStrTimeDomain.empty();
    benchmark::DoNotOptimize(worker.FreqDomain.TotalReflectionCoef);
  }
  if (!success) state.SkipWithError("the analysis failed");
  state.counters["files/s"] =
      benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
}

// The settings both separations share: 3 gauges, cross modes, the band 0.1667 .. 1.5 Hz.
TIrregularSeparationSettings SeparationSettings(bool BandpassOnlyForPeriodCalc) {
  TIrregularSeparationSettings s;
  s.CrossModeSeparation = true;
  s.BandpassOnlyForPeriodCalc = BandpassOnlyForPeriodCalc;
  s.SampleFreq = kFs;
  s.WaterDepth = kDepth;
  s.Positions = kPositions;
  s.PeakFrequency = 0.5;
  s.CutOffLowBound = 0.1667;
  s.CutOffTopBound = 1.5;
  return s;
}

void BM_FrequencyDomainOneHour(benchmark::State& state) {
  const std::atomic<bool> cancel{false};
  TIrregularFrequencyDomainInput in;
  in.Separation = SeparationSettings(true);
  in.NPoints = kSamples;
  in.DataNoInFFTBlock = 8192;
  in.Overlap = 0.2;
  in.TaperWidth = 0.2;
  in.Density = 1000.0;
  TIrregularFrequencyDomainResult r;
  for (auto _ : state) {
    ReflectionAnalysisIrregularFrequencyDomain(in, Records(), r, cancel);
    benchmark::DoNotOptimize(r.TotalReflectionCoef);
  }
}

void BM_TimeDomainOneHour(benchmark::State& state) {
  const std::atomic<bool> cancel{false};
  // The benchmark argument selects the band-pass mode: Arg(1) applies the band for the period
  // calculation only, Arg(0) passes false.
  const TIrregularSeparationSettings settings = SeparationSettings(state.range(0) != 0);
  TIrregularTimeDomainResult r;
  for (auto _ : state) {
    ReflectionAnalysisIrregularTimeDomain(settings, kSamples, Records(), r, cancel);
    benchmark::DoNotOptimize(r.Etai.data());
  }
}

}  // namespace

BENCHMARK(BM_ReflectionOneFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrequencyDomainOneHour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeDomainOneHour)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
