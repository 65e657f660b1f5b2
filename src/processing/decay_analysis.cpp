/*
 * Estimates the eigenfrequency and damping ratio of a decaying oscillation from one sampled
 * record. The mean period of the centred window gives the damped frequency, a straight line
 * through the logarithms of its peaks gives the decay rate, and the two combine into the damping
 * ratio. The result carries the no-decay message from the start and loses it only after the last
 * check, so an empty Message marks usable numbers. The envelope is computed from that result, with
 * time counted from the start of the window. A separate reader fetches the single channel to
 * analyse and throws on failure instead of returning a message.
 */
#include "processing/decay_analysis.h"

#include <atomic>
#include <cmath>

#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
#include "datafiles/kvx_channel_files.h"
#include "numeric/linear_systems.h"
#include "numeric/signal_checks.h"
#include "numeric/zero_crossing.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

// s and e are numbers of samples cut off at the front and the back, not indices: 1000 samples with
// s = 100 and e = 50 leave samples 100 to 949.
TDecayResult CalcDecay(const TDynamicVector& Signal, double fs, std::int32_t s, std::int32_t e) {
  TDecayResult r;
  r.Message = kNoDecayFound;
  const auto P = static_cast<std::int64_t>(Signal.size());
  // The negated comparison also turns away a NaN rate.
  if (!(fs > 0.0) || s < 0 || e < 0 || P - s - e < 3) return r;
  TDynamicVector x(Signal.begin() + s, Signal.begin() + (P - e));
  const std::size_t n = x.size();
  double m0 = 0.0;
  for (const double v : x) m0 += v;
  m0 /= static_cast<double>(n);
  // The mean is taken again between the first and the last up-crossing of the rough mean m0, so
  // that part waves at the ends of the window do not pull it off centre.
  std::int64_t j = -1, k = -1;
  for (std::size_t i = 1; i < n; ++i)
    if (x[i] > m0 && x[i - 1] < m0) {
      j = static_cast<std::int64_t>(i);
      break;
    }
  for (std::size_t i = n - 1; i >= 1; --i)
    if (x[i] > m0 && x[i - 1] < m0) {
      k = static_cast<std::int64_t>(i);
      break;
    }
  if (j < 0 || k < j) return r;
  double m = 0.0;
  for (std::int64_t i = j; i <= k; ++i) m += x[static_cast<std::size_t>(i)];
  m /= static_cast<double>(k - j + 1);
  for (double& v : x) v -= m;

  TDynamicMatrix waves;
  int nWaves = 0;
  bool cancel = false;
  ZeroDownCrossingAnalysis(x, x, fs, 5, waves, nWaves, cancel);
  if (nWaves < 1) return r;
  double Td = 0.0;
  for (int w = 0; w < nWaves; ++w) Td += waves[static_cast<std::size_t>(w)][wcPeriod];
  Td /= nWaves;
  if (!(Td > 0.0)) return r;
  const double fd = 1.0 / Td;

  TLocalExtremes extremes;
  FindLocalExtremes(x, {fs, 5, 5, tmThreshold, 0.0, 0.0}, extremes, cancel);
  const int nMin = extremes.NumOfMinPeaks, nMax = extremes.NumOfMaxPeaks;
  const TDynamicMatrix &mins = extremes.MinArray, &maxs = extremes.MaxArray;
  // An extreme at the window's first or last sample is where the window cuts the wave, not a
  // peak of the decay: it is left out of the fit.
  const double lastTime = static_cast<double>(n - 1) / fs;
  // Half a sample of tolerance absorbs rounding in the times: at 10 Hz a peak at up to 0.05 s
  // counts as the first sample.
  const auto atEdge = [&](const TDynamicVector& row) {
    return row[1] <= 0.5 / fs || row[1] >= lastTime - 0.5 / fs;
  };
  TDynamicVector t, y;
  // Troughs are mirrored to positive heights so that they share one line with the crests. A trough
  // above the mean is skipped, as its logarithm does not exist.
  for (int i = 0; i < nMin; ++i) {
    const TDynamicVector& row = mins[static_cast<std::size_t>(i)];
    if (!(row[0] < 0.0) || atEdge(row)) continue;
    t.push_back(row[1]);
    y.push_back(std::log(-row[0]));
  }
  for (int i = 0; i < nMax; ++i) {
    const TDynamicVector& row = maxs[static_cast<std::size_t>(i)];
    if (!(row[0] > 0.0) || atEdge(row)) continue;
    t.push_back(row[1]);
    y.push_back(std::log(row[0]));
  }
  if (t.size() < 2) return r;
  double sigma = 0.0, c = 0.0;
  LinearLeastSquaresFit(t, y, sigma, c);
  // A slope of 0 means no decay and would divide by zero below.
  if (!std::isfinite(sigma) || !std::isfinite(c) || sigma == 0.0) return r;
  // With sigma = -zeta w0 and wd = w0 sqrt(1 - zeta^2), 1 + q^2 equals 1 / zeta^2. For fd = 1 Hz
  // and sigma = -0.314 per second, q is about -20 and zeta about 0.05.
  const double q = kTwoPi * fd / sigma;
  const double zeta = std::sqrt(1.0 / (1.0 + q * q));
  // A ratio that rounds to 1 would make the undamped frequency infinite.
  if (!(zeta < 1.0)) return r;
  r.DampedEigenFreq = fd;
  r.DampingRatio = zeta;
  r.UnDampedEigenFreq = fd / std::sqrt(1.0 - zeta * zeta);
  r.Mean = m;
  r.Amplitude = std::exp(c);
  r.DampedText = FloatToStrGeneral(r.DampedEigenFreq, 4);
  r.UnDampedText = FloatToStrGeneral(r.UnDampedEigenFreq, 4);
  r.DampingText = FloatToStrGeneral(r.DampingRatio, 4);
  r.Message.clear();
  return r;
}

double DecayEnvelope(const TDecayResult& R, double t) {
  return R.Amplitude * std::exp(-kTwoPi * R.UnDampedEigenFreq * R.DampingRatio * t);
}

TDynamicVector ReadDecayChannel(const std::string& FileName, const std::string& FormatDataFile,
                                std::int32_t HeadLineNo, std::int32_t ChannelNo,
                                const ChannelArray& Channel, const TMainSettings& Settings) {
  const TDynamicVectorInteger nos{ChannelNo};
  const TDynamicVectorString calib{"X"};
  TDynamicVector offset{0.0};
  TDynamicMatrix data;
  std::int32_t N = 0;
  std::atomic<double> progress{0.0};
  std::atomic<bool> stop{false};
  bool error = false;
  if (FormatDataFile == "ASCII") {
    ReadAsciiSamples(FileName, HeadLineNo, 0, 0, 0, 0, nos, calib, false, false, offset, 1.0, N,
                     data, progress, error, stop, Settings);
  } else if (FormatDataFile == "Binary") {
    ReadBinarySamples(FileName, HeadLineNo, 0, 0, 0, 0, nos, calib, false, false, offset, 1.0, N,
                      data, progress, error, stop, Settings);
  } else if (FormatDataFile.compare(0, 14, "BinaerGWK16Bit") == 0) {
    TDynamicVectorInteger range{0}, skip{0};
    TDynamicVector rangeVolt{10.0};
    // The first record with this channel number supplies the range and skip values; if none
    // matches, the defaults above stay.
    for (const ChannelRecord& c : Channel) {
      if (c.ChannelNo != ChannelNo) continue;
      range[0] = c.Range;
      rangeVolt[0] = c.RangeVolt;
      skip[0] = c.SkipStoreXXPoints;
      break;
    }
    ReadKVXSamples(FileName, 0, 0, 0, 0, nos, skip, calib, range, rangeVolt,
                   KVXFormatForDataFile(FormatDataFile, Settings), false, false, offset, 1.0, N,
                   data, progress, error, stop, Settings);
  } else {
    throw EMarelogError("File format not supported");
  }
  if (error || data.size() != 1) throw EMarelogError("Error reading data file " + FileName);
  return data[0];
}
