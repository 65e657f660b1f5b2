#pragma once
// What a post-analysis step kind and the runner share. The runner (automation) opens the step
// project and hands the step to its kind; a kind (each analysis component provides its own, the
// program registers them) reads the project's one input record, runs its worker, writes its
// tables and asks for its report through TPostStepRun. The records a kind reads and fills are its
// own (a TPostStepRecords of its component); the runner lends them to the report of the step.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/shared/post_data_file_layout.h"
#include "types/dynamic_arrays.h"
#include "types/errors.h"
#include "types/post_analysis_options.h"

class TMyFileStream;
struct TPostProgramPermit;
struct TPostProgramLaunch;

// Step kinds (MGPType) as stored in the project files; the values are not ordered by kind.
namespace post_step {
inline constexpr std::int32_t kExternalProgram = -1;
inline constexpr std::int32_t kElevationIrregular = 0;
inline constexpr std::int32_t kForces = 1;
inline constexpr std::int32_t kForcesAndMoments = 2;
inline constexpr std::int32_t kRunUpDown = 3;
inline constexpr std::int32_t kReflectionIrregular = 4;
inline constexpr std::int32_t kWaveAnalysis3D = 5;
inline constexpr std::int32_t kModifySignals = 6;
inline constexpr std::int32_t kFiltering = 7;
inline constexpr std::int32_t kPressureToElevation = 8;
inline constexpr std::int32_t kReflectionRegular = 9;
inline constexpr std::int32_t kElevationRegular = 10;
}  // namespace post_step

// The project type strings of the step projects, as the components store them.
inline constexpr const char* kTimeSeriesStepProjectType = "Time Series Analysis";
inline constexpr const char* kReflectionStepProjectType = "Reflection";
inline constexpr const char* kWaveAnalysis3DStepProjectType = "3D Wave Analysis";
inline constexpr const char* kModifySignalsStepProjectType = "Modify Signals";
inline constexpr const char* kFilteringStepProjectType = "Filtering";
inline constexpr const char* kPressureToElevationStepProjectType = "Convert Pressure to Elevation";

// A worker call raises this for a kind whose component is not part of the program.
class EStepNotAvailable : public EMarelogError {
 public:
  using EMarelogError::EMarelogError;
};

// The input and output records of the step in progress (one input record, one output element),
// as the kind's component holds them; its report builder knows the concrete type.
struct TPostStepRecords {
  virtual ~TPostStepRecords() = default;
};

// The ten reports of the analysis steps.
enum class TPostReportKind {
  TimeSeries,
  TimeSeriesRegular,
  TimeSeriesBichromatic,
  Force,
  ForcesAndMoments,
  RunUp,
  Reflection,
  ReflectionRegular,
  ReflectionBichromatic,
  WaveAnalysis3D
};

// The outcome of one step.
struct TPostStepOutcome {
  std::int32_t Step = 0;  // 1-based
  bool Succeeded = false;
  std::string Text;    // why it failed, or what it did
  std::string Output;  // the data file it wrote (data-file steps)
};

// The text tables of the post-analysis steps: result tables (one row per channel or per data
// file, the comments last) and series tables (spectra, individual waves, elevations, peaks),
// named from the step's templates by replacing every "[FILENAME]" with the data file name (a
// table of one channel: the data file name, "Ch" and the channel number). A result table whose
// template holds no "[FILENAME]" collects rows: it is appended to when it exists. Every other
// table is written anew. Windows-1252 text, CR LF, no heading line, one blank after every value
// but the last of a line.
//
// A ticked export whose file name is empty, or a spectrum that is not defined for the results
// (a line spectrum with no grid, a frequency step that is not finite), fails only that export:
// its text is added to Failures and the other exports go on. A table of the whole data file
// that gets no row (no channel succeeded) is not written at all. A table that cannot be written
// raises EFileIOError (the later exports of the step are not written); each table replaces its
// file only when complete, so a failure leaves the old file.
inline constexpr const char* kFileNamePlaceholder = "[FILENAME]";

// A relative file name is taken in the folder of the data file. An export that would leave that
// folder (an absolute template, or one that climbs out of it) is written only when
// MayLeaveDataFolder allows its template (the user confirmed the project with that file named);
// otherwise that export fails, naming the file, and nothing is written there.
//
// What the exports of one step need besides the records.
struct TPostExportContext {
  const TDataAcqPostAnalysisOptions& Options;
  std::string DataFileName;  // the queued data file, as handed to the run
  std::vector<std::string>& Failures;
  // Whether an export of this template may be written outside the data file's folder; empty:
  // never.
  std::function<bool(const std::string& Template)> MayLeaveDataFolder{};
  std::string HowToPermit{};  // added to the failure of an export that was refused
  // What the export of Path would replace among the files that no run writes (a data file of
  // the series, a project the run reads, the program's settings), as PostProtectedFileText
  // names it; empty when none. The data file itself is refused without it.
  std::function<std::string(const std::string& Path)> ReplacedFile{};
  // Whether the export may replace the file that stands at Path: a project that nobody confirmed
  // replaces only files that the post analyses wrote themselves (a new file it always makes).
  // Empty: any.
  std::function<bool(const std::string& Path)> MayReplace{};
  // Told of every export that was refused for its file (it would replace a protected file, lies
  // outside the data file's folder unconfirmed, is a link, ...): the run of the data file ends
  // after the step, as for every other error of a step.
  std::function<void()> Refused{};
  // Holds the folder of Path before it is checked: the export is then written only in that
  // folder. Why it cannot be held (the export is refused), or empty. Empty: not held.
  std::function<std::string(const std::string& Path)> HoldFolder{};
};

// Every occurrence of "[FILENAME]" (case-sensitive) replaced by Name.
std::string ReplaceFileNamePlaceholder(std::string_view Template, std::string_view Name);
// The file an export template names: "[FILENAME]" replaced by Name; a relative result is taken
// in the folder of DataFileName.
std::string PostExportPath(std::string_view Template, std::string_view Name,
                           const std::string& DataFileName);
// The absolute name Path stands for with every link followed, part by part, dangling links
// included (the parts after a missing one are taken as written); empty for a chain of links
// that does not end.
std::string ResolvedPostPath(const std::string& Path);
// Whether Path lies in the folder of DataFileName or below it, both folders resolved
// (ResolvedPostPath); Path's own name is taken as it is (the writers of a step refuse a link
// there, PostTargetProblem).
bool PostExportStaysWithDataFile(const std::string& Path, const std::string& DataFileName);
// Whether a template names a hidden file or folder (a part that begins with a dot) of the data
// file's folder or below it, "[FILENAME]" taken as a plain name.
bool PostTemplateNamesHidden(std::string_view Template);
// The text of an export that was refused because it leaves the data file's folder.
std::string PostExportOutsideText(const std::string& Caption, const std::string& Path);
// The text of an export that was refused because it names a hidden file or folder.
std::string PostExportHiddenText(const std::string& Caption, const std::string& Path);
// How the refusals name the data file of the run.
inline constexpr const char* kAnalysedDataFile = "the data file being analysed";
// Whether Path and File are one file: the same name once every link is followed, or, where both
// exist, the same device and inode (a hard link, another spelling of the name).
bool PostSameFile(const std::string& Path, const std::string& File);
// What = "the data file being analysed", File its name: "the data file being analysed
// /d/run.dat" when Path is that file, else empty.
std::string PostReplacedFile(const std::string& Path, const std::string& File,
                             const std::string& What);
// The text of an export or output that was refused because it would replace Replaced (as
// PostReplacedFile gives it); Prefix names the export ("Export Report: the export").
std::string PostProtectedFileText(const std::string& Prefix, const std::string& Path,
                                  const std::string& Replaced);
// The text of an export or output that was refused because it would replace a file that the
// post analyses did not write while the project is not confirmed.
std::string PostUnconfirmedReplaceText(const std::string& Prefix, const std::string& Path);
// Why Path cannot take a step's output or export: it is a symbolic link (a link is never
// written through), or it exists and is not a regular file (a folder, FIFO, socket or device,
// left as it is). Empty when it is a regular file or does not exist.
std::string PostTargetProblem(const std::string& Path);
// The folder into which a Filtering or Pressure to Elevation step whose project names ProjectOut
// writes, with its trailing path delimiter.
std::string PostOutputFolder(const std::string& ProjectOut);
// The down-sampling step of irregular analyses: 1 when off; else r = SampleFreq / Target, r
// itself when whole, floor(r) + 1 otherwise (never below 1; 1 when r is not a finite positive
// number).
std::int32_t PostDownSamplingStep(bool Enable, double SampleFreq, double Target);
// The line spectrum of harmonic amplitudes on the grid df = f0 / n, n = round(f0 / df0) with
// df0 = (SampleFreq / sqrt(LengthScale) / 2) / Bins: N x n rows, zero except A^2 / 2 / df at the
// harmonics. False (no rows) when the grid is not defined (Bins 0, n 0, a value not finite).
bool PostLineSpectrum(const TDynamicVector& Amplitudes, double WavePeriod, double SampleFreq,
                      double LengthScale, std::size_t Bins, TDynamicMatrix& Rows);

// The stop request of the post-analysis run on the calling thread (its runner's Terminate), or
// null outside a run: the worker of a step is stopped once it turns true.
const std::atomic<bool>* PostRunStopFlag();
// Makes Stop the calling thread's PostRunStopFlag while it lives.
class TPostRunStopScope {
 public:
  explicit TPostRunStopScope(const std::atomic<bool>* Stop);
  ~TPostRunStopScope();
  TPostRunStopScope(const TPostRunStopScope&) = delete;
  TPostRunStopScope& operator=(const TPostRunStopScope&) = delete;

 private:
  const std::atomic<bool>* previous_;
};

// Adds Text to All, separated by a blank, unless it is empty or All holds it already.
void AddPostStepText(std::string& All, const std::string& Text);

// One step in the hands of its kind. The runner has opened the step project, checked its type
// and positioned it at the input-record array; what the kind calls here ends the run of the data
// file (ReadOne, a report that cannot be saved, a table that cannot be written) or fails the
// step (RunWorker, FinishDataFile) as the run does for every kind.
class TPostStepRun {
 public:
  TPostStepRun(const TDataAcqPostAnalysisOptions& Step, std::size_t Index, const std::string& Title,
               const std::string& DataFileName, const std::string& Input, TPostStepOutcome& Outcome)
      : Step(Step),
        Index(Index),
        Title(Title),
        DataFileName(DataFileName),
        Input(Input),
        Outcome(Outcome) {}
  virtual ~TPostStepRun() = default;
  TPostStepRun(const TPostStepRun&) = delete;
  TPostStepRun& operator=(const TPostStepRun&) = delete;

  const TDataAcqPostAnalysisOptions& Step;
  const std::size_t Index;          // position in the list, from 0
  const std::string& Title;         // "Step 2 (Filtering)"
  const std::string& DataFileName;  // the queued data file: exports and outputs are named after it
  const std::string& Input;         // the step's input: the data file or an earlier output
  TPostStepOutcome& Outcome;

  // Reads the project's input-record array into A with Reader(stream, A, version); the run of
  // the file ends when it cannot be read or does not hold exactly one record.
  template <typename Array, typename Reader>
  typename Array::value_type& ReadOne(Array& A, Reader reader) {
    ReadRecords([&](TMyFileStream& s, double version) { reader(s, A, version); },
                [&] { return A.size(); });
    return A[0];
  }
  // Runs a worker call; an error it raises fails the step with its text.
  virtual bool RunWorker(const std::function<bool()>& Call) = 0;
  // What every analysis step does after its worker: the tables (ExportTables), the step's
  // outcome from Ok, the results' error texts (Errors) and the export failures, then the report
  // of ReportKind when the step asks for one, made from Records (read only while it is made).
  virtual void FinishAnalysis(bool Ok, const std::string& Errors,
                              const std::function<void(const TPostExportContext&)>& ExportTables,
                              std::optional<TPostReportKind> ReportKind,
                              const TPostStepRecords& Records) = 0;
  // What every data-file step does: Output becomes the step's output (a later step may take it),
  // refused when it is the step's input or an earlier output or its folder is missing; else the
  // worker writes it. Beside: the other files the worker writes with Output (the channel files
  // of a KVX set), each refused as Output is, and all of them checked before anything is
  // written. The worker's warnings go to the step's text.
  virtual void FinishDataFile(const std::string& Output, const std::vector<std::string>& Beside,
                              const std::function<bool(std::string& Warnings)>& Worker) = 0;
  void FinishDataFile(const std::string& Output,
                      const std::function<bool(std::string& Warnings)>& Worker) {
    FinishDataFile(Output, {}, Worker);
  }
  // The output of a Filtering or Pressure to Elevation step: the folder of the project's
  // OutFileName, the data file's name, then Suffix (and the data file's extension).
  std::string ProcessedName(const std::string& ProjectOut, const std::string& Suffix,
                            bool Extension) const;

  // What an external program step needs.
  virtual const TPostProgramPermit& Programs() const = 0;
  // False when the program could not be started, with the system's reason in Error.
  virtual bool StartProgram(const TPostProgramLaunch& Launch, std::string& Error) = 0;
  virtual void Log(const std::string& Line) = 0;

 protected:
  virtual void ReadRecords(const std::function<void(TMyFileStream&, double)>& Read,
                           const std::function<std::size_t()>& Count) = 0;
};

// What the Post Analyses window learns of a step project when it is added: whether it fits a
// step (Valid), the kind it makes (MGPType; none when the records do not tell it) and how many
// data files it holds (Records; -1 when not read).
struct TStepProjectCheck {
  bool Valid = false;
  std::optional<std::int32_t> MGPType;
  std::int64_t Records = -1;
  // The folder into which the step writes its data file when it is not the input's folder
  // (Filtering, Pressure to Elevation: PostOutputFolder of the project's OutFileName).
  std::optional<std::string> OutputFolder;
  // A data-file step whose one record has Store Data off: it writes no data file.
  bool StoresNoData = false;
};

// The text of a step whose project does not hold the record of exactly one analysed file:
// Records 0 (saved before its analysis was run, or changed after its last run) or more than 1.
std::string PostStepRecordsText(const std::string& Title, const std::string& Project,
                                std::int64_t Records);
// The text of a Filtering or Pressure to Elevation step (MGPType) whose project has the storing
// of its data off, named by the window's caption; with Taker (1-based, 0: none) the later step
// that takes its output is named.
std::string PostStepStoresNoDataText(const std::string& Title, const std::string& Project,
                                     std::int32_t MGPType, std::int32_t Taker = 0);

// The check of a step project that fits when it holds exactly one data file (Count records),
// making a step of Type when given.
TStepProjectCheck OneStepProjectRecord(std::size_t Count,
                                       std::optional<std::int32_t> Type = std::nullopt);

struct TPostStepKind {
  std::vector<std::int32_t> Types;  // the MGPType codes of the kind
  std::string Name;                 // in the step's title: "Step 2 (Filtering)"
  // The type string its step project must have; empty: the step has no project.
  std::string ProjectType;
  // For a project type with a data type after its header: the data types that fit the kind.
  std::function<bool(std::int32_t DataType)> DataTypeFits;
  std::function<void(TPostStepRun&)> Run;
  // Reads the input records of a step project of ProjectType (positioned after the header and,
  // where the type has one, the data type) and says whether the project fits a step of this
  // kind. A read error may be raised: the project then does not fit.
  std::function<TStepProjectCheck(TMyFileStream& Stream, double Version, std::int32_t DataType)>
      CheckProject;
  // The data file the step project was made for, read from the project as CheckProject reads it
  // (it may read past the input records). A read error may be raised. Empty: the kind tells
  // none, and its steps are not compared with the files they run on.
  std::function<TPostDataFileLayout(TMyFileStream& Stream, double Version, std::int32_t DataType)>
      StoredFile;
};

// A kind of one step project type, without its run.
TPostStepKind PostStepKind(std::vector<std::int32_t> Types, const char* Name,
                           const char* ProjectType);
// A time series kind: the project's data type must be one of Fits.
TPostStepKind TimeSeriesPostStepKind(std::vector<std::int32_t> Types, const char* Name,
                                     std::vector<std::int32_t> Fits);
