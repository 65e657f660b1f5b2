/*
 * Turns the per-file arrays of a batch into a column of text cells and takes the edited column
 * back. The quantity code picks the array, and row i stands for file name i throughout.
 * DetailsCells formats a column. ApplyDetails normalises the cells, parses the rows into fresh
 * arrays and replaces the stored array once the last row has passed.
 */
#include "processing/filtering_details.h"

#include "presentation/decimal_commas.h"
#include "presentation/edit_rules.h"
#include "presentation/list_rules.h"
#include "types/number_text.h"

bool DetailsCellsNumeric(std::int32_t v) { return v != dvCalibFunctions; }

std::string NormaliseDetailsCell(std::int32_t v, const std::string& Cell) {
  return DetailsCellsNumeric(v) ? ReplaceCommas(Cell) : DecimalCommasToPoints(Cell);
}

std::vector<std::string> DetailsCells(const TBatchFileArrays& A, std::int32_t v) {
  // The file names set the number of cells. A shorter quantity array leaves the remaining cells
  // empty, and an unknown code leaves the whole column empty.
  std::vector<std::string> cells(A.FileNames.size());
  for (std::size_t i = 0; i < cells.size(); ++i) {
    switch (v) {
      case dvHeadLines:
        if (i < A.HeadLineNo.size()) cells[i] = IntToStr(A.HeadLineNo[i]);
        break;
      case dvChannels:
        if (i < A.Gauge1ChannelNo.size()) cells[i] = JoinIntegers(A.Gauge1ChannelNo[i]);
        break;
      case dvSampleFreq:
        if (i < A.SampleFreq.size()) cells[i] = FloatToStrGeneral(A.SampleFreq[i]);
        break;
      case dvCalibFunctions:
        if (i < A.Gauge1CalibFunction.size()) cells[i] = JoinStrings(A.Gauge1CalibFunction[i]);
        break;
      case dvOffsets:
        if (i < A.Offset.size()) cells[i] = JoinFloats(A.Offset[i]);
        break;
      default:
        break;
    }
  }
  return cells;
}

TCalibCell ReadCalibrationCellKeepingCommas(const std::string& Cell) {
  TCalibCell r;
  // Decimal commas must be converted while the blanks are still there. With the blanks removed
  // first, "if(X>0, 2*X, 0)" would contain "0,2" and come out as "if(X>0.2*X,0)".
  const std::string text = RemoveBlanks(DecimalCommasToPoints(Cell));
  if (text.empty()) return r;
  const bool list = text.find(';') != std::string::npos;
  std::size_t start = 0;
  // The test is <= so that a trailing separator still yields a last, empty item. "X;" has size 2,
  // start reaches 2 and the empty item is refused; "X" ends with start at 2, past its size of 1.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    const std::string item = text.substr(start, end - start);
    if (item.empty()) {
      r.Message = CalibListEmptyItemMessage();
      return r;
    }
    const std::string error = CheckCalibFunction(item);
    if (!error.empty()) {
      r.Message = list ? CalibListItemMessage(item, error)
                       : std::string(kCalibFunctionError) + kTwoReturns + error;
      // Functions still holds the items before the bad one, so a caller has to test Message first.
      return r;
    }
    r.Functions.push_back(item);
    start = end + 1;
  }
  return r;
}

TBatchDetailsApply ApplyDetails(TBatchFileArrays& A, std::int32_t v,
                                const std::vector<std::string>& CellsIn) {
  TBatchDetailsApply r;
  const std::size_t n = A.FileNames.size();
  std::vector<std::string> cells(n);
  for (std::size_t i = 0; i < n && i < CellsIn.size(); ++i)
    cells[i] = NormaliseDetailsCell(v, CellsIn[i]);
  const std::vector<TChannelListFile> files = A.ChannelListFiles();

  // Read every row into new values first.
  TDynamicVectorInteger heads(n);
  TDynamicVector freqs(n);
  TDynamicMatrixInteger channels(n);
  TDynamicMatrixString calibs(n);
  TDynamicMatrix offsets(n);
  const auto fail = [&](std::size_t i, std::string message, std::string restore = {}) {
    r.Message = std::move(message);
    r.BadRow = static_cast<std::int32_t>(i);
    r.RestoredCell = std::move(restore);
    return r;
  };
  for (std::size_t i = 0; i < n; ++i) {
    switch (v) {
      // The two single-number quantities also hand back the stored value for the bad cell; a row
      // beyond the stored array gets an empty text.
      case dvHeadLines:
        if (!TryEntryToInt(cells[i], heads[i]))
          return fail(i, "Not a valid integer",
                      i < A.HeadLineNo.size() ? IntToStr(A.HeadLineNo[i]) : "");
        break;
      case dvSampleFreq:
        if (!TryEntryToFloat(cells[i], freqs[i]))
          return fail(i, kNotValidFloat,
                      i < A.SampleFreq.size() ? FloatToStrGeneral(A.SampleFreq[i]) : "");
        break;
      case dvChannels: {
        const TListCellResult c = ReadChannelListCell(cells[i], files.at(i), channels[i]);
        if (c.Error()) return fail(i, c.Message);
        break;
      }
      case dvCalibFunctions: {
        TCalibCell c = ReadCalibrationCellKeepingCommas(cells[i]);
        if (!c.Message.empty()) return fail(i, c.Message);
        calibs[i] = std::move(c.Functions);
        break;
      }
      case dvOffsets: {
        const TListCellResult c = ReadFloatListCell(cells[i], offsets[i]);
        if (c.Error()) return fail(i, c.Message);
        break;
      }
      default:
        // With at least one file an unknown code stops here at row 0, so the default of the
        // storing switch is reached only when there are no files.
        return fail(i, "Unknown quantity");
    }
  }
  // Every row is sound: store them all.
  switch (v) {
    case dvHeadLines:
      // The stored array may be shorter than the file list, and the comparison below reads n
      // entries of it.
      A.HeadLineNo.resize(n);
      for (std::size_t i = 0; i < n; ++i) r.Changed = r.Changed || A.HeadLineNo[i] != heads[i];
      A.HeadLineNo = heads;
      break;
    case dvSampleFreq:
      A.SampleFreq.resize(n);
      for (std::size_t i = 0; i < n; ++i) r.Changed = r.Changed || A.SampleFreq[i] != freqs[i];
      A.SampleFreq = freqs;
      break;
    case dvChannels:
      A.Gauge1ChannelNo = channels;
      r.Changed = true;
      break;
    case dvCalibFunctions:
      A.Gauge1CalibFunction = calibs;
      r.Changed = true;
      break;
    case dvOffsets:
      A.Offset = offsets;
      r.Changed = true;
      break;
    default:
      break;
  }
  // Numbers compare by value, lists by text.
  bool same = true;
  for (std::size_t i = 1; i < n; ++i) {
    if (v == dvHeadLines || v == dvSampleFreq) {
      double a = 0.0, b = 0.0;
      same = same && TryEntryToFloat(cells[i], a) && TryEntryToFloat(cells[0], b) && a == b;
    } else {
      same = same && cells[i] == cells[0];
    }
  }
  // The text is row 0's normalised cell: "50" and "50.0" agree and give "50". A single file skips
  // the loop and gives its own cell. With no files there is no cells[0] to read.
  r.EditText = n == 0 ? std::string() : same ? cells[0] : std::string(kSeeDetails);
  return r;
}
