#include "datafiles/ascii_samples.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "datafiles/binary_data_file.h"
#include "datafiles/file_utilities.h"
#include "datafiles/zip_members.h"
#include "numeric/calibration_expression.h"
#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_chars.h"
#include "types/number_text.h"
#include "types/text_codec.h"

namespace {

constexpr std::size_t kReadChunk = 1u << 20;
// Longest line read: a sample line of the most channels a file may have (65536) in 64 characters
// each. A longer line means the file is no text data file, and the read ends there rather than
// pass over the rest of the file.
constexpr std::size_t kMaxDataLineBytes = 4u << 20;

// Blank, tab, comma and the CR of a CR LF line end separate numbers.
struct TSeparatorTable {
  bool Is[256] = {};
  constexpr TSeparatorTable() {
    Is[static_cast<unsigned char>(' ')] = Is[static_cast<unsigned char>('\t')] = true;
    Is[static_cast<unsigned char>(',')] = Is[static_cast<unsigned char>('\r')] = true;
  }
};
constexpr TSeparatorTable kSeparators;
inline bool IsSeparator(char c) { return kSeparators.Is[static_cast<unsigned char>(c)]; }

// Powers of ten that are exact doubles.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The common case of a data value, "-12.34567" or "1.5e3": at most 15 significant digits and a
// small decimal exponent. The digits form an exact integer and the power of ten is exact, so one
// division or multiplication gives the correctly rounded value, the same as from_chars. False
// when the token is of another form (the general conversion then decides).
inline const char* ParseSimpleNumber(const char* p, const char* e, double& value) {
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  std::uint64_t digits = 0;
  int count = 0, fraction = 0;
  const char* start = p;
  while (p < e && static_cast<unsigned>(*p - '0') < 10) {
    digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    ++count;
  }
  bool anyDigit = p != start;
  if (p < e && *p == '.') {
    ++p;
    const char* fracStart = p;
    while (p < e && static_cast<unsigned>(*p - '0') < 10) {
      digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
      ++count;
    }
    fraction = static_cast<int>(p - fracStart);
    anyDigit = anyDigit || p != fracStart;
  }
  if (!anyDigit || count > 15) return nullptr;
  int exponent = 0;
  if (p < e && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negativeExponent = false;
    if (p < e && (*p == '-' || *p == '+')) negativeExponent = *p++ == '-';
    const char* expStart = p;
    while (p < e && static_cast<unsigned>(*p - '0') < 10 && p - expStart < 4) {
      exponent = exponent * 10 + (*p++ - '0');
    }
    if (p == expStart) return nullptr;
    if (negativeExponent) exponent = -exponent;
  }
  const int scale = exponent - fraction;
  if (scale < -22 || scale > 22) return nullptr;
  double v = static_cast<double>(digits);
  v = scale < 0 ? v / kExactPowersOfTen[-scale] : v * kExactPowersOfTen[scale];
  value = negative ? -v : v;
  return p;
}

// A decimal number token (sign, digits, fraction, exponent) to a finite double. Texts for
// infinity or NaN and overflowing values are not data.
inline bool ParseNumber(const char* b, const char* e, double& value) {
  if (ParseSimpleNumber(b, e, value) == e) return true;
  const char* s = b;
  if (*s == '+') {
    ++s;
    ++b;
    if (s < e && *s == '-') return false;
  } else if (*s == '-') {
    ++s;
  }
  if (s == e || !((*s >= '0' && *s <= '9') || *s == '.')) return false;
  const auto r = std::from_chars(b, e, value, std::chars_format::general);
  if (r.ptr != e) return false;
  if (r.ec == std::errc()) return true;
  if (r.ec != std::errc::result_out_of_range || e - b > 400) return false;
  // Underflow reads as the nearest representable value (zero or subnormal); overflow fails.
  value = StrToFloatPrefix(std::string_view(b, static_cast<std::size_t>(e - b)));
  return std::isfinite(value);
}

enum class TLineKind { End, Line, Binary, TooLong };

// The data file read in large chunks into one buffer; lines are handed out as pointer ranges
// into it, so no line is copied.
class TSampleFile {
 public:
  TSampleFile(const std::string& localName, const std::string& shownName) {
    fd_ = ::open(localName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0) throw EFileIOError("Cannot open file " + shownName);
    size_ = static_cast<std::int64_t>(st.st_size);
    shownName_ = shownName;
    // A small file gets a buffer of its size (a folder of short files is read fast); a large
    // one reads in chunks of kReadChunk.
    buffer_.resize(static_cast<std::size_t>(
        std::clamp<std::int64_t>(size_ + 1, 4096, static_cast<std::int64_t>(kReadChunk))));
  }
  ~TSampleFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  TSampleFile(const TSampleFile&) = delete;
  TSampleFile& operator=(const TSampleFile&) = delete;

  std::int64_t Size() const { return size_; }
  // File offset of the next byte to be handed out.
  std::int64_t Position() const { return bufferOffset_ + static_cast<std::int64_t>(begin_); }
  int LineNumber() const { return lineNumber_; }

  // The next line without its LF, as [first, last). A line that holds a NUL byte, or that runs
  // beyond kMaxDataLineBytes, is no text line: it is reported as soon as it is seen (it counts as
  // a line, and nothing after it is read) and the reading must end there.
  TLineKind NextLine(const char*& first, const char*& last) {
    std::size_t scanned = begin_;
    for (;;) {
      const char* base = buffer_.data();
      const void* nl = std::memchr(base + scanned, '\n', end_ - scanned);
      const std::size_t stop =
          nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - base) : end_;
      if (HoldsNul(begin_, stop)) return Stopped(TLineKind::Binary);
      if (nl != nullptr) {
        first = base + begin_;
        last = static_cast<const char*>(nl);
        begin_ = stop + 1;
        ++lineNumber_;
        return TLineKind::Line;
      }
      scanned = end_;
      if (end_ - begin_ >= kMaxDataLineBytes) return Stopped(TLineKind::TooLong);
      const std::size_t held = end_ - begin_;
      if (!Fill()) {
        if (end_ == begin_) return TLineKind::End;
        if (HoldsNul(begin_, end_)) return Stopped(TLineKind::Binary);
        first = buffer_.data() + begin_;
        last = buffer_.data() + end_;
        begin_ = end_;
        ++lineNumber_;
        return TLineKind::Line;
      }
      scanned = begin_ + held;
    }
  }

  TLineKind SkipLine() {
    const char* a;
    const char* b;
    return NextLine(a, b);
  }

 private:
  bool Fill() {
    if (eof_) return false;
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      bufferOffset_ += static_cast<std::int64_t>(begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (end_ == buffer_.size())
      buffer_.resize(std::min(buffer_.size() * 2, kMaxDataLineBytes + kReadChunk));
    for (;;) {
      const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw EFileIOError("Error reading file " + shownName_);
      if (n == 0) {
        eof_ = true;
        return false;
      }
      // The first NUL byte of the file, looked for once per chunk rather than once per line.
      if (firstNul_ < 0) {
        if (const void* z = std::memchr(buffer_.data() + end_, '\0', static_cast<std::size_t>(n)))
          firstNul_ = bufferOffset_ + (static_cast<const char*>(z) - buffer_.data());
      }
      end_ += static_cast<std::size_t>(n);
      return true;
    }
  }

  // Whether the buffer's bytes [from, to) hold the file's first NUL byte.
  bool HoldsNul(std::size_t from, std::size_t to) const {
    if (firstNul_ < 0) return false;
    const std::int64_t at = firstNul_ - bufferOffset_;
    return at >= static_cast<std::int64_t>(from) && at < static_cast<std::int64_t>(to);
  }

  TLineKind Stopped(TLineKind kind) {
    ++lineNumber_;
    return kind;
  }

  int fd_ = -1;
  std::int64_t size_ = 0;
  std::string shownName_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  std::int64_t bufferOffset_ = 0;
  bool eof_ = false;
  int lineNumber_ = 0;
  std::int64_t firstNul_ = -1;  // file offset of the first NUL byte read, -1 while none
};

[[noreturn]] void FailFormat(bool& error, const std::string& message) {
  error = true;
  throw EFileFormatError(message);
}

const char* const kCarriageReturnLineEnds =
    "the lines end in a carriage return (CR) alone, which does not end a line: save the file "
    "with CR LF or LF line ends";

// The format message of line n with its cause.
std::string LineFormatMessage(std::int64_t line, const std::string& cause) {
  std::string m = "Error in file format (line: " + IntToStr(line) + ")";
  if (!cause.empty()) m += ": " + cause;
  return m;
}

std::string NoTextLineCause(TLineKind kind) {
  return kind == TLineKind::Binary
             ? "the line holds a NUL byte, so the file is no text data file"
             : "the line is longer than 4 MB, so the file is no text data file";
}

// A token of the file for a message: at most 40 characters, control characters shown as '?'.
std::string ShownToken(const char* b, const char* e) {
  std::string t(b, static_cast<std::size_t>(std::min<std::ptrdiff_t>(e - b, 40)));
  for (char& c : t)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return "\"" + Cp1252ToUtf8(t) + (e - b > 40 ? "...\"" : "\"");
}

}  // namespace

bool CheckAsciiFooter(std::int64_t FileSize, std::int64_t Position, std::int32_t MaxFooterBytes) {
  const std::int64_t remainingBlocks = std::max<std::int64_t>(FileSize / 128 - Position / 128, 0);
  return remainingBlocks * 128 <= static_cast<std::int64_t>(MaxFooterBytes);
}

void ReadAsciiSamples(const TSampleReadRequest& Request, TSampleReadResult& Result,
                      std::atomic<double>& Progress, const std::atomic<bool>& Stop) {
  const std::string& FileName = Request.FileName;
  const TDynamicVectorInteger& ChannelNos = Request.ChannelNos;
  const TDynamicVectorString& CalibFunctions = Request.CalibFunctions;
  const std::int32_t HeadLineNo = Request.HeadLineNo;
  const std::int32_t MaxPoints = Request.MaxPoints;
  const TMainSettings& Settings = Request.Settings;
  TDynamicMatrix& Data = Result.Data;
  TDynamicVector& Offset = Result.Offset;
  std::int32_t& N = Result.N;
  bool& Error = Result.Error;
  Error = false;
  const std::size_t rows = ChannelNos.size();
  Offset.resize(rows, 0.0);
  N = 0;
  // The rows keep their capacity from the caller's last read (a kept worker reads file after file).
  Data.resize(rows);
  for (auto& row : Data) row.clear();
  for (const auto c : ChannelNos) {
    if (c < 1) FailFormat(Error, "Error in file format (channel: " + IntToStr(c) + ")");
  }
  if (CalibFunctions.size() < rows) {
    Error = true;
    throw EMarelogError("Error in applying calibration function for channel number " +
                        IntToStr(ChannelNos[CalibFunctions.size()]));
  }
  const std::int32_t M = rows == 0 ? 0 : *std::max_element(ChannelNos.begin(), ChannelNos.end());
  const std::int64_t skipStart = std::max(Request.PointsToSkipStart, 0);
  const std::int64_t skipEnd = std::max(Request.PointsToSkipEnd, 0);
  const std::int64_t skipEvery = std::max(Request.SkipEveryXXPoints, 0);

  const TLocalDataFile local(FileName, true, Settings);
  TSampleFile file(local.LocalFileName(), FileName);
  const double size = file.Size() > 0 ? static_cast<double>(file.Size()) : 1.0;

  // Column values of the line being read; a line counts only when all M columns convert.
  std::vector<double> values(static_cast<std::size_t>(M));

  const std::int64_t headerLines = std::max(HeadLineNo, 0) + skipStart;
  std::int64_t skippedAtStart = 0;
  for (std::int64_t i = 0; i < headerLines; ++i) {
    const TLineKind kind = file.SkipLine();
    if (kind == TLineKind::End) {
      // A header shorter than its line count is a damaged file, not an empty one.
      if (i < HeadLineNo)
        FailFormat(Error, LineFormatMessage(i + 1, "the file ends within its header lines"));
      break;
    }
    if (kind != TLineKind::Line)
      FailFormat(Error, LineFormatMessage(file.LineNumber(), NoTextLineCause(kind)));
    if (i >= std::max(HeadLineNo, 0)) ++skippedAtStart;
  }

  std::int64_t lastSkipped = 0, decimated = 0;
  const char* first = nullptr;
  const char* last = nullptr;
  // A line that is no data line ends the data: as a footer when the rest of the file is short
  // enough, else as a format error with its cause.
  const auto endAtLine = [&](const std::string& cause, bool noFooter) {
    if (noFooter ||
        !CheckAsciiFooter(file.Size(), file.Position(), Settings.ASCIIMaxFooterSizeBytes))
      FailFormat(Error, LineFormatMessage(file.LineNumber(), cause));
  };
  for (;;) {
    if (MaxPoints > 0 && N >= MaxPoints) break;
    if (N == std::numeric_limits<std::int32_t>::max()) {
      Error = true;
      throw EMarelogError("Too many samples in the file " + FileName);
    }
    if (N % 100 == 0) {
      Progress.store(0.9 * static_cast<double>(file.Position()) / size, std::memory_order_relaxed);
    }
    if (Stop.load(std::memory_order_relaxed)) return;
    const TLineKind kind = file.NextLine(first, last);
    if (kind == TLineKind::End) break;
    if (kind != TLineKind::Line) {
      endAtLine(NoTextLineCause(kind), false);
      break;
    }

    // Lines end at CR LF or LF. A file whose lines end in CR alone would be read as one line of
    // all its values, one sample of many channels: it is refused with what it is.
    if (N == 0) {
      const char* cr = static_cast<const char*>(std::memchr(first, '\r', last - first));
      while (cr != nullptr && cr + 1 < last && cr[1] == '\r') ++cr;
      if (cr != nullptr && cr + 1 < last)
        FailFormat(Error, LineFormatMessage(file.LineNumber(), kCarriageReturnLineEnds));
    }
    const char* p = first;
    bool readable = true;
    bool sawNumber = false;
    std::string cause;
    for (std::int32_t c = 0; readable && c < M; ++c) {
      while (p < last && IsSeparator(*p)) ++p;
      if (p == last) {
        readable = false;
        if (sawNumber)
          cause =
              "the line holds " + IntToStr(c) + " values, column " + IntToStr(M) + " is asked for";
        break;
      }
      double& value = values[static_cast<std::size_t>(c)];
      const char* tokenStart = p;
      p = ParseSimpleNumber(tokenStart, last, value);
      if (p == nullptr || (p < last && !IsSeparator(*p))) {
        p = tokenStart;
        while (p < last && !IsSeparator(*p)) ++p;
        if (!ParseNumber(tokenStart, p, value)) {
          readable = false;
          cause = ShownToken(tokenStart, p) + " is not a number";
          break;
        }
      }
      sawNumber = true;
    }
    if (!readable) {
      // A numeric line that lacks a requested column, before any sample was read, is no footer:
      // the file does not have that channel.
      const bool noSuchColumn = N == 0 && sawNumber;
      endAtLine(cause, noSuchColumn);
      break;
    }
    if (N == 0) {
      // Room for as many samples as lines like the first fit into the rest of the file, so that
      // the rows are not copied while they grow; bounded by what the file can hold.
      const std::int64_t lineBytes = std::max<std::int64_t>(last - first + 1, 2 * M);
      std::int64_t estimate = (file.Size() - file.Position()) / lineBytes / (skipEvery + 1) + 2;
      estimate += estimate / 16;
      if (MaxPoints > 0) estimate = std::min<std::int64_t>(estimate, MaxPoints);
      // An odd first line must not make a huge reservation: beyond 1 GiB the rows grow as needed.
      estimate = std::min<std::int64_t>(estimate,
                                        (std::int64_t{1} << 27) / static_cast<std::int64_t>(rows));
      for (auto& row : Data)
        row.reserve(static_cast<std::size_t>(std::max<std::int64_t>(estimate, 256)));
    }
    for (std::size_t r = 0; r < rows; ++r) {
      Data[r].push_back(values[static_cast<std::size_t>(ChannelNos[r] - 1)]);
    }
    ++N;
    lastSkipped = 0;
    TLineKind skipped = TLineKind::Line;
    for (std::int64_t k = 0; k < skipEvery; ++k) {
      skipped = file.SkipLine();
      if (skipped != TLineKind::Line) break;
      ++lastSkipped;
    }
    decimated += lastSkipped;
    if (skipped == TLineKind::End) break;
    if (skipped != TLineKind::Line) {
      endAtLine(NoTextLineCause(skipped), false);
      break;
    }
  }

  const std::int64_t samplesRead = N;
  const std::int64_t endLines = std::max<std::int64_t>(skipEnd - lastSkipped, 0);
  const std::int64_t dropped = (endLines + skipEvery) / (skipEvery + 1);  // rounded up
  const std::int64_t remaining = samplesRead - dropped;
  if (remaining < 1) {
    Error = true;
    const std::int64_t total = skippedAtStart + samplesRead + decimated;
    throw EMarelogError(TotalDataNumberMessage(FileName, total, skipStart + skipEnd));
  }
  N = static_cast<std::int32_t>(remaining);
  for (auto& row : Data) row.resize(static_cast<std::size_t>(N));

  for (std::size_t r = 0; r < rows; ++r) {
    Progress.store(0.9 + 0.1 * static_cast<double>(r) / static_cast<double>(rows),
                   std::memory_order_relaxed);
    if (Stop.load(std::memory_order_relaxed)) return;
    const std::string expression =
        FloatToStrGeneral(Request.Scale) + "*(" + CalibFunctions[r] + ")";
    std::string errorText;
    CalibrateVectorByExpression(expression, Offset[r], Request.SubtractCustomOffset, Data[r],
                                errorText);
    if (!errorText.empty()) {
      Error = true;
      throw EMarelogError("Error in applying calibration function for channel number " +
                          IntToStr(ChannelNos[r]) + "\r\r" + errorText);
    }
    if (Request.RemoveMean) {
      double mean = 0.0;
      const double count = static_cast<double>(N);
      for (const double v : Data[r]) mean += v / count;
      Offset[r] = mean;
      for (double& v : Data[r]) v -= mean;
    }
  }
  Progress.store(1.0, std::memory_order_relaxed);
}

int AsciiTimeDecimals(double SampleFreq) {
  const double step = 1.0 / SampleFreq;
  if (!std::isfinite(step) || !(step > 0.0)) {
    throw EMarelogError("The sample frequency must be greater than 0");
  }
  // 15 significant digits in scientific form: the digits without trailing zeros and the
  // exponent give the plain decimal text's length without building it.
  const std::string s = FloatToStrScientific(step, 14);
  const std::size_t ePos = s.find('e');
  int digits = 0;
  int lastNonZero = 0;
  for (char c : s.substr(0, ePos)) {
    if (c < '0' || c > '9') continue;
    ++digits;
    if (c != '0') lastNonZero = digits;
  }
  const int significant = std::max(lastNonZero, 1);
  const int exponent = std::atoi(s.c_str() + ePos + 1);
  // Digits after the point: significant digits below the units place.
  const int fraction = significant - 1 - exponent;
  const int decimals = fraction > 0 ? fraction : exponent + 1;  // no point: the whole length
  return std::min(decimals, 15);
}

int AsciiValueDecimals(double LargestMagnitude) {
  if (!(LargestMagnitude > 0.0) || !std::isfinite(LargestMagnitude)) return 5;
  const int magnitude = static_cast<int>(std::floor(std::log10(LargestMagnitude)));
  return std::clamp(4 - magnitude, 5, 15);
}

void AppendAsciiValue(std::string& Out, double Value, int Decimals, std::size_t Width) {
  // Formatted into a local buffer: no allocation and no locale per value, so that workers
  // writing at once do not wait for each other.
  char number[64];
  const char* end = FloatToCharsFixed(number, number + sizeof number, Value, Decimals);
  if (end == nullptr) {
    const std::string text = FloatToStrFixed(Value, Decimals);
    if (text.size() < Width) Out.append(Width - text.size(), ' ');
    Out += text;
    return;
  }
  const auto length = static_cast<std::size_t>(end - number);
  if (length < Width) Out.append(Width - length, ' ');
  Out.append(number, length);
}

void WriteAsciiDataFile(const std::string& FileName, double SampleFreq, bool TimeColumn,
                        const TDynamicVectorString& HeaderLines, const TDynamicMatrix& Data,
                        std::atomic<double>& Progress, bool& Error, std::string* Why) {
  Error = false;
  try {
    if (Data.empty()) {
      Error = true;
      return;
    }
    const std::size_t samples = Data[0].size();
    for (const auto& row : Data) {
      if (row.size() < samples) {
        Error = true;
        return;
      }
      for (std::size_t i = 0; i < samples; ++i) {
        if (!std::isfinite(row[i])) {
          Error = true;
          return;
        }
      }
    }
    int decimals = 0;
    const double step = 1.0 / SampleFreq;
    if (TimeColumn) {
      if (!std::isfinite(step) || step <= 0.0) {
        Error = true;
        return;
      }
      decimals = AsciiTimeDecimals(SampleFreq);
    }

    TAtomicFileWriter writer(FileName);
    std::string out;
    out.reserve(1u << 20);
    for (const auto& line : HeaderLines) {
      out += Utf8ToCp1252(line);
      out += "\r\n";
    }
    std::vector<int> places(Data.size(), 5);
    for (std::size_t r = 0; r < Data.size(); ++r) {
      double largest = 0.0;
      for (std::size_t i = 0; i < samples; ++i) largest = std::max(largest, std::fabs(Data[r][i]));
      places[r] = AsciiValueDecimals(largest);
    }
    for (std::size_t i = 0; i < samples; ++i) {
      for (std::size_t r = 0; r < Data.size(); ++r) {
        if (r == 0 && TimeColumn) {
          AppendAsciiValue(out, static_cast<double>(i + 1) / SampleFreq, decimals, 10);
          out += '\t';
        }
        AppendAsciiValue(out, Data[r][i], places[r], 8);
        out += (r + 1 == Data.size()) ? "\r\n" : "\t";
      }
      if (out.size() >= (1u << 20) - 4096) {
        writer.Write(out);
        out.clear();
      }
      Progress.store(static_cast<double>(i + 1) / static_cast<double>(samples),
                     std::memory_order_relaxed);
    }
    writer.Write(out);
    writer.Commit();
  } catch (const std::exception& e) {
    Error = true;
    if (Why) *Why = e.what();
  } catch (...) {
    Error = true;
  }
}
