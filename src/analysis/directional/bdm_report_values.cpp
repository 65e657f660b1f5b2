/*
 * Turns the input and output records of a directional analysis into finished report pages: caption
 * texts, a wave rose and three frequency charts. MakeBDMReport checks the request, then handles
 * one file per page. It settles the page's flags and frequency axis first, because the caption and
 * styling helpers read them from the page. StyleCharts then creates the chart series in a fixed
 * order, and MakeFrequencyCharts fills them by index, so it has to run afterwards. The rose and
 * the chart points are made just for pages whose results are shown; other pages keep styled charts
 * without data.
 */
#include "analysis/directional/bdm_report_values.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis/directional/directional_split_line.h"
#include "analysis/directional/spectrum_plot_limits.h"
#include "numeric/target_spectrum.h"
#include "presentation/report_rules.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Fifteen digits hide binary noise from scaling: 100 x 0.07 is 7.000000000000001 as a double and
// prints as 7.
std::string G15(double v) { return FloatToStrReportGeneral(v, 15); }

// The report's shorter forms round the value's 15-digit decimal text, halves away from zero
// (0.2345 x 100 is 23.449999... in binary and prints as 23.5 at three digits): the value is
// taken at 15 digits and moved two units of its last binary place away from zero, which carries
// a decimal tie across and leaves every other value's rounding as it was.
double AtFifteenDigits(double v) {
  // Zero has to be kept out of the step below, which would turn it into a tiny nonzero number.
  // Infinities and NaN have no decimal digits to round.
  if (!std::isfinite(v) || v == 0) return v;
  const double d = StrToFloat(FloatToStrReportGeneral(v, 15));
  const double away = v > 0 ? INFINITY : -INFINITY;
  return std::nextafter(std::nextafter(d, away), away);
}
std::string G(double v, int digits) { return FloatToStrReportGeneral(AtFifteenDigits(v), digits); }
// For example F(0.05, 5, 3) gives "0.050" and F(185, 3, 2) gives "185.00".
std::string F(double v, int digits, int decimals) {
  return FloatToStrReportFixed(AtFifteenDigits(v), digits, decimals);
}

// The 13 result rows: caption base names of the incident and reflected value labels.
struct TResultRow {
  const char* Incident;
  const char* Reflected;
};
// The order must match the rows of values in ResultCaptions, since the two tables are joined by
// index alone. A new row needs an entry at the same place in both, and the counts of 13 changed
// with it.
constexpr TResultRow kResultRows[13] = {
    {"QRLabelBDMHmoIncidentValue", "QRLabelBDMHmoReflectedValue"},
    {"QRLabelBDMTPIncidentValue", "QRLabelBDMTPReflectedValue"},
    {"QRLabelBDMT_10IncidentValue", "QRLabelBDMT_10ReflectedValue"},
    {"QRLabelBDMT01IncidentValue", "QRLabelBDMT01ReflectedValue"},
    {"QRLabelBDMT02IncidentValue", "QRLabelBDMT02ReflectedValue"},
    {"QRLabelBDMSpektralWidth4IncidentValue", "QRLabelBDMSpektralWidth4ReflectedValue"},
    {"QRLabelBDMSpektralWidth2IncidentValue", "QRLabelBDMSpektralWidth2ReflectedValue"},
    {"QRLabelBDMMainDirL1IncidentValue", "QRLabelBDMMainDirL1ReflectedValue"},
    {"QRLabelBDMMainDirL2IncidentValue", "QRLabelBDMMainDirL2ReflectedValue"},
    {"QRLabelBDMMainDirL3IncidentValue", "QRLabelBDMMainDirL3ReflectedValue"},
    {"QRLabelBDMSpreadingL1IncidentValue", "QRLabelBDMSpreadingL1ReflectedValue"},
    {"QRLabelBDMSpreadingL2IncidentValue", "QRLabelBDMSpreadingL2ReflectedValue"},
    {"QRLabelBDMSpreadingL3IncidentValue", "QRLabelBDMSpreadingL3ReflectedValue"},
};

// Reads p.Ascii, p.BandPass and p.GaugeCount, so these must be set before the call. The settings
// come from the input record, while the cut-offs, the block length and the number of blocks come
// from the output record. It runs for failed files too, whose input section is still printed.
void InputCaptions(const TBDMReportRequest& r, const T3DWaveAnalysisResultsInputRecord& in,
                   const T3DWaveAnalysisResultsOutputRecord& out, TBDMReportPage& p) {
  TReportCaptions& c = p.Captions;
  c.Set("QRLabelInputDataFileValue",
        r.DataFileWidth ? FitPathCaption(in.FileName, 198, r.DataFileWidth) : in.FileName);
  // A step s divides the sample rate by s + 1: 100 Hz with s = 2 gives 33.333 Hz at five digits.
  // With s = 0 the rate is unchanged and the note is left out.
  const std::int32_t s =
      DownSamplingStepOf(in.EnableDownSampling, in.SampleFreq, in.DownSamplingFrequency);
  std::string fs = G15(in.SampleFreq) + " Hz";
  if (s >= 1) fs += " (Downsampled to " + G(in.SampleFreq / (s + 1), 5) + " Hz)";
  c.Set("QRLabelInputSampleFreqValue", fs);
  c.Set("QRLabelInputWaterDepthValue", G15(in.WaterDepth) + " m");
  c.Set("QRLabelInputLengthScaleValue", G15(in.LengthScale));
  // Caption names count gauges from 0 and the printed text from 1, so "QRLabelInputGauge[1]" reads
  // "Gauge 2 (u)".
  for (int g = 0; g < p.GaugeCount; ++g) {
    const WaveGaugeRecord& w = in.WaveGaugeSetup[static_cast<std::size_t>(g)];
    c.Set(BDMGaugeCaptionName("QRLabelInputGauge", g),
          "Gauge " + IntToStr(g + 1) + " (" + GaugeTypeToStr(w.GaugeType) + ")");
    c.Set(BDMGaugeCaptionName("QRLabelInputGaugeChannelNumberValue", g), IntToStr(w.ChannelNo));
    c.Set(BDMGaugeCaptionName("QRLabelInputGaugeCalibCoefValue", g), w.CalibFunction);
    c.Set(BDMGaugeCaptionName("QRLabelInputPosXValue", g), G15(w.XCoord));
    c.Set(BDMGaugeCaptionName("QRLabelInputPosYValue", g), G15(w.YCoord));
    // Gauge types up to 1 print a dash, whatever ZCoord holds.
    c.Set(BDMGaugeCaptionName("QRLabelInputPosZValue", g), w.GaugeType > 1 ? G15(w.ZCoord) : "-");
  }
  std::string skip = p.Ascii ? "Header: " + IntToStr(in.HeadLineNo) + "     " : std::string();
  // The larger of the input record's and the output record's count is printed, separately for the
  // start and the end.
  skip += "Start: " + IntToStr(std::max(in.PointsToSkipStart, out.PointsToSkipStart)) +
          "     End: " + IntToStr(std::max(in.PointsToSkipEnd, out.PointsToSkipEnd));
  c.Set("QRLabelInputSkipValue", skip);
  // Without band-pass filtering both bounds are set to empty texts, so the cut-offs held in the
  // output record do not appear on the page.
  c.Set("QRLabelInputFreqLowerBoundValue",
        p.BandPass ? F(out.CutOffLowBound, 5, 3) + " Hz" : std::string());
  c.Set("QRLabelInputFreqUpperBoundValue",
        p.BandPass ? F(out.CutOffTopBound, 5, 3) + " Hz" : std::string());
  c.SetEnabled("QRLabelInputFreqUpperBoundValue", p.BandPass);
  c.Set("QRLabelInputNumberFFTBlocksValue", IntToStr(out.SubSeriesNo));
  c.Set("QRLabelInputOverlapSubseriesValue", G15(100.0 * in.Overlap) + "%");
  c.Set("QRLabelInputTaperWidthValue", G15(100.0 * in.TaperWidth) + "%");
  c.Set("QRLabelInputDataNoInFFTValue", IntToStr(out.DataNoInFFTBlock));
  c.Set("QRLabelInputBDMNumberOfDirectionsValue", IntToStr(in.BDMDirNo));
  c.Set("QRLabelInputBDMInitialSmotthessFactorValue", G15(in.BDM_u_init));
  // Weight 0 prints the product form; any other value prints the sum.
  c.Set("QRLabelInputBDMWeightValue", in.Weight == 0 ? "Si * Sr" : "Si + Sr");
  c.Set("QRLabelInputBDMSystemValue",
        DirectionalIncidentRangeText(in.System, in.CustomIncLowerBound, in.CustomIncUpperBound,
                                     in.CustomReflLowerBound, in.CustomReflUpperBound));
}

// Needs p.ResultsShown. When it is false the numbers in o are not read at all, and the overall
// coefficient plus the 13 pairs, 27 captions in all, read "ERR".
void ResultCaptions(const T3DWaveAnalysisResultsOutputRecord& o, TBDMReportPage& p) {
  TReportCaptions& c = p.Captions;
  if (!p.ResultsShown) {
    c.Set("QRLabelBDMOverallReflCoefValue", "ERR");
    for (const TResultRow& row : kResultRows) {
      c.Set(row.Incident, "ERR");
      c.Set(row.Reflected, "ERR");
    }
    return;
  }
  c.Set("QRLabelBDMOverallReflCoefValue", G(100.0 * o.BDM_TotalReflectionCoef, 3) + "%");
  // Row k belongs to kResultRows[k], with the incident text first and the reflected text second.
  const std::string values[13][2] = {
      {G(o.BDM_Hm0_I, 4), G(o.BDM_Hm0_R, 4)},
      {G(o.BDM_Tp_I, 4), G(o.BDM_Tp_R, 4)},
      {G(o.BDM_T_10_I, 4), G(o.BDM_T_10_R, 4)},
      {G(o.BDM_T01_I, 4), G(o.BDM_T01_R, 4)},
      {G(o.BDM_T02_I, 4), G(o.BDM_T02_R, 4)},
      {G(o.BDM_SpectrumWidth4_I, 4), G(o.BDM_SpectrumWidth4_R, 4)},
      {G(o.BDM_SpectrumWidth2_I, 4), G(o.BDM_SpectrumWidth2_R, 4)},
      {F(o.BDM_teta_I1, 3, 2), F(o.BDM_teta_R1, 3, 2)},
      {F(o.BDM_teta_I2, 3, 2), F(o.BDM_teta_R2, 3, 2)},
      // Levels 2 and 3 share one main direction.
      {F(o.BDM_teta_I2, 3, 2), F(o.BDM_teta_R2, 3, 2)},
      {F(o.BDM_sigma_I1, 3, 2), F(o.BDM_sigma_R1, 3, 2)},
      {F(o.BDM_sigma_I2, 3, 2), F(o.BDM_sigma_R2, 3, 2)},
      {F(o.BDM_sigma_I3, 3, 2) + " (s = " + F(o.BDM_SI3, 3, 2) + ")",
       F(o.BDM_sigma_R3, 3, 2) + " (s = " + F(o.BDM_SR3, 3, 2) + ")"},
  };
  for (int k = 0; k < 13; ++k) {
    c.Set(kResultRows[k].Incident, values[k][0]);
    c.Set(kResultRows[k].Reflected, values[k][1]);
  }
}

TReportSeriesModel Line(const std::string& title, std::uint32_t color, int width = 1) {
  TReportSeriesModel s;
  s.Kind = TReportSeriesKind::Line;
  s.Title = title;
  s.Color = color;
  s.PenWidth = width;
  return s;
}

// The styling of the three frequency charts, applied to every page.
void StyleCharts(const TReportSettings& settings, TBDMReportPage& p) {
  TReportChartModel& sp = p.Spectrum;
  const int mode = settings.SpectraPlotMode;
  // Creates series 0 (incident) and 1 (reflected). Plot mode 0 or lower-than-2 values give filled
  // areas, with stairs in mode 0 alone; mode 2 gives thicker lines, and any higher mode gives
  // points.
  for (int k = 0; k < 2; ++k) {
    TReportSeriesModel s = Line(k == 0 ? "Incident" : "Reflected", k == 0 ? 0x008000 : 0x0000FF);
    if (mode <= 1) {
      s.Kind = TReportSeriesKind::Area;
      s.Stairs = mode == 0;
    } else if (mode == 2) {
      s.PenWidth = 2;
    } else {
      s.Kind = TReportSeriesKind::Points;
    }
    sp.Series.push_back(s);
  }
  // The coefficient must stay series 2 and the target spectrum series 3, because
  // MakeFrequencyCharts addresses them by these indices. The target has no title and stays out of
  // the legend, and it remains without points when there is no target to show.
  TReportSeriesModel coef = Line("Refl. coef.", 0xFFFF00, 2);
  coef.OnRightAxis = true;
  sp.Series.push_back(coef);
  TReportSeriesModel target = Line("", 0x000000, 2);
  target.ShowInLegend = false;
  sp.Series.push_back(target);
  sp.Left.Title = "Spectral Density [m²·s]";
  sp.Right.Title = "Reflection Coefficient";
  sp.Right.SetRange(0, 1);
  sp.Bottom.Title = "Frequency [Hz]";
  sp.Bottom.SetRange(0, p.MaxFreq);
  // Just the lower end is fixed here. MakeFrequencyCharts sets the full range once the largest
  // density is known.
  sp.Left.Automatic = false;
  sp.Left.MinOnly = true;
  sp.Left.Min = 0;
  sp.LegendVisible = true;

  TReportChartModel& md = p.MainDirections;
  // Same order as dirs in MakeFrequencyCharts.
  md.Series = {Line("Incident - Level 1", 0x000000), Line("Incident - Level 2 + 3", 0xFF0000),
               Line("Reflected - Level 1", 0x008000), Line("Reflected - Level 2 + 3", 0x0000FF)};
  md.Left.Title = "Main Dir. [°]";
  md.Left.SetRange(0, 360);
  md.Bottom.Title = "Frequency [Hz]";
  md.Bottom.SetRange(0, p.MaxFreq);
  md.LegendVisible = false;

  TReportChartModel& sd = p.Spreading;
  // Same order as spreads in MakeFrequencyCharts, which also widens the axis beyond 100 degrees
  // when a value needs it.
  sd.Series = {Line("Incident - Level 1", 0x000000),  Line("Incident - Level 2", 0xFF0000),
               Line("Incident - Level 3", 0x008000),  Line("Reflected - Level 1", 0x0000FF),
               Line("Reflected - Level 2", 0xFFFF00), Line("Reflected - Level 3", 0x800080)};
  sd.Bottom.Title = "Frequency [Hz]";
  sd.Bottom.SetRange(0, p.MaxFreq);
  sd.Left.Title = "Spreading [°]";
  sd.Left.SetRange(0, 100);
  sd.LegendVisible = true;
}

// Reads a missing tail as 0, so a series shorter than the incident spectrum cannot be read past
// its end.
double At(const TDynamicVectorSingle& v, std::size_t n) {
  return n < v.size() ? static_cast<double>(v[n]) : 0.0;
}

// Finds the peak in a first pass, since the threshold for drawing a cell depends on it, then
// builds the cells, rings and compass arrows. BDMDirNo must be positive because the bin width
// divides by it; MakeBDMReport checks this beforehand.
void MakeRose(const T3DWaveAnalysisResultsInputRecord& in,
              const T3DWaveAnalysisResultsOutputRecord& out, double df, TBDMRose& rose,
              double MaxFreq) {
  const int N = out.DataNoInFFTBlock / 2;
  const int D = in.BDMDirNo;
  const double dtheta = 2 * kPi / D;
  const auto& S = out.Series3DSpectraBDMArray;
  double smax = 0, thetaMax = 0;
  // The peak is taken over all stored frequencies, also those above the upper cut-off that get no
  // cell. The limits by vector size guard against fewer rows or columns than the settings imply. A
  // NaN fails the comparison and cannot become the peak, and among equal values the first one
  // counts.
  for (int n = 0; n < N && n < static_cast<int>(S.size()); ++n) {
    const auto& row = S[static_cast<std::size_t>(n)];
    for (int j = 0; j < D && j < static_cast<int>(row.size()); ++j) {
      if (row[static_cast<std::size_t>(j)] > smax) {
        smax = row[static_cast<std::size_t>(j)];
        thetaMax = j * dtheta;
      }
    }
  }
  rose.ZMax = smax;
  // The cells hold the values per direction bin; the scale reads per radian.
  rose.DensityMax = smax / dtheta;
  auto polar = [](double r, double a) { return TBDMRosePoint{r * std::cos(a), r * std::sin(a)}; };
  for (int n = 0; n < N && n < static_cast<int>(S.size()); ++n) {
    const auto& row = S[static_cast<std::size_t>(n)];
    // Tests the inner edge of the cell, so the last ring of cells may reach past the cut-off.
    if (!(n * df < out.CutOffTopBound)) continue;
    for (int j = 0; j < D && j < static_cast<int>(row.size()); ++j) {
      const double z = row[static_cast<std::size_t>(j)];
      // Cells at or below 0.5 % of the peak are dropped, and so are cells that are not finite.
      if (!(z > 0.005 * smax) || !std::isfinite(z)) continue;
      // Turns compass angles into mathematical ones. Direction j is the middle of its bin: with 36
      // directions, bin 3 covers 25 to 35 degrees clockwise from up, so a1 is 65 degrees and a2 is
      // 55 degrees.
      const double a1 = kPi / 2 - (j - 0.5) * dtheta, a2 = kPi / 2 - (j + 0.5) * dtheta;
      // The corners run around the outline, out along a1 and back along a2, so that neighbouring
      // corners share an edge.
      rose.Cells.push_back(
          {{polar(n * df, a1), polar((n + 1) * df, a1), polar((n + 1) * df, a2), polar(n * df, a2)},
           z});
    }
  }
  double R = 0;
  int rings = 0;
  if (!BDMRoseRingSpacing(MaxFreq, R, rings)) return;
  rose.RingSpacing = R;
  // A main direction in the right half of the compass sets the left flag, and one in the upper
  // half sets the top flag; 30 degrees sets both.
  rose.LabelsAlignLeft = thetaMax < kPi;
  rose.LabelsAlignTop = thetaMax > 1.5 * kPi || thetaMax < kPi / 2;
  // Radii are multiples of R, for example 0.5, 1 and 1.5 Hz. The margins of the label bounds are
  // fractions of R rather than of r, so they are equal on all rings.
  for (int k = 0; k < rings; ++k) {
    const double r = (k + 1) * R;
    rose.Rings.push_back({r,
                          {-0.71 * r - 0.2 * R, -0.712 * r - 0.1 * R},
                          {0.71 * r + 0.2 * R, 0.71 * r + 0.1 * R},
                          G15(r) + "Hz"});
  }
  // The arrows start 10 % outside the outermost ring and end at the centre; three rings of 0.5 Hz
  // put the start at 1.65.
  const double rho = 1.1 * rings * R;
  for (int m = 0; m < 12; ++m) {
    // Steps of 30 degrees clockwise from up, so m = 3 gives angle 0, which lies to the right.
    const double b = kPi / 2 - m * 2 * kPi / 12;
    rose.Arrows.push_back(
        {polar(rho, b), {0, 0}, IntToStr(RoundToInt(m * 360.0 / 12)) + "\xC2\xB0"});
  }
  rose.AxisLimit = 1.2 * MaxFreq;
}

// Appends points to the series that StyleCharts has created; f is the file's index in the data
// file list, not the page number.
void MakeFrequencyCharts(const T3DWaveAnalysisResultsInputRecord& in,
                         const T3DWaveAnalysisResultsOutputRecord& out, const TBDMReportRequest& r,
                         int f, double df, TBDMReportPage& p) {
  const auto& SI = out.SeriesIncidentSpectraBDMArray;
  const auto& SR = out.SeriesReflectedSpectraBDMArray;
  double maxDensity = 0;
  for (float v : SI) maxDensity = std::max(maxDensity, static_cast<double>(v));
  for (float v : SR) maxDensity = std::max(maxDensity, static_cast<double>(v));
  // Stairs are shifted by half a bin so that a step is centred on its frequency: bin 4 starts at
  // 3.5 df. The shift applies to the spectra and the coefficient, not to the direction and
  // spreading charts.
  const double h = r.Settings.SpectraPlotMode == 0 ? 0.5 : 0.0;
  auto& sp = p.Spectrum.Series;
  const TDynamicVectorSingle* dirs[4] = {&out.SeriesMainDirectionIncidentLevel1BDMArray,
                                         &out.SeriesMainDirectionIncidentLevel2BDMArray,
                                         &out.SeriesMainDirectionReflectedLevel1BDMArray,
                                         &out.SeriesMainDirectionReflectedLevel2BDMArray};
  const TDynamicVectorSingle* spreads[6] = {
      &out.SeriesSpreadingIncidentLevel1BDMArray,  &out.SeriesSpreadingIncidentLevel2BDMArray,
      &out.SeriesSpreadingIncidentLevel3BDMArray,  &out.SeriesSpreadingReflectedLevel1BDMArray,
      &out.SeriesSpreadingReflectedLevel2BDMArray, &out.SeriesSpreadingReflectedLevel3BDMArray};
  double spreadMax = 0;
  for (std::size_t n = 0; n < SI.size(); ++n) {
    const double x = (static_cast<double>(n) - h) * df;
    const double si = SI[n], sr = At(SR, n);
    sp[0].X.push_back(x);
    sp[0].Y.push_back(si);
    sp[1].X.push_back(x);
    sp[1].Y.push_back(sr);
    const double fn = static_cast<double>(n) * df;
    // The cut-offs are exclusive and compared with the unshifted frequency. Since maxDensity is
    // not negative, the 1 % test also keeps si above 0 for the division below. The target spectrum
    // has not been added to maxDensity yet, so it does not influence which points are kept.
    if (out.CutOffLowBound < fn && fn < out.CutOffTopBound && si > 0.01 * maxDensity) {
      sp[2].X.push_back(x);
      // The coefficient is an amplitude ratio, hence the root of the density ratio: a quarter of
      // the density gives 0.5.
      sp[2].Y.push_back(std::sqrt(sr / si));
      for (int k = 0; k < 4; ++k) {
        p.MainDirections.Series[static_cast<std::size_t>(k)].X.push_back(fn);
        p.MainDirections.Series[static_cast<std::size_t>(k)].Y.push_back(At(*dirs[k], n));
      }
      for (int k = 0; k < 6; ++k) {
        const double v = At(*spreads[k], n);
        p.Spreading.Series[static_cast<std::size_t>(k)].X.push_back(fn);
        p.Spreading.Series[static_cast<std::size_t>(k)].Y.push_back(v);
        // A value that is not finite must not set the axis range, although its point is still
        // stored.
        if (std::isfinite(v)) spreadMax = std::max(spreadMax, v);
      }
    }
  }
  p.Spreading.Left.SetRange(0, std::max(100.0, spreadMax));
  // A list of test data shorter than the file list leaves the remaining files without a target.
  if (r.TestData && static_cast<std::size_t>(f) < r.TestData->size()) {
    double targetMax = 0;
    std::vector<TTargetSpectrumPoint> points;
    std::string text;
    bool shown = false;
    const double xmax = sp[0].X.empty() ? 0.0 : sp[0].X.back();
    MakeTargetSpectrumSeries(in.LengthScale, (*r.TestData)[static_cast<std::size_t>(f)], 0, xmax,
                             4096, targetMax, points, text, shown);
    if (shown) {
      for (const TTargetSpectrumPoint& q : points) {
        sp[3].X.push_back(q.Frequency);
        sp[3].Y.push_back(q.Density);
      }
      // Raises the axis so that a target peak higher than the measured spectra still fits.
      if (std::isfinite(targetMax)) maxDensity = std::max(maxDensity, targetMax);
    }
    p.Spectrum.TextBox = text;
  }
  // Leaves 10 % above the highest density: 0.01 gives an axis up to 0.011.
  if (maxDensity > 0) p.Spectrum.Left.SetRange(0, 1.1 * maxDensity);
}

}  // namespace

std::string BDMGaugeCaptionName(const char* base, int gauge) {
  return std::string(base) + "[" + IntToStr(gauge) + "]";
}

// A BDM report has one page per file, so the general page range is computed from a list of ones.
// Files 3 to 5 of 6 give start index 2 and 3 pages. A negative file count is treated as an empty
// list.
TBDMReportRange BDMReportRange(int RangeStart, int RangeEnd, int NoDataFiles) {
  const TReportPageRange r =
      ReportPageRange(std::vector<int>(static_cast<std::size_t>(std::max(NoDataFiles, 0)), 1),
                      RangeStart, RangeEnd);
  return {r.StartPageIndex, r.NoPages};
}

// Adjusts r by factors of 10, 5 and 2 from 1 until MaxFreq / r lies in 2 to 6. For 45 the quotient
// 45 makes r 10, then 4.5 makes it 20, and 2.25 is accepted. R and RingCount are cleared first, so
// a false return leaves both at 0.
bool BDMRoseRingSpacing(double MaxFreq, double& R, int& RingCount) {
  R = 0;
  RingCount = 0;
  if (!std::isfinite(MaxFreq) || !(MaxFreq > 0)) return false;
  double r = 1;
  // Each pass moves the quotient into 2..6 by at least a factor 2; 2000 passes cover every
  // double.
  for (int pass = 0; pass < 2000; ++pass) {
    double q = MaxFreq / r;
    if (!(q > 6 || q < 2)) {
      R = r;
      // Rounds to the nearest count with halves going down: 2.25 gives 2, 4.5 gives 4 and 3.125
      // gives 3. The outermost ring can therefore lie beyond MaxFreq, by less than half a spacing.
      RingCount = static_cast<int>(std::ceil(q - 0.5));
      return RingCount > 0;
    }
    if (q > 6) {
      if (q > 40) r *= 10;
      // The quotient is renewed after each factor, so that several factors can apply in one pass.
      q = MaxFreq / r;
      if (q > 12 && q <= 40) r *= 5;
      q = MaxFreq / r;
      if (q > 4 && q <= 12) r *= 2;
    } else {
      if (q < 0.2) r /= 10;
      q = MaxFreq / r;
      if (q >= 0.2 && q < 1.2) r /= 5;
      q = MaxFreq / r;
      if (q >= 1.2 && q < 3) r /= 2;
    }
    // Stops when r has underflowed to 0 or overflowed, before it is used as a divisor again.
    if (!(r > 0) || !std::isfinite(r)) return false;
  }
  return false;
}

TBDMReport MakeBDMReport(const TBDMReportRequest& r) {
  if (!r.InputArray || !r.OutputArray) throw EMarelogError("The BDM report has no results");
  // The shorter array sets the number of files, so an index accepted by the page walk is valid in
  // both.
  const int files = static_cast<int>(std::min(r.InputArray->size(), r.OutputArray->size()));
  const std::vector<TReportPageRef> refs = WalkReportFiles(files, r.StartPageIndex, r.NoPages);
  // Runs before the loop, so an error in the project texts comes before any progress call.
  CheckReportProjectInfo(refs, r.ProjectInfo);
  TBDMReport report;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (r.Progress) r.Progress(ReportProgressValue(static_cast<int>(i), r.NoPages));
    // i counts pages and f counts files; they differ when the range does not start at the first
    // file.
    const int f = refs[i].File;
    const auto& in = (*r.InputArray)[static_cast<std::size_t>(f)];
    const auto& out = (*r.OutputArray)[static_cast<std::size_t>(f)];
    TBDMReportPage p;
    p.Ref = refs[i];
    p.Ascii = in.FormatDataFile == "ASCII";
    p.BandPass = in.DoBandPassFilt;
    p.GaugeCount = static_cast<int>(in.WaveGaugeSetup.size());
    p.ReliabilityBDM = out.ReliabillityBDM;
    double df = 0, maxFreq = 1, maxDensity = 0;
    bool energy = false;
    if (out.SuccesfullBDM) {
      const std::int32_t s =
          DownSamplingStepOf(in.EnableDownSampling, in.SampleFreq, in.DownSamplingFrequency);
      // Frequency step after down-sampling, scaled from model to prototype by the root of the
      // length scale. 100 Hz with step 2, scale 1 and 256 points gives 100 / 3 / 256 = 0.1302 Hz;
      // scale 25 would make it five times smaller.
      df = in.SampleFreq / (s + 1) / std::sqrt(in.LengthScale) / out.DataNoInFFTBlock;
      std::int32_t step = 0;
      // Spectra without energy (or with a frequency step that is no number) give an empty
      // rose and the "ERR" captions instead of a ring search along a zero axis.
      energy = GetBDMSpectrumPlotLimits(in, out, step, maxFreq, maxDensity) && std::isfinite(df) &&
               df > 0 && in.BDMDirNo > 0 && std::isfinite(maxFreq);
      // The limits call may have written to maxFreq, so the default axis end of 1 Hz is restored.
      if (!energy) maxFreq = 1;
    }
    p.ResultsShown = out.SuccesfullBDM && energy;
    p.MaxFreq = maxFreq;
    InputCaptions(r, in, out, p);
    ResultCaptions(out, p);
    StyleCharts(r.Settings, p);
    if (p.ResultsShown) {
      MakeRose(in, out, df, p.Rose, maxFreq);
      MakeFrequencyCharts(in, out, r, f, df, p);
    }
    report.Pages.push_back(std::move(p));
  }
  return report;
}
