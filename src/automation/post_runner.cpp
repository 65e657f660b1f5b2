#include "automation/post_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "analysis/timeseries/timeseries_project.h"
#include "automation/post_analysis_project.h"
#include "automation/post_exports.h"
#include "types/directional_streams.h"
#include "types/errors.h"
#include "types/load_streams.h"
#include "types/number_text.h"
#include "types/processing_streams.h"
#include "types/project_stream.h"
#include "types/reflection_streams.h"
#include "types/timeseries_streams.h"

namespace fs = std::filesystem;

namespace {

// The project type strings of the step projects without a header of their own here.
constexpr const char* kReflectionProjectName = "Reflection";
constexpr const char* kDirectionalComponentName = "3D Wave Analysis";

// Step projects of this version and older are not read.
constexpr double kOldestStepProjectVersion = 3.2;

const char* StepKindName(std::int32_t type) {
  switch (type) {
    case post_step::kExternalProgram:
      return "External Program";
    case post_step::kElevationIrregular:
    case post_step::kElevationRegular:
      return "Time Series Analysis - Wave Elevations";
    case post_step::kForces:
      return "Time Series Analysis - Forces";
    case post_step::kForcesAndMoments:
      return "Time Series Analysis - Forces & Moments";
    case post_step::kRunUpDown:
      return "Time Series Analysis - Run-Up & Run-Down";
    case post_step::kReflectionIrregular:
    case post_step::kReflectionRegular:
      return "Reflection";
    case post_step::kWaveAnalysis3D:
      return "3D Wave Analysis";
    case post_step::kModifySignals:
      return "Modify Signals";
    case post_step::kFiltering:
      return "Filtering";
    case post_step::kPressureToElevation:
      return "Pressure to Elevation";
    default:
      return "Unknown Step";
  }
}

std::string StepTitle(std::size_t i, std::int32_t type) {
  return "Step " + IntToStr(static_cast<std::int64_t>(i + 1)) + " (" + StepKindName(type) + ")";
}

// A step project holds the settings of one data file; anything larger is not one.
constexpr std::size_t kMaxStepProjectBytes = std::size_t{256} << 20;

// The bytes of a step project. Only a regular file is read, and no more than its size: opened
// without blocking (a FIFO would wait for a writer for good), refused when it is a device, a
// FIFO or a folder.
std::string ReadStepProjectFile(const std::string& name) {
  const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) throw EFileIOError("Cannot open file " + name + ": " + std::strerror(errno));
  struct TCloser {
    int fd;
    ~TCloser() { close(fd); }
  } closer{fd};
  struct stat st {};
  if (fstat(fd, &st) != 0)
    throw EFileIOError("Cannot open file " + name + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) throw EFileIOError(name + " is not a regular file");
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > kMaxStepProjectBytes)
    throw EFileIOError(name + " is too large for a step project");
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t r = read(fd, bytes.data() + got, bytes.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) throw EFileIOError("Cannot read file " + name + ": " + std::strerror(errno));
    if (r == 0) break;  // the file shrank meanwhile
    got += static_cast<std::size_t>(r);
  }
  bytes.resize(got);
  return bytes;
}

// Ends the run of one data file (the runner goes on with the next file).
struct TEndOfFile {
  std::string Text;
};

// The canonical form of a path that may not exist yet, for comparisons.
fs::path CanonicalName(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(name, ec), ec);
  return ec ? fs::path(name).lexically_normal() : p;
}

// Joins the non-empty texts with blanks, each once.
void AddText(std::string& all, const std::string& text) {
  if (text.empty() || all.find(text) != std::string::npos) return;
  if (!all.empty()) all += ' ';
  all += text;
}

// The step project's header as the run reads it, positioned at its input-record array.
struct TStepProject {
  std::unique_ptr<TMyFileStream> Stream;
  TProjectHeader Header;
  std::int32_t DataType = -1;  // "Time Series Analysis" only
};

}  // namespace

bool TPostFileOutcome::Succeeded() const {
  if (!Completed) return false;
  for (const auto& s : Steps)
    if (!s.Succeeded) return false;
  return true;
}

std::vector<std::string> PostProgramArguments(const std::string& ExeArguments,
                                              const std::string& InputFile) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false, have = false;
  for (std::size_t i = 0; i < ExeArguments.size(); ++i) {
    const char c = ExeArguments[i];
    if (quoted) {
      if (c != '"') {
        current += c;
      } else if (i + 1 < ExeArguments.size() && ExeArguments[i + 1] == '"') {
        current += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = have = true;
    } else if (c == ' ' || c == '\t') {
      if (have) args.push_back(std::move(current));
      current.clear();
      have = false;
    } else {
      current += c;
      have = true;
    }
  }
  if (have) args.push_back(std::move(current));
  const std::string name =
      !InputFile.empty() && InputFile.front() == '-' ? "./" + InputFile : InputFile;
  for (auto& a : args) a = ReplaceFileNamePlaceholder(a, name);
  return args;
}

std::shared_ptr<TPostProcessDataAcquisition> TPostProcessDataAcquisition::Create(
    const TDynamicVectorDataAcqPostAnalysisOptions& PostAnalyses, TPostAnalysisWorkers& Workers,
    TPostReportExporter* Reports, TPostProgramStarter StartProgram) {
  return std::shared_ptr<TPostProcessDataAcquisition>(
      new TPostProcessDataAcquisition(PostAnalyses, Workers, Reports, std::move(StartProgram)));
}

TPostProcessDataAcquisition::TPostProcessDataAcquisition(
    const TDynamicVectorDataAcqPostAnalysisOptions& steps, TPostAnalysisWorkers& workers,
    TPostReportExporter* reports, TPostProgramStarter startProgram)
    : PostAnalyses(steps),
      workers_(workers),
      reports_(reports),
      startProgram_(std::move(startProgram)) {}

TPostProcessDataAcquisition::~TPostProcessDataAcquisition() {
  if (!thread_.joinable()) return;
  // The last reference may go on the runner's own thread, when its body has ended.
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

void TPostProcessDataAcquisition::AllowPrograms(TPostProgramPermit Permit) {
  std::lock_guard<std::mutex> lock(mutex_);
  programs_ = std::move(Permit);
}

void TPostProcessDataAcquisition::Start() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (thread_.joinable() || ended_) return;
  thread_ = std::thread([self = shared_from_this()] { self->Execute(); });
}

bool TPostProcessDataAcquisition::AddFile(const std::string& DataFileName, bool Last) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (TerminateWhenFinished || ended_) return false;
    FilesToProcess.push_back(DataFileName);
    if (Last) TerminateWhenFinished = true;
  }
  changed_.notify_all();
  return true;
}

void TPostProcessDataAcquisition::EndSeries() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    TerminateWhenFinished = true;
  }
  changed_.notify_all();
}

void TPostProcessDataAcquisition::Terminate() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    terminated_.store(true);
  }
  changed_.notify_all();
}

bool TPostProcessDataAcquisition::Ended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

void TPostProcessDataAcquisition::WaitUntilEnded() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!thread_.joinable()) return;
  changed_.wait(lock, [&] { return ended_; });
}

std::size_t TPostProcessDataAcquisition::QueueLength() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return FilesToProcess.size();
}

std::vector<TPostFileOutcome> TPostProcessDataAcquisition::FileOutcomes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return outcomes_;
}

std::vector<std::string> TPostProcessDataAcquisition::Log() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return log_;
}

void TPostProcessDataAcquisition::AddLog(const std::string& line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    log_.push_back(line);
  }
  if (OnLog) OnLog(line);
}

void TPostProcessDataAcquisition::Execute() {
  for (;;) {
    std::string file;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] {
        return !FilesToProcess.empty() || TerminateWhenFinished || terminated_.load();
      });
      if (FilesToProcess.empty()) break;
      file = FilesToProcess.front();
    }
    TPostFileOutcome outcome;
    try {
      outcome = RunPostAnalyses(file);
    } catch (...) {
      // RunPostAnalyses catches what its steps raise; this keeps the thread whatever happens.
      outcome.DataFileName = file;
      outcome.Error = "Unknown error";
    }
    std::lock_guard<std::mutex> lock(mutex_);
    FilesToProcess.pop_front();
    outcomes_.push_back(std::move(outcome));
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
  }
  changed_.notify_all();
}

TPostFileOutcome TPostProcessDataAcquisition::RunPostAnalyses(const std::string& DataFileName) {
  TPostFileOutcome file;
  file.DataFileName = DataFileName;
  const std::size_t n = PostAnalyses.size();
  std::vector<std::string> outputs(n);  // StepOutputFiles
  std::vector<bool> written(n, false);  // the output's worker succeeded
  std::string title;
  AddLog(DataFileName + ": post analyses started");

  // The step project's header; ends the file when it cannot be used.
  const auto openProject = [&](const TDataAcqPostAnalysisOptions& step) {
    TStepProject p;
    try {
      p.Stream = std::make_unique<TMyFileStream>(ReadStepProjectFile(step.MGPFileName));
    } catch (const std::exception& e) {
      throw TEndOfFile{title + ": the step project cannot be opened. " + e.what()};
    }
    try {
      p.Header = ReadProjectHeader(*p.Stream);
      if (p.Header.Version > kOldestStepProjectVersion &&
          p.Header.ComponentName == kTimeSeriesProjectName)
        p.Stream->ReadInteger(p.DataType);
    } catch (const std::exception& e) {
      throw TEndOfFile{title + ": the header of the step project " + step.MGPFileName +
                       " cannot be read. " + e.what()};
    }
    if (p.Header.Version <= kOldestStepProjectVersion)
      throw TEndOfFile{title + ": the step project " + step.MGPFileName + " is of version " +
                       FloatToStrGeneral(p.Header.Version) + "; projects of version 3.2 or older " +
                       "cannot be run"};
    return p;
  };
  const auto requireType = [&](const TStepProject& p, const char* type, bool typeOk) {
    if (p.Header.ComponentName != type || !typeOk)
      throw TEndOfFile{title + ": the step project is not a \"" + std::string(type) +
                       "\" project of this kind of step"};
  };
  // Reads the input-record array; exactly one record is required.
  const auto readOne = [&](TStepProject& p, auto& array, auto reader) {
    try {
      reader(*p.Stream, array, p.Header.Version);
    } catch (const std::exception& e) {
      throw TEndOfFile{title + ": the settings of the step project cannot be read. " + e.what()};
    }
    if (array.size() != 1)
      throw TEndOfFile{title + ": the step project holds " +
                       IntToStr(static_cast<std::int64_t>(array.size())) +
                       " data files; a step project must hold exactly one"};
  };
  // Runs a worker call; an error of the worker (or of a kind not in this version) fails the step.
  const auto runWorker = [&](TPostStepOutcome& so, auto call) {
    try {
      return static_cast<bool>(call());
    } catch (const std::exception& e) {
      AddText(so.Text, e.what());
      return false;
    }
  };
  // The report of an analysis step, after its tables.
  const auto report = [&](const TDataAcqPostAnalysisOptions& step, TPostReportKind kind,
                          TPostStepOutcome& so, const std::string& failure) {
    if (!step.ExportReport) return;
    ReportExportFileName = DataFileName + step.ExportReportFileNameExtension;
    ExportReportFormat = step.ExportReportFormat;
    const fs::path folder = fs::path(ReportExportFileName).parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
      so.Succeeded = false;
      AddText(so.Text, "Output folder does not exist: " + folder.string());
      return;
    }
    if (!reports_) {
      so.Succeeded = false;
      AddText(so.Text, "Reports cannot be made in this mode");
      return;
    }
    TPostReportRequest request;
    request.Kind = kind;
    request.Records = &Records;
    request.ReportExportFileName = ReportExportFileName;
    request.ExportReportFormat = ExportReportFormat;
    request.FailureText = failure;
    try {
      reports_->SaveReport(request);
    } catch (const std::exception& e) {
      throw TEndOfFile{title + ": the report " + ReportExportFileName + " cannot be saved. " +
                       e.what()};
    }
  };
  // What every analysis step does after its worker: the tables, then the report.
  const auto finishAnalysis = [&](const TDataAcqPostAnalysisOptions& step, TPostStepOutcome& so,
                                  bool ok, const std::string& errors, auto exportTables,
                                  std::optional<TPostReportKind> kind) {
    std::string failure = so.Text;
    AddText(failure, errors);
    if (!ok && failure.empty()) failure = "The analysis did not succeed";
    std::vector<std::string> exportFailures;
    const TPostExportContext ctx{step, DataFileName, exportFailures};
    try {
      exportTables(ctx);
    } catch (const std::exception& e) {
      throw TEndOfFile{title + ": " + e.what()};
    }
    so.Succeeded = ok && errors.empty() && exportFailures.empty();
    so.Text = failure;
    for (const auto& f : exportFailures) AddText(so.Text, f + ".");
    if (kind) report(step, *kind, so, failure);
  };
  // The output name of a data-file step: refused when it is the step's input or an earlier
  // output; the folder must exist.
  const auto checkOutput = [&](std::size_t i, const std::string& input, const std::string& output,
                               TPostStepOutcome& so) {
    const fs::path out = CanonicalName(output);
    if (out == CanonicalName(input)) {
      AddText(so.Text, title + " would write its own input file " + output);
      return false;
    }
    for (std::size_t k = 0; k < i; ++k)
      if (!outputs[k].empty() && CanonicalName(outputs[k]) == out) {
        AddText(so.Text, title + " would write the output file of step " +
                             IntToStr(static_cast<std::int64_t>(k + 1)) + " " + output);
        return false;
      }
    const fs::path folder = fs::path(output).parent_path();
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
      AddText(so.Text, "Output folder does not exist: " + folder.string());
      return false;
    }
    return true;
  };
  // Output of a Filtering or Pressure to Elevation step: the folder of the project's
  // OutFileName, the data file's name, then the suffix (and the data file's extension).
  const auto processedName = [&](const std::string& projectOut, const std::string& suffix,
                                 bool extension) {
    std::string folder = fs::path(projectOut).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    const fs::path data(DataFileName);
    return folder + data.filename().string() + suffix +
           (extension ? data.extension().string() : std::string());
  };

  TPostProgramPermit programs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    programs = programs_;
  }

  try {
    if (n > static_cast<std::size_t>(kMaxPostAnalysisSteps))
      throw TEndOfFile{"The post-analysis project holds " + IntToStr(static_cast<std::int64_t>(n)) +
                       " steps; at most " + IntToStr(kMaxPostAnalysisSteps) + " can be run"};
    {
      std::error_code ec;
      const auto st = fs::status(DataFileName, ec);
      if (!ec && fs::exists(st) && !fs::is_regular_file(st))
        throw TEndOfFile{DataFileName + " is not a regular file"};
    }
    for (std::size_t i = 0; i < n; ++i) {
      const TDataAcqPostAnalysisOptions& step = PostAnalyses[i];
      title = StepTitle(i, step.MGPType);
      if (terminated_.load()) {
        file.Error = "Post analyses stopped before " + title;
        AddLog(DataFileName + ": " + file.Error);
        return file;
      }
      TPostStepOutcome so;
      so.Step = static_cast<std::int32_t>(i + 1);
      // The input: the data file or an earlier step's output.
      std::string input = DataFileName;
      const std::int32_t k = step.InputFileIndex;
      if (k != 0) {
        std::string why;
        if (k < 0 || static_cast<std::size_t>(k) > i)
          why = " takes the output of step " + IntToStr(k) + ", which does not come before it";
        else if (outputs[k - 1].empty())
          why = " takes the output of step " + IntToStr(k) + ", which writes no data file";
        else if (!written[k - 1])
          why = " takes the output of step " + IntToStr(k) + ", which was not written";
        if (!why.empty()) {
          so.Text = title + why;
          file.Steps.push_back(so);
          AddLog(DataFileName + ": " + title + " failed: " + so.Text);
          continue;
        }
        input = outputs[k - 1];
      }

      switch (step.MGPType) {
        case post_step::kExternalProgram: {
          const TPostProgramCall* call = programs.Find(i, step);
          if (!call) {
            const bool known = std::any_of(
                programs.Calls.begin(), programs.Calls.end(), [&](const TPostProgramCall& c) {
                  return c.Step == so.Step && c.Program == step.MGPFileName &&
                         c.ExeArguments == step.ExeArguments && c.ResolvedProgram.empty();
                });
            so.Text = known
                          ? "The program " + step.MGPFileName + " was not found; it was not started"
                          : "The program " + step.MGPFileName +
                                " was not confirmed for this post-analysis project; it was not "
                                "started";
            break;
          }
          const auto args = PostProgramArguments(step.ExeArguments, input);
          std::string line = title + ": starting " + call->ResolvedProgram;
          for (const auto& a : args) line += " \"" + a + "\"";
          AddLog(DataFileName + ": " + line);
          so.Succeeded = startProgram_ && startProgram_(call->ResolvedProgram, args);
          so.Text = so.Succeeded ? "Started" : "The program could not be started";
          break;
        }
        case post_step::kElevationIrregular:
        case post_step::kElevationRegular: {
          auto p = openProject(step);
          requireType(p, kTimeSeriesProjectName, p.DataType == 0 || p.DataType == 1);
          auto& inArray = Records.TimeSeriesAnalysisResultsInputWaveElevationArray;
          readOne(p, inArray, [](auto& s, auto& a, double v) {
            ReadTTimeSeriesAnalysisResultsInputWaveElevationArray(s, a, v);
          });
          auto& in = inArray[0];
          in.FileName = input;
          auto& irr = Records.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
          auto& reg = Records.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray;
          auto& bic = Records.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray;
          TElevationResults out;
          std::optional<TPostReportKind> kind;
          if (in.WaveType == 0)
            irr.assign(1, {}), out.Irregular = &irr[0], kind = TPostReportKind::TimeSeries;
          if (in.WaveType == 1)
            reg.assign(1, {}), out.Regular = &reg[0], kind = TPostReportKind::TimeSeriesRegular;
          if (in.WaveType == 2)
            bic.assign(1, {}), out.Bichromatic = &bic[0],
                               kind = TPostReportKind::TimeSeriesBichromatic;
          if (!kind) AddText(so.Text, "Unknown wave type " + IntToStr(in.WaveType));
          const bool ok = kind && runWorker(so, [&] { return workers_.RunElevations(in, out); });
          std::string errors;
          if (out.Irregular)
            for (const auto& r : *out.Irregular) {
              AddText(errors, r.ErrorStrFreqDomain);
              AddText(errors, r.ErrorStrTimeDomain);
            }
          if (out.Regular)
            for (const auto& r : *out.Regular) AddText(errors, r.ErrorStr);
          if (out.Bichromatic)
            for (const auto& r : *out.Bichromatic) AddText(errors, r.ErrorStr);
          finishAnalysis(
              step, so, ok, errors,
              [&](const TPostExportContext& ctx) {
                ExportElevationResults(ctx, in, out.Irregular, out.Regular, out.Bichromatic);
              },
              kind);
          break;
        }
        case post_step::kForces: {
          auto p = openProject(step);
          requireType(p, kTimeSeriesProjectName, p.DataType == 2);
          auto& inArray = Records.TimeSeriesAnalysisResultsInputForceArray;
          readOne(p, inArray, [](auto& s, auto& a, double v) {
            ReadTTimeSeriesAnalysisResultsInputForceArray(s, a, v);
          });
          auto& in = inArray[0];
          in.FileName = input;
          auto& outArray = Records.TimeSeriesAnalysisResultsOutputForceArray;
          outArray.assign(1, {});
          const bool ok = runWorker(so, [&] { return workers_.RunForces(in, outArray[0]); });
          std::string errors;
          for (const auto& r : outArray[0]) AddText(errors, r.ErrorStrTimeDomain);
          finishAnalysis(
              step, so, ok, errors,
              [&](const TPostExportContext& ctx) { ExportForceResults(ctx, in, outArray[0]); },
              TPostReportKind::Force);
          break;
        }
        case post_step::kForcesAndMoments: {
          auto p = openProject(step);
          requireType(p, kTimeSeriesProjectName, p.DataType == 3);
          auto& inArray = Records.TimeSeriesAnalysisResultsInputForceMomentArray;
          readOne(p, inArray, [](auto& s, auto& a, double v) {
            ReadTTimeSeriesAnalysisResultsInputForceMomentArray(s, a, v);
          });
          auto& in = inArray[0];
          in.FileName = input;
          auto& outArray = Records.TimeSeriesAnalysisResultsOutputForceMomentArray;
          outArray.assign(1, {});
          const bool ok = runWorker(so, [&] { return workers_.RunForceMoment(in, outArray[0]); });
          finishAnalysis(
              step, so, ok, outArray[0].ErrorStr,
              [&](const TPostExportContext& ctx) { ExportForceMomentResults(ctx, outArray[0]); },
              TPostReportKind::ForcesAndMoments);
          break;
        }
        case post_step::kRunUpDown: {
          auto p = openProject(step);
          requireType(p, kTimeSeriesProjectName, p.DataType == 4);
          auto& inArray = Records.TimeSeriesAnalysisResultsInputRunUpDownArray;
          readOne(p, inArray, [](auto& s, auto& a, double v) {
            ReadTTimeSeriesAnalysisResultsInputRunUpDownArray(s, a, v);
          });
          auto& in = inArray[0];
          in.FileName = input;
          auto& outArray = Records.TimeSeriesAnalysisResultsOutputRunUpDownArray;
          outArray.assign(1, {});
          const bool ok = runWorker(so, [&] { return workers_.RunRunUpDown(in, outArray[0]); });
          std::string errors;
          for (const auto& r : outArray[0]) AddText(errors, r.ErrorStrTimeDomain);
          finishAnalysis(
              step, so, ok, errors,
              [&](const TPostExportContext& ctx) { ExportRunUpDownResults(ctx, in, outArray[0]); },
              TPostReportKind::RunUp);
          break;
        }
        case post_step::kReflectionIrregular:
        case post_step::kReflectionRegular: {
          auto p = openProject(step);
          requireType(p, kReflectionProjectName, true);
          auto& inArray = Records.ReflectionAnalysisResultsInputArray;
          readOne(p, inArray, [](auto& s, auto& a, double v) {
            ReadTReflectionAnalysisResultsInputArray(s, a, v);
          });
          auto& in = inArray[0];
          in.FileName = input;
          auto& irr = Records.ReflectionAnalysisIrregularResultsOutputArray;
          auto& reg = Records.ReflectionAnalysisRegularResultsOutputArray;
          auto& bic = Records.ReflectionAnalysisBichromaticResultsOutputArray;
          TReflectionResults out;
          std::optional<TPostReportKind> kind;
          if (in.WaveType == 0)
            irr.assign(1, {}), out.Irregular = &irr[0], kind = TPostReportKind::Reflection;
          if (in.WaveType == 1)
            reg.assign(1, {}), out.Regular = &reg[0], kind = TPostReportKind::ReflectionRegular;
          if (in.WaveType == 2)
            bic.assign(1, {}), out.Bichromatic = &bic[0],
                               kind = TPostReportKind::ReflectionBichromatic;
          if (!kind) AddText(so.Text, "Unknown wave type " + IntToStr(in.WaveType));
          const bool ok = kind && runWorker(so, [&] { return workers_.RunReflection(in, out); });
          std::string errors;
          if (out.Irregular) {
            AddText(errors, out.Irregular->ErrorStrFreqDomain);
            AddText(errors, out.Irregular->ErrorStrTimeDomain);
          }
          if (out.Regular) AddText(errors, out.Regular->ErrorStr);
          if (out.Bichromatic) AddText(errors, out.Bichromatic->ErrorStr);
          finishAnalysis(
              step, so, ok, errors,
              [&](const TPostExportContext& ctx) {
                ExportReflectionResults(ctx, in, out.Irregular, out.Regular, out.Bichromatic);
              },
              kind);
          break;
        }
        case post_step::kWaveAnalysis3D: {
          auto p = openProject(step);
          requireType(p, kDirectionalComponentName, true);
          auto& inArray = Records.WaveAnalysis3DResultsInputArray;
          readOne(p, inArray, [](auto& s, auto& a, double v) {
            ReadT3DWaveAnalysisResultsInputArray(s, a, v);
          });
          auto& in = inArray[0];
          in.FileName = input;
          auto& outArray = Records.WaveAnalysis3DResultsOutputArray;
          outArray.assign(1, {});
          const bool ok =
              runWorker(so, [&] { return workers_.Run3DWaveAnalysis(in, outArray[0]); });
          std::string errors;
          AddText(errors, outArray[0].ErrorStrBDM);
          AddText(errors, outArray[0].ErrorStrMLM);
          finishAnalysis(
              step, so, ok, errors,
              [&](const TPostExportContext& ctx) {
                Export3DWaveAnalysisResults(ctx, in, outArray[0]);
              },
              TPostReportKind::WaveAnalysis3D);
          break;
        }
        case post_step::kModifySignals: {
          auto p = openProject(step);
          requireType(p, "Modify Signals", true);
          auto& inArray = Records.ModifySignalResultsInputArray;
          readOne(p, inArray,
                  [](auto& s, auto& a, double v) { ReadTModifySignalResultsInputArray(s, a, v); });
          auto& in = inArray[0];
          in.FileName = input;
          outputs[i] = input + in.DataFileOutExtension;
          so.Output = outputs[i];
          so.Succeeded = checkOutput(i, input, outputs[i], so) &&
                         runWorker(so, [&] { return workers_.RunModifySignals(in); });
          break;
        }
        case post_step::kFiltering:
        case post_step::kPressureToElevation: {
          const bool filtering = step.MGPType == post_step::kFiltering;
          auto p = openProject(step);
          requireType(p, filtering ? "Filtering" : "Convert Pressure to Elevation", true);
          bool ok = false;
          if (filtering) {
            auto& inArray = Records.FilteringResultsInputArray;
            readOne(p, inArray,
                    [](auto& s, auto& a, double v) { ReadTFilteringResultsInputArray(s, a, v); });
            auto& in = inArray[0];
            in.FileName = input;
            in.OutFileName = processedName(in.OutFileName, ".Filt", true);
            outputs[i] = in.OutFileName;
            ok = checkOutput(i, input, outputs[i], so) &&
                 runWorker(so, [&] { return workers_.RunFiltering(in); });
          } else {
            auto& inArray = Records.PressureToElevationResultsInputArray;
            readOne(p, inArray, [](auto& s, auto& a, double v) {
              ReadTPressureToElevationResultsInputArray(s, a, v);
            });
            auto& in = inArray[0];
            in.FileName = input;
            in.OutFileName = processedName(in.OutFileName, ".Conv", false);
            outputs[i] = in.OutFileName;
            ok = checkOutput(i, input, outputs[i], so) &&
                 runWorker(so, [&] { return workers_.RunPressureToElevation(in); });
          }
          so.Output = outputs[i];
          so.Succeeded = ok;
          break;
        }
        default:
          // A kind this version does not know: only the header is read.
          if (step.MGPType >= 0) openProject(step);
          so.Text = "Unknown kind of step " + IntToStr(step.MGPType);
          break;
      }
      if (!outputs[i].empty()) {
        written[i] = so.Succeeded;
        if (so.Succeeded) AddText(so.Text, "Wrote " + outputs[i]);
      }
      AddLog(DataFileName + ": " + title + (so.Succeeded ? " done" : " failed") +
             (so.Text.empty() ? std::string() : ": " + so.Text));
      file.Steps.push_back(std::move(so));
    }
    file.Completed = true;
  } catch (const TEndOfFile& end) {
    file.Error = end.Text;
  } catch (const std::exception& e) {
    file.Error = title.empty() ? std::string(e.what()) : title + ": " + e.what();
  }
  if (!file.Completed) AddLog(DataFileName + ": post analyses ended early. " + file.Error);
  AddLog(DataFileName + (file.Succeeded() ? ": post analyses done" : ": post analyses failed"));
  return file;
}
