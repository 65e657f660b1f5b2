/*
 * Loads a two-column text table and interpolates in it. ReadWAFFile reads the whole file into
 * memory and lets a scanner with one moving position take two numbers and drop the rest of the
 * line, until only white space is left. The rows gather in a local table that replaces the
 * caller's as the last step, so an exception leaves the caller's table as it was. InterpolateWAF
 * then works on those rows and counts on the frequencies rising.
 */
#include "datafiles/waf_table.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "types/errors.h"
#include "types/number_text.h"

namespace {

// WAF tables are a few hundred lines; anything far larger is not such a table.
constexpr std::uintmax_t kMaxWAFFileBytes = 64u * 1024u * 1024u;

// The cast matters where char is signed: bytes above 0x7F would be negative there and pass as
// white space.
bool IsSpace(char c) { return static_cast<unsigned char>(c) <= ' '; }

class TWAFScanner {
 public:
  // Only references to the text and the file name are kept, so both must outlive the scanner.
  TWAFScanner(std::string_view text, const std::string& fileName)
      : text_(text), fileName_(fileName) {}

  // True when nothing but white space is left.
  bool AtEnd() const {
    for (std::size_t p = pos_; p < text_.size(); ++p) {
      if (!IsSpace(text_[p])) return false;
    }
    return true;
  }

  // Newlines are counted while skipping to the token, so the reported line is the one where the
  // token starts. At the end of the text the token is empty, which is how a frequency without a
  // factor raises.
  double ReadNumber() {
    while (pos_ < text_.size() && IsSpace(text_[pos_])) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
    const auto value = TryStrToFloat(text_.substr(start, pos_ - start));
    if (start == pos_ || !value || !std::isfinite(*value)) {
      throw EFileFormatError("Invalid numeric input in file " + fileName_ +
                             " (line: " + std::to_string(line_) + ")");
    }
    return *value;
  }

  void SkipRestOfLine() {
    while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
    if (pos_ < text_.size()) {
      ++pos_;
      ++line_;
    }
  }

 private:
  std::string_view text_;
  const std::string& fileName_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

}  // namespace

void ReadWAFFile(const std::string& FileName, TDynamicMatrix& Table) {
  std::error_code ec;
  if (!std::filesystem::exists(FileName, ec)) return;
  const auto size = std::filesystem::file_size(FileName, ec);
  if (ec) throw EFileIOError("Cannot open file " + FileName);
  if (size > kMaxWAFFileBytes) {
    throw EFileFormatError("Invalid numeric input in file " + FileName + " (file too large)");
  }
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EFileIOError("Cannot open file " + FileName);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw EFileIOError("Error reading file " + FileName);

  TDynamicMatrix result;
  result.push_back({0.0, 1.0});
  TWAFScanner scanner(text, FileName);
  // Each row consumes at least one character, so the loop ends with the text.
  while (!scanner.AtEnd()) {
    const double frequency = scanner.ReadNumber();
    const double factor = scanner.ReadNumber();
    result.push_back({frequency, factor});
    scanner.SkipRestOfLine();
  }
  Table = std::move(result);
}

double InterpolateWAF(double Frequency, const TDynamicMatrix& Table) {
  const std::size_t n = Table.size();
  if (n < 2) return 1.0;
  // Beyond the last row the search finds nothing and the last segment stays chosen. With rows (0,
  // 1.0), (0.5, 1.2), (1.0, 1.4), frequency 1.5 gives 1.2 + 1.0 / 0.5 * 0.2 = 1.6.
  std::size_t i = n - 1;
  for (std::size_t r = 1; r < n; ++r) {
    if (Table[r][0] >= Frequency) {
      i = r;
      break;
    }
  }
  const auto& lo = Table[i - 1];
  const auto& hi = Table[i];
  // Keeps the division from a zero or tiny spacing; a row whose frequency falls below the one
  // before also ends here and gives its own factor.
  if (hi[0] - lo[0] > 1e-6) {
    return lo[1] + (Frequency - lo[0]) / (hi[0] - lo[0]) * (hi[1] - lo[1]);
  }
  return hi[1];
}
