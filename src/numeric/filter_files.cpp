#include "numeric/filter_files.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Walks the lines of a text (CR LF or LF), handing each without its line end.
class TLineReader {
 public:
  explicit TLineReader(std::string_view text) : text_(text) {}
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    const std::size_t end = text_.find('\n', pos_);
    const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
    line = text_.substr(pos_, stop - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = stop == text_.size() ? stop : stop + 1;
    ++lineNo_;
    return true;
  }
  int LineNo() const { return lineNo_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int lineNo_ = 0;
};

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
  line.remove_prefix(j);
  return word;
}

// A finite number with "." as separator, or nothing.
std::optional<double> WordToNumber(std::string_view word) {
  if (word.empty()) return std::nullopt;
  const auto v = TryStrToFloat(word);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string ReadWholeFile(const std::string& fileName) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::path(fileName), ec)) {
    throw EFileIOError("Cannot open filter file " + fileName);
  }
  std::ifstream in(std::filesystem::path(fileName), std::ios::binary);
  if (!in) throw EFileIOError("Cannot open filter file " + fileName);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFileIOError("Cannot read filter file " + fileName);
  return bytes;
}

bool FileExists(const std::string& name) {
  if (name.empty()) return false;
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(name), ec);
}

}  // namespace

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
    coefficients.push_back(*value);
  }
  if (coefficients.size() <= 2) {
    throw EFileFormatError("No valid filters found in file " + FileName +
                           ". The filter length must at least be three");
  }
  FilterLength = static_cast<int>(coefficients.size());
  Kernel = std::move(coefficients);
  FilterLoaded = flFIRCoefficients;
}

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
      const auto number = [&](const char* what) {
        const auto v = WordToNumber(NextWord(line));
        if (!v) {
          throw EFileFormatError(std::string("Invalid numeric input for the ") + what +
                                 " in line " + std::to_string(reader.LineNo()));
        }
        return *v;
      };
      const double frequency = number("frequency");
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
  FilterLoaded = flNothing;
  Kernel.clear();
  const std::string text = ReadWholeFile(FileName);
  ParseFIRFilterText(text, FileName, FilterLoaded, FilterLength, Kernel);
}

void LoadFrequencyResponseFromFile(const std::string& FileName, int& FilterLoaded,
                                   TDynamicMatrix& ResponseTable) {
  FilterLoaded = flNothing;
  ResponseTable.clear();
  const std::string text = ReadWholeFile(FileName);
  ParseFrequencyResponseText(text, FileName, FilterLoaded, ResponseTable);
}

std::string FindFilterFileForDataFile(const std::string& DataFileName) {
  // A zip member "archive\member" is no file of its own: the archive's name is what remains.
  std::string name = DataFileName;
  while (!name.empty() && !FileExists(name)) name.pop_back();
  if (name.empty()) {
    throw EFileIOError("Filter file for file " + DataFileName + " does not exist");
  }
  const std::size_t sep = name.find_last_of("/\\");
  const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
  const std::size_t dot = name.find_last_of('.');
  std::string base =
      (dot != std::string::npos && dot >= start) ? name.substr(0, dot + 1) : name + ".";
  if (FileExists(base + "filt1")) return base + "filt1";
  if (FileExists(base + "filt2")) return base + "filt2";
  throw EFileIOError("Filter file for file " + DataFileName + " does not exist");
}
