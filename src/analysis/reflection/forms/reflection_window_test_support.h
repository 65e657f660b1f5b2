#pragma once
// Window tests of the reflection time chart: one irregular file "/data/run1.dat" of 100 samples at
// 10 Hz (incident series half the total), with the given incident waves (period, height, crest
// time, wave number, trough, crest; ascending by height), selected in both charts' file boxes.
#include "analysis/reflection/forms/form_reflection_main.h"

inline void ShowOneIrregularFile(TFormReflectionMain& W, const TDynamicMatrix& Waves, double Hm,
                                 double Hs) {
  W.Inputs.NoDataFiles = 1;
  W.Inputs.FileNames = {"/data/run1.dat"};
  TReflectionAnalysisResultsInputRecord in;
  in.WaveType = 0;
  in.SampleFreq = 10.0;
  in.LengthScale = 1.0;
  W.ReflectionAnalysisResultsInputArray = {in};
  TReflectionAnalysisIrregularResultsOutputRecord out;
  for (int j = 0; j < 100; ++j) {
    out.EtaArray.push_back(0.01f * static_cast<float>(j % 10));
    out.EtaiArray.push_back(0.005f * static_cast<float>(j % 10));
  }
  out.ArrayWaveDistribution = Waves;
  out.SuccesfullTimeDomain = true;
  out.StatisticsI.Hm = Hm;
  out.StatisticsI.Hs = Hs;
  W.ReflectionAnalysisIrregularResultsOutputArray = {out};
  for (QComboBox* box : {W.ComboBoxTimedomainSelectDataFile, W.ComboBoxSpectraSelectDataFile}) {
    box->addItem("run1.dat");
    box->setCurrentIndex(0);
  }
}
