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
  EvaluateCalibrationExpression(*k.Parser, k.Index, &k.X, k.OffsetVolt, k.RemoveOffset, Value,
                                err);
  return err.empty();
}

bool TScanCalibration::CalibrateRows(const TScanRing& Raw, TScanRing& Calibrated,
                                     std::int64_t FirstRow, std::int64_t Rows, std::int32_t c) {
  TChannel& k = *channels_[static_cast<std::size_t>(c)];
  const std::int64_t ringRows = Raw.Rows();
  if (Rows <= 0 || ringRows <= 0) return true;
  bool ok = true;
  std::int64_t row = FirstRow;
  const auto next = [&](std::int64_t r) { return r + 1 >= ringRows ? 0 : r + 1; };
  for (std::int64_t done = 0; done < Rows;) {
    const std::int64_t n = std::min(kScansPerStep, Rows - done);
    const std::size_t count = static_cast<std::size_t>(n);
    double* in = in_.data();
    double* out = out_.data();
    std::int64_t r = row;
    for (std::size_t i = 0; i < count; ++i, r = next(r)) in[i] = Raw.Load(r, c);
    bool valueByValue = !k.BlockWise;
    if (!valueByValue) {
      try {
        k.Block->Evaluate(in, out, count);
      } catch (const EMarelogError&) {
        valueByValue = true;  // a word raised: each value takes its own outcome
      }
    }
    if (valueByValue) {
      for (std::size_t i = 0; i < count; ++i) ok = Value(c, in[i], out[i]) && ok;
    } else {
      // A result that is no finite number is stored as it is; the others lose f(offset).
      bool finite = true;
      const double offset = k.OffsetCached ? k.OffsetValue : 0.0;
      for (std::size_t i = 0; i < count; ++i) {
        const double y = out[i];
        const bool f = std::isfinite(y);
        finite = finite && f;
        out[i] = f ? y - offset : y;
      }
      ok = ok && finite;
    }
    r = row;
    for (std::size_t i = 0; i < count; ++i, r = next(r)) Calibrated.Store(r, c, out[i]);
    row = r;
    done += n;
  }
  return ok;
}
