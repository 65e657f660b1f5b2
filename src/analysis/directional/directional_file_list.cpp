/*
 * Keeps the per-file settings of the directional analysis in step with the list of data files, and
 * lets them be read and edited as text, one setting at a time. When the list changes, the values
 * of files that stay move to their new places, new files start from their own headers, and the
 * summary edits are rebuilt. The details grid reads its cells from the same arrays and writes them
 * back after parsing. Both paths rely on index i meaning the same file in all arrays, and both
 * show kSeeDetails where one summary value cannot stand for the files.
 */
#include "analysis/directional/directional_file_list.h"

#include <algorithm>
#include <utility>

#include "presentation/edit_rules.h"
#include "types/number_text.h"

// With fewer than two files the edit itself holds the name, as the take-over puts it there. An
// index past the list also gives the edit's text, which for several files is a count such as "3
// files selected" and not a path.
std::string TDirectionalInputs::FileName(std::size_t i) const {
  if (NoDataFiles < 2 || i >= FileNames.size()) return EditDataFiles;
  return FileNames[i];
}

// Accepts both kinds of separator, even mixed. A name without one comes back whole, and one that
// ends in a separator gives an empty text.
std::string FileNameWithoutFolder(const std::string& Name) {
  const std::size_t p = Name.find_last_of("/\\");
  return p == std::string::npos ? Name : Name.substr(p + 1);
}

namespace {

// Number text of a summary edit: empty for 0.
std::string SummaryNumber(double v) { return v == 0.0 ? std::string() : FloatToStrGeneral(v); }

// The float summary of one per-file array: differences count unless they come from a new file
// whose value is not above 0.
std::string FloatSummary(const TDynamicVector& Values, const std::vector<bool>& IsNew,
                         std::size_t Reference) {
  // Values must not be empty, and Reference must lie within it.
  const double ref = Values[Reference];
  for (std::size_t i = 0; i < Values.size(); ++i) {
    if (Values[i] == ref) continue;
    // With 10 for the old files, a new file with 0 leaves the summary at 10, while one with 20
    // turns it into kSeeDetails. Written as a negation, the test passes over a new file's NaN too.
    if (IsNew[i] && !(Values[i] > 0.0)) continue;
    return kSeeDetails;
  }
  return SummaryNumber(ref);
}

}  // namespace

// List.OldPosition holds, for each file of the new list, its index in the old list, or a negative
// number for a new file. An old index may occur once at most. The steps depend on their order:
// grow, permute, fill in the new files, cut, share the gauge array, summarise.
void TakeOverDirectionalFileList(TDirectionalInputs& In, const TDataFileList& List,
                                 const std::string& Today) {
  // Must be read before the names are cleared below, as it sets how far the arrays have to reach.
  const std::size_t oldCount = In.FileNames.size();
  const std::size_t n = List.Count();
  In.NoDataFiles = static_cast<std::int32_t>(n);
  In.FileNames.clear();
  for (const TDataFileTestParameters& p : List.FileTestParameters)
    In.FileNames.push_back(p.FileName);
  // An emptied list clears the names and the file edit. The per-file arrays and the other edits
  // stay as they were.
  if (n == 0) {
    In.EditDataFiles.clear();
    return;
  }
  In.EditDataFiles =
      n == 1 ? In.FileNames[0] : IntToStr(static_cast<std::int64_t>(n)) + " files selected";
  In.FilesTestParameters = List.FileTestParameters;

  // While values are being moved, the arrays must hold the old places as well as the new ones.
  // Going from 5 files to 2, the value at old index 4 may be needed at index 0. Growing never
  // shortens an array; the surplus is cut afterwards.
  const std::size_t size = std::max(oldCount, n);
  auto grow = [size](auto& v) { v.resize(std::max(v.size(), size)); };
  grow(In.HeadLineNo);
  grow(In.ProjectInfoSampleTime);
  grow(In.SampleFreq);
  grow(In.WaterDepth);
  grow(In.LengthScale);
  grow(In.PointsToSkipStart);
  grow(In.PointsToSkipEnd);
  grow(In.WaveGaugeSetup);
  grow(In.ProjectInfoTitle);
  grow(In.ProjectInfoDrawnBy);
  grow(In.ProjectInfoRemarks);
  // The date is not carried over: old files get today's date as well, so this array takes no part
  // in the permutation or the cut.
  In.ProjectInfoDate.assign(n, Today);
  In.ProjectReportRangeEnd = static_cast<std::int32_t>(n);

  // Each old file's values to its new place: a permutation of the arrays by OldPosition.
  std::vector<std::int32_t> P(In.HeadLineNo.size());
  // P[k] is the old index of the file whose values now stand at place k. It starts as the identity
  // and must follow each swap.
  for (std::size_t i = 0; i < P.size(); ++i) P[i] = static_cast<std::int32_t>(i);
  // Puts the right values at place m by swapping. For OldPosition 1, 2, 0 the first swap gives P =
  // 1, 0, 2 and the second P = 1, 2, 0, so the third file is already in place. The search through
  // P is needed because earlier swaps may have moved a file away from its old index.
  for (std::size_t m = 0; m < n; ++m) {
    const std::int32_t old = List.OldPosition[m];
    if (old < 0) continue;
    const auto it = std::find(P.begin(), P.end(), old);
    // An old index that the arrays do not reach is passed over, and place m keeps what it holds.
    if (it == P.end()) continue;
    const std::size_t l = static_cast<std::size_t>(it - P.begin());
    if (l == m) continue;
    // A swap and not a copy: the values pushed out of place m may belong to a file that is placed
    // later.
    auto swapBoth = [m, l](auto& v) { std::swap(v[m], v[l]); };
    swapBoth(In.HeadLineNo);
    swapBoth(In.ProjectInfoSampleTime);
    swapBoth(In.SampleFreq);
    swapBoth(In.WaterDepth);
    swapBoth(In.LengthScale);
    swapBoth(In.PointsToSkipStart);
    swapBoth(In.PointsToSkipEnd);
    swapBoth(In.WaveGaugeSetup);
    swapBoth(In.ProjectInfoTitle);
    swapBoth(In.ProjectInfoDrawnBy);
    swapBoth(In.ProjectInfoRemarks);
    std::swap(P[m], P[l]);
  }

  std::vector<bool> isNew(n, false);
  // Must follow the permutation. Until then the place of a new file may hold the values of an old
  // file that moves elsewhere, and writing the header values earlier would destroy them.
  for (std::size_t m = 0; m < n; ++m) {
    if (List.OldPosition[m] >= 0) continue;
    isNew[m] = true;
    const TDataFileTestParameters& h = List.FileTestParameters[m];
    In.HeadLineNo[m] = h.HeadLineNo;
    In.SampleFreq[m] = h.SampleFreq;
    In.WaterDepth[m] = h.TestSpecPar.WaterDepth;
    In.LengthScale[m] = h.LengthScale;
    In.ProjectInfoTitle[m] = h.ProjectTitle;
    In.ProjectInfoRemarks[m] = h.TestDescription;
    In.ProjectInfoSampleTime[m] = h.SampleTimeStr;
    In.PointsToSkipStart[m] = 0;
    In.PointsToSkipEnd[m] = 0;
    In.ProjectInfoDrawnBy[m].clear();
    // Removes the gauges left by whichever file stood here before. An empty setup also marks the
    // file as having none for the sharing step below.
    In.WaveGaugeSetup[m].clear();
  }
  // Drops the values of removed files, which the swaps have left at n and beyond.
  auto cut = [n](auto& v) { v.resize(n); };
  cut(In.HeadLineNo);
  cut(In.ProjectInfoSampleTime);
  cut(In.SampleFreq);
  cut(In.WaterDepth);
  cut(In.LengthScale);
  cut(In.PointsToSkipStart);
  cut(In.PointsToSkipEnd);
  cut(In.WaveGaugeSetup);
  cut(In.ProjectInfoTitle);
  cut(In.ProjectInfoDrawnBy);
  cut(In.ProjectInfoRemarks);

  // A gauge array shared by every old file that has one goes to every file.
  std::int32_t first = -1;
  bool shared = true;
  for (std::size_t m = 0; m < n; ++m) {
    // Files without gauges do not count against sharing. Setups A, none, A and a new file all end
    // up with A; with A and B nothing is changed, and the new file stays without gauges.
    if (isNew[m] || In.WaveGaugeSetup[m].empty()) continue;
    if (first < 0) {
      first = static_cast<std::int32_t>(m);
    } else if (!CompareWaveGaugeRecordArray(In.WaveGaugeSetup[m],
                                            In.WaveGaugeSetup[static_cast<std::size_t>(first)])) {
      shared = false;
    }
  }
  if (first >= 0 && shared) {
    // Taken by value, because the loop also assigns to the element it comes from.
    const WaveGaugeRecordArray g = In.WaveGaugeSetup[static_cast<std::size_t>(first)];
    for (WaveGaugeRecordArray& a : In.WaveGaugeSetup) a = g;
  }

  // Summary texts.
  std::int32_t j = -1;
  // The first file carried over supplies the reference value of the summaries. If all files are
  // new, j stays -1 and the number summaries refer to file 0.
  for (std::size_t m = 0; m < n && j < 0; ++m)
    if (!isNew[m]) j = static_cast<std::int32_t>(m);
  const std::size_t i0 = j < 0 ? 0 : static_cast<std::size_t>(j);
  // Unlike the other summaries, this one compares all files, the new ones included.
  In.EditNoHeadlines = std::all_of(In.HeadLineNo.begin(), In.HeadLineNo.end(),
                                   [&](std::int32_t v) { return v == In.HeadLineNo[0]; })
                           ? IntToStr(In.HeadLineNo[0])
                           : std::string(kSeeDetails);
  In.EditSampleFreq = FloatSummary(In.SampleFreq, isNew, i0);
  In.EditWaterDepth = FloatSummary(In.WaterDepth, isNew, i0);
  In.EditLengthScale = FloatSummary(In.LengthScale, isNew, i0);
  // New files have just been given 0 and are ignored here, so old files with 100 still show 100
  // after one is added. With new files alone the text is "0".
  auto skipSummary = [&](const TDynamicVectorInteger& v, std::string& edit) {
    if (j < 0) {
      edit = "0";
      return;
    }
    const std::int32_t ref = v[static_cast<std::size_t>(j)];
    for (std::size_t m = 0; m < n; ++m) {
      if (!isNew[m] && v[m] != ref) {
        edit = kSeeDetails;
        return;
      }
    }
    if (ref >= 0) edit = IntToStr(ref);  // a negative common value keeps the edit's text
  };
  skipSummary(In.PointsToSkipStart, In.EditPointsToSkipStart);
  skipSummary(In.PointsToSkipEnd, In.EditPointsToSkipEnd);
}

// ---- Details grid ----

namespace {

// Decides how a cell is parsed, stored and compared.
enum class TKind { Integer, Real, Text };

// Must agree with the three lookups below: the apply step dereferences the pointer for the kind
// named here without testing it.
TKind KindOf(TDirectionalDetail d) {
  switch (d) {
    case TDirectionalDetail::HeadLines:
    case TDirectionalDetail::PointsToSkipStart:
    case TDirectionalDetail::PointsToSkipEnd:
      return TKind::Integer;
    case TDirectionalDetail::SampleFreq:
    case TDirectionalDetail::LengthScale:
    case TDirectionalDetail::WaterDepth:
      return TKind::Real;
    default:
      return TKind::Text;
  }
}

// Points into In, so writing through it changes the inputs. Null means that the detail is not an
// integer, which the reader of the cells uses to try the next kind.
TDynamicVectorInteger* IntegerValues(TDirectionalInputs& In, TDirectionalDetail d) {
  switch (d) {
    case TDirectionalDetail::HeadLines:
      return &In.HeadLineNo;
    case TDirectionalDetail::PointsToSkipStart:
      return &In.PointsToSkipStart;
    case TDirectionalDetail::PointsToSkipEnd:
      return &In.PointsToSkipEnd;
    default:
      return nullptr;
  }
}

TDynamicVector* RealValues(TDirectionalInputs& In, TDirectionalDetail d) {
  switch (d) {
    case TDirectionalDetail::SampleFreq:
      return &In.SampleFreq;
    case TDirectionalDetail::LengthScale:
      return &In.LengthScale;
    case TDirectionalDetail::WaterDepth:
      return &In.WaterDepth;
    default:
      return nullptr;
  }
}

// KindOf takes any detail it does not list as text, so a new text detail needs a case here before
// its cells can be applied.
TDynamicVectorString* TextValues(TDirectionalInputs& In, TDirectionalDetail d) {
  switch (d) {
    case TDirectionalDetail::ProjectTitle:
      return &In.ProjectInfoTitle;
    case TDirectionalDetail::DrawnBy:
      return &In.ProjectInfoDrawnBy;
    case TDirectionalDetail::Date:
      return &In.ProjectInfoDate;
    case TDirectionalDetail::Remarks:
      return &In.ProjectInfoRemarks;
    default:
      return nullptr;
  }
}

}  // namespace

std::vector<std::string> DirectionalDetailCells(const TDirectionalInputs& In,
                                                TDirectionalDetail Detail) {
  // The lookups take a non-const reference because the apply step writes through them. Here their
  // result is read and never written.
  TDirectionalInputs& in = const_cast<TDirectionalInputs&>(In);
  const std::size_t n = static_cast<std::size_t>(std::max(In.NoDataFiles, 0));
  std::vector<std::string> cells(n);
  for (std::size_t r = 0; r < n; ++r) {
    // An array shorter than the file count is no error: the missing rows read "0" for numbers and
    // empty for texts.
    if (auto* iv = IntegerValues(in, Detail)) {
      cells[r] = r < iv->size() ? IntToStr((*iv)[r]) : "0";
    } else if (auto* rv = RealValues(in, Detail)) {
      cells[r] = r < rv->size() ? FloatToStrGeneral((*rv)[r]) : "0";
    } else if (auto* tv = TextValues(in, Detail)) {
      cells[r] = r < tv->size() ? (*tv)[r] : "";
    }
  }
  return cells;
}

// Stores the cells row by row and stops at the first one that does not parse. BadRow counts from
// 0; the rows before it are already stored, and EditText is not set in that case.
TDirectionalDetailsApply ApplyDirectionalDetailCells(TDirectionalInputs& In,
                                                     TDirectionalDetail Detail,
                                                     const std::vector<std::string>& Cells) {
  TDirectionalDetailsApply r;
  const TKind kind = KindOf(Detail);
  const std::size_t n =
      std::min(Cells.size(), static_cast<std::size_t>(std::max(In.NoDataFiles, 0)));
  for (std::size_t row = 0; row < n; ++row) {
    // Commas are replaced in number cells, while a text keeps those typed in it.
    const std::string cell = kind == TKind::Text ? Cells[row] : ReplaceCommas(Cells[row]);
    if (kind == TKind::Integer) {
      TDynamicVectorInteger& v = *IntegerValues(In, Detail);
      if (v.size() < n) v.resize(n);
      std::int32_t x = 0;
      // Parsed into a local variable, so a bad cell leaves the stored value alone.
      if (!TryEntryToInt(cell, x)) {
        r.BadRow = static_cast<std::int32_t>(row);
        r.Message = "Not a valid integer";
        return r;
      }
      // The comparison has to come before the assignment. A row just added by the resize counts as
      // 0, so entering 0 there is no change.
      if (x != v[row]) r.Changed = true;
      v[row] = x;
    } else if (kind == TKind::Real) {
      TDynamicVector& v = *RealValues(In, Detail);
      if (v.size() < n) v.resize(n);
      double x = 0.0;
      if (!TryEntryToFloat(cell, x)) {
        r.BadRow = static_cast<std::int32_t>(row);
        r.Message = kNotValidFloat;
        return r;
      }
      if (x != v[row]) r.Changed = true;
      v[row] = x;
    } else {
      TDynamicVectorString& v = *TextValues(In, Detail);
      if (v.size() < n) v.resize(n);
      // Changed is not set for texts; it reports changed numbers.
      v[row] = cell;
    }
  }
  // Summary: numbers compared as numbers, texts as texts.
  if (n == 0) return r;
  const std::vector<std::string> stored = DirectionalDetailCells(In, Detail);
  bool equal = true;
  for (std::size_t row = 1; row < n && equal; ++row) {
    if (kind == TKind::Text) {
      equal = stored[row] == stored[0];
    } else if (kind == TKind::Integer) {
      // Comparing the stored numbers makes "1.5" and "1.50" equal, which their cell texts are not.
      equal = (*IntegerValues(In, Detail))[row] == (*IntegerValues(In, Detail))[0];
    } else {
      equal = (*RealValues(In, Detail))[row] == (*RealValues(In, Detail))[0];
    }
  }
  // A common number is shown as typed in the first row, apart from commas, and not reformatted:
  // "1.50" stays "1.50".
  r.EditText = equal ? (kind == TKind::Text ? stored[0] : ReplaceCommas(Cells[0])) : kSeeDetails;
  return r;
}
