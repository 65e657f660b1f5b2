/*
 * Builds filled-in inputs for the report tests, so that a test changes just the fields it is
 * about. One function gives the record of one analysed file, the other the project texts of
 * several files. Both go into one report request, where the project text at index f belongs to
 * file f.
 */
#pragma once
// Small records of analysed wave elevation files for the report tests.
#include <string>
#include <vector>

#include "analysis/timeseries/elevation_report_values.h"

namespace marelog::testing {

inline TTimeSeriesAnalysisResultsInputWaveElevationRecord ReportInput(int channels,
                                                                      int dataType = 0) {
  TTimeSeriesAnalysisResultsInputWaveElevationRecord in;
  in.DataType = dataType;
  in.FileName = "/data/flume/run1.dat";
  in.FormatDataFile = "Marelog binary";
  in.SampleFreq = 40;
  in.LengthScale = 1;
  in.Density = 1000;
  in.DoFreqDomainAnalysisElevation = true;
  in.DoTimeDomainAnalysisElevation = true;
  in.Overlap = 0.5;
  in.TaperWidth = 0.1;
  in.RegularAnalysisOrder = 2;
  // The lists grow together, so index c means the same channel in each; c = 0 gives channel 1 with
  // the name WG1.
  for (int c = 0; c < channels; ++c) {
    in.Gauge1ChannelNo.push_back(c + 1);
    in.Gauge1CalibFunction.push_back("0.05*X");
    in.Offset.push_back(0.125);
    in.WaterDepth.push_back(0.6);
    in.ElevationPressure.push_back(0.1);
    ChannelRecord ch;
    ch.ChannelNo = c + 1;
    ch.ChannelName = "WG" + std::to_string(c + 1);
    in.Channel.push_back(ch);
  }
  return in;
}

inline TReportProjectInfo ReportProjectInfo(int files) {
  TReportProjectInfo info;
  for (int f = 0; f < files; ++f) {
    info.Title.push_back("Harbour model " + std::to_string(f + 1));
    info.DrawnBy.push_back("JK" + std::to_string(f + 1));
    info.Date.push_back("2026-12-0" + std::to_string(f + 1));
    info.Remarks.push_back("");
  }
  return info;
}

}  // namespace marelog::testing
