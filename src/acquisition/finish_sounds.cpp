/*
 * Turns the outcome of a test into sound in three stages: a fixed list of tones and pauses, 16-bit
 * samples of that list, and a wave file image of the samples. The stages share no state; the same
 * sample rate must reach the last two, or pitch and length change on playback.
 */
#include "acquisition/finish_sounds.h"

#include <algorithm>
#include <cmath>

std::vector<TFinishTone> FinishTune(bool Success) {
  if (Success) {
    return {{2500, 100}, {0, 70},    {1500, 70}, {0, 70},   {2500, 100},
            {0, 70},     {1500, 70}, {0, 70},    {1500, 70}};
  }
  return {{1000, 300}, {0, 70}, {500, 150}, {0, 70}, {1000, 400}, {0, 70}, {500, 600}};
}

std::vector<std::int16_t> SynthesizeTones(const std::vector<TFinishTone>& Tones,
                                          std::int32_t SampleRate, double Amplitude) {
  constexpr double kTwoPi = 6.283185307179586;
  std::size_t total = 0;
  for (const auto& t : Tones) {
    // Each tone is cut to whole samples by itself, as in the loop below: 70 ms at 22050 Hz gives
    // 1543, not 1543.5.
    total += static_cast<std::size_t>(std::max(t.Milliseconds, 0)) *
             static_cast<std::size_t>(std::max(SampleRate, 0)) / 1000;
  }
  std::vector<std::int16_t> samples;
  samples.reserve(total);
  const double peak = std::clamp(Amplitude, 0.0, 1.0) * 32767.0;
  const std::size_t fade = static_cast<std::size_t>(std::max(SampleRate, 0)) / 200;  // 5 ms
  for (const auto& t : Tones) {
    const std::size_t n = static_cast<std::size_t>(std::max(t.Milliseconds, 0)) *
                          static_cast<std::size_t>(std::max(SampleRate, 0)) / 1000;
    for (std::size_t k = 0; k < n; ++k) {
      double v = 0.0;
      if (t.Frequency > 0) {
        const std::size_t edge = std::min(k, n - 1 - k);
        // The first and last sample have edge 0 and so are silent. Below 200 Hz fade is 0, the
        // comparison never holds and nothing is divided by it.
        const double gain = edge < fade ? static_cast<double>(edge) / fade : 1.0;
        v = peak * gain * std::sin(kTwoPi * t.Frequency * static_cast<double>(k) / SampleRate);
      }
      samples.push_back(static_cast<std::int16_t>(std::lround(v)));
    }
  }
  return samples;
}

namespace {
void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
}  // namespace

std::string WaveFileBytes(const std::vector<std::int16_t>& Samples, std::int32_t SampleRate) {
  const std::uint32_t data = static_cast<std::uint32_t>(Samples.size() * 2);
  std::string out;
  out.reserve(44 + data);
  out += "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 + data - 8.
  Put(out, 36 + data, 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, static_cast<std::uint32_t>(SampleRate), 4);
  Put(out, static_cast<std::uint32_t>(SampleRate) * 2, 4);
  Put(out, 2, 2);
  Put(out, 16, 2);
  out += "data";
  Put(out, data, 4);
  for (std::int16_t s : Samples) Put(out, static_cast<std::uint16_t>(s), 2);
  return out;
}
