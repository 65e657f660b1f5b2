#include "automation/post_step_kinds.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "analysis/directional/directional_streams.h"
#include "analysis/reflection/reflection_streams.h"
#include "analysis/timeseries/load_streams.h"
#include "analysis/timeseries/timeseries_streams.h"
#include "automation/post_analysis_project.h"
#include "types/number_text.h"
#include "types/processing_streams.h"
#include "types/project_stream.h"

namespace fs = std::filesystem;

namespace {

// MGPType -1: the program is started with the step's input in its arguments, when the user
// confirmed it for this project; the run does not wait for it.
void RunExternalProgramStep(TPostStepRun& run) {
  const TDataAcqPostAnalysisOptions& step = run.Step;
  TPostStepOutcome& so = run.Outcome;
  const TPostProgramPermit& programs = run.Programs();
  const TPostProgramCall* call = programs.Find(run.Index, step);
  if (!call) {
    const bool known =
        std::any_of(programs.Calls.begin(), programs.Calls.end(), [&](const TPostProgramCall& c) {
          return c.Step == so.Step && c.Program == step.MGPFileName &&
                 c.ExeArguments == step.ExeArguments && c.ResolvedProgram.empty();
        });
    so.Text = known ? "The program " + step.MGPFileName + " was not found; it was not started"
                    : "The program " + step.MGPFileName +
                          " was not confirmed for this post-analysis project; it was not "
                          "started";
    if (!known && !programs.HowToPermit.empty()) so.Text += ". " + programs.HowToPermit;
    return;
  }
  const auto args = PostProgramArguments(step.ExeArguments, run.Input);
  std::string line = run.Title + ": starting " + call->ResolvedProgram;
  for (const auto& a : args) line += " \"" + a + "\"";
  run.Log(run.DataFileName + ": " + line);
  so.Succeeded = run.StartProgram(call->ResolvedProgram, args);
  so.Text = so.Succeeded ? "Started" : "The program could not be started";
}

TPostStepKind ExternalProgramStepKind() {
  TPostStepKind k;
  k.Types = {post_step::kExternalProgram};
  k.Name = "External Program";
  k.Run = RunExternalProgramStep;
  return k;
}

// A kind of one step project type.
TPostStepKind Kind(std::vector<std::int32_t> types, const char* name, const char* projectType) {
  TPostStepKind k;
  k.Types = std::move(types);
  k.Name = name;
  k.ProjectType = projectType;
  return k;
}

// A time series kind: the project's data type must be one of Fits.
TPostStepKind TimeSeriesKind(std::vector<std::int32_t> types, const char* name,
                             std::vector<std::int32_t> fits) {
  TPostStepKind k = Kind(std::move(types), name, kTimeSeriesStepProjectType);
  k.DataTypeFits = [fits = std::move(fits)](std::int32_t t) {
    return std::find(fits.begin(), fits.end(), t) != fits.end();
  };
  return k;
}

}  // namespace

void AddPostStepText(std::string& All, const std::string& Text) {
  if (Text.empty() || All.find(Text) != std::string::npos) return;
  if (!All.empty()) All += ' ';
  All += Text;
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

std::string TPostStepRun::ProcessedName(const std::string& ProjectOut, const std::string& Suffix,
                                        bool Extension) const {
  std::string folder = fs::path(ProjectOut).parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  const fs::path data(DataFileName);
  return folder + data.filename().string() + Suffix +
         (Extension ? data.extension().string() : std::string());
}

TPostStepKinds::TPostStepKinds() { kinds_.push_back(ExternalProgramStepKind()); }

void TPostStepKinds::Add(TPostStepKind Kind) {
  for (const std::int32_t t : Kind.Types)
    for (auto& k : kinds_) std::erase(k.Types, t);
  std::erase_if(kinds_, [](const TPostStepKind& k) { return k.Types.empty(); });
  kinds_.push_back(std::move(Kind));
}

const TPostStepKind* TPostStepKinds::Find(std::int32_t MGPType) const {
  for (const auto& k : kinds_)
    if (std::find(k.Types.begin(), k.Types.end(), MGPType) != k.Types.end()) return &k;
  return nullptr;
}

bool TPostStepKinds::HasDataType(const std::string& ProjectType) const {
  return std::any_of(kinds_.begin(), kinds_.end(), [&](const TPostStepKind& k) {
    return k.DataTypeFits && k.ProjectType == ProjectType;
  });
}

TPostStepKind ElevationStepKind(TElevationWorker Worker) {
  TPostStepKind k = TimeSeriesKind({post_step::kElevationIrregular, post_step::kElevationRegular},
                                   "Time Series Analysis - Wave Elevations", {0, 1});
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    auto& in = run.ReadOne(run.Records.TimeSeriesAnalysisResultsInputWaveElevationArray,
                           [](auto& s, auto& a, double v) {
                             ReadTTimeSeriesAnalysisResultsInputWaveElevationArray(s, a, v);
                           });
    in.FileName = run.Input;
    auto& irr = run.Records.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
    auto& reg = run.Records.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray;
    auto& bic = run.Records.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray;
    TElevationResults out;
    std::optional<TPostReportKind> kind;
    if (in.WaveType == 0)
      irr.assign(1, {}), out.Irregular = &irr[0], kind = TPostReportKind::TimeSeries;
    if (in.WaveType == 1)
      reg.assign(1, {}), out.Regular = &reg[0], kind = TPostReportKind::TimeSeriesRegular;
    if (in.WaveType == 2)
      bic.assign(1, {}), out.Bichromatic = &bic[0], kind = TPostReportKind::TimeSeriesBichromatic;
    if (!kind) AddPostStepText(run.Outcome.Text, "Unknown wave type " + IntToStr(in.WaveType));
    const bool ok = kind && run.RunWorker([&] { return worker(in, out); });
    std::string errors;
    if (out.Irregular)
      for (const auto& r : *out.Irregular) {
        AddPostStepText(errors, r.ErrorStrFreqDomain);
        AddPostStepText(errors, r.ErrorStrTimeDomain);
      }
    if (out.Regular)
      for (const auto& r : *out.Regular) AddPostStepText(errors, r.ErrorStr);
    if (out.Bichromatic)
      for (const auto& r : *out.Bichromatic) AddPostStepText(errors, r.ErrorStr);
    run.FinishAnalysis(
        ok, errors,
        [&](const TPostExportContext& ctx) {
          ExportElevationResults(ctx, in, out.Irregular, out.Regular, out.Bichromatic);
        },
        kind);
  };
  return k;
}

TPostStepKind ForceStepKind(TForceWorker Worker) {
  TPostStepKind k = TimeSeriesKind({post_step::kForces}, "Time Series Analysis - Forces", {2});
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    auto& in = run.ReadOne(
        run.Records.TimeSeriesAnalysisResultsInputForceArray,
        [](auto& s, auto& a, double v) { ReadTTimeSeriesAnalysisResultsInputForceArray(s, a, v); });
    in.FileName = run.Input;
    auto& outArray = run.Records.TimeSeriesAnalysisResultsOutputForceArray;
    outArray.assign(1, {});
    const bool ok = run.RunWorker([&] { return worker(in, outArray[0]); });
    std::string errors;
    for (const auto& r : outArray[0]) AddPostStepText(errors, r.ErrorStrTimeDomain);
    run.FinishAnalysis(
        ok, errors,
        [&](const TPostExportContext& ctx) { ExportForceResults(ctx, in, outArray[0]); },
        TPostReportKind::Force);
  };
  return k;
}

TPostStepKind ForceMomentStepKind(TForceMomentWorker Worker) {
  TPostStepKind k = TimeSeriesKind({post_step::kForcesAndMoments},
                                   "Time Series Analysis - Forces & Moments", {3});
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    auto& in = run.ReadOne(run.Records.TimeSeriesAnalysisResultsInputForceMomentArray,
                           [](auto& s, auto& a, double v) {
                             ReadTTimeSeriesAnalysisResultsInputForceMomentArray(s, a, v);
                           });
    in.FileName = run.Input;
    auto& outArray = run.Records.TimeSeriesAnalysisResultsOutputForceMomentArray;
    outArray.assign(1, {});
    const bool ok = run.RunWorker([&] { return worker(in, outArray[0]); });
    run.FinishAnalysis(
        ok, outArray[0].ErrorStr,
        [&](const TPostExportContext& ctx) { ExportForceMomentResults(ctx, outArray[0]); },
        TPostReportKind::ForcesAndMoments);
  };
  return k;
}

TPostStepKind RunUpDownStepKind(TRunUpDownWorker Worker) {
  TPostStepKind k =
      TimeSeriesKind({post_step::kRunUpDown}, "Time Series Analysis - Run-Up & Run-Down", {4});
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    auto& in = run.ReadOne(run.Records.TimeSeriesAnalysisResultsInputRunUpDownArray,
                           [](auto& s, auto& a, double v) {
                             ReadTTimeSeriesAnalysisResultsInputRunUpDownArray(s, a, v);
                           });
    in.FileName = run.Input;
    auto& outArray = run.Records.TimeSeriesAnalysisResultsOutputRunUpDownArray;
    outArray.assign(1, {});
    const bool ok = run.RunWorker([&] { return worker(in, outArray[0]); });
    std::string errors;
    for (const auto& r : outArray[0]) AddPostStepText(errors, r.ErrorStrTimeDomain);
    run.FinishAnalysis(
        ok, errors,
        [&](const TPostExportContext& ctx) { ExportRunUpDownResults(ctx, in, outArray[0]); },
        TPostReportKind::RunUp);
  };
  return k;
}

TPostStepKind ReflectionStepKind(TReflectionWorker Worker) {
  TPostStepKind k = Kind({post_step::kReflectionIrregular, post_step::kReflectionRegular},
                         "Reflection", kReflectionStepProjectType);
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    auto& in = run.ReadOne(
        run.Records.ReflectionAnalysisResultsInputArray,
        [](auto& s, auto& a, double v) { ReadTReflectionAnalysisResultsInputArray(s, a, v); });
    in.FileName = run.Input;
    auto& irr = run.Records.ReflectionAnalysisIrregularResultsOutputArray;
    auto& reg = run.Records.ReflectionAnalysisRegularResultsOutputArray;
    auto& bic = run.Records.ReflectionAnalysisBichromaticResultsOutputArray;
    TReflectionResults out;
    std::optional<TPostReportKind> kind;
    if (in.WaveType == 0)
      irr.assign(1, {}), out.Irregular = &irr[0], kind = TPostReportKind::Reflection;
    if (in.WaveType == 1)
      reg.assign(1, {}), out.Regular = &reg[0], kind = TPostReportKind::ReflectionRegular;
    if (in.WaveType == 2)
      bic.assign(1, {}), out.Bichromatic = &bic[0], kind = TPostReportKind::ReflectionBichromatic;
    if (!kind) AddPostStepText(run.Outcome.Text, "Unknown wave type " + IntToStr(in.WaveType));
    const bool ok = kind && run.RunWorker([&] { return worker(in, out); });
    std::string errors;
    if (out.Irregular) {
      AddPostStepText(errors, out.Irregular->ErrorStrFreqDomain);
      AddPostStepText(errors, out.Irregular->ErrorStrTimeDomain);
    }
    if (out.Regular) AddPostStepText(errors, out.Regular->ErrorStr);
    if (out.Bichromatic) AddPostStepText(errors, out.Bichromatic->ErrorStr);
    run.FinishAnalysis(
        ok, errors,
        [&](const TPostExportContext& ctx) {
          ExportReflectionResults(ctx, in, out.Irregular, out.Regular, out.Bichromatic);
        },
        kind);
  };
  return k;
}

TPostStepKind WaveAnalysis3DStepKind(TWaveAnalysis3DWorker Worker) {
  TPostStepKind k =
      Kind({post_step::kWaveAnalysis3D}, "3D Wave Analysis", kWaveAnalysis3DStepProjectType);
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    auto& in = run.ReadOne(
        run.Records.WaveAnalysis3DResultsInputArray,
        [](auto& s, auto& a, double v) { ReadT3DWaveAnalysisResultsInputArray(s, a, v); });
    in.FileName = run.Input;
    auto& outArray = run.Records.WaveAnalysis3DResultsOutputArray;
    outArray.assign(1, {});
    const bool ok = run.RunWorker([&] { return worker(in, outArray[0]); });
    std::string errors;
    AddPostStepText(errors, outArray[0].ErrorStrBDM);
    AddPostStepText(errors, outArray[0].ErrorStrMLM);
    run.FinishAnalysis(
        ok, errors,
        [&](const TPostExportContext& ctx) { Export3DWaveAnalysisResults(ctx, in, outArray[0]); },
        TPostReportKind::WaveAnalysis3D);
  };
  return k;
}

TPostStepKind ModifySignalsStepKind(TModifySignalsWorker Worker) {
  TPostStepKind k =
      Kind({post_step::kModifySignals}, "Modify Signals", kModifySignalsStepProjectType);
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    auto& in = run.ReadOne(
        run.Records.ModifySignalResultsInputArray,
        [](auto& s, auto& a, double v) { ReadTModifySignalResultsInputArray(s, a, v); });
    in.FileName = run.Input;
    run.FinishDataFile(run.Input + in.DataFileOutExtension,
                       [&](std::string& warnings) { return worker(in, warnings); });
  };
  return k;
}

TPostStepKind FilteringStepKind(TFilteringWorker Worker) {
  TPostStepKind k = Kind({post_step::kFiltering}, "Filtering", kFilteringStepProjectType);
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    auto& in = run.ReadOne(run.Records.FilteringResultsInputArray, [](auto& s, auto& a, double v) {
      ReadTFilteringResultsInputArray(s, a, v);
    });
    in.FileName = run.Input;
    in.OutFileName = run.ProcessedName(in.OutFileName, ".Filt", true);
    run.FinishDataFile(in.OutFileName, [&](std::string& warnings) { return worker(in, warnings); });
  };
  return k;
}

TPostStepKind PressureToElevationStepKind(TPressureToElevationWorker Worker) {
  TPostStepKind k = Kind({post_step::kPressureToElevation}, "Pressure to Elevation",
                         kPressureToElevationStepProjectType);
  k.Run = [worker = std::move(Worker)](TPostStepRun& run) {
    auto& in = run.ReadOne(
        run.Records.PressureToElevationResultsInputArray,
        [](auto& s, auto& a, double v) { ReadTPressureToElevationResultsInputArray(s, a, v); });
    in.FileName = run.Input;
    in.OutFileName = run.ProcessedName(in.OutFileName, ".Conv", false);
    run.FinishDataFile(in.OutFileName, [&](std::string& warnings) { return worker(in, warnings); });
  };
  return k;
}
