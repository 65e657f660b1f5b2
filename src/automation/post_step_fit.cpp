#include "automation/post_step_fit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>

#include "datafiles/file_recognition.h"
#include "types/errors.h"
#include "types/main_settings.h"
#include "types/number_text.h"

namespace {

// A step project holds the settings of one data file; anything larger is not one.
constexpr std::size_t kMaxStepProjectBytes = std::size_t{256} << 20;

// Opens the step project of a step of Kind and hands Read the stream after the header and, for
// a type with one, the data type. False when the project cannot be read, is too old, of another
// type or data type, or Read raises: those steps are left to the run, which reports them.
bool ReadStepProjectOfKind(const std::string& FileName, const TPostStepKind& Kind,
                           const TPostStepKinds& Kinds,
                           const std::function<void(TMyFileStream&, double, std::int32_t)>& Read) {
  try {
    TMyFileStream s(ReadStepProjectFile(FileName));
    const TProjectHeader h = ReadProjectHeader(s);
    if (h.Version <= kOldestStepProjectVersion || h.ComponentName != Kind.ProjectType) return false;
    std::int32_t dataType = -1;
    if (Kinds.HasDataType(h.ComponentName)) s.ReadInteger(dataType);
    if (Kind.DataTypeFits && !Kind.DataTypeFits(dataType)) return false;
    Read(s, h.Version, dataType);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string ReadStepProjectFile(const std::string& Name) {
  // Opened without blocking: a FIFO would wait for a writer for good.
  const int fd = open(Name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw EFileIOError("Cannot open file " + Name + ": " + std::strerror(errno));
  struct TCloser {
    int fd;
    ~TCloser() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0)
    throw EFileIOError("Cannot open file " + Name + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw EFileIOError(Name + " is not a regular file");
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxStepProjectBytes)
    throw EFileIOError(Name + " is too large for a step project");
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t r = read(fd, bytes.data() + got, bytes.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw EFileIOError("Cannot read file " + Name + ": " + std::strerror(errno));
    if (r == 0) break;  // the file shrank meanwhile
    got += static_cast<std::size_t>(r);
  }
  bytes.resize(got);
  return bytes;
}

std::string PostStepTitle(std::size_t Index, const TPostStepKind* Kind) {
  return "Step " + IntToStr(static_cast<std::int64_t>(Index + 1)) + " (" +
         (Kind ? Kind->Name : std::string("Unknown Step")) + ")";
}

std::optional<TPostDataFileLayout> StoredFileOfStepProject(const TPostStepKind& Kind,
                                                           TMyFileStream& Stream, double Version,
                                                           std::int32_t DataType) {
  if (!Kind.StoredFile) return std::nullopt;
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

std::vector<TPostStepMismatch> PostStepsWithoutUsableRun(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, const TPostStepKinds& Kinds) {
  std::vector<TPostStepMismatch> found;
  for (std::size_t i = 0; i < Steps.size(); ++i) {
    const auto& step = Steps[i];
    if (step.MGPType < 0) continue;
    const TPostStepKind* kind = Kinds.Find(step.MGPType);
    if (!kind || kind->ProjectType.empty() || !kind->CheckProject) continue;
    TStepProjectCheck check;
    if (!ReadStepProjectOfKind(step.MGPFileName, *kind, Kinds,
                               [&](TMyFileStream& s, double version, std::int32_t dataType) {
                                 check = kind->CheckProject(s, version, dataType);
                               }))
      continue;
    const std::string title = PostStepTitle(i, kind);
    if (check.Records >= 0 && check.Records != 1) {
      found.push_back({i, PostStepRecordsText(title, step.MGPFileName, check.Records)});
      continue;
    }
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
    if (step.MGPType < 0 || step.InputFileIndex != 0) continue;
    const TPostStepKind* kind = Kinds.Find(step.MGPType);
    if (!kind || kind->ProjectType.empty()) continue;
    std::optional<TPostDataFileLayout> stored;
    ReadStepProjectOfKind(step.MGPFileName, *kind, Kinds,
                          [&](TMyFileStream& s, double version, std::int32_t dataType) {
                            stored = StoredFileOfStepProject(*kind, s, version, dataType);
                          });
    if (!stored) continue;
    const std::string difference = PostDataFileDifference(*stored, File);
    if (difference.empty()) continue;
    found.push_back(
        {i, PostStepMismatchText(PostStepTitle(i, kind), step.MGPFileName, difference)});
  }
  return found;
}
