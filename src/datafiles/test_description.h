#pragma once
// The test description block of data file headers: project title, description, target sea
// state, amplification factor and model scale, in the colon form ("Wave height: 0.1 m") of the
// program's own headers or the aligned form of KVX/DTX headers.
#include <cstdint>
#include <string>

#include "datafiles/ascii_line_reader.h"
#include "types/dynamic_arrays.h"

// Empties Lines and appends one line per set flag, in this order: project title, test
// description, spectrum, peak enhancement factor, swell sigma, top-hat bandwidth, wave height,
// wave period, direction, spreading, water depth, reference water depth, wave amplification
// factor, model scale. A negative WAF is written as its absolute value + " and custom file".
// A spectrum code outside the name table writes no spectrum line.
void MakeTestDescriptionLines(TDynamicVectorString& Lines, bool Aligned, bool ProjectTitleFlag,
                              bool TestDescriptionFlag, bool SpectrumFlag,
                              bool PeakEnhancementFactorFlag, bool SwellSigmaFlag,
                              bool TopHatBandwidthFlag, bool WaveHeightFlag, bool WavePeriodFlag,
                              bool DirectionFlag, bool SpreadingFlag, bool WaterDepthFlag,
                              bool WaterDepthRefFlag, bool WAFFlag, bool ModelScaleFlag,
                              const std::string& ProjectTitle, const std::string& TestDescription,
                              std::uint8_t Spectrum, std::int32_t SpreadingDist,
                              double PeakEnhancementFactor, double SwellSigma,
                              double TopHatBandwidth, double WaveHeight, double WavePeriod,
                              double Direction, double Spreading, double WaterDepth,
                              double WaterDepthRef, double WAF, double ModelScale);

// What ReadTestDescriptionBlock reads: each value with its Found flag.
struct TTestDescriptionBlock {
  bool SampleFreqFound = false;
  bool ProjectTitleFound = false;
  bool TestDescriptionFound = false;
  bool SpectrumFound = false;
  bool GammaFound = false;
  bool WaveHeightFound = false;
  bool WavePeriodFound = false;
  bool DirectionFound = false;
  bool SpreadingFound = false;
  bool WaterDepthFound = false;
  bool WaterDepthRefFound = false;
  bool WAFFound = false;
  bool ModelScaleFound = false;
  std::int32_t LineCount = 0;  // counts on from the value it holds
  std::int32_t Spectrum = -1;
  std::int32_t SpreadingDist = -1;
  std::int32_t GammaDataType = 0;  // set only where a peak-shape line is read
  double SampleFreq = 0.0;
  double Gamma = 0.0;
  double WaveHeight = 0.0;
  double WavePeriod = 0.0;
  double Direction = 0.0;
  double Spreading = 0.0;
  double WaterDepth = 0.0;
  double WaterDepthRef = 0.0;
  double WAF = 0.0;
  double LengthScale = 1.0;
  std::string SpectrumName;
  std::string ProjectTitle;
  std::string TestDescription;
};

// Reads colon-form lines from the reader's position, counting each into B.LineCount, up to and
// including the first line that begins "COLUMN " (or to the end of the file). Every value but
// LineCount and GammaDataType starts from its default. Texts come back as UTF-8. A labelled
// value that is not a finite number raises EMarelogError "'<text>' is not a valid floating point
// value"; values read before it stay set.
void ReadTestDescriptionBlock(TAsciiLineReader& F, TTestDescriptionBlock& B);

// Removes leading blanks and cuts S at its first blank.
void FirstWord(std::string& S);

// A header value: the number of a text, which must be finite. Raises EMarelogError
// "'<text>' is not a valid floating point value" otherwise.
double HeaderNumber(const std::string& Text);
