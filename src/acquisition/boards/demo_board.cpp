/*
 * Produces synthetic samples. InstallBoard designs the wave filter for the given sample rate and
 * fills the noise history; GetSingleValue works only after that. One generator feeds both the
 * history and the noise channels, so the order of the calls decides which random values a channel
 * gets.
 */
#include "acquisition/boards/demo_board.h"

#include <cmath>

#include "numeric/fir_filter.h"
#include "numeric/standard_spectra.h"
#include "numeric/tapering.h"
#include "types/errors.h"

namespace {

// The angular frequency of a 2/3 Hz sine, which repeats every 1.5 s.
constexpr double kTwoPiTwoThirds = 4.1887902047863905;

}  // namespace

TDemoBoard::TDemoBoard() { generator_.ReseedFromClock(); }

TDemoBoard::TDemoBoard(std::uint32_t Seed) : generator_(Seed) {}

void TDemoBoard::InstallBoard(double SampleFrequency) {
  if (!std::isfinite(SampleFrequency) || !(SampleFrequency > 0.0)) {
    throw EMarelogError("The sample frequency must be greater than 0");
  }
  // Stored before the design, which takes its frequency step from it: 1000 Hz over 2048 points
  // gives about 0.488 Hz.
  SampleFreq = SampleFrequency;
  DesignWaveFilter(2.5, 1.5, 3.3, WhiteNoiseFilter);
  WhiteNoiseSignal.assign(2 * kFilterLength, 0.0);
  head_ = 0;
  for (int i = 0; i < kFilterLength; ++i) {
    const double v = GaussianNoise(generator_);
    WhiteNoiseSignal[i] = v;
    // The second copy lets a window of 2048 values start at any head_ without wrapping.
    WhiteNoiseSignal[i + kFilterLength] = v;
  }
}

void TDemoBoard::DesignWaveFilter(double Hs, double Tp, double Gamma,
                                  TDynamicVector& Kernel) const {
  constexpr int n = kFilterLength;
  const double df = SampleFreq / n;
  TDynamicVectorComplex response(n, TComplex{0.0, 0.0});
  for (int i = 0; i < n / 2; ++i) {
    const double s = JonswapSpectrum(Hs, Tp, Gamma, i * df);
    response[i] = TComplex{std::sqrt(s / 2.0 * df), 0.0};
  }
  ResponseToFIRKernel(response, n, Kernel);
  const double scale = std::sqrt(static_cast<double>(n));
  for (double& tap : Kernel) tap *= scale;
  CosineTaperZeroMean(0.1, Kernel);
}

double TDemoBoard::NextFilteredNoise() {
  // The oldest value drops out; the new one becomes value 0.
  head_ = head_ == 0 ? kFilterLength - 1 : head_ - 1;
  const double v = GaussianNoise(generator_);
  WhiteNoiseSignal[head_] = v;
  WhiteNoiseSignal[head_ + kFilterLength] = v;
  // head_ is at most 2047, so the window ends within the doubled history.
  return FilterDot(WhiteNoiseSignal.data() + head_, WhiteNoiseFilter.data(), kFilterLength);
}

float TDemoBoard::GetSingleValue(std::int32_t Channel, double Gain, std::int64_t SampleNo) {
  if (WhiteNoiseFilter.size() != kFilterLength) {
    throw EMarelogError("The demo board is not installed");
  }
  if (Channel < 0) throw EMarelogError("Invalid demo board channel");
  double value = 0.0;
  switch (Channel) {
    case 0:
      value = NextFilteredNoise();
      break;
    case 1:
      value = 0.5 + 0.5 * std::sin(kTwoPiTwoThirds * static_cast<double>(SampleNo) / SampleFreq);
      break;
    case 2:
      value = 1.17;
      break;
    case 3:
      value = GaussianNoise(generator_);
      break;
    default:
      value = GaussianNoise(generator_) * std::sqrt(0.5);
      break;
  }
  return static_cast<float>(value * Gain);
}
