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

// Reads colon-form lines from the reader's position, counting each into LineCount, up to and
// including the first line that begins "COLUMN " (or to the end of the file). Texts come back as
// UTF-8. A labelled value that is not a finite number raises EMarelogError
// "'<text>' is not a valid floating point value"; values read before it stay set.
void ReadTestDescriptionBlock(TAsciiLineReader& F, bool& SampleFreqFound, bool& ProjectTitleFound,
                              bool& TestDescriptionFound, bool& SpectrumFound, bool& GammaFound,
                              bool& WaveHeightFound, bool& WavePeriodFound, bool& DirectionFound,
                              bool& SpreadingFound, bool& WaterDepthFound, bool& WaterDepthRefFound,
                              bool& WAFFound, bool& ModelScaleFound, std::int32_t& LineCount,
                              std::int32_t& Spectrum, std::int32_t& SpreadingDist,
                              std::int32_t& GammaDataType, double& SampleFreq, double& Gamma,
                              double& WaveHeight, double& WavePeriod, double& Direction,
                              double& Spreading, double& WaterDepth, double& WaterDepthRef,
                              double& WAF, double& LengthScale, std::string& SpectrumName,
                              std::string& ProjectTitle, std::string& TestDescription);

// Removes leading blanks and cuts S at its first blank.
void FirstWord(std::string& S);

// A header value: the number of a text, which must be finite. Raises EMarelogError
// "'<text>' is not a valid floating point value" otherwise.
double HeaderNumber(const std::string& Text);
