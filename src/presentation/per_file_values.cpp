/*
 * Writes one typed entry into the settings of the first FileCount files, and in the other
 * direction reduces the files' lists to one text. The Apply functions check the store's size
 * first, then hand the text to a shared body that runs a store callback once the entry has passed.
 * A store that is too small throws, while a bad entry comes back as a message in the result. The
 * marker text shown for differing lists is accepted on the way back in and writes nothing.
 */
#include "presentation/per_file_values.h"

#include <functional>

#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Neither text is a value to store: leaving the edit on the marker must keep the files' differing
// values as they are.
bool IsMarkerOrEmpty(const std::string& text) { return text.empty() || text == kSeeDetails; }

// A FileCount of 0 or less passes with a store of any size; it is tested before the cast, which
// would turn a negative count into a huge one.
void RequireRows(std::size_t size, std::int32_t FileCount) {
  if (FileCount > 0 && size < static_cast<std::size_t>(FileCount)) {
    throw EMarelogError("Per-file store holds fewer entries than there are files");
  }
}

// Looks at the row of every file before returning, so a short row in the last file is found before
// the first file is written. Without files the column is not examined.
template <typename Row>
void RequireColumn(const std::vector<Row>& rows, std::int32_t FileCount, std::int32_t Column) {
  RequireRows(rows.size(), FileCount);
  for (std::int32_t i = 0; i < FileCount; ++i) {
    if (Column < 0 || rows[i].size() <= static_cast<std::size_t>(Column)) {
      throw EMarelogError("Per-file store has no entry for column " + IntToStr(Column));
    }
  }
}

// The shared body of the number forms: convert once (also without files), then store.
template <typename T>
TEditCheck ApplyNumber(std::string text, std::int32_t FileCount,
                       bool (*convert)(const std::string&, T&), const char* message,
                       const std::function<void(T)>& store) {
  // The result carries the text that is converted, so the float forms return it as ReplaceCommas
  // left it, on refusal too.
  TEditCheck r{std::move(text), {}};
  if (IsMarkerOrEmpty(r.Text)) return r;
  T value{};
  if (!convert(r.Text, value)) {
    r.Message = message;
    return r;
  }
  // Conversion has already run here, so a bad entry is reported even with no file to store it in.
  if (FileCount >= 1) store(value);
  return r;
}

// Two files with {1, 2} each give "1;2", two with {3, 3} each give "3", and {1} against {2} gives
// kSeeDetails. Values are compared exactly and not by their printed text.
template <typename T, typename Print>
std::string ShowLists(const std::vector<std::vector<T>>& Values, Print print) {
  if (Values.empty()) return {};
  const std::vector<T>& first = Values.front();
  for (const auto& row : Values) {
    if (row.size() != first.size()) return kSeeDetails;
    for (std::size_t j = 0; j < row.size(); ++j) {
      if (!(row[j] == first[j])) return kSeeDetails;
    }
  }
  // All rows have the same length by now, so an empty first row means all are empty; first.front()
  // below needs at least one entry.
  if (first.empty()) return {};
  bool allSame = true;
  for (const T& v : first) allSame = allSame && v == first.front();
  if (allSame) return print(first.front());
  std::string out;
  for (std::size_t j = 0; j < first.size(); ++j) {
    if (j > 0) out += ';';
    out += print(first[j]);
  }
  return out;
}

}  // namespace

TEditCheck ApplyFloatTextToFiles(const std::string& text, std::int32_t FileCount,
                                 TDynamicVector& Values) {
  RequireRows(Values.size(), FileCount);
  return ApplyNumber<double>(ReplaceCommas(text), FileCount, TryEntryToFloat, kNotValidFloat,
                             [&](double v) {
                               for (std::int32_t i = 0; i < FileCount; ++i) Values[i] = v;
                             });
}

TEditCheck ApplyFloatTextToFilesColumn(const std::string& text, std::int32_t FileCount,
                                       TDynamicMatrix& Values, std::int32_t Column) {
  RequireColumn(Values, FileCount, Column);
  return ApplyNumber<double>(ReplaceCommas(text), FileCount, TryEntryToFloat, kNotValidFloat,
                             [&](double v) {
                               for (std::int32_t i = 0; i < FileCount; ++i) Values[i][Column] = v;
                             });
}

TEditCheck ApplyIntegerTextToFiles(const std::string& text, std::int32_t FileCount,
                                   TDynamicVectorInteger& Values) {
  RequireRows(Values.size(), FileCount);
  return ApplyNumber<std::int32_t>(text, FileCount, TryEntryToInt, kMustBeInteger,
                                   [&](std::int32_t v) {
                                     for (std::int32_t i = 0; i < FileCount; ++i) Values[i] = v;
                                   });
}

TEditCheck ApplyIntegerTextToFilesColumn(const std::string& text, std::int32_t FileCount,
                                         TDynamicMatrixInteger& Values, std::int32_t Column) {
  RequireColumn(Values, FileCount, Column);
  return ApplyNumber<std::int32_t>(text, FileCount, TryEntryToInt, kMustBeInteger,
                                   [&](std::int32_t v) {
                                     for (std::int32_t i = 0; i < FileCount; ++i) {
                                       Values[i][Column] = v;
                                     }
                                   });
}

namespace {
// An empty text from the checker means accepted; anything else becomes the second part of the
// message and store is not run. FileCount is not needed here because the callers' loops do nothing
// for 0 files.
TEditCheck ApplyCalibration(const std::string& text, const TCalibFunctionCheck& check,
                            const std::function<void()>& store) {
  TEditCheck r{text, {}};
  if (IsMarkerOrEmpty(text)) return r;
  const std::string error = check ? check(text) : CheckCalibFunction(text);
  if (!error.empty()) {
    r.Message = std::string(kCalibFunctionError) + kTwoReturns + error;
    return r;
  }
  store();
  return r;
}
}  // namespace

TEditCheck ApplyCalibrationTextToFiles(const std::string& text, std::int32_t FileCount,
                                       TDynamicVectorString& CalibFunctions,
                                       const TCalibFunctionCheck& check) {
  RequireRows(CalibFunctions.size(), FileCount);
  return ApplyCalibration(text, check, [&] {
    for (std::int32_t i = 0; i < FileCount; ++i) CalibFunctions[i] = text;
  });
}

TEditCheck ApplyCalibrationTextToFilesColumn(const std::string& text, std::int32_t FileCount,
                                             TDynamicMatrixString& CalibFunctions,
                                             std::int32_t Column,
                                             const TCalibFunctionCheck& check) {
  RequireColumn(CalibFunctions, FileCount, Column);
  return ApplyCalibration(text, check, [&] {
    for (std::int32_t i = 0; i < FileCount; ++i) CalibFunctions[i][Column] = text;
  });
}

std::string ShowFloatListsText(const TDynamicMatrix& Values) {
  return ShowLists(Values, [](double v) { return FloatToStrGeneral(v); });
}

std::string ShowIntegerListsText(const TDynamicMatrixInteger& Values) {
  return ShowLists(Values, [](std::int32_t v) { return IntToStr(v); });
}

// Files whose strings are all empty show an empty text, the same as no files at all.
std::string ShowStringListsText(const TDynamicMatrixString& Values) {
  return ShowLists(Values, [](const std::string& v) { return v; });
}
