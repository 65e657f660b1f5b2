#pragma once
// The binary data files: a text header of HeadLineNo lines (each ended by LF), two 16-bit words
// (the second the number C of values per record) and records of C little-endian 4-byte floats,
// one record per time step, value i belonging to channel number i.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "datafiles/sample_read.h"
#include "types/dynamic_arrays.h"
#include "types/main_settings.h"

// Reads the channels ChannelNos (numbers from 1) of a binary data file (a zip member name
// "archive\member" is allowed) into Result.Data, one row per entry of ChannelNos with Result.N
// samples each. PointsToSkipStart records are skipped at the start; after every stored record
// SkipEveryXXPoints records are read and discarded; PointsToSkipEnd points are dropped at the
// end (those already discarded after the last stored record count against them); MaxPoints
// (0: no limit) bounds how many records are stored. Each row r is calibrated with the expression
// Scale * (CalibFunctions[r]) and, with SubtractCustomOffset, the calibrated Offset[r] is
// subtracted; with RemoveMean each row's mean is stored in Offset[r] and removed.
// Progress runs from 0 to 0.9 while reading and 0.9 to 1 while calibrating; Stop is polled
// between blocks and before each row's calibration; a set Stop returns with a partial result
// that the caller discards.
//
// Failures set Result.Error and raise: EFileFormatError "Error in file format (...)" for a header
// shorter than HeadLineNo lines, a file that ends inside the two words, a record length of 0, a
// last record cut short and a requested channel outside 1 ... C; the total-data-number message
// when the skips leave no sample; "Error in applying calibration function for channel number
// ..." when a calibration fails. A file that cannot be opened or read raises EFileIOError.
void ReadBinarySamples(const TSampleReadRequest& Request, TSampleReadResult& Result,
                       std::atomic<double>& Progress, const std::atomic<bool>& Stop);

// The message of a reader whose skips leave no sample; without skips, that the file holds none.
std::string TotalDataNumberMessage(const std::string& FileName, std::int64_t Total,
                                   std::int64_t Skipped);

class TCalibrationFunction;

// The calibration of one row applied block by block while the row is read: Values := Scale *
// f(Values), minus the calibrated OffsetValue with SubtractCustomOffset. The first failure (of
// compiling, of a sample or of the offset) is kept and raised by Finish with CalibrateSampleRow's
// message, so that a reader reports it where it would report the failure of a row calibrated
// after reading; blocks after a failure are left as they are.
class TSampleRowCalibration {
 public:
  TSampleRowCalibration(const std::string& CalibFunction, double Scale, double OffsetValue,
                        bool SubtractCustomOffset, std::int32_t ChannelNo);
  ~TSampleRowCalibration();
  TSampleRowCalibration(const TSampleRowCalibration&) = delete;
  TSampleRowCalibration& operator=(const TSampleRowCalibration&) = delete;

  void Apply(double* Values, std::size_t Count);
  // Raises the first failure, if any.
  void Finish() const;

 private:
  std::unique_ptr<TCalibrationFunction> FFunction;
  std::string FError;
  std::string FOffsetError;
  double FOffset = 0.0;
  bool FSubtract;
  std::int32_t FChannelNo;
};

// Calibrates one row: Values := Scale * f(Values) with f = CalibFunction, minus the calibrated
// OffsetValue with SubtractCustomOffset. Raises EMarelogError "Error in applying calibration
// function for channel number <ChannelNo>" + CR CR + the parser's text on failure.
void CalibrateSampleRow(const std::string& CalibFunction, double Scale, double OffsetValue,
                        bool SubtractCustomOffset, std::int32_t ChannelNo, TDynamicVector& Values);
