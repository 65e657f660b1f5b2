/*
 * Works out from the leading lines of a text data file how long its header is, how many channels
 * follow, the sampling frequency and, where the layout holds them, the settings of the channels;
 * it also composes the header lines of the Marelog layout. Files without labels go through
 * NumericRunScan, which looks for ten lines in a row with equally many numbers, and two readers
 * interpret that result differently. Labelled layouts are read strictly forward through one
 * TAsciiLineReader, so the order of the read calls is the format itself. Results go into reference
 * parameters as they are found, so some may already be set when an exception leaves a reader.
 * ReadMarelogHeader and MakeMarelogHeaderLines share labels and character positions and have to
 * change together.
 */
#include "datafiles/ascii_header.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "datafiles/ascii_line_reader.h"
#include "datafiles/test_description.h"
#include "datafiles/zip_members.h"
#include "types/date_time.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"
#include "types/text_codec.h"

// ReadMarelogHeader compares whole lines with this, so the 27 dashes under a column heading do not
// end the header.
const std::string kMarelogAsciiClosingLine(58, '-');
// 14 characters of text and 44 dashes give the same width of 58 as the ASCII closing line.
const std::string kMarelogBinaryClosingLine = "Digital Signal" + std::string(44, '-');

namespace {

// NumericRunScan does not parse a longer token; its line counts as header text.
constexpr std::size_t kMaxTokenChars = 64;
// More zero offsets than this in a first-generation header is no header.
constexpr std::size_t kMaxMarelog1Channels = kMaxDataFileChannels;
// Goes into the first header line only. ReadMarelogHeader skips that line unread, so a new number
// here does not affect reading.
constexpr const char* kProgramVersion = "3.863";

[[noreturn]] void FailLine(int line) {
  throw EFileFormatError("Error in file format (line: " + std::to_string(line) + ")");
}

// A decimal number: optional sign, digits and/or a fraction after '.', optional exponent.
bool ParseDecimal(std::string_view token, double& value) {
  if (token.empty()) return false;
  std::size_t s = 0;
  if (token[0] == '+' || token[0] == '-') s = 1;
  // After the sign only a digit or '.' may follow. This keeps out "inf" and "nan", which
  // from_chars would accept, as well as a lone sign and "+-5".
  if (s == token.size() || !((token[s] >= '0' && token[s] <= '9') || token[s] == '.')) {
    return false;
  }
  // from_chars takes a leading '-' but not a '+', so the plus is stepped over.
  const char* b = token.data() + (token[0] == '+' ? 1 : 0);
  const char* e = token.data() + token.size();
  const auto r = std::from_chars(b, e, value, std::chars_format::general);
  // The whole token has to be used up: "12abc" or "1,5" is no number here.
  if (r.ptr != e) return false;
  // from_chars gives the same code for overflow and underflow and leaves value untouched, so a
  // second conversion supplies the number. Only a finite result is accepted.
  if (r.ec == std::errc::result_out_of_range) {
    const auto v = TryStrToFloat(token);
    if (!v || !std::isfinite(*v)) return false;
    value = *v;
    return true;
  }
  return r.ec == std::errc() && std::isfinite(value);
}

// The rest of the line from a position counted from 1, as header columns are; empty when the line
// is shorter. A position of 0 would wrap around and also give an empty string.
std::string From(const std::string& line, std::size_t position) {
  return position - 1 < line.size() ? line.substr(position - 1) : std::string();
}

// FirstWord cuts the text in place before the conversion, so that a unit behind the number, as in
// "0.5 V", does not reach HeaderNumber.
double FirstWordNumber(const std::string& line, std::size_t position) {
  std::string text = From(line, position);
  FirstWord(text);
  return HeaderNumber(text);
}

// "X" is the calibration that returns the raw value unchanged; it stays when the header gives no
// calibration for the channel.
ChannelRecord DefaultChannel(std::int32_t number) {
  ChannelRecord c;
  c.ChannelNo = number;
  c.CalibFunction = "X";
  return c;
}

// Numbers read one after another across line ends, as the first-generation header holds them.
class TTokenStream {
 public:
  explicit TTokenStream(TAsciiLineReader& reader) : reader_(reader) {}
  // The next token (a run of characters above the blank); false at the end of the file.
  bool Next(std::string& token) {
    // Blank lines are passed over here: the loop goes on reading until a line has a character
    // above the blank.
    for (int guard = 0;; ++guard) {
      while (pos_ < line_.size() && static_cast<unsigned char>(line_[pos_]) <= ' ') ++pos_;
      if (pos_ < line_.size()) break;
      if (!reader_.ReadLine(line_)) return false;
      pos_ = 0;
    }
    const std::size_t start = pos_;
    while (pos_ < line_.size() && static_cast<unsigned char>(line_[pos_]) > ' ') ++pos_;
    token = line_.substr(start, pos_ - start);
    return true;
  }
  // Drops the buffered text, so the next token comes from a fresh line. Call it before reading
  // from the shared reader directly, or the stream would still hold tokens of an earlier line.
  void SkipRestOfLine() { pos_ = line_.size(); }
  int Line() const { return reader_.LineNumber(); }

 private:
  TAsciiLineReader& reader_;
  std::string line_;
  std::size_t pos_ = 0;
};

double RequiredNumber(TTokenStream& tokens) {
  std::string token;
  double value = 0.0;
  // At the end of the file the missing line is reported, one past the last line read; a token that
  // is no number is reported at its own line.
  if (!tokens.Next(token)) FailLine(tokens.Line() + 1);
  if (!ParseDecimal(token, value)) FailLine(tokens.Line());
  return value;
}

const char* EnglishDayName(TDateTime t) {
  static const char* const kDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                      "Friday", "Saturday", "Sunday"};
  // Day 0 (1899-12-30) was a Saturday, ISO day 6.
  const std::int64_t day = TruncToInt64(std::floor(t));
  // Day 0 gives 5, Saturday. The second "+ 7" is for days before 1899-12-30, where % yields a
  // negative remainder: day -6 gives -1, then 6, Sunday.
  const std::int64_t iso = ((day + 5) % 7 + 7) % 7;  // 0 = Monday
  return kDays[iso];
}

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

// Reads lines until ten in a row hold the same number of numbers, j being the length of the
// current run. A line that breaks the run sets LastBreakLine, so when a run is found that is the
// number of lines before it. Every value refers to the latest run or line, not to the first one
// tried.
TNumericRunScan NumericRunScan(const std::string& LocalFileName, bool CommaIsSeparator,
                               std::int32_t MaxHeadLines) {
  TNumericRunScan scan;
  TAsciiLineReader reader(LocalFileName);
  // A header of MaxHeadLines lines, one frequency line and ten data lines still fit. The sum is
  // formed in 64 bits so that the largest setting does not overflow.
  const std::int64_t limit = static_cast<std::int64_t>(std::max(MaxHeadLines, 0)) + 11;
  std::int64_t i = 0;
  int j = 0;
  int previousCount = 0;
  std::string line;
  while (i < limit && j < 10) {
    if (!reader.ReadLine(line)) break;
    ++i;
    const bool runStart = j == 0;
    // A candidate for a frequency line starts a run and repeats one positive number in all its
    // columns, such as "50 50 50".
    bool candidate = runStart;
    bool bad = false;
    int k = 0;
    double first = 0.0, previous = 0.0;
    std::size_t p = 0;
    auto isSeparator = [CommaIsSeparator](char c) {
      return static_cast<unsigned char>(c) <= ' ' || (CommaIsSeparator && c == ',');
    };
    for (;;) {
      while (p < line.size() && isSeparator(line[p])) ++p;
      if (p == line.size()) break;
      const std::size_t start = p;
      while (p < line.size() && !isSeparator(line[p])) ++p;
      double v = 0.0;
      if (p - start > kMaxTokenChars ||
          !ParseDecimal(std::string_view(line).substr(start, p - start), v)) {
        // One token that is no number makes the whole line header text; the rest of it need not be
        // looked at.
        bad = true;
        candidate = false;
        break;
      }
      ++k;
      if (k == 1) first = v;
      if (v <= 0.0 || (k > 1 && v != previous)) candidate = false;
      previous = v;
    }
    // A single column has no repetition to go by, so the number must have at most one decimal:
    // 12.5 gives 125 and stays, 12.34 gives 123.4 and is refused.
    if (candidate && k == 1) {
      const double tenth = 10.0 * first;
      if (tenth - std::trunc(tenth) > 0.0) candidate = false;
    }
    // Overwritten whenever a run starts anew, so after the scan it is the first number of the line
    // that began the latest run.
    if (runStart && k >= 1) {
      scan.SampleFreq = first;
      scan.SampleFreqSeen = true;
    }
    if (bad || k == 0 || (j > 0 && k != previousCount)) {
      j = 0;
      scan.LastBreakLine = static_cast<std::int32_t>(i);
      scan.FirstValues.clear();
    } else {
      if (j == 0) {
        scan.FirstValues.clear();
        scan.SampleFreqCandidate = candidate;
      }
      ++j;
      // One entry per line of the run, so a found run leaves exactly ten values.
      scan.FirstValues.push_back(first);
    }
    previousCount = k;
    scan.LastCount = k;
  }
  // False when the file or the line limit ended the scan before ten matching lines were seen.
  scan.RunFound = j >= 10;
  scan.EndsAfterRun = reader.Eof();
  return scan;
}

// Takes the numeric run as the data and decides from its first column whether that is time.
// TotalChanNo counts the time column too. Commas separate numbers here, unlike in
// ReadAsciiWithSampleFreqHeader.
void ReadAsciiStandardHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                             std::int32_t& HeadLineNo, std::int32_t& TotalChanNo,
                             double& SampleFreq, ChannelArray& Channel, bool& FirstColumnTime,
                             const TMainSettings& Settings) {
  const TLocalDataFile local(FileName, false, Settings);
  ExtendedFileFormatInfo = "ASCII Standard";
  FirstColumnTime = false;
  Channel.clear();
  const TNumericRunScan scan =
      NumericRunScan(local.LocalFileName(), true, Settings.ASCIIMaxHeadLines);
  HeadLineNo = scan.LastBreakLine;
  TotalChanNo = scan.LastCount;
  // SampleFreq keeps the caller's value here, and the ten entries used below exist only when a run
  // was found.
  if (!scan.RunFound) return;
  const TDynamicVector& t = scan.FirstValues;
  const double dt = t[1] - t[0];
  bool time = dt > 0.0;
  // Time must rise in equal steps. The tolerance grows with the time itself, since printed times
  // carry a limited number of digits: with steps of 0.01 s it is 1e-4 s at 100 s. The last index
  // used is p + 1 = 9.
  for (int p = 1; time && p <= 8; ++p) {
    if (t[p] < 0.0 || std::fabs(t[p + 1] - t[p] - dt) > 1e-6 * std::max(t[p], dt)) time = false;
  }
  // A step so small that its frequency is no finite number is no sampling interval.
  if (time && !std::isfinite(1.0 / dt)) time = false;
  FirstColumnTime = time;
  // Steps of 0.01 s give 100 Hz; 0 tells that the file does not show its frequency.
  SampleFreq = time ? 1.0 / dt : 0.0;
}

void ReadAsciiWithSampleFreqHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                                   std::int32_t& HeadLineNo, std::int32_t& TotalChanNo,
                                   double& SampleFreq, ChannelArray& Channel, bool& FirstColumnTime,
                                   const TMainSettings& Settings) {
  const TLocalDataFile local(FileName, false, Settings);
  ExtendedFileFormatInfo = "ASCII with sample freq.";
  FirstColumnTime = false;
  Channel.clear();
  const TNumericRunScan scan =
      NumericRunScan(local.LocalFileName(), false, Settings.ASCIIMaxHeadLines);
  if (scan.SampleFreqSeen) SampleFreq = scan.SampleFreq;
  // The added line is the frequency line, which belongs to the header although it is numeric.
  HeadLineNo = scan.LastBreakLine + 1;
  TotalChanNo = scan.LastCount;
}

// Searches for its markers in file order: the channel count, the column title four lines below it,
// the "dt =" line, then the empty line that ends the header. If a marker is absent the function
// returns with what it has, and HeadLineNo then counts all lines up to the end of the file.
// Channel is left as the caller passed it.
void ReadCatmanAsciiHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                           std::int32_t& HeadLineNo, std::int32_t& TotalChanNo, double& SampleFreq,
                           ChannelArray& /*Channel*/, bool& FirstColumnTime,
                           const TMainSettings& Settings) {
  const TLocalDataFile local(FileName, false, Settings);
  TAsciiLineReader reader(local.LocalFileName());
  ExtendedFileFormatInfo = "ASCII Catman";
  HeadLineNo = 0;
  std::string line;
  std::size_t at = std::string::npos;
  while (reader.ReadLine(line)) {
    ++HeadLineNo;
    at = line.find("CHANNELS:");
    if (at != std::string::npos) break;
  }
  if (at == std::string::npos) return;
  // 9 is the length of "CHANNELS:".
  const auto count = TryStrToInt(line.substr(at + 9));
  // Every channel takes at least one character and a separator on each data line: a count the
  // file cannot hold is no channel count.
  if (!count || *count < 0 || *count > kMaxDataFileChannels || *count > reader.FileSize() / 2) {
    FailLine(reader.LineNumber());
  }
  TotalChanNo = *count;

  for (int s = 0; s < 3; ++s) reader.SkipLine();
  reader.ReadLine(line);
  // Three skipped lines and the title line just read.
  HeadLineNo += 4;
  FirstColumnTime = line.compare(0, 9, "Time Mgc+") == 0;

  bool found = false;
  while (reader.ReadLine(line)) {
    ++HeadLineNo;
    if (line.compare(0, 4, "dt =") == 0) {
      found = true;
      break;
    }
  }
  if (!found) return;
  const std::size_t ms = line.find(" ms");
  // In "dt = 20 ms" the unit is found at 7, so the text is the three characters from 4, " 20", and
  // the frequency 50 Hz. The test ms < 4 keeps the length from wrapping around.
  const std::string text =
      ms == std::string::npos || ms < 4 ? std::string() : line.substr(4, ms - 4);
  const auto interval = TryStrToFloat(text);
  if (!interval || !std::isfinite(*interval) || *interval <= 0.0) FailLine(reader.LineNumber());
  SampleFreq = 1000.0 / *interval;
  // A positive interval can still be so small that the division overflows.
  if (!std::isfinite(SampleFreq)) FailLine(reader.LineNumber());

  while (reader.ReadLine(line)) {
    ++HeadLineNo;
    // The empty line is counted as part of the header.
    if (line.empty()) break;
  }
}

void ReadMarelog1AsciiHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                             std::int32_t& HeadLineNo, std::int32_t& TotalChanNo,
                             double& SampleFreq, ChannelArray& Channel, bool& FirstColumnTime,
                             const TMainSettings& Settings) {
  const TLocalDataFile local(FileName, false, Settings);
  TAsciiLineReader reader(local.LocalFileName());
  ExtendedFileFormatInfo = "ASCII Marelog1";
  FirstColumnTime = false;
  // Three skipped lines, the frequency line, another skipped line, and one line each for offsets
  // and factors.
  HeadLineNo = 7;
  for (int s = 0; s < 3; ++s) {
    if (!reader.SkipLine()) FailLine(reader.LineNumber() + 1);
  }
  TTokenStream tokens(reader);
  SampleFreq = RequiredNumber(tokens);
  // Leaves the stream with no unread text, so the SkipLine below, made on the reader itself, takes
  // the line after the frequency.
  tokens.SkipRestOfLine();
  if (!reader.SkipLine()) FailLine(reader.LineNumber() + 1);

  ChannelArray channels;
  std::string token;
  for (;;) {
    if (!tokens.Next(token)) FailLine(tokens.Line() + 1);
    double offset = 0.0;
    if (!ParseDecimal(token, offset)) break;
    if (channels.size() >= kMaxMarelog1Channels) FailLine(tokens.Line());
    ChannelRecord c;
    c.ChannelNo = static_cast<std::int32_t>(channels.size()) + 1;
    c.ZeroVolt = offset;
    channels.push_back(c);
  }
  tokens.SkipRestOfLine();
  // A factor of 2.5 becomes the function "2.5*X"; a missing or unreadable factor fails.
  for (auto& c : channels) c.CalibFunction = FloatToStrGeneral(RequiredNumber(tokens)) + "*X";
  Channel = std::move(channels);
  TotalChanNo = static_cast<std::int32_t>(Channel.size());
}

void ReadMarelogHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                       std::string& SampleTimeStr, std::int32_t& HeadLineNo,
                       std::int32_t& TotalChanNo, std::int32_t& Spectrum,
                       std::int32_t& SpreadingDist, std::int32_t& GammaDataType, double& SampleFreq,
                       double& Gamma, double& WaveHeight, double& WavePeriod, double& Direction,
                       double& Spreading, double& WaterDepth, double& WaterDepthRef, double& WAF,
                       double& LengthScale, std::string& ProjectTitle, std::string& TestDescription,
                       ChannelArray& Channel, bool& FirstColumnTime,
                       const TMainSettings& Settings) {
  const TLocalDataFile local(FileName, false, Settings);
  TAsciiLineReader reader(local.LocalFileName());
  std::string line;
  reader.SkipLine();
  SampleTimeStr.clear();
  if (reader.ReadLine(line)) {
    const std::size_t the = line.find(" the ");
    // The fixed opening is 23 characters long, so " the " must come after it. What follows is kept
    // as text, for example "05.03.2020 at 10:00:00".
    if (the != std::string::npos && the + 1 > 23 &&
        line.compare(0, 23, "The data is sampled on ") == 0) {
      SampleTimeStr = Cp1252ToUtf8(line.substr(the + 5));
    }
  }
  bool calibrationLines = false;
  if (reader.ReadLine(line)) {
    // Only with this note on the third line are coefficient, function and offset lines evaluated;
    // otherwise the channels keep the defaults of DefaultChannel.
    calibrationLines =
        line.find("(CALIBRATION COEFFICIENT AND OFFSET ARE NOT INCLUDED)") != std::string::npos;
  }
  HeadLineNo = 3;
  TTestDescriptionBlock block;
  block.LineCount = HeadLineNo;
  // The only value handed in by the caller; keep() overwrites the others with the block's contents
  // even if the header does not mention them.
  block.GammaDataType = GammaDataType;
  // What was read before a bad value stays set, as the header's values.
  const auto keep = [&] {
    HeadLineNo = block.LineCount;
    Spectrum = block.Spectrum;
    SpreadingDist = block.SpreadingDist;
    GammaDataType = block.GammaDataType;
    SampleFreq = block.SampleFreq;
    Gamma = block.Gamma;
    WaveHeight = block.WaveHeight;
    WavePeriod = block.WavePeriod;
    Direction = block.Direction;
    Spreading = block.Spreading;
    WaterDepth = block.WaterDepth;
    WaterDepthRef = block.WaterDepthRef;
    WAF = block.WAF;
    LengthScale = block.LengthScale;
    ProjectTitle = block.ProjectTitle;
    TestDescription = block.TestDescription;
  };
  try {
    ReadTestDescriptionBlock(reader, block);
  } catch (...) {
    keep();
    throw;
  }
  keep();
  FirstColumnTime = false;
  ChannelArray channels;
  bool closed = false;
  std::string kind;
  // The test description ends after the first "COLUMN " line; channel 1's section follows it,
  // and every later section follows the "COLUMN " line that ended the one before.
  bool more = StartsWith(reader.LastLine(), "COLUMN ");
  if (more && reader.LastLine() == "COLUMN 1 IS TIME") FirstColumnTime = true;
  while (more) {
    // Numbered by position in the array, not by the number in the "COLUMN " line.
    ChannelRecord c = DefaultChannel(static_cast<std::int32_t>(channels.size()) + 1);
    // The section after "COLUMN 1 IS TIME" makes a channel of its own, so later channels line up
    // with the columns of the file.
    if (FirstColumnTime && channels.empty()) c.ChannelName = "Time";
    more = false;
    while (reader.ReadLine(line)) {
      ++HeadLineNo;
      if (StartsWith(line, "COLUMN ")) {
        more = true;
        break;
      }
      if (line == kMarelogAsciiClosingLine || line == kMarelogBinaryClosingLine) {
        closed = true;
        kind = line == kMarelogAsciiClosingLine ? "Marelog3 ASCII" : "Marelog3 Binary";
        break;
      }
      if (StartsWith(line, "Channel Description:")) {
        c.ChannelName = Cp1252ToUtf8(From(line, 22));
      } else if (StartsWith(line, "Position (X-Coord.):")) {
        c.XCoord = FirstWordNumber(line, 21);
      } else if (StartsWith(line, "Position (Y-Coord.):")) {
        c.YCoord = FirstWordNumber(line, 21);
      } else if (StartsWith(line, "Position (Z-Coord.):")) {
        c.ZCoord = FirstWordNumber(line, 21);
      } else if (calibrationLines && StartsWith(line, "Calibration Coefficient:")) {
        // The factor stands between character 26 and the 10-character unit at the end.
        const std::size_t endAt = line.size() >= 10 ? line.size() - 10 : 0;
        // Offset 25 is character 26. A line of 40 characters gives endAt 30 and a factor of 5
        // characters; the comparison keeps the unsigned difference from wrapping around.
        const std::string factor = endAt > 25 ? line.substr(25, endAt - 25) : std::string();
        c.CalibFunction = Cp1252ToUtf8(factor) + "*X";
      } else if (calibrationLines && StartsWith(line, "Calibration Function:")) {
        c.CalibFunction = Cp1252ToUtf8(From(line, 23));
      } else if (calibrationLines && StartsWith(line, "Offset:")) {
        c.ZeroVolt = FirstWordNumber(line, 8);
      }
    }
    // Reached however the section ended, so the last channel is stored even if the file stops
    // without a closing line.
    channels.push_back(std::move(c));
  }
  Channel = std::move(channels);
  TotalChanNo = static_cast<std::int32_t>(Channel.size());
  // The closing line alone tells ASCII from binary data; without one the caller's text stays.
  if (closed) ExtendedFileFormatInfo = kind;
}

void ReadMarelogHeader(const std::string& FileName, TDataFileTestParameters& P,
                       std::int32_t& GammaDataType, const TMainSettings& Settings) {
  // The fields of P are bound directly as outputs, so P keeps what was read before an exception.
  ReadMarelogHeader(FileName, P.ExtendedFileFormatInfo, P.SampleTimeStr, P.HeadLineNo,
                    P.TotalChanNo, P.TestSpecPar.Spectrum, P.SpreadingDist, GammaDataType,
                    P.SampleFreq, P.TestSpecPar.Gamma, P.TestSpecPar.WaveHeight,
                    P.TestSpecPar.WavePeriod, P.Direction, P.Spreading, P.TestSpecPar.WaterDepth,
                    P.WaterDepthRef, P.WAF, P.LengthScale, P.ProjectTitle, P.TestDescription,
                    P.Channel, P.FirstColumnTime, Settings);
}

// Builds the header in the order ReadMarelogHeader expects. The first three lines have fixed
// places, and the description lines come fourth.
void MakeMarelogHeaderLines(const std::string& Word, double SampleFreq,
                            std::int32_t NumberOfSamples, bool FirstColumnTime,
                            const TDynamicVectorString& TestDescriptionLines,
                            const ChannelArray& Channel, TDynamicVectorString& Lines) {
  Lines.clear();
  Lines.push_back(std::string("Marelog ") + kProgramVersion);
  const TDateTime now = NowLocal();
  const TDateTimeParts p = DecodeDateTime(now);
  const std::string date =
      TwoDigits(p.Day) + "." + TwoDigits(p.Month) + "." + std::to_string(p.Year);
  const std::string time =
      TwoDigits(p.Hour) + ":" + TwoDigits(p.Minute) + ":" + TwoDigits(p.Second);
  // ReadMarelogHeader recovers the date only if Word is "sampled".
  Lines.push_back("The data is " + Word + " on " + EnglishDayName(now) + " the " + date + " at " +
                  time);
  Lines.push_back("Measures in raw values (CALIBRATION COEFFICIENT AND OFFSET ARE NOT INCLUDED)");
  for (const auto& line : TestDescriptionLines) Lines.push_back(line);
  Lines.push_back("Sample frequency: " + FloatToStrGeneral(SampleFreq) + " Hz");
  // 2500 samples at 100 Hz give 25 s.
  Lines.push_back("Sample duration: " +
                  FloatToStrGeneral(static_cast<double>(NumberOfSamples) / SampleFreq) + " s");
  if (FirstColumnTime) {
    Lines.emplace_back();
    Lines.push_back("COLUMN 1 IS TIME");
  }
  for (std::size_t j = 0; j < Channel.size(); ++j) {
    const ChannelRecord& c = Channel[j];
    Lines.emplace_back();
    // Channel holds no entry for time here, so with a time column the first channel is "COLUMN
    // 2:".
    Lines.push_back("COLUMN " + std::to_string(j + (FirstColumnTime ? 2 : 1)) + ":");
    Lines.push_back(std::string(27, '-'));
    // Label and single blank fix where the reader cuts: the name starts at character 22, the
    // calibration function at 23.
    Lines.push_back("Channel Description: " + c.ChannelName);
    Lines.push_back("Calibration Function: " + c.CalibFunction);
    Lines.push_back("Offset: " + FloatToStrGeneral(c.ZeroVolt) + " V");
    Lines.push_back("Position (X-Coord.): " + FloatToStrGeneral(c.XCoord) + " m");
    Lines.push_back("Position (Y-Coord.): " + FloatToStrGeneral(c.YCoord) + " m");
  }
  Lines.emplace_back();
  Lines.emplace_back();
  Lines.push_back(kMarelogAsciiClosingLine);
}
