/*
 * Turns the stored analysis results into what the time-domain chart draws and shows, without
 * touching a chart. The series functions look up the records by file and channel, convert model
 * time to prototype time and return an empty result with Ok false, or no value, when the data is
 * absent. The presentation and popup functions depend only on the data type, wave type, graph type
 * and axis codes, so they can be called before or without any result. Nothing here changes the run
 * model or keeps state between calls.
 */
#include "analysis/timeseries/timeseries_chart_time.h"

#include <algorithm>
#include <cmath>

#include "analysis/timeseries/timeseries_chart_frequency.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "types/rounding.h"

namespace {

// Looks up an element by index and gives a null pointer for an index below 0 or past the end, so
// that the callers can chain the file and channel look-ups. The pointer refers into v and holds
// only as long as v is neither resized nor destroyed.
template <typename V>
const typename V::value_type* At(const V& v, std::int32_t i) {
  return i >= 0 && static_cast<std::size_t>(i) < v.size() ? &v[static_cast<std::size_t>(i)]
                                                          : nullptr;
}

// Elevations derived from pressure are charted exactly like measured ones.
bool Elevation(std::int32_t DataType) {
  return DataType == kDataTypeElevation || DataType == kDataTypeElevationFromPressure;
}

}  // namespace

// Looks only for filled result arrays. The series functions also require a positive sample rate
// and scale, and for regular and bichromatic waves the success flag, so true here does not promise
// Ok there.
bool HasTimeDomainResult(const TTimeSeriesRunModel& Model, std::int32_t FileNo, std::int32_t Ch) {
  const auto& R = Model.Results;
  switch (Model.Choices.DataType) {
    case kDataTypeElevation:
    case kDataTypeElevationFromPressure: {
      const auto* in = At(R.TimeSeriesAnalysisResultsInputWaveElevationArray, FileNo);
      if (!in) return false;
      // The wave type comes from the file's own input record, so files with different wave types
      // can stand in one run.
      if (in->WaveType == kWaveTypeIrregular) {
        const auto* f = At(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, FileNo);
        const auto* o = f ? At(*f, Ch) : nullptr;
        return o && !o->EtaArray.empty();
      }
      if (in->WaveType == kWaveTypeRegular) {
        const auto* f = At(R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, FileNo);
        const auto* o = f ? At(*f, Ch) : nullptr;
        return o && !o->EtaArray.empty();
      }
      // A wave type code that is neither irregular nor regular is handled as bichromatic, here and
      // in ElevationTimeSeries.
      const auto* f = At(R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, FileNo);
      const auto* o = f ? At(*f, Ch) : nullptr;
      return o && !o->EtaArray.empty();
    }
    case kDataTypeForces: {
      const auto* f = At(R.TimeSeriesAnalysisResultsOutputForceArray, FileNo);
      const auto* o = f ? At(*f, Ch) : nullptr;
      // One filled side is enough, since a record may hold peaks of one sign only.
      return o && (!o->MinForceArray.empty() || !o->MaxForceArray.empty());
    }
    case kDataTypeForcesAndMoments: {
      // Forces and moments are stored once per file, so Ch plays no part in this case.
      const auto* o = At(R.TimeSeriesAnalysisResultsOutputForceMomentArray, FileNo);
      return o && !o->TimeSeriesForceArray.empty();
    }
    case kDataTypeRunUpDown: {
      const auto* f = At(R.TimeSeriesAnalysisResultsOutputRunUpDownArray, FileNo);
      const auto* o = f ? At(*f, Ch) : nullptr;
      return o && (!o->LineRunUpArray.empty() || !o->LineRunDownArray.empty());
    }
    default:
      return false;
  }
}

TTsTimeElevationSeries ElevationTimeSeries(const TTimeSeriesRunModel& Model, std::int32_t FileNo,
                                           std::int32_t Ch) {
  TTsTimeElevationSeries s;
  const auto& R = Model.Results;
  const auto* in = At(R.TimeSeriesAnalysisResultsInputWaveElevationArray, FileNo);
  // Written as negated comparisons so that NaN is turned away together with zero and negative
  // values, before the square root and the division below.
  if (!in || !(in->SampleFreq > 0.0) || !(in->LengthScale > 0.0)) return s;
  // Model time grows to prototype time by the square root of the length scale, as in Froude
  // scaling.
  const double root = std::sqrt(in->LengthScale);
  if (in->WaveType == kWaveTypeIrregular) {
    const auto* f = At(R.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, FileNo);
    const auto* o = f ? At(*f, Ch) : nullptr;
    if (!o || o->EtaArray.empty()) return s;
    // The stored samples are already thinned out, so the step k belongs in the interval. At 100
    // Hz, down-sampled to 30 Hz with scale 4, k = 4 and dt = 4 x 2 / 100 = 0.08 s.
    const double dt = ElevationDownSamplingStep(*in) * root / in->SampleFreq;
    s.TimeSeries.x.reserve(o->EtaArray.size());
    s.TimeSeries.y.reserve(o->EtaArray.size());
    for (std::size_t i = 0; i < o->EtaArray.size(); ++i) s.TimeSeries.Add(i * dt, o->EtaArray[i]);
    // The groupiness factor has its own length; an empty one leaves GF empty but does not make the
    // result fail.
    s.GF.x.reserve(o->GFArray.size());
    s.GF.y.reserve(o->GFArray.size());
    for (std::size_t i = 0; i < o->GFArray.size(); ++i) s.GF.Add(i * dt, o->GFArray[i]);
    s.Ok = true;
  } else if (in->WaveType == kWaveTypeRegular) {
    const auto* f = At(R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray, FileNo);
    const auto* o = f ? At(*f, Ch) : nullptr;
    if (!o || !o->Succesfull || o->EtaArray.empty()) return s;
    // The record is laid out over the wave period in thousandths, so neither the sample rate nor
    // the scale enters: a period of 2 s gives steps of 0.002 s.
    const double dt = o->WavePeriod / 1000.0;
    for (std::size_t i = 0; i < o->EtaArray.size(); ++i) s.TimeSeries.Add(i * dt, o->EtaArray[i]);
    s.Ok = true;
  } else {
    const auto* f = At(R.TimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray, FileNo);
    const auto* o = f ? At(*f, Ch) : nullptr;
    if (!o || !o->Succesfull) return s;
    // Set before the test for samples, so a successful entry without elevations still switches the
    // marks off although Ok stays false.
    s.HideMarks = true;
    if (o->EtaArray.empty()) return s;
    // No down-sampling step enters for bichromatic waves.
    const double dt = root / in->SampleFreq;
    for (std::size_t i = 0; i < o->EtaArray.size(); ++i) s.TimeSeries.Add(i * dt, o->EtaArray[i]);
    s.Ok = true;
  }
  return s;
}

std::optional<TWaveHeightDistribution> IrregularExceedanceSeries(const TTimeSeriesRunModel& Model,
                                                                 std::int32_t FileNo,
                                                                 std::int32_t Ch,
                                                                 std::int32_t XAxis) {
  const auto* f =
      At(Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray, FileNo);
  const auto* o = f ? At(*f, Ch) : nullptr;
  if (!o || o->ArrayWaveDistribution.empty()) return std::nullopt;
  // Both reference heights are handed over and XAxis selects between them. The wave type is not
  // checked here; an empty wave table is what rules out other files.
  return WaveHeightDistributionOf(o->ArrayWaveDistribution, o->Statistics.Hm, o->Statistics.Hs,
                                  XAxis);
}

TTsForceMomentSeries ForceMomentTimeSeries(const TTimeSeriesRunModel& Model, std::int32_t FileNo) {
  TTsForceMomentSeries s;
  const auto& R = Model.Results;
  const auto* in = At(R.TimeSeriesAnalysisResultsInputForceMomentArray, FileNo);
  const auto* o = At(R.TimeSeriesAnalysisResultsOutputForceMomentArray, FileNo);
  if (!in || !o || o->TimeSeriesForceArray.empty() || !(in->SampleFreq > 0.0) ||
      !(in->LengthScale > 0.0)) {
    return s;
  }
  // Force and moment are paired by index, so a longer array is cut to the shorter one.
  const std::size_t N = std::min(o->TimeSeriesForceArray.size(), o->TimeSeriesMomentArray.size());
  const double dt =
      DownSamplingStep(in->EnableDownSampling, in->SampleFreq, in->DownSamplingFrequency) *
      std::sqrt(in->LengthScale) / in->SampleFreq;
  for (TXYSeries* x : {&s.Force, &s.Moment, &s.ForceMoment, &s.ForceArm}) {
    x->x.reserve(N);
    x->y.reserve(N);
  }
  // Starting at minus infinity finds the largest force even when all are negative. The strict
  // comparison keeps the first of equal values and passes over NaN: for 0, 2, 4, 4, -1 sample 2 is
  // kept.
  double largest = -INFINITY;
  std::size_t atLargest = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const double F = o->TimeSeriesForceArray[i], M = o->TimeSeriesMomentArray[i];
    const double t = i * dt;
    s.Force.Add(t, F);
    s.Moment.Add(t, M);
    s.ForceMoment.Add(F, M);
    // Leaving out zero forces avoids the division by zero, so ForceArm can be shorter than the
    // other three series and its indices do not match theirs.
    if (F != 0.0) s.ForceArm.Add(F, M / F);
    if (F > largest) {
      largest = F;
      atLargest = i;
    }
  }
  s.Ok = true;
  const double Fa = o->TimeSeriesForceArray[atLargest];
  // With an empty moment array N is 0 and atLargest stays 0; the second test then prevents a read
  // from that empty array.
  if (Fa != 0.0 && atLargest < N) {
    const double A = o->TimeSeriesMomentArray[atLargest] / Fa;
    // The range reaches one length scale to either side of the arm. With M = 6, F = 4 and scale 9,
    // A = 1.5 and the range is -7.5 to 10.5.
    s.AttackMin = A - in->LengthScale;
    s.AttackMax = A + in->LengthScale;
    // The limits are written even when A is not finite, so they may be used only when this flag is
    // set.
    s.AttackRange = std::isfinite(A);
  }
  return s;
}

TXYSeries WaterLevelLine(const TXYSeries& ForceArm, double WaterLevelModel, double LengthScale) {
  TXYSeries l;
  // Without points there is no smallest or largest x, and the iterators below must not be
  // dereferenced.
  if (ForceArm.Count() == 0) return l;
  const auto [lo, hi] = std::minmax_element(ForceArm.x.begin(), ForceArm.x.end());
  // The level is given in model size and is scaled up to match the arm axis: 0.5 at scale 9 is
  // drawn at 4.5.
  l.Add(*lo, WaterLevelModel * LengthScale);
  l.Add(*hi, WaterLevelModel * LengthScale);
  return l;
}

TTimeGraphPresentation TimeGraphPresentation(std::int32_t DataType, std::int32_t WaveType,
                                             std::int32_t GraphType, std::int32_t XAxis) {
  TTimeGraphPresentation p;
  const bool elev = Elevation(DataType);
  p.GraphTypeVisible =
      (elev && WaveType == kWaveTypeIrregular) || DataType == kDataTypeForcesAndMoments;
  const char* exceed = "Exceedance prob. [%]";
  if (elev) {
    if (WaveType == kWaveTypeIrregular) {
      if (GraphType == 0) {
        p.Title = "Wave Height Distribution";
        // Any axis code other than 1 gets the label for the mean height.
        p.Bottom = XAxis == 1 ? "(H/Hs)²" : "(H/Hm)²";
        p.Left = exceed;
        p.LeftLogarithmic = true;
        p.MarksVisible = p.XAxisChoiceVisible = true;
      } else if (GraphType == 1) {
        p.Title = "Joint Distribution of Wave Height and Period";
        p.Bottom = "Wave Period [s]";
        p.Left = "Wave Height [m]";
        p.GridSizeVisible = true;
      } else {
        p.Title = "Groupiness factor";
        p.Bottom = "Time [s]";
        p.Left = "Elevation [m]";
        p.Right = "GF";
      }
    } else {
      // Regular and bichromatic waves have this one graph, so GraphType is ignored and its choice
      // stays hidden.
      p.Title = "Time Series";
      p.Bottom = "t [s]";
      p.Left = "eta [m]";
    }
  } else if (DataType == kDataTypeForces) {
    p.Title = "Force Distribution";
    p.Bottom = "Force [N]";
    p.Left = exceed;
    p.MarksVisible = p.PeakPaper = true;
  } else if (DataType == kDataTypeForcesAndMoments) {
    switch (GraphType) {
      case 0:
        p.Title = "Force and Moment Time Series";
        p.Bottom = "Time [s]";
        p.Left = "Force [N]";
        p.Right = "Moment [Nm]";
        break;
      case 1:
        p.Title = "Force Distribution";
        p.Bottom = "Force [N]";
        p.Left = exceed;
        p.MarksVisible = p.PeakPaper = true;
        break;
      case 2:
        p.Title = "Moment Distribution";
        p.Bottom = "Moment [Nm]";
        p.Left = exceed;
        p.MarksVisible = p.PeakPaper = true;
        break;
      case 3:
        p.Title = "Moment vs. Force";
        p.Bottom = "Force [N]";
        p.Left = "Moment [Nm]";
        break;
      default:
        p.Title = "Attack Point vs. Force";
        p.Bottom = "Force [N]";
        p.Left = "Attack Point [m]";
        p.WaterLevelVisible = true;
        break;
    }
  } else {
    // This branch also takes data type codes not named above; HasTimeDomainResult returns false
    // for those.
    p.Title = "Run-Up/Run-Down Distribution";
    p.Bottom = "Run-Up / -Run-Down [m]";
    p.Left = exceed;
    p.MarksVisible = p.PeakPaper = true;
  }
  return p;
}

// A row holds the peak value first and its time second. The carriage return splits the mark into
// two lines.
std::string PeakMarkText(const std::string& Prefix, const TDynamicMatrix& Rows, std::int64_t Row) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= Rows.size()) return {};
  const auto& r = Rows[static_cast<std::size_t>(Row)];
  if (r.size() < 2) return {};
  return Prefix + FloatToStrGeneral(r[0], 4) + "\rt = " + FloatToStrGeneral(r[1], 6);
}

std::string WaveMarkText(const TDynamicMatrix& Waves, std::int64_t Row) {
  if (Row < 0 || static_cast<std::size_t>(Row) >= Waves.size()) return {};
  const auto& r = Waves[static_cast<std::size_t>(Row)];
  if (r.size() < 4) return {};
  // The wave number is stored as a floating-point value, so it is rounded before printing. If it
  // is not finite the number is left blank and the other lines still appear.
  const double no = RoundHalfEven(r[3]);
  // The columns are period, height, time and wave number, so the text shows column 1 before column
  // 0.
  return "H = " + FloatToStrGeneral(r[1], 4) + "\rT = " + FloatToStrGeneral(r[0], 4) +
         "\rWave No. = " + (std::isfinite(no) ? FloatToStrGeneral(no, 15) : std::string("")) +
         "\rt = " + FloatToStrGeneral(r[2], 6);
}

TTimePopupVisibility TimePopupVisibility(std::int32_t DataType, std::int32_t WaveType,
                                         std::int32_t GraphType) {
  TTimePopupVisibility v;
  const bool elev = Elevation(DataType);
  // Bichromatic waves match none of the three elevation tests and so get no data items.
  v.AddDistribution = elev && WaveTypeOf(WaveType) == TWaveType::Irregular && GraphType == 0;
  v.TimeSeries = elev && WaveTypeOf(WaveType) == TWaveType::Regular;
  v.WaveItems = elev && WaveTypeOf(WaveType) == TWaveType::Irregular;
  v.ForceMomentSeries = v.MomentItems = DataType == kDataTypeForcesAndMoments;
  v.ForcePeaks = DataType == kDataTypeForces || DataType == kDataTypeForcesAndMoments;
  v.RunUpItems = DataType == kDataTypeRunUpDown;
  return v;
}
