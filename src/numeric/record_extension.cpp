/*
 * Turns a finite record into one smooth period for a circular transform; the caller passes padding
 * and length on to the filling step, which checks neither.
 */
#include "numeric/record_extension.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "numeric/fft_engine.h"

std::size_t RecordPadding(std::size_t N) {
  if (N < 3) return 0;
  const auto share = static_cast<std::size_t>(std::nearbyint(0.02 * static_cast<double>(N)));
  // For 100 samples the share of 2 is raised to 256, then capped at 98.
  return std::min(std::max<std::size_t>(share, 256), N - 2);
}

std::size_t ExtendedRecordLength(std::size_t N) {
  if (N == 0) return 0;
  return fft_engine::NextSmoothLength(N + 2 * RecordPadding(N));
}

void ExtendRecord(const double* x, std::size_t N, double Mean, std::size_t P, double* out,
                  std::size_t F) {
  // The mirrors below read x again, so out must not overlap it.
  for (std::size_t i = 0; i < N; ++i) out[i] = x[i] - Mean;
  std::fill(out + N, out + F, 0.0);
  if (P == 0 || N < 3) return;
  const double step = std::numbers::pi / static_cast<double>(P + 1);
  for (std::size_t k = 0; k < P; ++k) {
    // Raised cosine from 1 at the record's end to 0 past the padding.
    const double w = 0.5 * (1.0 + std::cos(step * static_cast<double>(k + 1)));
    // Starting at N - 2 avoids repeating the end sample.
    out[N + k] = w * (x[N - 2 - k] - Mean);
    out[F - 1 - k] = w * (x[1 + k] - Mean);
  }
}
