#pragma once
// The built-in demo board: synthetic signals in place of a real board, asked for one value per
// channel and scan exactly as a board is asked for single values. Channel 0 is an irregular
// wave-like signal (Gaussian noise through a JONSWAP-shaped FIR filter), channel 1 a 2/3 Hz sine
// between 0 and 1, channel 2 the constant 1.17, channel 3 unit Gaussian noise and the channels
// above noise of variance 0.5.
#include <cstdint>

#include "numeric/synthesis.h"
#include "types/dynamic_arrays.h"

class TDemoBoard {
 public:
  static constexpr int kFilterLength = 2048;

  // Seeded from the clock; one generator per board.
  TDemoBoard();
  explicit TDemoBoard(std::uint32_t Seed);

  // Stores the frequency, designs the wave filter (Hs 2.5, Tp 1.5, gamma 3.3) and fills the
  // noise history with 2048 new values. Called once per test before sampling; raises
  // EMarelogError for a sample frequency that is not a positive finite number.
  void InstallBoard(double SampleFrequency);

  // The value of Channel at scan SampleNo (from 0), times Gain, computed in double and returned
  // as a single. Every call for channel 0 advances the noise history by one sample.
  float GetSingleValue(std::int32_t Channel, double Gain, std::int64_t SampleNo);

  // Noise history value i (0 the newest) and the designed kernel.
  double WhiteNoiseValue(int i) const { return WhiteNoiseSignal[head_ + i]; }

  double SampleFreq = 0.0;
  // The last 2048 noise values in one run of twice the length: value i (newest first) is
  // WhiteNoiseSignal[head + i], so that the filter's dot product reads one contiguous run and a
  // new sample costs two stores instead of a shift.
  TDynamicVector WhiteNoiseSignal;
  TDynamicVector WhiteNoiseFilter;

 private:
  void DesignWaveFilter(double Hs, double Tp, double Gamma, TDynamicVector& Kernel) const;
  double NextFilteredNoise();
  TRandomGenerator generator_;
  int head_ = 0;
};
