/*
 * Prepares the numbers behind the directional wave charts: surface and colour grid, rose cells
 * with rings and rays, frequency spectra, per-frequency series and theoretical spreading curves.
 * BuildDirectionalChartData takes the plot limits first, derives the frequency and direction steps
 * from them, and fills series whose positions depend on the method. DirectionalExportPoints later
 * reads those series and undoes the half-bin shift used for stairs. The remaining functions find a
 * quiet rose sector, and compute, label or prefill a standard spreading distribution. Rose angles
 * run clockwise from the top in the data and are stored counter-clockwise from the right for
 * drawing.
 */
#include "analysis/directional/directional_charts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/directional/spectrum_plot_limits.h"
#include "numeric/spreading_conversions.h"
#include "numeric/standard_spectra.h"
#include "types/errors.h"
#include "types/number_text.h"

// Adds the weights into twelve 30-degree sectors and returns, in radians, the middle of the sector
// with the smallest sum. Angles are in radians and may be negative or exceed a full turn; surplus
// entries in the longer vector are ignored.
double QuietestRoseAngle(const std::vector<double>& Angles, const std::vector<double>& Weights) {
  constexpr double deg = std::numbers::pi / 180.0;
  // Midway between the rays (every 30 degrees from the top): screen angles 15 + 30 j degrees,
  // the diagonals first.
  static const int order[12] = {315, 45, 225, 135, 345, 15, 285, 75, 255, 105, 195, 165};
  double sums[12] = {};
  for (std::size_t i = 0; i < Angles.size() && i < Weights.size(); ++i) {
    double a = std::fmod(Angles[i] / deg, 360.0);
    if (a < 0.0) a += 360.0;
    // The modulo matters when a tiny negative angle plus 360 rounds to exactly 360: that would
    // give sector 12, one past the end of sums.
    const int sector = static_cast<int>(std::floor(a / 30.0)) % 12;  // [30 j, 30 j + 30)
    sums[sector] += Weights[i];
  }
  int best = order[0];
  // Integer division maps a candidate back to its sector: 315 / 30 = 10, the sector from 300 to
  // 330 degrees.
  double least = sums[order[0] / 30];
  for (int c : order) {
    // The strict comparison lets the earlier candidate win a tie, so with no weights the result is
    // 315 degrees.
    if (sums[c / 30] < least) {
      least = sums[c / 30];
      best = c;
    }
  }
  return best * deg;
}

double QuietestRoseAngle(const std::vector<TRoseCell>& Cells) {
  std::vector<double> angles, weights;
  angles.reserve(Cells.size());
  weights.reserve(Cells.size());
  for (const TRoseCell& c : Cells) {
    angles.push_back((c.A0 + c.A1) / 2.0);
    // The difference of squared radii is proportional to the cell's area as long as the cells
    // share one angular width, so the weight is height times area. Swapped radii give the same
    // weight.
    weights.push_back(std::fabs(c.Z) * std::fabs(c.R1 * c.R1 - c.R0 * c.R0));
  }
  return QuietestRoseAngle(angles, weights);
}

// Finds a ring spacing h of the 1-2-5 kind that puts Fmax / h between 2 and 6, and the number of
// rings K. On failure it returns false with h and K both 0.
bool RoseRingStep(double Fmax, double& h, std::int32_t& K) {
  h = 0.0;
  K = 0;
  if (!std::isfinite(Fmax) || !(Fmax > 0.0)) return false;
  double step = 1.0;
  // Each round moves Fmax/h by at least a factor 2 towards 2 ... 6; the bound only guards the
  // loop against a value that floating point could keep just outside.
  for (int round = 0; round < 4000; ++round) {
    const double q = Fmax / step;
    if (q <= 6.0 && q >= 2.0) break;
    // The three tests cascade, since each sees the step changed by the one before. Fmax = 50 goes
    // from step 1 to 10, where the ratio 5 also meets the last test, giving step 20 and ratio 2.5.
    if (q > 6.0) {
      if (Fmax / step > 40.0) step *= 10.0;
      if (Fmax / step > 12.0 && Fmax / step <= 40.0) step *= 5.0;
      if (Fmax / step > 4.0 && Fmax / step <= 12.0) step *= 2.0;
    } else {
      if (Fmax / step < 0.2) step /= 10.0;
      if (Fmax / step >= 0.2 && Fmax / step < 1.2) step /= 5.0;
      if (Fmax / step >= 1.2 && Fmax / step < 3.0) step /= 2.0;
    }
    if (!(step > 0.0) || !std::isfinite(step)) return false;
  }
  // Rounds to the nearest ring count with halves going down: a ratio of 2.5 gives 2 rings, so the
  // outermost ring may lie up to half a step inside Fmax.
  const double rings = std::ceil(Fmax / step - 0.5);
  // Also rejects NaN and keeps the cast to a 32-bit integer in range.
  if (!(rings >= 0.0 && rings < 1e6)) return false;
  h = step;
  K = static_cast<std::int32_t>(rings);
  return true;
}

namespace {

double At(const TDynamicVectorSingle& v, std::size_t i) {
  return i < v.size() ? static_cast<double>(v[i]) : 0.0;
}

}  // namespace

TDirectionalChartData BuildDirectionalChartData(TDirectionalMethod Method,
                                                const T3DWaveAnalysisResultsInputRecord& In,
                                                const T3DWaveAnalysisResultsOutputRecord& Out,
                                                bool Stairs) {
  const bool bdm = Method == TDirectionalMethod::BDM;
  TDirectionalChartData d;
  d.Stairs = Stairs;
  d.Series.assign(bdm ? bdm_series::Count : mlm_series::Count, {});
  const TDynamicMatrixSingle& M = bdm ? Out.Series3DSpectraBDMArray : Out.Series3DSpectraMLMArray;
  // Leaves before Failed is cleared; the series list already has its full length, so positions
  // stay valid but hold no points.
  if (M.empty()) return d;
  d.Failed = false;
  if (bdm)
    GetBDMSpectrumPlotLimits(In, Out, d.Step, d.Fmax, d.Smax);
  else
    GetMLMSpectrumPlotLimits(In, Out, d.Step, d.Fmax, d.Smax);
  const std::int32_t N = Out.DataNoInFFTBlock;
  const std::int32_t ndir = bdm ? In.BDMDirNo : 360;
  // These values are divisors or go under the square root below, so they are checked before df and
  // dTheta are formed.
  if (N <= 0 || ndir <= 0 || !(In.LengthScale > 0.0) || !(In.SampleFreq > 0.0)) {
    d.Failed = true;
    return d;
  }
  // Frequency step at prototype scale: SampleFreq 10, Step 0, LengthScale 4 and N 256 give 10 / 2
  // / 256 = 0.0195 Hz.
  d.df = In.SampleFreq / (d.Step + 1) / std::sqrt(In.LengthScale) / N;
  d.dTheta = 2.0 * std::numbers::pi / ndir;
  d.Directions = ndir;
  const std::size_t half = static_cast<std::size_t>(N / 2);
  const std::size_t nd = static_cast<std::size_t>(ndir);

  // Peak of the directional spectrum (the first maximum wins).
  double s3max = 0.0;
  for (std::size_t i = 0; i < half && i < M.size(); ++i)
    for (std::size_t k = 0; k < nd && k < M[i].size(); ++k)
      if (M[i][k] > s3max) {
        s3max = M[i][k];
        // Directions are taken at the middle of their bin: with 360 bins, k = 90 means 90.5
        // degrees.
        d.ThetaPeak = (static_cast<double>(k) + 0.5) * d.dTheta;
      }

  const int surface = bdm ? bdm_series::Surface : mlm_series::Surface;
  const int grid = bdm ? bdm_series::ColorGrid : mlm_series::ColorGrid;
  const std::size_t rows = std::min({half, M.size(), std::size_t{2000}});
  d.SurfaceRows = static_cast<std::int32_t>(rows);
  d.Series[surface].X.reserve(rows * nd);
  // The surface receives rows times nd points, row by row, with 0 for missing values, so it stays
  // a complete grid. Rose cells come from the same loop and share its row limit.
  for (std::size_t i = 0; i < rows; ++i) {
    const double f = static_cast<double>(i) * d.df;
    const bool inBand = Out.CutOffLowBound < f && f < Out.CutOffTopBound;
    for (std::size_t k = 0; k < nd; ++k) {
      const double v = k < M[i].size() ? M[i][k] : 0.0;
      const double z =
          bdm ? (static_cast<double>(k) + 0.5) * 360.0 / ndir : static_cast<double>(k) + 0.5;
      d.Series[surface].Add(f, v / d.dTheta, z);
      // Cells at or below 0.5 % of the peak are left out of the rose. With a peak of 0 no cell
      // passes.
      if (inBand && v > 0.005 * s3max) {
        TRoseCell c;
        c.R0 = f;
        c.R1 = f + d.df;
        // Converts a clockwise direction from the top to a mathematical angle, so A0 is larger
        // than A1. With 36 directions, cell 0 runs from 90 down to 80 degrees.
        c.A0 = std::numbers::pi / 2 - static_cast<double>(k) * d.dTheta;
        c.A1 = std::numbers::pi / 2 - static_cast<double>(k + 1) * d.dTheta;
        c.Z = v / d.dTheta;
        d.Rose.push_back(c);
      }
    }
  }
  // Must follow the loop above, because it copies the finished surface points.
  d.Series[grid] = d.Series[surface];

  const TDynamicVectorSingle& spreading = bdm ? Out.SeriesNormalisedSpreadingFunctionBDMArray
                                              : Out.SeriesNormalisedSpreadingFunctionMLMArray;
  const int spreadingPos = bdm ? bdm_series::Spreading : mlm_series::Spreading;
  for (std::size_t k = 0; k < nd && k < spreading.size(); ++k) {
    const double x = bdm ? (static_cast<double>(k) + 0.5) * d.dTheta * 180.0 / std::numbers::pi
                         : static_cast<double>(k) + 0.5;
    d.Series[spreadingPos].Add(x, spreading[k]);
  }

  // Rings, their labels and the compass rays.
  if (RoseRingStep(d.Fmax, d.RingStep, d.Rings)) {
    for (std::int32_t m = 1; m <= d.Rings; ++m)
      d.RingLabels.push_back(FloatToStrGeneral(m * d.RingStep) + "Hz");
    // Rays reach 10 % beyond the outermost ring. Ray j = 3 has angle 0, points right and is
    // labelled 90 degrees.
    const double R = 1.1 * d.RingStep * d.Rings;
    for (int j = 0; j < 12; ++j) {
      const double a = std::numbers::pi / 2 - j * 2.0 * std::numbers::pi / 12.0;
      d.RayX.push_back(R * std::cos(a));
      d.RayY.push_back(R * std::sin(a));
      d.RayLabels.push_back(IntToStr(j * 30) + "\xC2\xB0");
    }
  }
  // Clockwise from the top, a peak below 180 degrees lies in the right half and sets LabelsLeft;
  // one above 270 or below 90 lies in the upper half and sets LabelsTop.
  d.LabelsLeft = d.ThetaPeak < std::numbers::pi;
  d.LabelsTop = d.ThetaPeak > 1.5 * std::numbers::pi || d.ThetaPeak < 0.5 * std::numbers::pi;

  // Frequency spectra and the per-frequency series inside the band.
  const TDynamicVectorSingle& inc =
      bdm ? Out.SeriesIncidentSpectraBDMArray : Out.SeriesIncidentSpectraMLMArray;
  const TDynamicVectorSingle& refl =
      bdm ? Out.SeriesReflectedSpectraBDMArray : Out.SeriesReflectedSpectraMLMArray;
  double s1max = 0.0;
  for (std::size_t i = 0; i < half && i < inc.size(); ++i) s1max = std::max(s1max, At(inc, i));
  // Entry p is written to Series[2 + p], so the order of these lists is tied to the series
  // positions: 2 to 14 for BDM and 2 to 6 for MLM.
  std::vector<const TDynamicVectorSingle*> perFrequency;
  if (bdm) {
    perFrequency = {&Out.SeriesRefCoefBDMArray,
                    &Out.SeriesMainDirectionIncidentLevel1BDMArray,
                    &Out.SeriesMainDirectionIncidentLevel2BDMArray,
                    &Out.SeriesMainDirectionIncidentLevel2BDMArray,
                    &Out.SeriesMainDirectionReflectedLevel1BDMArray,
                    &Out.SeriesMainDirectionReflectedLevel2BDMArray,
                    &Out.SeriesMainDirectionReflectedLevel2BDMArray,
                    &Out.SeriesSpreadingIncidentLevel1BDMArray,
                    &Out.SeriesSpreadingIncidentLevel2BDMArray,
                    &Out.SeriesSpreadingIncidentLevel3BDMArray,
                    &Out.SeriesSpreadingReflectedLevel1BDMArray,
                    &Out.SeriesSpreadingReflectedLevel2BDMArray,
                    &Out.SeriesSpreadingReflectedLevel3BDMArray};
  } else {
    perFrequency = {&Out.SeriesRefCoefMLMArray, &Out.SeriesMainDirectionIncidentLevel3MLMArray,
                    &Out.SeriesMainDirectionReflectedLevel3MLMArray,
                    &Out.SeriesSpreadingIncidentLevel3MLMArray,
                    &Out.SeriesSpreadingReflectedLevel3MLMArray};
  }
  // Starts at 1 to omit the zero-frequency bin, although that bin still counts towards s1max.
  for (std::size_t i = 1; i < half; ++i) {
    const double f = static_cast<double>(i) * d.df;
    // For stairs the point moves to the left edge of its bin, so the step is centred on f. The
    // band test and the per-frequency series keep the unshifted f.
    const double x0 = Stairs ? (static_cast<double>(i) - 0.5) * d.df : f;
    if (i < inc.size()) d.Series[0].Add(x0, At(inc, i));
    if (i < refl.size()) d.Series[1].Add(x0, At(refl, i));
    if (Out.CutOffLowBound < f && f < Out.CutOffTopBound && At(inc, i) > 0.01 * s1max) {
      for (std::size_t p = 0; p < perFrequency.size(); ++p)
        if (i < perFrequency[p]->size()) d.Series[2 + p].Add(f, (*perFrequency[p])[i]);
    }
  }
  return d;
}

TSeriesPoints DirectionalExportPoints(const TDirectionalChartData& Data, TDirectionalMethod Method,
                                      int Position) {
  (void)Method;
  if (Position < 0 || static_cast<std::size_t>(Position) >= Data.Series.size()) return {};
  // Works on a copy, so the chart's own points keep their shift. With df = 0.02, bin 5 is stored
  // at 0.09 for stairs and exported at 0.10.
  TSeriesPoints p = Data.Series[static_cast<std::size_t>(Position)];
  if (Position == 0 || Position == 1) {
    p.Z.clear();
    const double shift = Data.Stairs ? 0.5 * Data.df : 0.0;
    for (double& x : p.X) x += shift;
  }
  return p;
}

// Samples the distribution in 1-degree steps over 90 degrees either side of Theta0, scaled to a
// peak of 1. D is evaluated around 0 and Theta0 merely shifts the x values; p is in degrees for
// type 0.
TSeriesPoints StandardSpreadingPoints(std::int32_t Type, double Theta0, double p) {
  auto D = [Type, p](double theta) {
    switch (Type) {
      case 0:
        return GaussianSpreadingFunction(theta, 0.0, p * std::numbers::pi / 180.0);
      case 1:
        return LonguetHigginsSpreadingS(theta, 0.0, p);
      case 2:
        return LonguetHigginsSpreadingS1(theta, 0.0, p);
      default:
        return NormalCircularSpreading(theta, 0.0, p);
    }
  };
  // Divisor for the whole curve, hence checked before the first point is added.
  const double d0 = D(0.0);
  if (!std::isfinite(d0) || !(d0 > 0.0))
    throw EMarelogError("The spreading distribution has no finite peak for this parameter");
  // Wraps once, which is enough for Theta0 from -270 to 630. Theta0 = 30 starts at 300 and jumps
  // from 359 to 0 on the way, so x need not increase along the series.
  auto reduce = [](double x) {
    if (x < 0.0) x += 360.0;
    if (x > 360.0) x -= 360.0;
    return x;
  };
  TSeriesPoints s;
  // This zero and the one after the loop share their x with the first and last samples, so the
  // curve ends in vertical edges.
  s.Add(reduce(Theta0 - 90.0), 0.0);
  for (int i = 0; i <= 180; ++i) {
    const double delta = i - 90.0;
    const double y = D(delta * std::numbers::pi / 180.0) / d0;
    if (!std::isfinite(y))
      throw EMarelogError("The spreading distribution cannot be computed for this parameter");
    s.Add(reduce(Theta0 + delta), y);
  }
  s.Add(reduce(Theta0 + 90.0), 0.0);
  return s;
}

std::string SpreadingParameterLabel(std::int32_t Type) {
  switch (Type) {
    case 0:
      return "Sigma [Deg.]";
    case 1:
      return "Spreading Parameter s";
    case 2:
      return "Spreading Parameter s1";
    default:
      return "Spreading Parameter A";
  }
}

// Returns nothing when the selection is out of range, fewer than two data files are present, the
// chosen method did not succeed or the direction is not finite. An unusable parameter does not
// cancel the prefill; its text just stays empty.
std::optional<TSpreadingPrefill> StandardSpreadingPrefill(
    std::int32_t Type, TDirectionalMethod Method, std::int32_t NoDataFiles,
    const T3DWaveAnalysisResultsOutputArray& Out, std::int32_t Selected) {
  if (NoDataFiles < 2 || Selected < 0 || static_cast<std::size_t>(Selected) >= Out.size())
    return std::nullopt;
  const T3DWaveAnalysisResultsOutputRecord& r = Out[static_cast<std::size_t>(Selected)];
  const bool bdm = Method == TDirectionalMethod::BDM;
  if (!(bdm ? r.SuccesfullBDM : r.SuccesfullMLM)) return std::nullopt;
  const double direction = bdm ? r.BDM_teta_I2 : r.MLM_teta_I2;
  const double sigma = bdm ? r.BDM_sigma_I2 : r.MLM_sigma_I2;  // degrees
  if (!std::isfinite(direction)) return std::nullopt;
  double p = 0.0;
  const double sigmaRad = sigma * std::numbers::pi / 180.0;
  switch (Type) {
    case 0:
      p = sigma;
      break;
    case 1:
      p = bdm ? r.BDM_SI3 : r.MLM_SI3;
      break;
    case 2:  // no cos^(2 s1) is as wide as a uniform half range
      // The limits are tested before the conversion is called; a width outside them, or NaN,
      // becomes 0 and ends up as empty text.
      p = std::isfinite(sigma) && sigmaRad > 0.0 && sigmaRad < kWidestSpreadS1
              ? CalcS1FromSigma(sigmaRad)
              : 0.0;
      break;
    default:
      p = std::isfinite(sigma) && sigmaRad > 0.0 && sigmaRad < kWidestSpreadSA
              ? CalcAFromSigma(sigmaRad)
              : 0.0;
  }
  const auto text = [](double v) { return FloatToStrReportFixed(v, 5, 2); };
  TSpreadingPrefill f{text(direction), ""};
  // A parameter shown as 0.00 would be refused by Add: the edit keeps its text instead.
  if (std::isfinite(p) && p > 0.0 && TryStrToFloat(text(p)).value_or(0.0) > 0.0)
    f.SpreadingPar = text(p);
  return f;
}
