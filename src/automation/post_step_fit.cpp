/*
 * Opens the step projects of a post analysis and collects, as texts, the reasons why steps cannot
 * run or do not suit a data file. ReadStepProjectFile delivers the bytes, and OpenStepProject
 * builds a stream on them, reads the header and leaves the stream where the kind's records begin.
 * Both list functions rely on that position: PostStepsThatCannotRun hands the stream to the kind's
 * check, PostStepsNotFitting to StoredFileOfStepProject. Errors of single steps become list
 * entries or are skipped, so one bad project does not end the loop over the others.
 */
#include "automation/post_step_fit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#include "datafiles/file_recognition.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace {

// A step project holds the settings of one data file; anything larger is not one.
constexpr std::size_t kMaxStepProjectBytes = std::size_t{256} << 20;

}  // namespace

std::string ReadStepProjectFile(const std::string& Name) {
  // Opened without blocking: a FIFO would wait for a writer for good.
  const int fd = open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw EFileIOError("Cannot open file " + Name + ": " + std::strerror(errno));
  // Declared right after the open succeeded, so the descriptor is closed on the normal return and
  // on every throw below.
  struct TCloser {
    int fd;
    ~TCloser() { close(fd); }
  } closer{fd};
  struct stat st {};
  // Asks the open descriptor, not the name, so type and size belong to the file that is read even
  // if the name is given to another file meanwhile.
  if (fstat(fd, &st) != 0)
    throw EFileIOError("Cannot open file " + Name + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw EFileIOError(Name + " is not a regular file");
  // Checked before the buffer is allocated. The sign test comes first because a negative size
  // would turn into a huge one in the cast; exactly 256 MiB still passes.
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxStepProjectBytes)
    throw EFileIOError(Name + " is too large for a step project");
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  // One read may return fewer bytes than asked, so the loop goes on from got; a read interrupted
  // by a signal is repeated.
  while (got < bytes.size()) {
    const ssize_t r = read(fd, bytes.data() + got, bytes.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw EFileIOError("Cannot read file " + Name + ": " + std::strerror(errno));
    if (r == 0) break;  // the file shrank meanwhile
    got += static_cast<std::size_t>(r);
  }
  // Cuts off the zero fill when fewer bytes came than fstat told.
  bytes.resize(got);
  return bytes;
}

TOpenedStepProject OpenStepProject(const TDataAcqPostAnalysisOptions& Step,
                                   const TPostStepKind* Kind, const TPostStepKinds& Kinds,
                                   const std::string& Title) {
  TOpenedStepProject p;
  try {
    p.Stream = std::make_unique<TMyFileStream>(ReadStepProjectFile(Step.MGPFileName));
  } catch (const std::exception& e) {
    throw EStepProjectCannotRun(Title + ": the step project cannot be opened. " + e.what());
  }
  try {
    p.Header = ReadProjectHeader(*p.Stream);
    // The data type is read only for project types that store one; for others DataType stays -1
    // and the stream stays at the records. Versions that are refused below skip the read, so their
    // text is about the version and not about a failed read.
    if (p.Header.Version > kOldestStepProjectVersion && Kinds.HasDataType(p.Header.ComponentName))
      p.Stream->ReadInteger(p.DataType);
  } catch (const std::exception& e) {
    throw EStepProjectCannotRun(Title + ": the header of the step project " + Step.MGPFileName +
                                " cannot be read. " + e.what());
  }
  if (p.Header.Version <= kOldestStepProjectVersion)
    throw EStepProjectCannotRun(Title + ": the step project " + Step.MGPFileName +
                                " is of version " + FloatToStrGeneral(p.Header.Version) +
                                "; projects of version 3.2 or older cannot be run");
  // Not checked for an unknown kind or one without a project type. DataTypeFits is asked only once
  // the component name matches.
  if (Kind && !Kind->ProjectType.empty() &&
      (p.Header.ComponentName != Kind->ProjectType ||
       (Kind->DataTypeFits && !Kind->DataTypeFits(p.DataType)))) {
    // The kind of step the project was made for, when the program has one: a project put in
    // the place of another is named as what it is.
    const TPostStepKind* made = Kinds.FindProject(p.Header.ComponentName, p.DataType);
    throw EStepProjectCannotRun(
        Title + ": the step project " + Step.MGPFileName + " is not a \"" + Kind->ProjectType +
        "\" project of this kind of step" +
        (made ? " (it is the project of a " + made->Name + " step)" : std::string()));
  }
  return p;
}

std::string PostStepSettingsUnreadableText(const std::string& Title, const std::string& Why) {
  return Title + ": the settings of the step project cannot be read. " + Why;
}

// Index counts from 0 and the title from 1: index 0 with a null Kind gives "Step 1 (Unknown
// Step)".
std::string PostStepTitle(std::size_t Index, const TPostStepKind* Kind) {
  return "Step " + IntToStr(static_cast<std::int64_t>(Index + 1)) + " (" +
         (Kind ? Kind->Name : std::string("Unknown Step")) + ")";
}

std::optional<TPostDataFileLayout> StoredFileOfStepProject(const TPostStepKind& Kind,
                                                           TMyFileStream& Stream, double Version,
                                                           std::int32_t DataType) {
  if (!Kind.StoredFile) return std::nullopt;
  // Remembered so that the position is restored whether the kind's reader returns or throws; after
  // a throw layout is still empty.
  const std::int64_t at = Stream.Position();
  std::optional<TPostDataFileLayout> layout;
  try {
    layout = Kind.StoredFile(Stream, Version, DataType);
  } catch (const std::exception&) {
  }
  Stream.SetPosition(at);
  return layout;
}

std::string PostStepMismatchText(const std::string& Title, const std::string& Project,
                                 const std::string& Difference) {
  return Title + ": the step project " + Project + " was made for a data file of another layout (" +
         Difference + ")";
}

// An unrecognised format and an error while reading both give nullopt, so the caller cannot tell
// them apart.
std::optional<TPostDataFileLayout> DataFileLayoutOfFile(const std::string& FileName) {
  try {
    TDataFileTestParameters p;
    std::int32_t gamma = -1;
    if (!FindFileFormat(FileName, p, gamma, MainSettings())) return std::nullopt;
    return DataFileLayoutOf(p);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Each step adds at most one entry, the first reason found, and the entries keep the order of the
// steps.
std::vector<TPostStepMismatch> PostStepsThatCannotRun(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, const TPostStepKinds& Kinds) {
  std::vector<TPostStepMismatch> found;
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    const auto& step = Steps[i];
    if (step.MGPType < 0) continue;
    const TPostStepKind* kind = Kinds.Find(step.MGPType);
    if (!kind) continue;
    const std::string title = PostStepTitle(i, kind);
    // The project as the run opens it, then its input records as the kind's run reads them.
    TOpenedStepProject project;
    try {
      project = OpenStepProject(step, kind, Kinds, title);
    } catch (const EStepProjectCannotRun& e) {
      found.push_back({i, e.what()});
      continue;
    }
    // For such kinds a project that opens is all that is asked.
    if (kind->ProjectType.empty() || !kind->CheckProject) continue;
    TStepProjectCheck check;
    try {
      check = kind->CheckProject(*project.Stream, project.Header.Version, project.DataType);
    } catch (const std::exception& e) {
      found.push_back({i, PostStepSettingsUnreadableText(title, e.what())});
      continue;
    }
    // A negative count passes as not told: 0 and 2 are reported, 1 and -1 go on.
    if (check.Records >= 0 && check.Records != 1) {
      found.push_back({i, PostStepRecordsText(title, step.MGPFileName, check.Records)});
      continue;
    }
    // InputFileIndex counts steps from 1, as 0 is the data file itself: for i = 1 a later step
    // with InputFileIndex 2 takes this output. The first such step is named, and the search ends
    // there.
    if (!check.StoresNoData) continue;
    // Only a step that takes the output needs it; a lone step fails alone when it runs.
    for (std::size_t j = i + 1; j < Steps.size(); ++j)
      if (Steps[j].InputFileIndex == static_cast<std::int32_t>(i + 1)) {
        found.push_back({i, PostStepStoresNoDataText(title, step.MGPFileName, step.MGPType,
                                                     static_cast<std::int32_t>(j + 1))});
        break;
      }
  }
  return found;
}

std::vector<TPostStepMismatch> PostStepsNotFitting(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, const TPostStepKinds& Kinds,
    const TPostDataFileLayout& File) {
  std::vector<TPostStepMismatch> found;
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    const auto& step = Steps[i];
    // A step fed by another step's output is left out, since File describes only the data file.
    if (step.MGPType < 0 || step.InputFileIndex != 0) continue;
    const TPostStepKind* kind = Kinds.Find(step.MGPType);
    if (!kind || kind->ProjectType.empty()) continue;
    const std::string title = PostStepTitle(i, kind);
    std::optional<TPostDataFileLayout> stored;
    try {
      TOpenedStepProject p = OpenStepProject(step, kind, Kinds, title);
      stored = StoredFileOfStepProject(*kind, *p.Stream, p.Header.Version, p.DataType);
    } catch (const EStepProjectCannotRun&) {
      // PostStepsThatCannotRun names it.
    }
    // Empty when the project could not be opened, its records could not be read, or the kind tells
    // no stored file.
    if (!stored) continue;
    const std::string difference = PostDataFileDifference(*stored, File);
    if (difference.empty()) continue;
    found.push_back({i, PostStepMismatchText(title, step.MGPFileName, difference)});
  }
  return found;
}
