#pragma once
// The finish sounds of an acquisition test as sample data: the two internal-speaker tunes (tones
// and pauses), their 16-bit mono synthesis, and the RIFF wave form of such samples. Playing them
// is the forms layer's part.
#include <cstdint>
#include <string>
#include <vector>

struct TFinishTone {
  double Frequency = 0.0;  // Hz; 0 is a pause
  std::int32_t Milliseconds = 0;
};

// The tune of a test that ended well (Success) or not.
std::vector<TFinishTone> FinishTune(bool Success);

// The tones one after the other as 16-bit samples at SampleRate, each tone a sine of amplitude
// Amplitude (0 to 1) with 5 ms fades at both ends so that it starts and stops without a click.
std::vector<std::int16_t> SynthesizeTones(const std::vector<TFinishTone>& Tones,
                                          std::int32_t SampleRate, double Amplitude = 0.4);

// A PCM wave file (mono, 16 bits) of the samples.
std::string WaveFileBytes(const std::vector<std::int16_t>& Samples, std::int32_t SampleRate);
