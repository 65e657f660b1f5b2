/*
 * Takes a directional analysis from the entered texts to the stored results.
 * CheckDirectionalRunInputs must pass first, since it sizes and fills the per-file arrays that
 * BuildDirectionalInputRecord reads. The records go to TDirectionalRun, which looks for earlier
 * results to re-use and gives the other files to worker threads through hooks of a scheduler. The
 * caller then calls Begin, Poll until it returns true, and Finish. All per-file vectors of the run
 * share the file index, and a worker is owned by one of threads_, idle_ or released_ at a time.
 */
#include "analysis/directional/directional_run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <thread>

#include "analysis/directional/gauge_geometry.h"
#include "analysis/directional/mlm_estimator.h"
#include "datafiles/file_utilities.h"
#include "numeric/band_pass.h"
#include "numeric/calibration_expression.h"
#include "presentation/edit_rules.h"
#include "types/main_settings.h"
#include "types/mode_codes.h"
#include "types/number_text.h"
#include "types/result_reuse.h"

// Each row begins with a lower and an upper bound; row 0 is the main direction, here 0 to pi.
// CheckLoadedDirectionalOptions demands three rows of three values but does not look at the third
// value.
TDirectionalOptions::TDirectionalOptions()
    : MLM_RangeDefault{{0.0, std::numbers::pi, 0.0}, {1.0, 50.0, 0.0}, {0.0, 1.0, 0.0}} {}

// Starts from fresh defaults, carries the geometry fields over and replaces the whole object.
// Everything not copied here is reset, including the switches for BDM and MLM, so a new geometry
// field needs its own line.
void DefaultMoreOptions(TDirectionalOptions& O) {
  TDirectionalOptions d;
  // The gauge array geometry is not an advanced option.
  d.SystemDefault = O.SystemDefault;
  d.CustomIncLowerBoundDefault = O.CustomIncLowerBoundDefault;
  d.CustomIncUpperBoundDefault = O.CustomIncUpperBoundDefault;
  d.CustomReflLowerBoundDefault = O.CustomReflLowerBoundDefault;
  d.CustomReflUpperBoundDefault = O.CustomReflUpperBoundDefault;
  d.ReflectionLineX1Default = O.ReflectionLineX1Default;
  d.ReflectionLineY1Default = O.ReflectionLineY1Default;
  d.ReflectionLineX2Default = O.ReflectionLineX2Default;
  d.ReflectionLineY2Default = O.ReflectionLineY2Default;
  O = std::move(d);
}

// Tests each option by itself and replaces only the bad ones, so one damaged entry does not cost
// the user the others. The returned names follow the order of the checks, and an empty list means
// that nothing was reset.
std::vector<std::string> CheckLoadedDirectionalOptions(TDirectionalOptions& O) {
  const TDirectionalOptions d;
  std::vector<std::string> reset;
  // The condition is worked out before the call, thus on the loaded value and not on the default
  // that may replace it.
  auto check = [&reset](auto& field, const auto& def, bool ok, const char* name) {
    if (!ok) {
      field = def;
      reset.emplace_back(name);
    }
  };
  auto finite = [](double v) { return std::isfinite(v); };
  check(O.DownSamplingFrequencyDefault, d.DownSamplingFrequencyDefault,
        finite(O.DownSamplingFrequencyDefault) && O.DownSamplingFrequencyDefault > 0.0,
        "DownSamplingFrequency");
  check(O.DensityDefault, d.DensityDefault, finite(O.DensityDefault) && O.DensityDefault > 0.0,
        "Density");
  check(O.HighpassMinMaxDefault, d.HighpassMinMaxDefault,
        O.HighpassMinMaxDefault == 0 || O.HighpassMinMaxDefault == 1, "HighPassFiltMinMax");
  check(O.LowpassMinMaxDefault, d.LowpassMinMaxDefault,
        O.LowpassMinMaxDefault == 0 || O.LowpassMinMaxDefault == 1, "LowPassFiltMinMax");
  check(O.CutOffLowBoundLimitFactorDefault, d.CutOffLowBoundLimitFactorDefault,
        finite(O.CutOffLowBoundLimitFactorDefault) && O.CutOffLowBoundLimitFactorDefault > 0.0,
        "CutOffLowBoundLimitFactor");
  check(O.CutOffLowBoundLimitDefault, d.CutOffLowBoundLimitDefault,
        finite(O.CutOffLowBoundLimitDefault) && O.CutOffLowBoundLimitDefault >= 0.0,
        "CutOffLowBoundLimit");
  check(O.CutOffTopBoundLimitFactorDefault, d.CutOffTopBoundLimitFactorDefault,
        finite(O.CutOffTopBoundLimitFactorDefault) && O.CutOffTopBoundLimitFactorDefault > 0.0,
        "CutOffTopBoundLimitFactor");
  check(O.CutOffTopBoundLimitDefault, d.CutOffTopBoundLimitDefault,
        finite(O.CutOffTopBoundLimitDefault) && O.CutOffTopBoundLimitDefault > 0.0,
        "CutOffTopBoundLimit");
  check(O.LowPassFiltfpIndependentScaleDefault, d.LowPassFiltfpIndependentScaleDefault,
        O.LowPassFiltfpIndependentScaleDefault == 0 || O.LowPassFiltfpIndependentScaleDefault == 1,
        "LowPassFiltfpIndependentScale");
  check(
      O.HighPassFiltfpIndependentScaleDefault, d.HighPassFiltfpIndependentScaleDefault,
      O.HighPassFiltfpIndependentScaleDefault == 0 || O.HighPassFiltfpIndependentScaleDefault == 1,
      "HighPassFiltfpIndependentScale");
  // A power of two has a single bit set, so N & (N - 1) is 0: 1024 & 1023 gives 0, while 1000 &
  // 999 gives 992 and is refused.
  const std::int32_t N = O.DataNoInFFTBlockDefault;
  check(O.DataNoInFFTBlockDefault, d.DataNoInFFTBlockDefault,
        N >= 16 && N <= 65536 && (N & (N - 1)) == 0, "DataNoInFFTBlock");
  check(O.TaperWidthDefault, d.TaperWidthDefault,
        finite(O.TaperWidthDefault) && O.TaperWidthDefault >= 0.0 && O.TaperWidthDefault <= 0.5,
        "TaperWidth");
  // An overlap of exactly 1 is refused because successive blocks would then not advance.
  check(O.OverlapDefault, d.OverlapDefault,
        finite(O.OverlapDefault) && O.OverlapDefault >= 0.0 && O.OverlapDefault < 1.0, "Overlap");
  check(O.BDMDirNoDefault, d.BDMDirNoDefault, O.BDMDirNoDefault >= 4 && O.BDMDirNoDefault <= 360,
        "BDMDirNo");
  check(O.BDM_u_initDefault, d.BDM_u_initDefault,
        finite(O.BDM_u_initDefault) && O.BDM_u_initDefault > 0.0, "BDM_u_init");
  check(O.MLM_NumberOfParametersDefault, d.MLM_NumberOfParametersDefault,
        O.MLM_NumberOfParametersDefault == 2 || O.MLM_NumberOfParametersDefault == 3,
        "MLM_NumberOfParameters");
  // No finite test is needed: NaN fails both comparisons, and an infinite value fails one of the
  // two bounds.
  check(O.MLM_PerturbationValueDefault, d.MLM_PerturbationValueDefault,
        O.MLM_PerturbationValueDefault >= MLMPerturbationMin &&
            O.MLM_PerturbationValueDefault <= MLMPerturbationMax,
        "MLM_PerturbationValue");
  // The sizes are tested before any element is read, and the loop ends at the first bad row. One
  // bad row resets the whole table, so loaded and default rows are not mixed.
  bool rangesOk = O.MLM_RangeDefault.size() == 3;
  for (std::size_t r = 0; rangesOk && r < 3; ++r) {
    rangesOk = O.MLM_RangeDefault[r].size() == 3 && finite(O.MLM_RangeDefault[r][0]) &&
               finite(O.MLM_RangeDefault[r][1]) &&
               O.MLM_RangeDefault[r][0] < O.MLM_RangeDefault[r][1];
  }
  check(O.MLM_RangeDefault, d.MLM_RangeDefault, rangesOk, "MLM_Range");
  check(O.WeightDefault, d.WeightDefault,
        O.WeightDefault == Code(TPostProcessingWeight::Sum) ||
            O.WeightDefault == Code(TPostProcessingWeight::Product),
        "Weight");
  return reset;
}

// ---- Checks of Start Calculation ----

namespace {

// Builds the plain message result. The missing-file and too-few-gauges results are put together by
// hand below, because they need another Kind and the index of the file.
TDirectionalCheck Fail(std::string message, TDirectionalControl control, std::int32_t index = 0) {
  TDirectionalCheck c;
  c.Kind = TDirectionalCheckKind::Message;
  c.Message = std::move(message);
  c.Control = control;
  c.Index = index;
  return c;
}

// A file without test parameters counts as not ASCII, so the headline checks pass over it.
bool IsAscii(const TDirectionalInputs& In, std::size_t i) {
  return i < In.FilesTestParameters.size() && In.FilesTestParameters[i].FormatDataFile == "ASCII";
}

}  // namespace

// Returns the first problem found, so the order of the checks decides what the user sees. Later
// steps lean on earlier ones: arrays are sized before they are filled, and filled before their
// ranges are tested. In is changed along the way and stays changed even when a later check fails.
TDirectionalCheck CheckDirectionalRunInputs(TDirectionalInputs& In, const TDirectionalOptions& O,
                                            const std::function<bool(const std::string&)>& exists) {
  using C = TDirectionalControl;
  if (In.EditDataFiles.empty()) return Fail(kDirectionalInputsNotValid, C::EditDataFiles);
  // A negative count would turn into a huge unsigned number in the cast, so it is raised to 0
  // first.
  const std::size_t n = static_cast<std::size_t>(std::max(In.NoDataFiles, 0));
  for (std::size_t i = 0; i < n; ++i) {
    const std::string name = In.FileName(i);
    if (!exists(name)) {
      TDirectionalCheck c;
      c.Kind = TDirectionalCheckKind::MissingFile;
      c.Message = "The file: " + name + " no longer exists" + kTwoReturns +
                  "Specify new directory for file?";
      c.Control = C::EditDataFiles;
      c.Index = static_cast<std::int32_t>(i);
      return c;
    }
  }
  // The number of headlines matters only for ASCII files; with none of them the edit may stay
  // empty and is not parsed.
  bool anyAscii = false;
  for (std::size_t i = 0; i < n; ++i) anyAscii = anyAscii || IsAscii(In, i);
  if (anyAscii && In.EditNoHeadlines.empty())
    return Fail(kDirectionalInputsNotValid, C::EditNoHeadlines);
  const std::pair<const std::string*, C> empties[] = {
      {&In.EditSampleFreq, C::EditSampleFreq},
      {&In.EditWaterDepth, C::EditWaterDepth},
      {&In.EditLengthScale, C::EditLengthScale},
      {&In.EditPointsToSkipStart, C::EditPointsToSkipStart},
      {&In.EditPointsToSkipEnd, C::EditPointsToSkipEnd}};
  for (const auto& [text, control] : empties)
    if (text->empty()) return Fail(kDirectionalInputsNotValid, control);
  // Arrays only grow, so values already entered for single files survive. Added gauge setups are
  // empty and are caught by the next check.
  auto sized = [n](auto& v) {
    if (v.size() < n) v.resize(n);
  };
  sized(In.WaveGaugeSetup);
  sized(In.HeadLineNo);
  sized(In.SampleFreq);
  sized(In.WaterDepth);
  sized(In.LengthScale);
  sized(In.PointsToSkipStart);
  sized(In.PointsToSkipEnd);
  // The reflection line check further down reads gauge 0 of every file without a size test and
  // relies on this minimum.
  for (std::size_t i = 0; i < n; ++i) {
    if (In.WaveGaugeSetup[i].size() < 3) {
      TDirectionalCheck c;
      c.Kind = TDirectionalCheckKind::TooFewGauges;
      c.Message = std::string(
                      "Wave gauges not properly defined. Three gauges is the minimum for "
                      "each file.") +
                  kTwoReturns + "Do you want to define the wave gauge setup now?";
      c.Control = C::ButtonWaveGaugeSetup;
      c.Index = static_cast<std::int32_t>(i);
      return c;
    }
  }
  // The common values of the edits into every file.
  auto intoFiles = [&](const std::string& text, auto& values, bool integer, C control) -> bool {
    // This text stands for values kept per file, so the array is left as it is instead of being
    // overwritten with one common value.
    if (text == kSeeDetails) return true;
    if (integer) {
      std::int32_t v = 0;
      // The text is parsed before anything is written, so an unreadable entry leaves the array of
      // that edit untouched.
      if (!TryEntryToInt(text, v)) return false;
      for (std::size_t i = 0; i < n; ++i) values[i] = v;
    } else {
      double v = 0.0;
      if (!TryEntryToFloat(text, v)) return false;
      for (std::size_t i = 0; i < n; ++i) values[i] = v;
    }
    (void)control;
    return true;
  };
  if (anyAscii && !intoFiles(In.EditNoHeadlines, In.HeadLineNo, true, C::EditNoHeadlines))
    return Fail(kDirectionalInputsNotValid, C::EditNoHeadlines);
  if (!intoFiles(In.EditSampleFreq, In.SampleFreq, false, C::EditSampleFreq))
    return Fail(kDirectionalInputsNotValid, C::EditSampleFreq);
  if (!intoFiles(In.EditWaterDepth, In.WaterDepth, false, C::EditWaterDepth))
    return Fail(kDirectionalInputsNotValid, C::EditWaterDepth);
  if (!intoFiles(In.EditLengthScale, In.LengthScale, false, C::EditLengthScale))
    return Fail(kDirectionalInputsNotValid, C::EditLengthScale);
  if (!intoFiles(In.EditPointsToSkipStart, In.PointsToSkipStart, true, C::EditPointsToSkipStart))
    return Fail(kDirectionalInputsNotValid, C::EditPointsToSkipStart);
  if (!intoFiles(In.EditPointsToSkipEnd, In.PointsToSkipEnd, true, C::EditPointsToSkipEnd))
    return Fail(kDirectionalInputsNotValid, C::EditPointsToSkipEnd);

  const char* skipMessage =
      "Number of points must be greater than or equel to zero (or -1 for automatic)!";
  // The range checks read the arrays and not the edits, so they also cover files whose values were
  // entered one by one.
  for (std::size_t i = 0; i < n; ++i)
    if (IsAscii(In, i) && In.HeadLineNo[i] < 0)
      return Fail("The number of headlines must be greater or equal to zero", C::EditNoHeadlines);
  for (std::size_t i = 0; i < n; ++i)
    if (In.PointsToSkipStart[i] < -1) return Fail(skipMessage, C::EditPointsToSkipStart);
  for (std::size_t i = 0; i < n; ++i)
    if (In.PointsToSkipEnd[i] < -1) return Fail(skipMessage, C::EditPointsToSkipEnd);
  // The negated comparison also refuses NaN, which a test for <= 0 would let through. The water
  // depth below is tested the same way.
  for (std::size_t i = 0; i < n; ++i)
    if (!(In.SampleFreq[i] > 0.0))
      return Fail("The sample frequency must be greater than zero", C::EditSampleFreq);
  for (std::size_t i = 0; i < n; ++i)
    if (!(In.WaterDepth[i] > 0.0))
      return Fail("The water depth must be greater than zero", C::EditWaterDepth);

  // ValidateCalibFunction reports through the string, so a fresh empty one is used for each gauge.
  // No edit belongs to a gauge formula, hence the control None.
  for (std::size_t i = 0; i < n; ++i) {
    for (const WaveGaugeRecord& g : In.WaveGaugeSetup[i]) {
      std::string error;
      ValidateCalibFunction(g.CalibFunction, error);
      if (!error.empty()) return Fail("Error in calibration function: " + g.CalibFunction, C::None);
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const WaveGaugeRecordArray& a = In.WaveGaugeSetup[i];
    for (std::size_t k = 0; k < a.size(); ++k) {
      // The range includes 0 but not the water depth: at a depth of 0.5, a gauge at 0.0 passes and
      // one at 0.5 is refused. Gauges of type 0 are not tested. The message counts gauges from 1.
      if (a[k].GaugeType > 0 && !(a[k].ZCoord >= 0.0 && a[k].ZCoord < In.WaterDepth[i]))
        return Fail("Gauge no. " + IntToStr(static_cast<std::int64_t>(k + 1)) +
                        " has z-coordinate out of valid range for file: " + In.FileName(i),
                    C::None);
    }
  }
  // The reflection line is tested only when MLM runs with more than two parameters.
  if (O.DoMLMAnalysisDefault && O.MLM_NumberOfParametersDefault > 2) {
    for (std::size_t i = 0; i < n; ++i) {
      const WaveGaugeRecordArray& a = In.WaveGaugeSetup[i];
      TDynamicVector line;
      // The line is computed from its two end points and the position of gauge 1, and the other
      // gauges are tested against that result. An exception from the computation becomes the
      // message to the user.
      try {
        CalcReflectionLineCoefficients(O.ReflectionLineX1Default, O.ReflectionLineY1Default,
                                       O.ReflectionLineX2Default, O.ReflectionLineY2Default,
                                       a[0].XCoord, a[0].YCoord, line);
      } catch (const std::exception& e) {
        return Fail(e.what(), C::None);
      }
      for (std::size_t k = 1; k < a.size(); ++k) {
        if (!IsOnPositiveSideOfLine(a[k].XCoord, a[k].YCoord, line))
          return Fail("Gauge no. " + IntToStr(static_cast<std::int64_t>(k + 1)) +
                          " is not on the same side of the reflective structure (defined in "
                          "gauge setup) as gauge 1 for file: " +
                          In.FileName(i),
                      C::None);
      }
    }
  }
  // With automatic ranges this check is skipped, because BuildDirectionalInputRecord replaces the
  // main direction interval with the incident range.
  if (O.DoMLMAnalysisDefault && !O.MLM_AutomaticRangesDefault) {
    double il = 0, iu = 0, rl = 0, ru = 0;
    GetDirectionRanges(O.SystemDefault, O.CustomIncLowerBoundDefault, O.CustomIncUpperBoundDefault,
                       O.CustomReflLowerBoundDefault, O.CustomReflUpperBoundDefault, il, iu, rl,
                       ru);
    // The size tests come first so that the elements exist when read. Both ends must lie within
    // the incident range; a limit equal to its bound is accepted.
    const bool inside = !O.MLM_RangeDefault.empty() && O.MLM_RangeDefault[0].size() >= 2 &&
                        O.MLM_RangeDefault[0][0] >= il && O.MLM_RangeDefault[0][0] <= iu &&
                        O.MLM_RangeDefault[0][1] >= il && O.MLM_RangeDefault[0][1] <= iu;
    if (!inside)
      return Fail(
          "Specified interval for MLM main direction in Advanced Options is outside incident "
          "range specified in Gauge Array Setup.",
          C::None);
  }
  return {};
}

// ---- Input records and re-use ----

namespace {

// Time stamps and size of a file as the run compares them; a zip member has those of its
// archive. Size -1 when the file cannot be read.
void StampFile(const std::string& name, T3DWaveAnalysisResultsInputRecord& r) {
  // The name is tried as it stands. If that fails, the part after the last backslash is dropped:
  // "C:\d\a.zip\m.txt" is looked up as "C:\d\a.zip". The size is then read from whichever name was
  // used last.
  std::string stamped = name;
  TDateTime created = 0.0, access = 0.0, written = 0.0;
  if (!GetFileDateTimes(stamped, created, access, written)) {
    const std::size_t cut = stamped.rfind('\\');
    if (cut != std::string::npos) stamped = stamped.substr(0, cut);
    GetFileDateTimes(stamped, created, access, written);
  }
  r.FileCreated = created;
  r.FileLastModified = written;
  r.FileSize = GetFileSizeByName(stamped);
}

}  // namespace

// Gathers everything that determines the result of file i, so that the run no longer depends on
// the dialog and the record can later be compared for re-use. The at() calls throw when the arrays
// are shorter than the file number, so CheckDirectionalRunInputs has to come before.
T3DWaveAnalysisResultsInputRecord BuildDirectionalInputRecord(const TDirectionalInputs& In,
                                                              std::size_t i,
                                                              const TDirectionalOptions& o,
                                                              std::int32_t MainKVXFormat) {
  T3DWaveAnalysisResultsInputRecord r;
  const TDataFileTestParameters& h = In.FilesTestParameters.at(i);
  r.MarelogResultVersion = WaveAnalysis3DResultVersion;
  r.DoBandPassFilt = o.DoBandPassFiltDefault;
  r.DoBDMAnalysis = o.DoBDMAnalysisDefault;
  r.DoMLMAnalysis = o.DoMLMAnalysisDefault;
  r.FileName = In.FileName(i);
  r.FormatDataFile = h.FormatDataFile;
  // For this format the main setting is replaced by 0, so changing that setting does not make its
  // earlier results unusable.
  r.KVXFormat = h.FormatDataFile == "BinaerGWK16BitMarelog" ? 0 : MainKVXFormat;
  StampFile(r.FileName, r);
  r.HeadLineNo = In.HeadLineNo.at(i);
  r.PointsToSkipStart = In.PointsToSkipStart.at(i);
  r.PointsToSkipEnd = In.PointsToSkipEnd.at(i);
  r.LengthScale = In.LengthScale.at(i);
  r.SampleFreq = In.SampleFreq.at(i);
  r.WaterDepth = In.WaterDepth.at(i);
  r.EnableDownSampling = o.EnableDownSamplingDefault;
  r.DownSamplingFrequency = o.DownSamplingFrequencyDefault;
  r.Density = o.DensityDefault;
  r.BandpassAllowPointsToBeSkipped = o.BandpassAllowPointsToBeSkippedDefault;
  CopyBandPassFields(r, kPlainBandPassFields<T3DWaveAnalysisResultsInputRecord>, o,
                     kDirectionalDefaultBandPassFields);
  r.AutomaticDataNoInFFTBlock = o.AutomaticDataNoInFFTBlockDefault;
  r.DataNoInFFTBlock = o.DataNoInFFTBlockDefault;
  r.Overlap = o.OverlapDefault;
  r.TaperWidth = o.TaperWidthDefault;
  r.System = o.SystemDefault;
  r.CustomIncLowerBound = o.CustomIncLowerBoundDefault;
  r.CustomIncUpperBound = o.CustomIncUpperBoundDefault;
  r.CustomReflLowerBound = o.CustomReflLowerBoundDefault;
  r.CustomReflUpperBound = o.CustomReflUpperBoundDefault;
  r.ReflectionLineX1 = o.ReflectionLineX1Default;
  r.ReflectionLineX2 = o.ReflectionLineX2Default;
  r.ReflectionLineY1 = o.ReflectionLineY1Default;
  r.ReflectionLineY2 = o.ReflectionLineY2Default;
  r.Weight = o.WeightDefault;
  r.BDMDirNo = o.BDMDirNoDefault;
  r.BDM_u_init = o.BDM_u_initDefault;
  r.MLM_NumberOfParameters = o.MLM_NumberOfParametersDefault;
  r.MLM_PerturbationValue = o.MLM_PerturbationValueDefault;
  r.Channel = h.Channel;
  r.WaveGaugeSetup = In.WaveGaugeSetup.at(i);
  r.MLM_Range = o.MLM_RangeDefault;
  // The interval really used is stored, so DirectionalSettingsEqual notices a changed incident
  // range through MLM_Range as well. Only the two bounds of row 0 change.
  if (o.MLM_AutomaticRangesDefault && !r.MLM_Range.empty() && r.MLM_Range[0].size() >= 2) {
    double il = 0, iu = 0, rl = 0, ru = 0;
    GetDirectionRanges(o.SystemDefault, o.CustomIncLowerBoundDefault, o.CustomIncUpperBoundDefault,
                       o.CustomReflLowerBoundDefault, o.CustomReflUpperBoundDefault, il, iu, rl,
                       ru);
    r.MLM_Range[0][0] = il;
    r.MLM_Range[0][1] = iu;
  }
  return r;
}

// Gives the file a copy of its target spectrum with the entered water depth, and leaves
// TestSpecPar itself unchanged. An override already present wins, so a second call for the same
// file changes nothing.
void AlignDirectionalTargetSpectrumDepth(TDirectionalInputs& In, std::size_t i) {
  TDataFileTestParameters& h = In.FilesTestParameters.at(i);
  if (!h.ChannelSpecParOverride.empty() && !h.ChannelSpecParOverride[0].empty()) return;
  // The reference depth counts when it is positive, otherwise the depth of the spectrum. With a
  // reference of 0, a spectrum depth of 0.5 and an entered depth of 0.6, an override with 0.6 is
  // written.
  const double depth = h.WaterDepthRef > 0.0 ? h.WaterDepthRef : h.TestSpecPar.WaterDepth;
  if (depth == In.WaterDepth.at(i)) return;
  TSpecParameters specPar = h.TestSpecPar;
  specPar.WaterDepth = In.WaterDepth.at(i);
  h.ChannelSpecParOverride.assign(1, std::vector<TSpecParameters>{specPar});
}

// Compares only what can change the numbers; settings of a step that is switched off are ignored.
// Floating-point values are compared exactly, so the smallest change forces a new calculation.
// File name, time stamps, size and result version are not looked at here. A new field of the input
// record that affects results must be added here, or old results would be taken for current ones.
bool DirectionalSettingsEqual(const T3DWaveAnalysisResultsInputRecord& P,
                              const T3DWaveAnalysisResultsInputRecord& R) {
  if (P.DoBandPassFilt != R.DoBandPassFilt || P.DoBDMAnalysis != R.DoBDMAnalysis ||
      P.DoMLMAnalysis != R.DoMLMAnalysis || P.FormatDataFile != R.FormatDataFile ||
      P.KVXFormat != R.KVXFormat || P.HeadLineNo != R.HeadLineNo ||
      P.PointsToSkipStart != R.PointsToSkipStart || P.PointsToSkipEnd != R.PointsToSkipEnd ||
      P.EnableDownSampling != R.EnableDownSampling)
    return false;
  // The switches were found equal above, so asking R alone is enough here and in the conditions
  // below.
  if (R.EnableDownSampling && P.DownSamplingFrequency != R.DownSamplingFrequency) return false;
  if (!CompareChannelArray(P.Channel, R.Channel) || P.LengthScale != R.LengthScale ||
      P.SampleFreq != R.SampleFreq ||
      !CompareWaveGaugeRecordArray(P.WaveGaugeSetup, R.WaveGaugeSetup) ||
      P.WaterDepth != R.WaterDepth || P.Density != R.Density)
    return false;
  if (R.DoBandPassFilt) {
    if (P.BandpassAllowPointsToBeSkipped != R.BandpassAllowPointsToBeSkipped ||
        !BandPassResultsReusable(BandPassOptionsOf(P), BandPassOptionsOf(R)))
      return false;
  }
  // With automatic block length the entered length has no say, so a difference in it does not
  // prevent re-use.
  if (P.AutomaticDataNoInFFTBlock != R.AutomaticDataNoInFFTBlock) return false;
  if (!R.AutomaticDataNoInFFTBlock && P.DataNoInFFTBlock != R.DataNoInFFTBlock) return false;
  if (P.Overlap != R.Overlap || P.TaperWidth != R.TaperWidth || P.System != R.System) return false;
  // The four bounds matter only for the custom system; for the others the equal System code
  // settles the ranges.
  if (R.System == Code(TCoordinateSystem::Custom) &&
      (P.CustomIncLowerBound != R.CustomIncLowerBound ||
       P.CustomIncUpperBound != R.CustomIncUpperBound ||
       P.CustomReflLowerBound != R.CustomReflLowerBound ||
       P.CustomReflUpperBound != R.CustomReflUpperBound))
    return false;
  if (P.ReflectionLineX1 != R.ReflectionLineX1 || P.ReflectionLineX2 != R.ReflectionLineX2 ||
      P.ReflectionLineY1 != R.ReflectionLineY1 || P.ReflectionLineY2 != R.ReflectionLineY2 ||
      P.Weight != R.Weight)
    return false;
  if (R.DoBDMAnalysis && (P.BDMDirNo != R.BDMDirNo || P.BDM_u_init != R.BDM_u_init)) return false;
  if (R.DoMLMAnalysis &&
      (P.MLM_NumberOfParameters != R.MLM_NumberOfParameters ||
       P.MLM_PerturbationValue != R.MLM_PerturbationValue || P.MLM_Range != R.MLM_Range))
    return false;
  return true;
}

std::int32_t FindPreviousResults(const T3DWaveAnalysisResultsInputRecord& R,
                                 const T3DWaveAnalysisResultsInputArray& Previous) {
  if (Previous.empty()) return -1;
  // Works on a copy with fresh stamps, since the file may have changed after R was built. The
  // caller's record keeps its stamps.
  T3DWaveAnalysisResultsInputRecord now = R;
  StampFile(R.FileName, now);
  if (now.FileSize < 0) return -1;  // the file cannot be read now
  return FindReusableResults(Previous, now, WaveAnalysis3DResultVersion, DirectionalSettingsEqual);
}

// Weighted mean of the steps that will run, with the estimators weighing most. For BDM alone, with
// reading and CRS done and BDM half way, it is (1 + 4 + 30) / 69, about 0.51. Reading and CRS are
// always counted, so the divisor is at least 5.
double CalcProgressThisFile(double Read, double BandPassFilt, double CRS, double BDM,
                            double PostProcessingBDM, double MLM, double PostProcessingMLM,
                            bool DoBandPass, bool DoBDM, bool DoMLM) {
  double sum = Read + 4.0 * CRS, weights = 5.0;
  // The comma joins both additions into one statement, so the condition governs the weight as well
  // as the sum.
  if (DoBandPass) sum += 2.0 * BandPassFilt, weights += 2.0;
  if (DoBDM) sum += 60.0 * BDM + 4.0 * PostProcessingBDM, weights += 64.0;
  if (DoMLM) sum += 60.0 * MLM + 4.0 * PostProcessingMLM, weights += 64.0;
  return sum / weights;
}

// ---- The run ----

TDirectionalRun::TDirectionalRun(T3DWaveAnalysisResultsInputArray Input,
                                 T3DWaveAnalysisResultsInputArray PreviousInput,
                                 T3DWaveAnalysisResultsOutputArray PreviousOutput,
                                 std::int32_t Processors, THooks Hooks)
    : input_(std::move(Input)),
      previousInput_(std::move(PreviousInput)),
      previousOutput_(std::move(PreviousOutput)),
      hooks_(std::move(Hooks)) {
  // Without a factory from the caller, workers are made with the main settings.
  if (!hooks_.MakeWorker) hooks_.MakeWorker = [] { return MakeWorker<TWorker>(MainSettings()); };
  output_.assign(input_.size(), {});
  threads_.resize(input_.size());
  busy_ = std::make_shared<std::atomic<std::int32_t>>(0);
  counted_.assign(input_.size(), false);
  // At least 1, because the share of each file is worked out by dividing this number.
  processors_ = std::max<std::int32_t>(1, Processors);
  match_.resize(input_.size());
  // match_ holds an index into the previous results or -1. It is settled here for all files,
  // before any worker starts.
  for (std::size_t i = 0; i < input_.size(); ++i) {
    std::int32_t m = FindPreviousResults(input_[i], previousInput_);
    // Only a match that has its output record can be re-used.
    if (m >= 0 && static_cast<std::size_t>(m) >= previousOutput_.size()) m = -1;
    match_[i] = m;
  }
  // The hooks capture this, so the run has to stay at its address for as long as the scheduler may
  // call them.
  TRunScheduler::THooks h;
  h.StartFile = [this](std::int32_t f) {
    const std::size_t u = static_cast<std::size_t>(f);
    if (hooks_.PrepareFile) hooks_.PrepareFile(f);
    TWorkerPtr<TWorker> w;
    // The estimators of a file share the processors with the files running when they start: a
    // file left running alone at the end of a run gets them all.
    busy_->fetch_add(1);
    counted_[u] = true;
    // The function holds its own share of the counter and a copy of the processor number, so it
    // does not touch the run object from the worker's thread. With 8 processors and 3 busy files
    // each gets 2, and with 12 busy files each gets 1. The inner maximum avoids a division by zero
    // when the count has already dropped to 0.
    auto threadsNow = [busy = busy_, p = processors_] {
      return std::max<std::int32_t>(1, p / std::max<std::int32_t>(1, busy->load()));
    };
    // A worker kept from an earlier file is preferred to a new thread. In both branches the input
    // and the processor share are handed over before the worker is set going.
    if (!idle_.empty()) {
      w = std::move(idle_.back());
      idle_.pop_back();
      w->PassParametersToThread(input_[u]);
      w->EstimatorThreadsNow = threadsNow;
      w->StartNextFile();
    } else {
      w = hooks_.MakeWorker();
      // Both settings are made once, before the thread starts; the branch for a kept worker does
      // not repeat them.
      w->KeepForNextFile();
      if (hooks_.Wake) w->SetOnFinished(hooks_.Wake);
      w->PassParametersToThread(input_[u]);
      w->EstimatorThreadsNow = threadsNow;
      w->Start();
    }
    threads_[u] = std::move(w);
  };
  h.IsFinished = [this](std::int32_t f) {
    const auto& w = threads_[static_cast<std::size_t>(f)];
    return w && w->IsFinished();
  };
  h.PickFile = [this](std::int32_t f) { Pick(f); };
  // No worker takes part: the old output record is copied and shown. The constructor has made sure
  // that match_ points to an existing output.
  h.ReuseFile = [this](std::int32_t f) {
    const std::size_t u = static_cast<std::size_t>(f);
    if (hooks_.PrepareFile) hooks_.PrepareFile(f);
    output_[u] = previousOutput_[static_cast<std::size_t>(match_[u])];
    if (hooks_.ShowFile) hooks_.ShowFile(f, output_[u]);
  };
  // The worker is told to give up and moved to released_ instead of being destroyed here, because
  // its deleter joins the thread and would block the caller until it ends. JoinEnded disposes of
  // it later.
  h.GiveUpFile = [this](std::int32_t f) {
    TWorkerPtr<TWorker>& w = threads_[static_cast<std::size_t>(f)];
    Uncount(f);
    if (!w) return;
    w->GiveUp();
    released_.push_back(std::move(w));
  };
  h.SlotFreed = [this] {
    if (hooks_.SlotFreed) hooks_.SlotFreed();
  };
  scheduler_ = std::make_unique<TRunScheduler>(match_, Processors, std::move(h));
}

TDirectionalRun::~TDirectionalRun() {
  // Every worker still alive is given up and joined by its deleter.
  threads_.clear();
  released_.clear();
  idle_.clear();
}

// The clock starts before the scheduler, so work done while starting is part of the elapsed time.
// A return value of true means the run is already over.
bool TDirectionalRun::Begin() {
  start_ = std::chrono::steady_clock::now();
  ended_ = scheduler_->Begin();
  return ended_;
}

// The flag lets each file be subtracted once only. A second decrement would make the other files
// believe that more processors are free than there are.
void TDirectionalRun::Uncount(std::int32_t f) {
  const std::size_t u = static_cast<std::size_t>(f);
  if (!counted_[u]) return;
  counted_[u] = false;
  busy_->fetch_sub(1);
}

// Takes over the results of a finished worker. The file leaves the busy count first, so estimators
// that ask from now on get a larger share.
void TDirectionalRun::Pick(std::int32_t f) {
  Uncount(f);
  const std::size_t u = static_cast<std::size_t>(f);
  TWorkerPtr<TWorker>& w = threads_[u];
  T3DWaveAnalysisResultsOutputRecord& out = output_[u];
  w->PickResultsFromThread(out);
  // The worker's last job text serves as the error where the method left none of its own.
  // Reliability 3 falls in the group shown in red. Only requested methods are marked as failed.
  if (!w->CalcSuccesFull.load()) {
    // A worker that failed as a whole never leaves results that look valid.
    const std::string job = w->Job();
    const TWorker& in = *w;
    if (in.Input.DoBDMAnalysis) {
      out.SuccesfullBDM = false;
      if (out.ErrorStrBDM.empty()) out.ErrorStrBDM = job;
      out.ReliabillityBDM = 3;
    }
    if (in.Input.DoMLMAnalysis) {
      out.SuccesfullMLM = false;
      if (out.ErrorStrMLM.empty()) out.ErrorStrMLM = job;
      out.ReliabillityMLM = 3;
    }
  }
  // The results are already copied, so the worker may be kept for another file. The move leaves
  // threads_[u] empty, which Progress and Running take as no worker; w must not be used after it.
  w->MarkResultsPicked();
  idle_.push_back(std::move(w));
  if (hooks_.ShowFile) hooks_.ShowFile(f, out);
}

// Resetting a pointer joins its thread. Without all, only finished workers are joined, so the call
// hardly waits; with all, it blocks until every released worker has ended.
void TDirectionalRun::JoinEnded(bool all) {
  for (auto& w : released_)
    if (w && (all || w->IsFinished())) w.reset();
  std::erase_if(released_, [](const TWorkerPtr<TWorker>& w) { return !w; });
}

// To be called repeatedly until it returns true. A run is either ended, stopped and waiting for
// its released workers, or still going. Once stopped it stays stopped, whatever Stop says in later
// calls.
bool TDirectionalRun::Poll(bool Stop) {
  if (ended_) return true;
  if (stopped_) {
    // Bounded: after a minute the remaining workers are joined regardless.
    JoinEnded(std::chrono::steady_clock::now() - stopTime_ > std::chrono::seconds(60));
    ended_ = released_.empty();
    return ended_;
  }
  JoinEnded(false);
  if (Stop) {
    // Idle workers have no results to wait for and go first. The scheduler is then told to stop,
    // and the time noted below starts the minute after which waiting turns into a blocking join.
    idle_.clear();
    scheduler_->Poll(true);
    stopped_ = true;
    stopTime_ = std::chrono::steady_clock::now();
    JoinEnded(false);
    ended_ = released_.empty();
    return ended_;
  }
  if (scheduler_->Poll(false)) {
    idle_.clear();  // the kept workers wait for a file that does not come
    JoinEnded(true);
    ended_ = true;
  }
  return ended_;
}

// Files already handled count as 1, running ones with their own fraction, and those not yet
// started as 0. With four files, one handled and one half done, Total is 1.5 / 4 = 0.375.
TDirectionalRun::TProgress TDirectionalRun::Progress() const {
  TProgress p;
  double sum = 0.0;
  const std::int32_t last = scheduler_->LastStarted();
  for (std::int32_t f = 0; f <= last; ++f) {
    if (scheduler_->Handled(f)) {
      sum += 1.0;
      continue;
    }
    const auto& w = threads_[static_cast<std::size_t>(f)];
    if (!w) continue;
    const double progress = CalcProgressThisFile(
        w->ProgressThisFileRead.load(), w->ProgressThisFileBandPassFilt.load(),
        w->ProgressThisFileCRS.load(), w->ProgressThisFileBDM.load(),
        w->ProgressThisFilePostProcessingBDM.load(), w->ProgressThisFileMLM.load(),
        w->ProgressThisFilePostProcessingMLM.load(), w->Input.DoBandPassFilt,
        w->Input.DoBDMAnalysis, w->Input.DoMLMAnalysis);
    sum += progress;
    // The three slot lists grow together and share an index. The text counts files from 1, while
    // SlotFiles keeps the index from 0.
    p.SlotTexts.push_back("File " + IntToStr(f + 1) + ": " + w->Job());
    p.SlotProgress.push_back(progress);
    p.SlotFiles.push_back(static_cast<std::int32_t>(f));
  }
  p.Total = input_.empty() ? 0.0 : sum / static_cast<double>(input_.size());
  return p;
}

// Counts workers still calculating. Finished files waiting to be picked are left out here,
// although busy_ still includes them; idle and released workers are no longer in threads_.
std::int32_t TDirectionalRun::Running() const {
  std::int32_t n = 0;
  for (const auto& w : threads_)
    if (w && !w->IsFinished()) ++n;
  return n;
}

void TDirectionalRun::Finish(T3DWaveAnalysisResultsInputArray& Input,
                             T3DWaveAnalysisResultsOutputArray& Output,
                             std::vector<std::string>& ErrorStrList) {
  // A stopped or unfinished run hands back the previous results complete, so new and old records
  // are not mixed. The error list is left alone in that case.
  if (stopped_ || !ended_) {
    Input = previousInput_;
    Output = previousOutput_;
    return;
  }
  // Errors are appended, so entries already in the list remain. Re-used records are examined too,
  // and a failure they carry is reported again.
  for (std::size_t i = 0; i < output_.size(); ++i) {
    const T3DWaveAnalysisResultsOutputRecord& r = output_[i];
    const std::string name = FileNameWithoutFolder(input_[i].FileName);
    if (input_[i].DoBDMAnalysis && !r.SuccesfullBDM)
      ErrorStrList.push_back("BDM " + name + ": " + r.ErrorStrBDM);
    if (input_[i].DoMLMAnalysis && !r.SuccesfullMLM)
      ErrorStrList.push_back("MLM " + name + ": " + r.ErrorStrMLM);
  }
  Input = input_;
  Output = output_;
}

// Measures from Begin up to the moment of the call, so the text keeps growing after the run has
// ended. The steady clock is not affected when the system time is changed.
std::string TDirectionalRun::ElapsedText() const {
  return ElapsedTimeText(std::chrono::steady_clock::now() - start_);
}
