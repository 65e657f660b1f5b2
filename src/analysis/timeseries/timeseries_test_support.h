#pragma once
// Fixtures of the time series run tests: a model over small files on disk, and stub workers
// whose finishing the test controls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/timeseries/elevation_test_support.h"
#include "analysis/timeseries/timeseries_driver.h"
#include "analysis/timeseries/timeseries_run_model.h"
#include "testing/scripted_prompt.h"

namespace marelog::testing {

// A model of Files elevation files (binary format, channels 1..Channels), every per-file input
// set as the checks leave them: one value per channel.
inline TTimeSeriesRunModel MakeElevationModel(const TTempFolder& Folder, int Files,
                                              int Channels = 2) {
  TTimeSeriesRunModel m;
  auto& in = m.Inputs;
  in.NoDataFiles = Files;
  for (int f = 0; f < Files; ++f) {
    const std::string name = Folder.File("file" + std::to_string(f) + ".bin");
    std::ofstream(name, std::ios::binary) << "data of file " << f;
    in.Files.push_back(name);
    TDataFileTestParameters P;
    P.FileName = name;
    P.FormatDataFile = "Binary";
    P.TotalChanNo = Channels;
    P.TestSpecPar.WaterDepth = 1.0;
    for (int c = 1; c <= Channels; ++c) {
      ChannelRecord ch;
      ch.ChannelNo = c;
      ch.ChannelName = "Gauge " + std::to_string(c);
      P.Channel.push_back(ch);
    }
    in.FilesTestParameters.push_back(P);
    TDynamicVectorInteger chans;
    for (int c = 1; c <= Channels; ++c) chans.push_back(c);
    in.Gauge1ChannelNo.push_back(chans);
    in.Gauge1CalibFunction.push_back(TDynamicVectorString(Channels, "1.0*X"));
    in.Offset.push_back(TDynamicVector(Channels, 0.0));
    in.WaterDepth.push_back(TDynamicVector(Channels, 1.0));
    in.ElevationPressure.push_back(TDynamicVector(Channels, 0.0));
    in.SeaBedSlope.push_back(TDynamicVector(Channels, 0.0));
    in.MinForceThreshold.push_back(TDynamicVector(Channels, 0.0));
    in.MaxForceThreshold.push_back(TDynamicVector(Channels, 0.0));
  }
  const std::size_t n = static_cast<std::size_t>(Files);
  in.HeadLineNo.assign(n, 0);
  in.SampleFreq.assign(n, 100.0);
  in.LengthScale.assign(n, 1.0);
  in.PointsToSkipStart.assign(n, 0);
  in.PointsToSkipEnd.assign(n, 0);
  in.WavePeriod1.assign(n, 0.0);
  in.WavePeriod2.assign(n, 0.0);
  in.EigenFreq.assign(n, 0.0);
  in.DampingRatio.assign(n, 0.0);
  in.Gauge1ChannelNoForcesAndMoments.assign(n, 1);
  in.Gauge2ChannelNoForcesAndMoments.assign(n, 2);
  in.Gauge1CalibFunctionForcesAndMoments.assign(n, "1.0*X");
  in.Gauge2CalibFunctionForcesAndMoments.assign(n, "1.0*X");
  in.Offset1ForcesAndMoments.assign(n, 0.0);
  in.Offset2ForcesAndMoments.assign(n, 0.0);
  in.MinForceThresholdForcesAndMoments.assign(n, 0.0);
  in.MaxForceThresholdForcesAndMoments.assign(n, 0.0);
  in.MinMomentThresholdForcesAndMoments.assign(n, 0.0);
  in.MaxMomentThresholdForcesAndMoments.assign(n, 0.0);
  m.Choices.EditDataFiles = Files == 1 ? in.Files[0] : std::to_string(Files) + " files selected";
  return m;
}

// Gives a file a new last-write time (and new contents of another size).
inline void TouchFile(const std::string& Name) {
  std::ofstream(Name, std::ios::binary | std::ios::app) << " touched";
  const auto t = std::filesystem::last_write_time(Name);
  std::filesystem::last_write_time(Name, t + std::chrono::seconds(5));
}

// What the stub workers of a run did, and what the test lets them do.
struct TStubLog {
  std::vector<int> Started;   // files in start order
  std::set<int> Finished;     // files the test lets finish
  std::set<int> GivenUp;      // files told to stop
  std::set<int> ThrowOnPick;  // files whose pick raises
  std::vector<int> Picked;    // files picked, in order
};

// A stub worker: finishes when the test says so; its results carry the file number in Hm0 and
// Hs of every channel (irregular waves).
class TStubJob final : public TTimeSeriesFileJob {
 public:
  explicit TStubJob(TStubLog& Log) : log_(Log) {}
  void Start(const TTimeSeriesRunModel&, std::int32_t FileNo) override {
    file_ = FileNo;
    log_.Started.push_back(FileNo);
  }
  bool Finished() const override { return log_.Finished.count(file_) > 0; }
  void PickResults(TTimeSeriesRunModel& Model, std::int32_t FileNo) override {
    if (log_.ThrowOnPick.count(FileNo)) throw std::runtime_error("pick failed");
    log_.Picked.push_back(FileNo);
    const auto& rec = Model.Results.TimeSeriesAnalysisResultsInputWaveElevationArray.at(FileNo);
    TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh out(rec.Gauge1ChannelNo.size());
    for (auto& r : out) {
      r.SuccesfullFreqDomain = r.SuccesfullTimeDomain = true;
      r.Hm0 = r.Statistics.Hs = 100.0 + FileNo;
      r.WaterDepth = 1.0;
    }
    Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray.at(FileNo) = out;
  }
  void Release() override {}
  void GiveUp() override { log_.GivenUp.insert(file_); }
  std::string Job() const override { return "Ch 1/2: Reading Data"; }
  double Progress(const TTimeSeriesRunModel&) const override { return 0.5; }

 private:
  TStubLog& log_;
  int file_ = -1;
};

inline TTimeSeriesRunEnvironment StubEnvironment(TStubLog& Log, int Processors) {
  TTimeSeriesRunEnvironment env;
  env.NumberOfProcessors = Processors;
  env.MakeJob = [&Log](const TTimeSeriesRunModel&, std::int32_t) {
    return std::make_unique<TStubJob>(Log);
  };
  return env;
}

// Runs the driver until it ends (at most Ticks cycles); true when it ended.
inline bool RunToEnd(TTimeSeriesDriver& Driver, int Ticks = 10) {
  for (int i = 0; i < Ticks; ++i)
    if (Driver.Tick()) return true;
  return false;
}

}  // namespace marelog::testing
