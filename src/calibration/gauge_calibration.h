#pragma once
// The calibration of wave gauges: per calibrated channel (a row) the mean signal at N known
// positions is fitted by a polynomial that gives the position from the signal (every point fed
// twice, as the regression always did), written as a calibration expression in X, with the
// adjusted R², the fit record the report prints and a warning level from the fit and the
// spread of the signals. Also the fit plot's curve, the sample stretches of the positions in
// data files and the checks of the file inputs. No Qt.
#include <cstdint>
#include <string>
#include <vector>

#include "numeric/gauge_fit.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

struct TCalibrationInputs {
  TDynamicMatrix MeanPos;  // [position][row], V; an empty row: the position is not measured
  TDynamicMatrix VarPos;   // [position][row], V²
  std::vector<std::string> PositionTexts;  // the position edits (m)
  std::string OrderText;                   // the polynomial order edit
  TDynamicVectorString FileNameVector;     // [row]
  TDynamicVectorInteger ChannelNoVec;      // [row]
};

struct TCalibrationListRow {
  std::string File, ChannelNo, Calib, Offset, Ra2;
};

struct TCalibrationResult {
  bool Shown = false;  // the list has its columns (position 1 measured and a valid order)
  std::vector<TCalibrationListRow> Rows;
  TCalibFitData ModelData;  // one element per element of ChannelNoVec
};

// Rebuilds the result from the inputs; Reliabillity holds the warning level of every row (it is
// lengthened to the rows when shorter). A position text that is not a number raises
// EMarelogError; Out then holds the rows made so far.
void CalcCalibrations(const TCalibrationInputs& In, TDynamicVectorInteger& Reliabillity,
                      TCalibrationResult& Out);

// The fit plot of a row: its measured points and the curve over the signal range widened by
// 35 % on both sides, never beyond -10 or 10 V, as 1001 values; the curve is empty for a row
// without function ("No Value", "Fit Error").
struct TFitPlot {
  std::vector<double> PointX, PointY;
  std::vector<double> CurveX, CurveY;
};
TFitPlot MakeFitPlot(const TCalibrationInputs& In, std::size_t Row, const std::string& Calib);

// ---- data files -------------------------------------------------------------------------------

// The samples a..b (both included) of a stretch from Start to End seconds at SampleFreq Hz
// (rounded half to even).
void StretchSamples(double Start, double End, double SampleFreq, std::int32_t& A, std::int32_t& B);

// The mean and variance (divisor b - a) of samples a..b of a row.
void StretchMeanAndVariance(const TDynamicVector& Samples, std::int32_t A, std::int32_t B,
                            double& Mean, double& Variance);

// What a check of the file inputs found: the message, its box, and the edit to mend.
enum class TCalibEdit {
  None,
  DataFiles,
  NoHeadlines,
  GaugeChannelNo,
  SampleFreq,
  PosStart,
  PosEnd
};
struct TCalibCheck {
  std::string Message;       // empty: passed
  bool Information = false;  // information box (else an error box)
  TCalibEdit Edit = TCalibEdit::None;
  std::int32_t Position = 0;
  bool Passed() const { return Message.empty(); }
};

struct TCalibFileValues {
  std::string FormatDataFile;
  std::int32_t HeadLineNo = 0;
  std::int32_t TotalChanNo = 0;
  TDynamicVectorInteger ChannelNosOfTable;  // KVX: the ChannelNo of the first TotalChanNo entries
  TDynamicVectorInteger Channels;           // the channels to calibrate
  double SampleFreq = 0.0;
  std::string Name;  // for messages
};

// The value checks of a calculation from data files, in their order: header lines, channels,
// sample frequency, negative times, start before end, overlaps (touching stretches overlap),
// and stretches of fewer than two samples. PosStart/PosEnd are [position][file].
TCalibCheck CheckFileCalculation(const std::vector<TCalibFileValues>& Files,
                                 const TDynamicMatrix& PosStart, const TDynamicMatrix& PosEnd);
