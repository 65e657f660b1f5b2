#pragma once
// The gauge calibration of the acquisition set-up: before a test the wave gauges are set to N
// known positions; every position is measured on the boards of the chosen manufacturer (200
// scans of 50 ms on the timer thread, through TPositionMeasurement), each measured channel is
// averaged, a polynomial position = f(voltage) is fitted per wave gauge, every channel is rated,
// and on OK the functions and offsets go into the working channel list of the configure dialog.
// This file holds what is not a widget: the measured channels, the board samplers, the fit and
// list texts with their ratings, the report checks and the transfer on OK. No Qt.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "acquisition/position_measurement.h"
#include "numeric/gauge_fit.h"
#include "types/acquisition_records.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

class TOpenLayersBackend;

// DAQManufacturer codes.
inline constexpr std::int32_t kManufacturerDemo = 0;
inline constexpr std::int32_t kManufacturerDT = 1;
inline constexpr std::int32_t kManufacturerNI = 2;

inline constexpr const char* kOnlyOffsetsMeasured =
    "Only offsets measured. Report generation not possible.";
inline constexpr const char* kNotAllPositionsMeasured =
    "All positions should be measured prior to report generation";

// The measured channels: the indices i of the channels with WaveGauge or MeasOffset, in order.
TDynamicVectorInteger MeasuredChannels(const TChannelsArray& Channels);
bool HasWaveGauges(const TChannelsArray& Channels);

// ---- measuring ------------------------------------------------------------------------------

// What the samplers need to know of the set-up.
struct TAcqCalibBoards {
  std::int32_t Manufacturer = kManufacturerDemo;
  TBoardArray Boards;
  TChannelsArray Channels;
  TDynamicVectorInteger Measured;  // from MeasuredChannels
  std::int32_t Pos = 0;            // the demo board reads Pos + [0, 0.02) V
  TOpenLayersBackend* OpenLayers = nullptr;  // Data Translation: the program's library when null
  std::uint32_t Seed = 0;  // the demo board's random numbers; 0 takes a random seed
};

// A sampler over the boards of one manufacturer; one value per measured channel per scan (place
// k in Measured). Its Release gives the first failure of stopping or clearing; all of them, in
// order, are in ReleaseErrors.
class TAcqCalibSampler : public TPositionSampler {
 public:
  const std::vector<std::string>& ReleaseErrors() const { return releaseErrors_; }

 protected:
  std::vector<std::string> releaseErrors_;
};

// Demo board: Pos + a uniform number in [0, 0.02) per channel. Data Translation: one single-value
// subsystem (±10 V, differential when the board's voltage input type is not 0) per enabled board,
// read channel by channel at the channel's InterfacePoint. National Instruments: one task per
// enabled board with a voltage or current channel per measured channel (terminal configuration
// and physical channel of the board's input type for the channel's measurement type, limits of
// its capabilities), read once per board and scan. A failing set-up raises with the driver's
// text and leaves no subsystem or task open. A measured channel on a board that is missing or
// not enabled is refused at the start.
std::unique_ptr<TAcqCalibSampler> MakeAcqCalibSampler(const TAcqCalibBoards& Set);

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

// The progress bar's value after the samples drawn: 100 (n - 1) / 200, halves to even.
std::int32_t CalibProgress(std::int32_t SampleNo);
