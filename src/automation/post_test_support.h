#pragma once
// Fixtures of the post-analysis tests: step projects written as the components store them, and
// stub workers that write their outputs and record what they were given.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "automation/post_analysis_project.h"
#include "automation/post_runner.h"
#include "automation/post_workers.h"
#include "testing/test_support.h"
#include "types/extended80.h"
#include "types/processing_streams.h"
#include "types/project_stream.h"
#include "types/timeseries_streams.h"

namespace marelog::testing {

// The type text can be changed to store the same Filtering record under another project type. The
// output name is built from outFolder: "/tmp/a" gives "/tmp/a/original.dat.Filt.dat".
inline void WriteFilteringProject(const std::filesystem::path& file, const std::string& outFolder,
                                  const char* type = "Filtering") {
  TMyFileStream s;
  WriteProjectHeader(s, type, 0, file.string());
  TFilteringResultsInputRecord r;
  r.FileName = "/old/place/original.dat";
  r.StoreData = true;
  r.OutFileName = outFolder + "/original.dat.Filt.dat";
  WriteTFilteringResultsInputArray(s, true, {r});
  WriteFileBytes(file, s.Bytes());
}

// Only the output side of the record is set; its input file name keeps its default.
inline void WritePressureProject(const std::filesystem::path& file, const std::string& outFolder) {
  TMyFileStream s;
  WriteProjectHeader(s, "Convert Pressure to Elevation", 0, file.string());
  TPressureToElevationResultsInputRecord r;
  r.StoreData = true;
  r.OutFileName = outFolder + "/x.Conv";
  WriteTPressureToElevationResultsInputArray(s, true, {r});
  WriteFileBytes(file, s.Bytes());
}

// The record names no output file, only the extension that RunModifySignals appends to the input
// name: "a.dat" with "_m" gives "a.dat_m".
inline void WriteModifyProject(const std::filesystem::path& file, const std::string& extension) {
  TMyFileStream s;
  WriteProjectHeader(s, "Modify Signals", 0, file.string());
  TModifySignalResultsInputRecord r;
  r.DataFileOutExtension = extension;
  WriteTModifySignalResultsInputArray(s, {r});
  WriteFileBytes(file, s.Bytes());
}

inline void WriteElevationProject(const std::filesystem::path& file,
                                  const TTimeSeriesAnalysisResultsInputWaveElevationRecord& r,
                                  std::int32_t dataType = 0, std::size_t records = 1) {
  TMyFileStream s;
  WriteProjectHeader(s, "Time Series Analysis", 0, file.string());
  // The data type stands between the header and the records, so it has to be written here and
  // nowhere else.
  s.WriteInteger(dataType);
  // The array holds copies of the one record r; a count other than 1 makes a project that does not
  // have the single input record a step kind reads.
  WriteTTimeSeriesAnalysisResultsInputWaveElevationArray(
      s, true, TTimeSeriesAnalysisResultsInputWaveElevationArray(records, r));
  WriteFileBytes(file, s.Bytes());
}

// A project header of an old version (8-bit strings), nothing after it.
inline void WriteOldProjectHeader(const std::filesystem::path& file, double version) {
  TMyFileStream s;
  s.WriteAnsiString("Marelog3 Project");
  // The version is stored as an 80-bit extended, so the double is converted first.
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
// result per channel. Every file a worker was given is recorded.
class TStubWorkers : public TPostAnalysisWorkers {
 public:
  // Filled under m_ by RunElevations and Copy, in the order of the calls; the force, run-up,
  // reflection and 3D stubs add nothing.
  std::vector<std::string> Inputs;  // "kind:file"
  // Becomes both the return value of RunElevations and the two success flags of each channel.
  bool ElevationSucceeds = true;
  // Copied into every channel's time domain error text, whatever ElevationSucceeds says.
  std::string ElevationError;
  // When set, the elevation worker waits until Release() (queue tests).
  bool Hold = false;

  // Hold changes under the mutex, so a worker that has just tested it cannot miss the
  // notification. Set Hold before the run starts, or the worker may already have passed its wait.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_);
      Hold = false;
    }
    cv_.notify_all();
  }
  // Gives false after 30 seconds, so a run that never reaches the elevation worker fails the test
  // and does not hang it. held_ is never reset: after the first elevation call this returns true
  // at once.
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(30), [&] { return held_; });
  }

  bool RunElevations(const TTimeSeriesAnalysisResultsInputWaveElevationRecord& In,
                     const TElevationResults& Out) override {
    {
      std::unique_lock<std::mutex> lock(m_);
      Inputs.push_back("elevation:" + In.FileName);
      held_ = true;
      // The test thread and the worker wait on the same condition variable, so both sides use
      // notify_all. The wait below releases the mutex, which lets the test thread go on.
      cv_.notify_all();
      cv_.wait(lock, [&] { return !Hold; });
    }
    if (Out.Irregular) {
      // One result per entry of Gauge1ChannelNo: three channels give three results. Regular and
      // Bichromatic are left untouched.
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
  // Like the four stubs after it, this reports success and leaves the output as the caller passed
  // it.
  bool RunForces(const TTimeSeriesAnalysisResultsInputForceRecord&,
                 TTimeSeriesAnalysisResultsOutputForceArrayCh&) override {
    return true;
  }
  bool RunForceMoment(const TTimeSeriesAnalysisResultsInputForceMomentRecord&,
                      TTimeSeriesAnalysisResultsOutputForceMomentRecord&) override {
    return true;
  }
  bool RunRunUpDown(const TTimeSeriesAnalysisResultsInputRunUpDownRecord&,
                    TTimeSeriesAnalysisResultsOutputRunUpDownArrayCh&) override {
    return true;
  }
  bool RunReflection(const TReflectionAnalysisResultsInputRecord&,
                     const TReflectionResults&) override {
    return true;
  }
  bool Run3DWaveAnalysis(const T3DWaveAnalysisResultsInputRecord&,
                         T3DWaveAnalysisResultsOutputRecord&) override {
    return true;
  }
  bool RunModifySignals(const TModifySignalResultsInputRecord& In, std::string&) override {
    return Copy("modify", In.FileName, In.FileName + In.DataFileOutExtension);
  }
  bool RunFiltering(const TFilteringResultsInputRecord& In, std::string&) override {
    return Copy("filtering", In.FileName, In.OutFileName);
  }
  bool RunPressureToElevation(const TPressureToElevationResultsInputRecord& In,
                              std::string&) override {
    return Copy("pressure", In.FileName, In.OutFileName);
  }

 private:
  // The input is recorded before the file is looked for, so a missing file still shows in Inputs
  // although the call returns false. The output is the input plus a mark: "abc" through filtering
  // becomes "abcfiltering" and a line end, and chained steps add up their marks.
  bool Copy(const std::string& kind, const std::string& from, const std::string& to) {
    {
      std::lock_guard<std::mutex> lock(m_);
      Inputs.push_back(kind + ":" + from);
    }
    // With an error code, a failed lookup counts as a missing file and raises nothing.
    std::error_code ec;
    if (!std::filesystem::exists(from, ec)) return false;
    WriteFileBytes(to, ReadFileBytes(from) + kind + "\n");
    return true;
  }
  std::mutex m_;
  std::condition_variable cv_;
  bool held_ = false;
};

class TStubReports : public TPostReportExporter {
 public:
  std::vector<TPostReportRequest> Requests;
  // Keeps a copy of the request, then writes a file with fixed text, so that a test can see the
  // export on disk as well.
  void SaveReport(const TPostReportRequest& Request) override {
    Requests.push_back(Request);
    WriteFileBytes(Request.ReportExportFileName, "report");
  }
};

}  // namespace marelog::testing
