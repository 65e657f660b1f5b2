/*
 * Synthesises wave time series at a set of points and writes them, after a descriptive header, as
 * tab-separated text. RunGeneration first calls GenerateSeries, which checks the configuration and
 * hands it to the regular or the irregular branch, and then WriteGeneratedDataFile, which adds
 * noise and formats the samples. One random generator runs through both stages, so changing the
 * number or order of draws changes what a given seed produces. Synthesis reports progress up to 80
 * percent and writing covers the rest. Stop requests are polled between steps and end the run with
 * an outcome that carries no series, while unusable input and non-finite samples are raised as
 * exceptions.
 */
#include "tools/generation_run.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <new>
#include <numbers>
#include <random>
#include <string>

#include "datafiles/ascii_samples.h"
#include "datafiles/test_description.h"
#include "numeric/standard_spectra.h"
#include "numeric/statistics.h"
#include "tools/short_crested_synthesis.h"
#include "tools/white_noise_filtering.h"
#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/text_codec.h"

namespace {

constexpr double DegToRad = std::numbers::pi / 180.0;

struct TPartRange {
  int First = 0, Last = 0;  // 0 incident, 1 reflected
};
// Gives the inclusive range of parts to loop over. A Total point with r = 0 skips the reflected
// part, but a Reflected point keeps {1, 1} whatever r is, so the loops must still test r before
// generating part 1.
TPartRange PartRange(TPointPart part, double r) {
  switch (part) {
    case TPointPart::Incident:
      return {0, 0};
    case TPointPart::Reflected:
      return {1, 1};
    case TPointPart::Total:
      return r > 0.0 ? TPartRange{0, 1} : TPartRange{0, 0};
  }
  return {0, 0};
}

std::string SignalText(std::size_t p, std::size_t count) {
  return "Generating Signal No.: " + std::to_string(p + 1) + "/" + std::to_string(count);
}

// In the default rounding mode halves go to the even neighbour, so 12.5 gives 12 and 13.5 gives
// 14.
std::int32_t RoundPercent(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// The reflected part joins the point's series (the combination rule of both inverse-FFT methods
// and the regular branch).
void Combine(const TGenerationPoint& point, double r, const TDynamicVector& reflected,
             TDynamicVector& series, std::int32_t N) {
  // A Reflected point has no incident part, so its series is replaced, by zeros when r is 0. A
  // Total point is added to in place, which needs N samples in both vectors. An Incident point is
  // left alone.
  if (point.Part == TPointPart::Reflected) {
    if (r > 0.0)
      series = reflected;
    else
      series.assign(static_cast<std::size_t>(N), 0.0);
  } else if (point.Part == TPointPart::Total && r > 0.0) {
    for (std::int32_t n = 0; n < N; ++n) series[n] += reflected[n];
  }
}

// The quantity of a part: the reflected part of a "Total" pressure point is the dynamic pressure,
// so the hydrostatic pressure enters once.
std::int32_t PartQuantity(const TGenerationPoint& point, int part) {
  // A Total point of quantity 7 thus runs part 0 with 7 and part 1 with 8, while a purely
  // Reflected point keeps 7, since no other part would supply the hydrostatic share.
  return part == 1 && point.Part == TPointPart::Total && point.Quantity == 7 ? 8 : point.Quantity;
}

// Partial series are dropped here, so a caller never receives some points finished and others not.
TGenerationOutcome Stopped() { return {TGenerationEnd::Stopped, {}, {}}; }

// Computes each point directly from the chosen wave theory, incident and reflected wave
// separately, and adds the two. A theory that does not converge is reported through the outcome as
// Aborted with a message, not thrown.
TGenerationOutcome RegularBranch(const TGenerationConfig& c, TRandomGenerator& gen,
                                 TGenerationFeedback& fb) {
  TGenerationOutcome out;
  const std::size_t count = c.Points.size();
  out.Series.assign(count, TDynamicVector());
  // Both phases are drawn once, before the loop, so that all points see the same two waves. The
  // reflected phase is drawn even when r is 0, which keeps the number of draws independent of r.
  const double phaseInc = 2.0 * std::numbers::pi * gen.Uniform();
  const double phaseRefl = 2.0 * std::numbers::pi * gen.Uniform();
  TDynamicVector scratch;
  for (std::size_t p = 0; p < count; ++p) {
    const TGenerationPoint& point = c.Points[p];
    const TPartRange range = PartRange(point.Part, c.r);
    // Swapping with an empty temporary releases the scratch memory when this point has no
    // reflected part; clear() would keep the capacity.
    if (range.Last == 1)
      scratch.assign(static_cast<std::size_t>(c.N), 0.0);
    else
      TDynamicVector().swap(scratch);
    for (int part = range.First; part <= range.Last; ++part) {
      // The reflected wave has its height scaled by r: H = 2 and r = 0.5 give 1. Period and depth
      // are the same for both parts.
      const double H = part == 0 ? c.H : c.H * c.r;
      const double dir = (part == 0 ? c.DirectionRegular : c.ReflectionDirection) * DegToRad;
      const double phase = part == 0 ? phaseInc : phaseRefl;
      fb.Status(SignalText(p, count));
      if (part == 0 || c.r > 0.0) {
        // The incident wave is written straight into the point's series; the reflected one goes to
        // scratch so that Combine can still add it to the incident samples.
        TDynamicVector& target = part == 0 ? out.Series[p] : scratch;
        TRegularWaveInput in;
        in.Point = {PartQuantity(point, part),
                    c.SampleFreq,
                    c.hRegular,
                    dir,
                    point.x,
                    point.y,
                    point.z,
                    c.RhoG};
        in.Count = c.N;
        in.H = H;
        in.T = c.T;
        in.Phase = phase;
        in.DischargeGiven = c.CalcType;
        // UQ holds either a velocity or a discharge depending on CalcType; the one not given is
        // passed as 0.
        in.U = c.CalcType == 0 ? c.UQ : 0.0;
        in.Q = c.CalcType == 1 ? c.UQ : 0.0;
        in.Stretching = c.Options.Stoke1OrderProfilesType;
        in.Order = c.Options.StreamFunctionTheoryOrder;
        TRegularWaveResult result;
        switch (c.RegularTheory) {
          case 0:
            GenerateRegularLinear(in, result, target);
            break;
          case 1:
            GenerateRegularStoke5(in, result, target);
            break;
          default:
            GenerateRegularStreamFunction(in, result, target);
            break;
        }
        // One failed wave ends the whole run, and clearing the series also discards the points
        // already computed.
        if (result.Failed) {
          out.End = TGenerationEnd::Aborted;
          out.Message = c.RegularTheory == 1
                            ? "5. order Stokes did not converge"
                            : "Stream function theory did not converge. Reduce wave height.";
          out.Series.clear();
          return out;
        }
      }
      if (part == 1) Combine(point, c.r, scratch, out.Series[p], c.N);
      if (fb.StopRequested()) return Stopped();
      // Progress counts points, not parts: with 4 points it reports 20, 40, 60 and 80, and the two
      // parts of a Total point report the same value twice.
      fb.Progress(RoundPercent(80.0 * static_cast<double>(p + 1) / static_cast<double>(count)));
    }
    // A "Reflected" point whose reflected part is not generated (r = 0) holds zeros.
    if (point.Part == TPointPart::Reflected &&
        out.Series[p].size() != static_cast<std::size_t>(c.N))
      out.Series[p].assign(static_cast<std::size_t>(c.N), 0.0);
  }
  return out;
}

// The generator of the direction rows' phases, seeded once per run from the run's generator (so
// that a given seed repeats the run). Rows drawn one after the other from the 32-bit
// congruential generator are nearly shifted copies of each other when a row holds a power of
// two of draws, which locks the phases of all directions together.
std::mt19937_64 DirectionPhaseGenerator(TRandomGenerator& gen) {
  // Each Uniform call advances the generator, so the two states read differ and together give 64
  // bits of seed. This costs the run's generator two draws.
  gen.Uniform();
  const std::uint32_t a = gen.State();
  gen.Uniform();
  const std::uint32_t b = gen.State();
  std::seed_seq seed{a, b};
  return std::mt19937_64(seed);
}

// Random numbers of one part: 1 row (long-crested) or DirNo rows; false on a stop request.
bool DrawRandoms(const TGenerationConfig& c, std::int32_t F, std::int32_t rows,
                 TRandomGenerator& gen, std::mt19937_64& directions, TGenerationFeedback& fb,
                 TDynamicMatrix& m) {
  // Method 0 needs F / 2 phases per row and the other method F noise values. Phases for more than
  // one row come from the separate 64-bit engine, a single row from the run's generator. Stops are
  // polled after each row, so a false return leaves m partly filled.
  m.assign(static_cast<std::size_t>(rows), TDynamicVector());
  for (auto& row : m) {
    if (c.Method == 0 && rows > 1) {
      row.resize(static_cast<std::size_t>(F / 2));
      // The shift keeps the top 53 bits, as many as a double holds exactly, and the factor 2^-53
      // maps them to [0, 1). The phase therefore lies in [-pi, pi).
      for (double& phase : row)
        phase = 2.0 * std::numbers::pi * (static_cast<double>(directions() >> 11) * 0x1p-53) -
                std::numbers::pi;
    } else if (c.Method == 0) {
      UniformRandomPhases(gen, F / 2, row);
    } else {
      WhiteNoiseVector(gen, row, F);
    }
    if (fb.StopRequested()) return false;
  }
  return true;
}

// The expected share of the synthesised variance that a record of N samples out of a period of
// F keeps: a line whose period is long against the record is partly taken for its mean, E[var] =
// sum S_j (1 - |D_j|^2) with D_j the mean of exp(i w_j n) over the record.
double RecordVarianceShare(const TDynamicVector& S, std::int32_t F, std::int32_t N) {
  // With F = 2N the line j = 1 has half its period in the record: half = pi / 2 and d is about 2 /
  // pi = 0.64, so about 0.59 of its variance is kept. With F = N each line fits a whole number of
  // periods, d is practically 0 and the share is 1.
  double all = 0.0, kept = 0.0;
  for (std::size_t j = 1; j < S.size(); ++j) {
    // Written as a negated comparison so that a NaN density is skipped as well as a zero one.
    if (!(S[j] > 0.0)) continue;
    const double w = 2.0 * std::numbers::pi * static_cast<double>(j) / static_cast<double>(F);
    const double half = 0.5 * w * static_cast<double>(N);
    const double d = std::abs(std::sin(half)) < 1e-300
                         ? 1.0
                         : std::sin(half) / (static_cast<double>(N) * std::sin(0.5 * w));
    all += S[j];
    kept += S[j] * (1.0 - d * d);
  }
  // A spectrum without energy counts as fully kept, which avoids dividing by zero and gives no
  // warning in the caller.
  return all > 0.0 ? kept / all : 1.0;
}

// Builds one spectrum on a grid of F / 2 frequencies and turns it into series in one of two ways:
// methods 0 and 1 use an inverse FFT per point and part, any other method designs filters of
// length F and sends white noise through them.
TGenerationOutcome IrregularBranch(const TGenerationConfig& c, TRandomGenerator& gen,
                                   TGenerationFeedback& fb) {
  fb.Status("Calculating Spectrum");
  const std::int32_t F = GenerationBlockSize(c.Options, c.Crest, c.Method, c.N);
  if (F < 2) throw EMarelogError("The FFT block size or filter length must be at least 2");
  const double fs = c.SampleFreq, h = c.hIrregular;
  TDynamicVector S;
  GenerationSpectrum(c, F, S);
  if (fb.StopRequested()) return Stopped();
  // Density goes with the square of the amplitude, so a reflection coefficient r = 0.5 leaves a
  // quarter of the incident density at each frequency.
  TDynamicVector Sr(S.size());
  for (std::size_t j = 0; j < S.size(); ++j) Sr[j] = S[j] * c.r * c.r;
  TDynamicVector waveNumbers;
  // Wave numbers depend on frequency and depth but not on the point, so they are solved once and
  // handed to each series or filter design below.
  GridWaveNumbers(F, fs, h, waveNumbers);

  const std::size_t count = c.Points.size();
  const bool shortCrested = c.Crest == 1;
  // A long-crested sea is handled as a single direction, so the code below needs no separate path
  // for it.
  const std::int32_t dirNo = shortCrested ? c.Options.DirNo : 1;
  const double delta = c.Options.AngleInterval * DegToRad;
  const double incDir = c.DirectionIrregular * DegToRad, reflDir = c.ReflectionDirection * DegToRad;
  const double incSpread = c.SpreadingParameter, reflSpread = c.ReflectionSpreading;
  TGenerationOutcome out;
  out.Series.assign(count, TDynamicVector(static_cast<std::size_t>(c.N), 0.0));

  if (c.Method == 0 || c.Method == 1) {
    // A record shorter than the block holds only part of one period of the synthesised sea.
    if (F > c.N) {
      const double share = RecordVarianceShare(S, F, c.N);
      // Hm0 goes with the square root of the variance: a share of 0.81 is reported as 10.0 % below
      // the target, and the limit of 0.99 corresponds to about 0.5 %. The text travels with the
      // outcome as a warning and the run goes on.
      if (share < 0.99)
        out.Message = "The time series (" + std::to_string(c.N) +
                      " samples) is shorter than the FFT block size (" + std::to_string(F) +
                      " samples): its expected Hm0 is " +
                      FloatToStrFixed(100.0 * (1.0 - std::sqrt(share)), 1) +
                      " % below the target. An FFT block size equal to the number of samples "
                      "keeps the whole spectrum.";
    }
    TDynamicMatrix incident, reflected;
    std::mt19937_64 directions;
    // Seeding draws from the run's generator, so it is done just for the method that uses it;
    // otherwise the series of a given seed would shift.
    if (shortCrested && c.Method == 0) directions = DirectionPhaseGenerator(gen);
    fb.Status(c.Method == 0 ? "Get Incident Random Phases" : "Getting Incident G Coefficients");
    // The random numbers are drawn before the point loop and shared by all points, which makes the
    // points samples of the same sea with the right phase differences between them. Drawing per
    // point would make them unrelated.
    if (!DrawRandoms(c, F, dirNo, gen, directions, fb, incident)) return Stopped();
    fb.Status(c.Method == 0 ? "Get Reflected Random Phases" : "Getting Reflected G Coefficients");
    // Reflected waves get their own random numbers, unrelated to the incident ones. They are drawn
    // even if r is 0 or no point asks for them, so these settings do not alter later draws.
    if (!DrawRandoms(c, F, dirNo, gen, directions, fb, reflected)) return Stopped();
    TDynamicVector scratch;
    const fft_engine::TCancelFlag none{};
    for (std::size_t p = 0; p < count; ++p) {
      const TGenerationPoint& point = c.Points[p];
      const TPartRange range = PartRange(point.Part, c.r);
      if (range.Last == 1)
        scratch.assign(static_cast<std::size_t>(c.N), 0.0);
      else
        TDynamicVector().swap(scratch);
      for (int part = range.First; part <= range.Last; ++part) {
        fb.Status(SignalText(p, count));
        if (part == 0 || c.r > 0.0) {
          // The part selects the direction, spreading, spectrum, random set and target together;
          // these must stay paired, or the reflected sea would be built from incident data.
          GenerateShortCrestedSeriesIFFT(
              {c.Method,
               {PartQuantity(point, part), fs, h, part == 0 ? incDir : reflDir, point.x, point.y,
                point.z, c.RhoG},
               {dirNo, c.Spreading, delta, part == 0 ? incSpread : reflSpread},
               c.N,
               F},
              part == 0 ? S : Sr, part == 0 ? incident : reflected,
              part == 0 ? out.Series[p] : scratch, &waveNumbers, none);
        }
        if (part == 1) Combine(point, c.r, scratch, out.Series[p], c.N);
        if (fb.StopRequested()) return Stopped();
        fb.Progress(RoundPercent(80.0 * static_cast<double>(p + 1) / static_cast<double>(count)));
      }
      if (point.Part == TPointPart::Reflected && !(c.r > 0.0))
        out.Series[p].assign(static_cast<std::size_t>(c.N), 0.0);
    }
    return out;
  }

  // White-noise filtering: every point's kernels, then one noise stream per direction.
  std::vector<TDynamicMatrix> kernels(count);
  TDynamicMatrix reflectedKernels;
  for (std::size_t p = 0; p < count; ++p) {
    fb.Status("Generating Filters");
    const TGenerationPoint& point = c.Points[p];
    const TPartRange range = PartRange(point.Part, c.r);
    TDynamicMatrix& set = kernels[p];
    if (range.First == 0) {
      DesignShortCrestedWhiteNoiseFilters(
          {point.Quantity, fs, h, incDir, point.x, point.y, point.z, c.RhoG},
          {dirNo, c.Spreading, delta, incSpread}, F, S, set, &waveNumbers);
    }
    if (range.Last == 1) {
      if (c.r > 0.0) {
        DesignShortCrestedWhiteNoiseFilters(
            {point.Quantity, fs, h, reflDir, point.x, point.y, point.z, c.RhoG},
            {dirNo, c.Spreading, delta, reflSpread}, F, Sr, reflectedKernels, &waveNumbers);
      } else {
        // With r = 0 the reflected kernels are zeros, but they keep the shape of dirNo rows by F
        // values that the kernels of the other points have.
        reflectedKernels.assign(static_cast<std::size_t>(dirNo),
                                TDynamicVector(static_cast<std::size_t>(F), 0.0));
      }
      if (point.Part == TPointPart::Reflected) {
        set = reflectedKernels;
      } else {
        // Filtering is linear, so adding the kernels gives the same result as filtering the noise
        // twice and adding the series. Unlike the inverse-FFT methods, both parts here share the
        // noise stream of their direction. The reflected set must be at least as large as the
        // incident one.
        for (std::size_t d = 0; d < set.size(); ++d)
          for (std::size_t k = 0; k < set[d].size(); ++k) set[d][k] += reflectedKernels[d][k];
      }
    }
    if (fb.StopRequested()) return Stopped();
  }
  fb.Status("Sending White Noise Through Filters");
  // All points are filtered in a single call, so that they respond to the same noise. The callback
  // receives the number of samples done, which maps to 0 to 80 percent.
  const bool done = FilterWhiteNoise(
      gen, kernels, c.N, out.Series, [&fb] { return fb.StopRequested(); },
      [&](std::int32_t n) {
        fb.Progress(RoundPercent(80.0 * static_cast<double>(n) / static_cast<double>(c.N)));
      });
  if (!done) return Stopped();
  for (std::size_t p = 0; p < count; ++p) {
    // The constant -RhoG * z is added once per pressure point after filtering, so both parts can
    // be designed with the point's own quantity instead of going through PartQuantity. With RhoG =
    // 10 and z = -2 each sample rises by 20.
    if (c.Points[p].Quantity != 7) continue;
    for (double& v : out.Series[p]) v -= c.RhoG * c.Points[p].z;
  }
  return out;
}

std::string WeekdayName(int wday) {
  static const char* names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};
  // The double modulo keeps the index within 0 to 6 even for a negative day: -1 becomes 6,
  // Saturday.
  return names[(wday % 7 + 7) % 7];
}

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// The spectrum key code of the test description lines.
std::uint8_t SpectrumKey(const TGenerationConfig& c) {
  if (c.WaveType == 0) return 0;  // RW
  // SpecType indexes the table directly and must lie in 0 to 8. The wind and the Hm0/Tp form of a
  // spectrum share a key: types 0 and 1 give 2, types 2 and 3 give 3.
  static const std::uint8_t keys[] = {2, 2, 3, 3, 4, 5, 6, 7, 8};
  return keys[c.SpecType];
}

}  // namespace

// Fills S with F / 2 densities at spacing fs / F. S[0] stays 0, so the sea has no mean, and the
// Nyquist frequency is not stored. With F = 1024 and fs = 10 there are 512 entries, the last at
// about 4.99 Hz.
void GenerationSpectrum(const TGenerationConfig& c, std::int32_t F, TDynamicVector& S) {
  S.assign(static_cast<std::size_t>(std::max(F / 2, 1)), 0.0);
  const double df = c.SampleFreq / F;
  double norm = 1.0;
  // The normalisation factors do not depend on frequency, so they are computed once before the
  // loop; the other spectra leave norm unused.
  if (c.SpecType == 4) norm = TMASpectrumNormalisation(c.Tp, c.Gamma, c.hIrregular);
  if (c.SpecType == 5) norm = FRFSpectrumNormalisation(c.Hm0, c.Tp, c.Gamma, c.hIrregular);
  for (std::int32_t j = 1; j <= F / 2 - 1; ++j) {
    const double f = j * df;
    double v = 0.0;
    switch (c.SpecType) {
      case 0:
        v = PiersonMoskowitzSpectrumFromWind(c.U, f);
        break;
      case 1:
        v = PiersonMoskowitzSpectrum(c.Hm0, c.Tp, f);
        break;
      case 2:
        v = JonswapSpectrumFromWind(c.U, c.Fetch, c.Gamma, f);
        break;
      case 3:
        v = JonswapSpectrum(c.Hm0, c.Tp, c.Gamma, f);
        break;
      case 4:
        v = norm * TMASpectrum(c.Hm0, c.Tp, c.Gamma, c.hIrregular, f);
        break;
      case 5:
        v = norm * FRFSpectrum(c.Hm0, c.Tp, c.Gamma, c.hIrregular, f);
        break;
      case 6:
        v = BretschneiderSpectrum(c.Hm0, c.Tp, f);
        break;
      case 7:
        v = BretschneiderMitsuyasiSpectrum(c.Hm0, c.Tp, f);
        break;
      default:
        v = ModifiedBretschneiderMitsuyasiSpectrum(c.Hm0, c.Tp, f);
        break;
    }
    // A density that is not a finite number (an overflow at an extreme input) carries nothing.
    S[j] = std::isfinite(v) ? v : 0.0;
  }
}

// Estimates the bytes a run needs, in double so that large products cannot overflow an integer. A
// regular run with 3 points and 1,000,000 samples gives 5 * 1,000,000 * 8 = 40 MB. A change to the
// buffers of the branches has to be followed here.
double GenerationMemoryNeed(const TGenerationConfig& c) {
  constexpr double kValue = sizeof(double);
  const double P = static_cast<double>(c.Points.size()), N = std::max(c.N, 0);
  double need = (P + 2.0) * N * kValue;  // the series, one scratch series, the write
  if (c.WaveType == 0) return need;
  const double F = std::max(GenerationBlockSize(c.Options, c.Crest, c.Method, c.N), 0);
  const double D = c.Crest == 1 ? std::max(c.Options.DirNo, 1) : 1.0;
  need += 8.0 * (F / 2.0) * kValue;  // spectra, wave numbers, the geometry of one series
  switch (c.Method) {
    case 0:
      // The leading 2 stands for the incident and reflected phase sets: 16 directions and F = 4096
      // take 2 * 16 * 2048 * 8 = 524,288 bytes. Method 1 stores F values per row and needs twice
      // that.
      need += 2.0 * D * (F / 2.0) * kValue + 2.0 * F * sizeof(std::complex<double>);
      break;
    case 1:
      need += 2.0 * D * F * kValue + 2.0 * F * sizeof(std::complex<double>);
      break;
    default:
      // Kernels of every point and direction, their spectra and the noise segments (twice the
      // kernel length each).
      need += (P + 1.0) * D * F * kValue + P * D * 2.0 * F * kValue +
              (D + P) * 2.0 * F * sizeof(std::complex<double>);
      break;
  }
  return need;
}

// Allows half of the physical memory but at least 1e9 bytes. The floor also applies when sysconf
// cannot tell the memory size and returns -1.
double GenerationMemoryBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
  const double physical =
      pages > 0 && size > 0 ? static_cast<double>(pages) * static_cast<double>(size) : 0.0;
  return std::max(physical / 2.0, 1e9);
}

// Runs the cheap checks before anything large is allocated or any random number is drawn, so a
// rejected configuration leaves the generator untouched.
TGenerationOutcome GenerateSeries(const TGenerationConfig& Config, TRandomGenerator& Generator,
                                  TGenerationFeedback& Feedback) {
  if (Config.Points.empty()) throw EMarelogError("No points defined");
  if (Config.N < 1) throw EMarelogError("The time series holds no samples");
  const double need = GenerationMemoryNeed(Config), budget = GenerationMemoryBudget();
  // The negated form also rejects a need that is NaN.
  if (!(need <= budget))
    throw EMarelogError(
        "The time series needs about " + FloatToStrFixed(need / 1e9, 1) +
        " GB of memory, more than this computer can give (" + FloatToStrFixed(budget / 1e9, 1) +
        " GB). Shorten the time series, lower the sample frequency, the FFT block size or filter "
        "length, the number of directions or the number of points.");
  const double depth = Config.Depth();
  for (std::size_t p = 0; p < Config.Points.size(); ++p) {
    const TGenerationPoint& point = Config.Points[p];
    // Quantity 0 is exempt from the depth check. The comparison is strict, so at a depth of 10 a
    // point at z = -10 passes and one at -10.5 is refused.
    if (point.Quantity != 0 && point.z < -depth)
      throw EMarelogError("Output point " + std::to_string(p + 1) +
                          " lies below the bed: z = " + FloatToStrGeneral(point.z) +
                          " m with a water depth of " + FloatToStrGeneral(depth) + " m");
  }
  TGenerationOutcome out;
  try {
    out = Config.WaveType == 0 ? RegularBranch(Config, Generator, Feedback)
                               : IrregularBranch(Config, Generator, Feedback);
  } catch (const std::bad_alloc&) {
    // The estimate above is checked against total memory, not free memory, so an allocation can
    // still fail and is turned into a message the user can act on.
    throw EMarelogError(
        "Not enough memory for the time series. Shorten it or lower the FFT "
        "block size, the number of directions or the number of points.");
  }
  // Stopped and aborted outcomes hold no series and go back unchanged, without the check for
  // finite values.
  if (out.End != TGenerationEnd::Finished) return out;
  for (std::size_t p = 0; p < out.Series.size(); ++p)
    if (!std::all_of(out.Series[p].begin(), out.Series[p].end(),
                     [](double v) { return std::isfinite(v); }))
      throw EMarelogError("Output point " + std::to_string(p + 1) +
                          ": the generated series holds values that are not finite numbers. "
                          "Is the point far above the water surface (z = " +
                          FloatToStrGeneral(Config.Points[p].z) + " m)?");
  return out;
}

// Builds the header as UTF-8 lines without line ends; the writer adds both the code page and the
// CRLF. Now is passed in, so the result depends on the arguments alone.
TDynamicVectorString GeneratedFileHeader(const TGenerationConfig& c, const std::tm& Now) {
  TDynamicVectorString lines;
  lines.push_back("Marelog " + FloatToStrGeneral(MarelogVersion));
  // std::tm counts years from 1900 and months from 0, hence the two offsets.
  lines.push_back("The data is generated on " + WeekdayName(Now.tm_wday) + " the " +
                  std::to_string(Now.tm_year + 1900) + "-" + TwoDigits(Now.tm_mon + 1) + "-" +
                  TwoDigits(Now.tm_mday) + " at " + TwoDigits(Now.tm_hour) + ":" +
                  TwoDigits(Now.tm_min) + ":" + TwoDigits(Now.tm_sec));
  lines.push_back("Measures includes calibration coefficient and offset");
  const bool irregular = c.WaveType == 1;
  const bool withGamma = irregular && c.SpecType >= 2 && c.SpecType <= 5;
  // Types 0 and 2 are computed from wind speed, so for them no height and period are announced.
  // Regular waves have both.
  const bool withHeight = !irregular || (c.SpecType != 0 && c.SpecType != 2);
  const bool shortCrested = irregular && c.Crest == 1;
  // The header's code differs from the configuration's: 0 means no spreading, Spreading 0 becomes
  // 2 and any other value becomes 1.
  const std::int32_t spreadingDist = !shortCrested ? 0 : c.Spreading == 0 ? 2 : 1;
  TDynamicVectorString description;
  MakeTestDescriptionLines(
      description, false, false, true, true, withGamma, false, false, withHeight, withHeight, true,
      true, true, true, false, false, "", "Generated by Marelog Time Series Generator Component",
      SpectrumKey(c), spreadingDist, c.Gamma, 0.0, 0.0, irregular ? c.Hm0 : c.H,
      irregular ? c.Tp : c.T, irregular ? c.DirectionIrregular : c.DirectionRegular,
      c.SpreadingParameter, c.Depth(), c.Depth(), 0.0, 0.0);
  for (auto& line : description) lines.push_back(line);
  lines.push_back("Sample frequency: " + c.SampleFreqText + " Hz");
  lines.push_back("Sample duration: " + c.SampleDurationText);
  lines.push_back("");
  for (std::size_t p = 0; p < c.Points.size(); ++p) {
    // The header prints the texts of the point's row, while the samples come from its numeric
    // fields, so the two have to agree. An empty Z switches the line to (X,Y) coordinates.
    const TGeneratorPointRow& row = c.Points[p].Row;
    lines.push_back("COLUMN " + std::to_string(p + 1) + ":");
    lines.push_back(std::string(27, '-'));
    std::string d = "Channel Description: " + row.DataType + "  " + row.IncRefl;
    if (!row.Z.empty())
      d += "   (X,Y,Z)=(" + row.X + "m," + row.Y + "m," + row.Z + "m)   Noise Level: " + row.Noise;
    else
      d += "  (X,Y)=(" + row.X + "m," + row.Y + "m)   Noise Level: " + row.Noise;
    lines.push_back(d);
    lines.push_back("Calibration Coefficient: 1.00 Unit/Volt");
    lines.push_back("Offset: 0.00 V");
    lines.push_back("Position (X-Coord.): " + row.X + " m");
    lines.push_back("Position (Y-Coord.): " + row.Y + " m");
    lines.push_back("");
  }
  lines.push_back(std::string(58, '-'));
  return lines;
}

// Uses the same formatting call as the file writer, so a value shown with the same number of
// decimals reads as it does in the file.
std::string GeneratedSampleText(double Value, int Decimals) {
  std::string text;
  AppendAsciiValue(text, Value, Decimals, 8);
  return text;
}

// Returns false on a stop request. That return and any exception leave before Commit, so the file
// is completed only when all rows have been formatted.
bool WriteGeneratedDataFile(const std::filesystem::path& FileName, const TGenerationConfig& c,
                            const TDynamicMatrix& Series, TRandomGenerator& Generator,
                            const std::tm& Now, TGenerationFeedback& Feedback) {
  const std::size_t P = c.Points.size();
  const std::int32_t N = c.N;
  if (Series.size() != P) throw EMarelogError("The generated series do not match the points");
  for (const auto& s : Series)
    if (s.size() < static_cast<std::size_t>(N))
      throw EMarelogError("The generated series are shorter than the time series");
  Feedback.Status("Saving Data");
  std::vector<double> amplitude(P, 0.0);
  // Each point keeps 5 significant digits of its largest value, as every ASCII data file does
  // (taken from the series before its noise, which adds a small share of its variance).
  std::vector<int> decimals(P, 5);
  for (std::size_t p = 0; p < P; ++p) {
    double largest = 0.0;
    // A NaN sample does not change the maximum, because the comparison with it is false; it is
    // caught by the finite check when the rows are written.
    for (std::int32_t n = 0; n < N; ++n) largest = std::max(largest, std::fabs(Series[p][n]));
    decimals[p] = AsciiValueDecimals(largest);
    const double L = c.Points[p].NoiseLevel;
    if (!(L > 0.0)) continue;
    // A variance needs two samples, so a single-sample series gets no noise. NoiseLevel is a share
    // of the variance, not of the amplitude: variance 4 and level 0.01 give a factor of sqrt(0.04)
    // = 0.2.
    const double variance = N >= 2 ? VectorVariance(Series[p], N) : 0.0;
    amplitude[p] = std::sqrt(std::max(variance, 0.0) * L);
  }
  std::error_code ec;
  const std::filesystem::path folder = FileName.parent_path();
  if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
    std::filesystem::create_directories(folder, ec);
    if (ec) throw EFileIOError("Cannot create folder " + folder.string());
  }
  TAtomicFileWriter writer(FileName);
  std::string buffer;
  for (const auto& line : GeneratedFileHeader(c, Now)) {
    buffer += Utf8ToCp1252(line);
    buffer += "\r\n";
  }
  for (std::int32_t n = 0; n < N; ++n) {
    for (std::size_t p = 0; p < P; ++p) {
      double v = Series[p][n];
      // Noise is drawn row by row and just for points that have a level, so switching it on for
      // one point changes the noise of the others under the same seed.
      if (c.Points[p].NoiseLevel > 0.0) v += GaussianWhiteNoise(Generator) * amplitude[p];
      if (!std::isfinite(v))
        throw EMarelogError(
            "Output point " + std::to_string(p + 1) +
            ": a sample with its noise is not a finite number; nothing was written");
      if (p > 0) buffer += '\t';
      AppendAsciiValue(buffer, v, decimals[p], 8);
    }
    // Line breaks separate the rows, so the last one ends without CRLF.
    if (n + 1 < N) buffer += "\r\n";
    // Flushing after about 1 MiB bounds the memory for text while avoiding a write per row.
    if (buffer.size() > (1u << 20)) {
      writer.Write(buffer);
      buffer.clear();
    }
    // Progress and stop requests are handled every 500 rows, starting with the first. With N =
    // 1000, row n = 500 reports 20 * 501 / 1000 + 80, rounded to 90.
    if (n % 500 == 0) {
      Feedback.Progress(RoundPercent(20.0 * (n + 1) / N + 80.0));
      if (Feedback.StopRequested()) return false;
    }
  }
  // Writes what is left below the flush limit; this has to come before Commit or the last rows
  // would be lost.
  writer.Write(buffer);
  writer.Commit();
  Feedback.Progress(100);
  return true;
}

// An outcome that is stopped or aborted skips the writer, so no data file is started. After
// success the outcome still carries the noise-free series and a possible warning about the record
// length.
TGenerationOutcome RunGeneration(const TGenerationConfig& Config, TRandomGenerator& Generator,
                                 const std::tm& Now, TGenerationFeedback& Feedback) {
  TGenerationOutcome outcome = GenerateSeries(Config, Generator, Feedback);
  if (outcome.End != TGenerationEnd::Finished) return outcome;
  if (!WriteGeneratedDataFile(Config.DataFile, Config, outcome.Series, Generator, Now, Feedback))
    return Stopped();
  return outcome;
}
