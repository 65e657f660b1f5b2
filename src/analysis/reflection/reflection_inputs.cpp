/*
 * Carries the inputs of a reflection analysis between edit texts, per-file arrays and the input
 * record of a run. When the file list changes, MergeAddedFiles moves the stored values along with
 * their files and MergedEditTexts turns them back into one text per edit. Going the other way,
 * CheckEmptyEdits, TakeEditTexts and CheckInputValues form a chain in which the later steps rely
 * on the sizes and conversions of the earlier ones, and FillInputRecord then builds the record of
 * one file. The details grid reads and writes the same arrays by input number. A text equal to
 * kSeeDetails stands for values that differ between files and leaves them untouched.
 */
#include "analysis/reflection/reflection_inputs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "datafiles/file_utilities.h"
#include "presentation/edit_rules.h"
#include "types/band_pass_fields.h"
#include "types/errors.h"
#include "types/mode_codes.h"
#include "types/number_text.h"

namespace {

// Resizing keeps the values that still fit, so growing the file list does not disturb the inputs
// already entered.
template <class V>
void SizeTo(V& v, std::size_t n) {
  v.resize(n);
}

// Existing rows are resized as well as new ones, so the matrix is rectangular afterwards even if
// single rows had grown.
template <class M>
void SizeRows(M& m, std::size_t rows, std::size_t cols) {
  m.resize(rows);
  for (auto& r : m) r.resize(cols);
}

// At least 1, so that GaugeCount(In) - 1, the number of distances, cannot wrap around in unsigned
// arithmetic when NoGauges is 0 or negative.
std::size_t GaugeCount(const TReflectionInputs& In) {
  return static_cast<std::size_t>(std::max<std::int32_t>(In.NoGauges, 1));
}

bool IsAscii(const TDataFileTestParameters& P) { return P.FormatDataFile == "ASCII"; }

bool IsSeeDetails(const std::string& t) { return t == kSeeDetails; }

std::string Num(double v) { return FloatToStrGeneral(v); }

// The index is zero-based and tells which gauge or distance edit is meant when the control is one
// of a series; single edits leave it at 0.
TInputCheck Fail(std::string message, TReflectionControl control, std::int32_t index = 0) {
  return {std::move(message), control, index};
}

// Reads an edit text into every file (See Details keeps them); false when it does not convert.
bool TakeFloat(const std::string& text, TDynamicVector& values, std::size_t n) {
  if (IsSeeDetails(text)) return true;
  double v = 0.0;
  // The text is converted into a local first, so a text that does not convert leaves the stored
  // values as they were.
  if (!TryEntryToFloat(ReplaceCommas(text), v)) return false;
  // Grows the vector when needed but never shortens it; entries from n on keep their values.
  values.resize(std::max(values.size(), n));
  for (std::size_t i = 0; i < n; ++i) values[i] = v;
  return true;
}
// Same scheme as TakeFloat, but the text goes to the integer conversion as typed, without
// replacing commas.
bool TakeInt(const std::string& text, TDynamicVectorInteger& values, std::size_t n) {
  if (IsSeeDetails(text)) return true;
  std::int32_t v = 0;
  if (!TryEntryToInt(text, v)) return false;
  values.resize(std::max(values.size(), n));
  for (std::size_t i = 0; i < n; ++i) values[i] = v;
  return true;
}

}  // namespace

// Gives each per-file array n entries, or n rows of the current gauge count. The distances have
// one column less than the gauges because they are measured from gauge 1: 4 gauges need 3
// distances. NoGauges must therefore be set before the call.
void SizeReflectionInputs(TReflectionInputs& In, std::size_t n) {
  SizeTo(In.HeadLineNo, n);
  SizeTo(In.SampleFreq, n);
  SizeTo(In.WaterDepth, n);
  SizeTo(In.SeaBedSlope, n);
  SizeTo(In.LengthScale, n);
  SizeTo(In.PointsToSkipStart, n);
  SizeTo(In.PointsToSkipEnd, n);
  SizeTo(In.WavePeriod1, n);
  SizeTo(In.WavePeriod2, n);
  SizeTo(In.ProjectInfoTitle, n);
  SizeTo(In.ProjectInfoDrawnBy, n);
  SizeTo(In.ProjectInfoDate, n);
  SizeTo(In.ProjectInfoRemarks, n);
  SizeTo(In.ProjectInfoSampleTime, n);
  SizeRows(In.GaugeChannelNo, n, GaugeCount(In));
  SizeRows(In.GaugeCalibFunction, n, GaugeCount(In));
  SizeRows(In.DistanceGauges1N, n, GaugeCount(In) - 1);
}

// Changes the gauge count and brings the three gauge matrices to it. Going from 3 to 5 gauges adds
// two channels of 0, two empty calibration functions and two distances of 0 to each file; going
// down cuts the last columns and their values are gone.
void ResizeGaugeArrays(TReflectionInputs& In, std::int32_t Gauges) {
  In.NoGauges = std::max<std::int32_t>(Gauges, 1);
  const std::size_t files = static_cast<std::size_t>(std::max<std::int32_t>(In.NoDataFiles, 0));
  SizeRows(In.GaugeChannelNo, files, GaugeCount(In));
  SizeRows(In.GaugeCalibFunction, files, GaugeCount(In));
  SizeRows(In.DistanceGauges1N, files, GaugeCount(In) - 1);
}

// Brings the inputs in line with a new file list in three steps: the values of kept files are
// swapped to their new rows, new files are filled from their headers, and leftover rows are cut
// off. List.OldPosition gives the previous row of each file, with a negative number for a new one.
// The result tells which files are new and which kept file serves as reference for
// MergedEditTexts.
TMergeResult MergeAddedFiles(TReflectionInputs& In, const TDataFileList& List,
                             const std::string& Today) {
  TMergeResult result;
  const std::size_t n = List.Count();
  // Must be read before FileNames is cleared below, as the old number of names decides which old
  // positions are valid.
  const std::size_t oldCount = In.FileNames.size();
  const std::size_t m = std::max(oldCount, n);
  In.NoDataFiles = static_cast<std::int32_t>(n);
  In.FileNames.clear();
  for (const TDataFileTestParameters& p : List.FileTestParameters)
    In.FileNames.push_back(p.FileName);
  // An emptied list keeps the old rows and headers in place. They do no harm to the next merge:
  // with no old names, oldCount is 0 and each file then counts as new.
  if (n == 0) return result;
  In.FilesTestParameters = List.FileTestParameters;
  // The arrays need room for the longer of the two lists while values move. Going from 5 files to
  // 3, rows 3 and 4 may hold values that still have to be fetched.
  SizeReflectionInputs(In, m);

  // Move the inputs with their files: P[j] is the previous index of the values now at j.
  std::vector<std::int64_t> P(m);
  // Starts as the identity, since nothing has moved yet.
  for (std::size_t j = 0; j < m; ++j) P[j] = static_cast<std::int64_t>(j);
  // Swaps whole rows together with P, so that P keeps describing where each row came from. A new
  // per-file input has to be added here too, or it would stay behind when its file moves.
  // ProjectInfoDate is left out because all dates are overwritten with Today further down.
  auto swapAll = [&](std::size_t a, std::size_t b) {
    std::swap(In.HeadLineNo[a], In.HeadLineNo[b]);
    std::swap(In.SampleFreq[a], In.SampleFreq[b]);
    std::swap(In.WaterDepth[a], In.WaterDepth[b]);
    std::swap(In.SeaBedSlope[a], In.SeaBedSlope[b]);
    std::swap(In.LengthScale[a], In.LengthScale[b]);
    std::swap(In.GaugeChannelNo[a], In.GaugeChannelNo[b]);
    std::swap(In.GaugeCalibFunction[a], In.GaugeCalibFunction[b]);
    std::swap(In.DistanceGauges1N[a], In.DistanceGauges1N[b]);
    std::swap(In.PointsToSkipStart[a], In.PointsToSkipStart[b]);
    std::swap(In.PointsToSkipEnd[a], In.PointsToSkipEnd[b]);
    std::swap(In.WavePeriod1[a], In.WavePeriod1[b]);
    std::swap(In.WavePeriod2[a], In.WavePeriod2[b]);
    std::swap(In.ProjectInfoTitle[a], In.ProjectInfoTitle[b]);
    std::swap(In.ProjectInfoDrawnBy[a], In.ProjectInfoDrawnBy[b]);
    std::swap(In.ProjectInfoRemarks[a], In.ProjectInfoRemarks[b]);
    std::swap(In.ProjectInfoSampleTime[a], In.ProjectInfoSampleTime[b]);
    std::swap(P[a], P[b]);
  };
  result.IsNew.assign(n, false);
  // Example: files A, B, C become B, C, D with old positions 1, 2, -1. For i = 0 rows 0 and 1 are
  // swapped and P is 1, 0, 2; for i = 1 rows 1 and 2 are swapped and P is 1, 2, 0. The values of
  // the removed A end up in row 2, where the header values of D replace them.
  for (std::size_t i = 0; i < n; ++i) {
    // A file without an entry in OldPosition is treated as new.
    const std::int64_t o = i < List.OldPosition.size() ? List.OldPosition[i] : -1;
    if (o < 0 || static_cast<std::size_t>(o) >= oldCount) {
      result.IsNew[i] = true;
      continue;
    }
    // The row is looked up in P instead of being taken from o directly, because an earlier swap
    // may already have moved it.
    const auto it = std::find(P.begin(), P.end(), o);
    const std::size_t j = static_cast<std::size_t>(it - P.begin());
    if (j != i && j < m) swapAll(i, j);
  }
  // New files from their headers; nothing of a removed file stays with them.
  for (std::size_t i = 0; i < n; ++i) {
    // Filling waits until all moves are done; a later swap could otherwise carry header values
    // away from their file.
    if (!result.IsNew[i]) continue;
    const TDataFileTestParameters& h = In.FilesTestParameters[i];
    In.SampleFreq[i] = h.SampleFreq;
    In.WavePeriod1[i] = h.TestSpecPar.WavePeriod;
    In.WaterDepth[i] = h.TestSpecPar.WaterDepth;
    In.LengthScale[i] = h.LengthScale;
    In.HeadLineNo[i] = h.HeadLineNo;
    In.ProjectInfoTitle[i] = h.ProjectTitle;
    In.ProjectInfoRemarks[i] = h.TestDescription;
    In.ProjectInfoSampleTime[i] = h.SampleTimeStr;
    // Inputs for which no header value is taken are reset one by one, because after the swaps the
    // row may still hold those of a removed file.
    std::fill(In.GaugeChannelNo[i].begin(), In.GaugeChannelNo[i].end(), 0);
    std::fill(In.GaugeCalibFunction[i].begin(), In.GaugeCalibFunction[i].end(), std::string());
    std::fill(In.DistanceGauges1N[i].begin(), In.DistanceGauges1N[i].end(), 0.0);
    In.PointsToSkipStart[i] = 0;
    In.PointsToSkipEnd[i] = 0;
    In.ProjectInfoDrawnBy[i] = "";
    In.WavePeriod2[i] = 0.0;
    In.SeaBedSlope[i] = 0.0;
  }
  // Now that each kept file has its values, the surplus rows of a shortened list can go.
  SizeReflectionInputs(In, n);
  std::fill(In.ProjectInfoDate.begin(), In.ProjectInfoDate.end(), Today);
  // The first kept file becomes the reference whose values the edits show. If the loop finds none,
  // AllNew and Reference stay as TMergeResult sets them.
  for (std::size_t i = 0; i < n; ++i) {
    if (!result.IsNew[i]) {
      result.AllNew = false;
      result.Reference = static_cast<std::int32_t>(i);
      break;
    }
  }
  return result;
}

// Makes one text per edit out of the values of all files: the shared value, or kSeeDetails when
// they differ. New files are partly excused, since they often have no value yet. Where the shared
// value is not fit to be shown, the text stays empty and the matching Keep flag is raised. Expects
// the arrays as MergeAddedFiles leaves them.
TMergedEditTexts MergedEditTexts(const TReflectionInputs& In, const TMergeResult& M) {
  TMergedEditTexts t;
  const std::size_t n = In.FileNames.size();
  if (n == 0) return t;
  const std::size_t r = static_cast<std::size_t>(M.Reference);
  auto isNew = [&](std::size_t i) { return i < M.IsNew.size() && M.IsNew[i]; };
  // Common when every file that differs from the reference is new and meets `ignorable`.
  auto common = [&](auto value, auto ignorable) {
    // A kept file that differs always breaks the agreement. With the calibration "2*X" in the
    // reference, a new file with an empty function still gives "2*X", while a kept file with "3*X"
    // gives kSeeDetails.
    for (std::size_t i = 0; i < n; ++i) {
      if (value(i) == value(r)) continue;
      if (!isNew(i) || !ignorable(i)) return false;
    }
    return true;
  };
  // Used where the value of a new file says nothing yet, such as the channel number 0 that
  // MergeAddedFiles gives it.
  auto any = [](std::size_t) { return true; };
  const std::size_t gauges = GaugeCount(In);
  t.Channel.assign(gauges, "");
  t.ChannelKeep.assign(gauges, false);
  t.Calib.assign(gauges, "");
  t.CalibKeep.assign(gauges, false);
  t.Distance.assign(gauges - 1, "");
  t.DistanceKeep.assign(gauges - 1, false);
  for (std::size_t g = 0; g < gauges; ++g) {
    // Without a kept file there is nothing to compare. The channel stays empty, which
    // CheckEmptyEdits refuses until it is filled in, while the calibration starts with a factor of
    // 1.0.
    if (M.AllNew) {
      t.Channel[g] = "";
      t.Calib[g] = "1.0*X";
    } else {
      auto ch = [&](std::size_t i) { return In.GaugeChannelNo[i][g]; };
      if (common(ch, any)) {
        // Channel numbers start at 1, so a shared 0 means not entered and is not shown as a
        // number.
        if (ch(r) > 0)
          t.Channel[g] = IntToStr(ch(r));
        else
          t.ChannelKeep[g] = true;
      } else {
        t.Channel[g] = kSeeDetails;
      }
      auto cal = [&](std::size_t i) { return In.GaugeCalibFunction[i][g]; };
      // Only an empty function of a new file is ignored; one that is filled in and differs counts
      // as a real difference.
      if (common(cal, [&](std::size_t i) { return cal(i).empty(); })) {
        if (!cal(r).empty())
          t.Calib[g] = cal(r);
        else
          t.CalibKeep[g] = true;
      } else {
        t.Calib[g] = kSeeDetails;
      }
    }
  }
  // With new files only, the distance texts stay empty and no Keep flag is raised, so they too
  // have to be entered.
  for (std::size_t k = 0; k + 1 < gauges; ++k) {
    if (M.AllNew) continue;
    auto d = [&](std::size_t i) { return In.DistanceGauges1N[i][k]; };
    if (common(d, [&](std::size_t i) { return d(i) == 0.0; })) {
      if (d(r) > 0.0)
        t.Distance[k] = Num(d(r));
      else
        t.DistanceKeep[k] = true;
    } else {
      t.Distance[k] = kSeeDetails;
    }
  }
  // Stricter than common: new files count like the others, and one different value is enough for
  // kSeeDetails. It is used for the headlines and the wave periods.
  auto allEqualFirst = [&](auto value) {
    for (std::size_t i = 1; i < n; ++i)
      if (value(i) != value(0)) return false;
    return true;
  };
  t.NoHeadlines = allEqualFirst([&](std::size_t i) { return In.HeadLineNo[i]; })
                      ? IntToStr(In.HeadLineNo[0])
                      : kSeeDetails;
  // Sample frequency, depth, length scale: a new file without a positive value does not count.
  auto positiveShown = [&](const TDynamicVector& v) -> std::string {
    // Example with a reference of 20: a new file with 0 still gives "20", but a new file with 25
    // gives kSeeDetails, as its header holds a real value.
    const bool ok = [&] {
      for (std::size_t i = 0; i < n; ++i) {
        if (v[i] == v[r]) continue;
        if (!isNew(i) || v[i] > 0.0) return false;
      }
      return true;
    }();
    if (!ok) return kSeeDetails;
    // A shared value of zero or less gives an empty text, which CheckEmptyEdits then refuses.
    return v[r] > 0.0 ? Num(v[r]) : std::string();
  };
  t.SampleFreq = positiveShown(In.SampleFreq);
  t.WaterDepth = positiveShown(In.WaterDepth);
  t.LengthScale = positiveShown(In.LengthScale);
  // Zero is a valid slope, so new files are not excused here. A kept file with slope 0.01 next to
  // a new one, which starts at 0, gives kSeeDetails.
  t.SeabedSlope = [&] {
    for (std::size_t i = 0; i < n; ++i)
      if (In.SeaBedSlope[i] != In.SeaBedSlope[r]) return std::string(kSeeDetails);
    return Num(In.SeaBedSlope[r]);
  }();
  // The points to skip start at 0 for new files, which says nothing about the choice of the user,
  // so their difference is ignored. A negative count, such as the -1 for automatic, raises the
  // Keep flag instead of being shown.
  auto skip = [&](const TDynamicVectorInteger& v, std::string& text, bool& keep) {
    if (M.AllNew) {
      text = "0";
      return;
    }
    if (common([&](std::size_t i) { return v[i]; }, any)) {
      if (v[r] >= 0)
        text = IntToStr(v[r]);
      else
        keep = true;
    } else {
      text = kSeeDetails;
    }
  };
  skip(In.PointsToSkipStart, t.SkipStart, t.SkipStartKeep);
  skip(In.PointsToSkipEnd, t.SkipEnd, t.SkipEndKeep);
  t.Period1 = allEqualFirst([&](std::size_t i) { return In.WavePeriod1[i]; })
                  ? Num(In.WavePeriod1[0])
                  : kSeeDetails;
  t.Period2 = allEqualFirst([&](std::size_t i) { return In.WavePeriod2[i]; })
                  ? Num(In.WavePeriod2[0])
                  : kSeeDetails;
  return t;
}

// Gives the position of the time-domain output, measured from gauge 1 like the distances: at gauge
// 1, at the mean position of the gauges, at the last gauge, or at the custom value for other
// types.
double ResolveTimeDomainXCoord(std::int32_t Type, const TDynamicVector& Distances, double Custom) {
  switch (Type) {
    case 0:
      return 0.0;
    case 1: {
      double sum = 0.0;
      for (double d : Distances) sum += d;
      // Gauge 1 lies at 0 and is not in Distances, hence the + 1. Distances of 1 and 3 belong to
      // three gauges with the mean (0 + 1 + 3) / 3 = 1.33.
      return sum / static_cast<double>(Distances.size() + 1);
    }
    case 2:
      return Distances.empty() ? 0.0 : Distances.back();
    default:
      return Custom;
  }
}

// Finds the first edit that has no text, so that the caller can point at it before anything is
// converted. kSeeDetails counts as filled in. Seabed slope and the second period are not tested
// because TakeEditTexts accepts them empty.
TInputCheck CheckEmptyEdits(const TReflectionEditTexts& T, bool AnyAscii) {
  using C = TReflectionControl;
  if (T.DataFiles.empty()) return Fail(kInputsNotValid, C::EditDataFiles);
  // The number of headlines only matters for ASCII files, so it may be empty when there are none.
  if (AnyAscii && T.NoHeadlines.empty()) return Fail(kInputsNotValid, C::EditNoHeadlines);
  if (T.NoGauges.empty()) return Fail(kInputsNotValid, C::EditNoGauges);
  for (std::size_t g = 0; g < T.Channel.size(); ++g)
    if (T.Channel[g].empty()) return Fail(kInputsNotValid, C::GaugeChannel, static_cast<int>(g));
  if (T.SampleFreq.empty()) return Fail(kInputsNotValid, C::EditSampleFreq);
  for (std::size_t g = 0; g < T.Calib.size(); ++g)
    if (T.Calib[g].empty()) return Fail(kInputsNotValid, C::GaugeCalib, static_cast<int>(g));
  for (std::size_t k = 0; k < T.Distance.size(); ++k)
    if (T.Distance[k].empty()) return Fail(kInputsNotValid, C::GaugeDistance, static_cast<int>(k));
  if (T.WaterDepth.empty()) return Fail(kInputsNotValid, C::EditWaterDepth);
  if (T.LengthScale.empty()) return Fail(kInputsNotValid, C::EditLengthScale);
  if (T.SkipStart.empty()) return Fail(kInputsNotValid, C::EditPointsToSkipStart);
  if (T.SkipEnd.empty()) return Fail(kInputsNotValid, C::EditPointsToSkipEnd);
  if (T.Period1Visible && T.Period1.empty())
    return Fail(kInputsNotValid, C::EditRegularWavePeriod1);
  return {};
}

// Converts the edit texts and stores each in all files, stopping at the first that does not
// convert. Edits handled before the failing one have been stored by then. Only the form of the
// texts and the number of gauges are judged here; the ranges of the other values are left to
// CheckInputValues.
TInputCheck TakeEditTexts(const TReflectionEditTexts& T, TReflectionInputs& In) {
  using C = TReflectionControl;
  const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(In.NoDataFiles, 0));
  SizeReflectionInputs(In, n);
  if (T.NoHeadlinesEnabled && !TakeInt(T.NoHeadlines, In.HeadLineNo, n))
    return Fail(kInputsNotValid, C::EditNoHeadlines);
  std::int32_t gauges = 0;
  if (!TryEntryToInt(T.NoGauges, gauges) || gauges < 2 || gauges > 100)
    return Fail(kInputsNotValid, C::EditNoGauges);
  // Has to come before the gauge loops below, which index the rows by the new gauge count.
  if (gauges != In.NoGauges || In.GaugeChannelNo.size() != n) ResizeGaugeArrays(In, gauges);
  // Both options are tested against the gauge count just stored, so 2 gauges pass only when
  // neither is switched on.
  if (In.NoGauges < 3 && T.CrossModeSeparation)
    return Fail("Number of gauges must be minimum 3 when cross-mode separation is enabled",
                C::CheckBoxCrossModeSeparation);
  if (In.NoGauges < 3 && T.NonLinearOptimized)
    return Fail("Number of gauges must be minimum 3 when nonlinear wave optimization is enabled",
                C::CheckBoxNonLinearOptimized);
  const std::size_t gc = GaugeCount(In);
  // Bounded by the texts as well as the gauges. A gauge without a text keeps its stored channel,
  // which is 0 if its column was just added.
  for (std::size_t j = 0; j < gc && j < T.Channel.size(); ++j) {
    if (IsSeeDetails(T.Channel[j])) continue;
    std::int32_t v = 0;
    if (!TryEntryToInt(T.Channel[j], v)) return Fail(kInputsNotValid, C::GaugeChannel, int(j));
    for (std::size_t i = 0; i < n; ++i) In.GaugeChannelNo[i][j] = v;
  }
  if (!TakeFloat(T.SampleFreq, In.SampleFreq, n)) return Fail(kInputsNotValid, C::EditSampleFreq);
  for (std::size_t j = 0; j < gc && j < T.Calib.size(); ++j) {
    if (IsSeeDetails(T.Calib[j])) continue;
    // The function is stored as text without being parsed; CheckInputValues tests it later.
    for (std::size_t i = 0; i < n; ++i) In.GaugeCalibFunction[i][j] = T.Calib[j];
  }
  for (std::size_t k = 0; k + 1 < gc && k < T.Distance.size(); ++k) {
    if (IsSeeDetails(T.Distance[k])) continue;
    double v = 0.0;
    if (!TryEntryToFloat(ReplaceCommas(T.Distance[k]), v))
      return Fail(kInputsNotValid, C::GaugeDistance, int(k));
    for (std::size_t i = 0; i < n; ++i) In.DistanceGauges1N[i][k] = v;
  }
  if (!TakeFloat(T.WaterDepth, In.WaterDepth, n)) return Fail(kInputsNotValid, C::EditWaterDepth);
  // An empty slope is allowed and leaves the stored slopes as they are.
  if (!T.SeabedSlope.empty() && !TakeFloat(T.SeabedSlope, In.SeaBedSlope, n))
    return Fail(kInputsNotValid, C::EditSeabedSlope);
  if (!TakeFloat(T.LengthScale, In.LengthScale, n))
    return Fail(kInputsNotValid, C::EditLengthScale);
  if (!TakeInt(T.SkipStart, In.PointsToSkipStart, n))
    return Fail(kInputsNotValid, C::EditPointsToSkipStart);
  if (!TakeInt(T.SkipEnd, In.PointsToSkipEnd, n))
    return Fail(kInputsNotValid, C::EditPointsToSkipEnd);
  if (T.Period1Visible && !TakeFloat(T.Period1, In.WavePeriod1, n))
    return Fail(kInputsNotValid, C::EditRegularWavePeriod1);
  if (T.Period2Visible && !T.Period2.empty() && !TakeFloat(T.Period2, In.WavePeriod2, n))
    return Fail(kInputsNotValid, C::EditRegularWavePeriod1);
  return {};
}

// Tests the stored values of all files and returns the first failure with the control to go to.
// The order matters, as later tests build on earlier ones: the slope tests, for example, take the
// last distance as the greatest. The arrays are indexed without a size check, so they must have
// been sized for NoDataFiles and NoGauges, as TakeEditTexts does.
TInputCheck CheckInputValues(const TReflectionInputs& In, std::int32_t WaveType,
                             const TReflectionOptions& Options) {
  using C = TReflectionControl;
  const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(In.NoDataFiles, 0));
  const std::size_t gauges = GaugeCount(In);
  auto header = [&](std::size_t i) -> const TDataFileTestParameters& {
    return In.FilesTestParameters.at(i);
  };
  for (std::size_t i = 0; i < n; ++i)
    if (IsAscii(header(i)) && In.HeadLineNo[i] < 0)
      return Fail("The number of headlines must be greater or equal to zero", C::EditNoHeadlines);
  // Only irregular analysis accepts -1, meaning automatic; for the other wave types the lowest
  // count is 0, and the message differs accordingly.
  const std::int32_t lowest = WaveTypeOf(WaveType) == TWaveType::Irregular ? -1 : 0;
  const char* skipMessage =
      WaveTypeOf(WaveType) == TWaveType::Irregular
          ? "Number of points must be greater than or equel to zero (or -1 for automatic)!"
          : "Number of points must be greater than or equel to zero (automatic not allowed)!";
  for (std::size_t i = 0; i < n; ++i)
    if (In.PointsToSkipStart[i] < lowest) return Fail(skipMessage, C::EditPointsToSkipStart);
  for (std::size_t i = 0; i < n; ++i)
    if (In.PointsToSkipEnd[i] < lowest) return Fail(skipMessage, C::EditPointsToSkipEnd);
  // For ASCII files a channel is checked against the range 1 to TotalChanNo, first the lower end
  // and then, in a loop of its own, the upper end.
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsAscii(header(i))) continue;
    for (std::size_t j = 0; j < gauges; ++j)
      if (In.GaugeChannelNo[i][j] < 1)
        return Fail("The given channel no. is less or equal to zero", C::GaugeChannel, int(j));
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!IsAscii(header(i))) continue;
    for (std::size_t j = 0; j < gauges; ++j)
      if (In.GaugeChannelNo[i][j] > header(i).TotalChanNo)
        return Fail("The given channel no. is greater than the total channel no.\n" +
                        std::filesystem::path(header(i).FileName).filename().string() + ", gauge " +
                        std::to_string(j + 1) + ": channel " +
                        std::to_string(In.GaugeChannelNo[i][j]) + ", the file has " +
                        std::to_string(header(i).TotalChanNo),
                    C::GaugeChannel, int(j));
  }
  for (std::size_t j = 0; j < gauges; ++j) {
    for (std::size_t i = 0; i < n; ++i) {
      const TDataFileTestParameters& h = header(i);
      // True only when the format name begins with this text, so its longer variants are covered
      // too. Other formats are skipped.
      if (h.FormatDataFile.rfind("BinaerGWK16Bit", 0) != 0) continue;
      bool found = false;
      // In these files the number must match the ChannelNo of a listed channel; it is not a
      // position in the list. The loop stops at the smaller of the stated count and the list size,
      // so a header that states more channels than it lists is not read past its end.
      for (std::int64_t c = 0; c < h.TotalChanNo && c < static_cast<std::int64_t>(h.Channel.size());
           ++c)
        found =
            found || h.Channel[static_cast<std::size_t>(c)].ChannelNo == In.GaugeChannelNo[i][j];
      if (!found) return Fail("The given channel no. is not valid.", C::GaugeChannel, int(j));
    }
  }
  // Each pair is compared once, and the later gauge of the pair is the one reported.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < gauges; ++j)
      for (std::size_t k = j + 1; k < gauges; ++k)
        if (In.GaugeChannelNo[i][j] == In.GaugeChannelNo[i][k])
          return Fail("The same channel can not be used for two gauges", C::GaugeChannel, int(k));
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < gauges; ++j)
      if (!CheckCalibFunction(In.GaugeCalibFunction[i][j]).empty())
        return Fail("Error in calibration function: " + In.GaugeCalibFunction[i][j], C::GaugeCalib,
                    int(j));
  for (std::size_t i = 0; i < n; ++i)
    if (!(In.SampleFreq[i] > 0.0))
      return Fail("The sample frequency must be greater than zero", C::EditSampleFreq);
  // Column j holds the distance from gauge 1 to gauge j + 2: column 0 belongs to gauge 2.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j + 1 < gauges; ++j)
      if (!(In.DistanceGauges1N[i][j] > 0.0))
        return Fail(
            "The distance between gauge 1 and " + IntToStr(j + 2) + " must be greater than zero",
            C::GaugeDistance, int(j));
  // Distances must rise strictly from gauge to gauge. With 1.0 and 0.8 the message names gauge 3
  // against gauge 2, and the index is 1, the edit of the smaller value.
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j + 1 < gauges; ++j)
      for (std::size_t k = j + 1; k + 1 < gauges; ++k)
        if (In.DistanceGauges1N[i][j] >= In.DistanceGauges1N[i][k])
          return Fail("The distance between gauge 1 and " + IntToStr(k + 2) +
                          " must be greater than the distance between gauge 1 and " +
                          IntToStr(j + 2),
                      C::GaugeDistance, int(k));
  for (std::size_t i = 0; i < n; ++i)
    if (!(In.WaterDepth[i] > 0.0))
      return Fail("The water depth must be greater than zero", C::EditWaterDepth);
  for (std::size_t i = 0; i < n; ++i)
    if (In.SeaBedSlope[i] != 0.0 && WaveTypeOf(WaveType) == TWaveType::Bichromatic)
      return Fail("Bicromatic analysis requires currently horizontal sea bed", C::EditSeabedSlope);
  // Over the whole array the sea bed may rise or fall by at most half the water depth. With a
  // slope of 0.05 and a last distance of 6 the change is 0.3, so a depth of 0.6 just passes and
  // 0.5 is refused.
  for (std::size_t i = 0; i < n; ++i) {
    const double last = gauges >= 2 ? In.DistanceGauges1N[i][gauges - 2] : 0.0;
    if (std::fabs(In.SeaBedSlope[i]) * last > 0.5 * In.WaterDepth[i])
      return Fail(
          "The water depth variation in different gauges is too large for specified sea bed slope",
          C::EditSeabedSlope);
  }
  // Only type 3, the custom position, can lie far outside the array, so only then is the output
  // point tested.
  if (Options.TimeDomainCustomXCoordTypeDefault == 3) {
    for (std::size_t i = 0; i < n; ++i) {
      const double s = In.SeaBedSlope[i];
      const double L = In.DistanceGauges1N[i].empty() ? 0.0 : In.DistanceGauges1N[i].back();
      const double x = Options.TimeDomainCustomXCoordDefault;
      // Compares the depth change between the middle of the array and the output point with half
      // the depth at the middle. With slope 0.05, L = 4 and depth 1.0 the limit is 0.5 * (1.0 -
      // 0.1) = 0.45: x = 10 gives 0.05 * 8 = 0.4 and passes, x = 12 gives 0.5 and is refused.
      if (std::fabs(s) * std::fabs(x - L / 2.0) > 0.5 * (In.WaterDepth[i] - s * L / 2.0))
        return Fail("The water depth in output point is too different from the one at the gauges",
                    C::EditSeabedSlope);
    }
  }
  return {};
}

// Copies the filter, FFT block and window defaults from the options into a record. It touches no
// other fields, so it can also be applied to a record that is already filled.
void FillReflectionFilterOptions(const TReflectionOptions& o,
                                 TReflectionAnalysisResultsInputRecord& r) {
  r.BandpassAllowPointsToBeSkipped = o.BandpassAllowPointsToBeSkippedDefault;
  r.BandpassOnlyForPeriodCalc = o.BandpassOnlyForPeriodCalcDefault;
  CopyBandPassFields(r, kPlainBandPassFields<TReflectionAnalysisResultsInputRecord>, o,
                     kReflectionDefaultBandPassFields);
  r.AutomaticDataNoInFFTBlock = o.AutomaticDataNoInFFTBlockDefault;
  r.DataNoInFFTBlock = o.DataNoInFFTBlockDefault;
  r.Overlap = o.OverlapDefault;
  r.TaperWidth = o.TaperWidthDefault;
  r.AutomaticFilterConst = o.AutomaticFilterConstDefault;
  r.AutomaticGFWindowSize = o.AutomaticGFWindowSizeDefault;
  r.AutomaticHilbertFilterLength = o.AutomaticHilbertFilterLengthDefault;
  r.AutomaticRefCoefTimeDomainWindowSize = o.AutomaticRefCoefTimeDomainWindowSizeDefault;
  r.FilterConst = o.FilterConstDefault;
  r.GFWindowSize = o.GFWindowSizeDefault;
  r.HilbertFilterLength = o.HilbertFilterLengthDefault;
  r.RefCoefTimeDomainWindowSize = o.RefCoefTimeDomainWindowSizeDefault;
}

// Builds the complete input record of file i from its stored inputs, its header and the options.
// Nothing is validated here, so CheckInputValues should have passed before. An index beyond the
// arrays throws through at(), except for the two wave periods, which then become 0.
TReflectionAnalysisResultsInputRecord FillInputRecord(
    const TReflectionInputs& In, std::size_t i, std::int32_t WaveType, const TReflectionOptions& o,
    bool CrossModeSeparation, bool NonLinearOptimized, std::int32_t MainKVXFormat) {
  TReflectionAnalysisResultsInputRecord r;
  const TDataFileTestParameters& h = In.FilesTestParameters.at(i);
  r.MarelogResultVersion = ReflectionResultVersion;
  r.WaveType = WaveType;
  r.DoBandPassFilt = o.DoBandPassFiltDefault;
  r.DoFreqDomainAnalysis = o.DoFreqDomainAnalysisDefault;
  r.DoTimeDomainAnalysis = o.DoTimeDomainAnalysisDefault;
  r.FileName = In.FileNames.at(i);
  r.FormatDataFile = h.FormatDataFile;
  // The Marelog variant of the format always gets 0; the other formats take over the value passed
  // in.
  r.KVXFormat = h.FormatDataFile == "BinaerGWK16BitMarelog" ? 0 : MainKVXFormat;
  // A zip member has the stamps of its archive.
  std::string stamped = r.FileName;
  TDateTime created = 0.0, access = 0.0, written = 0.0;
  // The name of a zip member is not a file on disk, so the lookup fails for it. Cutting at the
  // last backslash turns runs.zip\test1.dat into runs.zip, and the second lookup finds the
  // archive.
  if (!GetFileDateTimes(stamped, created, access, written)) {
    const std::size_t cut = stamped.rfind('\\');
    if (cut != std::string::npos) stamped = stamped.substr(0, cut);
    GetFileDateTimes(stamped, created, access, written);
  }
  r.FileCreated = created;
  r.FileLastModified = written;
  // Uses the name that was possibly cut, so a zip member also gets the size of its archive, while
  // r.FileName keeps the full member name.
  r.FileSize = GetFileSizeByName(stamped);
  r.HeadLineNo = In.HeadLineNo.at(i);
  r.PointsToSkipStart = In.PointsToSkipStart.at(i);
  r.PointsToSkipEnd = In.PointsToSkipEnd.at(i);
  r.EnableDownSampling = o.EnableDownSamplingDefault;
  r.DownSamplingFrequency = o.DownSamplingFrequencyDefault;
  r.Density = o.DensityDefault;
  r.Channel = h.Channel;
  r.LengthScale = In.LengthScale.at(i);
  r.SampleFreq = In.SampleFreq.at(i);
  r.WaterDepth = In.WaterDepth.at(i);
  r.SeaBedSlope = In.SeaBedSlope.at(i);
  r.GaugeChannelNo = In.GaugeChannelNo.at(i);
  r.GaugeCalibFunction = In.GaugeCalibFunction.at(i);
  r.DistanceGauges1N = In.DistanceGauges1N.at(i);
  r.RegularWavePeriod1 = i < In.WavePeriod1.size() ? In.WavePeriod1[i] : 0.0;
  r.RegularWavePeriod2 = i < In.WavePeriod2.size() ? In.WavePeriod2[i] : 0.0;
  FillReflectionFilterOptions(o, r);
  r.NoGauges = In.NoGauges;
  // Reads the distances from the record, so it has to follow their assignment above.
  r.TimeDomainXCoord = ResolveTimeDomainXCoord(o.TimeDomainCustomXCoordTypeDefault,
                                               r.DistanceGauges1N, o.TimeDomainCustomXCoordDefault);
  r.ForceUniformWeights = o.ForceUniformWeightsDefault;
  r.CrossModeSeparation = CrossModeSeparation;
  r.NonLinearOptimized = NonLinearOptimized;
  r.RegularAnalysisOrder = o.RegularAnalysisOrderDefault;
  r.RegularUOrQ_Zero = o.RegularUOrQ_ZeroDefault;
  return r;
}

// Makes the target spectrum of file i follow the water depth entered by the user. The depth is
// compared with WaterDepthRef when that is positive, otherwise with the depth of the test
// specification. If they are equal, an existing override is left as it is.
void AlignTargetSpectrumDepth(TReflectionInputs& In, std::size_t i) {
  TDataFileTestParameters& h = In.FilesTestParameters.at(i);
  const double depth = In.WaterDepth.at(i);
  const double ref = h.WaterDepthRef;
  if ((ref > 0.0 && ref != depth) || (ref <= 0.0 && h.TestSpecPar.WaterDepth != depth)) {
    // Works on a copy so that TestSpecPar keeps the depth from the header. With a reference of 0.5
    // and an entered depth of 0.6, the override is a single parameter set equal to TestSpecPar
    // except for the depth 0.6.
    TSpecParameters specPar = h.TestSpecPar;
    specPar.WaterDepth = depth;
    h.ChannelSpecParOverride.assign(1, std::vector<TSpecParameters>{specPar});
  }
}

// ---- details grid ----

TDetailsKind DetailsKindOf(std::int32_t v) {
  // Must agree with Target: an input listed as Integer or Text here needs an integer or text array
  // there, because ApplyDetailsCells converts by kind and stores by target. Unknown numbers come
  // out as Real and are only refused by Target.
  switch (v) {
    case 1:
    case 2:
    case 14:
    case 15:
      return TDetailsKind::Integer;
    case 6:
    case 101:
    case 102:
    case 103:
    case 104:
      return TDetailsKind::Text;
    default:
      return TDetailsKind::Real;
  }
}

namespace {

// Points to the one array that belongs to a details input; the other pointers stay null, and
// callers pick their branch by testing them in turn. The pointers lead into the TReflectionInputs
// passed to Target and are valid only as long as it lives.
struct TDetailsTarget {
  TDynamicVectorInteger* Ints = nullptr;
  TDynamicVector* Reals = nullptr;
  TDynamicVectorString* Texts = nullptr;
  TDynamicMatrixInteger* IntRows = nullptr;
  TDynamicMatrix* RealRows = nullptr;
  TDynamicMatrixString* TextRows = nullptr;
};

// Maps an input number to its array. Plain vectors hold one value per file; the Rows members hold
// one value per file and gauge or distance, and these need the tag as column.
TDetailsTarget Target(TReflectionInputs& In, std::int32_t v) {
  TDetailsTarget t;
  switch (v) {
    case 1:
      t.Ints = &In.HeadLineNo;
      break;
    case 2:
      t.IntRows = &In.GaugeChannelNo;
      break;
    case 5:
      t.Reals = &In.SampleFreq;
      break;
    case 6:
      t.TextRows = &In.GaugeCalibFunction;
      break;
    case 9:
      t.RealRows = &In.DistanceGauges1N;
      break;
    case 11:
      t.Reals = &In.WaterDepth;
      break;
    case 12:
      t.Reals = &In.LengthScale;
      break;
    case 14:
      t.Ints = &In.PointsToSkipStart;
      break;
    case 15:
      t.Ints = &In.PointsToSkipEnd;
      break;
    case 16:
      t.Reals = &In.SeaBedSlope;
      break;
    case 17:
      t.Reals = &In.WavePeriod1;
      break;
    case 18:
      t.Reals = &In.WavePeriod2;
      break;
    case 101:
      t.Texts = &In.ProjectInfoTitle;
      break;
    case 102:
      t.Texts = &In.ProjectInfoDrawnBy;
      break;
    case 103:
      t.Texts = &In.ProjectInfoDate;
      break;
    case 104:
      t.Texts = &In.ProjectInfoRemarks;
      break;
    default:
      // Throwing here guarantees that a returned target has one pointer set, so the last else of
      // the callers can use TextRows without a test.
      throw EMarelogError("Unknown details input " + IntToStr(v));
  }
  return t;
}

// Gives access to column tag of row i and widens the row when it is too short: tag 2 on a row of
// two entries makes it three long. A negative tag counts as 0. A missing row is not added; at()
// throws.
template <class Row>
auto& Element(Row& rows, std::size_t i, std::int32_t tag) {
  auto& row = rows.at(i);
  const std::size_t g = static_cast<std::size_t>(std::max<std::int32_t>(tag, 0));
  if (row.size() <= g) row.resize(g + 1);
  return row[g];
}

}  // namespace

// Gives the grid one text per file for input v, with tag choosing the gauge or distance. Files
// beyond the end of a plain vector show 0 or an empty text.
std::vector<std::string> DetailsCellTexts(const TReflectionInputs& InConst, std::int32_t v,
                                          std::int32_t tag) {
  TReflectionInputs copy = InConst;  // the lookups may size rows; work on a copy
  const TDetailsTarget t = Target(copy, v);
  std::vector<std::string> cells;
  const std::size_t n = static_cast<std::size_t>(std::max<std::int32_t>(InConst.NoDataFiles, 0));
  for (std::size_t i = 0; i < n; ++i) {
    if (t.Ints)
      cells.push_back(IntToStr(i < t.Ints->size() ? (*t.Ints)[i] : 0));
    else if (t.Reals)
      cells.push_back(FloatToStrGeneral(i < t.Reals->size() ? (*t.Reals)[i] : 0.0));
    else if (t.Texts)
      cells.push_back(i < t.Texts->size() ? (*t.Texts)[i] : std::string());
    else if (t.IntRows)
      cells.push_back(IntToStr(Element(*t.IntRows, i, tag)));
    else if (t.RealRows)
      cells.push_back(FloatToStrGeneral(Element(*t.RealRows, i, tag)));
    else
      cells.push_back(Element(*t.TextRows, i, tag));
  }
  return cells;
}

// Commas are replaced for numbers only; in a title, a remark or a calibration function they belong
// to the text.
std::string CleanDetailsCell(std::int32_t v, const std::string& Cell) {
  return DetailsKindOf(v) == TDetailsKind::Text ? Cell : ReplaceCommas(Cell);
}

// Stores an edited grid column in two passes: all cells are converted first and written only if
// each one is valid. A bad cell returns its row and message with the inputs unchanged. On success
// EditText is what the edit of the main window should show, ready to be read back by
// TakeEditTexts.
TDetailsApply ApplyDetailsCells(TReflectionInputs& In, std::int32_t v, std::int32_t tag,
                                const std::vector<std::string>& CellsIn) {
  TDetailsApply out;
  const TDetailsKind kind = DetailsKindOf(v);
  // Surplus cells are ignored, and files without a cell keep their values.
  const std::size_t n =
      std::min<std::size_t>(CellsIn.size(), static_cast<std::size_t>(std::max(In.NoDataFiles, 0)));
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < n; ++i) cells.push_back(CleanDetailsCell(v, CellsIn[i]));
  std::vector<double> reals(n, 0.0);
  std::vector<std::int32_t> ints(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    if (kind == TDetailsKind::Integer && !TryEntryToInt(cells[i], ints[i])) {
      out.BadRow = static_cast<std::int32_t>(i);
      out.Message = "Not a valid integer";
      return out;
    }
    if (kind == TDetailsKind::Real && !TryEntryToFloat(cells[i], reals[i])) {
      out.BadRow = static_cast<std::int32_t>(i);
      out.Message = kNotValidFloat;
      return out;
    }
  }
  // From here on nothing can fail to convert, so writing can start.
  const TDetailsTarget t = Target(In, v);
  if (t.Ints) t.Ints->resize(std::max(t.Ints->size(), n));
  if (t.Reals) t.Reals->resize(std::max(t.Reals->size(), n));
  if (t.Texts) t.Texts->resize(std::max(t.Texts->size(), n));
  // Changed is raised when a number or a calibration function differs from the stored one; the
  // project texts are stored without raising it.
  for (std::size_t i = 0; i < n; ++i) {
    if (t.Ints) {
      out.Changed = out.Changed || (*t.Ints)[i] != ints[i];
      (*t.Ints)[i] = ints[i];
    } else if (t.Reals) {
      out.Changed = out.Changed || !((*t.Reals)[i] == reals[i]);
      (*t.Reals)[i] = reals[i];
    } else if (t.Texts) {
      (*t.Texts)[i] = cells[i];
    } else if (t.IntRows) {
      auto& e = Element(*t.IntRows, i, tag);
      out.Changed = out.Changed || e != ints[i];
      e = ints[i];
    } else if (t.RealRows) {
      auto& e = Element(*t.RealRows, i, tag);
      out.Changed = out.Changed || !(e == reals[i]);
      e = reals[i];
    } else {
      auto& e = Element(*t.TextRows, i, tag);
      out.Changed = out.Changed || e != cells[i];
      e = cells[i];
    }
  }
  // Numbers are compared by value, not by spelling: 1.50 and 1.5 count as equal, and the edit then
  // shows the first cell, 1.50. A single file always counts as equal, and no files give an empty
  // text.
  bool same = true;
  for (std::size_t i = 1; i < n; ++i) {
    if (kind == TDetailsKind::Text)
      same = same && cells[i] == cells[0];
    else if (kind == TDetailsKind::Integer)
      same = same && ints[i] == ints[0];
    else
      same = same && reals[i] == reals[0];
  }
  out.EditText = n == 0 ? std::string() : (same ? cells[0] : std::string(kSeeDetails));
  return out;
}
