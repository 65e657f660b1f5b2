#pragma once
// The Modify Signals worker: reads the selected channels of one data file calibrated, evaluates
// the modification function (an expression in X<channel number>) sample by sample into one new
// signal and writes it as a new ASCII data file named input name + extension. Follows the worker
// protocol of types/worker_thread.h; the post analyses run it through ModifySignalFile or the
// worker itself with a record taken from a saved project.
#include <atomic>
#include <cstdint>
#include <string>

#include "processing/processing_records.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/worker_thread.h"

inline constexpr const char* kModifyReadError = "Error reading data from ";
inline constexpr const char* kModifyWriteError = "Error writing data to file";
inline constexpr const char* kModifySetExpressionError = "Error in setting modification expression";
inline constexpr const char* kModifyNaNError =
    "Error in applying modification equation as function returns not a number for data no. ";
inline constexpr const char* kModifyInfiniteError =
    "Error in applying modification equation as function returns infinite for data no. ";
inline constexpr const char* kModifyEmptyExtension =
    "The output data file extension must not be empty";
inline constexpr const char* kModifyOutputIsInput = "The output file would replace the data file ";

// The output name of a file: FileName + Extension, as they stand.
std::string ModifiedSignalOutFileName(const std::string& FileName, const std::string& Extension);
// Why the output of FileName cannot be written (empty: it can): an empty extension, or an output
// that names one of the inputs (compared as canonical paths; a zip member's output lies beside
// the archive's name, which is compared too).
std::string CheckModifiedSignalOutput(const std::string& FileName, const std::string& Extension,
                                      const TDynamicVectorString& Inputs);

// Evaluates Expression with X<Channels[j]> bound to Data[j][i] for every sample i of the first
// row into Result (no allocation per sample). Returns the error text (empty on success): the
// compile error, or the NaN / infinite message with the 1-based sample number of the first bad
// value.
std::string ApplyModificationFunction(const TDynamicVectorInteger& Channels,
                                      const TDynamicMatrix& Data, const std::string& Expression,
                                      TDynamicVector& Result);

// The 16 header lines of a written file (line 2 holds the time the header was built).
TDynamicVectorString ModifiedSignalHeader(double SampleFreq, std::int64_t Samples,
                                          const std::string& ModificationFunction,
                                          const std::string& FileName);

// What one file's modification did.
struct TModifySignalOutcome {
  bool Written = false;
  std::string ErrorStr;  // empty when written or stopped
  std::string OutFileName;
};

// The samples read and the modified signal of a file, kept for the next file so that its rows
// reuse their memory.
struct TModifyBuffers {
  TDynamicMatrix Data;
  TDynamicMatrix Result = TDynamicMatrix(1);
};

// The whole modification of one file without a thread: reading, evaluation, writing; Progress
// fields and Stop as the worker's. Buffers, when given, are those of the caller's last file.
// Never raises.
TModifySignalOutcome ModifySignalFile(const TModifySignalResultsInputRecord& In,
                                      const TDynamicVectorString& OtherInputs,
                                      std::atomic<double>& ProgressRead,
                                      std::atomic<double>& ProgressModify,
                                      std::atomic<double>& ProgressSave,
                                      const std::atomic<bool>& Stop, const TMainSettings& Settings,
                                      TModifyBuffers* Buffers = nullptr);

class TCalcSingleFileModifySignal : public TWorkerThread {
 public:
  explicit TCalcSingleFileModifySignal(TMainSettings Settings = MainSettings());
  ~TCalcSingleFileModifySignal() override;

  // Deep copies of the record's inputs (not its version, time stamps and size). Inputs: every
  // data file of the run, so that no output replaces one of them.
  void PassParametersToThread(const TModifySignalResultsInputRecord& InputParams,
                              TDynamicVectorString Inputs = {});

  TModifySignalResultsInputRecord Input;
  TDynamicVectorString RunInputs;

  std::atomic<double> ProgressThisFileRead{0.0};
  std::atomic<double> ProgressThisFileMofify{0.0};
  std::atomic<double> ProgressThisFileSave{0.0};

  // Read by the owner once ThreadFinishedCalc is set.
  std::string ErrorStr;
  std::string OutFileName;

 protected:
  void CalcSingleFile() override;

 private:
  TMainSettings settings_;
  TModifyBuffers buffers_;  // of the slot's files, one after the other
};

// The file's progress: read, modification and writing weighted 2 : 3 : 2.
double ModifyProgressThisFile(double Read, double Modify, double Save);
