/*
 * Reads a typed list of values separated by semicolons into rows of numbers, channel numbers or
 * calibration functions. A text without a semicolon is read as a single value, with a decimal
 * comma allowed; any other is split and read item by item. The edit forms write the same result to
 * the rows of all files, while the grid forms fill the row of one file. Numbers and channels share
 * templates that take a converter, a message maker and an optional source for the word ALL.
 * Calibration texts have their own walk, because there an empty item is an error. Bad input comes
 * back as a message, whereas a store or table that is too short throws EMarelogError.
 */
#include "presentation/list_rules.h"

#include <functional>

#include "presentation/decimal_commas.h"
#include "types/errors.h"

namespace {

// Shown by the edit form of number lists. The grid form of number lists ends its message with
// kIntHint, as FloatListItemMessage decides.
const char* const kFloatHintEdit =
    "For multiple columns separate each by semicolon e.g. 1.0;0.09;2.0";
const char* const kIntHint = "For multiple columns separate each by semicolon e.g. 1;2;4";
// The leading blank is needed because this text is joined directly to an item or to a full stop.
const char* const kCalibHint =
    " For multiple columns separate each by semicolon e.g. 1*X;1*X+0.2;0.32*X";

template <typename Row>
void RequireRows(const std::vector<Row>& rows, std::int32_t FileCount) {
  // A count of zero or less passes with any store, which also keeps a negative count out of the
  // unsigned cast. Surplus rows are allowed, and the loops below leave them alone.
  if (FileCount > 0 && rows.size() < static_cast<std::size_t>(FileCount)) {
    throw EMarelogError("Per-file store holds fewer rows than there are files");
  }
}

// Splits a list text the way the readers walk it: items before each ';' (empty ones skipped)
// and the last item after the final ';' (empty when the text ends with ';').
struct TListItems {
  std::vector<std::string> Items;  // non-empty items before a ';'
  std::string Last;                // text after the last ';'
};
// For "1;;2" Items is {"1"} and Last is "2"; for "1;2;" Items is {"1", "2"} and Last is empty.
TListItems SplitList(const std::string& copy) {
  TListItems r;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = copy.find(';', start);
    if (p == std::string::npos) break;
    // Two semicolons in a row, or one at the start, give p equal to start, so no item is stored.
    if (p > start) r.Items.push_back(copy.substr(start, p - start));
    start = p + 1;
  }
  // After a final semicolon start equals the length of the text, which substr accepts and answers
  // with an empty string.
  r.Last = copy.substr(start);
  return r;
}

// Reads a number or channel list text for a set of rows. `convert` gives false for a bad item;
// `append` adds a value to every row. Returns the messages; with stopAtFirst the reading ends at
// the first bad item.
template <typename T>
std::vector<std::string> ReadItems(const TListItems& list, bool (*convert)(const std::string&, T&),
                                   const std::function<std::string(const std::string&)>& message,
                                   const std::function<void(T)>& append, bool stopAtFirst) {
  std::vector<std::string> messages;
  std::vector<std::string> all = list.Items;
  // The last text is added even when empty, so it is the only entry that can be empty, and the
  // loop needs to test for that only there. A text of nothing but semicolons therefore yields
  // neither values nor messages.
  all.push_back(list.Last);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const bool isLast = k + 1 == all.size();
    if (isLast && all[k].empty()) break;  // a trailing ';' ends the list quietly
    T value{};
    if (convert(all[k], value)) {
      append(value);
    } else {
      messages.push_back(message(all[k]));
      // Values appended before the bad item stay. "1;x;3" gives 1 when stopping here, and 1 and 3
      // with one message when reading on.
      if (stopAtFirst) break;
    }
  }
  return messages;
}

// The edit form shared by numbers and channels. `allRows` is the value for the word ALL (empty
// function: ALL is not a word of this list).
template <typename T>
TListEditResult ApplyListText(const std::string& text, std::int32_t FileCount,
                              std::vector<std::vector<T>>& rows,
                              bool (*convert)(const std::string&, T&),
                              const std::function<std::string(const std::string&)>& message,
                              const std::function<std::vector<T>(std::int32_t)>& allRow) {
  // This must come before any row is changed, as the loops below index rows[i] up to FileCount
  // without a further check.
  RequireRows(rows, FileCount);
  // The text is handed back as typed unless the single-value branch replaces it, so lists and the
  // word ALL keep their blanks.
  TListEditResult r{text, {}};
  // The marker stands for differing per-file lists: they are left alone.
  if (text == kSeeDetails) return r;
  // Blanks are removed after the marker test, because the marker itself contains one and would no
  // longer match.
  const std::string copy = RemoveBlanks(text);
  auto emptyRows = [&] {
    for (std::int32_t i = 0; i < FileCount; ++i) rows[i].clear();
  };
  // Without an allRow function the word ALL falls through to the converter and is judged like any
  // other text. Since the blanks are gone, "a l l" counts as ALL.
  if (allRow && UpperCaseAscii(copy) == "ALL") {
    for (std::int32_t i = 0; i < FileCount; ++i) rows[i] = allRow(i);
    return r;
  }
  if (copy.find(';') == std::string::npos) {
    // Commas become points only in a single value. In a list the item keeps its comma, so "1,5" is
    // accepted alone but "1,5;2" reports "1,5" and stores just 2.
    r.Text = ReplaceCommas(copy);
    if (r.Text.empty() || r.Text == kSeeDetails) {
      emptyRows();
      return r;
    }
    T value{};
    if (!convert(r.Text, value)) {
      // A refused entry keeps every file's list as it was.
      r.Messages.push_back(message(r.Text));
      return r;
    }
    // Replaces a list of any length by this one value, so a file that had three entries has one
    // afterwards.
    for (std::int32_t i = 0; i < FileCount; ++i) rows[i].assign(1, value);
    return r;
  }
  // The rows are emptied first because the items are added at the end. Unlike a refused single
  // value, a list with bad items does not bring the old entries back.
  emptyRows();
  if (FileCount < 1) return r;  // without files a list is not read
  r.Messages = ReadItems<T>(
      SplitList(copy), convert, message,
      [&](T v) {
        for (std::int32_t i = 0; i < FileCount; ++i) rows[i].push_back(v);
      },
      false);
  return r;
}

// The grid form shared by numbers and channels.
template <typename T>
TListCellResult ReadListCell(const std::string& cellText, std::vector<T>& row,
                             bool (*convert)(const std::string&, T&),
                             const std::function<std::string(const std::string&)>& message,
                             const std::function<std::vector<T>()>& allRow) {
  TListCellResult r{cellText, {}};
  // The row is emptied before the text is judged, so a refused single value leaves it empty. The
  // edit form keeps the old rows in that case.
  row.clear();
  const std::string copy = RemoveBlanks(cellText);
  if (allRow && UpperCaseAscii(copy) == "ALL") {
    row = allRow();
    return r;
  }
  if (copy.find(';') == std::string::npos) {
    r.Text = ReplaceCommas(copy);
    if (r.Text.empty()) return r;
    T value{};
    if (!convert(r.Text, value)) {
      r.Message = message(r.Text);
      return r;
    }
    row.assign(1, value);
    return r;
  }
  const auto messages = ReadItems<T>(
      SplitList(copy), convert, message, [&](T v) { row.push_back(v); }, true);
  // Reading stops at the first bad item, so there is at most one message here.
  if (!messages.empty()) r.Message = messages.front();
  return r;
}

}  // namespace

bool IsKVXFormat(const std::string& FormatDataFile) {
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. "BinaerGWK16Bit KVX" passes.
  return FormatDataFile.rfind("BinaerGWK16Bit", 0) == 0;
}

// A KVX file with three channels and the table {3, 5, 9} gives 3, 5, 9, where another format gives
// 1, 2, 3. A table longer than the count is read only up to the count.
TDynamicVectorInteger AllChannelsOfFile(const TChannelListFile& file) {
  TDynamicVectorInteger row;
  // Leaving here also keeps a negative count from becoming a huge size in reserve.
  if (file.TotalChanNo <= 0) return row;
  row.reserve(static_cast<std::size_t>(file.TotalChanNo));
  for (std::int32_t c = 0; c < file.TotalChanNo; ++c) {
    if (IsKVXFormat(file.FormatDataFile)) {
      if (static_cast<std::size_t>(c) >= file.TableChannelNos.size()) {
        throw EMarelogError("The channel table of the data file is shorter than its channel count");
      }
      row.push_back(file.TableChannelNos[c]);
    } else {
      row.push_back(c + 1);
    }
  }
  return row;
}

std::string FloatListItemMessage(const std::string& item, bool gridForm) {
  return item + " is not a valid floating point" + kTwoReturns +
         (gridForm ? kIntHint : kFloatHintEdit);
}

std::string ChannelListItemMessage(const std::string& item) {
  return item + " is not a valid integer" + kTwoReturns + kIntHint;
}

// The hint follows the item without a separator of its own, so item "5" reads "function: 5 For
// multiple columns".
std::string CalibListItemMessage(const std::string& item, const std::string& error) {
  return "Error in the calibration function: " + item + kCalibHint + kTwoReturns + error;
}

std::string CalibListEmptyItemMessage() {
  return std::string("Error in the calibration functions.") + kCalibHint + kTwoReturns +
         "Empty calibration function detected";
}

TListEditResult ApplyFloatListText(const std::string& text, std::int32_t FileCount,
                                   TDynamicMatrix& Values) {
  // The empty last argument means that ALL is not a word of number lists.
  return ApplyListText<double>(
      text, FileCount, Values, TryEntryToFloat,
      [](const std::string& item) { return FloatListItemMessage(item, false); }, {});
}

TListEditResult ApplyChannelListText(const std::string& text, std::int32_t FileCount,
                                     const std::vector<TChannelListFile>& Files,
                                     TDynamicMatrixInteger& ChannelNos) {
  // The lambda below indexes Files[i] for i up to FileCount, so the length is settled first,
  // whether or not the text turns out to be ALL.
  if (FileCount > 0 && Files.size() < static_cast<std::size_t>(FileCount)) {
    throw EMarelogError("The file list holds fewer files than the file count");
  }
  return ApplyListText<std::int32_t>(text, FileCount, ChannelNos, TryEntryToInt,
                                     ChannelListItemMessage,
                                     [&](std::int32_t i) { return AllChannelsOfFile(Files[i]); });
}

namespace {
// Walks a calibration list ("a;b;c"), testing every item; stops at the first bad one.
std::string ReadCalibItems(const std::string& copy, const TCalibFunctionCheck& check,
                           const std::function<void(const std::string&)>& append) {
  // For "a;b;c" the walk takes "a", leaves "b;c", takes "b" and then finds no semicolon in "c",
  // which it checks as the last item in the same pass.
  std::string rest = copy;
  // A pass that goes on removes an item and its semicolon, so the length of the text is more than
  // enough as a limit on passes.
  for (std::size_t guard = 0; guard <= copy.size(); ++guard) {
    const std::size_t p = rest.find(';');
    if (p == std::string::npos) break;
    // A semicolon at the start of the rest means an empty item, as in ";1*X" or "1*X;;2*X". Number
    // lists skip such items, but here they end the reading.
    if (p == 0) return CalibListEmptyItemMessage();
    const std::string item = rest.substr(0, p);
    // An empty std::function would throw when called, so it is tested first and CheckCalibFunction
    // takes its place.
    const std::string error = check ? check(item) : CheckCalibFunction(item);
    if (!error.empty()) return CalibListItemMessage(item, error);
    append(item);
    rest = rest.substr(p + 1);
    if (rest.find(';') == std::string::npos) {
      // After a trailing semicolon rest is empty and still goes to the checker, whose answer
      // decides whether it is reported.
      const std::string lastError = check ? check(rest) : CheckCalibFunction(rest);
      if (!lastError.empty()) return CalibListItemMessage(rest, lastError);
      append(rest);
      break;
    }
  }
  return {};
}
}  // namespace

TListEditResult ApplyCalibrationListText(const std::string& text, std::int32_t FileCount,
                                         const TDynamicMatrixInteger& ChannelNos,
                                         TDynamicMatrixString& CalibFunctions,
                                         const TCalibFunctionCheck& check) {
  RequireRows(CalibFunctions, FileCount);
  if (text == kSeeDetails) return {text, {}};
  // Commas are converted while the blanks are still there, because a blank beside a comma marks it
  // as an argument separator. With the blanks gone, "max(1, 2)" would become "max(1.2)".
  TListEditResult r{RemoveBlanks(DecimalCommasToPoints(text)), {}};
  if (r.Text.find(';') == std::string::npos) {
    if (r.Text.empty() || r.Text == kSeeDetails) {
      for (std::int32_t i = 0; i < FileCount; ++i) CalibFunctions[i].clear();
      return r;
    }
    const std::string error = check ? check(r.Text) : CheckCalibFunction(r.Text);
    if (!error.empty()) {
      // A refused expression keeps every file's functions as they were.
      r.Messages.push_back(std::string(kCalibFunctionError) + kTwoReturns + error);
      return r;
    }
    // Channel rows are needed only to spread a single expression, so a list is read without
    // looking at them.
    RequireRows(ChannelNos, FileCount);
    for (std::int32_t i = 0; i < FileCount; ++i) {
      // Gives one copy per selected channel: files with channels {1, 2, 3} and {4} get three
      // copies and one. A file without channels gets an empty row.
      CalibFunctions[i].assign(ChannelNos[i].size(), r.Text);
    }
    return r;
  }
  for (std::int32_t i = 0; i < FileCount; ++i) CalibFunctions[i].clear();
  // Functions that passed before the first bad one stay in the rows. The number of items is not
  // compared with the number of channels.
  const std::string message = ReadCalibItems(r.Text, check, [&](const std::string& item) {
    for (std::int32_t i = 0; i < FileCount; ++i) CalibFunctions[i].push_back(item);
  });
  if (!message.empty()) r.Messages.push_back(message);
  return r;
}

TListCellResult ReadFloatListCell(const std::string& cellText, TDynamicVector& Values) {
  return ReadListCell<double>(
      cellText, Values, TryEntryToFloat,
      [](const std::string& item) { return FloatListItemMessage(item, true); }, {});
}

TListCellResult ReadChannelListCell(const std::string& cellText, const TChannelListFile& file,
                                    TDynamicVectorInteger& ChannelNos) {
  return ReadListCell<std::int32_t>(cellText, ChannelNos, TryEntryToInt, ChannelListItemMessage,
                                    [&] { return AllChannelsOfFile(file); });
}

TListCellResult ReadCalibrationListCell(const std::string& cellText,
                                        TDynamicVectorString& CalibFunctions,
                                        const TCalibFunctionCheck& check) {
  CalibFunctions.clear();
  TListCellResult r{RemoveBlanks(DecimalCommasToPoints(cellText)), {}};
  if (r.Text.empty()) return r;
  if (r.Text.find(';') == std::string::npos) {
    const std::string error = check ? check(r.Text) : CheckCalibFunction(r.Text);
    if (!error.empty()) {
      r.Message = std::string(kCalibFunctionError) + kTwoReturns + error;
      return r;
    }
    // A cell stores one entry for one expression. No channel list is passed in, so nothing is
    // repeated per channel as in the edit form.
    CalibFunctions.push_back(r.Text);
    return r;
  }
  r.Message = ReadCalibItems(r.Text, check,
                             [&](const std::string& item) { CalibFunctions.push_back(item); });
  return r;
}
