#pragma once
// The pressure to elevation worker: for each selected pressure channel of one data file it reads
// the calibrated series (optionally down-sampled), optionally derives the water depth from the
// mean pressure, converts the series to surface elevation by linear theory and keeps it in single
// precision; with storing on it writes the converted channels as one text file under the
// program's own header.
// Follows the worker protocol of types/worker_thread.h; failures are kept per channel.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "processing/processing_records.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/worker_thread.h"

inline constexpr const char* kPressureReadError = "Error in reading data";
inline constexpr const char* kPressureReadFileError = "Error in reading data from file";
inline constexpr const char* kPressureConversionError = "Error in conversion for channel";
inline constexpr const char* kPressureNoSamples = "no samples read";
inline constexpr const char* kPressureWriteError = "Error writing data to file";
// A channel that converted but is not stored because another channel of the file failed.
inline constexpr const char* kPressureNotStored = "Not stored: another channel of the file failed";

// The decimation step s of the reader (every (s+1)-th sample is kept) so that the kept frequency
// does not exceed the target: 0 without down-sampling or when the target is not below the
// sample frequency.
std::int32_t PressureDecimationStep(bool EnableDownSampling, double SampleFreq,
                                    double DownSamplingFrequency);

// The water depth from the mean pressure: the water column above the transducer plus its
// elevation above the bed.
double AutomaticWaterDepthOf(double MeanPressure, double RhoG, double ElevationPressure);
// "Calculated Water depth is less or equal to zero (h=<depth>m)." with 4 significant digits.
std::string WaterDepthNotPositiveText(double Depth);
// Empty when a transducer ElevationPressure above the bed lies in water of the given depth;
// else the refusal (the depth not positive, the transducer below the bed or above the water).
std::string PressureGeometryProblem(double WaterDepth, double ElevationPressure);

// The header of an elevation file: the program's own header (readable as a data file of its own
// kind) with the test description of the data file's own header (InputHeader, its header lines;
// kept when it is the program's header), SampleFreq and Samples of the stored series, and one
// column section per converted channel: its name and position from the data file's channel
// table, the values calibrated (in metres).
TDynamicVectorString PressureElevationHeader(const TDynamicVectorString& InputHeader,
                                             const std::string& FileName, double SampleFreq,
                                             std::size_t Samples, const ChannelArray& Channel,
                                             const TDynamicVectorInteger& ChannelNos);

class TCalcSingleFileInSeparateThreadConvertPressureToElevation : public TWorkerThread {
 public:
  explicit TCalcSingleFileInSeparateThreadConvertPressureToElevation(
      TMainSettings Settings = MainSettings());
  ~TCalcSingleFileInSeparateThreadConvertPressureToElevation() override;

  // Deep copies of the record's inputs; sizes every per-channel output (the progress the owner
  // reads while the worker runs keeps this size until the worker is freed).
  void PassParametersToThread(const TPressureToElevationResultsInputRecord& InputParams);

  std::string FileName;
  std::string FormatDataFile;
  std::int32_t KVXFormat = 0;
  std::int32_t HeadLineNo = 0;
  bool EnableDownSampling = false;
  double DownSamplingFrequency = 0.0;
  ChannelArray Channel;
  double SampleFreq = 0.0;
  double PresConvDensity = 1000.0;
  double Gravity = GravityAcc.load();  // m/s^2, the program's setting when created
  TDynamicVector ElevationPressure;    // m above the bed, per selected channel
  TDynamicVectorInteger Gauge1ChannelNo;
  TDynamicVectorString Gauge1CalibFunction;  // volts to Pa
  std::int32_t OffsetAdjustment = 0;         // 0 keep, 1 subtract the user's offset
  TDynamicVector Offset;                     // V, per selected channel
  bool AutomaticWaterDepth = false;
  double PresConvCutOffHValue = 10.0;
  bool DoPresConvCutOff = true;
  bool StoreData = false;
  std::string OutFileName;

  // Per selected channel, 0 to 1, while the worker runs. The time-domain term stays 0.
  std::size_t Channels() const { return channels_; }
  double ProgressThisFileRead(std::size_t i) const;
  double ProgressThisFileTimeDomainAnalysis(std::size_t i) const;
  double MeanProgressRead() const;
  double MeanProgressTimeDomainAnalysis() const;

  // Read by the owner once ThreadFinishedCalc is set.
  TDynamicVectorString ErrorStrConversion;  // per channel: empty or the failure's text
  TDynamicVector WaterDepth;                // per channel, given or derived
  TDynamicMatrixSingle EtaArray;            // per channel, m; empty for a failed channel
  bool FileWritten = false;
  // A failure of the whole file (inputs no channel can be converted with), once; the channels'
  // texts stay empty then.
  std::string ErrorStr;
  // What the user must know of converted channels (lines left out above a bound), one line
  // each, "Ch <number>: ...".
  TDynamicVectorString Warnings;

 protected:
  void CalcSingleFile() override;

 private:
  // False when a stop was seen: the body ends.
  bool ConvertChannel(std::size_t i, TDynamicMatrix& Data);
  bool Store();
  TMainSettings settings_;
  std::size_t channels_ = 0;
  std::unique_ptr<std::atomic<double>[]> read_, timeDomain_;
  TDynamicMatrix data_;  // the channel as read, kept from channel to channel and file to file
};
