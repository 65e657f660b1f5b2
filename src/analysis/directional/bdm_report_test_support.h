/*
 * Fills the input, output and project records with fixed values when TTwoFiles is constructed; no
 * analysis runs. The records are parallel: element i of In, of Out and of the title, drawn-by,
 * date and remarks lists belongs to the same file. The numbers are chosen by hand but depend on
 * each other in places, so a change to one, such as the block length or the direction count, may
 * need a change to others.
 */
#pragma once
// Two analysed files for the BDM report tests: file 0 an ASCII file, down-sampled, band-pass
// filtered, with eta, u and pd gauges and a successful BDM result whose spectra peak at bin 4;
// file 1 a KVX file whose BDM analysis failed (reliability 3).
#include <cmath>

#include "analysis/directional/directional_records.h"
#include "presentation/report_pages.h"

namespace bdm_report_test {

inline WaveGaugeRecord Gauge(int ch, int type, double x, double y, double z, const char* calib) {
  return {ch, type, x, y, z, calib};
}

struct TTwoFiles {
  T3DWaveAnalysisResultsInputArray In;
  T3DWaveAnalysisResultsOutputArray Out;
  TReportProjectInfo Info;
  TTwoFiles() {
    T3DWaveAnalysisResultsInputRecord a;
    a.FileName = "/lab/basin/run07.dat";
    a.FormatDataFile = "ASCII";
    a.HeadLineNo = 5;
    // The input holds -1 and the output record 250 for the same field, so a printed value tells
    // which of the two records it was read from.
    a.PointsToSkipStart = -1;
    a.PointsToSkipEnd = 0;
    a.EnableDownSampling = true;
    a.DownSamplingFrequency = 40;
    a.SampleFreq = 100;
    a.WaterDepth = 0.5;
    a.LengthScale = 1;
    a.WaveGaugeSetup = {Gauge(2, 0, 0, 0, 0, "1.0*X"),
                        Gauge(3, 2, 0.5, 1e-5, 0.35, "(2.5*X)/sqrt(25)"),
                        Gauge(4, 1, -1.25, 2, 0.2, "0.98*X")};
    a.DoBandPassFilt = true;
    a.Overlap = 0.2;
    a.TaperWidth = 0.1;
    a.BDMDirNo = 36;
    a.BDM_u_init = 0.01;
    a.Weight = 0;
    a.System = 3;
    T3DWaveAnalysisResultsOutputRecord o;
    o.SuccesfullBDM = true;
    // BDMReportText prints the result table up to a reliability of 2, so 1 still takes that
    // branch.
    o.ReliabillityBDM = 1;
    o.PointsToSkipStart = 250;
    o.PointsToSkipEnd = 0;
    o.CutOffLowBound = 0.05;
    o.CutOffTopBound = 1.25;
    o.DataNoInFFTBlock = 256;
    o.SubSeriesNo = 12;
    // Half of the FFT block of 256 set above; every per-bin array of this record has this length.
    const int bins = 128;
    o.SeriesIncidentSpectraBDMArray.assign(bins, 0.0f);
    o.SeriesReflectedSpectraBDMArray.assign(bins, 0.0f);
    // The factor e falls off on both sides of bin 4: 1/3 at bin 2, 1 at bin 4, 1/4 at bin 7. Bins
    // outside 2 to 7 stay 0. Reflected over incident energy is 0.25 in each filled bin, and its
    // root is the coefficient 0.5.
    for (int n = 2; n <= 7; ++n) {
      const float e = static_cast<float>(1.0 / (1 + std::abs(n - 4)));
      o.SeriesIncidentSpectraBDMArray[n] = 0.01f * e;
      o.SeriesReflectedSpectraBDMArray[n] = 0.0025f * e;  // coefficient 0.5
    }
    // The list holds pointers, so assign changes the record's own arrays. Bins without energy get
    // 30 as well.
    for (auto* v :
         {&o.SeriesMainDirectionIncidentLevel1BDMArray,
          &o.SeriesMainDirectionIncidentLevel2BDMArray,
          &o.SeriesMainDirectionReflectedLevel1BDMArray,
          &o.SeriesMainDirectionReflectedLevel2BDMArray, &o.SeriesSpreadingIncidentLevel1BDMArray,
          &o.SeriesSpreadingIncidentLevel2BDMArray, &o.SeriesSpreadingIncidentLevel3BDMArray,
          &o.SeriesSpreadingReflectedLevel1BDMArray, &o.SeriesSpreadingReflectedLevel2BDMArray,
          &o.SeriesSpreadingReflectedLevel3BDMArray})
      v->assign(bins, 30.0f);
    // The 36 columns must equal BDMDirNo of the input record; at 10 degrees a column, index 3 is
    // 30 degrees.
    o.Series3DSpectraBDMArray.assign(bins, TDynamicVectorSingle(36, 0.0f));
    o.Series3DSpectraBDMArray[4][3] = 1.0f;  // the peak: 30 degrees at bin 4
    o.Series3DSpectraBDMArray[4][4] = 0.5f;
    o.Series3DSpectraBDMArray[5][3] = 0.004f;  // below 0.5 % of the peak: no cell
    // Agrees with the two wave heights below, 0.02894 / 0.1234 = 0.2345, and not with the 0.5 of
    // the single bins.
    o.BDM_TotalReflectionCoef = 0.2345;
    o.BDM_Hm0_I = 0.1234;
    o.BDM_Hm0_R = 0.02894;
    // The period of bin 4 at the down-sampled rate: 256 / (40 * 4) = 1.6 s.
    o.BDM_Tp_I = o.BDM_Tp_R = 1.6;
    o.BDM_T_10_I = 1.4567;
    o.BDM_T_10_R = 1.5;
    o.BDM_T01_I = 1.25;
    o.BDM_T01_R = 1.2;
    o.BDM_T02_I = 1.2;
    o.BDM_T02_R = 1.1;
    o.BDM_SpectrumWidth4_I = 0.6;
    o.BDM_SpectrumWidth4_R = 0.55;
    o.BDM_SpectrumWidth2_I = 0.4;
    o.BDM_SpectrumWidth2_R = 0.45;
    o.BDM_teta_I1 = 185.4;
    o.BDM_teta_R1 = 12.345;
    o.BDM_teta_I2 = 90;
    o.BDM_teta_R2 = 0;
    o.BDM_sigma_I1 = 20;
    o.BDM_sigma_R1 = 25;
    o.BDM_sigma_I2 = 21.5;
    o.BDM_sigma_R2 = 26;
    o.BDM_sigma_I3 = 23.456;
    o.BDM_SI3 = 4.5;
    o.BDM_sigma_R3 = 30;
    o.BDM_SR3 = 2.25;

    T3DWaveAnalysisResultsInputRecord b;
    b.FileName = "/lab/basin/run08.kvx";
    b.FormatDataFile = "KVX";
    b.SampleFreq = 20;
    b.WaterDepth = 0.75;
    b.LengthScale = 25;
    b.WaveGaugeSetup = {Gauge(1, 0, 1, 2, 0, "2*X")};
    b.Overlap = 0.5;
    b.TaperWidth = 0.05;
    b.BDMDirNo = 72;
    b.System = 5;
    // The two custom ranges are 180 degrees each and meet at 150, so together they cover the full
    // circle.
    b.CustomIncLowerBound = -30;
    b.CustomIncUpperBound = 150;
    b.CustomReflLowerBound = 150;
    b.CustomReflUpperBound = 330;
    b.BDM_u_init = 0.5;
    b.Weight = 1;
    // No spectra or directions are assigned to this record, so a reader has to test for success
    // before it indexes bins.
    T3DWaveAnalysisResultsOutputRecord ob;
    ob.SuccesfullBDM = false;
    ob.ReliabillityBDM = 3;
    ob.PointsToSkipStart = 10;
    ob.PointsToSkipEnd = 20;
    ob.DataNoInFFTBlock = 512;
    ob.SubSeriesNo = 3;
    In = {a, b};
    Out = {o, ob};
    Info.Title = {"Pier", "Quay"};
    Info.DrawnBy = {"AB", "CD"};
    Info.Date = {"1. Dec 2026", "2. Dec 2026"};
    // A single acquisition date for two files, unlike the other lists: index 1 has no entry here.
    Info.DateAcq = {"01-12-2026 10:00"};
    Info.Remarks = {"first", "second"};
  }
};

}  // namespace bdm_report_test
