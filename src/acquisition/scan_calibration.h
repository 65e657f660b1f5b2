#pragma once
// The calibration functions of a test's channels, compiled once when the test starts and applied
// to every scan: one value at a time (software pacing, live values of the output rules) or a
// channel's values over a run of ring rows at once (board buffers), through the block evaluator.
// Nothing is allocated once Setup has run.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/acquisition_records.h"
#include "acquisition/run_state.h"
#include "numeric/expression_parser.h"

class TScanCalibration {
 public:
  // Scans that a board path hands to CalibrateRows at a time, and the longest tile of rows.
  static constexpr std::int64_t kScansPerStep = 256;
  // Values of one tile (16 KB; each channel's are calibrated in place), and the padding between
  // two channels' values in it, so that a tile's channels do not share cache sets. The rows of a
  // tile are the values that go through a channel's evaluator together.
  static constexpr std::size_t kTileValues = 2048;
  static constexpr std::size_t kTilePad = 8;
  // Rows of one tile for Channels channels, and the distance of two channels' values in it.
  static std::size_t TileRows(std::size_t Channels);
  static std::size_t TileStride(std::size_t Channels) { return TileRows(Channels) + kTilePad; }

  // Compiles the function of every channel (X bound to a cell of its own). A function that does
  // not compile gives no number for any value. f(offset) is taken once here for a channel that
  // removes its offset, unless its function keeps state (":=") or draws random numbers: then it is
  // evaluated with every value.
  void Setup(const TChannelsArray& Channels, std::size_t Count);
  void Clear() { channels_.clear(); }
  std::size_t Count() const { return channels_.size(); }

  // One value of channel c: f(Raw), less f(offset) when the channel removes it. False when the
  // function raises (Value is then Raw) or yields no finite number (Value is that result).
  bool Value(std::int32_t c, double Raw, double& Value);
  // The same without the value of f(offset) taken at the start (evaluated now).
  bool LiveValue(std::int32_t c, double Raw, double& Value);

  // The channels of the list (each below Count) in the Rows ring rows from FirstRow on (after the
  // ring's last row comes row 0): every value of Raw calibrated as Value does into the same row
  // and column of Calibrated. The rows go in tiles of consecutive rows that stay in the first
  // level cache (at most kScansPerStep rows; a run of rows across the ring's end is split there
  // once): each tile's rows are read a row at a time into one block per channel, each channel's
  // block goes through the evaluator in place, and the results are stored back a row at a time.
  // The ring's values are read and written as relaxed atomics (the storing thread and the display
  // read them meanwhile). False when any of them failed; every value is still calibrated and
  // stored.
  bool CalibrateRows(const TScanRing& Raw, TScanRing& Calibrated, std::int64_t FirstRow,
                     std::int64_t Rows, const std::vector<std::int32_t>& ChannelList);

 private:
  struct TChannel {
    std::unique_ptr<TExpressionParser> Parser;
    int Index = -1;
    double X = 0.0;
    std::unique_ptr<TBlockEvaluator> Block;
    bool RemoveOffset = false;
    double OffsetVolt = 0.0;
    bool OffsetCached = false;
    double OffsetValue = 0.0;
    // Whether a block of values may go through the evaluator: the function keeps no state
    // between values, or no f(offset) is needed with each value.
    bool BlockWise = false;
  };
  // n raw values of channel c replaced by their calibrated ones; Reload puts the raw values back
  // when the block evaluator raised part way.
  template <class TReload>
  bool CalibrateValues(std::int32_t c, double* Values, std::size_t n, const TReload& Reload);
  std::vector<std::unique_ptr<TChannel>> channels_;
  // One tile of values of each channel, TileStride apart (sized by Setup): the raw values, which
  // the channel's calibration replaces in place.
  std::vector<double> tile_;
};
