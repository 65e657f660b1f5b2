#pragma once
// Paging of a long signal and the statistics of the stretch a chart shows: which samples a page
// holds, when Next and Previous page move, the mean and the RMS about the mean of the samples
// inside a time range, and the total progress of a plot run.
#include <cstdint>
#include <limits>
#include <string>

// Samples per page that mean "everything on one page".
inline constexpr std::int32_t kAllDataPerPage = std::numeric_limits<std::int32_t>::max();

// Samples [First, End) of page p with n samples per page of a channel of N samples (empty when
// the page lies beyond the channel's end).
struct TPageSpan {
  std::int64_t First = 0;
  std::int64_t End = 0;
  std::int64_t Count() const { return End > First ? End - First : 0; }
};
TPageSpan PageSpan(std::int32_t p, std::int32_t n, std::int64_t N);

// Next page exists while (p + 1)·n is below the first channel's sample count N0; Previous page
// while p >= 1.
bool NextPageExists(std::int32_t p, std::int32_t n, std::int64_t N0);
bool PreviousPageExists(std::int32_t p);

// The sample rate of a channel stored with SkipStoreXXPoints k: SampleFreq / (k + 1).
double ChannelRate(double SampleFreq, std::int32_t k);

// Mean and RMS about the mean of the samples a..b of a channel that fall inside the time range
// [tmin, tmax] seconds: a = round(tmin·rate), b = round(tmax·rate) (halves to even), clipped
// to the channel; M = b - a + 1 samples (0 when the range holds none, and then Mean and RMS
// are 0).
struct TStretchStats {
  std::int64_t A = 0;
  std::int64_t B = -1;
  std::int64_t M = 0;
  double Mean = 0.0;
  double RMS = 0.0;
};
TStretchStats StretchStats(const float* Samples, std::int64_t N, double tmin, double tmax,
                           double rate);
// The same over samples [a, b] given directly (clipped to the channel).
TStretchStats StretchStatsOfIndexes(const float* Samples, std::int64_t N, std::int64_t a,
                                    std::int64_t b);

// What the Mean and RMS edits show: the value in general format with 5 significant digits,
// empty when the stretch holds no sample.
std::string StretchValueText(const TStretchStats& Stats, bool Rms);

// 100·(read + 1.5·plot)/2.5 to the nearest integer (halves to even), within 0..100.
std::int32_t TotalProgressPercent(double ProgressRead, double ProgressPlot);
