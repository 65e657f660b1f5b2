#pragma once
// The background reader of the signal viewer: one worker per data file, which reads the
// requested channels with the sample reader of the file's format and hands the calibrated rows
// to its owner.
#include <atomic>
#include <cstdint>
#include <string>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/worker_thread.h"

class TCalcSingleFileLoadSignal : public TWorkerThread {
 public:
  // The worker keeps its own copy of the settings (temporary folder, footer limit).
  explicit TCalcSingleFileLoadSignal(const TMainSettings& Settings = MainSettings());
  ~TCalcSingleFileLoadSignal() override;

  // Stores the scalars and takes independent copies of the arrays, so that the owner may change
  // its own arrays while the worker runs. Call before Start.
  void PassParametersToThread(const std::string& Send_FileName,
                              const std::string& Send_FormatDataFile, std::int32_t Send_KVXFormat,
                              std::int32_t Send_HeadLineNo, const ChannelArray& Send_Channel,
                              const TDynamicVectorInteger& Send_Gauge1ChannelNo,
                              const TDynamicVectorString& Send_Gauge1CalibFunction,
                              bool Send_CustomOffset, const TDynamicVector& Send_Offset);

  // The owner's poll: once the worker has finished, moves the results out, sets ResultsPicked
  // and returns true; before that, and on every later call, returns false.
  bool PickResults(TDynamicMatrix& OutData, bool& Success, std::string& ErrorText);

  std::string FileName;
  std::string FormatDataFile;  // "ASCII", "Binary", "BinaerGWK16Bit", "BinaerGWK16BitMarelog"
  std::int32_t KVXFormat = 0;
  std::int32_t HeadLineNo = 0;
  ChannelArray Channel;
  TDynamicVectorInteger Gauge1ChannelNo;
  TDynamicVectorString Gauge1CalibFunction;
  bool CustomOffset = false;
  TDynamicVector Offset;
  // Worker-written, for the owner to show.
  std::atomic<double> ProgressThisFileRead{0.0};
  // Result fields, complete before ThreadFinishedCalc is set. ErrorStrPlot holds the failure,
  // or with a success the samples a KVX channel file lacks against its header (else empty).
  std::string ErrorStrPlot;
  TDynamicMatrix Data;

 protected:
  void CalcSingleFile() override;

 private:
  TMainSettings settings_;
  std::atomic<bool> picked_{false};
};
