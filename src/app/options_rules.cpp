/*
 * Checks the entries of the options dialog and carries them into the main window's settings, and
 * builds the ticked lists that the dialog shows. The check stops at the first bad field, and
 * applying runs that same check before it assigns anything. The lists are made by splitting stored
 * masks into tokens, and joining the captions turns them back into masks.
 */
#include "app/options_rules.h"

#include <algorithm>

#include "presentation/edit_rules.h"

namespace {
// The result takes the message before the field name, the reverse of the parameters here; both are
// texts, so a swap would still compile.
TMainOptionsCheck Refuse(const char* field, std::string message) {
  return TMainOptionsCheck{false, std::move(message), field};
}
// Compares exactly, so masks that differ in case are different masks.
bool Contains(const std::vector<std::string>& tokens, const std::string& s) {
  return std::find(tokens.begin(), tokens.end(), s) != tokens.end();
}
}  // namespace

TMainOptionsCheck CheckOptionFields(const TOptionsFields& f) {
  double g = 0.0;
  // "9,81" is read as 9.81, while the message quotes the entry as it was typed.
  if (!TryEntryToFloat(ReplaceCommas(f.GravityText), g))
    return Refuse("Gravity", "Gravity acceleration (g): '" + f.GravityText +
                                 "' is not a valid floating point value");
  // Written as a negation so that a NaN, which fails every comparison, would be refused too.
  if (!(g > 0.0))
    return Refuse("Gravity", "Gravity acceleration (g): the value must be greater than 0");
  std::int32_t n = 0;
  // n is looked at only after a successful conversion, and is then used again for the footer size.
  if (!TryEntryToInt(f.MaxHeadLinesText, n) || n < 0)
    return Refuse("ASCIIMaxHeadLines", "ASCII Max Headlines: '" + f.MaxHeadLinesText +
                                           "' is not a whole number greater than or equal to 0");
  if (n > kMaxASCIIHeadLines)
    return Refuse("ASCIIMaxHeadLines",
                  "ASCII Max Headlines: at most " + std::to_string(kMaxASCIIHeadLines) + " lines");
  if (!TryEntryToInt(f.MaxFooterSizeText, n) || n < 0)
    return Refuse("ASCIIMaxFooterSizeBytes",
                  "ASCII Max Footer Size: '" + f.MaxFooterSizeText +
                      "' is not a whole number greater than or equal to 0");
  if (n > kMaxASCIIFooterSizeBytes)
    return Refuse(
        "ASCIIMaxFooterSizeBytes",
        "ASCII Max Footer Size: at most " + std::to_string(kMaxASCIIFooterSizeBytes) + " bytes");
  if (f.ShowRecentOpenedFiles < 0 || f.ShowRecentOpenedFiles > 9)
    return Refuse("ShowRecentOpenedFiles", "Show Recent Opened Files: 0 to 9 files");
  // Four lists share this refusal, so it carries no field name.
  if (f.ReportLogoIndex < 0 || f.ReportLogoIndex > 1 || f.CalcBarAutoHideIndex < 0 ||
      f.CalcBarAutoHideIndex > 2 || f.SpectraPlotModeIndex < 0 || f.SpectraPlotModeIndex > 3 ||
      f.KVXFormatIndex < 0 || f.KVXFormatIndex > 2)
    return Refuse("", "No item selected in a list of the options");
  return TMainOptionsCheck{true, {}, {}};
}

bool ApplyOptionFields(const TOptionsFields& f, TMainWindowSettings& s) {
  if (!CheckOptionFields(f).Accepted) return false;
  double g = 0.0;
  // The results of the conversions can be ignored because the same texts have just passed the
  // check.
  TryEntryToFloat(ReplaceCommas(f.GravityText), g);
  std::int32_t headLines = 0, footer = 0;
  TryEntryToInt(f.MaxHeadLinesText, headLines);
  TryEntryToInt(f.MaxFooterSizeText, footer);
  s.Gravity = g;
  s.ReportHeader1 = f.ReportHeader1;
  s.ReportHeader2 = f.ReportHeader2;
  s.ReportLogoNo = f.ReportLogoIndex;
  s.ShowRecentOpenedFiles = f.ShowRecentOpenedFiles;
  s.CoolBar2AutoHide = f.CalcBarAutoHideIndex;
  s.SpectraPlotMode = f.SpectraPlotModeIndex;
  s.ASCIIMaxHeadLines = headLines;
  s.ASCIIMaxFooterSizeBytes = footer;
  s.KVXFormat = f.KVXFormatIndex;
  // Collects the captions whether ticked or not; TickedCaptions picks out the used ones.
  std::vector<std::string> all;
  for (const auto& [caption, ticked] : f.Filters) all.push_back(caption);
  s.UsedFileMask = TickedCaptions(f.Filters);
  s.AllFileMask = JoinFileMask(all);
  return true;
}

std::vector<std::pair<std::string, bool>> FilterListOf(const std::string& AllFileMask,
                                                       const std::string& UsedFileMask) {
  std::vector<std::string> used = SplitFileMask(UsedFileMask);
  std::vector<std::pair<std::string, bool>> items;
  // A mask that occurs twice in AllFileMask gives two items with the same tick.
  for (const std::string& m : SplitFileMask(AllFileMask)) items.emplace_back(m, Contains(used, m));
  return items;
}

std::vector<std::pair<std::string, bool>> AssociationListOf(
    const std::vector<std::pair<std::string, bool>>& filters,
    const std::string& AssociateFileMask) {
  std::vector<std::string> associated = SplitFileMask(AssociateFileMask);
  std::vector<std::pair<std::string, bool>> items;
  for (const auto& [caption, ticked] : filters)
    items.emplace_back(caption, Contains(associated, caption));
  return items;
}

std::string TickedCaptions(const std::vector<std::pair<std::string, bool>>& items) {
  std::vector<std::string> ticked;
  for (const auto& [caption, on] : items)
    if (on) ticked.push_back(caption);
  return JoinFileMask(ticked);
}
