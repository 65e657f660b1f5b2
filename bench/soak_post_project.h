#pragma once
// The post-analysis project of the continuous soak (measure_continuous_growth) and of the trim
// measurement (measure_heap_trim): Filtering (a moving average of 5 samples on every channel of
// the stored file) and a Time Series Analysis of wave elevations on the filtered file's first
// channel with its frequency-domain table and a PDF report.
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/timeseries/timeseries_streams.h"
#include "automation/post_analysis_project.h"
#include "processing/processing_streams.h"
#include "types/project_stream.h"

inline void WriteSoakBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The step projects and the post-analysis project, made for the files the series stores:
// Format, Columns channels at Rate Hz, no header, no time column.
inline std::string WriteSoakPostProjects(const std::filesystem::path& dir,
                                         const std::string& format, int columns, double rate) {
  const std::filesystem::path out = dir / "analysed";
  std::filesystem::create_directories(out);
  TFilteringResultsInputRecord f;
  f.FileName = "/made/on/run.dat";
  f.FormatDataFile = format;
  f.TotalChanNo = columns;
  f.SampleFreq = rate;
  f.FilterType = 0;   // moving average
  f.ApplyMethod = 1;  // in the time domain
  f.FilterLength = 5;
  f.LowerBound = -1.0;
  f.UpperBound = 1e99;
  for (int c = 1; c <= columns; ++c) {
    f.Gauge1ChannelNo.push_back(c);
    f.Gauge1CalibFunction.push_back("X");
    f.Offset.push_back(0.0);
  }
  f.StoreData = true;
  f.OutFileName = (out / "run.dat.Filt.dat").string();
  {
    TMyFileStream s;
    WriteProjectHeader(s, "Filtering", 0, (dir / "filter.MGP").string());
    WriteTFilteringResultsInputArray(s, true, {f});
    WriteSoakBytes(dir / "filter.MGP", s.Bytes());
  }
  TTimeSeriesAnalysisResultsInputWaveElevationRecord e;
  e.DataType = 0;
  e.WaveType = 0;
  e.DoFreqDomainAnalysisElevation = true;
  e.DoTimeDomainAnalysisElevation = true;
  e.FileName = f.OutFileName;
  e.FormatDataFile = format;
  e.HeadLineNo = 0;
  e.LengthScale = 1.0;
  e.SampleFreq = rate;
  e.Density = 1000.0;
  e.Gauge1ChannelNo = {1};
  e.Gauge1CalibFunction = {"X"};
  e.WaterDepth = {1.0};
  e.ElevationPressure = {0.0};
  e.Offset = {0.0};
  e.AutomaticDataNoInFFTBlock = true;
  e.DataNoInFFTBlock = 1024;
  e.Overlap = 0.5;
  e.TaperWidth = 0.1;
  e.AutomaticFilterConstElevation = true;
  e.AutomaticGFWindowSize = true;
  e.AutomaticHilbertFilterLength = true;
  e.RegularAnalysisOrder = 5;
  {
    TMyFileStream s;
    WriteProjectHeader(s, "Time Series Analysis", 0, (dir / "ts.MGP").string());
    s.WriteInteger(0);  // wave elevations
    WriteTTimeSeriesAnalysisResultsInputWaveElevationArray(s, true, {e});
    WriteSoakBytes(dir / "ts.MGP", s.Bytes());
  }
  TDataAcqPostAnalysisOptions filter =
      NewPostAnalysisStep((dir / "filter.MGP").string(), post_step::kFiltering);
  TDataAcqPostAnalysisOptions ts =
      NewPostAnalysisStep((dir / "ts.MGP").string(), post_step::kElevationIrregular);
  ts.InputFileIndex = 1;  // the filtered file
  ts.ExportFreqDomain1 = true;
  ts.ExportFreqDomainFileName1 = "[FILENAME].fd.txt";
  ts.ExportReport = true;
  ts.ExportReportFormat = 1;  // PDF
  ts.ExportReportFileNameExtension = ".PDF";
  const std::string project = (dir / "growth.MGP").string();
  SavePostAnalysisProject(project, 0, {filter, ts});
  return project;
}
