#pragma once
// The generation run without its window: one series of N samples per output point for regular
// waves (three theories) or an irregular sea (nine spectra, long- or short-crested, inverse FFT
// with random phases or a random complex spectrum, or white-noise filtering), with reflected
// waves, and the data file that holds them with their noise. All random numbers come from the
// one generator the caller gives (seeded once per run).
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>

#include "numeric/synthesis.h"
#include "tools/generator_model.h"
#include "types/dynamic_arrays.h"

// What the run tells its owner and asks it. Progress 0 .. 100: synthesis 0 .. 80, writing 80 ..
// 100.
class TGenerationFeedback {
 public:
  virtual ~TGenerationFeedback() = default;
  virtual void Status(const std::string& Text) {}
  virtual void Progress(std::int32_t Percent) {}
  virtual bool StopRequested() { return false; }
};

enum class TGenerationEnd {
  Finished,  // series complete (and, for the whole run, the file written)
  Stopped,   // a stop request was seen at a checkpoint: nothing written
  Aborted,   // a regular-wave theory did not converge: Message says which
};

struct TGenerationOutcome {
  TGenerationEnd End = TGenerationEnd::Finished;
  std::string Message;
  TDynamicMatrix Series;  // one row of N values per point, noise-free
};

// The memory a run needs, in bytes (an estimate from its counts, never below what it allocates
// for its arrays), and what it may take: half of this computer's memory.
double GenerationMemoryNeed(const TGenerationConfig& Config);
double GenerationMemoryBudget();

// The synthesis of every point (status texts and progress 0 .. 80 as it goes). Refused with a
// message before anything is allocated: a run needing more memory than GenerationMemoryBudget,
// a point of a quantity other than the elevation below the bed. A series that comes out with a
// value that is not finite (a point far above the surface) raises too. When the record is
// shorter than its FFT block so that its expected Hm0 falls more than 1 % short, Message says
// so and the run still finishes.
TGenerationOutcome GenerateSeries(const TGenerationConfig& Config, TRandomGenerator& Generator,
                                  TGenerationFeedback& Feedback);

// The incident spectrum on the grid j fs / F, F div 2 values (entry 0 is 0).
void GenerationSpectrum(const TGenerationConfig& Config, std::int32_t F, TDynamicVector& S);

// The header lines of the data file, "Marelog 3.863" to the line of 58 hyphens. Now is the local
// time written into the second line.
TDynamicVectorString GeneratedFileHeader(const TGenerationConfig& Config, const std::tm& Now);
// A sample as the file writes it: Decimals decimals (AsciiValueDecimals of its point's largest
// magnitude, 5 for signals of 10 or more), right-aligned in at least 8 characters.
std::string GeneratedSampleText(double Value, int Decimals = 5);

// Writes the file (header, then N rows with each point's noise drawn from Generator in writing
// order) through a temporary file that replaces the target only when complete, creating the
// folder when it is missing. Progress 80 .. 100. Returns false, leaving any old file as it was,
// when a stop request is seen (checked every 500 rows). Raises EFileIOError on a write failure.
bool WriteGeneratedDataFile(const std::filesystem::path& FileName, const TGenerationConfig& Config,
                            const TDynamicMatrix& Series, TRandomGenerator& Generator,
                            const std::tm& Now, TGenerationFeedback& Feedback);

// The whole run: synthesis, then the file. Failures raise with their message.
TGenerationOutcome RunGeneration(const TGenerationConfig& Config, TRandomGenerator& Generator,
                                 const std::tm& Now, TGenerationFeedback& Feedback);
