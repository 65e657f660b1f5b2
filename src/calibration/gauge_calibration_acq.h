#pragma once
// The gauge calibration of the acquisition set-up: before a test the wave gauges are set to N
// known positions; every position is measured on the boards of the chosen manufacturer (200
// scans of 50 ms on the timer thread, through TPositionMeasurement), each measured channel is
// averaged, a polynomial position = f(voltage) is fitted per wave gauge, every channel is rated,
// and on OK the functions and offsets go into the working channel list of the configure dialog.
// This file holds what is not a widget: the measured channels, the fit and list texts with their
// ratings, the report checks and the transfer on OK. No Qt. The boards are sampled through the
// board service of the shared layer (analysis/shared/gauge_board_service.h).
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/shared/position_measurement.h"
#include "numeric/gauge_fit.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/sampled_channels.h"

inline constexpr const char* kOnlyOffsetsMeasured =
    "Only offsets measured. Report generation not possible.";
inline constexpr const char* kNotAllPositionsMeasured =
    "All positions should be measured prior to report generation";

// The measured channels: the indices i of the channels with WaveGauge or MeasOffset, in order.
TDynamicVectorInteger MeasuredChannels(const TChannelsArray& Channels);
bool HasWaveGauges(const TChannelsArray& Channels);

// ---- fit, list and ratings ------------------------------------------------------------------

struct TAcqCalibInputs {
  TChannelsArray Channels;
  TDynamicVectorInteger Measured;
  bool WaveGauges = false;
  TDynamicMatrix MeanPos, VarPos;  // [position][i]; an empty row: the position is not measured
  std::vector<std::string> PositionTexts;  // the position edits (m)
  std::string OrderText;
};

struct TAcqCalibRow {
  std::int32_t Channel = 0;  // i
  std::string ChannelNo, Name, Calib, Offset, Ra2;
};

struct TAcqCalibResult {
  bool Shown = false;     // the list has its columns
  bool Complete = false;  // every row made: OK may be enabled
  std::string Error;      // why the update ended early (a position that is not a number)
  std::vector<TAcqCalibRow> Rows;
  TCalibFitData ModelData;  // one element per channel of Channels, filled for fitted gauges
};

// The list update. Reliabillity (one rating per measured channel, lengthened when shorter) is
// only set or raised: offset-only rows (and every row while not all positions are measured) by
// the variance of position 1, gauges by their fit.
void CalcAcqCalibrations(const TAcqCalibInputs& In, TDynamicVectorInteger& Reliabillity,
                         TAcqCalibResult& Out);

// The points of a channel's fit plot (x the mean of every measured position, y its value) and
// its curve from the row's function text.
struct TAcqFitPlot {
  std::vector<double> PointX, PointY, CurveX, CurveY;
};
TAcqFitPlot MakeAcqFitPlot(const TAcqCalibInputs& In, std::int32_t Channel,
                           const std::string& Calib);

// The reason a report is refused ("" when it may be made).
std::string ReportRefusal(const TDynamicMatrix& MeanPos);

// ---- OK -------------------------------------------------------------------------------------

// One row of the result list as shown (after any sort).
struct TAcqCalibListTexts {
  std::string ChannelNo, Calib, Offset;
};

// Writes the rows into Channels: a wave gauge whose function is neither "Fit Error" nor
// "No Value" gets it as CalibFunction (when the function check passes), every measured channel
// its offset as shown. A row whose channel number names no channel is skipped; a text that does
// not pass its check is named in the returned messages and not written.
std::vector<std::string> TransferCalibrations(const std::vector<TAcqCalibListTexts>& Rows,
                                              TChannelsArray& Channels);
