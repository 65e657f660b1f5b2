/*
 * Reads and writes the list of post-analysis steps as a binary or a text project, and converts
 * step names between relative and absolute paths. VisitStep fixes the order of the fields once,
 * and four small visitors apply it to reading and writing in both forms, so the two directions
 * cannot drift apart. The version read from the file, or given for writing, decides which fields
 * take part. After reading, ResolveStepProjectPaths makes the step names absolute and returns the
 * original spellings, which StepsAsSavedIn needs to restore them for a save.
 */
#include "automation/post_analysis_project.h"

#include <exception>
#include <fstream>

#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/extended80.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/text_project.h"

namespace {

bool HasSecondAndThirdExports(double version) {
  return version >= post_gates::kSecondAndThirdExports;
}
bool HasExeArguments(double version) { return version >= post_gates::kExeArguments; }

// The fields of a step in declaration order, through one visitor for both forms and both
// directions: Str, Int and Bool take the field and whether the file's version holds it.
template <typename Step, typename Visitor>
void VisitStep(Step& s, double version, Visitor& v) {
  // Reader and writer must get the same answer for a version, because a field that is skipped on
  // one side only shifts all that follow. A new field therefore needs a version gate of its own,
  // and its place here is its place in the file.
  const bool more = HasSecondAndThirdExports(version);
  v.Str(s.MGPFileName, true);
  v.Int(s.MGPType);
  v.Int(s.InputFileIndex);
  v.Bool(s.ExportFreqDomain1, true);
  v.Bool(s.ExportFreqDomain2, more);
  v.Bool(s.ExportFreqDomain3, more);
  v.Str(s.ExportFreqDomainFileName1, true);
  v.Str(s.ExportFreqDomainFileName2, more);
  v.Str(s.ExportFreqDomainFileName3, more);
  v.Bool(s.ExportTimeDomain1, true);
  v.Bool(s.ExportTimeDomain2, more);
  v.Bool(s.ExportTimeDomain3, more);
  v.Str(s.ExportTimeDomainFileName1, true);
  v.Str(s.ExportTimeDomainFileName2, more);
  v.Str(s.ExportTimeDomainFileName3, more);
  v.Bool(s.ExportReport, true);
  v.Int(s.ExportReportFormat);
  v.Str(s.ExportReportFileNameExtension, true);
  v.Str(s.ExeArguments, HasExeArguments(version));
}

// A field the file's version lacks is not touched and keeps the default of the newly made step.
// The version is also passed on for strings, whose encoding depends on it.
struct TBinaryReader {
  TMyFileStream& s;
  double version;
  void Str(std::string& v, bool present) {
    if (present) s.ReadString(v, version);
  }
  void Int(std::int32_t& v) { s.ReadInteger(v); }
  void Bool(bool& v, bool present) {
    if (present) s.ReadBoolean(v);
  }
};
struct TBinaryWriter {
  TMyFileStream& s;
  double version;
  void Str(const std::string& v, bool present) {
    if (!present) return;
    // Follows the version being written, not the current one, so that a reader going by the
    // version in the header finds the strings in the encoding it expects.
    if (version < kDoubleAndUnicodeVersion)
      s.WriteAnsiString(v);
    else
      s.WriteString(v);
  }
  void Int(std::int32_t v) { s.WriteInteger(v); }
  void Bool(bool v, bool present) {
    if (present) s.WriteBoolean(v);
  }
};
struct TTextReader {
  TTextFile& f;
  void Str(std::string& v, bool present) {
    if (present) TextReadString(f, v);
  }
  void Int(std::int32_t& v) { TextReadInteger(f, v); }
  void Bool(bool& v, bool present) {
    if (present) TextReadBoolean(f, v);
  }
};
struct TTextWriter {
  TTextFile& f;
  void Str(const std::string& v, bool present) {
    if (present) TextWriteString(f, v);
  }
  void Int(std::int32_t v) { TextWriteInteger(f, v); }
  void Bool(bool v, bool present) {
    if (present) TextWriteBoolean(f, v);
  }
};

// The smallest number of bytes (binary) a step of any version takes: two integers, five
// Booleans and five strings of an 8-byte count.
constexpr std::int64_t kMinStepBytes = 2 * 4 + 5 * 1 + 5 * 8;

void ReadBinary(TMyFileStream& s, TDynamicVectorDataAcqPostAnalysisOptions& options,
                std::int32_t& projectFormat, bool& newerVersion, bool& error, double& version) {
  try {
    std::string header;
    // The header text is read in one fixed encoding because the version, which selects the
    // encoding of later strings, comes only after it.
    s.ReadAnsiString(header);
    if (header != kProjectHeaderText) {
      error = true;
      return;
    }
    s.ReadExtended(version, 0.0);
    // A newer version is reported but does not stop the reading; the caller has to decide what to
    // do with it.
    newerVersion = version > MarelogVersion;
    std::string type;
    s.ReadString(type, version);
    if (type != kPostAnalysesProjectName) {
      error = true;
      return;
    }
    s.ReadInteger(projectFormat);
    std::int32_t n = 0;
    s.ReadInteger(n);
    s.CheckCount(n, kMinStepBytes);
    if (n > kMaxPostAnalysisSteps) {
      error = true;
      return;
    }
    TBinaryReader reader{s, version};
    for (std::int32_t i = 0; i < n; ++i) {
      // The step is added before its fields are read. When reading fails midway, the list keeps
      // the complete steps and a partly filled last one, so Options must not be used when error is
      // true.
      options.emplace_back();
      VisitStep(options.back(), version, reader);
    }
  } catch (const std::exception&) {
    error = true;
  }
}

// Opening stands outside the try, so a file that cannot be opened reaches the caller as an
// exception, while bad content only sets error.
void ReadText(const std::filesystem::path& fileName,
              TDynamicVectorDataAcqPostAnalysisOptions& options, std::int32_t& projectFormat,
              bool& newerVersion, bool& error, double& version) {
  TTextFile f(fileName, TTextFile::fmOpenRead);  // raises when it cannot be read
  try {
    if (f.ReadLine() != kProjectHeaderText) {
      error = true;
      return;
    }
    const std::string versionLine = f.ReadLine();
    // The prefix "Version: " has 9 characters, so "Version: 3.5" gives "3.5".
    // PostAnalysisProjectBytes must keep writing exactly this prefix.
    version = StrToFloat(versionLine.size() > 9 ? versionLine.substr(9) : std::string());
    newerVersion = version > MarelogVersion;
    if (f.ReadLine() != kPostAnalysesProjectName) {
      error = true;
      return;
    }
    TextReadInteger(f, projectFormat);
    std::int32_t n = 0;
    TextReadInteger(f, n);
    f.CheckCount(n);
    if (n > kMaxPostAnalysisSteps) {
      error = true;
      return;
    }
    TTextReader reader{f};
    for (std::int32_t i = 0; i < n; ++i) {
      options.emplace_back();
      VisitStep(options.back(), version, reader);
    }
  } catch (const std::exception&) {
    error = true;
  }
}

}  // namespace

TDataAcqPostAnalysisOptions NewPostAnalysisStep(const std::string& FileName, std::int32_t MGPType) {
  TDataAcqPostAnalysisOptions s;
  s.MGPFileName = FileName;
  s.MGPType = MGPType;
  s.ExportReportFileNameExtension = ".QRP";
  // Only a program gets the data file as its argument; a project step has no arguments.
  if (MGPType == post_step::kExternalProgram) s.ExeArguments = "[FILENAME]";
  return s;
}

void ReadPostAnalysisOptions(const std::filesystem::path& FileName, std::int32_t Format,
                             bool /*ShowErrorMessages*/,
                             TDynamicVectorDataAcqPostAnalysisOptions& Options,
                             std::int32_t& ProjectFormat, bool& NewerVersion, bool& Error,
                             double& Version) {
  // ProjectFormat and Version are not reset here. They keep the caller's values when reading stops
  // before it reaches them.
  Error = false;
  NewerVersion = false;
  Options.clear();
  // A FIFO or a device would block the reader or feed it without end.
  std::error_code ec;
  const auto status = std::filesystem::status(FileName, ec);
  // A path that is missing or cannot be examined passes this test on purpose, so that opening it
  // below raises the error.
  if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw EFileIOError(FileName.string() + " is not a regular file");
  if (Format == 0) {
    TMyFileStream s(FileName, TMyFileStream::fmOpenRead);  // raises when it cannot be read
    ReadBinary(s, Options, ProjectFormat, NewerVersion, Error, Version);
  } else {
    ReadText(FileName, Options, ProjectFormat, NewerVersion, Error, Version);
  }
}

// Takes the binary form only and has no way to report a newer version, since that flag is dropped
// here.
void ReadPostAnalysisProjectBytes(const std::string& Bytes,
                                  TDynamicVectorDataAcqPostAnalysisOptions& Options, bool& Error) {
  Error = false;
  Options.clear();
  std::int32_t format = 0;
  bool newer = false;
  double version = 0.0;
  TMyFileStream s(Bytes);
  ReadBinary(s, Options, format, newer, Error, version);
}

// Builds the whole file in memory. A Version below a gate leaves out the fields behind it, so
// second and third exports or program arguments set in Options are not written for such a version.
std::string PostAnalysisProjectBytes(const TDynamicVectorDataAcqPostAnalysisOptions& Options,
                                     std::int32_t Format, double Version) {
  if (Format == 0) {
    TMyFileStream s;
    s.WriteAnsiString(kProjectHeaderText);
    s.WriteExtended80(DoubleToExtended80(Version));
    TBinaryWriter writer{s, Version};
    writer.Str(kPostAnalysesProjectName, true);
    s.WriteInteger(0);
    s.WriteInteger(static_cast<std::int32_t>(Options.size()));
    for (const auto& step : Options) VisitStep(step, Version, writer);
    return s.Bytes();
  }
  TTextFile f;
  f.WriteLine(kProjectHeaderText);
  f.WriteLine("Version: " + FloatToStrGeneral(Version));
  f.WriteLine(kPostAnalysesProjectName);
  // The text form stores the format it was given, while the binary form stores 0.
  TextWriteInteger(f, Format);
  TextWriteInteger(f, static_cast<std::int32_t>(Options.size()));
  TTextWriter writer{f};
  for (const auto& step : Options) VisitStep(step, Version, writer);
  return f.Bytes();
}

void SavePostAnalysisProject(const std::filesystem::path& FileName, std::int32_t Format,
                             const TDynamicVectorDataAcqPostAnalysisOptions& Options) {
  // The bytes are complete before the file is touched, so a failure while building them leaves an
  // existing project as it was.
  WriteFileAtomically(FileName, PostAnalysisProjectBytes(Options, Format, MarelogVersion));
}

namespace {

// The folder in which the step projects that ProjectFile names by a relative path are taken.
std::filesystem::path StepProjectFolder(const std::filesystem::path& ProjectFile) {
  std::error_code ec;
  // A bare file name has an empty parent path; making it absolute first yields the current folder.
  // If that fails, the parent is used as given.
  const std::filesystem::path folder = std::filesystem::absolute(ProjectFile, ec).parent_path();
  return ec ? ProjectFile.parent_path() : folder;
}

}  // namespace

TRelativeStepNames ResolveStepProjectPaths(TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                           const std::filesystem::path& ProjectFile) {
  const std::filesystem::path folder = StepProjectFolder(ProjectFile);
  TRelativeStepNames resolved;
  for (auto& s : Steps) {
    // Programs keep their names, because one without a folder is looked up on the PATH and would
    // be lost if tied to the project's folder.
    if (s.MGPType < 0 || s.MGPFileName.empty()) continue;
    const std::filesystem::path p(s.MGPFileName);
    if (!p.is_relative()) continue;
    // For a project in "/data/run", the step "../a/wave" becomes "/data/a/wave". Normalizing
    // matters because StepsAsSavedIn compares this text exactly.
    const std::string absolute = (folder / p).lexically_normal().string();
    // The spelling must be recorded before the next line overwrites it.
    resolved.emplace(absolute, s.MGPFileName);
    s.MGPFileName = absolute;
  }
  return resolved;
}

TDynamicVectorDataAcqPostAnalysisOptions StepsAsSavedIn(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, const std::filesystem::path& ProjectFile,
    const TRelativeStepNames& Relative) {
  const std::filesystem::path folder = StepProjectFolder(ProjectFile);
  // Works on a copy, so the steps in use keep their absolute names.
  TDynamicVectorDataAcqPostAnalysisOptions saved = Steps;
  for (auto& s : saved) {
    if (s.MGPType < 0) continue;
    const auto given = Relative.find(s.MGPFileName);
    // The relative spelling returns only if it still leads to the same file from the folder being
    // saved to. With "wave" resolved to "/data/run/wave", a save in "/data/run" writes "wave",
    // while a save in "/data/new" would lead to "/data/new/wave", so the absolute name stays.
    if (given != Relative.end() &&
        (folder / given->second).lexically_normal().string() == s.MGPFileName)
      s.MGPFileName = given->second;
  }
  return saved;
}

// Explains a refusal and does not test for one: even an intact binary Post Analyses project gets
// the "damaged or incomplete" text. Call it only after reading the file has failed.
std::string PostAnalysisProjectMismatch(const std::filesystem::path& FileName) {
  const std::string takes =
      "the console mode takes a \"Post Analyses\" project in its binary form, as the Post "
      "Analyses window saves it, followed by a data file";
  // The header is at the start of the file; its first MiB tells the kind.
  std::string head(std::size_t{1} << 20, '\0');
  {
    std::ifstream in(FileName, std::ios::binary);
    if (!in) return "The file cannot be read; " + takes;
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cuts the buffer to what was read; otherwise a short file would seem to continue with zero
    // bytes.
    head.resize(static_cast<std::size_t>(in.gcount()));
  }
  // Text form: one item per line.
  const std::string text = kProjectHeaderText;
  if (head.compare(0, text.size(), text) == 0) {
    // The first line break ends the header line and the second ends the version line, so the type
    // is on the third line. If the text ends earlier, the type stays empty and the message says
    // "Marelog3" instead.
    std::size_t at = head.find('\n');
    at = at == std::string::npos ? at : head.find('\n', at + 1);
    std::string type;
    if (at != std::string::npos) {
      const std::size_t end = head.find_first_of("\r\n", at + 1);
      type = head.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    }
    return "The file is a " + (type.empty() ? std::string("Marelog3") : type) +
           " project in its text form; " + takes;
  }
  try {
    // Binary data that is no project can make the header reader raise; the empty handler then lets
    // control reach the last message.
    TMyFileStream s(head);
    const TProjectHeader h = ReadProjectHeader(s);
    if (h.HeaderText == text && !h.ComponentName.empty()) {
      if (h.ComponentName == kPostAnalysesProjectName)
        return "The file is a damaged or incomplete Post Analyses project; " + takes;
      return "The file is a " + h.ComponentName + " project; " + takes;
    }
  } catch (const std::exception&) {
  }
  return "The file is not a Marelog3 project; " + takes;
}
