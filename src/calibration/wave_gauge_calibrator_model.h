#pragma once
// The state of the Wave Gauge Calibration window: the measured or cut-out positions, the chosen
// data files and their parameters, the boards' analog inputs, the fit and its ratings, and the
// measurement in progress. The window keeps no state of its own beside its controls.
#include <array>
#include <cstdint>
#include <memory>

#include "analysis/shared/position_measurement.h"
#include "calibration/gauge_calibration.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"
#include "types/project_stream.h"

struct TWaveGaugeCalibratorModel {
  TDynamicMatrix MeanPos, VarPos;  // [position][row]
  TDynamicVectorString FileNameVector;
  TDynamicVectorInteger ChannelNoVec;
  TDynamicVectorInteger Reliabillity;
  TCalibFitData ModelData;
  TCalibrationResult Result;
  TDynamicMatrix PosTimeStart, PosTimeEnd;  // [position][file]
  std::int32_t NoDataFiles = 0;
  TDynamicVectorString DataFileNames;  // the list of chosen files
  TDynamicVectorDataFileTestParameters FilesTestParameters;
  TDynamicVectorInteger HeadLineNo;
  TDynamicVector SampleFreq;
  TDynamicMatrixInteger GaugeChannelNo;
  std::int32_t DetailsVar = 0;
  std::int32_t Pos = 0;
  bool StopCalc = true;
  bool CloseCalib = false;
  TProjectFileState ProjectState;
  std::array<std::int32_t, 4> NoInputChannels{};
  std::array<TDynamicVectorString, 4> NIChannels;  // physical channels per input type
  TDynamicVectorAnsiString ProductType;
  TDynamicVectorInteger SerialNumber;
  TDynamicVector LowerRange, UpperRange;
  std::int32_t NumberOfChannels = 0;
  TMainSettings Settings = MainSettings();
  std::unique_ptr<TPositionMeasurement> Measurement;
  std::int32_t LatestUpdatedGraphicsSampleNo = -1;
};
