/*
 * Runs the reflection worker from start to finish on synthetic wave records with known answers.
 * IrregularSea builds the wave field, WriteAscii stores its gauge records in a temporary file, and
 * Input gives the matching settings. RunWorker then takes the owner's part: pass, start, wait,
 * pick, release. The tests compare the picked record with the reflection coefficient and energy
 * put in, and check what is left empty after a failure, a stop or an unrequested analysis. The
 * last test compares a worker kept over several files with new ones.
 */
#include "analysis/reflection/reflection_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "analysis/reflection/reflection_test_support.h"
#include "testing/comma_locale.h"
#include "testing/test_support.h"

namespace {

using marelog::testing::TempDir;
using reflection_test::TComponent;
using reflection_test::TWaveField;

// An irregular sea of many components around 0.7 Hz, partly reflected.
TWaveField IrregularSea(double kr) {
  // At 20 Hz a block of 8192 samples has bins 0.00244 Hz apart. Bins 170 to 480 in steps of 2 give
  // 156 components from 0.415 to 1.17 Hz, each with whole periods in a record of 8192 samples.
  TWaveField w;
  w.BinBlock = 8192;
  w.Kr = kr;
  w.ReflectionPhase = 0.6;
  // The fixed seed gives each call the same phases, so seas made with different kr have the same
  // incident waves and differ in the reflected part alone.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> phase(-3.14159, 3.14159);
  const double df = w.SampleFreq / w.BinBlock;
  for (int bin = 170; bin <= 480; bin += 2) {
    const double f = bin * df, fp = 0.7;
    // A spectrum shape with its peak at fp, where s = exp(-1.25) = 0.287.
    const double s = std::pow(fp / f, 5) * std::exp(-1.25 * std::pow(fp / f, 4));
    // Energy goes with amplitude squared, hence the root: at the peak the amplitude is 0.006 *
    // 0.535 = 0.0032 m.
    w.Components.push_back({bin, 0.006 * std::sqrt(s), phase(rng)});
  }
  return w;
}

std::string WriteAscii(const TempDir& dir, const TDynamicMatrix& rows,
                       const std::string& name = "waves.dat") {
  // The matrix has one row per gauge and the file one line per sample, so the loops below
  // transpose it: 3 gauges of 8192 samples become 8192 lines of 3 tab-separated columns. At least
  // one row is needed, as rows[0] sets the number of lines.
  const std::string file = (dir / name).string();
  // Binary mode writes the line ends exactly as given; text mode on Windows would turn \r\n into
  // \r\r\n.
  std::FILE* f = std::fopen(file.c_str(), "wb");
  const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
  for (std::size_t j = 0; j < rows[0].size(); ++j) {
    for (std::size_t g = 0; g < rows.size(); ++g) {
      std::fprintf(f, g == 0 ? "%.8f" : "\t%.8f", rows[g][j]);
    }
    std::fprintf(f, "\r\n");
  }
  std::fclose(f);
  return file;
}

TReflectionAnalysisResultsInputRecord Input(const std::string& file, int gauges) {
  TReflectionAnalysisResultsInputRecord in;
  in.WaveType = 0;
  in.DoBandPassFilt = true;
  in.DoFreqDomainAnalysis = true;
  in.DoTimeDomainAnalysis = true;
  in.FileName = file;
  in.FormatDataFile = "ASCII";
  // With scale 1, model and prototype values are equal, so results compare directly with the wave
  // field.
  in.LengthScale = 1.0;
  in.SampleFreq = 20.0;
  in.WaterDepth = 0.5;
  in.Density = 1000.0;
  in.NoGauges = gauges;
  // Distances from gauge 1, which has no entry itself: 3 gauges take 0.3 and 0.7. They must equal
  // the positions given to Records, or the separation works with wrong phase shifts. Three
  // distances allow at most 4 gauges.
  const TDynamicVector distances{0.3, 0.7, 1.15};
  for (int g = 0; g < gauges; ++g) {
    in.GaugeChannelNo.push_back(g + 1);
    in.GaugeCalibFunction.push_back("X");
    if (g > 0) in.DistanceGauges1N.push_back(distances[g - 1]);
  }
  in.BandpassOnlyForPeriodCalc = true;
  in.DoHighPassFiltfpDependent = true;
  in.DoLowPassFiltfpDependent = true;
  in.CutOffLowBoundLimitFactor = 0.3333;
  in.CutOffTopBoundLimitFactor = 3.0;
  // The block length, like the filter and window lengths below, is left to the run; the first test
  // checks the block it chooses.
  in.AutomaticDataNoInFFTBlock = true;
  in.Overlap = 0.2;
  in.TaperWidth = 0.2;
  in.AutomaticFilterConst = true;
  in.AutomaticGFWindowSize = true;
  in.AutomaticHilbertFilterLength = true;
  in.AutomaticRefCoefTimeDomainWindowSize = true;
  return in;
}

using TWorker = TCalcSingleFileInSeparateThreadReflectionAnalysis;

// Runs the worker as an owner does; a failure when it does not finish within the deadline.
::testing::AssertionResult RunWorker(TWorker& w, const TReflectionAnalysisResultsInputRecord& in,
                                     TReflectionAnalysisIrregularResultsOutputRecord& out) {
  // The parameters go in before the start, because the thread works on the fields that this call
  // overwrites.
  w.PassParametersToThread(in);
  w.Start();
  ::testing::AssertionResult finished =
      marelog::testing::WaitUntil([&] { return w.IsFinished(); }, "the analysis to finish");
  // On a timeout the thread may still be writing its results, so nothing is picked and out stays
  // as it was.
  if (!finished) return finished;
  w.PickResultsFromThreadIrregular(out);
  // Set after the pick, since it tells the worker that its results are no longer needed.
  w.ResultsPicked.store(true);
  return finished;
}

// True for an empty vector as well, so a test that needs values must check the size separately.
bool AllFinite(const TDynamicVector& v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}
bool AllFinite(const TDynamicVectorSingle& v) {
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Three gauges with cross modes are the smallest set-up for that method: it gives the three wave
// parts but no error spectrum, and the result carries a warning.
TEST(ReflectionWorker, SeparatesAnIrregularFileWithCrossModes) {
  TempDir dir;
  const TWaveField sea = IrregularSea(0.4);
  const TDynamicVector positions{0.3, 0.7};
  const std::string file = WriteAscii(dir, sea.Records(positions, 8192));
  auto in = Input(file, 3);
  in.CrossModeSeparation = true;
  auto worker = MakeWorker<TWorker>();
  TReflectionAnalysisIrregularResultsOutputRecord out;
  ASSERT_TRUE(RunWorker(*worker, in, out));
  EXPECT_TRUE(worker->CalcSuccesFull.load());
  ASSERT_TRUE(out.SuccesfullFreqDomain) << out.ErrorStrFreqDomain;
  ASSERT_TRUE(out.SuccesfullTimeDomain) << out.ErrorStrTimeDomain;
  // The job text still names the last step, which shows that the run got to the end. rfind with
  // position 0 can match only at the start, so a result of 0 means "begins with".
  EXPECT_EQ(worker->Job().rfind("Groupiness Factor Reflected", 0), 0u);
  EXPECT_NEAR(out.TotalReflectionCoef, 0.4, 0.03);
  EXPECT_NEAR(out.ReflectionCoefTimeDomain, 0.4, 0.03);
  // Hm0 is four times the root of the spectrum's energy, and IncidentEnergy is the exact sum of
  // Amp * Amp / 2 over the components.
  EXPECT_NEAR(out.SpectralI.Hm0, 4.0 * std::sqrt(sea.IncidentEnergy()), 0.03 * out.SpectralI.Hm0);
  // The record lasts 8192 / 20 = 409.6 s, about 287 waves at the 0.7 Hz peak, so 200 leaves room
  // for samples lost at the ends.
  EXPECT_GT(out.StatisticsI.NumOfWaves, 200);
  EXPECT_EQ(out.DataNoInFFTBlock, 1024);
  // Blocks of 1024 samples with 20 % overlap start about 819 samples apart. After the first block
  // 7168 samples remain, room for 8 more steps, so there are 9 blocks.
  EXPECT_EQ(out.SubSeriesNo, 9);
  EXPECT_EQ(out.IncidentArray.size(), 512u);
  EXPECT_EQ(out.CrossModesArray.size(), 512u);
  // With cross modes, three gauges are used up by three unknowns and nothing is left to measure an
  // error from.
  EXPECT_TRUE(out.ErrorArray.empty());
  EXPECT_TRUE(out.IncidentPrimaryOnlyArray.empty());
  EXPECT_EQ(out.EtaiArray.size(), out.EtaArray.size());
  EXPECT_EQ(
      out.CommentsFreqDomain.rfind("Minimum 4 gauges is recommended for cross mode separation.", 0),
      0u);
  EXPECT_GE(out.ReliabillityFreqDomain, 1);
  // A NaN or infinity in a single bin or sample could go unnoticed in the size checks above.
  for (const auto* v : {&out.IncidentArray, &out.ReflectedArray, &out.CrossModesArray}) {
    EXPECT_TRUE(AllFinite(*v));
  }
  for (const auto* v : {&out.EtaArray, &out.EtaiArray, &out.ReflectionCoefArray, &out.GFArray,
                        &out.EtaCrossModes}) {
    EXPECT_TRUE(AllFinite(*v));
  }
  for (double x : {out.SpectralR.Hm0, out.SpectralR.Tp, out.SpectralI.T02, out.SpectralI.Te,
                   out.StatisticsI.Hs, out.StatisticsR.Hs, out.StatisticsI.GFTimeDomain,
                   out.StatisticsR.Kutosis_beta2}) {
    EXPECT_TRUE(std::isfinite(x));
  }
}

// Failures before the separation starts concern both domains, so both get the same text and
// reliability 3, and no spectrum is picked.
TEST(ReflectionWorker, FailuresGiveTheirTextAndNoResults) {
  TempDir dir;
  const TWaveField sea = IrregularSea(0.3);
  const std::string file = WriteAscii(dir, sea.Records({0.3, 0.7}, 8192));
  struct {
    const char* name;
    TReflectionAnalysisResultsInputRecord in;
    const char* text;  // the start of both error texts
  } cases[] = {
      {"missing file", Input((dir / "none.dat").string(), 3), "Error in reading data. "},
      {"full overlap", Input(file, 3), "Error in bandpass filtering. The overlap"},
      {"no peak in the band", Input(file, 3),
       "Error in bandpass filtering. No spectral peak inside the cut-off band."},
  };
  // A full overlap leaves no step from one block to the next.
  cases[1].in.Overlap = 1.0;
  // Fixed cut-offs between two bins of the spectrum.
  auto& band = cases[2].in;
  // The peak-dependent limits are switched off so that the fixed ones below set the band.
  band.DoHighPassFiltfpDependent = band.DoLowPassFiltfpDependent = false;
  band.DoHighPassFiltfpIndependent = band.DoLowPassFiltfpIndependent = true;
  band.HighPassFiltfpIndependentScale = band.LowPassFiltfpIndependentScale = 1;
  // Even the finest spectrum of this record, with 8192 samples per block, has bins at 0.50049 and
  // 0.50293 Hz, so none falls between 0.5005 and 0.501. Shorter power-of-two blocks use a subset
  // of those bins.
  band.CutOffLowBoundLimit = 0.5005;
  band.CutOffTopBoundLimit = 0.501;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto worker = MakeWorker<TWorker>();
    TReflectionAnalysisIrregularResultsOutputRecord out;
    ASSERT_TRUE(RunWorker(*worker, c.in, out));
    EXPECT_FALSE(worker->CalcSuccesFull.load());
    EXPECT_FALSE(out.SuccesfullFreqDomain);
    EXPECT_FALSE(out.SuccesfullTimeDomain);
    // The prefix is compared because the text may go on with details of the failure.
    EXPECT_EQ(out.ErrorStrFreqDomain.rfind(c.text, 0), 0u) << out.ErrorStrFreqDomain;
    EXPECT_EQ(out.ErrorStrTimeDomain, out.ErrorStrFreqDomain);
    EXPECT_EQ(out.ReliabillityFreqDomain, 3);
    EXPECT_EQ(out.ReliabillityTimeDomain, 3);
    EXPECT_TRUE(out.IncidentArray.empty());
  }
}

TEST(ReflectionWorker, StopRequestEndsWithoutResults) {
  TempDir dir;
  const std::string file = WriteAscii(dir, IrregularSea(0.3).Records({0.3}, 8192));
  auto worker = MakeWorker<TWorker>();
  worker->PassParametersToThread(Input(file, 2));
  // The owner gives the file up (here before the body gets far).
  worker->Terminate();
  // Both requests are made before Start, so the outcome does not depend on how fast the thread
  // runs.
  worker->StopWhenPossible.store(true);
  worker->Start();
  ASSERT_TRUE(marelog::testing::WaitUntil([&] { return worker->IsFinished(); },
                                          "the stopped analysis to finish"));
  EXPECT_FALSE(worker->CalcSuccesFull.load());
  // A stopped run is unsuccessful but has no error text, which tells it apart from a failed one.
  EXPECT_TRUE(worker->ErrorStrFreqDomain.empty());
  worker->ResultsPicked.store(true);
  worker.reset();  // joins the thread, which ends after one sleep
}

TEST(ReflectionWorker, PicksTwoGaugeResultsWithoutCrossModeOrErrorSpectra) {
  TempDir dir;
  const TWaveField sea = IrregularSea(0.6);
  const std::string file = WriteAscii(dir, sea.Records({0.3}, 8192));
  auto in = Input(file, 2);
  // Leaves the time domain unasked, so below its success flag is false while its error text stays
  // empty.
  in.DoTimeDomainAnalysis = false;
  auto worker = MakeWorker<TWorker>();
  TReflectionAnalysisIrregularResultsOutputRecord out;
  ASSERT_TRUE(RunWorker(*worker, in, out));
  ASSERT_TRUE(out.SuccesfullFreqDomain) << out.ErrorStrFreqDomain;
  EXPECT_FALSE(out.SuccesfullTimeDomain);
  EXPECT_TRUE(out.ErrorStrTimeDomain.empty());
  // Two gauges just match the two unknowns, incident and reflected, so neither an error nor a
  // cross-mode spectrum can be formed.
  EXPECT_TRUE(out.ErrorArray.empty());
  EXPECT_TRUE(out.CrossModesArray.empty());
  EXPECT_TRUE(out.EtaiArray.empty());
  EXPECT_NEAR(out.TotalReflectionCoef, 0.6, 0.04);
  EXPECT_EQ(out.CommentsFreqDomain.rfind("Minimum 3 gauges is recommended.", 0), 0u);
}

// One worker kept for a sequence of files (as a run's slot keeps it) gives each file what a new
// worker gives it: nothing of an earlier file (cross modes, time series, an error text, the rows
// of a longer or shorter record) stays in a later file's results.
TEST(ReflectionWorker, KeptWorkerGivesEachFileTheResultsOfANewWorker) {
  TempDir dir;
  const std::string three =
      WriteAscii(dir, IrregularSea(0.4).Records({0.3, 0.7}, 8192), "three.dat");
  const std::string two = WriteAscii(dir, IrregularSea(0.6).Records({0.3}, 8192), "two.dat");
  const std::string longer =
      WriteAscii(dir, IrregularSea(0.5).Records({0.3, 0.7}, 12288), "longer.dat");
  auto crossModes = Input(three, 3);
  crossModes.CrossModeSeparation = true;
  auto freqOnly = Input(two, 2);
  freqOnly.DoTimeDomainAnalysis = false;
  // The order matters: cross modes and time series come first, then a missing file that leaves an
  // error text, then a frequency-only run that must show neither. The 12288-sample record before
  // and after the 8192-sample one tests both shrinking and growing rows.
  const std::vector<TReflectionAnalysisResultsInputRecord> files = {
      crossModes,      Input((dir / "none.dat").string(), 3),
      freqOnly,        Input(longer, 3),
      Input(three, 3), Input(longer, 3)};
  auto kept = MakeWorker<TWorker>();
  // Asked for before the first start, so that the thread stays for another file once its results
  // are picked.
  kept->KeepForNextFile();
  for (std::size_t k = 0; k < files.size(); ++k) {
    SCOPED_TRACE(k);
    TReflectionAnalysisIrregularResultsOutputRecord reused, fresh;
    kept->PassParametersToThread(files[k]);
    // The thread is started once; later files are handed to the same thread.
    if (k == 0) {
      kept->Start();
    } else {
      kept->StartNextFile();
    }
    ASSERT_TRUE(marelog::testing::WaitUntil([&] { return kept->IsFinished(); },
                                            "the kept worker to finish"));
    kept->PickResultsFromThreadIrregular(reused);
    // Read before MarkResultsPicked, while the worker still holds this file's outcome.
    const bool keptOk = kept->CalcSuccesFull.load();
    kept->MarkResultsPicked();
    auto single = MakeWorker<TWorker>();
    ASSERT_TRUE(RunWorker(*single, files[k], fresh));
    EXPECT_EQ(keptOk, single->CalcSuccesFull.load());
    EXPECT_EQ(reused.SuccesfullFreqDomain, fresh.SuccesfullFreqDomain);
    EXPECT_EQ(reused.SuccesfullTimeDomain, fresh.SuccesfullTimeDomain);
    EXPECT_EQ(reused.ErrorStrFreqDomain, fresh.ErrorStrFreqDomain);
    EXPECT_EQ(reused.ErrorStrTimeDomain, fresh.ErrorStrTimeDomain);
    EXPECT_EQ(reused.CommentsFreqDomain, fresh.CommentsFreqDomain);
    EXPECT_EQ(reused.CommentsTimeDomain, fresh.CommentsTimeDomain);
    EXPECT_EQ(reused.ReliabillityFreqDomain, fresh.ReliabillityFreqDomain);
    EXPECT_EQ(reused.ReliabillityTimeDomain, fresh.ReliabillityTimeDomain);
    EXPECT_EQ(reused.DataNoInFFTBlock, fresh.DataNoInFFTBlock);
    EXPECT_EQ(reused.PointsToSkipStart, fresh.PointsToSkipStart);
    // The arrays are compared exactly, without a tolerance: the same input through the same
    // arithmetic must give equal values, so a small difference already points to state left from
    // an earlier file.
    EXPECT_EQ(reused.IncidentArray, fresh.IncidentArray);
    EXPECT_EQ(reused.ReflectedArray, fresh.ReflectedArray);
    EXPECT_EQ(reused.CrossModesArray, fresh.CrossModesArray);
    EXPECT_EQ(reused.ErrorArray, fresh.ErrorArray);
    EXPECT_EQ(reused.EtaiArray, fresh.EtaiArray);
    EXPECT_EQ(reused.EtaCrossModes, fresh.EtaCrossModes);
    EXPECT_EQ(reused.TotalReflectionCoef, fresh.TotalReflectionCoef);
    EXPECT_EQ(reused.SpectralI.Hm0, fresh.SpectralI.Hm0);
    EXPECT_EQ(reused.StatisticsR.Hs, fresh.StatisticsR.Hs);
    EXPECT_EQ(reused.StatisticsI.NumOfWaves, fresh.StatisticsI.NumOfWaves);
  }
}

}  // namespace
