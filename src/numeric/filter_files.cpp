/*
 * Turns filter text files into FIR coefficients or a frequency response table, and builds from a
 * filter design the gain and phase curves plus, where the design calls for one, the time-domain
 * kernel. The two parsers walk the text line by line and word by word, and the file loaders are
 * thin wrappers that read the bytes and hand them on. BuildFilterResponseAndKernel first settles
 * the filter length, since curve sizes, bin spacing and kernel all follow from it, then loads a
 * per-file filter if asked, then fills the outputs by filter type. FilterLoaded ties these steps
 * together: it says whether Kernel or ResponseTable holds the user's filter. Problems are reported
 * by exceptions, so outputs may already be partly changed when one is thrown.
 */
#include "numeric/filter_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "numeric/complex_fft.h"
#include "numeric/fir_filter.h"
#include "numeric/record_extension.h"
#include "numeric/tapering.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Walks the lines of a text (CR LF or LF), handing each without its line end.
class TLineReader {
 public:
  // The reader keeps only a view, so the text must outlive it and the lines it hands out.
  explicit TLineReader(std::string_view text) : text_(text) {}
  // Blank lines are handed out and counted too, so LineNo matches what an editor shows. A line
  // feed at the very end gives no extra empty line: "a\n\nb\n" yields "a", "" and "b".
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(pos_, stop - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Steps over the line feed; a last line without one leaves the position at the end of the
    // text, which makes the next call return false.
    pos_ = stop == text_.size() ? stop : stop + 1;
    ++lineNo_;
    return true;
  }
  int LineNo() const { return lineNo_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  // Zero until the first successful Next, then the 1-based number of the line last handed out.
  int lineNo_ = 0;
};

// The line feed is not in the set because TLineReader has already cut the text there.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool IsBlankLine(std::string_view line) {
  for (char c : line) {
    if (!IsBlank(c)) return false;
  }
  return true;
}

// The next blank-separated word of a line, or an empty view at the end.
std::string_view NextWord(std::string_view& line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  std::size_t j = i;
  while (j < line.size() && !IsBlank(line[j])) ++j;
  const std::string_view word = line.substr(i, j - i);
  // Cuts the word off the caller's view, so repeated calls walk the columns: "1.5 2 0" gives
  // "1.5", then "2", then "0", then empty views.
  line.remove_prefix(j);
  return word;
}

// A finite number with "." as separator, or nothing.
std::optional<double> WordToNumber(std::string_view word) {
  if (word.empty()) return std::nullopt;
  const auto v = TryStrToFloat(word);
  // Infinities and NaN are refused here, so they cannot reach a kernel or break the ordering of
  // the frequencies.
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string ReadWholeFile(const std::string& fileName) {
  // With an error code the query does not throw; a path that cannot be examined ends in the same
  // EFileIOError as a missing file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(fileName), ec)) {
    throw EFileIOError("Cannot open filter file " + fileName);
  }
  // Binary mode leaves the bytes as they are on every platform; TLineReader deals with CR LF
  // itself.
  std::ifstream in(std::filesystem::path(fileName), std::ios::binary);
  if (!in) throw EFileIOError("Cannot open filter file " + fileName);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFileIOError("Cannot read filter file " + fileName);
  return bytes;
}

// Only regular files count, and a failed query counts as absent. FindFilterFileForDataFile depends
// on this when it shortens a path, as it must not stop at a directory.
bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(name), ec);
}

}  // namespace

// Takes the first word of each non-blank line as one coefficient and ignores the rest of the line.
// From 3 up to kMaxFilterLength coefficients are accepted. The values gather in a local vector, so
// after an exception Kernel is empty, FilterLoaded is flNothing and FilterLength keeps its old
// value.
void ParseFIRFilterText(std::string_view Text, const std::string& FileName, int& FilterLoaded,
                        int& FilterLength, TDynamicVector& Kernel) {
  FilterLoaded = flNothing;
  Kernel.clear();
  TDynamicVector coefficients;
  TLineReader reader(Text);
  std::string_view line;
  while (reader.Next(line)) {
    if (IsBlankLine(line)) continue;
    const auto value = WordToNumber(NextWord(line));
    if (!value) {
      throw EFileFormatError("No valid filters found in file " + FileName +
                             ". Remember no header lines allowed in file");
    }
    // Tested before the append, so exactly kMaxFilterLength values pass and an overlong file is
    // dropped at the first value too many.
    if (coefficients.size() >= static_cast<std::size_t>(kMaxFilterLength)) {
      throw EFileFormatError("No valid filters found in file " + FileName +
                             ". The filter holds more than " + std::to_string(kMaxFilterLength) +
                             " coefficients");
    }
    coefficients.push_back(*value);
  }
  if (coefficients.size() <= 2) {
    throw EFileFormatError("No valid filters found in file " + FileName +
                           ". The filter length must at least be three");
  }
  // The size has to be read before the move below empties the vector.
  FilterLength = static_cast<int>(coefficients.size());
  Kernel = std::move(coefficients);
  FilterLoaded = flFIRCoefficients;
}

// Each non-blank line gives one row of frequency, gain and phase; further columns are ignored.
// Rows gather in a local table that is published only when the whole text has been read, so an
// exception leaves ResponseTable empty and FilterLoaded at flNothing.
void ParseFrequencyResponseText(std::string_view Text, const std::string& FileName,
                                int& FilterLoaded, TDynamicMatrix& ResponseTable) {
  FilterLoaded = flNothing;
  ResponseTable.clear();
  TDynamicMatrix table;
  try {
    TLineReader reader(Text);
    std::string_view line;
    while (reader.Next(line)) {
      if (IsBlankLine(line)) continue;
      // Each call takes the next word off the line, so the order of the calls below decides which
      // column is which.
      const auto number = [&](const char* what) {
        const auto v = WordToNumber(NextWord(line));
        if (!v) {
          throw EFileFormatError(std::string("Invalid numeric input for the ") + what +
                                 " in line " + std::to_string(reader.LineNo()));
        }
        return *v;
      };
      const double frequency = number("frequency");
      // Equal frequencies are accepted and describe a step: with rows at 10, 10 and 20,
      // InterpolateResponse uses the first row for f = 10 and starts from the second just above
      // it.
      if (!table.empty() && table.back()[0] > frequency) {
        throw EFileFormatError("Frequencies should be in increasing order");
      }
      const double gain = number("gain");
      const double phase = number("phase");
      table.push_back({frequency, gain, phase});
    }
  } catch (const EMarelogError& e) {
    throw EFileFormatError(
        "No frequency respons found in file " + FileName +
        ". Remember no header lines allowed in file. File should atleast contain three columns "
        "(frequency, gain & phase) and frequecies should be sorted. " +
        e.Message());
  }
  ResponseTable = std::move(table);
  FilterLoaded = flFrequencyResponse;
}

void LoadFIRFilterFromFile(const std::string& FileName, int& FilterLoaded, int& FilterLength,
                           TDynamicVector& Kernel) {
  // Reset here as well as in the parser, because ReadWholeFile may throw before the parser runs
  // and a previous filter would then still look loaded.
  FilterLoaded = flNothing;
  Kernel.clear();
  const std::string text = ReadWholeFile(FileName);
  ParseFIRFilterText(text, FileName, FilterLoaded, FilterLength, Kernel);
}

void LoadFrequencyResponseFromFile(const std::string& FileName, int& FilterLoaded,
                                   TDynamicMatrix& ResponseTable) {
  // As in LoadFIRFilterFromFile, the old table must be gone before reading can fail.
  FilterLoaded = flNothing;
  ResponseTable.clear();
  const std::string text = ReadWholeFile(FileName);
  ParseFrequencyResponseText(text, FileName, FilterLoaded, ResponseTable);
}

// Shortens the name one character at a time until it is an existing file, then swaps its
// extension: "a.zip\m.dat" becomes "a.zip", and "a.filt1" and "a.filt2" are looked for.
std::string FindFilterFileForDataFile(const std::string& DataFileName) {
  // A zip member "archive\member" is no file of its own: the archive's name is what remains.
  std::string name = DataFileName;
  while (!name.empty() && !FileExists(name)) name.pop_back();
  if (name.empty()) {
    throw EFileIOError("Filter file for file " + DataFileName + " does not exist");
  }
  const std::size_t sep = name.find_last_of("/\\");
  // A dot counts as the start of the extension only after the last separator: "run.d/data" becomes
  // "run.d/data.", not "run.".
  const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
  const std::size_t dot = name.find_last_of('.');
  std::string base =
      (dot != std::string::npos && dot >= start) ? name.substr(0, dot + 1) : name + ".";
  // When both files exist, the coefficients in filt1 win over the response table in filt2.
  if (FileExists(base + "filt1")) return base + "filt1";
  if (FileExists(base + "filt2")) return base + "filt2";
  throw EFileIOError("Filter file for file " + DataFileName + " does not exist");
}

namespace {

// Gain and phase at frequency f from a table of (frequency, gain, phase) rows with frequencies
// not decreasing: the end rows outside the table, linear interpolation inside.
void InterpolateResponse(const TDynamicMatrix& table, double f, double& gain, double& phase) {
  // Equality belongs to this branch, so the search below never returns the first row and the step
  // back to the row before it is valid.
  if (f <= table.front()[0]) {
    gain = table.front()[1];
    phase = table.front()[2];
    return;
  }
  // Past this test some row lies at or above f, so the search cannot return the end.
  if (f > table.back()[0]) {
    gain = table.back()[1];
    phase = table.back()[2];
    return;
  }
  // The first row at or above f; the row before it lies below f.
  const auto it = std::lower_bound(table.begin(), table.end(), f,
                                   [](const TDynamicVector& row, double v) { return row[0] < v; });
  const TDynamicVector& hi = *it;
  const TDynamicVector& lo = *(it - 1);
  // Since lo[0] < f <= hi[0], the divisor is positive even with repeated frequencies. Rows at 10
  // and 20 with gains 1 and 3 give t = 0.5 and gain 2 at f = 15.
  const double t = (f - lo[0]) / (hi[0] - lo[0]);
  gain = lo[1] + t * (hi[1] - lo[1]);
  phase = lo[2] + t * (hi[2] - lo[2]);
}

// InterpolateResponse reads the first and last row and three columns without checking. A file of
// blank lines alone parses to an empty table, which is caught here.
void CheckResponseTable(const TDynamicMatrix& table) {
  if (table.empty()) throw EMarelogError("The frequency response of the filter holds no values");
  for (const auto& row : table) {
    if (row.size() < 3) throw EMarelogError("The frequency response of the filter is incomplete");
  }
}

}  // namespace

// Filter is both input and output. In the time domain FilterLength is the caller's request, while
// in the frequency domain it is overwritten. For ftUserDefined the caller must already have filled
// FilterLoaded with Kernel or ResponseTable; for ftUserDefinedForEachFile they are loaded here
// from the file beside DataFileName.
void BuildFilterResponseAndKernel(const TFilterDesign& Design, const std::string& DataFileName,
                                  TDynamicMatrix& ResponseTable, int& FilterLoaded,
                                  TFilterKernel& Filter) {
  const int ApplyMethod = Design.ApplyMethod, FilterType = Design.FilterType,
            DataLength = Design.DataLength;
  const bool Taper = Design.Taper;
  const double TaperFraction = Design.TaperFraction, SampleFreq = Design.SampleFreq,
               FLow = Design.FLow, FHigh = Design.FHigh, EigenFreq = Design.EigenFreq,
               DampingRatio = Design.DampingRatio;
  // These references alias the members of Filter, so every change below shows in it at once, even
  // if a later check throws.
  int& FilterLength = Filter.FilterLength;
  TDynamicVector &Kernel = Filter.Kernel, &Gain = Filter.Gain, &Phase = Filter.Phase;
  if (ApplyMethod != amFrequencyDomain && ApplyMethod != amTimeDomain) {
    throw EMarelogError("Unknown filter apply method " + std::to_string(ApplyMethod));
  }
  // The range test relies on ftAverage and ftUserDefinedForEachFile being the ends of the type
  // values; the default branch of the switch below counts on it.
  if (FilterType < ftAverage || FilterType > ftUserDefinedForEachFile) {
    throw EMarelogError("Unknown filter type " + std::to_string(FilterType));
  }
  const bool timeDomain = ApplyMethod == amTimeDomain;
  if (!timeDomain) {
    // The transform of the whole record with its end paddings (FilterSeriesByFrequencyResponse).
    if (DataLength > kMaxFilterSeriesLength) {
      throw EMarelogError("The series of " + std::to_string(DataLength) +
                          " samples is too long for the frequency-domain filter");
    }
    // The curves then have the bins of the padded record's transform. Without a data length, 512
    // points are used, which gives 257 bins.
    FilterLength =
        DataLength > 0
            ? static_cast<int>(ExtendedRecordLength(static_cast<std::size_t>(DataLength)))
            : 512;
  } else {
    if (FilterLength < 1) throw EMarelogError("The filter length must be at least 1");
    if (FilterLength > kMaxFilterLength) {
      throw EMarelogError("The filter length " + std::to_string(FilterLength) +
                          " is more than the " + std::to_string(kMaxFilterLength) +
                          " coefficients a filter may have");
    }
    // Resizing keeps the coefficients already present, which matters for ftUserDefined, whose
    // kernel was loaded before this call.
    Kernel.resize(static_cast<std::size_t>(FilterLength), 0.0);
  }
  // Written as a negation so that NaN is refused too.
  if (!(SampleFreq > 0.0) || !std::isfinite(SampleFreq)) {
    throw EMarelogError("The sample frequency must be greater than 0");
  }
  Filter.Note.clear();
  if (timeDomain && FilterType == ftBandpass && FilterLength % 2 == 0 &&
      FHigh >= SampleFreq / 2.0 && FilterLength < kMaxFilterLength) {
    // A centred kernel of even length has no coefficient for the Nyquist frequency: it stops
    // it, and the pass band overshoots by up to a fifth just below. A pass band that reaches
    // Nyquist gets the next odd length.
    Filter.Note = "The pass band reaches the Nyquist frequency, which a filter of even length " +
                  std::string("cannot pass: the filter length ") + std::to_string(FilterLength) +
                  " was raised to " + std::to_string(FilterLength + 1);
    // The length must grow before the curves are sized and df is computed. At 1000 Hz with FHigh
    // at 500, length 100 becomes 101; the condition above keeps it within kMaxFilterLength.
    ++FilterLength;
    Kernel.resize(static_cast<std::size_t>(FilterLength), 0.0);
  }
  if (FilterType == ftBandpass) {
    // A kernel (or record) too short for its band has no design frequency inside it: what it
    // does is a tapered average, not a band-pass.
    const std::string problem = BandPassFilterLengthProblem(FilterLength, SampleFreq, FLow, FHigh);
    if (!problem.empty()) throw EMarelogError(problem);
  }

  // One value per bin from zero up to half the sample frequency: lengths 8 and 9 both give 5.
  const auto resetCurves = [&] {
    Gain.assign(static_cast<std::size_t>(FilterLength / 2 + 1), 0.0);
    Phase.assign(Gain.size(), 0.0);
  };
  resetCurves();
  // Bin i lies at i * df: 1000 Hz and length 500 give 2 Hz per bin. Loading coefficients below may
  // change FilterLength, but df is used only in branches where the length stays.
  const double df = SampleFreq / FilterLength;

  const bool userFilter = FilterType == ftUserDefined || FilterType == ftUserDefinedForEachFile;
  if (FilterType == ftUserDefinedForEachFile) {
    const std::string filterFile = FindFilterFileForDataFile(DataFileName);
    // The size test keeps the subtraction from wrapping below zero. The ending alone decides how
    // the file is read.
    if (filterFile.size() >= 5 && filterFile.compare(filterFile.size() - 5, 5, "filt1") == 0) {
      LoadFIRFilterFromFile(filterFile, FilterLoaded, FilterLength, Kernel);
    } else {
      LoadFrequencyResponseFromFile(filterFile, FilterLoaded, ResponseTable);
    }
  }
  if (userFilter) {
    // Tested after the per-file load, which may have just set FilterLoaded.
    if (FilterLoaded == flFIRCoefficients && !timeDomain) {
      // A kernel's response is known at its own L div 2 + 1 bins only, not at the bins of the
      // series' FFT length that the frequency-domain filter multiplies with.
      throw EMarelogError(
          "FIR filter coefficients can only be applied in the time domain; choose the method "
          "\"Time Domain (FIR Filter)\" or supply a frequency response");
    }
    if (FilterLoaded != flFIRCoefficients && FilterLoaded != flFrequencyResponse) {
      throw EMarelogError("No user defined filter has been loaded");
    }
  }

  switch (FilterType) {
    case ftAverage:
      MovingAverageKernel(FilterLength, Taper, TaperFraction, Kernel);
      KernelFrequencyResponse(Kernel, Gain, Phase);
      break;
    // A median is not a linear filter and has no frequency response, so the curves keep their
    // zeros.
    case ftMedian:
      break;
    case ftBandpass:
      for (std::size_t i = 0; i < Gain.size(); ++i) {
        const double f = static_cast<double>(i) * df;
        // Both band edges pass: with df = 1, FLow = 2 and FHigh = 4, bins 2, 3 and 4 get gain 1.
        // This is the ideal band, not the response of the kernel designed below.
        Gain[i] = (FLow > f || FHigh < f) ? 0.0 : 1.0;
      }
      // The frequency-domain filter passes the mean itself; the curve shows the band.
      if (timeDomain) {
        DesignBandPassFilter(FilterLength, Taper, TaperFraction, SampleFreq, FLow, FHigh, Kernel);
      }
      break;
    case ftDynamicAmplification:
      DynamicEnhancementResponse(FilterLength, SampleFreq, EigenFreq, DampingRatio, FHigh, Gain,
                                 Phase);
      if (timeDomain) {
        DesignDynamicEnhancementFilter(FilterLength, Taper, TaperFraction, SampleFreq, EigenFreq,
                                       DampingRatio, FHigh, Kernel);
      }
      break;
    default:  // user filters
      if (FilterLoaded == flFIRCoefficients) {
        // The loaded kernel sets the length, so FilterLength has to follow its size.
        FilterLength = static_cast<int>(Kernel.size());
        KernelFrequencyResponse(Kernel, Gain, Phase);
      } else {
        CheckResponseTable(ResponseTable);
        for (std::size_t i = 0; i < Gain.size(); ++i) {
          // Bins outside the table's frequencies take the values of its nearest end row.
          InterpolateResponse(ResponseTable, static_cast<double>(i) * df, Gain[i], Phase[i]);
        }
        if (timeDomain) {
          TDynamicVectorComplex response;
          // The kernel is built from the interpolated curves, so they must be filled first.
          // Tapering comes last and changes only the kernel; Gain and Phase keep showing the
          // table's response.
          GainPhaseToComplex(FilterLength, Gain, Phase, response);
          ResponseToFIRKernel(response, FilterLength, Kernel);
          if (Taper) CosineTaperShiftSum(TaperFraction, Kernel);
        }
      }
      break;
  }
}
