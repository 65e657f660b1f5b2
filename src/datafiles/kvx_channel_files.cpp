/*
 * Reads and writes data sets that consist of a header file and one file of 16-bit little-endian
 * counts per channel. The channel files' names are derived from the header's name and the channel
 * number. Reading first checks and measures all requested channels, then turns counts into
 * calibrated rows block by block, reporting progress and looking at the stop flag on the way.
 * Writing prepares all files as temporaries and replaces the targets at the end. KVXReadOptions
 * supplies the per-channel arrays that ReadKVXSamples expects in the order of the requested
 * numbers.
 */
#include "datafiles/kvx_channel_files.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "datafiles/binary_data_file.h"
#include "datafiles/binary_file_stream.h"
#include "datafiles/file_utilities.h"
#include "datafiles/kvx_header.h"
#include "datafiles/zip_members.h"
#include "numeric/statistics.h"
#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/file_names.h"
#include "types/number_text.h"

namespace {

// Samples per block read or written.
constexpr std::int64_t kBlockSamples = 1 << 16;
// The writer's block: 1000 samples, so 2000 bytes go out between two progress updates.
constexpr std::size_t kWriteBlock = 1000;
// Samples converted and calibrated at a time.
constexpr std::int64_t kSubBlock = 256;
// Own-sample steps up to this are read in blocks; coarser ones sample by sample.
constexpr std::int64_t kMaxBlockStep = 16;
// Entries of a folder looked through for a channel file in other letter case.
constexpr int kMaxFolderEntries = 100000;

[[noreturn]] void FailFormat(const std::string& what) {
  throw EFileFormatError("Error in file format (" + what + ")");
}

// Rounds up for a positive b: 7 / 3 gives 3. Division truncates toward zero, which already is
// upward for a negative a: -7 / 3 gives -2. Negative values occur when the skipped points exceed
// the available ones.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// Cuts the three extension letters and keeps the dot: "run.KVX" gives "run.". The callers append a
// three-character channel extension or a longer number.
std::string Base(const std::string& header) {
  return header.size() >= 3 ? header.substr(0, header.size() - 3) : std::string();
}
char ExtensionLetter(const std::string& header) {
  return header.size() >= 3 ? header[header.size() - 3] : 'K';
}
std::string TwoDigits(std::int32_t n) { return (n < 10 ? "0" : "") + IntToStr(n); }

bool IsRegularFile(const std::string& name) {
  std::error_code ec;
  return std::filesystem::is_regular_file(name, ec);
}

// Bytes outside A to Z pass unchanged, so the result does not depend on the locale.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// A file in the folder of Name whose name equals Name's ignoring ASCII letter case.
std::string FindOtherCase(const std::string& Name) {
  const std::filesystem::path path(Name);
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const std::string wanted = path.filename().string();
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec), end;
  // The error code stands in for exceptions: a folder that cannot be opened or read further ends
  // the search without a match.
  for (int i = 0; !ec && it != end && i < kMaxFolderEntries; it.increment(ec), ++i) {
    const std::string name = it->path().filename().string();
    if (name.size() != wanted.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < name.size() && same; ++k) {
      same = LowerAscii(name[k]) == LowerAscii(wanted[k]);
    }
    // A matching name that is no regular file does not end the search; a later entry may still
    // fit.
    if (same && IsRegularFile(it->path().string())) return it->path().string();
  }
  return {};
}

// Counts (every step-th of in) to doubles under a calibration convention (0 volts: count /
// |Range| * RangeVolt; 1 counts; 2 counts / 1000). A step of 1 is inlined as a constant.
inline void ConvertCounts(const std::uint16_t* in, std::size_t step, std::size_t m, bool isUnsigned,
                          std::int32_t format, double range, double rangeVolt, double* out) {
  // The same 16 bits mean different counts: 0xFFFF is 65535 when unsigned and -1 when signed.
  if (isUnsigned) {
    for (std::size_t i = 0; i < m; ++i) out[i] = in[i * step];
  } else {
    for (std::size_t i = 0; i < m; ++i) out[i] = static_cast<std::int16_t>(in[i * step]);
  }
  // With a range of 32768 and 10 volts, count 16384 becomes 5.0. Under convention 1 neither branch
  // applies and the counts stay as they are.
  if (format == 0) {
    for (std::size_t i = 0; i < m; ++i) out[i] = out[i] / range * rangeVolt;
  } else if (format == 2) {
    for (std::size_t i = 0; i < m; ++i) out[i] = out[i] / 1000.0;
  }
}

}  // namespace

// The name looked for first when reading: for "run.KVX" channel 7 gives "run.K07" and channel 123
// gives "run.123". The letter is taken from the header's extension, so "run.DTX" gives "run.D07".
std::string KVXChannelFileName(const std::string& HeaderFileName, std::int32_t ChannelNo) {
  if (ChannelNo >= 100 || ChannelNo < 0) return Base(HeaderFileName) + IntToStr(ChannelNo);
  return Base(HeaderFileName) + ExtensionLetter(HeaderFileName) + TwoDigits(ChannelNo);
}

// The all-digit form, filled to three places: channel 7 of "run.KVX" gives "run.007". From 100 on
// it equals the name from KVXChannelFileName.
std::string KVXChannelFileNamePadded(const std::string& HeaderFileName, std::int32_t ChannelNo) {
  std::string number = IntToStr(ChannelNo);
  if (ChannelNo >= 0 && number.size() < 3) number.insert(0, 3 - number.size(), '0');
  return Base(HeaderFileName) + number;
}

// Unlike the name used for reading, the letter here is K whatever the header's extension, or k
// when that extension starts with a small k: channel 7 of "run.DTX" is written as "run.K07".
std::string KVXChannelFileNameWritten(const std::string& HeaderFileName, std::int32_t ChannelNo) {
  if (ChannelNo >= 100) return Base(HeaderFileName) + IntToStr(ChannelNo);
  const char letter = ExtensionLetter(HeaderFileName) == 'k' ? 'k' : 'K';
  return Base(HeaderFileName) + letter + TwoDigits(ChannelNo);
}

std::vector<std::string> KVXChannelFileNamesWritten(const std::string& HeaderFileName,
                                                    const TDynamicVectorInteger& ChannelNos) {
  std::vector<std::string> names;
  names.reserve(ChannelNos.size());
  for (const std::int32_t n : ChannelNos)
    names.push_back(KVXChannelFileNameWritten(HeaderFileName, n));
  return names;
}

// Accepts both the lettered and the all-digit names, without looking at the disk. The folder has
// to match exactly, while the base name and the letter may differ in ASCII case.
bool IsKVXChannelFileName(const std::string& HeaderFileName, const std::string& FileName) {
  // Plain string work, no allocation: a runner compares every export with thousands of sets.
  const std::string_view header(HeaderFileName), file(FileName);
  // The names after their folders (npos + 1 is 0: a name without a folder).
  const std::size_t headerName = header.rfind('/') + 1, fileName = file.rfind('/') + 1;
  if (header.substr(0, headerName) != file.substr(0, fileName)) return false;
  const std::string_view h = header.substr(headerName), f = file.substr(fileName);
  if (h.size() < 3) return false;
  const std::size_t base = h.size() - 3;
  if (f.size() < base + 3) return false;
  for (std::size_t k = 0; k < base; ++k)
    if (LowerAscii(f[k]) != LowerAscii(h[k])) return false;
  // True when everything from the given position to the end of the name is a digit.
  const auto digits = [&](std::size_t from) {
    for (std::size_t k = from; k < f.size(); ++k)
      if (f[k] < '0' || f[k] > '9') return false;
    return true;
  };
  // The size check above guarantees at least three digits here, so "run.007" and "run.1234" both
  // belong to "run.KVX".
  if (digits(base)) return true;
  const char letter = LowerAscii(f[base]);
  // The lettered form has exactly two digits. Besides the header's own letter, k is accepted
  // because KVXChannelFileNameWritten uses it for other extensions too.
  return f.size() == base + 3 && (letter == LowerAscii(h[base]) || letter == 'k') &&
         digits(base + 1);
}

// Tries the cheap exact name first, then a folder search for other letter case, then the
// zero-padded number. The result is the path as found, which may differ in case from the derived
// name, or empty when nothing fits.
std::string FindKVXChannelFile(const std::string& HeaderFileName, std::int32_t ChannelNo) {
  const std::string first = KVXChannelFileName(HeaderFileName, ChannelNo);
  if (IsRegularFile(first)) return first;
  std::string other = FindOtherCase(first);
  if (!other.empty()) return other;
  const std::string padded = KVXChannelFileNamePadded(HeaderFileName, ChannelNo);
  if (IsRegularFile(padded)) return padded;
  return {};
}

// This one format has a fixed convention, volts; for other formats the user's setting decides,
// since the files do not tell.
std::int32_t KVXFormatForDataFile(const std::string& FormatDataFile,
                                  const TMainSettings& Settings) {
  return FormatDataFile == "BinaerGWK16BitMarelog" ? 0 : Settings.KVXFormat;
}

namespace {

// The sample count N that the header declares for each channel number; empty when the header
// cannot be read again (the reading itself then reports nothing more).
std::vector<std::pair<std::int32_t, std::int64_t>> DeclaredKVXSamples(
    const std::string& LocalHeader, const TMainSettings& Settings) {
  std::vector<std::pair<std::int32_t, std::int64_t>> counts;
  try {
    TDataFileTestParameters P;
    std::int32_t gammaType = 0;
    std::vector<std::int64_t> declared;
    ReadKVXHeader(LocalHeader, P.ExtendedFileFormatInfo, P.SampleTimeStr, P.TotalChanNo,
                  P.TestSpecPar.Spectrum, P.SpreadingDist, gammaType, P.SampleFreq,
                  P.TestSpecPar.Gamma, P.TestSpecPar.WaveHeight, P.TestSpecPar.WavePeriod,
                  P.Direction, P.Spreading, P.TestSpecPar.WaterDepth, P.WaterDepthRef, P.WAF,
                  P.LengthScale, P.ProjectTitle, P.TestDescription, P.Channel, Settings, &declared);
    // The header reader returns both lists in the same order, so they are paired by index and the
    // shorter one sets the end.
    for (std::size_t i = 0; i < P.Channel.size() && i < declared.size(); ++i) {
      counts.emplace_back(P.Channel[i].ChannelNo, declared[i]);
    }
  } catch (const std::exception&) {
    // Leaves no partial list behind, so a failed header read simply means that no count is
    // compared.
    counts.clear();
  }
  return counts;
}

}  // namespace

// Collects storage rate, range and voltage for each requested number, at the same index as in
// ChannelNos. A number absent from the table keeps the defaults; its range of 0 makes
// ReadKVXSamples refuse it under convention 0.
TKVXReadOptions KVXReadOptions(const ChannelArray& Channel, const TDynamicVectorInteger& ChannelNos,
                               std::int32_t KVXFormat) {
  TKVXReadOptions options;
  options.SkipStoreXXPoints.assign(ChannelNos.size(), 0);
  options.Ranges.assign(ChannelNos.size(), 0);
  options.RangeVolts.assign(ChannelNos.size(), 10.0);
  options.KVXFormat = KVXFormat;
  for (std::size_t i = 0; i < ChannelNos.size(); ++i) {
    const auto c = std::find_if(Channel.begin(), Channel.end(), [&](const ChannelRecord& r) {
      return r.ChannelNo == ChannelNos[i];
    });
    if (c == Channel.end()) continue;
    options.SkipStoreXXPoints[i] = c->SkipStoreXXPoints;
    options.Ranges[i] = c->Range;
    options.RangeVolts[i] = c->RangeVolt;
  }
  return options;
}

// Returns the first absent number in the order requested. KVXReadOptions does not report such a
// number, so a caller that wants to name it asks here.
std::optional<std::int32_t> ChannelMissingFromTable(const ChannelArray& Channel,
                                                    const TDynamicVectorInteger& ChannelNos) {
  for (const std::int32_t no : ChannelNos) {
    if (std::none_of(Channel.begin(), Channel.end(),
                     [no](const ChannelRecord& r) { return r.ChannelNo == no; })) {
      return no;
    }
  }
  return std::nullopt;
}

// Ends in one of several ways, which the caller must tell apart. A stop request returns with Error
// false and rows that may be incomplete; a short read returns with Error true and no exception;
// other failures set Error and throw. The checks of the first loop and of the sample count come
// before Data is touched, so a refused request leaves the caller's rows alone.
void ReadKVXSamples(const TSampleReadRequest& Request, const TKVXReadOptions& Options,
                    TSampleReadResult& Result, std::atomic<double>& Progress,
                    const std::atomic<bool>& Stop) {
  const std::string& FileName = Request.FileName;
  const TDynamicVectorInteger& ChannelNos = Request.ChannelNos;
  const TDynamicVectorString& CalibFunctions = Request.CalibFunctions;
  const std::int32_t SkipEveryXXPoints = Request.SkipEveryXXPoints;
  const TMainSettings& Settings = Request.Settings;
  const TDynamicVectorInteger& SkipStoreXXPoints = Options.SkipStoreXXPoints;
  const TDynamicVectorInteger& Ranges = Options.Ranges;
  const TDynamicVector& RangeVolts = Options.RangeVolts;
  const std::int32_t KVXFormat = Options.KVXFormat;
  TDynamicMatrix& Data = Result.Data;
  TDynamicVector& Offset = Result.Offset;
  std::int32_t& N = Result.N;
  bool& Error = Result.Error;
  // The pointer doubles as the switch: when it is null, the declared list stays empty and the loop
  // that writes through it has no turns.
  std::string* Warning = Options.CheckDeclaredSamples ? &Result.Warning : nullptr;
  Result.Warning.clear();
  Error = false;
  N = 0;
  try {
    const std::size_t count = ChannelNos.size();
    // These arrays are all indexed by the position in ChannelNos, so each needs at least that many
    // entries.
    if (SkipStoreXXPoints.size() < count || CalibFunctions.size() < count ||
        Ranges.size() < count || RangeVolts.size() < count) {
      throw EMarelogError("The channel table misses a requested channel");
    }
    if (KVXFormat < 0 || KVXFormat > 2) {
      throw EMarelogError("Unknown KVX calibration convention " + IntToStr(KVXFormat));
    }
    const TLocalDataFile local(FileName, true, Settings);
    const std::string& header = local.LocalFileName();
    // The distance between two samples taken from the set: skipping 3 points means every 4th.
    const std::int64_t K = static_cast<std::int64_t>(std::max(SkipEveryXXPoints, 0)) + 1;

    // Check and measure every channel.
    const auto declared = Warning != nullptr ? DeclaredKVXSamples(header, Settings)
                                             : std::vector<std::pair<std::int32_t, std::int64_t>>();
    std::int64_t available = 0;
    std::vector<std::int64_t> ownStep(count, 1);
    for (std::size_t k = 0; k < count; ++k) {
      const std::int64_t s = SkipStoreXXPoints[k];
      if (s < 0) FailFormat("storage rate of channel " + IntToStr(ChannelNos[k]));
      // A channel stored at every (s + 1)-th sample can be thinned to every K-th only if K is a
      // multiple of s + 1. With s = 1, K = 4 gives an own step of 2, while K = 3 gives 1.5 and is
      // refused.
      if (SkipEveryXXPoints > 0) {
        const double r = static_cast<double>(K) / static_cast<double>(s + 1);
        if (std::abs(r - std::nearbyint(r)) > 0.001) throw EMarelogError("Skip points not valid");
        // The lower limit of 1 matters for a ratio so small that it rounds to 0 within the
        // tolerance; a step of 0 would divide by zero below.
        ownStep[k] = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::nearbyint(r)));
      }
      // Convention 0 divides by the range; the others do not, so they accept 0.
      if (KVXFormat == 0 && Ranges[k] == 0) {
        FailFormat("Range for channel " + IntToStr(ChannelNos[k]));
      }
      const std::string file = FindKVXChannelFile(header, ChannelNos[k]);
      if (file.empty()) {
        // A name that is there but is no regular file (a device, a folder, a pipe) is named
        // with what it is; a missing channel file keeps its message.
        for (const std::string& name : {KVXChannelFileName(header, ChannelNos[k]),
                                        KVXChannelFileNamePadded(header, ChannelNos[k])}) {
          const std::string why = WhyNotARegularFile(name);
          if (!why.empty() && why != "does not exist")
            throw EMarelogError("Binary file " + name + " for channel " + IntToStr(ChannelNos[k]) +
                                " " + why);
        }
        throw EMarelogError("Binary file does not exist for channel " + IntToStr(ChannelNos[k]));
      }
      // Two bytes per sample; an odd last byte is dropped and a negative size counts as an empty
      // file.
      const std::int64_t samples = std::max<std::int64_t>(GetFileSizeByName(file), 0) / 2;
      // Measured in samples of the set, not of the channel: 500 values stored at every second
      // sample cover 1000. The shortest channel limits all of them.
      available = k == 0 ? (s + 1) * samples : std::min(available, (s + 1) * samples);
      // A channel stored at a lower rate holds ceiling(N / (s + 1)) of the N samples.
      for (const auto& [no, count] : declared) {
        // The upper bound keeps count + s in the next line from overflowing.
        if (no != ChannelNos[k] || count < 0 || count > INT64_MAX / 2) continue;
        // With 1001 declared samples and s = 1 the file should hold 501 values; if it holds 500,
        // one is missing.
        const std::int64_t missing = (count + s) / (s + 1) - samples;
        // Messages are separated by a carriage return, the separator at which
        // MissingSamplesComment splits them.
        if (missing > 0) {
          *Warning += (Warning->empty() ? "" : "\r") + std::string("Channel ") +
                      IntToStr(ChannelNos[k]) + " of " + FileName + ": " + std::to_string(missing) +
                      " samples missing (the channel file is shorter than its header declares)";
        }
        break;
      }
    }
    const std::int64_t skipS = std::max(Request.PointsToSkipStart, 0);
    const std::int64_t skipE = std::max(Request.PointsToSkipEnd, 0);
    // Rounded up because the first remaining sample is itself taken: 901 samples at K = 4 give
    // 226.
    std::int64_t n = CeilDiv(available - skipS - skipE, K);
    if (Request.MaxPoints > 0 && n > Request.MaxPoints) n = Request.MaxPoints;
    if (n < 1) {
      throw EMarelogError(TotalDataNumberMessage(FileName, n + skipS + skipE, skipS + skipE));
    }
    if (n > INT32_MAX) FailFormat("more than 2147483647 samples");
    N = static_cast<std::int32_t>(n);

    // Rows are filled by appending calibrated sub-blocks, without zero-filling them first; they
    // keep their capacity from the caller's last read (a kept worker reads file after file).
    Data.resize(count);
    for (auto& row : Data) row.clear();
    std::vector<std::int64_t> rowLength(count);
    for (std::size_t k = 0; k < count; ++k) {
      const std::int64_t g = static_cast<std::int64_t>(SkipStoreXXPoints[k]) + 1;
      // Without thinning each channel keeps its own rate and the rows differ in length: for n =
      // 1000, a channel with g = 2 has 500 values. With thinning all rows have n values.
      rowLength[k] = SkipEveryXXPoints > 0 ? n : CeilDiv(n, g);
      Data[k].reserve(static_cast<std::size_t>(rowLength[k]));
    }
    // Offsets of the right count are kept, as they are input to the calibration below.
    if (Offset.size() != count) Offset.resize(count, 0.0);

    std::vector<std::uint16_t> buffer;
    double converted[kSubBlock];
    const double channels = static_cast<double>(count);
    for (std::size_t k = 0; k < count; ++k) {
      Progress.store(static_cast<double>(k) / channels, std::memory_order_relaxed);
      TBinaryFileReader file(FindKVXChannelFile(header, ChannelNos[k]));
      Progress.store((static_cast<double>(k) + 0.1) / channels, std::memory_order_relaxed);
      if (Stop.load(std::memory_order_relaxed)) return;

      const std::int64_t g = static_cast<std::int64_t>(SkipStoreXXPoints[k]) + 1;
      const std::int64_t step = ownStep[k];
      // Rounds down: a skip of 5 with g = 2 starts at the channel's sample 2, which is sample 4 of
      // the set.
      const std::int64_t first = skipS / g;  // the channel's own sample at the set's start skip
      const std::int64_t range = std::abs(static_cast<std::int64_t>(Ranges[k]));
      // The size of the range tells how counts are stored: 65536 means unsigned, 32768 signed.
      const bool isUnsigned = range >= 65000;
      double offsetValue = Offset[k];
      // Brings the offset to the unit that ConvertCounts produces, taking 10 as full range. With a
      // range of 32768, an offset of 1 becomes 3276.8 in counts and 3.2768 in thousands of counts.
      if (KVXFormat == 1) {
        offsetValue = Offset[k] * static_cast<double>(range) / 10.0;
      } else if (KVXFormat == 2) {
        offsetValue = Offset[k] * static_cast<double>(range) / 10000.0;
      }
      TDynamicVector& row = Data[k];
      const std::int64_t values = rowLength[k];
      // One object serves the whole row: Apply gets its consecutive pieces in order and Finish is
      // called after the last.
      TSampleRowCalibration calibration(CalibFunctions[k], Request.Scale, offsetValue,
                                        Request.SubtractCustomOffset, ChannelNos[k]);
      std::int64_t j = 0;
      // The number of values per read. Step 4 gives 16384 values, spread over 65533 stored
      // samples; step 20 gives 1, so a coarse step seeks to each value and does not read the gaps.
      const std::int64_t group =
          step <= kMaxBlockStep ? std::max<std::int64_t>(1, kBlockSamples / step) : 1;
      const double rangeD = static_cast<double>(range);
      const double rangeVolt = RangeVolts[k];
      while (j < values) {
        const std::int64_t take = std::min(group, values - j);
        // Ends at the last value needed, not a full step later: 3 values at step 4 span 9 samples.
        // A full step more could run past the end of the file.
        const std::int64_t span = (take - 1) * step + 1;
        const std::size_t bytes = static_cast<std::size_t>(2 * span);
        buffer.resize(static_cast<std::size_t>(span));
        file.Seek(2 * (first + j * step));
        if (file.Read(buffer.data(), bytes) != bytes) {
          Error = true;
          return;
        }
        if constexpr (std::endian::native != std::endian::little) {
          // The counts are stored low byte first, so a big-endian machine has to swap them.
          for (auto& w : buffer) w = static_cast<std::uint16_t>((w >> 8) | (w << 8));
        }
        // Sub-blocks that stay in the first-level cache: counts to doubles, the convention's
        // scaling, the calibration, then appended to the row.
        for (std::int64_t c0 = 0; c0 < take; c0 += kSubBlock) {
          const std::size_t m = static_cast<std::size_t>(std::min(kSubBlock, take - c0));
          const std::uint16_t* in = buffer.data() + c0 * step;
          if (step == 1) {
            ConvertCounts(in, 1, m, isUnsigned, KVXFormat, rangeD, rangeVolt, converted);
          } else {
            ConvertCounts(in, static_cast<std::size_t>(step), m, isUnsigned, KVXFormat, rangeD,
                          rangeVolt, converted);
          }
          calibration.Apply(converted, m);
          row.insert(row.end(), converted, converted + m);
        }
        j += take;
        // Reading fills at most nine tenths of the channel's share; the rest stands for Finish and
        // the removal of the mean.
        Progress.store(
            (static_cast<double>(k) + 0.9 * static_cast<double>(j) / static_cast<double>(values)) /
                channels,
            std::memory_order_relaxed);
        if (Stop.load(std::memory_order_relaxed)) return;
      }
      calibration.Finish();
      if (Stop.load(std::memory_order_relaxed)) return;
      // Needs the complete, calibrated row. Offset then returns the mean that was taken out and no
      // longer holds the caller's value.
      if (Request.RemoveMean) {
        const double mean = VectorMean(row, static_cast<int>(row.size()));
        Offset[k] = mean;
        for (double& v : row) v -= mean;
      }
    }
    Progress.store(1.0, std::memory_order_relaxed);
  } catch (...) {
    // Set before rethrowing, so the result shows the failure even where the exception is handled
    // elsewhere.
    Error = true;
    throw;
  }
}

// Writes one file per row of Data plus the header. Rows and channel descriptions are paired by
// index, and all rows need the same length. The statistics for the header are taken from the
// values as passed in, before they are rounded or clipped to counts.
void WriteKVXDataFile(const std::string& FileName, const std::string& Verb, double SampleFreq,
                      const TDynamicVectorString& HeaderLines, const ChannelArray& Channel,
                      const TDynamicMatrix& Data, bool& Clipped, std::atomic<double>& Progress) {
  // One flag is handed to the conversion of every sample of every channel, so it is reset here
  // once and not per row.
  Clipped = false;
  if (Data.empty() || Data[0].empty()) throw EMarelogError("No data to write");
  if (Data.size() != Channel.size()) {
    throw EMarelogError("One channel description is needed per row of data");
  }
  const std::size_t length = Data[0].size();
  if (length > INT32_MAX) throw EMarelogError("Too many samples per channel");
  TDynamicVector minValues, maxValues, meanValues;
  for (const TDynamicVector& row : Data) {
    if (row.size() != length) throw EMarelogError("All rows of data must have the same length");
    minValues.push_back(MinOfVector(row));
    maxValues.push_back(MaxOfVector(row));
    meanValues.push_back(MeanOfVector(row));
  }
  const std::string header =
      MakeKVXHeaderText(Verb, HeaderLines, static_cast<std::int32_t>(length), minValues, maxValues,
                        meanValues, Channel, SampleFreq);

  // Every file goes to a temporary beside its target; nothing is renamed before all are written.
  std::vector<std::unique_ptr<TAtomicFileWriter>> writers;
  std::vector<unsigned char> buffer(2 * kWriteBlock);
  const double rows = static_cast<double>(Data.size());
  for (std::size_t k = 0; k < Data.size(); ++k) {
    writers.push_back(std::make_unique<TAtomicFileWriter>(
        KVXChannelFileNameWritten(FileName, Channel[k].ChannelNo)));
    TAtomicFileWriter& out = *writers.back();
    const TDynamicVector& row = Data[k];
    const double rangeVolt = Channel[k].RangeVolt;
    for (std::size_t i = 0; i < length; i += kWriteBlock) {
      // The last block may be shorter: 2500 samples go out as 1000, 1000 and 500.
      const std::size_t take = std::min(kWriteBlock, length - i);
      for (std::size_t q = 0; q < take; ++q) {
        // The cast keeps the bit pattern of a negative count: -2 becomes 0xFFFE, stored as FE FF.
        // Splitting it by hand gives the same byte order on every machine.
        const auto c = static_cast<std::uint16_t>(VoltToKVXCount(row[i + q], rangeVolt, Clipped));
        buffer[2 * q] = static_cast<unsigned char>(c & 0xFF);
        buffer[2 * q + 1] = static_cast<unsigned char>(c >> 8);
      }
      out.Write(buffer.data(), 2 * take);
      Progress.store(
          (static_cast<double>(k) + static_cast<double>(i + take) / static_cast<double>(length)) /
              rows,
          std::memory_order_relaxed);
    }
  }
  TAtomicFileWriter headerWriter(FileName);
  headerWriter.Write(header);
  // Each file is completed and asked about its target before any of the set replaces one: a
  // refusal leaves the whole set as it was.
  for (auto& writer : writers) writer->Complete();
  headerWriter.Complete();
  for (auto& writer : writers) writer->Commit();
  // The header comes last, so a new header does not appear before the channel files it describes.
  headerWriter.Commit();
}

// Turns the warning of ReadKVXSamples into one line of sentences: "A\rB" gives "A. B.". Empty
// pieces are dropped, and an empty warning gives an empty text.
std::string MissingSamplesComment(const std::string& Warning) {
  std::string text;
  std::size_t from = 0;
  while (from < Warning.size()) {
    std::size_t to = Warning.find('\r', from);
    if (to == std::string::npos) to = Warning.size();
    if (to > from) {
      if (!text.empty()) text += ' ';
      text.append(Warning, from, to - from);
      text += '.';
    }
    // Steps over the separator; after the last piece this passes the end and stops the loop.
    from = to + 1;
  }
  return text;
}
