/*
 * Drives the generator the way its window does: a test fills a TGeneratorState with texts,
 * GenerationConfigOfState checks and converts it at g = 9.816, and a seeded generator feeds
 * GenerateSeries, WriteGeneratedDataFile or RunGeneration. Expected values come from closed forms
 * such as the variance of a sine or Hm0 squared over 16, and from exact file bytes, so no stored
 * series is needed. Writing tests pass hand-made series to keep the file format apart from the
 * synthesis. A run advances its generator, so comparisons between runs start from freshly seeded
 * ones.
 */
#include "tools/generation_run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "datafiles/ascii_header.h"
#include "numeric/linear_wave_theory.h"
#include "testing/test_support.h"
#include "tools/short_crested_synthesis.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

constexpr double Pi = std::numbers::pi;

// Feedback that records what the run reports and grants StopAt questions before it asks for a
// stop. With StopAt = 2 the first two questions get false, the third and later ones true. The
// default -1 leaves the run alone and, through the short-circuit, does not count the calls either.
struct TStopAfter : TGenerationFeedback {
  int Calls = 0, StopAt = -1;
  std::vector<std::string> Texts;
  std::vector<int> Percents;
  void Status(const std::string& t) override { Texts.push_back(t); }
  void Progress(std::int32_t p) override { Percents.push_back(p); }
  bool StopRequested() override { return StopAt >= 0 && ++Calls > StopAt; }
};

// Baseline of 20 Hz for 40 s, so 800 samples with 40 to a period. Fields not set here keep the
// defaults of TGeneratorState, and the irregular tests start from this state too and override what
// they need.
TGeneratorState Regular(const std::string& file) {
  TGeneratorState s;
  s.DataFile = file;
  s.SampleFreq = "20";
  s.SampleDuration = "40";
  s.WaveHeightRegular = "0.1";
  s.WavePeriodRegular = "2";
  s.WaterDepthRegular = "1";
  s.MeanDirectionRegular = "0";
  return s;
}

// An empty z is legal and is read as 0. The type must match an entry of the generator's data types
// exactly, since an unknown text silently becomes quantity 0.
void AddPoint(TGeneratorState& s, const char* type, const char* part, const std::string& x,
              const std::string& y, const std::string& z, const std::string& noise = "0") {
  s.Points.push_back({std::to_string(s.Points.size() + 1), type, part, x, y, z, noise});
}

double Mean(const TDynamicVector& v) {
  double m = 0.0;
  for (double x : v) m += x;
  return m / v.size();
}
// Divides by n - 1. A sine of amplitude A over whole periods therefore gives A^2 / 2 times n / (n
// - 1): for A = 0.05 and 800 samples, sqrt(2 Variance) is 0.05003, inside the 1e-4 the tests
// allow.
double Variance(const TDynamicVector& v) {
  const double m = Mean(v);
  double s = 0.0;
  for (double x : v) s += (x - m) * (x - m);
  return s / (v.size() - 1);
}

// Sets the weekday by hand because nothing normalises the struct; it must agree with the date for
// the header line to read "Wednesday". Years count from 1900 and months from 0, so 11 is December.
std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 16;
  t.tm_wday = 3;
  t.tm_hour = 2;
  t.tm_min = 5;
  t.tm_sec = 9;
  return t;
}

// Linear regular waves: amplitude H/2, the period T, and two points one wave length apart in
// the direction of travel see the same series.
TEST(GenerateSeries, LinearRegularWaveHasItsHeightPeriodAndSpatialPeriod) {
  TGeneratorState s = Regular("x");
  double U = 0.0, Q = 0.0, L = 0.0;
  // Only L is used further on. The second point lies L along x and 3 m along y; with direction 0
  // the y offset runs along the crest and must not change the phase. L passes through text, so the
  // 1e-9 comparison also relies on that text keeping enough digits.
  LinearWaveLengthAndCurrent(2.0, 1.0, 0.1, 3, 0, U, Q, L);
  AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "");
  AddPoint(s, "Wave Elevations (eta)", "Total", FloatToStrGeneral(L), "3", "");
  const TGenerationConfig c = GenerationConfigOfState(s, 9.816);
  TRandomGenerator g(1);
  TGenerationFeedback fb;
  const TGenerationOutcome out = GenerateSeries(c, g, fb);
  ASSERT_EQ(out.End, TGenerationEnd::Finished);
  const TDynamicVector& eta = out.Series[0];
  ASSERT_EQ(eta.size(), 800u);
  EXPECT_NEAR(std::sqrt(2 * Variance(eta)), 0.05, 1e-4);
  // One period is 2 s at 20 Hz, or 40 samples. Starting at 40 keeps n - 40 inside the series.
  for (std::size_t n = 40; n < eta.size(); ++n) ASSERT_NEAR(eta[n], eta[n - 40], 1e-9);
  for (std::size_t n = 0; n < eta.size(); ++n) ASSERT_NEAR(out.Series[1][n], eta[n], 1e-9);
}

TEST(GenerateSeries, ReflectionRulesOfTheRegularBranch) {
  TGeneratorState s = Regular("x");
  AddPoint(s, "Wave Elevations (eta)", "Reflected", "0", "0", "");
  AddPoint(s, "Pressure (p)", "Total", "0", "0", "-0.4");
  AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "");
  TRandomGenerator g(3);
  TGenerationFeedback fb;
  // The first run leaves the reflection coefficient at its default, which has to mean no
  // reflection for the next two checks to hold.
  TGenerationOutcome out = GenerateSeries(GenerationConfigOfState(s, 9.816), g, fb);
  for (double v : out.Series[0]) ASSERT_EQ(v, 0.0);  // reflected part with r = 0
  EXPECT_NEAR(std::sqrt(2 * Variance(out.Series[2])), 0.05, 1e-4);

  s.ReflectionCoefficient = "0.5";
  s.ReflectionMeanDir = "180";
  TRandomGenerator g2(3);
  // With r = 0.5 the reflected wave has half the incident amplitude, 0.5 * 0.05 = 0.025. The 40 s
  // hold 20 whole periods, so the oscillating pressure averages out and leaves the hydrostatic
  // 3926.4 in the mean. The factor 1000 in that check must match the default Density option.
  out = GenerateSeries(GenerationConfigOfState(s, 9.816), g2, fb);
  EXPECT_NEAR(std::sqrt(2 * Variance(out.Series[0])), 0.025, 1e-4);
  // The hydrostatic pressure enters once: the mean of the total pressure is -rho g z.
  EXPECT_NEAR(Mean(out.Series[1]), 1000 * 9.816 * 0.4, 1e-6 * 3926.4);
}

TEST(GenerateSeries, OneSeedGivesEqualRunsAndTheStreamFunctionFailureAborts) {
  TGeneratorState s = Regular("x");
  s.WaveType = 1;
  s.Crest = 1;
  s.SpecType = 3;
  s.Hm0 = "0.1";
  s.Tp = "1.5";
  s.WaterDepthIrregular = "1";
  s.Options.DirNo = 12;
  AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "");
  AddPoint(s, "Particle Velocities in x direction (u)", "Total", "1", "0", "-0.3");
  // Method 0 is the random phase, 1 the random complex spectrum and 2 the filtered white noise;
  // each draws its random numbers in its own way, so reproducibility is checked for all three.
  for (int method : {0, 1, 2}) {
    s.Method = method;
    const TGenerationConfig c = GenerationConfigOfState(s, 9.816);
    TRandomGenerator a(99), b(99), other(100);
    TGenerationFeedback fb;
    const TGenerationOutcome x = GenerateSeries(c, a, fb), y = GenerateSeries(c, b, fb),
                             z = GenerateSeries(c, other, fb);
    EXPECT_EQ(x.Series, y.Series) << method;
    // Guards against a method that ignores the generator, which would pass the equality above as
    // well.
    EXPECT_NE(x.Series, z.Series) << method;
  }
  TGeneratorState steep = Regular("x");
  steep.RegularTheory = 2;
  // A 5 m wave in 1 m of water is far beyond what the theory can solve. Such a failure comes back
  // as an outcome with a message, not as an exception.
  steep.WaveHeightRegular = "5";
  AddPoint(steep, "Wave Elevations (eta)", "Total", "0", "0", "");
  TRandomGenerator g(1);
  TGenerationFeedback fb;
  const TGenerationOutcome aborted = GenerateSeries(GenerationConfigOfState(steep, 9.816), g, fb);
  EXPECT_EQ(aborted.End, TGenerationEnd::Aborted);
  EXPECT_EQ(aborted.Message, "Stream function theory did not converge. Reduce wave height.");
}

// Every method of the irregular branch gives the target's zeroth moment (random phase exactly
// per component, the others on average), long- and short-crested.
TEST(GenerateSeries, IrregularMethodsGiveTheTargetVariance) {
  TGeneratorState s = Regular("x");
  s.WaveType = 1;
  s.SpecType = 1;
  s.Hm0 = "0.12";
  s.Tp = "1.8";
  s.WaterDepthIrregular = "2";
  s.SampleFreq = "10";
  s.SampleDuration = "1638.4";
  // 1638.4 s at 10 Hz is 16384 samples, a power of two. Automatic sizing doubles 4096 to exactly
  // that, so an FFT record covers one whole period and loses no variance to truncation.
  s.Options.DirNo = 16;
  AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "");
  // Hm0 is 4 sqrt(m0), so m0 = 0.12^2 / 16 = 0.0009.
  const double m0 = 0.12 * 0.12 / 16;
  for (int crest : {0, 1})
    for (int method : {0, 1, 2}) {
      s.Crest = crest;
      s.Method = method;
      TRandomGenerator g(21);
      TGenerationFeedback fb;
      const TGenerationOutcome out = GenerateSeries(GenerationConfigOfState(s, 9.816), g, fb);
      // The spectrum is cut at fs / 2 and starts at df: m0 within a few per cent.
      EXPECT_NEAR(Variance(out.Series[0]), m0, (method == 0 ? 0.03 : 0.12) * m0) << crest << method;
    }
}

// A stop at the first question proves that each branch asks at least once. Regular waves ignore
// Method, so their three rounds are the same run; the irregular fields set for them are not read.
TEST(GenerateSeries, StopRequestsEndEveryBranch) {
  TGeneratorState s = Regular("x");
  AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "");
  AddPoint(s, "Wave Elevations (eta)", "Total", "1", "0", "");
  for (int type : {0, 1})
    for (int method : {0, 1, 2}) {
      s.WaveType = type;
      s.Method = method;
      s.Hm0 = "0.1";
      s.Tp = "2";
      s.WaterDepthIrregular = "1";
      s.SpecType = 1;
      TRandomGenerator g(1);
      TStopAfter fb;
      fb.StopAt = 0;
      EXPECT_EQ(GenerateSeries(GenerationConfigOfState(s, 9.816), g, fb).End,
                TGenerationEnd::Stopped);
    }
}

// Eight characters is a minimum width, not a limit: "0.10000" gains one blank, "12.25000" fits
// exactly, and longer values grow without being cut.
TEST(GeneratedSampleText, FiveDecimalsInAtLeastEightCharacters) {
  EXPECT_EQ(GeneratedSampleText(0.1), " 0.10000");
  EXPECT_EQ(GeneratedSampleText(-1.5), "-1.50000");
  EXPECT_EQ(GeneratedSampleText(12.25), "12.25000");
  EXPECT_EQ(GeneratedSampleText(-12.25), "-12.25000");
  EXPECT_EQ(GeneratedSampleText(123.456789), "123.45679");
}

TEST(WriteGeneratedDataFile, OnePointFileIsExactAndReadsBackAsADataFile) {
  TempDir dir;
  // The folder "sub" does not exist yet, so the writer has to create it.
  const auto file = dir / "sub" / "gen.dat";
  TGeneratorState s = Regular(file.string());
  s.SampleFreq = "2";
  s.SampleDuration = "1.5";
  AddPoint(s, "Wave Elevations (eta)", "Total", "1.5", "-2", "", "0");
  const TGenerationConfig c = GenerationConfigOfState(s, 9.816);
  // 1.5 s at 2 Hz gives 3 samples, matching the three values of the series passed below.
  ASSERT_EQ(c.N, 3);
  TRandomGenerator g(1);
  TGenerationFeedback fb;
  // The noise level is 0, so the bytes do not depend on the generator. The largest magnitude,
  // 123.456789, is above 10 and fixes 5 decimals for the whole column.
  ASSERT_TRUE(WriteGeneratedDataFile(file, c, {{0.1, -1.5, 123.456789}}, g, FixedTime(), fb));
  const std::string expected =
      "Marelog 3.863\r\n"
      "The data is generated on Wednesday the 2026-12-16 at 02:05:09\r\n"
      "Measures includes calibration coefficient and offset\r\n"
      "Test description: Generated by Marelog Time Series Generator Component\r\n"
      "Spectrum: RW\r\n"
      "Wave height: 0.1 m\r\n"
      "Wave period: 2 s\r\n"
      "Direction: 0 deg.\r\n"
      "Spreading: None\r\n"
      "Water depth: 1 m\r\n"
      "Water depth (reference): 1 m\r\n"
      "Sample frequency: 2 Hz\r\n"
      "Sample duration: 1.5\r\n"
      "\r\n"
      "COLUMN 1:\r\n"
      "---------------------------\r\n"
      "Channel Description: Wave Elevations (eta)  Total  (X,Y)=(1.5m,-2m)   Noise Level: 0\r\n"
      "Calibration Coefficient: 1.00 Unit/Volt\r\n"
      "Offset: 0.00 V\r\n"
      "Position (X-Coord.): 1.5 m\r\n"
      "Position (Y-Coord.): -2 m\r\n"
      "\r\n"
      "----------------------------------------------------------\r\n"
      " 0.10000\r\n"
      "-1.50000\r\n"
      "123.45679";
  // Comparing bytes also fixes the CR LF line ends and the absence of a line end after the last
  // row, which the reading loops in the later tests have to handle.
  EXPECT_EQ(ReadFileBytes(file), expected);

  TDataFileTestParameters p;
  std::int32_t gammaType = 0;
  // Reading the header back with the program's own reader shows that generated files are accepted
  // as ordinary data files.
  ReadMarelogHeader(file.string(), p, gammaType, TMainSettings{});
  EXPECT_EQ(p.TotalChanNo, 1);
  EXPECT_DOUBLE_EQ(p.SampleFreq, 2.0);
}

TEST(WriteGeneratedDataFile, PointLinesOfShortCrestedSeasAndTwoColumnsTabSeparated) {
  TempDir dir;
  const auto file = dir / "g.dat";
  TGeneratorState s = Regular(file.string());
  s.WaveType = 1;
  s.Crest = 1;
  s.SpecType = 3;
  s.Hm0 = "0.1";
  s.Tp = "2";
  s.WaterDepthIrregular = "1.5";
  // 0.1 s at 20 Hz is 2 samples, the length of both rows passed to the writer.
  s.SampleDuration = "0.1";
  AddPoint(s, "Wave Elevations (eta)", "Incident", "0", "0", "");
  AddPoint(s, "Pressure (p)", "Total", "1", "2", "-0.5", "0.2");
  const TGenerationConfig c = GenerationConfigOfState(s, 9.816);
  TRandomGenerator g(1);
  TGenerationFeedback fb;
  ASSERT_TRUE(WriteGeneratedDataFile(file, c, {{1, 2}, {3, 4}}, g, FixedTime(), fb));
  const std::string text = ReadFileBytes(file);
  // Neither the peak enhancement nor the spreading parameter is set above, so 3.3 and 10 are the
  // defaults of the state. Changing those defaults breaks these checks.
  EXPECT_NE(text.find("Spectrum: JS\r\nPeak enhancement factor: 3.3\r\n"), std::string::npos);
  EXPECT_NE(text.find("Spreading: 10 (cos2s, s)\r\n"), std::string::npos);
  // A quantity with a depth lists X, Y and Z, while the elevation in the exact-file test lists X
  // and Y alone.
  EXPECT_NE(text.find("Channel Description: Pressure (p)  Total   (X,Y,Z)=(1m,2m,-0.5m)   Noise "
                      "Level: 0.2\r\n"),
            std::string::npos);
  // The first column has noise 0 and can be matched as text up to its tab. The second carries
  // noise of level 0.2, so its value is left unchecked.
  EXPECT_NE(text.find("\r\n 1.00000\t"), std::string::npos);
  TDataFileTestParameters p;
  std::int32_t gammaType = 0;
  ReadMarelogHeader(file.string(), p, gammaType, TMainSettings{});
  EXPECT_EQ(p.TotalChanNo, 2);
}

TEST(WriteGeneratedDataFile, NoiseLevelAddsThatShareOfTheVariance) {
  TempDir dir;
  const auto file = dir / "n.dat";
  TGeneratorState s = Regular(file.string());
  // 2000 s at 20 Hz gives 40000 samples. For independent noise, its chance correlation with the
  // signal then moves the variance ratio by about 0.003, well under the 0.01 allowed at the end.
  s.SampleDuration = "2000";
  AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "", "0.1");
  const TGenerationConfig c = GenerationConfigOfState(s, 9.816);
  TDynamicVector signal(static_cast<std::size_t>(c.N));
  // A unit sine with 40 samples to a period has variance 0.5; a noise level of 0.1 adds 0.05,
  // hence the expected ratio of 1.1.
  for (std::int32_t n = 0; n < c.N; ++n) signal[n] = std::sin(2 * Pi * n / 40.0);
  TRandomGenerator g(5);
  TGenerationFeedback fb;
  ASSERT_TRUE(WriteGeneratedDataFile(file, c, {signal}, g, FixedTime(), fb));
  const std::string text = ReadFileBytes(file);
  // Skips the 58 hyphens and the CR LF behind them, 60 characters in all. The hyphen line under a
  // COLUMN heading is shorter and does not match.
  const std::size_t start = text.find(std::string(58, '-')) + 60;
  TDynamicVector written;
  for (std::size_t pos = start; pos < text.size();) {
    std::size_t end = text.find("\r\n", pos);
    // The last row has no line end. Taking the text size instead sets pos past the end afterwards,
    // which finishes the loop.
    if (end == std::string::npos) end = text.size();
    written.push_back(StrToFloatPrefix(text.substr(pos, end - pos)));
    pos = end + 2;
  }
  ASSERT_EQ(written.size(), signal.size());
  EXPECT_NEAR(Variance(written) / Variance(signal), 1.1, 0.01);
}

// A small signal keeps its shape in the file: 5 significant digits of each point's largest value,
// as every ASCII data file writer keeps them, while a large one keeps 5 decimals.
TEST(WriteGeneratedDataFile, SmallSignalsRoundTripWithFiveSignificantDigits) {
  struct Case {
    double Amplitude;
    const char* FirstLine;  // sample 0, A sin(0.3), to 5 significant digits of A
  };
  // Sample 0 is 0.29552 A. For A = 0.02 the fifth significant digit is the sixth decimal, giving
  // 0.005910; for A = 2e-6 it is the tenth, giving 0.0000005910. For A = 3 the file still writes 5
  // decimals.
  for (const Case& c :
       {Case{2e-6, "0.0000005910"}, Case{0.02, "0.005910"}, Case{3.0, " 0.88656"}}) {
    SCOPED_TRACE(c.Amplitude);
    TempDir dir;
    const auto file = dir / "small.dat";
    TGeneratorState s = Regular(file.string());
    s.SampleDuration = "20";
    AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "", "0");
    const TGenerationConfig c2 = GenerationConfigOfState(s, 9.816);
    TDynamicVector signal(static_cast<std::size_t>(c2.N));
    for (std::int32_t n = 0; n < c2.N; ++n)
      signal[n] = c.Amplitude * std::sin(2 * Pi * n / 40.0 + 0.3);
    TRandomGenerator g(5);
    TGenerationFeedback fb;
    ASSERT_TRUE(WriteGeneratedDataFile(file, c2, {signal}, g, FixedTime(), fb));
    const std::string text = ReadFileBytes(file);
    const std::size_t start = text.find(std::string(58, '-')) + 60;
    EXPECT_EQ(text.substr(start, text.find("\r\n", start) - start), c.FirstLine);
    TDynamicVector written;
    for (std::size_t pos = start; pos < text.size();) {
      std::size_t end = text.find("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      written.push_back(StrToFloatPrefix(text.substr(pos, end - pos)));
      pos = end + 2;
    }
    ASSERT_EQ(written.size(), signal.size());
    // For A = 0.02 the file keeps 6 decimals, so rounding costs at most 0.5e-6 against a bound of
    // 1e-6.
    double worst = 0.0;
    for (std::size_t i = 0; i < signal.size(); ++i)
      worst = std::max(worst, std::fabs(written[i] - signal[i]));
    // At most half a unit of the last written digit, the 5th significant one of the amplitude.
    EXPECT_LE(worst, 0.5e-4 * c.Amplitude) << worst;
    // With a fixed 5 decimals the 2e-6 signal would be written as zeros and its variance would
    // vanish; this check catches that loss directly.
    EXPECT_GT(Variance(written), 0.99 * Variance(signal));
  }
}

TEST(RunGeneration, StopOrFailureKeepsTheOldFile) {
  TempDir dir;
  const auto file = dir / "old.dat";
  WriteFileBytes(file, "old contents");
  TGeneratorState s = Regular(file.string());
  // 200 s at 20 Hz is 4000 rows, enough for several of the stop checks made every 500 rows.
  s.SampleDuration = "200";
  AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "");
  const TGenerationConfig c = GenerationConfigOfState(s, 9.816);
  for (int stopAt : {0, 1, 2}) {  // in the synthesis, at the first and second writing check
    TRandomGenerator g(1);
    TStopAfter fb;
    // The mapping of stopAt to a stage counts on the synthesis of this single regular point asking
    // exactly once. A further checkpoint there would shift the later values to an earlier stage.
    fb.StopAt = stopAt;
    EXPECT_EQ(RunGeneration(c, g, FixedTime(), fb).End, TGenerationEnd::Stopped);
    EXPECT_EQ(ReadFileBytes(file), "old contents");
  }
  TGenerationConfig blocked = c;
  // The parent path is an existing ordinary file, so the folder cannot be created and the run has
  // to raise.
  blocked.DataFile = (dir / "old.dat" / "x.dat").string();  // a folder that is a file
  TRandomGenerator g(1);
  TGenerationFeedback fb;
  EXPECT_THROW(RunGeneration(blocked, g, FixedTime(), fb), EMarelogError);
  EXPECT_EQ(ReadFileBytes(file), "old contents");

  TStopAfter progress;
  TRandomGenerator g2(1);
  EXPECT_EQ(RunGeneration(c, g2, FixedTime(), progress).End, TGenerationEnd::Finished);
  EXPECT_NE(ReadFileBytes(file), "old contents");
  // With a single point, the first percentage reported is already the end of the synthesis share,
  // 80; the writing share then runs to 100.
  EXPECT_EQ(progress.Percents.front(), 80);
  EXPECT_EQ(progress.Percents.back(), 100);
  EXPECT_EQ(progress.Texts.back(), "Saving Data");
}

}  // namespace

namespace {

// Keeps the regular wave's height, period and 1 m depth from Regular, so a case can switch
// WaveType back to 0 and still have valid input. The irregular depth is 2 m, and 100 s at 10 Hz is
// 1000 samples.
TGeneratorState Irregular() {
  TGeneratorState s = Regular("x");
  s.WaveType = 1;
  s.SpecType = 3;
  s.Hm0 = "0.12";
  s.Tp = "1.8";
  s.PeakEnhancement = "3.3";
  s.WaterDepthIrregular = "2";
  s.SampleFreq = "10";
  s.SampleDuration = "100";
  return s;
}

}  // namespace

// Inputs that would need more memory than the computer has, or give no finite series: each is
// refused with its message before the run allocates, and nothing else escapes.
TEST(GenerateSeries, HostileSizesAndPointsAreRefusedWithAMessage) {
  // One refusal: edit changes a valid state, and message is a fragment that the raised text must
  // contain. The edits capture nothing, so they convert to plain function pointers.
  struct TCase {
    const char* name;
    void (*edit)(TGeneratorState&);
    const char* message;
  };
  const TCase cases[] = {
      {"3e8 samples",
       [](TGeneratorState& s) {
         // 10000 Hz for 30000 s is 3e8 samples. That passes the 2147483647 limit on the sample
         // count, so the refusal has to come from the memory estimate.
         s.SampleFreq = "10000";
         s.SampleDuration = "30000";
       },
       "GB of memory"},
      {"3e8 samples, regular, 40 points",
       [](TGeneratorState& s) {
         s.WaveType = 0;
         s.SampleFreq = "10000";
         s.SampleDuration = "30000";
         // These come on top of the point added before the edit: 41 rows of 3e8 values, about 98
         // GB at 8 bytes a value.
         for (int i = 0; i < 40; ++i) AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "");
       },
       "GB of memory"},
      {"huge FFT block size",
       [](TGeneratorState& s) {
         s.Options.AutomaticLongCrestedRandomPhaseFFTSize = false;
         // Set straight in the options, this skips the list of block sizes that guards stored
         // values. GenerationConfigOfState passes it on unchanged, so the memory estimate is what
         // must stop it.
         s.Options.LongCrestedRandomPhaseFFTSizeDefault = 1 << 30;
         s.Method = 0;
       },
       "GB of memory"},
      {"huge filter length",
       [](TGeneratorState& s) {
         s.Options.AutomaticLongCrestedWhiteNoiseFilterLength = false;
         s.Options.LongCrestedWhiteNoiseFilterLengthDefault = 2147483647;
         s.Method = 2;
       },
       "GB of memory"},
      {"huge number of directions",
       [](TGeneratorState& s) {
         s.Crest = 1;
         s.Method = 0;
         // The limit of 3600 directions applies to stored options; the configuration asks for at
         // least 1 and lets this through.
         s.Options.DirNo = 100000000;
       },
       "GB of memory"},
      {"directions times filter length",
       [](TGeneratorState& s) {
         s.Crest = 1;
         s.Method = 2;
         // Neither number is excessive alone: with the automatic filter length of 2048 the product
         // is about 4.1e9 values.
         s.Options.DirNo = 2000000;
       },
       "GB of memory"},
      {"velocity below the bed",
       [](TGeneratorState& s) {
         // Removes the valid elevation point, leaving a single point 0.5 m under the 2 m bed.
         s.Points.clear();
         AddPoint(s, "Particle Velocities in x direction (u)", "Total", "0", "0", "-2.5");
       },
       "lies below the bed"},
      {"regular pressure below the bed",
       [](TGeneratorState& s) {
         s.WaveType = 0;
         s.Points.clear();
         AddPoint(s, "Pressure (p)", "Total", "0", "0", "-1.01");
       },
       "lies below the bed"},
      {"pressure far above the surface",
       [](TGeneratorState& s) {
         s.Points.clear();
         // This point passes the size and bed checks. The refusal comes from values that overflow
         // during the synthesis itself.
         AddPoint(s, "Pressure (p)", "Total", "0", "0", "1000");
       },
       "not finite"},
  };
  for (const auto& c : cases) {
    TGeneratorState s = Irregular();
    AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "");
    c.edit(s);
    TRandomGenerator g(5);
    TGenerationFeedback fb;
    try {
      const TGenerationConfig config = GenerationConfigOfState(s, 9.816);
      GenerateSeries(config, g, fb);
      // Reached when nothing was raised. It records the failure without leaving the loop, so the
      // remaining cases still run.
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const EMarelogError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  // The elevation has no depth: a point "below the bed" is fine for it, and a deep point of
  // another quantity just above the bed is too.
  TGeneratorState s = Irregular();
  AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "-10");
  // In 2 m of water this point lies exactly on the bed, the lowest position that is still
  // accepted.
  AddPoint(s, "Pressure (p)", "Total", "0", "0", "-2");
  TRandomGenerator g(5);
  TGenerationFeedback fb;
  const auto out = GenerateSeries(GenerationConfigOfState(s, 9.816), g, fb);
  EXPECT_EQ(out.End, TGenerationEnd::Finished);
}

// Short-crested random phases: the energy at a point is the sum over the lines of
// |sum_d a_jd e^(i phi_jd)|^2 / 2. With phases independent across directions and lines its
// relative scatter between points far apart is sqrt(sum_j S_j^2 (1 - sum_d W_d^2)) / sum_j S_j
// (closed form, W_d the direction weights); Hm0 scatters half as much. Phases locked across
// directions scatter about twice as much.
TEST(GenerateSeries, ShortCrestedPhasesAreIndependentAcrossDirections) {
  TGeneratorState s = Irregular();
  s.Crest = 1;
  s.Method = 0;
  s.SampleDuration = "6553.6";  // one whole block of 65536 samples
  s.Options.DirNo = 32;
  s.SpreadingParameter = "10";
  // A gauge array of 1 m spacing: locked phases show most where the points are close.
  const int points = 48;
  // Lays out 8 columns at 1 m by 6 rows at 1.1 m.
  for (int i = 0; i < points; ++i)
    AddPoint(s, "Wave Elevations (eta)", "Total", FloatToStrFixed(1.0 * (i % 8), 6),
             FloatToStrFixed(1.1 * (i / 8), 6), "");
  const TGenerationConfig c = GenerationConfigOfState(s, 9.816);
  // A block equal to the record means that a whole period is measured, so the scatter comes from
  // the phases and not from truncation.
  ASSERT_EQ(GenerationBlockSize(c.Options, c.Crest, c.Method, c.N), 65536);

  TDynamicVector S;
  GenerationSpectrum(c, 65536, S);
  TDynamicVector theta, weight;
  DirectionBins(c.Options.DirNo, c.Spreading, c.Options.AngleInterval * Pi / 180.0,
                c.DirectionIrregular * Pi / 180.0, c.SpreadingParameter, theta, weight);
  // w2 is 1 when all energy lies in one direction and 1/32 for 32 equal weights. In the first case
  // the points differ in phase alone and the expected scatter is 0.
  double w2 = 0.0, s1 = 0.0, s2 = 0.0;
  for (double w : weight) w2 += w * w;
  for (double v : S) s1 += v, s2 += v * v;
  // The weights are the same at each frequency, so 1 - w2 factors out of the sum. The 0.5 turns
  // scatter of energy into scatter of Hm0, its square root.
  const double expected = 0.5 * std::sqrt(s2 * (1.0 - w2)) / s1;

  TRandomGenerator g(20261216);
  TGenerationFeedback fb;
  const auto out = GenerateSeries(c, g, fb);
  std::vector<double> hm0;
  for (const auto& series : out.Series) hm0.push_back(4.0 * std::sqrt(Variance(series)));
  double mean = 0.0, var = 0.0;
  for (double h : hm0) mean += h / points;
  for (double h : hm0) var += (h - mean) * (h - mean) / (points - 1);
  const double scatter = std::sqrt(var) / mean;
  // Bounded from above only: neighbouring points are correlated, which can lower the measured
  // scatter, whereas locked phases would about double it.
  EXPECT_LT(scatter, 1.3 * expected) << "expected " << expected;
  EXPECT_NEAR(mean, 0.12, 0.12 * 0.05);
}

// A record shorter than its block keeps only part of one period of the synthesised sea: the
// run says so with the expected shortfall, which the average over many seeds bears out; a
// record of a whole block has no note.
TEST(GenerateSeries, ARecordShorterThanItsBlockSaysHowMuchHm0FallsShort) {
  TGeneratorState s = Irregular();
  s.Method = 0;
  s.Tp = "200";  // a peak period as long as the record: much of it is taken for the mean
  s.WaterDepthIrregular = "30";
  s.SampleFreq = "2";
  s.SampleDuration = "200";  // 400 samples
  s.Options.AutomaticLongCrestedRandomPhaseFFTSize = false;
  // At 2 Hz the block spans 8192 s, while the record keeps 200 s of it.
  s.Options.LongCrestedRandomPhaseFFTSizeDefault = 16384;
  AddPoint(s, "Wave Elevations (eta)", "Total", "0", "0", "");
  const TGenerationConfig c = GenerationConfigOfState(s, 9.816);
  TRandomGenerator g(3);
  TGenerationFeedback fb;
  const std::string note = GenerateSeries(c, g, fb).Message;
  ASSERT_NE(note.find("shorter than the FFT block size"), std::string::npos) << note;
  const auto at = note.find("expected Hm0 is ");
  ASSERT_NE(at, std::string::npos);
  // The searched phrase is 16 characters long, so the number starts right behind it; it is a
  // percentage, hence the division by 100.
  const double shortfall = StrToFloatPrefix(note.substr(at + 16)) / 100.0;
  EXPECT_GT(shortfall, 0.005);

  // The mean variance about the record's mean over many seeds, against the full period's (the
  // target's m0 on the grid).
  TDynamicVector S;
  GenerationSpectrum(c, 16384, S);
  double m0 = 0.0;
  // Sums S df with df = 2 / 16384, about 0.000122 Hz.
  for (double v : S) m0 += v * c.SampleFreq / 16384;
  double kept = 0.0;
  const int seeds = 400;
  for (int k = 0; k < seeds; ++k) {
    TRandomGenerator seed(1000 + k);
    const TDynamicVector x = GenerateSeries(c, seed, fb).Series[0];
    // The factor (n - 1) / n, here 399 / 400, turns the sample variance into the mean square about
    // the record's mean. Dividing by m0 and the number of seeds accumulates the mean share of
    // variance kept.
    kept += Variance(x) * (x.size() - 1.0) / x.size() / m0 / seeds;
  }
  EXPECT_NEAR(std::sqrt(kept), 1.0 - shortfall, 0.03);  // the scatter of 400 records

  // A block of 400 equals the record, so nothing is cut off and no note is due. The size is not a
  // listed one, but the configuration takes it as given.
  s.Options.LongCrestedRandomPhaseFFTSizeDefault = 400;
  TRandomGenerator h(3);
  EXPECT_EQ(GenerateSeries(GenerationConfigOfState(s, 9.816), h, fb).Message, "");
}
