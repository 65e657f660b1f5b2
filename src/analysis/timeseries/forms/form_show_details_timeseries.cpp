/*
 * Shows and edits one time series input with a grid row for each data file. A numeric code,
 * together with the data type, picks both the field in the inputs and the way its cells are read.
 * The dialog fills the grid from the stored values and, on apply, passes the grid's texts to a
 * function that cleans, reads and then stores them. That function needs only the model, not the
 * dialog, and returns either the refused row with its message or the text for the input's edit.
 * The dialog turns this result into a prompt or into its two callbacks.
 */
#include "analysis/timeseries/forms/form_show_details_timeseries.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "presentation/edit_rules.h"
#include "presentation/list_rules.h"
#include "types/number_text.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/velmar_string_grid.h"

namespace {

using K = TTimeSeriesDetailsKind;

// The field a code reads and writes: exactly one pointer is set.
struct TTarget {
  TDynamicVectorInteger* I = nullptr;
  TDynamicVector* D = nullptr;
  TDynamicVectorString* S = nullptr;
  TDynamicMatrixInteger* MI = nullptr;
  TDynamicMatrix* MD = nullptr;
  TDynamicMatrixString* MS = nullptr;
};

// The data type decides between two fields for codes 2, 6, 13, 16 and 17: a vector with one value
// per file for forces and moments, otherwise a matrix with one row per file. Code 13, for example,
// gives D for data type 3 and MD for the others. A code without a case leaves every pointer null,
// which the callers test before each use.
TTarget TargetOf(TTimeSeriesFileInputs& in, std::int32_t code, bool dt3) {
  TTarget t;
  switch (code) {
    case 1:
      t.I = &in.HeadLineNo;
      break;
    case 2:
      // The casts to void give both arms of the conditional the same type; the assignments
      // themselves yield different pointer types and would not compile together.
      dt3 ? void(t.I = &in.Gauge1ChannelNoForcesAndMoments) : void(t.MI = &in.Gauge1ChannelNo);
      break;
    case 5:
      t.D = &in.SampleFreq;
      break;
    case 6:
      dt3 ? void(t.S = &in.Gauge1CalibFunctionForcesAndMoments)
          : void(t.MS = &in.Gauge1CalibFunction);
      break;
    case 11:
      t.MD = &in.WaterDepth;
      break;
    case 12:
      t.D = &in.LengthScale;
      break;
    case 13:
      dt3 ? void(t.D = &in.Offset1ForcesAndMoments) : void(t.MD = &in.Offset);
      break;
    case 14:
      t.I = &in.PointsToSkipStart;
      break;
    case 15:
      t.I = &in.PointsToSkipEnd;
      break;
    case 16:
      dt3 ? void(t.D = &in.MinForceThresholdForcesAndMoments) : void(t.MD = &in.MinForceThreshold);
      break;
    case 17:
      dt3 ? void(t.D = &in.MaxForceThresholdForcesAndMoments) : void(t.MD = &in.MaxForceThreshold);
      break;
    case 18:
      t.MD = &in.ElevationPressure;
      break;
    case 19:
      t.D = &in.WavePeriod1;
      break;
    case 22:
      t.S = &in.Gauge2CalibFunctionForcesAndMoments;
      break;
    case 23:
      t.D = &in.Offset2ForcesAndMoments;
      break;
    case 24:
      t.D = &in.MinMomentThresholdForcesAndMoments;
      break;
    case 25:
      t.D = &in.MaxMomentThresholdForcesAndMoments;
      break;
    case 26:
      t.I = &in.Gauge2ChannelNoForcesAndMoments;
      break;
    case 27:
      t.D = &in.EigenFreq;
      break;
    case 28:
      t.D = &in.DampingRatio;
      break;
    case 29:
      t.MD = &in.SeaBedSlope;
      break;
    case 30:
      t.D = &in.WavePeriod2;
      break;
    case 101:
      t.S = &in.ProjectInfoTitle;
      break;
    case 102:
      t.S = &in.ProjectInfoDrawnBy;
      break;
    case 103:
      t.S = &in.ProjectInfoDate;
      break;
    case 104:
      t.S = &in.ProjectInfoRemarks;
      break;
    default:
      break;
  }
  return t;
}

bool IsDataType3(const TTimeSeriesRunModel& m) {
  return m.Choices.DataType == kDataTypeForcesAndMoments;
}

// The codes whose cells are compared as texts for the common value; the others as numbers.
bool ComparedAsText(std::int32_t code) {
  switch (code) {
    case 2:
    case 6:
    case 11:
    case 13:
    case 16:
    case 17:
    case 18:
    case 22:
    case 29:
      return true;
    default:
      return IsReportTextCode(code);
  }
}

// Joins a row with ";" between the values and none at the ends, so {1, 1.2} becomes "1;1.2" and an
// empty row becomes an empty text.
template <class T>
std::string ListText(const std::vector<T>& row) {
  std::string s;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i) s += ";";
    if constexpr (std::is_same_v<T, double>)
      s += FloatToStrGeneral(row[i]);
    else if constexpr (std::is_same_v<T, std::string>)
      s += row[i];
    else
      s += IntToStr(row[i]);
  }
  return s;
}

// Returns a copy, or a default value when the vector is shorter than the number of files. A file
// without a stored entry therefore shows 0, an empty text or an empty list instead of reading past
// the end.
template <class V>
auto ValueAt(const V& v, std::size_t i) {
  return i < v.size() ? v[i] : typename V::value_type{};
}

}  // namespace

// The kind must match the field TargetOf gives for the same code and data type, because the kind
// decides which buffer the apply step fills and the field decides which buffer it stores. Code 16
// with data type 3 is a Number and goes to a vector of doubles; with another data type it is a
// NumberList and goes to a matrix.
TTimeSeriesDetailsKind TimeSeriesDetailsKindOf(std::int32_t Code, std::int32_t DataType) {
  const bool dt3 = DataType == kDataTypeForcesAndMoments;
  switch (Code) {
    case 1:
    case 14:
    case 15:
    case 26:
      return K::Integer;
    case 2:
      return dt3 ? K::Integer : K::ChannelList;
    case 5:
    case 12:
    case 19:
    case 23:
    case 24:
    case 25:
    case 27:
    case 28:
    case 30:
      return K::Number;
    case 13:
    case 16:
    case 17:
      return dt3 ? K::Number : K::NumberList;
    case 6:
      return dt3 ? K::Text : K::CalibrationList;
    case 22:
      return K::Text;
    case 11:
    case 18:
    case 29:
      return K::NumberList;
    default:
      return IsReportTextCode(Code) ? K::Text : K::None;
  }
}

std::vector<std::string> TimeSeriesDetailsCellTexts(const TTimeSeriesRunModel& Model,
                                                    std::int32_t Code) {
  // TargetOf hands out writable pointers and so needs a non-const reference.
  auto& in = const_cast<TTimeSeriesFileInputs&>(Model.Inputs);  // read only below
  const TTarget t = TargetOf(in, Code, IsDataType3(Model));
  // A negative file count is raised to 0 before the cast, which would otherwise turn it into a
  // huge size.
  const std::size_t n = static_cast<std::size_t>(std::max(Model.Inputs.NoDataFiles, 0));
  std::vector<std::string> cells(n);
  for (std::size_t r = 0; r < n; ++r) {
    if (t.I) cells[r] = IntToStr(ValueAt(*t.I, r));
    if (t.D) cells[r] = FloatToStrGeneral(ValueAt(*t.D, r));
    if (t.S) cells[r] = ValueAt(*t.S, r);
    if (t.MI) cells[r] = ListText(ValueAt(*t.MI, r));
    if (t.MD) cells[r] = ListText(ValueAt(*t.MD, r));
    if (t.MS) cells[r] = ListText(ValueAt(*t.MS, r));
  }
  return cells;
}

std::string CleanTimeSeriesDetailsCell(std::int32_t Code, const std::string& Cell) {
  return IsReportTextCode(Code) ? Cell : ReplaceCommas(Cell);
}

// Works in three passes: read all cells into local buffers, store the buffers into the field, then
// find the text for the edit. Only the first pass can refuse a cell, and it does not touch the
// model.
TTimeSeriesDetailsApply ApplyTimeSeriesDetailsCells(TTimeSeriesRunModel& Model, std::int32_t Code,
                                                    const std::vector<std::string>& CellsIn) {
  TTimeSeriesDetailsApply out;
  TTimeSeriesFileInputs& in = Model.Inputs;
  const K kind = TimeSeriesDetailsKindOf(Code, Model.Choices.DataType);
  const TTarget t = TargetOf(in, Code, IsDataType3(Model));
  if (kind == K::None) return out;
  // Extra cells beyond the number of files are ignored, and files beyond the last cell keep their
  // values.
  const std::size_t n =
      std::min<std::size_t>(CellsIn.size(), static_cast<std::size_t>(std::max(in.NoDataFiles, 0)));
  std::vector<std::string> cells(n);
  for (std::size_t r = 0; r < n; ++r) cells[r] = CleanTimeSeriesDetailsCell(Code, CellsIn[r]);

  // Every cell is read before anything is stored.
  std::vector<std::int32_t> ints(n, 0);
  std::vector<double> reals(n, 0.0);
  TDynamicMatrixInteger channelRows(n);
  TDynamicMatrix realRows(n);
  TDynamicMatrixString calibRows(n);
  // The loop condition stops at the first refused row, so the result carries that row's message
  // and not a later one.
  for (std::size_t r = 0; r < n && out.BadRow < 0; ++r) {
    std::string message;
    switch (kind) {
      case K::Integer:
        if (!TryEntryToInt(cells[r], ints[r])) message = "Not a valid integer";
        break;
      case K::Number:
        if (!TryEntryToFloat(cells[r], reals[r])) message = kNotValidFloat;
        break;
      case K::NumberList:
        message = ReadFloatListCell(cells[r], realRows[r]).Message;
        break;
      case K::ChannelList: {
        TChannelListFile file;
        // The channel reader gets the file's own channel count, format and channel numbers. A row
        // without test parameters is read against a default-constructed description.
        if (r < in.FilesTestParameters.size()) {
          const TDataFileTestParameters& h = in.FilesTestParameters[r];
          file.TotalChanNo = static_cast<std::int32_t>(h.TotalChanNo);
          file.FormatDataFile = h.FormatDataFile;
          for (const auto& ch : h.Channel)
            file.TableChannelNos.push_back(static_cast<std::int32_t>(ch.ChannelNo));
        }
        message = ReadChannelListCell(cells[r], file, channelRows[r]).Message;
        break;
      }
      case K::CalibrationList:
        message = ReadCalibrationListCell(cells[r], calibRows[r]).Message;
        break;
      case K::Text:
      case K::None:
        break;
    }
    if (!message.empty()) {
      out.BadRow = static_cast<std::int32_t>(r);
      out.Message = message;
    }
  }
  if (out.BadRow >= 0) return out;

  // Only lengthens a vector, so entries after row n are not cut off. The null test lets it be
  // called for all six pointers, of which at most one is set.
  auto grow = [n](auto* v) {
    if (v && v->size() < n) v->resize(n);
  };
  grow(t.I), grow(t.D), grow(t.S), grow(t.MI), grow(t.MD), grow(t.MS);
  for (std::size_t r = 0; r < n; ++r) {
    if (t.I) {
      // The old value is compared before the next line overwrites it, and one differing row is
      // enough to keep Changed true.
      out.Changed = out.Changed || (*t.I)[r] != ints[r];
      (*t.I)[r] = ints[r];
    } else if (t.D) {
      out.Changed = out.Changed || !((*t.D)[r] == reals[r]);
      (*t.D)[r] = reals[r];
    } else if (t.S) {
      if (!IsReportTextCode(Code)) out.Changed = out.Changed || (*t.S)[r] != cells[r];
      (*t.S)[r] = cells[r];
    } else if (t.MI) {
      (*t.MI)[r] = std::move(channelRows[r]);
      // Lists are not compared with the stored row, so applying any list row counts as a change
      // even when its text is the same.
      out.Changed = true;
    } else if (t.MD) {
      (*t.MD)[r] = std::move(realRows[r]);
      out.Changed = true;
    } else if (t.MS) {
      (*t.MS)[r] = std::move(calibRows[r]);
      out.Changed = true;
    }
  }

  bool same = true;
  // Each row is compared with row 0. For code 12 the cells "2", "2.0", "2" are equal as numbers
  // and the edit gets "2", the text of row 0; for code 11 "1;1.2" and "1;1.20" differ because
  // lists are compared as texts.
  for (std::size_t r = 1; r < n && same; ++r) {
    if (ComparedAsText(Code) || kind == K::Text) {
      same = cells[r] == cells[0];
    } else {
      double a = 0.0, b = 0.0;
      same = TryEntryToFloat(cells[r], a) && TryEntryToFloat(cells[0], b) && a == b;
    }
  }
  out.EditText = n == 0 ? std::string() : same ? cells[0] : std::string(kSeeDetails);
  return out;
}

// ---------------------------------------------------------------------------------------------

TFormShowDetailsTimeSeries::TFormShowDetailsTimeSeries(
    QWidget* Owner, TTimeSeriesRunModel& Model, std::int32_t Code, const std::string& Title,
    std::function<void(const std::string&)> SetEdit, std::function<void()> EditChange)
    : TShowDetailsDialog(Owner, "FormShowDetailsTimeSeries", Title, std::move(SetEdit),
                         std::move(EditChange)),
      model_(Model),
      code_(Code) {
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  FormShow();
}

void TFormShowDetailsTimeSeries::FormShow() {
  const std::vector<std::string> cells = TimeSeriesDetailsCellTexts(model_, code_);
  StringGridViewDetails->SetRowCount(static_cast<int>(cells.size()));
  for (std::size_t r = 0; r < cells.size(); ++r) {
    SetDetailsRow(static_cast<int>(r),
                  r < model_.Inputs.Files.size() ? model_.Inputs.Files[r] : std::string(),
                  cells[r]);
  }
}

void TFormShowDetailsTimeSeries::StringGridViewDetailsExit() {
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    StringGridViewDetails->SetCells(
        1, r, CleanTimeSeriesDetailsCell(code_, StringGridViewDetails->Cells(1, r)));
}

// Cleans the grid, applies it and closes the dialog only on success. The explicit clean-up puts
// the corrected texts into the grid itself, so they are also what the user sees if a cell is
// refused.
bool TFormShowDetailsTimeSeries::Button1Click() {
  StringGridViewDetailsExit();
  std::vector<std::string> cells;
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    cells.push_back(StringGridViewDetails->Cells(1, r));
  const TTimeSeriesDetailsApply result = ApplyTimeSeriesDetailsCells(model_, code_, cells);
  if (result.BadRow >= 0) {
    const TTimeSeriesDetailsKind kind = TimeSeriesDetailsKindOf(code_, model_.Choices.DataType);
    const bool scalar =
        kind == TTimeSeriesDetailsKind::Integer || kind == TTimeSeriesDetailsKind::Number;
    UiPrompt().Tell(result.Message, scalar ? TPromptKind::Error : TPromptKind::Warning);
    // Only the refused row goes back to its stored value. The other rows keep what was typed, so
    // the user can correct one cell and apply again.
    const std::vector<std::string> stored = TimeSeriesDetailsCellTexts(model_, code_);
    if (static_cast<std::size_t>(result.BadRow) < stored.size())
      StringGridViewDetails->SetCells(1, result.BadRow,
                                      stored[static_cast<std::size_t>(result.BadRow)]);
    return false;
  }
  // Either callback may be empty. The change handler runs only when an input value changed, while
  // the edit's text is set after each successful apply.
  if (result.Changed && editChange_) editChange_();
  if (setEdit_) setEdit_(result.EditText);
  accept();
  return true;
}
