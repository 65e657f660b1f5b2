/*
 * Builds matching input and output records for force, force-and-moment and run-up analyses, plus
 * the project texts that go with them. Settings and statistics are constants, while the arguments
 * choose how many channels, peaks, samples or waves a record has. A test pairs an input with an
 * output of the same kind, changes single fields where it needs another case, and hands both to
 * the functions that make report values. The expected texts in the tests repeat these constants,
 * so changing a number here changes what they must expect.
 */
#pragma once
// Records of load analyses for the report tests: files with known settings and results.
#include <cmath>
#include <string>

#include "analysis/timeseries/load_report_values.h"

namespace load_report_test {

inline TDynamicMatrix PeakRows(int n, double first, double step) {
  TDynamicMatrix rows;
  for (int j = 0; j < n; ++j) rows.push_back({first + step * j});
  return rows;
}

inline TReportProjectInfo ProjectInfo(int files) {
  TReportProjectInfo info;
  // Every list gets one entry per file, and each text ends in the one-based file number, so a test
  // can see which file's entry was printed.
  for (int k = 0; k < files; ++k) {
    const std::string n = std::to_string(k + 1);
    info.Title.push_back("Title " + n);
    info.DrawnBy.push_back("Drawn " + n);
    // The zero before the number is fixed, so the text has the form of a date for at most nine
    // files.
    info.Date.push_back("2026-12-0" + n);
    // The first file has an empty entry and later ones a filled one, so both cases occur as soon
    // as there are two files.
    info.DateAcq.push_back(k == 0 ? "" : "2026-11-0" + n);
    info.Remarks.push_back("Remarks " + n);
  }
  return info;
}

// A force file of `channels` channels, analysed without band-pass filtering or correction.
inline TTimeSeriesAnalysisResultsInputForceRecord ForceInput(int channels) {
  TTimeSeriesAnalysisResultsInputForceRecord in;
  in.FileName = "/lab/tests/force.dat";
  in.FormatDataFile = "ASCII";
  in.HeadLineNo = 5;
  in.PointsToSkipStart = 100;
  in.PointsToSkipEnd = 50;
  in.SampleFreq = 100.0;
  in.LengthScale = 1.0;
  // The five lists grow together and stay equally long, one entry per channel. Channel numbers
  // count from one.
  for (int c = 0; c < channels; ++c) {
    in.Gauge1ChannelNo.push_back(c + 1);
    in.Gauge1CalibFunction.push_back("0.0125*X");
    in.Offset.push_back(0.0);
    in.MinForceThreshold.push_back(0.0);
    in.MaxForceThreshold.push_back(0.0);
  }
  return in;
}

inline TTimeSeriesAnalysisResultsOutputForceRecord ForceOutput(int minPeaks, int maxPeaks) {
  TTimeSeriesAnalysisResultsOutputForceRecord o;
  o.SuccesfullTimeDomain = true;
  o.MinForceFilterConst = 3;
  o.MaxForceFilterConst = 4;
  // The counts and the row lists come from the same arguments and must agree. The counts also
  // decide whether the report shows a percentage force or "Not enough data".
  o.NumOfMinPeaks = minPeaks;
  o.NumOfMaxPeaks = maxPeaks;
  o.MinForceArray = PeakRows(minPeaks, -1.0, -0.5);
  o.MaxForceArray = PeakRows(maxPeaks, 1.0, 0.5);
  o.FTimeAve = 0.25;
  // Each minimum differs from its maximum in size as well as sign, so swapped columns would show
  // up in a test. The values are multiples of 1/8, which a double holds exactly.
  o.FMin = -12.5;
  o.FMax = 13.25;
  o.FMinAve = -2.5;
  o.FMaxAve = 2.75;
  o.FMinRMS = 3.125;
  o.FMaxRMS = 3.5;
  o.F1_3Min = -4;
  o.F1_3Max = 4.5;
  o.F1_10Min = -5;
  o.F1_10Max = 5.5;
  o.F1_20Min = -6;
  o.F1_20Max = 6.5;
  o.F1_50Min = -7;
  o.F1_50Max = 7.5;
  o.F1_100Min = -8;
  o.F1_100Max = 8.5;
  o.F1_250Min = -9;
  o.F1_250Max = 9.5;
  o.F01pMin = -11;
  o.F01pMax = 11.5;
  o.F1pMin = -10.5;
  o.F1pMax = 10.75;
  o.F2pMin = -10;
  o.F2pMax = 10.25;
  o.F10pMin = -3;
  o.F10pMax = 3.75;
  return o;
}

// A force-and-moment file with `samples` samples of a force F = 10 sin and a moment M = 2 F + 1.
inline TTimeSeriesAnalysisResultsInputForceMomentRecord ForceMomentInput() {
  TTimeSeriesAnalysisResultsInputForceMomentRecord in;
  in.FileName = "/lab/tests/moment.dat";
  in.FormatDataFile = "BinaerGWK16Bit";
  in.PointsToSkipStart = 0;
  in.PointsToSkipEnd = 0;
  in.SampleFreq = 100.0;
  in.LengthScale = 1.0;
  // Two channels with different calibrations and positions, so the report's paired texts show
  // whether their order is kept.
  in.Gauge1ChannelNoForcesAndMoments = 1;
  in.Gauge2ChannelNoForcesAndMoments = 2;
  in.Gauge1CalibFunctionForcesAndMoments = "0.5*X";
  in.Gauge2CalibFunctionForcesAndMoments = "0.25*X";
  in.Pos1 = 0.1;
  in.Pos2 = 0.3;
  in.PosResults = 0.0;
  return in;
}

inline TTimeSeriesAnalysisResultsOutputForceMomentRecord ForceMomentOutput(int samples, int peaks) {
  TTimeSeriesAnalysisResultsOutputForceMomentRecord o;
  o.SuccesfullTimeDomain = true;
  o.MinForceFilterConst = 3;
  o.MaxForceFilterConst = 4;
  o.NumOfMinPeaksForces = o.NumOfMaxPeaksForces = peaks;
  o.NumOfMinPeaksMoments = o.NumOfMaxPeaksMoments = peaks;
  o.MinForceArray = PeakRows(peaks, -1.0, -0.01);
  o.MaxForceArray = PeakRows(peaks, 1.0, 0.01);
  o.MinMomentArray = PeakRows(peaks, -2.0, -0.02);
  o.MaxMomentArray = PeakRows(peaks, 2.0, 0.02);
  for (int s = 0; s < samples; ++s) {
    // The first sample is f = 0 and so a moment of 1. The argument grows by 0.01 per sample, so
    // short series stay far below the amplitude of 10.
    const float f = static_cast<float>(10.0 * std::sin(0.01 * s));
    o.TimeSeriesForceArray.push_back(f);
    o.TimeSeriesMomentArray.push_back(2.0f * f + 1.0f);
  }
  o.FTimeAve = 0.5;
  // The limits are those of the full sine, whatever number of samples was asked for. The moment
  // limits follow from them: 2 * -10 + 1 = -19 and 2 * 10 + 1 = 21.
  o.FMin = -10;
  o.FMax = 10;
  o.MTimeAve = 1.5;
  o.MMin = -19;
  o.MMax = 21;
  return o;
}

inline TTimeSeriesAnalysisResultsInputRunUpDownRecord RunUpInput(int channels) {
  TTimeSeriesAnalysisResultsInputRunUpDownRecord in;
  in.FileName = "/lab/tests/runup.dat";
  in.FormatDataFile = "ASCII";
  in.HeadLineNo = 2;
  in.SampleFreq = 50.0;
  in.LengthScale = 1.0;
  for (int c = 0; c < channels; ++c) {
    in.Gauge1ChannelNo.push_back(c + 1);
    in.Gauge1CalibFunction.push_back("0.0125*X");
    in.Offset.push_back(0.0);
  }
  return in;
}

inline TTimeSeriesAnalysisResultsOutputRunUpDownRecord RunUpOutput(int waves) {
  TTimeSeriesAnalysisResultsOutputRunUpDownRecord o;
  o.SuccesfullTimeDomain = true;
  o.FilterConstRunUpDown = 7;
  // The number of waves decides which exceedance values the report shows: the tests expect the 1%
  // value with 101 waves and "Not enough data" with 5.
  o.NumOfWaves = waves;
  o.LineRunUpArray = PeakRows(waves, 0.01, 0.001);
  o.LineRunDownArray = PeakRows(waves, 0.005, 0.0005);
  // All twelve levels differ, so a row or column mixed up in the report cannot go unnoticed.
  o.RuAve = 0.05;
  o.RuMax = 0.125;
  o.Ru1percent = 0.11;
  o.Ru2percent = 0.1;
  o.Ru10percent = 0.08;
  o.Rus = 0.075;
  o.RdAve = 0.02;
  o.RdMax = 0.0625;
  o.Rd1percent = 0.06;
  o.Rd2percent = 0.055;
  o.Rd10percent = 0.04;
  o.Rds = 0.035;
  return o;
}

}  // namespace load_report_test
