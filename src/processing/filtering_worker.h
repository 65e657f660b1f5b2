#pragma once
// The filtering worker: reads every channel of one data file, calibrates and filters the chosen
// channels and, when asked, stores the whole set with the filtered channels as a new ASCII or
// KVX data file. Follows the worker protocol of types/worker_thread.h.
#include <atomic>
#include <cstdint>
#include <string>

#include "processing/processing_records.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/worker_thread.h"

// Job texts of the steps (in the worker's namespace: other workers name their steps alike).
namespace filtering_jobs {
inline constexpr const char* kJobReadingData = "Reading data";
inline constexpr const char* kJobGeneratingFilter = "Generating Filter";
inline constexpr const char* kJobFiltering = "Filtering";
inline constexpr const char* kJobStoringData = "Storing data to file";
}  // namespace filtering_jobs
inline constexpr const char* kFilterGenerationError = "Error in filter generation. ";
inline constexpr const char* kCalibrationChannelError =
    "Error in applying calibration function for channel number ";
inline constexpr const char* kWritingDataError = "Error writing data to file";

class TCalcSingleFileInSeparateThreadFiltering : public TWorkerThread {
 public:
  explicit TCalcSingleFileInSeparateThreadFiltering(TMainSettings Settings = MainSettings());
  ~TCalcSingleFileInSeparateThreadFiltering() override;

  // Deep copies of the record's inputs (not its version, time stamps and size).
  void PassParametersToThread(const TFilteringResultsInputRecord& InputParams);

  std::string FileName;
  std::string FormatDataFile;
  std::int32_t KVXFormat = 0;
  std::int32_t HeadLineNo = 0;
  std::int32_t TotalChanNo = 0;
  ChannelArray Channel;
  TDynamicVectorInteger Gauge1ChannelNo;
  TDynamicVectorString Gauge1CalibFunction;
  bool CustomOffset = false;
  bool IncludeCalib = false;
  TDynamicVector Offset;  // V, per channel to filter
  double SampleFreq = 0.0;
  std::int32_t ApplyMethod = 0;
  std::int32_t FilterType = 0;
  bool CosineTaperFilter = false;
  double TaperWidth = 0.0;  // fraction of the kernel
  double LowerBound = 0.0;  // Hz; -1 switched off
  double UpperBound = 0.0;  // Hz; 1e99 switched off
  double EigenFreq = 0.0;
  double DampingRatio = 0.0;
  std::int32_t FilterLength = 0;
  std::int32_t FilterLoaded = 0;
  TDynamicVector FilterCoefs;
  TDynamicMatrix FreqRespFileData;
  bool StoreData = false;
  std::string OutFileName;
  bool FirstColumnTime = false;

  // 0 to 1, written by the worker (and the reader and writer) while it runs.
  std::atomic<double> ProgressThisFileRead{0.0};
  std::atomic<double> ProgressThisFileFiltering{0.0};
  std::atomic<double> ProgressThisFileSave{0.0};

  // Read by the owner once ThreadFinishedCalc is set.
  std::string ErrorStr;
  // What the filter design changed of the settings (for example an even filter length raised to
  // an odd one) and, for the dynamic amplification filter, a gain above 5 in its band and the
  // share of each channel's load energy above its cut-off (from 1 %), for the run's notes; empty
  // when it built what was asked and dropped nothing of note.
  std::string FilterNote;
  TDynamicMatrix Data;      // every channel as read; the channels to filter calibrated
  TDynamicMatrix FiltData;  // the same rows, the channels to filter filtered
  // True when a stored file was written (nothing is written for a failure or a binary file).
  bool FileWritten = false;

 protected:
  void CalcSingleFile() override;

 private:
  void CalcBody();
  bool ReadData(std::int32_t& N);
  bool CalibrateChannels(const TDynamicVectorInteger& ReadChannels);
  bool FilterChannels(const TDynamicVectorInteger& ReadChannels, const TDynamicVector& Gain,
                      const TDynamicVector& Phase);
  bool StoreAscii();
  bool StoreKVX();
  void Fail(std::string Text);
  TMainSettings settings_;
};

// The channel number that row i of the read list stands for: the channel table's number when the
// table holds exactly TotalChanNo entries, else i + 1.
TDynamicVectorInteger FilteringReadChannels(const ChannelArray& Channel, std::int32_t TotalChanNo);

// The first Lines lines of a data file (a zip member name allowed), as UTF-8 without their line
// ends. Raises EFileIOError when the file cannot be read.
TDynamicVectorString ReadDataFileHeaderLines(const std::string& FileName, std::size_t Lines,
                                             const TMainSettings& Settings);

// The header lines of a stored ASCII file: an own header ("Marelog 2" / "Marelog 3" on line 1)
// gets "Calibration Function: 1.0*X+0.0" (with IncludeCalib) and "Offset: ..." lines for the
// filtered channels; a foreign header is copied. Returns the offset calibration's error, if any.
std::string RewriteFilteringHeader(TDynamicVectorString& Lines,
                                   const TDynamicVectorInteger& Gauge1ChannelNo,
                                   const TDynamicVectorString& Gauge1CalibFunction,
                                   const TDynamicVector& Offset, bool IncludeCalib,
                                   bool CustomOffset);

// The KVX RangeVolt of a filtered row: max(-min, max) * 32768 / 32767, or 1 for a row of zeros.
double FilteredRangeVolt(const TDynamicVector& Row);
