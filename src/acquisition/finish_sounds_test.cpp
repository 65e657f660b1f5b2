/*
 * Checks the tunes against their fixed tones, then the synthesis by measuring its samples, then
 * the wave bytes by reading header fields at their offsets. Frequency is judged by counting sign
 * changes, so no sample-by-sample reference is needed.
 */
#include "acquisition/finish_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(FinishSounds, TunesAreTheInternalSpeakerTones) {
  const auto ok = FinishTune(true);
  ASSERT_EQ(ok.size(), 9u);
  EXPECT_EQ(ok[0].Frequency, 2500);
  EXPECT_EQ(ok[0].Milliseconds, 100);
  EXPECT_EQ(ok[8].Frequency, 1500);
  int total = 0;
  for (const auto& t : ok) total += t.Milliseconds;
  EXPECT_EQ(total, 100 + 70 + 70 + 70 + 100 + 70 + 70 + 70 + 70);
  const auto bad = FinishTune(false);
  ASSERT_EQ(bad.size(), 7u);
  EXPECT_EQ(bad[6].Frequency, 500);
  EXPECT_EQ(bad[6].Milliseconds, 600);
}

// Each tone's samples cross zero twice per period; pauses are silent.
TEST(FinishSounds, SynthesisHasTheToneFrequenciesAndLengths) {
  const int rate = 22050;
  const std::vector<TFinishTone> tones = {{1000, 200}, {0, 100}, {440, 500}};
  const auto s = SynthesizeTones(tones, rate, 0.5);
  // 4410 + 2205 + 11025 samples make 17640, the 0.8 s of the three entries at this rate.
  ASSERT_EQ(s.size(), static_cast<std::size_t>(rate * 0.8));
  auto crossings = [&](std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t k = from + 1; k < to; ++k) {
      // Zero counts as positive, so a sample that lands exactly on zero can't be counted as two
      // crossings.
      if ((s[k - 1] < 0) != (s[k] < 0)) ++n;
    }
    return n;
  };
  const std::size_t a = rate / 5, b = a + rate / 10, c = s.size();
  EXPECT_NEAR(crossings(0, a), 2 * 1000 * 0.2, 3);
  for (std::size_t k = a; k < b; ++k) ASSERT_EQ(s[k], 0) << k;
  EXPECT_NEAR(crossings(b, c), 2 * 440 * 0.5, 3);
  // The peak is the amplitude asked for, and the tone starts from silence.
  int peak = 0;
  for (std::size_t k = 0; k < a; ++k) peak = std::max(peak, std::abs(static_cast<int>(s[k])));
  // The 1 % margin is there because samples need not fall exactly on the crest of the sine.
  EXPECT_NEAR(peak, 0.5 * 32767, 0.5 * 32767 * 0.01);
  EXPECT_EQ(s[0], 0);
}

TEST(FinishSounds, WaveBytesAreAPcmFileOfTheSamples) {
  const std::vector<std::int16_t> samples = {0, 1000, -1000, 32767, -32768};
  const std::string w = WaveFileBytes(samples, 8000);
  ASSERT_EQ(w.size(), 44u + 10u);
  EXPECT_EQ(w.substr(0, 4), "RIFF");
  EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(w.substr(36, 4), "data");
  auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, w.data() + at, 4);
    return v;
  };
  // 54 bytes in all, less the 8 that the RIFF size leaves out.
  EXPECT_EQ(u32(4), 46u);
  EXPECT_EQ(u32(24), 8000u);
  EXPECT_EQ(u32(40), 10u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::int16_t v = 0;
    std::memcpy(&v, w.data() + 44 + 2 * i, 2);
    EXPECT_EQ(v, samples[i]);
  }
}

}  // namespace
