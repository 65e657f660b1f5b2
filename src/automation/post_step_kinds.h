#pragma once
// The table of post-analysis step kinds. A kind stands for one or more MGPType codes and says
// what a step of that kind does: the step project it takes (type string and, for a project with
// a data type, which data types fit), how it reads the project's one input record, which worker
// it runs, what it exports and which report it asks for. The runner (post_runner.h) knows only
// the table: it resolves the step's input, opens and checks the step project, hands the step to
// its kind and records the outcome.
//
// The kinds here are built from a worker call each (ElevationStepKind ...): the program
// registers them with its components' workers (app), tests with stub workers. The external
// program is the one kind every table holds from the start, since it calls no component.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/directional/directional_records.h"
#include "analysis/reflection/reflection_records.h"
#include "analysis/timeseries/load_records.h"
#include "analysis/timeseries/timeseries_records.h"
#include "automation/post_exports.h"
#include "automation/post_programs.h"
#include "types/acquisition_records.h"
#include "types/dynamic_arrays.h"
#include "types/errors.h"
#include "types/processing_records.h"

class TMyFileStream;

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

// The input and output records of the step in progress: one input record, one output element.
struct TPostAnalysisRecords {
  TTimeSeriesAnalysisResultsInputWaveElevationArray
      TimeSeriesAnalysisResultsInputWaveElevationArray;
  TTimeSeriesAnalysisResultsInputForceArray TimeSeriesAnalysisResultsInputForceArray;
  TTimeSeriesAnalysisResultsInputForceMomentArray TimeSeriesAnalysisResultsInputForceMomentArray;
  TTimeSeriesAnalysisResultsInputRunUpDownArray TimeSeriesAnalysisResultsInputRunUpDownArray;
  TReflectionAnalysisResultsInputArray ReflectionAnalysisResultsInputArray;
  T3DWaveAnalysisResultsInputArray WaveAnalysis3DResultsInputArray;
  TModifySignalResultsInputArray ModifySignalResultsInputArray;
  TFilteringResultsInputArray FilteringResultsInputArray;
  TPressureToElevationResultsInputArray PressureToElevationResultsInputArray;
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray
      TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArray
      TimeSeriesAnalysisRegularResultsOutputWaveElevationArray;
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray
      TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray;
  TTimeSeriesAnalysisResultsOutputForceArray TimeSeriesAnalysisResultsOutputForceArray;
  TTimeSeriesAnalysisResultsOutputForceMomentArray TimeSeriesAnalysisResultsOutputForceMomentArray;
  TTimeSeriesAnalysisResultsOutputRunUpDownArray TimeSeriesAnalysisResultsOutputRunUpDownArray;
  TReflectionAnalysisIrregularResultsOutputArray ReflectionAnalysisIrregularResultsOutputArray;
  TReflectionAnalysisRegularResultsOutputArray ReflectionAnalysisRegularResultsOutputArray;
  TReflectionAnalysisBichromaticResultsOutputArray ReflectionAnalysisBichromaticResultsOutputArray;
  T3DWaveAnalysisResultsOutputArray WaveAnalysis3DResultsOutputArray;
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

// Starts a program with its arguments, detached (the run does not wait); false when it could not
// be started.
using TPostProgramStarter =
    std::function<bool(const std::string& Program, const std::vector<std::string>& Arguments)>;

// ExeArguments as a list: blanks separate arguments, double quotes group blanks into one
// argument (a doubled quote inside quotes is a quote), as a command line is split without a
// shell. Then every "[FILENAME]" of each argument is replaced by InputFile; a file name that
// begins with "-" is put in as "./name", so that it never reads as an option of the program.
std::vector<std::string> PostProgramArguments(const std::string& ExeArguments,
                                              const std::string& InputFile);

// Adds Text to All, separated by a blank, unless it is empty or All holds it already.
void AddPostStepText(std::string& All, const std::string& Text);

// One step in the hands of its kind. The runner has opened the step project, checked its type
// and positioned it at the input-record array; what the kind calls here ends the run of the data
// file (ReadOne, a report that cannot be saved, a table that cannot be written) or fails the
// step (RunWorker, FinishDataFile) as the run does for every kind.
class TPostStepRun {
 public:
  TPostStepRun(const TDataAcqPostAnalysisOptions& Step, std::size_t Index, const std::string& Title,
               const std::string& DataFileName, const std::string& Input,
               TPostAnalysisRecords& Records, TPostStepOutcome& Outcome)
      : Step(Step),
        Index(Index),
        Title(Title),
        DataFileName(DataFileName),
        Input(Input),
        Records(Records),
        Outcome(Outcome) {}
  virtual ~TPostStepRun() = default;
  TPostStepRun(const TPostStepRun&) = delete;
  TPostStepRun& operator=(const TPostStepRun&) = delete;

  const TDataAcqPostAnalysisOptions& Step;
  const std::size_t Index;          // position in the list, from 0
  const std::string& Title;         // "Step 2 (Filtering)"
  const std::string& DataFileName;  // the queued data file: exports and outputs are named after it
  const std::string& Input;         // the step's input: the data file or an earlier output
  TPostAnalysisRecords& Records;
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
  // of ReportKind when the step asks for one.
  virtual void FinishAnalysis(bool Ok, const std::string& Errors,
                              const std::function<void(const TPostExportContext&)>& ExportTables,
                              std::optional<TPostReportKind> ReportKind) = 0;
  // What every data-file step does: Output becomes the step's output (a later step may take it),
  // refused when it is the step's input or an earlier output or its folder is missing; else the
  // worker writes it. The worker's warnings go to the step's text.
  virtual void FinishDataFile(const std::string& Output,
                              const std::function<bool(std::string& Warnings)>& Worker) = 0;
  // The output of a Filtering or Pressure to Elevation step: the folder of the project's
  // OutFileName, the data file's name, then Suffix (and the data file's extension).
  std::string ProcessedName(const std::string& ProjectOut, const std::string& Suffix,
                            bool Extension) const;

  // What an external program step needs.
  virtual const TPostProgramPermit& Programs() const = 0;
  virtual bool StartProgram(const std::string& Program,
                            const std::vector<std::string>& Arguments) = 0;
  virtual void Log(const std::string& Line) = 0;

 protected:
  virtual void ReadRecords(const std::function<void(TMyFileStream&, double)>& Read,
                           const std::function<std::size_t()>& Count) = 0;
};

struct TPostStepKind {
  std::vector<std::int32_t> Types;  // the MGPType codes of the kind
  std::string Name;                 // in the step's title: "Step 2 (Filtering)"
  // The type string its step project must have; empty: the step has no project.
  std::string ProjectType;
  // For a project type with a data type after its header: the data types that fit the kind.
  std::function<bool(std::int32_t DataType)> DataTypeFits;
  std::function<void(TPostStepRun&)> Run;
};

class TPostStepKinds {
 public:
  // A table of the external program alone.
  TPostStepKinds();
  // Adds a kind; it replaces the kind that stood for any of its codes.
  void Add(TPostStepKind Kind);
  const TPostStepKind* Find(std::int32_t MGPType) const;
  // Whether a project of this type carries a data type after its header.
  bool HasDataType(const std::string& ProjectType) const;

 private:
  std::vector<TPostStepKind> kinds_;
};

// The picked results of an elevation or reflection worker: the array of the record's WaveType
// is filled, the others are left as they are.
struct TElevationResults {
  TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh* Irregular = nullptr;
  TTimeSeriesAnalysisRegularResultsOutputWaveElevationArrayCh* Regular = nullptr;
  TTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArrayCh* Bichromatic = nullptr;
};
struct TReflectionResults {
  TReflectionAnalysisIrregularResultsOutputRecord* Irregular = nullptr;
  TReflectionAnalysisRegularResultsOutputRecord* Regular = nullptr;
  TReflectionAnalysisBichromaticResultsOutputRecord* Bichromatic = nullptr;
};

// The worker calls of the kinds: each runs the component's worker on the record's file to its
// end (by the shared worker protocol: PassParametersToThread, Start, wait for
// ThreadFinishedCalc, pick, ResultsPicked) and returns its CalcSuccesFull. The data-file
// workers write their output file (Modify Signals: FileName followed by DataFileOutExtension;
// Filtering and Pressure to Elevation: OutFileName) and add what the user must know of a file
// that was written (bounds applied to its result) to Warnings, one line each.
using TElevationWorker = std::function<bool(
    const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In, const TElevationResults& Out)>;
using TForceWorker = std::function<bool(const TTimeSeriesAnalysisResultsInputForceRecord& In,
                                        TTimeSeriesAnalysisResultsOutputForceArrayCh& Out)>;
using TForceMomentWorker =
    std::function<bool(const TTimeSeriesAnalysisResultsInputForceMomentRecord& In,
                       TTimeSeriesAnalysisResultsOutputForceMomentRecord& Out)>;
using TRunUpDownWorker =
    std::function<bool(const TTimeSeriesAnalysisResultsInputRunUpDownRecord& In,
                       TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh& Out)>;
using TReflectionWorker = std::function<bool(const TReflectionAnalysisResultsInputRecord& In,
                                             const TReflectionResults& Out)>;
using TWaveAnalysis3DWorker = std::function<bool(const T3DWaveAnalysisResultsInputRecord& In,
                                                 T3DWaveAnalysisResultsOutputRecord& Out)>;
using TModifySignalsWorker =
    std::function<bool(const TModifySignalResultsInputRecord& In, std::string& Warnings)>;
using TFilteringWorker =
    std::function<bool(const TFilteringResultsInputRecord& In, std::string& Warnings)>;
using TPressureToElevationWorker =
    std::function<bool(const TPressureToElevationResultsInputRecord& In, std::string& Warnings)>;

// The kinds of the step table, each with its worker call.
TPostStepKind ElevationStepKind(TElevationWorker Worker);                      // 0, 10
TPostStepKind ForceStepKind(TForceWorker Worker);                              // 1
TPostStepKind ForceMomentStepKind(TForceMomentWorker Worker);                  // 2
TPostStepKind RunUpDownStepKind(TRunUpDownWorker Worker);                      // 3
TPostStepKind ReflectionStepKind(TReflectionWorker Worker);                    // 4, 9
TPostStepKind WaveAnalysis3DStepKind(TWaveAnalysis3DWorker Worker);            // 5
TPostStepKind ModifySignalsStepKind(TModifySignalsWorker Worker);              // 6
TPostStepKind FilteringStepKind(TFilteringWorker Worker);                      // 7
TPostStepKind PressureToElevationStepKind(TPressureToElevationWorker Worker);  // 8
