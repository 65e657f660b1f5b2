#pragma once
// The gauge calibration window of the configure dialog ("Measure Offset and Wave Gauge Calib.
// Coef."): the Wave Gauge Calibration component builds it, the program installs the hook that
// opens it. The window works on the dialog's working channel list and writes it on OK only.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "acquisition/acquisition_records.h"

struct TGaugeCalibrationRequest {
  TChannelsArray* Channels = nullptr;  // the working channel list, written on OK
  TBoardArray Boards;
  std::int32_t DAQManufacturer = 0;
  std::function<void()> RebuildRows;          // called after OK wrote into Channels
  std::function<void()> OnClosed;             // the window is closed (the dialog is enabled again)
  std::string ProjectTitle, TestDescription;  // for the calibration report ("" when left out)
};

// Makes the window (a child window of Parent, deleted on close) and shows it; nullptr when the
// component is not part of the program.
using TOpenGaugeCalibration = std::function<QWidget*(QWidget* Parent, TGaugeCalibrationRequest)>;
TOpenGaugeCalibration& GaugeCalibrationHook();
