#pragma once
// Fixtures of the post-analysis tests: step projects written as the components store them, and
// stub workers that write their outputs and record what they were given.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "analysis/directional/directional_post_steps.h"
#include "analysis/reflection/reflection_post_steps.h"
#include "analysis/timeseries/timeseries_post_steps.h"
#include "analysis/timeseries/timeseries_streams.h"
#include "automation/post_analysis_project.h"
#include "automation/post_runner.h"
#include "automation/post_step_kinds.h"
#include "datafiles/file_recognition.h"
#include "processing/processing_post_steps.h"
#include "processing/processing_streams.h"
#include "testing/test_support.h"
#include "types/extended80.h"
#include "types/main_settings.h"
#include "types/project_stream.h"

namespace marelog::testing {

// A Filtering project of one record under the component name Type, as the component saves it.
inline void WriteFilteringProject(const std::filesystem::path& file,
                                  const TFilteringResultsInputRecord& r,
                                  const char* type = "Filtering") {
  TMyFileStream s;
  WriteProjectHeader(s, type, 0, file.string());
  WriteTFilteringResultsInputArray(s, true, {r});
  WriteFileBytes(file, s.Bytes());
}

inline void WriteFilteringProject(const std::filesystem::path& file, const std::string& outFolder,
                                  const char* type = "Filtering") {
  TFilteringResultsInputRecord r;
  r.FileName = "/old/place/original.dat";
  r.StoreData = true;
  r.OutFileName = outFolder + "/original.dat.Filt.dat";
  WriteFilteringProject(file, r, type);
}

// The record of a real filtering step: a moving average of Length samples in the time domain
// on channel Channel (calibration X, no offset) of an ASCII file of Columns columns sampled at
// Rate, stored into OutFile.
inline TFilteringResultsInputRecord MovingAverageRecord(std::int32_t columns, double rate,
                                                        std::int32_t channel, std::int32_t length,
                                                        const std::string& outFile) {
  TFilteringResultsInputRecord r;
  r.FormatDataFile = "ASCII";
  r.TotalChanNo = columns;
  r.SampleFreq = rate;
  r.FilterType = 0;   // moving average
  r.ApplyMethod = 1;  // in the time domain
  r.FilterLength = length;
  r.LowerBound = -1.0;
  r.UpperBound = 1e99;
  r.Gauge1ChannelNo = {channel};
  r.Gauge1CalibFunction = {"X"};
  r.Offset = {0.0};
  r.StoreData = true;
  r.OutFileName = outFile;
  return r;
}

inline void WritePressureProject(const std::filesystem::path& file, const std::string& outFolder) {
  TMyFileStream s;
  WriteProjectHeader(s, "Convert Pressure to Elevation", 0, file.string());
  TPressureToElevationResultsInputRecord r;
  r.StoreData = true;
  r.OutFileName = outFolder + "/x.Conv";
  WriteTPressureToElevationResultsInputArray(s, true, {r});
  WriteFileBytes(file, s.Bytes());
}

// The record of a Modify Signals step made on DataFile as the data file readers describe it
// (format, header lines, channel table, rate): Function of the channels Channels, calibration X,
// no offset, written to the data file's name followed by Extension.
inline TModifySignalResultsInputRecord ModifyRecordFor(const std::string& DataFile,
                                                       const TDynamicVectorInteger& Channels,
                                                       const std::string& Function,
                                                       const std::string& Extension) {
  TDataFileTestParameters p;
  FindFileFormat(DataFile, p, MainSettings());
  TModifySignalResultsInputRecord r;
  r.FileName = std::filesystem::path(DataFile).filename().string();
  r.DataFileOutExtension = Extension;
  r.FormatDataFile = p.FormatDataFile;
  r.HeadLineNo = p.HeadLineNo;
  r.Channel = p.Channel;
  r.Gauge1ChannelNo = Channels;
  r.Gauge1CalibFunction.assign(Channels.size(), "X");
  r.Offset.assign(Channels.size(), 0.0);
  r.SampleFreq = p.SampleFreq;
  r.ModificationFunction = Function;
  return r;
}

// The bytes of a Modify Signals step project of one record, stored under the name Name.
inline std::string ModifyProjectBytes(const TModifySignalResultsInputRecord& r,
                                      const std::string& Name) {
  TMyFileStream s;
  WriteProjectHeader(s, "Modify Signals", 0, Name);
  WriteTModifySignalResultsInputArray(s, {r});
  return s.Bytes();
}

inline void WriteModifyProject(const std::filesystem::path& file, const std::string& extension) {
  TMyFileStream s;
  WriteProjectHeader(s, "Modify Signals", 0, file.string());
  TModifySignalResultsInputRecord r;
  r.DataFileOutExtension = extension;
  WriteTModifySignalResultsInputArray(s, {r});
  WriteFileBytes(file, s.Bytes());
}

// A wave elevation record of one gauge at 100 Hz, made on a data file elsewhere.
inline TTimeSeriesAnalysisResultsInputWaveElevationRecord OneGaugeElevation() {
  TTimeSeriesAnalysisResultsInputWaveElevationRecord r;
  r.FileName = "/old/place/original.dat";
  r.SampleFreq = 100.0;
  r.LengthScale = 1.0;
  r.Gauge1ChannelNo = {1};
  return r;
}

inline void WriteElevationProject(const std::filesystem::path& file,
                                  const TTimeSeriesAnalysisResultsInputWaveElevationRecord& r,
                                  std::int32_t dataType = 0, std::size_t records = 1) {
  TMyFileStream s;
  WriteProjectHeader(s, "Time Series Analysis", 0, file.string());
  s.WriteInteger(dataType);
  WriteTTimeSeriesAnalysisResultsInputWaveElevationArray(
      s, true, TTimeSeriesAnalysisResultsInputWaveElevationArray(records, r));
  WriteFileBytes(file, s.Bytes());
}

// A project header of an old version (8-bit strings), nothing after it.
inline void WriteOldProjectHeader(const std::filesystem::path& file, double version) {
  TMyFileStream s;
  s.WriteAnsiString("Marelog3 Project");
  s.WriteExtended80(DoubleToExtended80(version));
  s.WriteAnsiString("Time Series Analysis");
  s.WriteInteger(0);
  s.WriteAnsiString(file.string());
  s.WriteInteger(0);
  WriteFileBytes(file, s.Bytes());
}

inline TDataAcqPostAnalysisOptions Step(const std::filesystem::path& project, std::int32_t type,
                                        std::int32_t input = 0) {
  TDataAcqPostAnalysisOptions s = NewPostAnalysisStep(project.string(), type);
  s.InputFileIndex = input;
  return s;
}

// Stub workers: data-file steps copy their input with a mark, analyses give one successful
// result per channel. Every file a worker was given is recorded. StubStepKinds makes the step
// table of them.
class TStubWorkers {
 public:
  virtual ~TStubWorkers() = default;
  std::vector<std::string> Inputs;  // "kind:file"
  bool ElevationSucceeds = true;
  std::string ElevationError;
  // When set, the elevation worker waits until Release() (queue tests).
  bool Hold = false;

  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_);
      Hold = false;
    }
    cv_.notify_all();
  }
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, marelog::testing::kWaitLimit, [&] { return held_; });
  }

  virtual bool RunElevations(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
                             const TElevationResults& Out) {
    {
      std::unique_lock<std::mutex> lock(m_);
      Inputs.push_back("elevation:" + In.FileName);
      held_ = true;
      cv_.notify_all();
      if (!cv_.wait_for(lock, marelog::testing::kWaitLimit, [&] { return !Hold; }))
        ADD_FAILURE() << "the held elevation worker was never released";
    }
    if (Out.Irregular) {
      Out.Irregular->assign(In.Gauge1ChannelNo.size(), {});
      for (auto& r : *Out.Irregular) {
        r.SuccesfullFreqDomain = r.SuccesfullTimeDomain = ElevationSucceeds;
        r.DataNoInFFTBlock = 4;
        r.SpectraArray = {1.0, 2.0};
        r.Hm0 = 0.1;
        r.ErrorStrTimeDomain = ElevationError;
      }
    }
    return ElevationSucceeds;
  }
  virtual bool RunForces(const TTimeSeriesAnalysisResultsInputForceRecord&,
                         TTimeSeriesAnalysisResultsOutputForceArrayCh&) {
    return true;
  }
  virtual bool RunForceMoment(const TTimeSeriesAnalysisResultsInputForceMomentRecord&,
                              TTimeSeriesAnalysisResultsOutputForceMomentRecord&) {
    return true;
  }
  virtual bool RunRunUpDown(const TTimeSeriesAnalysisResultsInputRunUpDownRecord&,
                            TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh&) {
    return true;
  }
  virtual bool RunReflection(const TReflectionAnalysisResultsInputRecord&,
                             const TReflectionResults&) {
    return true;
  }
  virtual bool Run3DWaveAnalysis(const T3DWaveAnalysisResultsInputRecord&,
                                 T3DWaveAnalysisResultsOutputRecord&) {
    return true;
  }
  virtual bool RunModifySignals(const TModifySignalResultsInputRecord& In, std::string&) {
    return Copy("modify", In.FileName, In.FileName + In.DataFileOutExtension);
  }
  virtual bool RunFiltering(const TFilteringResultsInputRecord& In, std::string&) {
    return Copy("filtering", In.FileName, In.OutFileName);
  }
  virtual bool RunPressureToElevation(const TPressureToElevationResultsInputRecord& In,
                                      std::string&) {
    return Copy("pressure", In.FileName, In.OutFileName);
  }

 private:
  bool Copy(const std::string& kind, const std::string& from, const std::string& to) {
    {
      std::lock_guard<std::mutex> lock(m_);
      Inputs.push_back(kind + ":" + from);
    }
    std::error_code ec;
    if (!std::filesystem::exists(from, ec)) return false;
    WriteFileBytes(to, ReadFileBytes(from) + kind + "\n");
    return true;
  }
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
};

// The step table of the program's kinds, each calling the stub worker of its kind (Workers must
// outlive the table).
inline TPostStepKinds StubStepKinds(TStubWorkers& Workers) {
  TPostStepKinds kinds;
  TStubWorkers* w = &Workers;
  kinds.Add(ElevationStepKind(
      [w](const auto& In, const TElevationResults& Out) { return w->RunElevations(In, Out); }));
  kinds.Add(ForceStepKind([w](const auto& In, auto& Out) { return w->RunForces(In, Out); }));
  kinds.Add(
      ForceMomentStepKind([w](const auto& In, auto& Out) { return w->RunForceMoment(In, Out); }));
  kinds.Add(RunUpDownStepKind([w](const auto& In, auto& Out) { return w->RunRunUpDown(In, Out); }));
  kinds.Add(ReflectionStepKind(
      [w](const auto& In, const TReflectionResults& Out) { return w->RunReflection(In, Out); }));
  kinds.Add(WaveAnalysis3DStepKind(
      [w](const auto& In, auto& Out) { return w->Run3DWaveAnalysis(In, Out); }));
  kinds.Add(ModifySignalsStepKind(
      [w](const auto& In, std::string& Warnings) { return w->RunModifySignals(In, Warnings); }));
  kinds.Add(FilteringStepKind(
      [w](const auto& In, std::string& Warnings) { return w->RunFiltering(In, Warnings); }));
  kinds.Add(PressureToElevationStepKind([w](const auto& In, std::string& Warnings) {
    return w->RunPressureToElevation(In, Warnings);
  }));
  return kinds;
}

// Records each request (its records are lent only while the report is made: the data file of a
// time series step's input record is kept instead) and writes a stand-in report file.
class TStubReports : public TPostReportExporter {
 public:
  std::vector<TPostReportRequest> Requests;
  std::vector<std::string> ElevationInputs;
  void SaveReport(const TPostReportRequest& Request) override {
    Requests.push_back(Request);
    Requests.back().Records = nullptr;
    if (const auto* ts = dynamic_cast<const TTimeSeriesPostRecords*>(Request.Records))
      if (!ts->TimeSeriesAnalysisResultsInputWaveElevationArray.empty())
        ElevationInputs.push_back(ts->TimeSeriesAnalysisResultsInputWaveElevationArray[0].FileName);
    WriteFileBytes(Request.ReportExportFileName, "report");
  }
};

}  // namespace marelog::testing
