/*
 * Reads and writes the text header of a KVX/DTX data set. Reading loads the whole header into
 * memory and offers each line first to the keyword rules and then to the channel test; a channel
 * line starts a block that is read by characters and tokens from the same text position. Values go
 * straight into the caller's variables, so what was read before an exception stays there. The
 * sampling frequency has to come before a block with its own storage rate, because the skip count
 * needs both. Writing checks its input, builds the whole text and then replaces the file.
 */
#include "datafiles/kvx_header.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include "datafiles/binary_file_stream.h"
#include "datafiles/zip_members.h"
#include "types/atomic_file.h"
#include "types/date_time.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/rounding.h"
#include "types/spectrum_names.h"
#include "types/text_codec.h"

namespace {

// A header larger than this is no KVX header.
constexpr std::int64_t kMaxHeaderBytes = 64LL << 20;

// Does not return, so a caller can test an optional, call this on failure and dereference the
// optional on the next line.
[[noreturn]] void FailFormat(const std::string& what) {
  throw EFileFormatError("Error in file format (" + what + ")");
}

// Works on ASCII letters by their codes and so does not depend on the locale; a Windows-1252
// umlaut byte matches only itself.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
bool IsAlnumAscii(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// 1-based position of Key at the start of Line (after blanks and tabs), ignoring case and
// followed by no letter or digit; 0 when it is not there.
std::size_t FindKeyAtStart(const std::string& Line, const std::string& Key) {
  // An empty key stands for an unused alternative and must not match; it would also make the
  // Key.back() below invalid.
  if (Key.empty()) return 0;
  std::size_t i = 0;
  while (i < Line.size() && IsBlankOrTab(Line[i])) ++i;
  // Keeps Line[i + k] inside the line. i is at most Line.size(), so the difference cannot wrap.
  if (Line.size() - i < Key.size()) return 0;
  for (std::size_t k = 0; k < Key.size(); ++k) {
    if (LowerAscii(Line[i + k]) != LowerAscii(Key[k])) return 0;
  }
  const std::size_t after = i + Key.size();
  // Refuses a key that runs on into a longer word, as in "Sampling Frequencyx". A key ending in a
  // sign, such as "Water depth (reference)", is exempt from this test.
  if (after < Line.size() && IsAlnumAscii(Line[after]) && IsAlnumAscii(Key.back())) return 0;
  return i + 1;
}

// Case-insensitive plain search; 1-based position or 0.
std::size_t FindNoCase(const std::string& Line, const std::string& Key) {
  if (Key.empty() || Line.size() < Key.size()) return 0;
  for (std::size_t i = 0; i + Key.size() <= Line.size(); ++i) {
    std::size_t k = 0;
    while (k < Key.size() && LowerAscii(Line[i + k]) == LowerAscii(Key[k])) ++k;
    if (k == Key.size()) return i + 1;
  }
  return 0;
}

std::string DropFirst(const std::string& s, std::size_t n) {
  return n >= s.size() ? std::string() : s.substr(n);
}
// Without a ']' the text comes back whole, so a numeric line may leave out its unit. The cut is at
// the first ']' wherever it stands, which is why the free texts go through textValue instead.
std::string DropThroughBracket(const std::string& s) {
  const std::size_t b = s.find(']');
  return b == std::string::npos ? s : s.substr(b + 1);
}
std::string DropLeadingBlanksTabsColons(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == ':')) ++i;
  return s.substr(i);
}
// Cuts off a unit or remark behind a value: "25.5 Hz" becomes "25.5". A tab does not end the
// value.
std::string BeforeFirstBlank(const std::string& s) {
  const std::size_t b = s.find(' ');
  return b == std::string::npos ? s : s.substr(0, b);
}
// The value part of a rule: first n characters dropped, up to the first ']', blanks and colons.
std::string ValueText(const std::string& line, std::size_t n) {
  // The bracket goes first because blanks and colons can follow it: " [-]: JS-Wind" becomes ":
  // JS-Wind" and then "JS-Wind".
  return DropLeadingBlanksTabsColons(DropThroughBracket(DropFirst(line, n)));
}

// The header held in memory with the reading positions of the line loop and of the channel
// blocks, which read characters and numbers across line ends as a text file does.
class THeaderText {
 public:
  explicit THeaderText(std::string bytes) : bytes_(std::move(bytes)) {}
  bool AtEnd() const { return pos_ >= bytes_.size(); }
  // The next line without its line end (CR LF or LF); false at the end.
  bool ReadLine(std::string& line) {
    line.clear();
    if (AtEnd()) return false;
    // pos_ ends just behind the LF, so a final LF does not produce one more empty line, while an
    // empty line inside the text returns true with an empty string.
    const std::size_t lf = bytes_.find('\n', pos_);
    const std::size_t end = lf == std::string::npos ? bytes_.size() : lf;
    line.assign(bytes_, pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos_ = lf == std::string::npos ? bytes_.size() : lf + 1;
    return true;
  }
  bool ReadChar(char& c) {
    if (AtEnd()) return false;
    c = bytes_[pos_++];
    return true;
  }
  // Blanks, tabs and line ends skipped, then the characters up to the next of them.
  bool ReadToken(std::string& token) {
    // pos_ stops on the separator without consuming it. After the last token of a line the line
    // end is therefore still ahead, and the block reader has to call SkipToNextLine before it
    // reads the channel name.
    token.clear();
    while (!AtEnd() && IsSpace(bytes_[pos_])) ++pos_;
    while (!AtEnd() && !IsSpace(bytes_[pos_])) token += bytes_[pos_++];
    return !token.empty();
  }
  void SkipToNextLine() {
    const std::size_t lf = bytes_.find('\n', pos_);
    pos_ = lf == std::string::npos ? bytes_.size() : lf + 1;
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  std::string bytes_;
  std::size_t pos_ = 0;
};

std::string LoadHeader(const std::string& LocalName) {
  TBinaryFileReader file(LocalName);
  // Checked before the buffer is allocated, so a wrongly chosen huge file costs no memory.
  if (file.Size() > kMaxHeaderBytes) FailFormat("header larger than 64 MB");
  std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
  // Cuts the string to the count that Read returned, so that no filler zeros are parsed as text.
  bytes.resize(file.Read(bytes.data(), bytes.size()));
  return bytes;
}

// References to the caller's variables, filled by position in ReadKVXHeader. Many neighbours share
// a type, so a member moved here must move in that initializer too; two swapped doubles would
// still compile.
struct THeaderOutputs {
  std::string& SampleTimeStr;
  std::int32_t& TotalChanNo;
  std::int32_t& Spectrum;
  std::int32_t& SpreadingDist;
  std::int32_t& GammaDataType;
  double& SampleFreq;
  double& Gamma;
  double& WaveHeight;
  double& WavePeriod;
  double& Direction;
  double& Spreading;
  double& WaterDepth;
  double& WaterDepthRef;
  double& WAF;
  double& LengthScale;
  std::string& ProjectTitle;
  std::string& TestDescription;
  ChannelArray& Channel;
};

// Keyword lines, tried in order; true when one took the line.
bool ReadKeywordLine(const std::string& line, THeaderOutputs& o) {
  bool found = false;
  ReadKVXKeywordValue(line, "Frequenz", "Sampling Frequency", "", o.SampleFreq, found);
  if (found) return true;
  // Has to be tried before the plain "Water depth", which is followed by a blank here and would
  // take this line as well, storing the value in WaterDepth.
  ReadKVXKeywordValue(line, "Water depth (reference)", "", "", o.WaterDepthRef, found);
  if (found) return true;
  ReadKVXKeywordValue(line, "Wasserstand", "Water Level", "Water depth", o.WaterDepth, found);
  if (found) return true;
  ReadKVXKeywordValue(line, "Wellenhoehe", "Wave Height", "", o.WaveHeight, found);
  if (found) return true;
  ReadKVXKeywordValue(line, "Wellenperiode", "Wave Period", "", o.WavePeriod, found);
  if (found) return true;
  // The label tells what kind of value Gamma holds, and its index in this array becomes
  // GammaDataType: "Swell sigma" gives 1. Reordering the array changes the meaning of the result.
  const char* gammaKeys[] = {"Peak enhancement factor", "Swell sigma", "TopHat bandwidth"};
  for (int k = 0; k < 3; ++k) {
    ReadKVXKeywordValue(line, gammaKeys[k], "", "", o.Gamma, found);
    if (found) {
      o.GammaDataType = k;
      return true;
    }
  }
  ReadKVXKeywordValue(line, "Direction", "", "", o.Direction, found);
  if (found) return true;
  ReadKVXKeywordValue(line, "Model scale", "", "", o.LengthScale, found);
  if (found) return true;

  std::size_t p = FindKeyAtStart(line, "Wellentyp");
  if (p == 0) p = FindKeyAtStart(line, "Wave Type");
  if (p > 0) {
    // p characters cover just the leading blanks and the first letter of the label; the rest of
    // the label goes with the text up to ']'.
    const std::string name = BeforeFirstBlank(ValueText(line, p));
    for (std::size_t i = 0; i < SpectrumNames.size(); ++i) {
      // Compares the start only, so the name in the file may go on behind the known one. The first
      // match in list order wins. An unknown name leaves Spectrum unchanged, yet the line counts
      // as taken.
      if (name.compare(0, SpectrumNames[i].size(), SpectrumNames[i]) == 0) {
        o.Spectrum = static_cast<std::int32_t>(i);
        break;
      }
    }
    return true;
  }
  if ((p = FindKeyAtStart(line, "Spectrum")) > 0) {
    const std::string name = BeforeFirstBlank(ValueText(line, p));
    for (std::size_t i = 0; i < SpectrumShortNames.size(); ++i) {
      // The "Spectrum" line uses the short names and needs an exact match, including case.
      if (name == SpectrumShortNames[i]) {
        o.Spectrum = static_cast<std::int32_t>(i);
        break;
      }
    }
    return true;
  }
  if ((p = FindKeyAtStart(line, "Spreading")) > 0) {
    const std::string text = ValueText(line, p);
    // Runs from the last name down, so where the text contains several names the higher index
    // wins. i is signed because the loop ends at -1.
    for (int i = static_cast<int>(SpreadingFunctionNames.size()) - 1; i >= 0; --i) {
      if (text.find(SpreadingFunctionNames[static_cast<std::size_t>(i)]) != std::string::npos) {
        o.SpreadingDist = i;
        break;
      }
    }
    // For index 0, as with "None", no number is expected and converting the text would raise an
    // error. With an unknown name the index is still -1 and the text is converted.
    if (o.SpreadingDist != 0) o.Spreading = StrToFloat(BeforeFirstBlank(text));
    return true;
  }
  p = FindKeyAtStart(line, "Add. Cal.-Factor");
  if (p == 0) p = FindKeyAtStart(line, "Wave amplification factor");
  if (p > 0) {
    // 16 is the length of "Add. Cal.-Factor". Of the longer label only the front is dropped here;
    // the rest goes with the text up to ']'.
    const std::string text = ValueText(line, p + 16);
    const bool customFile = text.find("and custom file") != std::string::npos;
    // The sign carries a second fact: "1.2 and custom file" is stored as -1.2, so code that needs
    // the factor itself has to take the absolute value.
    o.WAF = StrToFloat(BeforeFirstBlank(text)) * (customFile ? -1.0 : 1.0);
    return true;
  }
  // Free texts: a unit in brackets is dropped only where it follows the label, so that a title
  // holding ']' reads back whole.
  auto textValue = [&](std::size_t n) {
    std::string rest = DropFirst(line, n);
    std::size_t i = 0;
    while (i < rest.size() && IsBlankOrTab(rest[i])) ++i;
    // Only a bracket that comes first after the label is a unit, so "Wave direction study [A]"
    // keeps its end. A '[' without a ']' stays in the text.
    if (i < rest.size() && rest[i] == '[') {
      const std::size_t b = rest.find(']', i);
      if (b != std::string::npos) rest = rest.substr(b + 1);
    }
    return Cp1252ToUtf8(DropLeadingBlanksTabsColons(rest));
  };
  if ((p = FindKeyAtStart(line, "Project title")) > 0) {
    o.ProjectTitle = textValue(p + 13);
    return true;
  }
  if ((p = FindKeyAtStart(line, "Test description")) > 0) {
    o.TestDescription = textValue(2 * p + 16);
    // This placeholder stands for a description that was not filled in and reads back as empty.
    if (o.TestDescription == "Enter Description Here...") o.TestDescription.clear();
    return true;
  }
  return false;
}

// 1-based position of a channel keyword with nothing but blanks before it; 0 when the line is
// no channel line. Sets KeyLength.
std::size_t ChannelLinePosition(const std::string& line) {
  // Both keys end in a blank, so "Number of Channels" starts no block. The first occurrence of a
  // key decides: "x Channel 7" gives 0, "  Channel   123" gives 3.
  for (const char* key : {"Kanal ", "Channel "}) {
    const std::size_t p = FindNoCase(line, key);
    if (p == 0) continue;
    bool blanks = true;
    for (std::size_t i = 0; i + 1 < p; ++i) blanks = blanks && line[i] == ' ';
    return blanks ? p : 0;
  }
  return 0;
}

}  // namespace

void ReadKVXKeywordValue(const std::string& Line, const std::string& Key1, const std::string& Key2,
                         const std::string& Key3, double& Value, bool& Found) {
  Found = false;
  std::size_t p = 0;
  std::size_t length = 0;
  for (const std::string* key : {&Key1, &Key2, &Key3}) {
    p = FindKeyAtStart(Line, *key);
    if (p > 0) {
      length = key->size();
      break;
    }
  }
  if (p == 0) return;
  Found = true;
  // For "Sampling Frequency          [Hz]  100" p is 1 and length 18: 20 characters go, then the
  // text through ']', then the blanks, and "100" is converted. Found is already true if the
  // conversion raises an error.
  Value = StrToFloat(BeforeFirstBlank(ValueText(Line, 2 * p + length)));
}

void ReadKVXHeader(const std::string& FileName, std::string& ExtendedFileFormatInfo,
                   std::string& SampleTimeStr, std::int32_t& TotalChanNo, std::int32_t& Spectrum,
                   std::int32_t& SpreadingDist, std::int32_t& GammaDataType, double& SampleFreq,
                   double& Gamma, double& WaveHeight, double& WavePeriod, double& Direction,
                   double& Spreading, double& WaterDepth, double& WaterDepthRef, double& WAF,
                   double& LengthScale, std::string& ProjectTitle, std::string& TestDescription,
                   ChannelArray& Channel, const TMainSettings& Settings,
                   std::vector<std::int64_t>* DeclaredSamples) {
  const TLocalDataFile local(FileName, false, Settings);
  ExtendedFileFormatInfo = "Binaer DTX/KVX";
  if (DeclaredSamples != nullptr) DeclaredSamples->clear();
  TotalChanNo = 0;
  // -1 means "not given", since 0 is a valid index for these three. SampleTimeStr is not reset
  // with the others: it keeps the caller's text unless a "sampled on" line is found.
  Spectrum = -1;
  SpreadingDist = -1;
  GammaDataType = -1;
  SampleFreq = Gamma = WaveHeight = WavePeriod = Direction = Spreading = 0.0;
  WaterDepth = WaterDepthRef = WAF = 0.0;
  LengthScale = 1.0;
  ProjectTitle.clear();
  TestDescription.clear();
  Channel.clear();
  THeaderOutputs o{SampleTimeStr, TotalChanNo,     Spectrum,      SpreadingDist, GammaDataType,
                   SampleFreq,    Gamma,           WaveHeight,    WavePeriod,    Direction,
                   Spreading,     WaterDepth,      WaterDepthRef, WAF,           LengthScale,
                   ProjectTitle,  TestDescription, Channel};

  THeaderText text(LoadHeader(local.LocalFileName()));
  bool ownFile = false;
  double version = 0.0;
  char ch = ' ';  // carried from one channel block to the next
  std::string line;
  // A line read behind a block in search of "Frequency/Delay" may be the next channel line. It is
  // kept here, and the loop takes it before reading on.
  std::optional<std::string> handedBack;
  bool firstLine = true;
  for (;;) {
    if (handedBack) {
      line = std::move(*handedBack);
      handedBack.reset();
    } else if (!text.ReadLine(line)) {
      break;
    }
    if (firstLine) {
      firstLine = false;
      // The version matters only for the calibration formula below. "Marelog 3.863" gives 3.863
      // from character 8 on; another first line leaves ownFile false and still passes through the
      // rules that follow.
      if (line.compare(0, 9, "Marelog 2") == 0 || line.compare(0, 9, "Marelog 3") == 0) {
        if (const auto v = TryStrToFloat(line.substr(8))) {
          ownFile = true;
          version = *v;
        }
      }
    }
    // Another verb, such as "filtered", does not match here. The text behind " the " is kept as
    // written and not parsed, so a time with or without milliseconds is accepted.
    if (line.compare(0, 23, "The data is sampled on ") == 0) {
      const std::size_t the = line.find(" the ", 23);
      if (the != std::string::npos) SampleTimeStr = Cp1252ToUtf8(line.substr(the + 5));
    }
    // The name line of a channel does not come through here, because the block below consumes it;
    // a channel named "Direction" is therefore not mistaken for a keyword.
    if (ReadKeywordLine(line, o)) continue;
    const std::size_t p = ChannelLinePosition(line);
    if (p == 0) continue;

    // A channel block.
    ++TotalChanNo;
    // Added before the block is read, so after an error the incomplete channel is still in the
    // output. The reference c stays valid because Channel does not grow again until the next
    // block.
    Channel.emplace_back();
    ChannelRecord& c = Channel.back();
    {
      // p + 6 covers everything through "Channel": for "  Channel   123   " p is 3, nine
      // characters go, and "123" is left once the blanks are cut.
      std::string number = DropFirst(line, p + 6);
      const std::size_t first = number.find_first_not_of(' ');
      number = first == std::string::npos ? std::string() : number.substr(first);
      c.ChannelNo = StrToInt(BeforeFirstBlank(number));
    }
    const std::string no = IntToStr(c.ChannelNo);
    // Reads on, across line ends, until ch is a stop character. ch is tested before a new one is
    // read; at the start of a block it is a blank or the 'M' that ended the last search, neither
    // of which is 'e'.
    auto seek = [&](auto stop, const std::string& what) {
      while (!stop(ch)) {
        if (!text.ReadChar(ch)) FailFormat(what + no);
      }
    };
    std::string token;
    // The first 'e' is the last letter of "Range", so the next token is the number behind it.
    seek([](char x) { return x == 'e'; }, "Range for channel ");
    const auto range = text.ReadToken(token) ? TryStrToInt(token) : std::nullopt;
    if (!range) FailFormat("Range for channel " + no);
    c.Range = *range;
    // "32768 = 10 N/Min/Max/Mean/Zero" stops at '=' and a voltage follows. Without the '=' the
    // search stops at the 'o' of "Zero", just before the counts, and 10 V is assumed.
    seek([](char x) { return x == 'o' || x == '='; }, "range volts for channel ");
    if (ch == '=') {
      const auto volts = text.ReadToken(token) ? TryStrToFloat(token) : std::nullopt;
      if (!volts) FailFormat("range volts for channel " + no);
      c.RangeVolt = *volts;
      // ch is still '=', so this moves on to the 'o' of "Zero", where both layouts meet.
      seek([](char x) { return x == 'o'; }, "channel ");
    } else {
      c.RangeVolt = 10.0;
    }
    // N, Min, Max and Mean must be numbers, but none of them goes into the channel record.
    for (int k = 0; k < 4; ++k) {
      if (!text.ReadToken(token) || !TryStrToFloat(token)) FailFormat("channel " + no);
      if (k == 0 && DeclaredSamples != nullptr) {
        std::int64_t samples = -1;
        const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), samples);
        // The whole token has to be an integer: "100" gives 100, while "1e3" stops at the 'e' and
        // gives -1. An entry is pushed in either case, which keeps the indices in step with
        // Channel.
        DeclaredSamples->push_back(
            ec == std::errc() && end == token.data() + token.size() && samples >= 0 ? samples : -1);
      }
    }
    const auto zero = text.ReadToken(token) ? TryStrToFloat(token) : std::nullopt;
    // A range of 0 is refused here because the zero offset is divided by it below.
    if (!zero || c.Range == 0) FailFormat("Offset for channel " + no);
    text.SkipToNextLine();
    // Turns the count into volts: 3277 / 32768 * 10 V is about 1.00006 V.
    c.ZeroVolt = *zero / std::abs(static_cast<double>(c.Range)) * c.RangeVolt;
    std::string name;
    if (!text.ReadLine(name)) FailFormat("channel " + no);
    // The layout indents the name line by two blanks; only those are dropped, so that a name
    // reads back as it was written.
    if (name.compare(0, 2, "  ") == 0) name.erase(0, 2);
    c.ChannelName = Cp1252ToUtf8(name);
    // The first M in "X-POS/Y-POS/CAL/DIM" is its last letter, so the two coordinates come next.
    seek([](char x) { return x == 'M' || x == 'm'; }, "x-coord for channel ");
    const auto x = text.ReadToken(token) ? TryStrToFloat(token) : std::nullopt;
    if (!x) FailFormat("x-coord for channel " + no);
    c.XCoord = *x;
    const auto y = text.ReadToken(token) ? TryStrToFloat(token) : std::nullopt;
    if (!y) FailFormat("y-coord for channel " + no);
    c.YCoord = *y;
    std::string calib;
    text.ReadLine(calib);
    std::size_t start = 0;
    while (start < calib.size() && IsBlankOrTab(calib[start])) ++start;
    calib = calib.substr(start);
    // Before version 3.6 the formula may contain blanks, so the rest of the line is joined: "0.5 *
    // X + 1" becomes "0.5*X+1". Otherwise the formula ends at the first blank or tab.
    if (ownFile && version < 3.6) {
      calib.erase(std::remove(calib.begin(), calib.end(), ' '), calib.end());
    } else {
      calib = calib.substr(0, calib.find_first_of(" \t"));
    }
    // A bare number is a factor: "0.25" becomes "0.25*X".
    c.CalibFunction = Cp1252ToUtf8(TryStrToFloat(calib) ? calib + "*X" : calib);

    std::string next;
    if (!text.ReadLine(next)) continue;
    const std::size_t delay = next.find("Frequency/Delay");
    if (delay == std::string::npos) {
      handedBack = std::move(next);
      continue;
    }
    const double f =
        StrToFloat(BeforeFirstBlank(DropLeadingBlanksTabsColons(next.substr(delay + 15))));
    // A storage rate must be a positive frequency no higher than the set's (within rounding).
    const double ratio = SampleFreq / f - 1.0;
    // 100 Hz against a storage rate of 25 Hz gives 3 values to skip. 400 Hz gives -0.75, which
    // rounds to -1 and is refused, while -0.2 rounds to zero and passes. The upper limit keeps the
    // count within 32 bits.
    if (!(f > 0.0) || !std::isfinite(ratio) || RoundHalfEven(ratio) < 0.0 ||
        RoundHalfEven(ratio) > 1e9) {
      FailFormat("Frequency/Delay for channel " + no);
    }
    c.SkipStoreXXPoints = RoundToInt(ratio);
  }
}

void ReadKVXHeader(const std::string& FileName, TDataFileTestParameters& P,
                   std::int32_t& GammaDataType, const TMainSettings& Settings) {
  ReadKVXHeader(FileName, P.ExtendedFileFormatInfo, P.SampleTimeStr, P.TotalChanNo,
                P.TestSpecPar.Spectrum, P.SpreadingDist, GammaDataType, P.SampleFreq,
                P.TestSpecPar.Gamma, P.TestSpecPar.WaveHeight, P.TestSpecPar.WavePeriod,
                P.Direction, P.Spreading, P.TestSpecPar.WaterDepth, P.WaterDepthRef, P.WAF,
                P.LengthScale, P.ProjectTitle, P.TestDescription, P.Channel, Settings);
}

std::int16_t VoltToKVXCount(double Value, double RangeVolt, bool& Clipped) {
  // At a range of 10 V, 1 V is 3276.8 and becomes 3277. The scale is not symmetric: -10 V is
  // exactly -32768 and fits, while +10 V gives 32768 and is clipped.
  const double c = RoundHalfEven(32768.0 / RangeVolt * Value);
  // Has to come first: both comparisons below are false for NaN, and converting it to an integer
  // is undefined.
  if (std::isnan(c)) throw EMarelogError("A value to be stored is not a number");
  if (c > 32767.0) {
    // The flag is set but not cleared here, so one flag can collect the result of a whole series
    // if the caller starts it at false.
    Clipped = true;
    return 32767;
  }
  if (c < -32768.0) {
    Clipped = true;
    return -32768;
  }
  return static_cast<std::int16_t>(c);
}

namespace {

const char* EnglishDayName(TDateTime t) {
  static const char* const kDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                      "Friday", "Saturday", "Sunday"};
  // Day 0 (1899-12-30) was a Saturday.
  const std::int64_t day = TruncToInt64(std::floor(t));
  // Day 0 gives index 5, "Saturday". A remainder can be negative in C++, hence the second step:
  // day -6 gives -1, then 6, "Sunday".
  return kDays[((day + 5) % 7 + 7) % 7];
}

std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }
std::string ThreeDigits(int v) { return (v < 100 ? "0" : "") + TwoDigits(v); }

// One line of text for the header: line breaks inside it would split it.
std::string HeaderLine(const std::string& utf8) {
  std::string s = Utf8ToCp1252(utf8);
  for (char& c : s) {
    // CR LF turns into two blanks. A break in a channel name would otherwise add a line to the
    // block and shift what the reader expects.
    if (c == '\r' || c == '\n') c = ' ';
  }
  return s + "\r\n";
}

}  // namespace

std::string MakeKVXHeaderText(const std::string& Verb, const TDynamicVectorString& HeaderLines,
                              std::int64_t N, const TDynamicVector& MinValues,
                              const TDynamicVector& MaxValues, const TDynamicVector& MeanValues,
                              const ChannelArray& Channel, double SampleFreq,
                              bool EmptyLineAfterPeriod, std::optional<TDateTime> When,
                              bool TimeWithMilliseconds) {
  // The negated comparison also catches NaN.
  if (!(SampleFreq > 0.0) || !std::isfinite(SampleFreq)) {
    throw EMarelogError("The sample frequency must be greater than 0");
  }
  if (MinValues.size() != Channel.size() || MaxValues.size() != Channel.size() ||
      MeanValues.size() != Channel.size()) {
    throw EMarelogError("One minimum, maximum and mean value is needed per channel");
  }
  std::set<std::int32_t> numbers;
  for (const ChannelRecord& c : Channel) {
    if (c.ChannelNo < 1 || !numbers.insert(c.ChannelNo).second) {
      throw EMarelogError("Invalid or repeated channel number " + IntToStr(c.ChannelNo));
    }
    if (!(c.RangeVolt > 0.0) || !std::isfinite(c.RangeVolt)) {
      throw EMarelogError("The range of channel " + IntToStr(c.ChannelNo) +
                          " must be greater than 0 V");
    }
  }
  std::string text;
  text += HeaderLine("Marelog " + FloatToStrGeneral(MarelogVersion));
  const TDateTime now = When ? *When : NowLocal();
  const TDateTimeParts t = DecodeDateTime(now);
  text +=
      HeaderLine("The data is " + Verb + " on " + EnglishDayName(now) + " the " + TwoDigits(t.Day) +
                 "." + TwoDigits(t.Month) + "." + std::to_string(t.Year) + " at " +
                 TwoDigits(t.Hour) + ":" + TwoDigits(t.Minute) + ":" + TwoDigits(t.Second) +
                 (TimeWithMilliseconds ? "." + ThreeDigits(t.MilliSecond) : std::string()));
  // Apart from line breaks and encoding these lines go in unchanged, so the caller has to supply
  // the label, unit and value layout that ReadKeywordLine understands.
  for (const std::string& line : HeaderLines) text += HeaderLine(line);
  // The reader does not use this count; it counts the channel blocks.
  text += HeaderLine("Number of Channels           [-]  " + IntToStr(std::ssize(Channel)));
  text += HeaderLine("Sampling Frequency          [Hz]  " + FloatToStrGeneral(SampleFreq));
  text += HeaderLine("Sampling Period              [s]  " + FloatToStrGeneral(1.0 / SampleFreq));
  if (EmptyLineAfterPeriod) text += HeaderLine("");
  for (std::size_t k = 0; k < Channel.size(); ++k) {
    const ChannelRecord& c = Channel[k];
    bool clipped = false;
    // The clipped flag is not evaluated: a value beyond the range appears in the header as the
    // limit count.
    auto count = [&](double v) { return IntToStr(VoltToKVXCount(v, c.RangeVolt, clipped)); };
    text += HeaderLine(std::string("Channel   ") + (c.ChannelNo < 100 ? " " : "") +
                       (c.ChannelNo < 10 ? " " : "") + IntToStr(c.ChannelNo) + "   ");
    text += HeaderLine("  Range  32768 = " + FloatToStrGeneral(c.RangeVolt) +
                       " N/Min/Max/Mean/Zero    " + IntToStr(N) + " " + count(MinValues[k]) + " " +
                       count(MaxValues[k]) + " " + count(MeanValues[k]) + " " + count(c.ZeroVolt));
    text += HeaderLine("  " + c.ChannelName);
    std::string calib = c.CalibFunction;
    // The reader ends the formula at the first blank, so "2 * X + 1" has to be written as "2*X+1".
    calib.erase(std::remove(calib.begin(), calib.end(), ' '), calib.end());
    text += HeaderLine("  X-POS/Y-POS/CAL/DIM    " + FloatToStrGeneral(c.XCoord) + "   " +
                       FloatToStrGeneral(c.YCoord) + "   " + calib);
  }
  return text;
}

void WriteKVXHeader(const std::string& FileName, const std::string& Verb,
                    const TDynamicVectorString& HeaderLines, std::int64_t N,
                    const TDynamicVector& MinValues, const TDynamicVector& MaxValues,
                    const TDynamicVector& MeanValues, const ChannelArray& Channel,
                    double SampleFreq) {
  // The text is complete before the file is touched, so invalid input raises its error while an
  // existing file is still unchanged.
  WriteFileAtomically(FileName, MakeKVXHeaderText(Verb, HeaderLines, N, MinValues, MaxValues,
                                                  MeanValues, Channel, SampleFreq));
}
