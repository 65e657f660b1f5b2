/*
 * Shows one text for a per-file list and writes an edited text back to the files. The two
 * directions meet in kSeeDetails: CommonReportText returns it when the files differ, and
 * ApplyBDMReportOptions skips it, so OK without an edit leaves differing texts alone.
 * ReportDateText stands apart and only formats the numbers it is given.
 */
#include "analysis/directional/bdm_report_options.h"

#include "presentation/edit_rules.h"
#include "types/number_text.h"

std::string CommonReportText(const TDynamicVectorString& Texts, int NoDataFiles) {
  if (Texts.empty()) return {};
  for (int i = 1; i < NoDataFiles && i < static_cast<int>(Texts.size()); ++i)
    if (Texts[static_cast<std::size_t>(i)] != Texts[0]) return kSeeDetails;
  return Texts[0];
}

std::string ApplyBDMReportOptions(const TBDMReportOptionsEntry& Entry, TBDMReportOptions& Options) {
  std::int32_t start = 0, end = 0;
  if (!TryEntryToInt(Entry.RangeStart, start))
    return "'" + Entry.RangeStart + "' is not a valid integer value";
  if (!TryEntryToInt(Entry.RangeEnd, end))
    return "'" + Entry.RangeEnd + "' is not a valid integer value";
  if (end < start) return "Invalid test range";
  Options.ProjectReportRangeStart = start;
  Options.ProjectReportRangeEnd = end;
  const int n = std::max(Options.NoDataFiles, 0);
  auto write = [n](const std::string& text, TDynamicVectorString& list) {
    if (text == kSeeDetails) return;
    // The list grows when short but is not cut: with n = 2 and three elements, 0 and 1 are
    // overwritten and 2 stays.
    if (static_cast<int>(list.size()) < n) list.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) list[static_cast<std::size_t>(i)] = text;
  };
  write(Entry.Title, Options.ProjectInfoTitle);
  write(Entry.DrawnBy, Options.ProjectInfoDrawnBy);
  write(Entry.Date, Options.ProjectInfoDate);
  write(Entry.Remarks, Options.ProjectInfoRemarks);
  return {};
}

std::string ReportDateText(int Year, int Month, int Day) {
  static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // A month outside 1 to 12 gives an empty name instead of an index outside the table.
  const char* m = Month >= 1 && Month <= 12 ? kMonths[Month - 1] : "";
  return IntToStr(Day) + ". " + m + " " + IntToStr(Year);
}
