/*
 * Decides a data file's kind from its content and has the matching header reader fill the
 * description. Small tests each open the file anew and look at a bounded prefix, either for text
 * marks or through the numeric run scan. DetectDataFileFormat runs them in a fixed order on a
 * local copy where one is needed, and FindFileFormat turns the answers into one format name and
 * one reader call. Several answers can be true together, so the order of the branches there
 * settles which reader wins.
 */
#include "datafiles/file_recognition.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "datafiles/ascii_header.h"
#include "datafiles/binary_file_stream.h"
#include "datafiles/kvx_header.h"
#include "datafiles/replay_files.h"
#include "datafiles/zip_members.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Lines longer than this are cut for the tests: none of the marks is that long.
constexpr std::size_t kMaxTestLineBytes = 1u << 16;
constexpr int kKVXTestLines = 30;
// The tests look at the first lines of a file only: this much of it is read, however large the
// file is (a 5 GB file without line ends would otherwise be read whole by every test).
constexpr std::size_t kTestPrefixBytes = 1u << 20;

// The lines of a file's first kTestPrefixBytes bytes, cut at LF, without a final CR, each cut
// to kMaxTestLineBytes; a line that the prefix ends in counts as the last line.
class TPrefixLines {
 public:
  explicit TPrefixLines(const std::string& FileName) {
    TBinaryFileReader file(FileName);
    // No more than the file holds: a folder listing tests every file, most of them small.
    const auto size = file.Size();
    // The clamp also turns a negative size into an empty buffer instead of a huge unsigned length.
    bytes_.resize(static_cast<std::size_t>(
        std::clamp<std::int64_t>(size, 0, static_cast<std::int64_t>(kTestPrefixBytes))));
    // Shrinking to the count that was read keeps unread zero bytes from passing as text.
    bytes_.resize(file.Read(bytes_.data(), bytes_.size()));
  }
  // An empty line still returns true; false means that the prefix is used up. A final LF opens no
  // further line: "a\n" gives "a" and then false.
  bool Next(std::string& line) {
    if (pos_ >= bytes_.size()) return false;
    std::size_t end = bytes_.find('\n', pos_);
    if (end == std::string::npos) end = bytes_.size();
    // Only the copy is cut. The position moves on from the real line end, so the tail of an
    // overlong line never shows up as a line of its own.
    line.assign(bytes_, pos_, std::min(end - pos_, kMaxTestLineBytes));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos_ = end + 1;
    return true;
  }

 private:
  std::string bytes_;
  // Start of the next line; it becomes size + 1 after a last line without LF, which is why Next
  // compares with >=.
  std::size_t pos_ = 0;
};

// An empty file gives an empty string, because Next then leaves the line untouched. No mark equals
// that, so callers need no separate check.
std::string FirstLine(const std::string& FileName) {
  TPrefixLines lines(FileName);
  std::string line;
  lines.Next(line);
  return line;
}

// Searching backwards from position 0 can match only at the start, so a long line is not scanned.
bool StartsWithText(const std::string& line, const char* prefix) {
  return line.rfind(prefix, 0) == 0;
}

// The digit matters: a bare "Marelog" line fails here and is left to IsMarelog1AsciiFile.
bool HasOwnTag(const std::string& line) {
  return StartsWithText(line, "Marelog 2") || StartsWithText(line, "Marelog 3");
}

bool ContainsAny(const std::vector<std::string>& lines, std::initializer_list<const char*> keys) {
  for (const auto& line : lines) {
    for (const char* key : keys) {
      if (line.find(key) != std::string::npos) return true;
    }
  }
  return false;
}

// The numeric run scan; a line too long for an ASCII data file means the file is none.
bool RunScanFinds(const std::string& FileName, bool comma, bool sampleFreq,
                  const TMainSettings& Settings) {
  try {
    const TNumericRunScan scan = NumericRunScan(FileName, comma, Settings.ASCIIMaxHeadLines);
    // A file that ends right after the run is refused, so ten numeric lines alone are not enough
    // while eleven are.
    return scan.RunFound && !scan.EndsAfterRun && (!sampleFreq || scan.SampleFreqCandidate);
  } catch (const EFileFormatError&) {
    return false;
  }
}

}  // namespace

// The two answers are independent: an own ASCII file can set IsKVXByMarelog while IsKVX stays
// false. Callers must therefore read the second only when the first is true.
void IsKVXHeaderFile(const std::string& FileName, bool& IsKVX, bool& IsKVXByMarelog) {
  IsKVX = false;
  IsKVXByMarelog = false;
  TPrefixLines file(FileName);
  std::vector<std::string> lines;
  std::string line;
  while (static_cast<int>(lines.size()) < kKVXTestLines && file.Next(line)) {
    lines.push_back(line);
  }
  if (!lines.empty() && HasOwnTag(lines[0])) {
    // "Marelog " has 8 characters, so the number text starts at the digit: "Marelog 3.863" hands
    // over "3.863". HasOwnTag has ensured that the line is long enough for substr.
    IsKVXByMarelog = TryStrToFloat(lines[0].substr(8)).has_value();
  }
  // Each group needs one hit, in German or English for the first two; the hits may lie on
  // different lines, in any order and anywhere within a line.
  IsKVX = ContainsAny(lines, {"Anzahl Kanaele ", "Number of Channels "}) &&
          ContainsAny(lines, {"Frequenz ", "Sampling Frequency "}) &&
          ContainsAny(lines, {"N/Min/Max/Mean/Zero"});
}

// At most one answer is true, and neither without a tag. "Sorvex 7.2" gives ASCII, "Sorvex 7
// Binary" gives binary.
void CheckMarelogHeaderTag(const std::string& FileName, bool& IsAscii, bool& IsBinary) {
  const std::string line = FirstLine(FileName);
  const bool tag = HasOwnTag(line) || StartsWithText(line, "Sorvex 7");
  const bool binary = tag && line.find("Binary") != std::string::npos;
  IsBinary = binary;
  IsAscii = tag && !binary;
}

// The whole line must match, so trailing spaces after the word already rule the kind out.
bool IsMarelog1AsciiFile(const std::string& FileName) { return FirstLine(FileName) == "Marelog"; }

bool IsCatmanAsciiFile(const std::string& FileName) {
  return FirstLine(FileName) == "HBM_CATMAN_DATAFILE_31";
}

// Commas do not separate here, so a line such as "7,7" is no pair of equal values and yields no
// sample frequency.
bool IsAsciiWithSampleFreqFile(const std::string& FileName, const TMainSettings& Settings) {
  return RunScanFinds(FileName, false, true, Settings);
}

bool IsPlainAsciiFile(const std::string& FileName, const TMainSettings& Settings) {
  return RunScanFinds(FileName, true, false, Settings);
}

bool IsSorvexReplayFile(const std::string& FileName) {
  TPrefixLines file(FileName);
  std::string line;
  if (!file.Next(line) || line != kSorvexReplayStartMark) return false;
  // Each pass consumes a line, so the search ends with the prefix.
  while (file.Next(line)) {
    if (line == kSorvexReplayEndMark) return true;
  }
  return false;
}

void DetectDataFileFormat(const std::string& FileName, bool& IsMarelog1Ascii, bool& IsMarelogAscii,
                          bool& IsMarelogBinary, bool& IsCatmanAscii, bool& IsAsciiWithSampleFreq,
                          bool& IsAscii, bool& IsKVX, bool& IsKVXByMarelog, bool& IsSorvexReplay,
                          const TMainSettings& Settings) {
  IsMarelog1Ascii = IsMarelogAscii = IsMarelogBinary = IsCatmanAscii = false;
  IsAsciiWithSampleFreq = IsAscii = IsKVX = IsKVXByMarelog = IsSorvexReplay = false;
  // Must live until the last test has run, since every test opens the file again by this local
  // name.
  const TLocalDataFile local(FileName, false, Settings);
  const std::string& name = local.LocalFileName();
  std::string archive, member;
  SplitZipMemberName(FileName, archive, member);
  std::error_code ec;
  // An unchanged name means that no temporary copy stands in for the member. The file check still
  // lets a real file through whose own name looks like a member name; the error code overload
  // keeps the check from throwing.
  if (!archive.empty() && name == FileName && !std::filesystem::is_regular_file(name, ec)) {
    return;  // a member of an archive that could not be read
  }
  IsKVXHeaderFile(name, IsKVX, IsKVXByMarelog);
  if (IsKVX) return;
  // An own ASCII header may have set this flag above, and it means nothing without IsKVX.
  IsKVXByMarelog = false;
  CheckMarelogHeaderTag(name, IsMarelogAscii, IsMarelogBinary);
  // Stops before the replay test and the numeric scans, so no other answer can join a binary one.
  if (IsMarelogBinary) return;
  IsMarelog1Ascii = IsMarelog1AsciiFile(name);
  IsCatmanAscii = IsCatmanAsciiFile(name);
  IsAsciiWithSampleFreq = IsAsciiWithSampleFreqFile(name, Settings);
  IsSorvexReplay = IsSorvexReplayFile(name);
  // The plain scan runs only when no named ASCII kind matched. A replay file does not stop it, so
  // IsAscii and IsSorvexReplay are not exclusive by construction.
  IsAscii = IsMarelog1Ascii || IsMarelogAscii || IsCatmanAscii || IsAsciiWithSampleFreq ||
            IsPlainAsciiFile(name, Settings);
}

bool FindFileFormat(const std::string& FileName, TDataFileTestParameters& TestParameters,
                    std::int32_t& GammaDataType, const TMainSettings& Settings) {
  TDataFileTestParameters& P = TestParameters;
  ClearDataFileTestParameters(P);
  P.FileName = FileName;
  GammaDataType = -1;
  bool marelog1 = false, marelogAscii = false, marelogBinary = false, catman = false;
  bool sampleFreq = false, ascii = false, kvx = false, kvxByMarelog = false, replay = false;
  DetectDataFileFormat(FileName, marelog1, marelogAscii, marelogBinary, catman, sampleFreq, ascii,
                       kvx, kvxByMarelog, replay, Settings);
  // ASCII is asked first and its kinds run from the explicit marks to the numeric guesses, because
  // a marked file may pass the sample frequency scan as well. The readers get the name as given,
  // not the temporary copy, which is gone once detection returns.
  if (ascii) {
    P.FormatDataFile = "ASCII";
    if (marelog1) {
      ReadMarelog1AsciiHeader(FileName, P.ExtendedFileFormatInfo, P.HeadLineNo, P.TotalChanNo,
                              P.SampleFreq, P.Channel, P.FirstColumnTime, Settings);
    } else if (marelogAscii) {
      ReadMarelogHeader(FileName, P, GammaDataType, Settings);
    } else if (catman) {
      ReadCatmanAsciiHeader(FileName, P.ExtendedFileFormatInfo, P.HeadLineNo, P.TotalChanNo,
                            P.SampleFreq, P.Channel, P.FirstColumnTime, Settings);
    } else if (sampleFreq) {
      ReadAsciiWithSampleFreqHeader(FileName, P.ExtendedFileFormatInfo, P.HeadLineNo, P.TotalChanNo,
                                    P.SampleFreq, P.Channel, P.FirstColumnTime, Settings);
    } else {
      ReadAsciiStandardHeader(FileName, P.ExtendedFileFormatInfo, P.HeadLineNo, P.TotalChanNo,
                              P.SampleFreq, P.Channel, P.FirstColumnTime, Settings);
    }
  } else if (marelogBinary || replay) {
    P.FormatDataFile = "Binary";
    if (marelogBinary) {
      ReadMarelogHeader(FileName, P, GammaDataType, Settings);
    } else {
      ReadSorvexReplayHeader(FileName, P.ExtendedFileFormatInfo, P.HeadLineNo, P.TotalChanNo,
                             P.SampleFreq, P.Channel, P.FirstColumnTime, Settings);
    }
  } else if (kvx) {
    // The two names keep foreign KVX files apart from those with an own first line;
    // NeedsKVXDTXInfo answers differently for them.
    P.FormatDataFile = kvxByMarelog ? "BinaerGWK16BitMarelog" : "BinaerGWK16Bit";
    ReadKVXHeader(FileName, P, GammaDataType, Settings);
  } else {
    // Callers of the overload without a result recognise failure by this zero.
    P.TotalChanNo = 0;
    return false;
  }
  return true;
}

// Drops the result as well as the Gamma type, so an unknown file shows only in the description.
void FindFileFormat(const std::string& FileName, TDataFileTestParameters& TestParameters,
                    const TMainSettings& Settings) {
  std::int32_t gammaDataType = -1;  // not kept in the description
  FindFileFormat(FileName, TestParameters, gammaDataType, Settings);
}
