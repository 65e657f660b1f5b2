#pragma once
// User filter files (FIR coefficients; frequency, gain and phase tables), the per-data-file
// ".filt1"/".filt2" files, and the builder that turns the Filtering component's settings into
// the gain and phase curves and the FIR kernel of one data file.
#include <string>
#include <string_view>

#include "types/dynamic_arrays.h"

// The filter types of the Filtering component, in the order of its list.
enum TFilterType : int {
  ftAverage = 0,
  ftMedian = 1,
  ftBandpass = 2,
  ftDynamicAmplification = 3,
  ftUserDefined = 4,
  ftUserDefinedForEachFile = 5,
};

// How a filter is applied.
enum TFilterApplyMethod : int {
  amFrequencyDomain = 0,
  amTimeDomain = 1,
};

// What a loader left: nothing, FIR coefficients, or a frequency response table.
enum TFilterLoaded : int {
  flNothing = 0,
  flFIRCoefficients = 1,
  flFrequencyResponse = 2,
};

// FIR coefficients, one per line (the first number of a line; the rest of the line is ignored),
// no header lines, at least three. Blank lines are skipped. On failure FilterLoaded is 0, Kernel
// is empty and EFileFormatError is raised with the texts the users know; a file that cannot be
// read raises EFileIOError.
void LoadFIRFilterFromFile(const std::string& FileName, int& FilterLoaded, int& FilterLength,
                           TDynamicVector& Kernel);

// Frequency (Hz), gain and phase (rad) per line as the first three numbers, frequencies not
// decreasing; one row of three values per line in ResponseTable. A readable file without lines
// gives FilterLoaded 2 and an empty table. Failures as LoadFIRFilterFromFile.
void LoadFrequencyResponseFromFile(const std::string& FileName, int& FilterLoaded,
                                   TDynamicMatrix& ResponseTable);

// The same parsers on the text of a file (FileName only names it in messages).
void ParseFIRFilterText(std::string_view Text, const std::string& FileName, int& FilterLoaded,
                        int& FilterLength, TDynamicVector& Kernel);
void ParseFrequencyResponseText(std::string_view Text, const std::string& FileName,
                                int& FilterLoaded, TDynamicMatrix& ResponseTable);

// The per-data-file filter beside DataFileName: the longest leading part of the name that names
// an existing file, its extension replaced by "filt1" (FIR coefficients) or, when that file does
// not exist, "filt2" (frequency response). Returns the file found, or raises EFileIOError
// "Filter file for file <DataFileName> does not exist".
std::string FindFilterFileForDataFile(const std::string& DataFileName);

// The Filtering settings that shape the filter of one data file; frequencies at the scale of the
// data file (its sample frequency).
struct TFilterDesign {
  int ApplyMethod = amFrequencyDomain;  // amFrequencyDomain or amTimeDomain
  int FilterType = ftAverage;           // ftAverage .. ftUserDefinedForEachFile
  int DataLength = 0;                   // samples of the data file
  bool Taper = false;                   // cosine-taper the FIR kernel
  double TaperFraction = 0.0;           // width of that taper, fraction of the kernel (-)
  double SampleFreq = 0.0;              // sample frequency of the data (Hz)
  double FLow = 0.0;                    // lower cut-off (Hz)
  double FHigh = 0.0;                   // upper cut-off, also of the dynamic amplification (Hz)
  double EigenFreq = 0.0;               // eigenfrequency of the dynamic amplification (Hz)
  double DampingRatio = 0.0;            // damping ratio of the dynamic amplification (-)
};

// The filter built. FilterLength is also read: the kernel length of the time-domain method.
struct TFilterKernel {
  int FilterLength = 0;   // FIR taps, or the FFT length of the frequency-domain method
  TDynamicVector Kernel;  // FIR coefficients (time-domain method)
  TDynamicVector Gain;    // gain (-) at bin i of i SampleFreq / FilterLength
  TDynamicVector Phase;   // phase (rad) at the same bins
  // Not empty when the filter built departs from the settings asked for (shown with the file's
  // results).
  std::string Note;
};

// Builds Gain and Phase (FilterLength div 2 + 1 values each, bin i at i * SampleFreq /
// FilterLength) and, for the time-domain method, the FIR Kernel for one data file of DataLength
// samples. For the frequency-domain method FilterLength becomes the FFT length the series will
// be cut to. For FilterType 4 the caller has loaded the user's file (FilterLoaded 1 or 2); type 5
// loads the data file's own filter file. FHigh is also the cut-off of the dynamic amplification
// filter. Raises EMarelogError (or the loaders' errors) when no filter can be built.
void BuildFilterResponseAndKernel(const TFilterDesign& Design, const std::string& DataFileName,
                                  TDynamicMatrix& ResponseTable, int& FilterLoaded,
                                  TFilterKernel& Filter);
