/*
 * Converts a list of measurement files into ASCII or KVX files, loose or zipped.
 * RunDataFileConversion refuses inputs whose outputs would collide, prepares the output folder and
 * gives the inputs one by one to TFileJob::Run, which finds the data file, checks its channel
 * table, reads samples where the format changes and writes the output. ASCII to ASCII and KVX to
 * KVX pass the existing files on without reading samples. Failures travel as exceptions to the
 * loop in RunDataFileConversion, which records them and ends the run; a stop travels as
 * TRunStopped.
 */
#include "datafiles/data_file_conversion.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "datafiles/ascii_header.h"
#include "datafiles/ascii_samples.h"
#include "datafiles/binary_data_file.h"
#include "datafiles/file_utilities.h"
#include "datafiles/kvx_channel_files.h"
#include "datafiles/test_description.h"
#include "datafiles/zip_archive_writer.h"
#include "datafiles/zip_members.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kKvxPrefix = "BinaerGWK16Bit";
// Bounds the directory entries looked at, including those that do not match.
constexpr int kMaxSetFiles = 100000;

// Accepts both separators, because a zip member is named with a backslash after its archive:
// "/data/pack.zip\b.dat" gives "b.dat".
std::string NamePart(const std::string& path) {
  const std::size_t pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Splits at '/' only, so for a zip member it yields the folder of the archive. A bare name gives
// "./", which keeps the result usable as a prefix.
std::string FolderPart(const std::string& path) {
  const std::size_t pos = path.find_last_of('/');
  return pos == std::string::npos ? std::string("./") : path.substr(0, pos + 1);
}

// Cuts at the last dot only: "/data/run.1.kvx" gives "run.1".
std::string BaseName(const std::string& name) {
  const std::string part = NamePart(name);
  const std::size_t dot = part.find_last_of('.');
  return dot == std::string::npos ? part : part.substr(0, dot);
}

// stat follows symbolic links, so a link to a regular file counts as one. An empty path or a
// failed call gives false.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool HasZipExtension(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".zip";
}

// The files of a KVX/DTX set: every regular file in the header's folder with the header's base
// name and any extension, zip archives excepted (an archive of the set made by an earlier run is
// no part of it).
TDynamicVectorString KvxSetFiles(const std::string& HeaderFile) {
  TDynamicVectorString files;
  const std::string folder = FolderPart(HeaderFile);
  const std::string mask = BaseName(HeaderFile) + ".*";
  std::error_code ec;
  // With the error_code forms a folder that cannot be read gives an empty list instead of an
  // exception; callers decide what an empty set means.
  fs::directory_iterator it(folder, ec), end;
  for (int count = 0; !ec && it != end && count < kMaxSetFiles; it.increment(ec), ++count) {
    const std::string name = it->path().filename().string();
    if (!MatchesFileMask(name, mask) || HasZipExtension(name)) continue;
    const std::string path = folder + name;
    if (IsRegularFile(path)) files.push_back(path);
  }
  // Directory order is unspecified; sorting makes the order in the archive and in the list of
  // outputs repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// A fresh folder for outputs that go into an archive; removed with the object.
class TScratchFolder {
 public:
  explicit TScratchFolder(const TMainSettings& settings) {
    std::string pattern = ZipTempDir(settings) + "MCXXXXXX";
    // mkdtemp overwrites the six X in the buffer with the name it chose, so pattern holds the real
    // folder afterwards. If it fails, the constructor throws, the destructor does not run and
    // there is nothing to remove.
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw EFileIOError("Cannot create a temporary folder in " + ZipTempDir(settings));
    }
    folder_ = pattern + "/";
  }
  ~TScratchFolder() { DeleteFolderTree(folder_.substr(0, folder_.size() - 1)); }
  // A copy would delete the same folder a second time, possibly while the other object still uses
  // it.
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  const std::string& Folder() const { return folder_; }
  TDynamicVectorString Files() const {
    TDynamicVectorString files;
    std::error_code ec;
    fs::directory_iterator it(folder_, ec), end;
    for (int count = 0; !ec && it != end && count < kMaxSetFiles; it.increment(ec), ++count) {
      const std::string path = folder_ + it->path().filename().string();
      if (IsRegularFile(path)) files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    return files;
  }

 private:
  std::string folder_;
};

// The input files an output must never replace.
struct TInputGuard {
  TDynamicVectorString Inputs;
  // Compares the identity of the files, not their names, so an input reached through a link or
  // another spelling of the path is recognised too. A target that does not exist yet cannot
  // replace anything and passes.
  void Check(const std::string& target) const {
    std::error_code ec;
    if (!fs::exists(target, ec)) return;
    for (const auto& input : Inputs) {
      std::error_code e2;
      // An error, such as an input that has gone missing, makes equivalent return false, and the
      // next input is compared.
      if (fs::equivalent(target, input, e2)) {
        throw EMarelogError("The output file " + target + " would replace the input file " + input +
                            ". Choose another output folder.");
      }
    }
  }
};

void TestDescriptionLinesOf(const TDataFileConversionState& S, std::size_t i, bool aligned,
                            TDynamicVectorString& lines) {
  const std::int32_t spectrum = S.Spectrum[i];
  const std::int32_t gammaType = S.GammaDataType[i];
  const double gamma = S.Gamma[i];
  // -1 means no spectrum. Cast to uint8_t it would become 255, which is why the flag is formed
  // first and 0 is passed in its place.
  const bool spectrumFlag = spectrum >= 0 && spectrum <= 255;
  // The flags say which values are present; a real counts as present when above 0. The one gamma
  // is passed three times and GammaDataType selects its flag: type 2 with 0.05 sets the third flag
  // and leaves the other two off.
  MakeTestDescriptionLines(
      lines, aligned, !S.ProjectTitle[i].empty(), !S.TestDescription[i].empty(), spectrumFlag,
      gammaType == 0 && gamma > 0.0, gammaType == 1 && gamma > 0.0, gammaType == 2 && gamma > 0.0,
      S.WaveHeight[i] > 0.0, S.WavePeriod[i] > 0.0, true, S.SpreadingDist[i] >= 0,
      S.WaterDepth[i] > 0.0, S.WaterDepthRef[i] > 0.0, S.WAF[i] > 0.0, S.ModelScale[i] > 0.0,
      S.ProjectTitle[i], S.TestDescription[i],
      static_cast<std::uint8_t>(spectrumFlag ? spectrum : 0), S.SpreadingDist[i], gamma, gamma,
      gamma, S.WaveHeight[i], S.WavePeriod[i], S.Direction[i], S.Spreading[i], S.WaterDepth[i],
      S.WaterDepthRef[i], S.WAF[i], S.ModelScale[i]);
}

// An ASCII file holds one sample per column and line, so every channel needs the same number of
// samples; a KVX channel stored at a lower rate than the set has fewer.
void RequireEqualChannelLengths(const std::string& Fi, const TDynamicVectorInteger& channelNos,
                                const TDynamicMatrix& data) {
  // data must not be empty here; Run has thrown before this call if nothing was read. With 1000
  // and 500 samples the message lists "channel 1: 1000, channel 2: 500".
  const std::size_t first = data.front().size();
  if (std::all_of(data.begin(), data.end(), [&](const auto& row) { return row.size() == first; }))
    return;
  std::string counts;
  for (std::size_t j = 0; j < data.size() && j < channelNos.size(); ++j) {
    if (!counts.empty()) counts += ", ";
    counts += "channel " + IntToStr(channelNos[j]) + ": " +
              IntToStr(static_cast<std::int64_t>(data[j].size()));
  }
  throw EMarelogError("The channels of " + Fi + " hold different numbers of samples (" + counts +
                      "): channels stored at a lower rate than the data set cannot be written "
                      "into one ASCII file");
}

// The readers take a reference to a stop flag; this one serves runs whose callbacks have none.
const std::atomic<bool> kNeverStop{false};

// Thrown inside a file's conversion when the owner asked the run to stop.
struct TRunStopped {};

// Lives for one pass of the run's loop and mostly holds references. Result points into the vector
// of file results, so a job must not outlive the next emplace_back there, which may move the
// elements.
struct TFileJob {
  TDataFileConversionState& S;
  std::size_t i;
  TConversionOutput Output;
  std::string F;  // output folder with trailing '/'
  const TMainSettings& Settings;
  TUserPrompt& Prompt;
  const TConversionCallbacks& Callbacks;
  std::int32_t FileCount;
  TConversionFileResult& Result;

  // Target for the readers and writers when the caller gave no FileProgress, so they need no null
  // check.
  std::atomic<double> OwnProgress{0.0};

  void Status(const std::string& text) const {
    if (Callbacks.Status) Callbacks.Status(text);
  }
  std::atomic<double>& Progress() {
    return Callbacks.FileProgress ? *Callbacks.FileProgress : OwnProgress;
  }
  bool StopRequested() const { return Callbacks.Stop && Callbacks.Stop->load(); }

  // Converts input i completely or throws. The checks come first, so a bad description is found
  // before samples are read; the writing part is a chain of cases that return on their own.
  void Run() {
    const std::string& Fi = Result.FileName;
    const TInputFamily family = InputFamilyOf(S.FormatDataFile[i]);
    if (family == TInputFamily::Unknown) throw EMarelogError("File format not supported: " + Fi);
    const bool asciiOut =
        Output == TConversionOutput::Ascii || Output == TConversionOutput::CompressedAscii;
    const bool zipped =
        Output == TConversionOutput::CompressedAscii || Output == TConversionOutput::CompressedKvx;

    Status("Reading: " + Fi);

    // A whole archive as input stands for its first registered data file.
    const bool archiveInput = IsRegularFile(Fi) && IsZipArchive(Fi);
    std::string dataName = Fi;
    if (archiveInput) {
      TDynamicVectorString members;
      ListDataFilesInZip(Fi, Settings.UsedFileMask, members, Settings);
      if (members.empty()) throw EMarelogError("The zip archive " + Fi + " holds no data file");
      // Builds the same archive\member form that the input list uses, so an archive and a directly
      // chosen member share the code below.
      dataName = Fi + "\\" + NamePart(members.front());
    }
    std::string archive, member;
    SplitZipMemberName(dataName, archive, member);
    // A file that really exists under dataName takes precedence, even if its name looks like an
    // archive member.
    const bool memberInput = !IsRegularFile(dataName) && !archive.empty() && IsRegularFile(archive);
    const std::string Ni = NamePart(dataName);

    TInputGuard guard;
    if (memberInput) {
      guard.Inputs.push_back(archive);
    } else if (family == TInputFamily::Kvx) {
      guard.Inputs = KvxSetFiles(dataName);
      // The whole set is guarded, not just the header, because a KVX output also writes channel
      // files that could land on those of the input.
      guard.Inputs.push_back(dataName);
    } else {
      guard.Inputs.push_back(dataName);
    }

    // Data columns and their channel numbers.
    ChannelArray& table = S.Channel[i];
    const std::int32_t total = S.TotalChanNo[i];
    // Has to precede the loop below, which appends records until the table reaches this number.
    if (total < 0 || total > kMaxDataFileChannels) {
      throw EFileFormatError("Error in file format (channel count " + std::to_string(total) +
                             " of " + Fi + ")");
    }
    // Fills in missing records directly in S, so the caller gets the completed table back. A table
    // with 1 record and a total of 3 gains channels 2 and 3 with the function "X". A KVX table is
    // not filled up, as its records tell the reader which stored channels exist; a short one is an
    // error below.
    if (family != TInputFamily::Kvx) {
      for (auto k = static_cast<std::int32_t>(table.size()); k < total; ++k) {
        ChannelRecord c;
        c.ChannelNo = k + 1;
        c.CalibFunction = "X";
        c.ZeroVolt = 0.0;
        c.RangeVolt = 10.0;
        table.push_back(c);
      }
    }
    // The time column is counted in total but is no channel. With 4 columns and time first, 3 data
    // columns remain and they take the records 1 to 3, not 0 to 2.
    const std::int32_t first = (family == TInputFamily::Ascii && S.FirstColumnTime[i]) ? 1 : 0;
    if (total - first < 1) throw EMarelogError("The file " + Fi + " holds no data channel");
    if (static_cast<std::int32_t>(table.size()) < total) {
      throw EMarelogError("The channel table of " + Fi + " does not describe all its channels");
    }
    const auto columns = static_cast<std::size_t>(total - first);
    TDynamicVectorInteger channelNos(columns);
    TDynamicVector offsets(columns, 0.0);
    // The readers get "X" for the columns, not the CalibFunction of the records.
    TDynamicVectorString calib(columns, "X");
    ChannelArray outChannels;
    for (std::size_t j = 0; j < columns; ++j) {
      const ChannelRecord& entry = table[static_cast<std::size_t>(first) + j];
      channelNos[j] = entry.ChannelNo;
      // A copy, so the ranges set later for a KVX output do not change the table in S.
      outChannels.push_back(entry);
    }

    // Samples, when a conversion is needed.
    const bool needRead = (family == TInputFamily::Ascii && !asciiOut) ||
                          family == TInputFamily::Binary ||
                          (family == TInputFamily::Kvx && asciiOut);
    TDynamicMatrix data;
    // Samples are needed for ASCII to KVX, KVX to ASCII and binary input to either. In the
    // remaining cases data stays empty and the existing files are passed on.
    if (needRead) {
      std::atomic<double>& progress = Progress();
      progress.store(0.0);
      const std::atomic<bool>& stop = Callbacks.Stop ? *Callbacks.Stop : kNeverStop;
      const TSampleReadRequest request{.FileName = dataName,
                                       .ChannelNos = channelNos,
                                       .CalibFunctions = calib,
                                       .HeadLineNo = S.HeadLineNo[i],
                                       .Settings = Settings};
      // read refers to the local data and offsets; the reader fills them through it, and the
      // writing part below uses data.
      TSampleReadResult read{.Data = data, .Offset = offsets};
      if (family == TInputFamily::Ascii) {
        ReadAsciiSamples(request, read, progress, stop);
      } else if (family == TInputFamily::Binary) {
        ReadBinarySamples(request, read, progress, stop);
      } else {
        // Every number comes from the table, so each finds its record.
        TKVXReadOptions kvx =
            KVXReadOptions(table, channelNos,
                           S.FormatDataFile[i] == "BinaerGWK16BitMarelog" ? 0 : Settings.KVXFormat);
        kvx.CheckDeclaredSamples = true;
        ReadKVXSamples(request, kvx, read, progress, stop);
        // The warning is shown only for a read that succeeded. It may wait for the user, so the
        // stop test after it also covers a stop requested meanwhile.
        if (!read.Error && !read.Warning.empty()) {
          Prompt.Ask(read.Warning, TPromptKind::Warning, TPromptButtons::OK);
        }
      }
      // A reader that saw the stop request returns a partial result, which is never written.
      if (StopRequested()) throw TRunStopped{};
      // Comes after the stop test, so a read that was broken off by the user is not reported as an
      // error.
      if (read.Error) throw EMarelogError("Error reading data from file " + Fi);
      if (read.N <= 0 || data.empty() || data.front().empty()) {
        throw EMarelogError("No samples read from file " + Fi);
      }
    }

    // Reading counts as half of a file: with two files the total shows 25 after the first read, 50
    // after the first file, then 75 and 100.
    if (Callbacks.TotalProgress) {
      Callbacks.TotalProgress(RoundToInt((static_cast<double>(i) + 0.5) / FileCount * 100.0));
    }
    Status("Writing: " + Fi);

    const std::string outBase = F + Ni;
    // For b.dat in the folder /out/ this is /out/b.zip. OutputKeyOf repeats the naming rules used
    // here, so a change to one needs the same change in the other.
    const std::string zipName = ChangeFileExt(outBase, ".zip");
    if (asciiOut) {
      if (family == TInputFamily::Ascii) {
        // Loose output from an archive unpacks the whole archive, not just its first data file;
        // the callback lets the guard check a target before it is written.
        if (!zipped && archiveInput) {
          ExtractWholeArchive(Fi, F, Settings, Result.Outputs,
                              [&](const std::string& t) { guard.Check(t); });
          return;
        }
        TLocalDataFile local(dataName, false, Settings);
        // A loose copy keeps the extension of the input, as its content is unchanged.
        const std::string target = zipped ? zipName : outBase;
        guard.Check(target);
        if (zipped) {
          WriteZipArchive(target, {local.LocalFileName()});
        } else {
          CopyFileReplacing(local.LocalFileName(), target);
        }
        Result.Outputs.push_back(target);
        return;
      }
      // Needed before the header is made, which takes the number of samples from the first column
      // and states it for the whole file.
      RequireEqualChannelLengths(Fi, channelNos, data);
      TDynamicVectorString description, header;
      TestDescriptionLinesOf(S, i, false, description);
      MakeMarelogHeaderLines("converted", S.SampleFreq[i],
                             static_cast<std::int32_t>(data.front().size()), false, description,
                             outChannels, header);
      const std::string datName = ChangeFileExt(outBase, ".DAT");
      std::atomic<double>& progress = Progress();
      progress.store(0.0);
      bool error = false;
      if (zipped) {
        // The data file is built in a scratch folder, so the output folder receives nothing but
        // the archive. If writing fails, the exception destroys scratch and the partial file goes
        // with it.
        TScratchFolder scratch(Settings);
        WriteAsciiDataFile(scratch.Folder() + NamePart(datName), S.SampleFreq[i], false, header,
                           data, progress, error);
        if (error) throw EMarelogError("Error writing data to file");
        guard.Check(zipName);
        WriteZipArchive(zipName, scratch.Files());
        Result.Outputs.push_back(zipName);
      } else {
        // The loose file is written straight to its target, so the guard has to come before the
        // writer and not after it as in the zipped case.
        guard.Check(datName);
        WriteAsciiDataFile(datName, S.SampleFreq[i], false, header, data, progress, error);
        if (error) throw EMarelogError("Error writing data to file");
        Result.Outputs.push_back(datName);
      }
      return;
    }

    // KVX outputs.
    if (family != TInputFamily::Kvx) {
      for (std::size_t j = 0; j < columns; ++j) {
        // The range is fitted to the samples of the column and replaces the one from the channel
        // record, which does not describe the 16-bit values about to be written.
        outChannels[j].RangeVolt = KVXRangeVoltOfColumn(data[j]);
      }
      TDynamicVectorString description;
      TestDescriptionLinesOf(S, i, true, description);
      const std::string kvxName = ChangeFileExt(outBase, ".KVX");
      std::atomic<double>& progress = Progress();
      progress.store(0.0);
      bool clipped = false;
      if (zipped) {
        TScratchFolder scratch(Settings);
        WriteKVXDataFile(scratch.Folder() + NamePart(kvxName), "converted", S.SampleFreq[i],
                         description, outChannels, data, clipped, progress);
        guard.Check(zipName);
        WriteZipArchive(zipName, scratch.Files());
        Result.Outputs.push_back(zipName);
      } else {
        guard.Check(kvxName);
        // One file per channel is written beside the header. Their names are checked together
        // before the first byte is written, so a refusal leaves no partial set.
        for (const auto& c : outChannels) {
          guard.Check(KVXChannelFileNameWritten(kvxName, c.ChannelNo));
        }
        WriteKVXDataFile(kvxName, "converted", S.SampleFreq[i], description, outChannels, data,
                         clipped, progress);
        Result.Outputs.push_back(kvxName);
        for (const auto& c : outChannels) {
          Result.Outputs.push_back(KVXChannelFileNameWritten(kvxName, c.ChannelNo));
        }
      }
      // Clipping is a warning: the output stays and the file still counts as converted.
      if (clipped) {
        Result.Clipped = true;
        Prompt.Ask("Some clipping has occurred while converting file " + Fi, TPromptKind::Warning,
                   TPromptButtons::OK);
      }
      return;
    }

    // KVX input to a KVX output: the set's own files.
    if (!zipped && archiveInput) {
      ExtractWholeArchive(Fi, F, Settings, Result.Outputs,
                          [&](const std::string& t) { guard.Check(t); });
      return;
    }
    TLocalDataFile local(dataName, true, Settings);
    // The set is looked up beside the local header, which also works for a header that came out of
    // an archive.
    const TDynamicVectorString setFiles = KvxSetFiles(local.LocalFileName());
    if (setFiles.empty()) throw EFileIOError("Cannot open file " + dataName);
    if (zipped) {
      guard.Check(zipName);
      WriteZipArchive(zipName, setFiles);
      Result.Outputs.push_back(zipName);
    } else {
      // A loop of its own, so the copying starts only when no file of the set would replace an
      // input.
      for (const auto& file : setFiles) guard.Check(F + NamePart(file));
      for (const auto& file : setFiles) {
        CopyFileReplacing(file, F + NamePart(file));
        Result.Outputs.push_back(F + NamePart(file));
      }
    }
  }
};

// The name under which input i reaches the output folder (without the folder), in lower case so
// that names differing only in letter case count as one (they collide on many file systems); a
// KVX data set is named by its base name, which its header and channel files share. Empty when the
// input cannot be placed (the run reports that input itself).
std::string OutputKeyOf(const TDataFileConversionState& S, std::size_t i, TConversionOutput Output,
                        const TMainSettings& Settings) {
  const std::string& Fi = S.FileNames[i];
  const TInputFamily family = InputFamilyOf(S.FormatDataFile[i]);
  if (Fi.empty() || family == TInputFamily::Unknown) return {};
  std::string dataName = Fi;
  if (IsRegularFile(Fi) && IsZipArchive(Fi)) {
    TDynamicVectorString members;
    try {
      ListDataFilesInZip(Fi, Settings.UsedFileMask, members, Settings);
    } catch (const std::exception&) {
      // An unreadable archive yields no key here and so takes no part in the comparison; the run
      // meets the same archive later and reports it with its error.
      return {};
    }
    if (members.empty()) return {};
    dataName = Fi + "\\" + NamePart(members.front());
  }
  const std::string Ni = NamePart(dataName);
  const std::string B = BaseName(Ni);
  const bool zipped =
      Output == TConversionOutput::CompressedAscii || Output == TConversionOutput::CompressedKvx;
  std::string key;
  // The extension is lost in a zip name: a.txt and a.dat both become "a.zip" and collide, while as
  // loose ASCII copies they keep their different names.
  if (zipped) {
    key = B + ".zip";
  } else if (Output == TConversionOutput::Ascii) {
    // Only an ASCII input keeps its own name; the others are written anew with the extension .DAT.
    key = family == TInputFamily::Ascii ? Ni : B + ".DAT";
  } else {
    key = B + ".* (KVX data set)";
  }
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

// Returns an empty text when the outputs are distinct, otherwise a message for the user that names
// each colliding group.
std::string ConversionOutputCollisions(const TDataFileConversionState& S, TConversionOutput Output,
                                       const TMainSettings& Settings) {
  // Limited by the vectors as well, so a state whose vectors have not been sized yet can be
  // passed; a negative NoDataFiles counts as 0.
  const auto count = std::min(static_cast<std::size_t>(std::max(S.NoDataFiles, 0)),
                              std::min(S.FileNames.size(), S.FormatDataFile.size()));
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string key = OutputKeyOf(S, i, Output, Settings);
    if (!key.empty()) keys.emplace_back(std::move(key), i);
  }
  // Sorting brings equal keys together; the stable form keeps the inputs of a group in the order
  // of the input list.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string message;
  // One pass handles the group of equal keys from k up to, but not including, end. Three inputs
  // are listed as "a, b and c".
  for (std::size_t k = 0; k < keys.size();) {
    std::size_t end = k + 1;
    while (end < keys.size() && keys[end].first == keys[k].first) ++end;
    if (end - k > 1) {
      std::string names;
      for (std::size_t m = k; m < end; ++m) {
        if (!names.empty()) names += m + 1 == end ? " and " : ", ";
        names += S.FileNames[keys[m].second];
      }
      message += "\r" + names + " would be written to the same output (" + keys[k].first + ")";
    }
    k = end;
  }
  if (message.empty()) return {};
  return "The conversion was not started: outputs would replace each other." + message +
         "\r\rRename the inputs or convert them into different output folders.";
}

TInputFamily InputFamilyOf(const std::string& FormatDataFile) {
  if (FormatDataFile == "ASCII") return TInputFamily::Ascii;
  if (FormatDataFile == "Binary") return TInputFamily::Binary;
  // Compares the 14 characters of the prefix, so longer format names that begin with it belong to
  // the same family. The other two formats must match exactly.
  if (FormatDataFile.compare(0, 14, kKvxPrefix) == 0) return TInputFamily::Kvx;
  return TInputFamily::Unknown;
}

std::int32_t TConversionRunResult::FailedCount() const {
  return static_cast<std::int32_t>(
      std::count_if(Files.begin(), Files.end(), [](const auto& f) { return !f.Success; }));
}

std::string ConversionEndStatus(const TConversionRunResult& Result) {
  if (Result.Completed) return "Conversion Completed";
  // Precedes the RunMessage case, because a refused run carries a message as well. In the same way
  // Stopped precedes the failure, so a run stopped while its error was on display reads as
  // stopped.
  if (Result.NotStarted) return "Conversion not started: outputs would replace each other";
  if (Result.Stopped) {
    const auto converted = std::count_if(Result.Files.begin(), Result.Files.end(),
                                         [](const auto& f) { return f.Success; });
    return "Conversion stopped by the user: " + IntToStr(static_cast<std::int64_t>(converted)) +
           " files converted";
  }
  if (!Result.RunMessage.empty()) return "Conversion stopped: " + Result.RunMessage;
  // A failed file ends the run: the files after it are not converted.
  const auto converted = std::count_if(Result.Files.begin(), Result.Files.end(),
                                       [](const auto& f) { return f.Success; });
  const auto failed = std::find_if(Result.Files.begin(), Result.Files.end(),
                                   [](const auto& f) { return !f.Success; });
  const std::string at = failed != Result.Files.end() ? " at " + failed->FileName : std::string();
  // If the third of five inputs, c.dat, fails, this gives "Conversion ended at c.dat: 2 of 5 files
  // converted".
  return "Conversion ended" + at + ": " + IntToStr(static_cast<std::int64_t>(converted)) + " of " +
         IntToStr(std::max<std::int64_t>(Result.InputCount,
                                         static_cast<std::int64_t>(Result.Files.size()))) +
         " files converted";
}

double KVXRangeVoltOfColumn(const TDynamicVector& Samples) {
  if (Samples.empty()) throw EMarelogError("A channel without samples cannot be written");
  double lo = Samples.front(), hi = Samples.front();
  for (const double x : Samples) {
    if (!std::isfinite(x)) throw EMarelogError("A sample that is not a finite number");
    lo = std::min(lo, x);
    hi = std::max(hi, x);
  }
  // A 16-bit value reaches from -32768 to 32767, so the positive side ends one step short of the
  // range. A maximum of 3.2767 needs a range of 3.2768, while a minimum of -2 needs exactly 2; the
  // larger demand wins.
  const double r = std::max(-lo, hi * 32768.0 / 32767.0);
  // A column of zeros has no extent and would give a range of 0; it takes 10.0, the same default
  // as a filled-in channel record.
  if (!(r > 0.0)) return 10.0;
  return r;
}

std::string ChangeFileExt(const std::string& FileName, const std::string& Ext) {
  const std::size_t sep = FileName.find_last_of("/\\");
  const std::size_t dot = FileName.find_last_of('.');
  // A dot before the last separator belongs to a folder: "/out.d/run" with ".zip" becomes
  // "/out.d/run.zip" and not "/out.zip".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return FileName + Ext;
  return FileName.substr(0, dot) + Ext;
}

TConversionRunResult RunDataFileConversion(TDataFileConversionState& S, TConversionOutput Output,
                                           const std::string& OutputFolder,
                                           const TMainSettings& Settings, TUserPrompt& Prompt,
                                           const TConversionCallbacks& Callbacks) {
  TConversionRunResult result;
  const auto count = static_cast<std::size_t>(std::max(S.NoDataFiles, 0));
  result.InputCount = static_cast<std::int32_t>(count);
  // Must precede the per-file accesses of the jobs, which index the vectors without checking their
  // length.
  SizeConversionVectors(S);
  if (count == 0) {
    result.Completed = true;
    return result;
  }
  // Two inputs that end under one output name would silently leave only the second.
  result.RunMessage = ConversionOutputCollisions(S, Output, Settings);
  if (!result.RunMessage.empty()) {
    result.NotStarted = true;
    Prompt.Ask(result.RunMessage, TPromptKind::Error, TPromptButtons::OK);
    return result;
  }
  std::string F = OutputFolder;
  for (char& c : F) {
    if (c == '\\') c = '/';
  }
  // TFileJob puts file names directly behind F and relies on this slash.
  if (!F.empty() && F.back() != '/') F += '/';
  std::error_code ec;
  // The outermost folder this run creates: a run that writes nothing removes it again, so that a
  // failure leaves no empty output folder behind.
  fs::path created;
  if (F.empty()) {
    result.RunMessage = "Cannot create the output folder: no folder given";
  } else {
    // Walks upward until a folder exists. For /data/x/y/ with only /data present, created ends as
    // /data/x. The break stops at a root, whose parent is itself.
    for (fs::path p = fs::path(F).parent_path(); !p.empty() && !fs::exists(p, ec);
         p = p.parent_path()) {
      created = p;
      if (p == p.parent_path()) break;
    }
    fs::create_directories(F, ec);
    if (ec || !fs::is_directory(F, ec)) result.RunMessage = "Cannot create the output folder " + F;
  }
  if (!result.RunMessage.empty()) {
    Prompt.Ask(result.RunMessage, TPromptKind::Error, TPromptButtons::OK);
    return result;
  }

  for (std::size_t i = 0; i < count; ++i) {
    // Tested between files as well, so a stop that arrives while a file is being written lets that
    // file finish and takes effect here.
    if (Callbacks.Stop && Callbacks.Stop->load()) {
      result.Stopped = true;
      break;
    }
    TConversionFileResult& r = result.Files.emplace_back();
    r.FileName = i < S.FileNames.size() ? S.FileNames[i] : std::string();
    TFileJob job{S, i, Output, F, Settings, Prompt, Callbacks, static_cast<std::int32_t>(count), r};
    try {
      if (r.FileName.empty()) throw EMarelogError("No file name given");
      job.Run();
      r.Success = true;
    } catch (const TRunStopped&) {
      r.Message = "Stopped before the file was written";
      result.Stopped = true;
      break;
    } catch (const std::exception& e) {
      // The run ends at the failed file; the outputs written before it stay.
      r.Success = false;
      r.Message = e.what();
      Prompt.Ask("Error converting file " + r.FileName + "\r\r" + r.Message, TPromptKind::Error,
                 TPromptButtons::OK);
      // A stop withdraws the failure's message unseen: the run ended as the user asked, the
      // file's failure stays in its result.
      if (Callbacks.Stop && Callbacks.Stop->load()) result.Stopped = true;
      break;
    }
    if (Callbacks.TotalProgress) {
      Callbacks.TotalProgress(RoundToInt((static_cast<double>(i) + 1.0) / count * 100.0));
    }
  }
  // A stop rules out completion even when the files converted so far have succeeded.
  result.Completed = !result.Stopped && result.FailedCount() == 0;
  if (!created.empty()) {
    // Goes from the innermost folder up to created and removes a folder only while it is empty, so
    // the first one that holds an output ends the loop. Folders that existed before the run lie
    // above created and are not touched.
    for (fs::path p = fs::path(F).parent_path();; p = p.parent_path()) {
      if (!fs::is_directory(p, ec) || !fs::is_empty(p, ec) || !fs::remove(p, ec)) break;
      if (p == created || p == p.parent_path()) break;
    }
  }
  return result;
}
