/*
 * Turns mean signals at known positions into a calibration polynomial per channel, and checks and
 * cuts the data file stretches that such means come from. For data files, CheckFileCalculation
 * vets the inputs, StretchSamples turns a time interval into sample indices, and
 * StretchMeanAndVariance reduces those samples to a mean and a variance. CalcCalibrations fits the
 * rows and fills the list texts, the report data and the warning levels; MakeFitPlot takes the
 * same inputs and a row's expression. The functions share no state: results leave through return
 * values and reference parameters.
 */
#include "calibration/gauge_calibration.h"

#include <algorithm>
#include <cmath>

#include "numeric/calibration_expression.h"
#include "numeric/polynomial_fit.h"
#include "presentation/list_rules.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

// Text that does not parse raises instead of counting as 0 m, which would distort the fit
// unnoticed.
double PositionValue(const std::string& Text) {
  const std::optional<double> v = TryTypedStrToFloat(Text);
  if (!v) throw EMarelogError("'" + Text + "' is not a valid floating point value");
  return *v;
}

std::string FileNamePart(const std::string& Path) {
  const std::size_t cut = Path.find_last_of("/\\");
  return cut == std::string::npos ? Path : Path.substr(cut + 1);
}

}  // namespace

void CalcCalibrations(const TCalibrationInputs& In, TDynamicVectorInteger& Reliabillity,
                      TCalibrationResult& Out) {
  Out = TCalibrationResult{};
  const std::size_t N = In.MeanPos.size();
  if (N == 0 || In.MeanPos[0].empty()) return;
  // One unmeasured position is enough to withhold the fit from every row; the rows are still
  // listed, with their offsets.
  bool missing = false;
  for (std::size_t p = 0; p < N; ++p)
    if (In.MeanPos[p].empty()) missing = true;
  const std::int32_t n = TryStrToInt(In.OrderText).value_or(0);
  // A polynomial of order n has n + 1 coefficients, so it needs more positions than its order: 3
  // positions allow orders 1 and 2. Order text that is not a number becomes 0 and ends here too,
  // with Shown still false.
  if (n <= 0 || static_cast<std::size_t>(n) >= N) return;
  Out.Shown = true;
  Out.ModelData.assign(In.ChannelNoVec.size(), TGaugeFitData{});

  const std::size_t rows = In.MeanPos[0].size();
  if (Reliabillity.size() < rows) Reliabillity.resize(rows, kNoWarning);
  const auto at = [](const TDynamicMatrix& m, std::size_t p, std::size_t r) {
    return p < m.size() && r < m[p].size() ? m[p][r] : 0.0;
  };
  for (std::size_t r = 0; r < rows; ++r) {
    TCalibrationListRow row;
    row.File = r < In.FileNameVector.size() ? In.FileNameVector[r] : std::string();
    row.ChannelNo = r < In.ChannelNoVec.size() ? IntToStr(In.ChannelNoVec[r]) : std::string();
    bool fitted = false;
    double ra2 = 0.0;
    if (missing) {
      row.Calib = kNoValue;
      // Without a fit only the spread at the first position is judged. The row's present level
      // goes in as well, whereas a fitted row starts again from kNoWarning.
      Reliabillity[r] = LevelFromOffsetVariance(at(In.VarPos, 0, r), Reliabillity[r]);
    } else {
      std::vector<double> positions(N), means(N), variances(N);
      for (std::size_t p = 0; p < N; ++p) {
        // The texts are the same for each row, so a bad one raises while the first row is being
        // made: Shown and ModelData are already set then, but Rows is empty.
        positions[p] = PositionValue(p < In.PositionTexts.size() ? In.PositionTexts[p] : "");
        means[p] = at(In.MeanPos, p, r);
        variances[p] = at(In.VarPos, p, r);
      }
      std::int32_t level = kNoWarning;
      TGaugeFit fit = FitGauge(positions, means, variances, n, level);
      Reliabillity[r] = level;
      row.Calib = fit.Calib;
      if (fit.Success) {
        fitted = true;
        ra2 = fit.Ra2;
        // Rows are counted by MeanPos[0] and ModelData by ChannelNoVec, so the lengths can differ.
        // A row without a successful fit leaves its element at the defaults.
        if (r < Out.ModelData.size()) {
          TGaugeFitData& g = Out.ModelData[r];
          g.ChannelName = FileNamePart(row.File) + " - Ch. " + row.ChannelNo;
          g.Calib = row.Calib;
          g.Offset = at(In.MeanPos, 0, r);
          g.R2a = ra2;
          g.GaugeData = std::move(fit.Points);
        }
      }
    }
    row.Offset = OffsetText(at(In.MeanPos, 0, r));
    row.Ra2 = fitted ? Ra2Text(ra2) : kNoValue;
    Out.Rows.push_back(std::move(row));
  }
}

TFitPlot MakeFitPlot(const TCalibrationInputs& In, std::size_t Row, const std::string& Calib) {
  TFitPlot plot;
  for (std::size_t p = 0; p < In.MeanPos.size(); ++p) {
    // Unlike the fit, the plot skips an unmeasured position or an unreadable text and shows the
    // points that remain.
    if (In.MeanPos[p].size() <= Row) continue;
    const std::optional<double> y =
        TryTypedStrToFloat(p < In.PositionTexts.size() ? In.PositionTexts[p] : "");
    if (!y) continue;
    plot.PointX.push_back(In.MeanPos[p][Row]);
    plot.PointY.push_back(*y);
  }
  GaugeFitCurve(plot.PointX, Calib, plot.CurveX, plot.CurveY);
  return plot;
}

void StretchSamples(double Start, double End, double SampleFreq, std::int32_t& A, std::int32_t& B) {
  // For 2 s to 2.5 s at 100 Hz this gives samples 200 to 250, which are 51 samples since both ends
  // count.
  A = RoundToInt(Start * SampleFreq);
  B = RoundToInt(End * SampleFreq);
}

void StretchMeanAndVariance(const TDynamicVector& Samples, std::int32_t A, std::int32_t B,
                            double& Mean, double& Variance) {
  // Fewer than two samples would make the divisor B - A zero. The end is compared with the real
  // number of samples here, which CheckFileCalculation does not know.
  if (A < 0 || B >= static_cast<std::int32_t>(Samples.size()) || B - A < 1)
    throw EMarelogError("The stretch of samples " + IntToStr(A) + " to " + IntToStr(B) +
                        " cannot give a mean and a variance");
  double sum = 0.0;
  for (std::int32_t i = A; i <= B; ++i) sum += Samples[static_cast<std::size_t>(i)];
  Mean = sum / static_cast<double>(B - A + 1);
  double ss = 0.0;
  for (std::int32_t i = A; i <= B; ++i) {
    const double d = Samples[static_cast<std::size_t>(i)] - Mean;
    ss += d * d;
  }
  Variance = ss / static_cast<double>(B - A);
}

TCalibCheck CheckFileCalculation(const std::vector<TCalibFileValues>& Files,
                                 const TDynamicMatrix& PosStart, const TDynamicMatrix& PosEnd) {
  using E = TCalibEdit;
  const auto fail = [](std::string m, bool info, E e, std::int32_t p = 0) {
    return TCalibCheck{std::move(m), info, e, p};
  };
  // Each check runs over all files before the next one begins, so the message shown follows the
  // order of the checks, not that of the files.
  for (const TCalibFileValues& f : Files)
    if (f.FormatDataFile == "ASCII" && f.HeadLineNo < 0)
      return fail("The number of headlines must be greater or equal to zero", false,
                  E::NoHeadlines);
  for (const TCalibFileValues& f : Files)
    if (f.FormatDataFile == "ASCII")
      for (std::int32_t c : f.Channels)
        if (c < 1)
          return fail("The given channel no. is less or equal to zero.", true, E::GaugeChannelNo);
  for (const TCalibFileValues& f : Files)
    if (f.FormatDataFile == "ASCII")
      for (std::int32_t c : f.Channels)
        if (c > f.TotalChanNo)
          return fail("The given channel no. is greater than the total channel no.", true,
                      E::GaugeChannelNo);
  for (const TCalibFileValues& f : Files)
    if (IsKVXFormat(f.FormatDataFile))
      for (std::int32_t c : f.Channels)
        if (std::find(f.ChannelNosOfTable.begin(), f.ChannelNosOfTable.end(), c) ==
            f.ChannelNosOfTable.end())
          return fail("The given channel no. is not valid.", true, E::GaugeChannelNo);
  for (const TCalibFileValues& f : Files)
    if (f.Channels.empty())
      return fail("Channels to analyse not specified", true, E::GaugeChannelNo);
  for (const TCalibFileValues& f : Files)
    if (!(f.SampleFreq > 0))
      return fail("The sample frequency must be greater than zero", false, E::SampleFreq);

  const std::size_t N = std::min(PosStart.size(), PosEnd.size());
  // A missing time reads as -1 and is reported as negative, so the later loops work with times
  // that are present.
  const auto value = [](const TDynamicMatrix& m, std::size_t p, std::size_t f) {
    return f < m[p].size() ? m[p][f] : -1.0;
  };
  for (const TDynamicMatrix* m : {&PosStart, &PosEnd})
    for (std::size_t p = 0; p < N; ++p)
      for (std::size_t f = 0; f < Files.size(); ++f)
        if (value(*m, p, f) < 0)
          return fail("Negative time not allowed", false, m == &PosStart ? E::PosStart : E::PosEnd,
                      static_cast<std::int32_t>(p));
  for (std::size_t p = 0; p < N; ++p)
    for (std::size_t f = 0; f < Files.size(); ++f)
      if (!(value(PosStart, p, f) < value(PosEnd, p, f)))
        return fail("Start time must be less than end time", false, E::PosStart,
                    static_cast<std::int32_t>(p));
  for (std::size_t f = 0; f < Files.size(); ++f)
    for (std::size_t p = 0; p < N; ++p)
      for (std::size_t q = p + 1; q < N; ++q) {
        const double sp = value(PosStart, p, f), ep = value(PosEnd, p, f);
        const double sq = value(PosStart, q, f), eq = value(PosEnd, q, f);
        // Two stretches overlap when either one starts inside the other. 0 to 5 s and 5 to 8 s are
        // refused, because the sample at 5 s would belong to both.
        if ((sq >= sp && sq <= ep) || (sp >= sq && sp <= eq))
          return fail("Time intervals for position " + IntToStr(static_cast<std::int64_t>(p) + 1) +
                          " and " + IntToStr(static_cast<std::int64_t>(q) + 1) + " overlap",
                      false, E::PosStart, static_cast<std::int32_t>(p));
      }
  // A variance needs two samples at least.
  for (std::size_t p = 0; p < N; ++p)
    for (std::size_t f = 0; f < Files.size(); ++f) {
      std::int32_t a = 0, b = 0;
      StretchSamples(value(PosStart, p, f), value(PosEnd, p, f), Files[f].SampleFreq, a, b);
      // Rounding can merge distinct times: 1 s and 1.004 s at 100 Hz both become sample 100, so
      // start before end is not enough.
      if (b - a < 1)
        return fail("The time interval of position " + IntToStr(static_cast<std::int64_t>(p) + 1) +
                        " holds fewer than two samples of the data file " + Files[f].Name +
                        ". Make the interval longer.",
                    false, E::PosStart, static_cast<std::int32_t>(p));
    }
  return {};
}
