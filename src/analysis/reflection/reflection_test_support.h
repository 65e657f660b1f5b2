#pragma once
// Synthetic gauge records for the reflection tests: linear incident and reflected waves on a
// flat bed, every component at a whole bin of a given block so that its answer is known exactly.
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "numeric/linear_wave_theory.h"
#include "types/dynamic_arrays.h"

namespace reflection_test {

struct TComponent {
  std::int32_t Bin;  // frequency Bin * SampleFreq / BinBlock
  double Amp;        // incident amplitude (m)
  double Phase;      // incident phase at gauge 1 (rad)
};

struct TWaveField {
  std::vector<TComponent> Components;
  double Kr = 0.0;               // reflected amplitude over incident amplitude
  double ReflectionPhase = 0.0;  // phase of the reflected wave relative to the incident at x = 0
  double SampleFreq = 20.0;
  std::int32_t BinBlock = 1024;
  double Depth = 0.5;

  double Frequency(const TComponent& c) const { return c.Bin * SampleFreq / BinBlock; }
  double WaveNumber(const TComponent& c) const {
    return 2.0 * std::numbers::pi / LinearWaveLength(1.0 / Frequency(c), Depth);
  }
  // Incident and reflected elevation at distance x and sample j.
  double Incident(double x, std::int32_t j) const { return Elevation(x, j, false); }
  double Reflected(double x, std::int32_t j) const { return Elevation(x, j, true); }
  double Elevation(double x, std::int32_t j, bool reflected) const {
    if (waveNumbers_.size() != Components.size()) {
      waveNumbers_.clear();
      for (const TComponent& c : Components) waveNumbers_.push_back(WaveNumber(c));
    }
    double eta = 0.0;
    for (std::size_t i = 0; i < Components.size(); ++i) {
      const TComponent& c = Components[i];
      const double wt = 2.0 * std::numbers::pi * Frequency(c) * j / SampleFreq;
      const double kx = waveNumbers_[i] * x;
      eta += reflected ? Kr * c.Amp * std::cos(wt + kx + c.Phase + ReflectionPhase)
                       : c.Amp * std::cos(wt - kx + c.Phase);
    }
    return eta;
  }
  // One row per gauge (gauge 1 at 0, then Positions), with Gaussian noise of the given
  // standard deviation.
  TDynamicMatrix Records(const TDynamicVector& Positions, std::int32_t NPoints,
                         double NoiseStdDev = 0.0, unsigned Seed = 1) const {
    std::mt19937 rng(Seed);
    std::normal_distribution<double> noise(0.0, NoiseStdDev > 0.0 ? NoiseStdDev : 1.0);
    TDynamicMatrix rows;
    for (std::size_t g = 0; g <= Positions.size(); ++g) {
      const double x = g == 0 ? 0.0 : Positions[g - 1];
      TDynamicVector row(NPoints);
      for (std::int32_t j = 0; j < NPoints; ++j) {
        row[j] = Incident(x, j) + Reflected(x, j) + (NoiseStdDev > 0.0 ? noise(rng) : 0.0);
      }
      rows.push_back(row);
    }
    return rows;
  }
  double IncidentEnergy() const {
    double e = 0.0;
    for (const TComponent& c : Components) e += c.Amp * c.Amp / 2.0;
    return e;
  }

 private:
  mutable std::vector<double> waveNumbers_;
};

}  // namespace reflection_test
