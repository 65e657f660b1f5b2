/*
 * Turns the texts of the generator's form into a checked TGenerationConfig, and stores and plots
 * what belongs to that form. One table of option fields drives loading, saving and naming, so an
 * option is added in a single place. GenerationConfigOfState is strict: the first bad input raises
 * EMarelogError, and the sample count and rho g are derived last, from values already checked. The
 * graph functions are lenient and skip rows they cannot read, because they may run while the user
 * is still typing.
 */
#include "tools/generator_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "analysis/shared/options_store.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr const char* kInputsNotValid = "One or more of the inputs are not valid";

using O = TGeneratorOptions;

enum class TKind { Double, Int, Bool };
// One option and its key in the store. Kind decides which of the three member pointers is
// dereferenced, so it must agree with the one that is set. A null Valid accepts whatever parses;
// Bool fields do not consult it.
struct TOptionField {
  const char* Name;
  TKind Kind;
  double O::*D = nullptr;
  std::int32_t O::*I = nullptr;
  bool O::*B = nullptr;
  bool (*Valid)(double) = nullptr;
};

// NaN and infinity fail as well as zero and negative values.
bool Positive(double v) { return std::isfinite(v) && v > 0.0; }
bool AngleIntervalValid(double v) { return Positive(v) && v <= 90.0; }
bool OrderValid(double v) { return v >= 1 && v <= 100; }
bool ProfileValid(double v) { return v >= 0 && v <= 3; }
// The value comes from a 32-bit integer, which a double holds exactly, so the cast back loses
// nothing.
bool SizeValid(double v) { return IsListedBlockSize(static_cast<std::int32_t>(v)); }
bool DirNoValid(double v) { return v >= 1 && v <= 3600; }

// Built once, on the first call. The names are the keys in the store, so renaming one cuts it off
// from values saved earlier, and the row order is the order of GeneratorOptionNames.
const std::vector<TOptionField>& Fields() {
  static const std::vector<TOptionField> fields{
      {"Density", TKind::Double, &O::Density, nullptr, nullptr, Positive},
      {"Stoke1OrderProfilesType", TKind::Int, nullptr, &O::Stoke1OrderProfilesType, nullptr,
       ProfileValid},
      {"StreamFunctionTheoryOrder", TKind::Int, nullptr, &O::StreamFunctionTheoryOrder, nullptr,
       OrderValid},
      {"AutomaticLongCrestedRandomPhaseFFTSize", TKind::Bool, nullptr, nullptr,
       &O::AutomaticLongCrestedRandomPhaseFFTSize},
      {"LongCrestedRandomPhaseFFTSizeDefault", TKind::Int, nullptr,
       &O::LongCrestedRandomPhaseFFTSizeDefault, nullptr, SizeValid},
      {"AutomaticLongCrestedRandomComplexSpectrumFFTSize", TKind::Bool, nullptr, nullptr,
       &O::AutomaticLongCrestedRandomComplexSpectrumFFTSize},
      {"LongCrestedRandomComplexSpectrumFFTSizeDefault", TKind::Int, nullptr,
       &O::LongCrestedRandomComplexSpectrumFFTSizeDefault, nullptr, SizeValid},
      {"AutomaticLongCrestedWhiteNoiseFilterLength", TKind::Bool, nullptr, nullptr,
       &O::AutomaticLongCrestedWhiteNoiseFilterLength},
      {"LongCrestedWhiteNoiseFilterLengthDefault", TKind::Int, nullptr,
       &O::LongCrestedWhiteNoiseFilterLengthDefault, nullptr, SizeValid},
      {"AutomaticShortCrestedRandomPhaseFFTSize", TKind::Bool, nullptr, nullptr,
       &O::AutomaticShortCrestedRandomPhaseFFTSize},
      {"ShortCrestedRandomPhaseFFTSizeDefault", TKind::Int, nullptr,
       &O::ShortCrestedRandomPhaseFFTSizeDefault, nullptr, SizeValid},
      {"AutomaticShortCrestedRandomComplexSpectrumFFTSize", TKind::Bool, nullptr, nullptr,
       &O::AutomaticShortCrestedRandomComplexSpectrumFFTSize},
      {"ShortCrestedRandomComplexSpectrumFFTSizeDefault", TKind::Int, nullptr,
       &O::ShortCrestedRandomComplexSpectrumFFTSizeDefault, nullptr, SizeValid},
      {"AutomaticShortCrestedWhiteNoiseFilterLength", TKind::Bool, nullptr, nullptr,
       &O::AutomaticShortCrestedWhiteNoiseFilterLength},
      {"ShortCrestedWhiteNoiseFilterLengthDefault", TKind::Int, nullptr,
       &O::ShortCrestedWhiteNoiseFilterLengthDefault, nullptr, SizeValid},
      {"AngleInterval", TKind::Double, &O::AngleInterval, nullptr, nullptr, AngleIntervalValid},
      {"DirNo", TKind::Int, nullptr, &O::DirNo, nullptr, DirNoValid},
  };
  return fields;
}

std::string FieldText(const TOptionField& f, const O& o) {
  switch (f.Kind) {
    case TKind::Double:
      return FloatToStrGeneral(o.*f.D);
    case TKind::Int:
      return IntToStr(o.*f.I);
    case TKind::Bool:
      return o.*f.B ? "true" : "false";
  }
  return {};
}

// Text that does not parse or fails its check leaves the option as it was: a stored Density of
// "-5" keeps the current density. Bool accepts exactly true, 1, false and 0, in lower case.
void ReadField(const TOptionField& f, const std::string& text, O& o) {
  switch (f.Kind) {
    case TKind::Double: {
      const auto v = TryStrToFloat(text);
      if (v && (!f.Valid || f.Valid(*v))) o.*f.D = *v;
      break;
    }
    case TKind::Int: {
      const auto v = TryStrToInt(text);
      if (v && (!f.Valid || f.Valid(*v))) o.*f.I = *v;
      break;
    }
    case TKind::Bool:
      if (text == "true" || text == "1") o.*f.B = true;
      if (text == "false" || text == "0") o.*f.B = false;
      break;
  }
}

// A required number: empty or not a number raises the frame's message.
double Number(const std::string& text) {
  const auto v = TryTypedStrToFloat(text);
  if (!v || !std::isfinite(*v)) throw EMarelogError(kInputsNotValid);
  return *v;
}
double PositiveNumber(const std::string& text, const char* label) {
  const double v = Number(text);
  if (!(v > 0.0)) throw EMarelogError(std::string(label) + ": Must be greater than 0");
  return v;
}
// Both ends are allowed, so 360 and -360 pass although they mean the same direction as 0.
double Direction(const std::string& text, const char* label) {
  const double v = Number(text);
  if (v < -360.0 || v > 360.0)
    throw EMarelogError(std::string(label) + ": Must be from -360 to 360");
  return v;
}

}  // namespace

// The code is the index in kGeneratorDataTypes, so reordering that list changes the codes. Unknown
// text gives 0, the same as the first entry.
std::int32_t QuantityCode(const std::string& DataTypeText) {
  for (std::size_t i = 0; i < kGeneratorDataTypes.size(); ++i)
    if (DataTypeText == kGeneratorDataTypes[i]) return static_cast<std::int32_t>(i);
  return 0;
}

// The match is exact, and other text, an empty one included, counts as Total.
TPointPart PointPartOfText(const std::string& Text) {
  if (Text == "Incident") return TPointPart::Incident;
  if (Text == "Reflected") return TPointPart::Reflected;
  return TPointPart::Total;
}

// Accepts the powers of two from 16 to 65536.
bool IsListedBlockSize(std::int32_t Size) {
  for (std::int32_t s = 16; s <= 65536; s *= 2)
    if (s == Size) return true;
  return false;
}

const std::vector<const char*>& GeneratorOptionNames() {
  static const std::vector<const char*> names = [] {
    std::vector<const char*> n;
    for (const auto& f : Fields()) n.push_back(f.Name);
    return n;
  }();
  return names;
}

// A missing key is written with the current value, so the store holds a full set afterwards. A key
// with invalid text is neither used nor overwritten.
void LoadGeneratorOptions(TOptionsStore& Store, TGeneratorOptions& Options) {
  for (const auto& f : Fields()) {
    if (const auto text = Store.Read(f.Name))
      ReadField(f, *text, Options);
    else
      Store.Write(f.Name, FieldText(f, Options));
  }
}

// Compares the characters, not the pointers, so the name may come from anywhere; an unknown name
// writes nothing.
void SaveGeneratorOption(TOptionsStore& Store, const char* Name, const TGeneratorOptions& Options) {
  for (const auto& f : Fields())
    if (std::string_view(f.Name) == Name) Store.Write(f.Name, FieldText(f, Options));
}

// Brings the opposite direction strictly between -360 and 360 without forcing it positive: 270
// gives 450 and then 90, while -270 gives -90.
double ReflectedDirection(double IncidentDegrees) {
  double d = IncidentDegrees + 180.0;
  while (d >= 360.0) d -= 360.0;
  while (d <= -360.0) d += 360.0;
  return d;
}

std::string GeneralNumberText(double Value, int Digits) { return FloatToStrGeneral(Value, Digits); }

TGeneratorGraph GeneratorGraph(const std::vector<TGeneratorPointRow>& Rows,
                               const std::string& DirectionText) {
  TGeneratorGraph g;
  for (const auto& row : Rows) {
    // A row with an unreadable coordinate is left out of the plot, so indices in g.Points need not
    // match row numbers.
    const auto x = TryTypedStrToFloat(row.X), y = TryTypedStrToFloat(row.Y);
    if (x && y && std::isfinite(*x) && std::isfinite(*y)) g.Points.push_back({*x, *y});
  }
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  if (!g.Points.empty()) {
    // Starting from the first point rather than from 0 keeps the origin out of the range when the
    // points lie far from it.
    xmin = xmax = g.Points[0][0];
    ymin = ymax = g.Points[0][1];
    for (const auto& p : g.Points) {
      xmin = std::min(xmin, p[0]);
      xmax = std::max(xmax, p[0]);
      ymin = std::min(ymin, p[1]);
      ymax = std::max(ymax, p[1]);
    }
  }
  // Adds 30 % of the range on both sides: points from 0 to 10 give an axis from -3 to 13.
  g.XMin = xmin - 0.3 * (xmax - xmin);
  g.XMax = xmax + 0.3 * (xmax - xmin);
  g.YMin = ymin - 0.3 * (ymax - ymin);
  g.YMax = ymax + 0.3 * (ymax - ymin);
  // A single point, or points in a line, has no range and so no margin. The 0.1 keeps the axis
  // from having zero width: x = 5 gives 4.9 to 5.1. Without points this leaves -0.1 to 0.1.
  if (xmin == xmax) {
    g.XMin -= 0.1;
    g.XMax += 0.1;
  }
  if (ymin == ymax) {
    g.YMin -= 0.1;
    g.YMax += 0.1;
  }
  const auto direction = TryTypedStrToFloat(DirectionText);
  // Without a usable direction the limits and points are still returned, just with no arrow set.
  if (DirectionText.empty() || !direction || !std::isfinite(*direction)) return g;
  // Half a turn is added because the arrow starts on the side the waves come from. Direction 0
  // puts its tail at the left edge, pointing towards +x.
  const double theta = *direction * Pi / 180.0 + Pi;
  const double cx = (g.XMax + g.XMin) / 2, cy = (g.YMax + g.YMin) / 2;
  const double w = g.XMax - g.XMin, h = g.YMax - g.YMin;
  const double c = std::cos(theta), s = std::sin(theta);
  g.HasArrow = true;
  // Tail first, then tip, both on ellipses scaled to the plot. With x from -3 to 13 and direction
  // 0 the tail is at x = -3 and the tip at 5 - 0.7 * 8 = -0.6.
  g.Arrow = {cx + (w / 2) * c, cy + (h / 2) * s, cx + 0.7 * (w / 2) * c, cy + 0.7 * (h / 2) * s};
  for (int i = 1; i <= 3; ++i) {
    // Places the strokes at 0.94, 0.88 and 0.82 of the half size, between tail and tip. Their
    // offset (h s, -w c) has a zero dot product with the arrow's (w c, h s), so they cross it at
    // right angles in plot coordinates.
    const double m = 1 - 0.06 * i;
    g.Strokes[i - 1] = {cx + m * (w / 2) * c + 0.02 * h * s, cy + m * (h / 2) * s - 0.02 * w * c,
                        cx + m * (w / 2) * c - 0.02 * h * s, cy + m * (h / 2) * s + 0.02 * w * c};
  }
  return g;
}

std::string GeneratorMarkText(const std::vector<TGeneratorPointRow>& Rows, double x, double y) {
  const std::string xs = GeneralNumberText(x), ys = GeneralNumberText(y);
  // The position goes to text and back so that it carries the same rounding as the text shown,
  // which lets the exact comparison with the row's numbers succeed.
  const auto xr = TryStrToFloat(xs), yr = TryStrToFloat(ys);
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const auto rx = TryStrToFloat(Rows[i].X), ry = TryStrToFloat(Rows[i].Y);
    // The first matching row wins when several share a position, for instance at different depths.
    // The channel number counts table rows from 1.
    if (rx && ry && xr && yr && *rx == *xr && *ry == *yr) {
      return "Ch. No: " + std::to_string(i + 1) + "\rX-Coord: " + xs + "\rY-Coord: " + ys +
             "\rZ-Coord: " + Rows[i].Z;
    }
  }
  return {};
}

std::int32_t GenerationSampleCount(double Duration, double SampleFreq) {
  // Rounding absorbs products that miss a whole number slightly, such as 0.1 s at 20 Hz. The range
  // is checked on the double, because converting an out-of-range value to an integer is undefined.
  const double n = std::nearbyint(Duration * SampleFreq);
  if (!std::isfinite(n) || n < 1.0 ||
      n > static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    throw EMarelogError(
        "The length of the time series times the sample frequency must give "
        "between 1 and 2147483647 samples");
  return static_cast<std::int32_t>(n);
}

std::int32_t AutomaticBlockSize(std::int32_t N) {
  // The smallest block is 4096: N = 1000 gives 4096 and N = 5000 gives 8192. Counting in 64 bits
  // lets the doubling pass 2^30 without overflow, so that N above 2^30 reaches the error below.
  std::int64_t f = 4096;
  while (f < N) f *= 2;
  if (f > std::numeric_limits<std::int32_t>::max())
    throw EMarelogError("The time series is too long for one FFT block");
  return static_cast<std::int32_t>(f);
}

// Methods 0 and 1 return an FFT size, which covers the record when automatic. Other methods return
// a filter length, which does not depend on N. A size chosen by hand is returned as it is, even
// when shorter than N.
std::int32_t GenerationBlockSize(const TGeneratorOptions& o, std::int32_t Crest,
                                 std::int32_t Method, std::int32_t N) {
  if (Crest == 0) {
    switch (Method) {
      case 0:
        return o.AutomaticLongCrestedRandomPhaseFFTSize ? AutomaticBlockSize(N)
                                                        : o.LongCrestedRandomPhaseFFTSizeDefault;
      case 1:
        return o.AutomaticLongCrestedRandomComplexSpectrumFFTSize
                   ? AutomaticBlockSize(N)
                   : o.LongCrestedRandomComplexSpectrumFFTSizeDefault;
      default:
        return o.AutomaticLongCrestedWhiteNoiseFilterLength
                   ? 8192
                   : o.LongCrestedWhiteNoiseFilterLengthDefault;
    }
  }
  switch (Method) {
    case 0:
      return o.AutomaticShortCrestedRandomPhaseFFTSize ? AutomaticBlockSize(N)
                                                       : o.ShortCrestedRandomPhaseFFTSizeDefault;
    case 1:
      return o.AutomaticShortCrestedRandomComplexSpectrumFFTSize
                 ? AutomaticBlockSize(N)
                 : o.ShortCrestedRandomComplexSpectrumFFTSizeDefault;
    default:
      return o.AutomaticShortCrestedWhiteNoiseFilterLength
                 ? 2048
                 : o.ShortCrestedWhiteNoiseFilterLengthDefault;
  }
}

// Reads just the fields that the chosen wave type, spectrum and reflection need, so leftovers in
// the others cannot block a run; those members keep their defaults. Selector values out of range
// are clamped or fall back to 0 instead of raising.
TGenerationConfig GenerationConfigOfState(const TGeneratorState& S, double Gravity) {
  TGenerationConfig c;
  if (S.DataFile.empty()) throw EMarelogError(kInputsNotValid);
  c.DataFile = S.DataFile;
  c.SampleFreqText = S.SampleFreq;
  c.SampleDurationText = S.SampleDuration;
  c.SampleFreq = PositiveNumber(S.SampleFreq, "Sample Frequency");
  c.Duration = PositiveNumber(S.SampleDuration, "Length of Timeseries");
  c.WaveType = S.WaveType == 1 ? 1 : 0;
  if (c.WaveType == 0) {
    c.RegularTheory = std::clamp(S.RegularTheory, 0, 2);
    c.H = PositiveNumber(S.WaveHeightRegular, "Wave Height (H)");
    c.T = PositiveNumber(S.WavePeriodRegular, "Wave Period (T)");
    c.hRegular = PositiveNumber(S.WaterDepthRegular, "Water Depth");
    c.DirectionRegular = Direction(S.MeanDirectionRegular, "Direction");
    c.CalcType = S.CalcType == 1 ? 1 : 0;
    c.UQ = Number(S.UQ);
  } else {
    c.Crest = S.Crest == 1 ? 1 : 0;
    c.Method = std::clamp(S.Method, 0, 2);
    c.SpecType = std::clamp(S.SpecType, 0, 8);
    const int t = c.SpecType;
    // The spectrum decides its inputs: types 0 and 2 start from a wind speed, the others from Hm0
    // and Tp. Type 2 needs U, fetch and gamma, type 4 needs Hm0, Tp and gamma, and type 7 just Hm0
    // and Tp.
    if (t == 1 || t >= 3) {
      c.Hm0 = PositiveNumber(S.Hm0, "Sig. wave height");
      c.Tp = PositiveNumber(S.Tp, "Wave period");
    }
    if (t == 0 || t == 2) c.U = PositiveNumber(S.U, "Wind speed");
    if (t == 2) c.Fetch = PositiveNumber(S.Fetch, "Fetch");
    if (t >= 2 && t <= 5) c.Gamma = PositiveNumber(S.PeakEnhancement, "Peak Enhancement");
    c.hIrregular = PositiveNumber(S.WaterDepthIrregular, "Water Depth");
    c.DirectionIrregular = Direction(S.MeanDirectionIrregular, "Mean Direction");
    c.Spreading = S.Spreading == 1 ? 1 : 0;
    if (c.Crest == 1) c.SpreadingParameter = PositiveNumber(S.SpreadingParameter, "Spreading");
  }
  c.r = Number(S.ReflectionCoefficient);
  if (c.r < 0.0 || c.r > 1.0) throw EMarelogError("Reflection Coefficient: Must be from 0 to 1");
  // Without reflection its direction and spreading are not read, so those fields may stay empty.
  // The spreading matters for short-crested seas alone.
  if (c.r > 0.0) {
    c.ReflectionDirection = Direction(S.ReflectionMeanDir, "Reflection Mean Direction");
    if (c.WaveType == 1 && c.Crest == 1)
      c.ReflectionSpreading = PositiveNumber(S.ReflectionSpreading, "Refl. Spreading Parameter");
  }
  if (S.Points.empty())
    throw EMarelogError("No points defined. Click the \"Add New Point\" button to add points");
  for (std::size_t i = 0; i < S.Points.size(); ++i) {
    const TGeneratorPointRow& row = S.Points[i];
    TGenerationPoint p;
    p.Row = row;
    p.Quantity = QuantityCode(row.DataType);
    p.Part = PointPartOfText(row.IncRefl);
    const auto x = TryTypedStrToFloat(row.X), y = TryTypedStrToFloat(row.Y);
    // An empty depth or noise level means 0, whereas an empty x or y is refused.
    const auto z = row.Z.empty() ? std::optional<double>(0.0) : TryTypedStrToFloat(row.Z);
    const auto noise =
        row.Noise.empty() ? std::optional<double>(0.0) : TryTypedStrToFloat(row.Noise);
    if (!x || !y || !z || !noise || !std::isfinite(*x) || !std::isfinite(*y) ||
        !std::isfinite(*z) || !std::isfinite(*noise))
      throw EMarelogError("Output point " + std::to_string(i + 1) +
                          " holds a coordinate or noise level that is not a number");
    p.x = *x;
    p.y = *y;
    p.z = *z;
    p.NoiseLevel = *noise;
    c.Points.push_back(p);
  }
  c.Options = S.Options;
  // Options can be set without passing through ReadField, so the lower limits are checked again
  // here. The upper limits on directions and order are not, and block sizes pass through
  // unchecked.
  if (!Positive(c.Options.Density)) throw EMarelogError("The density of water must be above 0");
  if (c.Options.DirNo < 1) throw EMarelogError("The number of directions must be at least 1");
  if (!AngleIntervalValid(c.Options.AngleInterval))
    throw EMarelogError("The angle interval must be above 0 and at most 90 degrees");
  if (c.Options.StreamFunctionTheoryOrder < 1)
    throw EMarelogError("The order of the stream function theory must be at least 1");
  // Needs the duration and frequency already known to be positive; the count itself can still be
  // refused as too small or too large.
  c.N = GenerationSampleCount(c.Duration, c.SampleFreq);
  c.RhoG = Gravity * c.Options.Density;
  return c;
}
