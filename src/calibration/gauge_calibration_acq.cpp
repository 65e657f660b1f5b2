/*
 * Calibrates the channels of an acquisition: wave gauge channels get a fitted polynomial and an
 * offset, channels with MeasOffset alone just an offset. MeasuredChannels picks the channels,
 * CalcAcqCalibrations makes list rows and report data from their signals, and TransferCalibrations
 * writes list texts back into the channel array. The signal matrices are indexed by the zero-based
 * channel index, while Reliabillity follows the entries of In.Measured; the list texts carry
 * one-based channel numbers.
 */
#include "calibration/gauge_calibration_acq.h"

#include <algorithm>
#include <cmath>

#include "numeric/calibration_expression.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

double At(const TDynamicMatrix& m, std::size_t p, std::size_t i) {
  return p < m.size() && i < m[p].size() ? m[p][i] : 0.0;
}

}  // namespace

TDynamicVectorInteger MeasuredChannels(const TChannelsArray& Channels) {
  TDynamicVectorInteger out;
  for (std::size_t i = 0; i < Channels.size(); ++i)
    if (Channels[i].WaveGauge || Channels[i].MeasOffset)
      out.push_back(static_cast<std::int32_t>(i));
  return out;
}

bool HasWaveGauges(const TChannelsArray& Channels) {
  return std::any_of(Channels.begin(), Channels.end(),
                     [](const TChannelsElement& c) { return c.WaveGauge; });
}

void CalcAcqCalibrations(const TAcqCalibInputs& In, TDynamicVectorInteger& Reliabillity,
                         TAcqCalibResult& Out) {
  Out = TAcqCalibResult{};
  const std::size_t N = In.MeanPos.size();
  if (N == 0 || In.MeanPos[0].empty()) return;
  bool all = true;
  for (const TDynamicVector& row : In.MeanPos)
    if (row.empty()) all = false;
  const std::int32_t n = TryStrToInt(In.OrderText).value_or(0);
  // The order matters only with wave gauges; offsets alone can be listed with an unusable order or
  // a single position.
  if (In.WaveGauges && (n < 1 || static_cast<std::size_t>(n) >= N)) return;
  Out.Shown = true;
  Out.ModelData.assign(In.Channels.size(), TGaugeFitData{});
  if (Reliabillity.size() < In.Measured.size()) Reliabillity.resize(In.Measured.size(), kNoWarning);

  std::vector<double> positions;
  // The positions are read before any row is made, so a bad text ends the call with Out.Error set,
  // no rows and Complete false, not with an exception. The vector stays empty without
  // In.WaveGauges, so that flag has to be set whenever a measured channel has WaveGauge.
  if (all && In.WaveGauges) {
    for (std::size_t p = 0; p < N; ++p) {
      const std::string text = p < In.PositionTexts.size() ? In.PositionTexts[p] : std::string();
      const std::optional<double> v = TryTypedStrToFloat(text);
      if (!v) {
        Out.Error = "'" + text + "' is not a valid floating point value";
        return;
      }
      positions.push_back(*v);
    }
  }
  for (std::size_t k = 0; k < In.Measured.size(); ++k) {
    const std::int32_t i = In.Measured[k];
    // A skipped entry makes no row, so the row number can fall behind k; row.Channel tells which
    // channel a row belongs to.
    if (i < 0 || static_cast<std::size_t>(i) >= In.Channels.size()) continue;
    const TChannelsElement& c = In.Channels[static_cast<std::size_t>(i)];
    TAcqCalibRow row;
    row.Channel = i;
    row.ChannelNo = IntToStr(std::int64_t{i} + 1);
    row.Name = c.Name;
    row.Ra2 = kNoValue;
    if (!c.WaveGauge || !all) {
      row.Calib = kNoValue;
      Reliabillity[k] =
          LevelFromOffsetVariance(At(In.VarPos, 0, static_cast<std::size_t>(i)), Reliabillity[k]);
    } else {
      std::vector<double> means(N), variances(N);
      for (std::size_t p = 0; p < N; ++p) {
        means[p] = At(In.MeanPos, p, static_cast<std::size_t>(i));
        variances[p] = At(In.VarPos, p, static_cast<std::size_t>(i));
      }
      TGaugeFit fit = FitGauge(positions, means, variances, n, Reliabillity[k]);
      row.Calib = fit.Calib;
      if (fit.Success) {
        row.Ra2 = Ra2Text(fit.Ra2);
        TGaugeFitData& g = Out.ModelData[static_cast<std::size_t>(i)];
        g.ChannelName = c.Name;
        g.ChannelXCoord = c.XPos;
        g.ChannelYCoord = c.YPos;
        g.Calib = fit.Calib;
        g.Offset = means[0];
        g.R2a = fit.Ra2;
        g.GaugeData = std::move(fit.Points);
      }
    }
    row.Offset = OffsetText(At(In.MeanPos, 0, static_cast<std::size_t>(i)));
    Out.Rows.push_back(std::move(row));
  }
  // Stays false after each early return, so a caller can tell a full result from one that was
  // broken off.
  Out.Complete = true;
}

TAcqFitPlot MakeAcqFitPlot(const TAcqCalibInputs& In, std::int32_t Channel,
                           const std::string& Calib) {
  TAcqFitPlot plot;
  if (Channel < 0) return plot;
  for (std::size_t p = 0; p < In.MeanPos.size(); ++p) {
    if (In.MeanPos[p].size() <= static_cast<std::size_t>(Channel)) continue;
    const std::optional<double> y =
        TryTypedStrToFloat(p < In.PositionTexts.size() ? In.PositionTexts[p] : "");
    if (!y) continue;
    plot.PointX.push_back(In.MeanPos[p][static_cast<std::size_t>(Channel)]);
    plot.PointY.push_back(*y);
  }
  GaugeFitCurve(plot.PointX, Calib, plot.CurveX, plot.CurveY);
  return plot;
}

std::string ReportRefusal(const TDynamicMatrix& MeanPos) {
  // Tested first, since a single measured position would pass the loop below although it gives no
  // more than offsets.
  if (MeanPos.size() < 2) return kOnlyOffsetsMeasured;
  for (const TDynamicVector& row : MeanPos)
    if (row.empty()) return kNotAllPositionsMeasured;
  return {};
}

std::vector<std::string> TransferCalibrations(const std::vector<TAcqCalibListTexts>& Rows,
                                              TChannelsArray& Channels) {
  std::vector<std::string> messages;
  for (const TAcqCalibListTexts& r : Rows) {
    const std::optional<std::int32_t> no = TryStrToInt(r.ChannelNo);
    // The number is one-based: "3" addresses Channels[2]. A row whose number does not fit the
    // array is skipped without a message.
    if (!no || *no < 1 || static_cast<std::size_t>(*no) > Channels.size()) continue;
    TChannelsElement& c = Channels[static_cast<std::size_t>(*no - 1)];
    if (!c.WaveGauge && !c.MeasOffset) continue;
    // The texts for a missing or failed fit leave the channel's present function as it is.
    // Function and offset are handled separately: a rejected function is reported, yet the offset
    // of the same row is still stored.
    if (c.WaveGauge && r.Calib != kFitError && r.Calib != kNoValue) {
      std::string error;
      ValidateCalibFunction(r.Calib, error);
      if (error.empty())
        c.CalibFunction = r.Calib;
      else
        messages.push_back("Error in entered calibration function of channel " + r.ChannelNo +
                           "\r\r" + error);
    }
    if (const std::optional<double> offset = TryStrToFloat(r.Offset))
      c.Offset = *offset;
    else
      messages.push_back("The offset of channel " + r.ChannelNo + " is not a valid floating point");
  }
  return messages;
}
