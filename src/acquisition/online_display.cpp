#include "acquisition/online_display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "numeric/spectrum.h"
#include "types/number_text.h"

namespace {

// Raw and calibrated values of one chunk of scans together (32 KB).
constexpr std::size_t kChunkValues = 4096;

// The sums and range marks of m scans of nc channels (scan-major), a scan at a time; the
// arrays do not overlap, so the channels of a scan go in vector lanes.
void AddScans(const double* __restrict Raw, const double* __restrict Cal, std::size_t m,
              std::size_t nc, const double* __restrict Upper, const double* __restrict Lower,
              double* __restrict SumRaw, double* __restrict SumCal, double* __restrict SqrRaw,
              double* __restrict SqrCal, char* __restrict Marks) {
  for (std::size_t k = 0; k < m; ++k) {
    const double* r = Raw + k * nc;
    const double* c = Cal + k * nc;
    for (std::size_t i = 0; i < nc; ++i) {
      Marks[i] |= static_cast<char>((r[i] >= Upper[i]) | (r[i] <= Lower[i]));
      SumRaw[i] += r[i];
      SumCal[i] += c[i];
      SqrRaw[i] += r[i] * r[i];
      SqrCal[i] += c[i] * c[i];
    }
  }
}

}  // namespace

std::int32_t UnderSampling(double SampleFreq, double MaximumUpdateFreq) {
  if (MaximumUpdateFreq > 0 && SampleFreq > MaximumUpdateFreq)
    return static_cast<std::int32_t>(std::ceil(SampleFreq / MaximumUpdateFreq));
  return 1;
}

std::int32_t AutomaticBlockLength(double SampleFreq, std::int32_t U, std::int64_t NumberOfSamples,
                                  bool RunTillAborted) {
  std::int32_t n = 16;
  while (SampleFreq / U * 40.0 > n && n < (1 << 16)) n *= 2;
  if (!RunTillAborted)
    while (n > 16 && NumberOfSamples * U < n) n /= 2;
  return n;
}

void ChannelRangeMarks(const TChannelsArray& Channels, const TBoardArray& Boards,
                       std::vector<double>& Upper, std::vector<double>& Lower) {
  Upper.assign(Channels.size(), HUGE_VAL);
  Lower.assign(Channels.size(), -HUGE_VAL);
  for (std::size_t i = 0; i < Channels.size(); ++i) {
    const TChannelsElement& c = Channels[i];
    if (c.BoardNo < 0 || static_cast<std::size_t>(c.BoardNo) >= Boards.size() || c.MeasType < 0 ||
        c.MeasType > 1)
      continue;
    const auto& r = Boards[static_cast<std::size_t>(c.BoardNo)]
                        .AnalogInputCapabilities[static_cast<std::size_t>(c.MeasType)];
    const double g = c.Gain != 0.0 ? c.Gain : 1.0;
    if (r.UpperRange == 0.0 && r.LowerRange == 0.0) continue;
    Upper[i] = r.UpperRange * 0.9999 / g;
    Lower[i] = r.LowerRange * 0.9999 / g;
  }
}

void TOnlineDisplayModel::Prepare(const TOnlineDisplayParams& P) {
  p_ = P;
  channels_ = std::max(0, P.NumberOfChannels);
  const auto nc = static_cast<std::size_t>(channels_);
  usTime_ = UnderSampling(P.SampleFreq, P.TimeSeriesMaximumUpdateFreq);
  usSpectra_ = UnderSampling(P.SampleFreq, P.SpectraMaximumUpdateFreq);
  p_.FileScans = std::max<std::int64_t>(P.FileScans, 0);
  const bool files = p_.FileScans > 0;
  n_ =
      P.SpectraDataNoInFFTBlockAutomatic
          ? AutomaticBlockLength(P.SampleFreq, usSpectra_, files ? p_.FileScans : P.NumberOfSamples,
                                 files ? false : P.RunTillAborted)
          : std::max(2, P.SpectraDataNoInFFTBlock);
  latest_ = 0;
  fileFirst_ = 0;
  sumRaw_.assign(nc, 0.0);
  sumCal_.assign(nc, 0.0);
  sqrRaw_.assign(nc, 0.0);
  sqrCal_.assign(nc, 0.0);
  currentRaw_.assign(nc, 0.0);
  currentCal_.assign(nc, 0.0);
  outOfRange_.assign(nc, 0);
  p_.UpperMark.resize(nc, HUGE_VAL);
  p_.LowerMark.resize(nc, -HUGE_VAL);
  const auto N = static_cast<std::size_t>(n_);
  blockRaw_.assign(nc, std::vector<double>(N, 0.0));
  blockCal_.assign(nc, std::vector<double>(N, 0.0));
  specRaw_.assign(nc, std::vector<double>(N / 2, 0.0));
  specCal_.assign(nc, std::vector<double>(N / 2, 0.0));
  place_ = -1;
  subSeries_ = 0;
  spectrumChanged_ = false;
  work_.assign(N, 0.0);
  periodogram_.assign(N / 2, 0.0);
  taper_ = std::make_unique<TCosineTaper>(n_, P.SpectraTaperWidth);
  // The floating window keeps fs / u x length points; pages keep one page.
  capacity_ = static_cast<std::size_t>(
                  std::ceil(P.SampleFreq / usTime_ * std::max(0.0, P.TimeSeriesLengtOfXAxis))) +
              2;
  ring_.assign(nc, std::vector<TDisplayPoint>(capacity_));
  head_.assign(nc, 0);
  count_.assign(nc, 0);
  pageStart_ = 0.0;
  lastT_ = 0.0;
  minRaw_.assign(nc, 1e100);
  minCal_.assign(nc, 1e100);
  maxRaw_.assign(nc, -1e100);
  maxCal_.assign(nc, -1e100);
  chunkScans_ = std::clamp<std::size_t>(kChunkValues / 2 / std::max<std::size_t>(nc, 1), 16, 1024);
  chunkRaw_.assign(chunkScans_ * std::max<std::size_t>(nc, 1), 0.0);
  chunkCal_.assign(chunkScans_ * std::max<std::size_t>(nc, 1), 0.0);
}

void TOnlineDisplayModel::AddPoint(std::size_t i, const TDisplayPoint& P) {
  std::vector<TDisplayPoint>& r = ring_[i];
  const std::size_t window = capacity_ - 2;
  if (p_.TimeSeriesUpdateMethod == 0) {
    if (count_[i] >= std::max<std::size_t>(1, window)) {
      head_[i] = (head_[i] + 1) % capacity_;  // drop the oldest point
      --count_[i];
    }
  } else if (count_[i] > 0) {
    const TDisplayPoint& last = r[(head_[i] + count_[i] - 1) % capacity_];
    if (last.T - pageStart_ >= p_.TimeSeriesLengtOfXAxis) {
      // A new page: keep only the last point.
      const TDisplayPoint keep = last;
      head_[i] = 0;
      count_[i] = 1;
      r[0] = keep;
      if (i + 1 == static_cast<std::size_t>(channels_)) pageStart_ += p_.TimeSeriesLengtOfXAxis;
    }
  }
  if (count_[i] >= capacity_) {
    head_[i] = (head_[i] + 1) % capacity_;
    --count_[i];
  }
  r[(head_[i] + count_[i]) % capacity_] = P;
  ++count_[i];
  minRaw_[i] = std::min(minRaw_[i], P.Raw);
  maxRaw_[i] = std::max(maxRaw_[i], P.Raw);
  minCal_[i] = std::min(minCal_[i], P.Calibrated);
  maxCal_[i] = std::max(maxCal_[i], P.Calibrated);
}

bool TOnlineDisplayModel::Tick(const TAcquisitionRunState& S, std::int64_t F) {
  spectrumChanged_ = false;
  if (F <= latest_) return true;
  const std::int64_t d = F - latest_;
  const std::int64_t size = std::max<std::int64_t>(1, S.DataBuffer.Rows());
  const bool lapped = d > size;
  const auto nc = static_cast<std::size_t>(std::min<std::int32_t>(
      channels_, std::min(S.DataBuffer.Columns(), S.DataBufferIncludingCalibFunction.Columns())));
  const std::int64_t first = lapped ? F - size : latest_;
  // The scans go in chunks of consecutive ring rows (a chunk ends at the ring's end): the
  // chunk's rows are copied out once, then the sums and range marks run over them scan by scan,
  // the due spectrum values go into the blocks a channel at a time (one run of consecutive
  // places per channel instead of one store per channel and scan), and the chart points are
  // added. The three keep their order per channel, so the results are those of a scan at a time.
  const double* upper = p_.UpperMark.data();
  const double* lower = p_.LowerMark.data();
  double* sumRaw = sumRaw_.data();
  double* sumCal = sumCal_.data();
  double* sqrRaw = sqrRaw_.data();
  double* sqrCal = sqrCal_.data();
  char* marks = outOfRange_.data();
  const auto columns = static_cast<std::int32_t>(nc);
  const auto us = static_cast<std::int64_t>(usSpectra_);
  const auto N = static_cast<std::size_t>(n_);
  std::size_t lastScan = 0;
  const std::int64_t fileScans = p_.FileScans;
  for (std::int64_t s0 = first; s0 < F;) {
    // A chunk ends at the running file's end, where the next file's statistics begin.
    std::int64_t fileEnd = F;
    if (fileScans > 0) {
      const std::int64_t file = s0 / fileScans;
      if (file * fileScans != fileFirst_) StartFile(file * fileScans);
      fileEnd = std::min(F, (file + 1) * fileScans);
    }
    const std::int64_t row0 = s0 % size;
    const auto m = static_cast<std::size_t>(
        std::min({static_cast<std::int64_t>(chunkScans_), fileEnd - s0, size - row0}));
    for (std::size_t k = 0; k < m; ++k) {
      const auto row = row0 + static_cast<std::int64_t>(k);
      S.DataBuffer.LoadRow(row, columns, chunkRaw_.data() + k * nc);
      S.DataBufferIncludingCalibFunction.LoadRow(row, columns, chunkCal_.data() + k * nc);
    }
    AddScans(chunkRaw_.data(), chunkCal_.data(), m, nc, upper, lower, sumRaw, sumCal, sqrRaw,
             sqrCal, marks);
    if (p_.Spectra) {
      // Scan s is due when (s + 1) is a multiple of the under-sampling, s counted in its file.
      auto k = static_cast<std::size_t>((us - (s0 - fileFirst_ + 1) % us) % us);
      while (k < m) {
        const std::size_t due = (m - 1 - k) / static_cast<std::size_t>(us) + 1;
        const std::size_t q = std::min(due, static_cast<std::size_t>(n_ - 1 - place_));
        const auto at = static_cast<std::size_t>(place_ + 1);
        const std::size_t step = static_cast<std::size_t>(us) * nc;
        for (std::size_t i = 0; i < nc; ++i) {
          const double* r = chunkRaw_.data() + k * nc + i;
          const double* c = chunkCal_.data() + k * nc + i;
          double* toRaw = blockRaw_[i].data() + at;
          double* toCal = blockCal_[i].data() + at;
          // The places the next chunk fills are asked into the cache meanwhile (a hint): the
          // blocks are too many streams for the processor to foresee.
          const std::size_t ahead = std::min(q, N - at - q);
          for (std::size_t t = q; t < q + ahead; t += 8) {
            __builtin_prefetch(toRaw + t, 1);
            __builtin_prefetch(toCal + t, 1);
          }
          for (std::size_t t = 0; t < q; ++t) {
            toRaw[t] = r[t * step];
            toCal[t] = c[t * step];
          }
        }
        place_ += static_cast<std::int32_t>(q);
        k += q * static_cast<std::size_t>(us);
        if (place_ + 1 >= n_) SpectrumStep();
      }
    }
    if (p_.TimeSeries) {
      for (std::size_t k = 0; k < m; ++k) {
        const std::int64_t s = s0 + static_cast<std::int64_t>(k);
        if (s % usTime_ != 0) continue;
        const double* r = chunkRaw_.data() + k * nc;
        const double* c = chunkCal_.data() + k * nc;
        const double t = static_cast<double>(s) / p_.SampleFreq;
        for (std::size_t i = 0; i < nc; ++i) AddPoint(i, TDisplayPoint{t, r[i], c[i]});
        lastT_ = t;
      }
    }
    lastScan = m - 1;
    s0 += static_cast<std::int64_t>(m);
  }
  if (F > first) {
    const auto from = static_cast<std::ptrdiff_t>(lastScan * nc);
    std::copy(chunkRaw_.begin() + from, chunkRaw_.begin() + from + static_cast<std::ptrdiff_t>(nc),
              currentRaw_.begin());
    std::copy(chunkCal_.begin() + from, chunkCal_.begin() + from + static_cast<std::ptrdiff_t>(nc),
              currentCal_.begin());
  }
  latest_ = F;
  return !lapped;
}

void TOnlineDisplayModel::StartFile(std::int64_t First) {
  fileFirst_ = First;
  std::fill(sumRaw_.begin(), sumRaw_.end(), 0.0);
  std::fill(sumCal_.begin(), sumCal_.end(), 0.0);
  std::fill(sqrRaw_.begin(), sqrRaw_.end(), 0.0);
  std::fill(sqrCal_.begin(), sqrCal_.end(), 0.0);
  std::fill(outOfRange_.begin(), outOfRange_.end(), 0);
  for (auto& spec : specRaw_) std::fill(spec.begin(), spec.end(), 0.0);
  for (auto& spec : specCal_) std::fill(spec.begin(), spec.end(), 0.0);
  place_ = -1;
  subSeries_ = 0;
  // A spectrum of the file before is not the running file's: the notice shows again.
  spectrumChanged_ = false;
}

void TOnlineDisplayModel::SpectrumStep() {
  const auto N = static_cast<std::size_t>(n_);
  std::int32_t s = static_cast<std::int32_t>(std::nearbyint(n_ * p_.SpectraOverlap)) - 1;
  s = std::clamp(s, -1, n_ - 2);
  const std::size_t keep = static_cast<std::size_t>(s + 1);
  const double fs = p_.SampleFreq / usSpectra_;
  const double k = static_cast<double>(subSeries_);
  for (std::size_t i = 0; i < blockRaw_.size(); ++i) {
    for (int pass = 0; pass < 2; ++pass) {
      std::vector<double>& block = pass == 0 ? blockRaw_[i] : blockCal_[i];
      std::vector<double>& spec = pass == 0 ? specRaw_[i] : specCal_[i];
      // The taper writes into the work array: the block keeps its values, and its last ones move
      // to its start (a forward copy: the start lies before them).
      taper_->Apply(block.data(), work_.data());
      CalcPeriodogram(fs, n_, work_, periodogram_);
      for (std::size_t j = 0; j < N / 2; ++j) spec[j] = (k * spec[j] + periodogram_[j]) / (k + 1.0);
      std::copy(block.end() - static_cast<std::ptrdiff_t>(keep), block.end(), block.begin());
    }
  }
  place_ = s;
  ++subSeries_;
  spectrumChanged_ = true;
}

double TOnlineDisplayModel::BinEdge(std::int32_t j) const {
  return (j - 0.5) * p_.SampleFreq / usSpectra_ / n_;
}

double TOnlineDisplayModel::SpectraAxisMaximum(double Length) const {
  return std::min(p_.SampleFreq / usSpectra_ / 2.0, Length);
}

double TOnlineDisplayModel::Mean(std::int32_t c, bool Cal) const {
  if (latest_ - fileFirst_ <= 0) return 0.0;
  const auto i = static_cast<std::size_t>(c);
  return (Cal ? sumCal_[i] : sumRaw_[i]) / static_cast<double>(latest_ - fileFirst_);
}

double TOnlineDisplayModel::Variance(std::int32_t c, bool Cal) const {
  if (latest_ - fileFirst_ <= 0) return 0.0;
  const auto i = static_cast<std::size_t>(c);
  const double F = static_cast<double>(latest_ - fileFirst_);
  const double m = (Cal ? sumCal_[i] : sumRaw_[i]) / F;
  return std::max(0.0, (Cal ? sqrCal_[i] : sqrRaw_[i]) / F - m * m);
}

double TOnlineDisplayModel::Current(std::int32_t c, bool Cal) const {
  const auto i = static_cast<std::size_t>(c);
  return Cal ? currentCal_[i] : currentRaw_[i];
}

bool TOnlineDisplayModel::AnyOutOfRange() const {
  return std::find(outOfRange_.begin(), outOfRange_.end(), 1) != outOfRange_.end();
}

void TOnlineDisplayModel::Points(std::int32_t c, std::vector<TDisplayPoint>& Out) const {
  const auto i = static_cast<std::size_t>(c);
  Out.resize(count_[i]);
  for (std::size_t k = 0; k < count_[i]; ++k) Out[k] = ring_[i][(head_[i] + k) % capacity_];
}

void TOnlineDisplayModel::TimeAxis(double& Min, double& Max) const {
  const double L = p_.TimeSeriesLengtOfXAxis;
  if (p_.TimeSeriesUpdateMethod == 1) {
    Min = pageStart_;
    Max = pageStart_ + L;
    return;
  }
  const double now = latest_ > 0 ? static_cast<double>(latest_ - 1) / p_.SampleFreq : 0.0;
  if (now < L) {
    Min = 0.0;
    Max = L;
  } else {
    Min = now - L;
    Max = now;
  }
}

double TOnlineDisplayModel::MinValue(std::int32_t c, bool Cal) const {
  return Cal ? minCal_[static_cast<std::size_t>(c)] : minRaw_[static_cast<std::size_t>(c)];
}
double TOnlineDisplayModel::MaxValue(std::int32_t c, bool Cal) const {
  return Cal ? maxCal_[static_cast<std::size_t>(c)] : maxRaw_[static_cast<std::size_t>(c)];
}

std::string FormatDisplayValue(double v, const std::string& Unit) {
  std::string s = (v < 0 ? "-" : "+") + FloatToStrFixed(std::fabs(v), 3);
  if (!Unit.empty()) s += " " + Unit;
  return s;
}

std::string FormatDisplayVariance(double v, const std::string& Unit) {
  std::string s = FloatToStrFixed(v, 5);
  if (!Unit.empty()) s += " " + Unit + "\xC2\xB2";
  return s;
}

std::string ElapsedText(std::int64_t Scans, double fs, std::int64_t NumberOfSamples,
                        bool RunTillAborted) {
  if (!(fs > 0)) return "Time Elapsed: 0 s ";
  const double elapsed = static_cast<double>(std::max<std::int64_t>(Scans, 0)) / fs;
  // Whole seconds rounded down, with a margin for the quotient's rounding (30 scans at 10 Hz are
  // 3 s); the duration in whole seconds rounded.
  std::string s =
      "Time Elapsed: " + std::to_string(static_cast<std::int64_t>(std::floor(elapsed + 1e-9))) +
      " s ";
  if (!RunTillAborted)
    s += "/ " +
         std::to_string(
             static_cast<std::int64_t>(std::nearbyint(static_cast<double>(NumberOfSamples) / fs))) +
         " s";
  return s;
}

int ProgressPercent(std::int64_t Scans, std::int64_t NumberOfSamples) {
  if (NumberOfSamples <= 0) return 0;
  const std::int64_t scans = std::clamp<std::int64_t>(Scans, 0, NumberOfSamples);
  // Scans below 1e15 (the longest valid test): the product does not overflow.
  return static_cast<int>(scans * 100 / NumberOfSamples);
}

std::string SubSeriesTitle(std::int32_t SubSeries, std::int32_t N) {
  return std::to_string(SubSeries) + " subserie" + (SubSeries > 1 ? "s" : "") + " of " +
         std::to_string(N) + " datapoints";
}
