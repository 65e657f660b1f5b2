#include "acquisition/scan_calibration.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "numeric/calibration_expression.h"

void TScanCalibration::Setup(const TChannelsArray& Channels, std::size_t Count) {
  channels_.clear();
  channels_.reserve(Count);
  for (std::size_t c = 0; c < Count && c < Channels.size(); ++c) {
    const TChannelsElement& ch = Channels[c];
    auto k = std::make_unique<TChannel>();
    std::string err;
    CreateCalibrationParser(ch.CalibFunction, err, k->Parser, k->Index, &k->X);
    k->RemoveOffset = ch.RemoveOffset;
    k->OffsetVolt = ch.Offset;
    std::string lower = ch.CalibFunction;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char x) { return static_cast<char>(std::tolower(x)); });
    const bool keepsState =
        lower.find(":=") != std::string::npos || lower.find("rand") != std::string::npos;
    // A function that does not compile keeps its parser: its values are no number.
    if (k->Parser && err.empty()) {
      if (ch.RemoveOffset && !keepsState) {
        double offset = ch.Offset;
        EvaluateCalibrationExpression(*k->Parser, k->Index, &k->X, 0.0, false, offset, err);
        if (err.empty()) {
          k->OffsetCached = true;
          k->OffsetValue = offset;
        }
      }
      k->BlockWise = !ch.RemoveOffset || k->OffsetCached;
      if (k->BlockWise) k->Block = std::make_unique<TBlockEvaluator>(*k->Parser, k->Index, &k->X);
    }
    channels_.push_back(std::move(k));
  }
  const std::size_t values = std::max<std::size_t>(Count, 1) * TileStride(Count);
  tile_.assign(values, 0.0);
}

std::size_t TScanCalibration::TileRows(std::size_t Channels) {
  const std::size_t rows = kTileValues / std::max<std::size_t>(Channels, 1);
  return std::clamp<std::size_t>(rows, 8, static_cast<std::size_t>(kScansPerStep));
}

bool TScanCalibration::Value(std::int32_t c, double Raw, double& Value) {
  TChannel& k = *channels_[static_cast<std::size_t>(c)];
  Value = Raw;
  if (!k.Parser) return false;
  std::string err;
  if (k.OffsetCached) {
    EvaluateCalibrationExpression(*k.Parser, k.Index, &k.X, 0.0, false, Value, err);
    if (err.empty()) Value -= k.OffsetValue;
  } else {
    EvaluateCalibrationExpression(*k.Parser, k.Index, &k.X, k.OffsetVolt, k.RemoveOffset, Value,
                                  err);
  }
  return err.empty();
}

bool TScanCalibration::LiveValue(std::int32_t c, double Raw, double& Value) {
  TChannel& k = *channels_[static_cast<std::size_t>(c)];
  Value = Raw;
  if (!k.Parser) return false;
  std::string err;
  EvaluateCalibrationExpression(*k.Parser, k.Index, &k.X, k.OffsetVolt, k.RemoveOffset, Value, err);
  return err.empty();
}

bool TScanCalibration::CalibrateRows(const TScanRing& Raw, TScanRing& Calibrated,
                                     std::int64_t FirstRow, std::int64_t Rows,
                                     const std::vector<std::int32_t>& ChannelList) {
  const std::int64_t ringRows = Raw.Rows();
  if (Rows <= 0 || ringRows <= 0 || ChannelList.empty()) return true;
  const std::size_t nc = ChannelList.size();
  const std::size_t tile = TileRows(nc);
  const std::size_t stride = TileStride(nc);
  if (tile_.size() < nc * stride) tile_.resize(nc * stride);  // a list longer than the channels
  double* values = tile_.data();
  const std::int32_t* list = ChannelList.data();
  bool ok = true;
  std::int64_t row = FirstRow % ringRows;
  if (row < 0) row += ringRows;
  for (std::int64_t done = 0; done < Rows;) {
    // The rows up to the ring's end, or up to the last one asked for.
    const std::int64_t run = std::min(Rows - done, ringRows - row);
    for (std::int64_t t = 0; t < run;) {
      const std::size_t n =
          static_cast<std::size_t>(std::min(static_cast<std::int64_t>(tile), run - t));
      const std::int64_t at = row + t;
      Raw.LoadTile(at, n, list, nc, values, stride);
      for (std::size_t j = 0; j < nc; ++j) {
        double* v = values + j * stride;
        ok = CalibrateValues(list[j], v, n, [&] { Raw.LoadTile(at, n, list + j, 1, v, stride); }) &&
             ok;
      }
      Calibrated.StoreTile(at, n, list, nc, values, stride);
      t += static_cast<std::int64_t>(n);
    }
    done += run;
    row = row + run >= ringRows ? 0 : row + run;
  }
  return ok;
}

template <class TReload>
bool TScanCalibration::CalibrateValues(std::int32_t c, double* Values, std::size_t n,
                                       const TReload& Reload) {
  TChannel& k = *channels_[static_cast<std::size_t>(c)];
  if (k.BlockWise) {
    try {
      // Finite results (the evaluator knows them finite without a test where it can) lose
      // f(offset).
      if (k.Block->EvaluateFinite(Values, Values, n) == n) {
        const double offset = k.OffsetCached ? k.OffsetValue : 0.0;
        if (offset != 0.0 || std::signbit(offset)) {  // y - (+0) is y; y - (-0) is not for y = -0
          for (std::size_t i = 0; i < n; ++i) Values[i] -= offset;
        }
        return true;
      }
      // A result that is no finite number: all of them again (the evaluation stopped there and
      // wrote over the raw values before it), those that are no finite number stored as they
      // are, the others less f(offset).
      Reload();
      k.Block->Evaluate(Values, Values, n);
      const double offset = k.OffsetCached ? k.OffsetValue : 0.0;
      for (std::size_t i = 0; i < n; ++i) {
        const double y = Values[i];
        Values[i] = std::isfinite(y) ? y - offset : y;
      }
      return false;
    } catch (const EMarelogError&) {
      // A word raised: each value takes its own outcome, from its raw value again.
      Reload();
    }
  }
  bool ok = true;
  for (std::size_t i = 0; i < n; ++i) ok = Value(c, Values[i], Values[i]) && ok;
  return ok;
}
