/*
 * Converts stored settings to a TMainWindowSettings and back, and hands the part that the core
 * uses on to it. Reads go through TextOf, which tells a missing value from one of the wrong type;
 * the typed readers convert its text, and ReadMainWindowSettings keeps a default where that fails
 * and collects the names of wrong values. WrongSettingsTypeMessage makes the user's warning from
 * those names. The remaining functions limit the processor count and handle file masks, which are
 * lists separated by blanks.
 */
#include "app/main_window_settings.h"

#include <algorithm>
#include <cmath>

#include "types/number_text.h"

namespace {
// A missing value gives nullopt and leaves wrongType alone; an unsuitable kind gives nullopt and
// sets it. The flag is never cleared here or in the readers below, so the caller must start it at
// false.
std::optional<std::string> TextOf(TSettingsStore& store, const std::string& group,
                                  const std::string& name, bool& wrongType) {
  TStoredValue v = store.Read(group, name);
  if (v.Kind == TStoredValue::TKind::Missing) return std::nullopt;
  if (v.Kind == TStoredValue::TKind::Other) {
    wrongType = true;
    return std::nullopt;
  }
  return v.Text;
}
}  // namespace

std::optional<std::int32_t> ReadStoredInteger(TSettingsStore& store, const std::string& group,
                                              const std::string& name, bool& wrongType) {
  auto text = TextOf(store, group, name, wrongType);
  if (!text) return std::nullopt;
  auto value = TryStrToInt(*text);
  // Text that is no whole number counts as a wrong type, so the caller can tell it from a missing
  // value, although both return nullopt.
  if (!value) wrongType = true;
  return value;
}

std::optional<bool> ReadStoredBool(TSettingsStore& store, const std::string& group,
                                   const std::string& name, bool& wrongType) {
  auto text = TextOf(store, group, name, wrongType);
  if (!text) return std::nullopt;
  // Just these four spellings are accepted, in lower case: "True" or "yes" is reported as wrong.
  if (*text == "1" || *text == "true") return true;
  if (*text == "0" || *text == "false") return false;
  wrongType = true;
  return std::nullopt;
}

std::optional<double> ReadStoredFloat(TSettingsStore& store, const std::string& group,
                                      const std::string& name, bool& wrongType) {
  auto text = TextOf(store, group, name, wrongType);
  if (!text) return std::nullopt;
  auto value = TryStrToFloat(*text);
  // Infinity has to be stopped here, because it would pass a later test such as Gravity's "greater
  // than zero".
  if (!value || !std::isfinite(*value)) {
    wrongType = true;
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> ReadStoredText(TSettingsStore& store, const std::string& group,
                                          const std::string& name, bool& wrongType) {
  return TextOf(store, group, name, wrongType);
}

std::string TutorialsDir(const std::string& ExeDir) { return ExeDir + "/Tutorials/"; }

// Names are appended to wrongTypeNames in reading order and the list is not cleared first. A
// missing value keeps its default without being named, so a first start with an empty store gives
// no warning.
TMainWindowSettings ReadMainWindowSettings(TSettingsStore& store,
                                           const TSettingsReadContext& context,
                                           std::vector<std::string>& wrongTypeNames) {
  TMainWindowSettings s;
  const std::string g;  // the top level
  auto check = [&](const char* name, bool wrong) {
    if (wrong) wrongTypeNames.emplace_back(name);
  };
  // A whole number outside [low, high] is treated like a value of the wrong type: it takes its
  // default (and is written back as that) with the same warning.
  auto bounded = [&](const char* name, std::int32_t& field, std::int32_t low, std::int32_t high) {
    bool wrong = false;
    if (auto v = ReadStoredInteger(store, g, name, wrong)) {
      // Both limits are allowed. The field is written only on success, so it must hold its default
      // beforehand: a stored KVXFormat of 3, with limits 0 and 2, leaves the default and adds the
      // name to the list.
      if (*v < low || *v > high) {
        wrong = true;
      } else {
        field = *v;
      }
    }
    check(name, wrong);
  };
  auto text = [&](const char* name, std::string& field) {
    bool wrong = false;
    // An empty stored text is a valid value and replaces the default, so a report header can be
    // blank.
    if (auto v = ReadStoredText(store, g, name, wrong)) field = *v;
    check(name, wrong);
  };
  // A start folder that does not exist would make the file dialogs open elsewhere.
  const std::string tutorials = TutorialsDir(context.ExeDir);
  // The tutorials folder wins when it exists, and also, unchecked, when there is no documents
  // folder to fall back on. Without a FolderExists callback it counts as not existing.
  const std::string defaultFolder =
      context.DocumentsDir.empty() || (context.FolderExists && context.FolderExists(tutorials))
          ? tutorials
          : context.DocumentsDir;
  // Keeps the computed default apart from the five start folders below, which stored values may
  // replace.
  s.FactoryFolder = defaultFolder;
  auto folder = [&](const char* name, std::string& field) {
    // Set first, because a stored folder that no longer exists falls back to it silently; only a
    // value of the wrong type is named. Without a FolderExists callback no stored folder is
    // accepted.
    field = defaultFolder;
    bool wrong = false;
    if (auto v = ReadStoredText(store, g, name, wrong))
      if (context.FolderExists && context.FolderExists(*v)) field = *v;
    check(name, wrong);
  };

  {
    bool wrong = false;
    // Gravity must be positive: any other number keeps the default and is named like a value
    // of the wrong type.
    if (auto v = ReadStoredFloat(store, g, "Gravity", wrong)) {
      if (*v > 0.0) {
        s.Gravity = *v;
      } else {
        wrong = true;
      }
    }
    check("Gravity", wrong);
  }
  text("ReportHeader1", s.ReportHeader1);
  text("ReportHeader2", s.ReportHeader2);
  bounded("ReportLogoNo", s.ReportLogoNo, 0, 1);
  bounded("ShowRecentOpenedFiles", s.ShowRecentOpenedFiles, 0, kMaxRecentOpenedFiles);
  bounded("ASCIIMaxHeadLines", s.ASCIIMaxHeadLines, 0, kMaxASCIIHeadLines);
  bounded("ASCIIMaxFooterSizeBytes", s.ASCIIMaxFooterSizeBytes, 0, kMaxASCIIFooterSizeBytes);
  bounded("KVXFormat", s.KVXFormat, 0, 2);
  {
    bool wrong = false;
    if (auto v = ReadStoredBool(store, g, "ShowDTXKVXWarning", wrong)) s.ShowDTXKVXWarning = *v;
    check("ShowDTXKVXWarning", wrong);
  }
  // A mask of blanks only would list no file at all: it keeps its default and is named.
  auto mask = [&](const char* name, std::string& field) {
    bool wrong = false;
    if (auto v = ReadStoredText(store, g, name, wrong)) {
      // An empty text also ends up here, since the search finds nothing in it either.
      if (v->find_first_not_of(' ') == std::string::npos) {
        wrong = true;
      } else {
        field = *v;
      }
    }
    check(name, wrong);
  };
  mask("UsedFileMask", s.UsedFileMask);
  mask("AllFileMask", s.AllFileMask);
  folder("DefaultDataFilesDir", s.DefaultDataFilesDir);
  folder("DefaultProjectsDir", s.DefaultProjectsDir);
  folder("DefaultReportsDir", s.DefaultReportsDir);
  folder("DefaultTableDir", s.DefaultTableDir);
  folder("DefaultGraphDir", s.DefaultGraphDir);
  bounded("WindowState", s.WindowState, 0, 2);
  // The default size comes from the context and must be set before the two bounded calls, which
  // leave the field alone when the stored size is missing or out of range.
  s.FormWidth = context.DefaultWidth;
  s.FormHeight = context.DefaultHeight;
  bounded("FormWidth", s.FormWidth, 1, kMaxWindowExtent);
  bounded("FormHeight", s.FormHeight, 1, kMaxWindowExtent);
  // Positions may be negative, as on a screen to the left of or above the main one.
  bounded("FormLeft", s.FormLeft, -kMaxWindowExtent, kMaxWindowExtent);
  bounded("FormTop", s.FormTop, -kMaxWindowExtent, kMaxWindowExtent);
  bounded("CoolBar2AutoHide", s.CoolBar2AutoHide, 0, 2);
  bounded("SpectraPlotMode", s.SpectraPlotMode, 0, 3);
  text("AssociateFileMask", s.AssociateFileMask);
  text("UpdateCheckAddress", s.UpdateCheckAddress);
  text("ChangeLogAddress", s.ChangeLogAddress);
  text("SetupAddress", s.SetupAddress);
  return s;
}

// The names must match those in ReadMainWindowSettings, or a value would return to its default at
// the next start. FactoryFolder is not stored, as each read works it out again.
void WriteMainWindowSettings(TSettingsStore& store, const TMainWindowSettings& s) {
  const std::string g;
  store.WriteFloat(g, "Gravity", s.Gravity);
  store.WriteText(g, "ReportHeader1", s.ReportHeader1);
  store.WriteText(g, "ReportHeader2", s.ReportHeader2);
  store.WriteInteger(g, "ReportLogoNo", s.ReportLogoNo);
  store.WriteInteger(g, "ShowRecentOpenedFiles", s.ShowRecentOpenedFiles);
  store.WriteInteger(g, "ASCIIMaxHeadLines", s.ASCIIMaxHeadLines);
  store.WriteInteger(g, "ASCIIMaxFooterSizeBytes", s.ASCIIMaxFooterSizeBytes);
  store.WriteInteger(g, "KVXFormat", s.KVXFormat);
  store.WriteBool(g, "ShowDTXKVXWarning", s.ShowDTXKVXWarning);
  store.WriteText(g, "AllFileMask", s.AllFileMask);
  store.WriteText(g, "UsedFileMask", s.UsedFileMask);
  store.WriteText(g, "AssociateFileMask", s.AssociateFileMask);
  store.WriteText(g, "DefaultDataFilesDir", s.DefaultDataFilesDir);
  store.WriteText(g, "DefaultProjectsDir", s.DefaultProjectsDir);
  store.WriteText(g, "DefaultReportsDir", s.DefaultReportsDir);
  store.WriteText(g, "DefaultTableDir", s.DefaultTableDir);
  store.WriteText(g, "DefaultGraphDir", s.DefaultGraphDir);
  store.WriteInteger(g, "WindowState", s.WindowState);
  store.WriteInteger(g, "FormWidth", s.FormWidth);
  store.WriteInteger(g, "FormHeight", s.FormHeight);
  store.WriteInteger(g, "FormLeft", s.FormLeft);
  store.WriteInteger(g, "FormTop", s.FormTop);
  store.WriteInteger(g, "CoolBar2AutoHide", s.CoolBar2AutoHide);
  store.WriteInteger(g, "SpectraPlotMode", s.SpectraPlotMode);
  // These three are written only when the store has no entry, so an address changed there by hand
  // survives. An entry of the wrong type is not Missing and stays too. The pairs hold pointers to
  // the strings in s, which outlive the loop.
  for (auto [name, value] : {std::pair{"UpdateCheckAddress", &s.UpdateCheckAddress},
                             std::pair{"ChangeLogAddress", &s.ChangeLogAddress},
                             std::pair{"SetupAddress", &s.SetupAddress}})
    if (store.Read(g, name).Kind == TStoredValue::TKind::Missing) store.WriteText(g, name, *value);
}

std::string WrongSettingsTypeMessage(const std::vector<std::string>& names) {
  std::string list;
  // The separator goes in front of each name but the first, so two names give "Gravity,
  // KVXFormat".
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  return "These settings had a value of the wrong type or out of range and were reset to their "
         "defaults: " +
         list;
}

void ApplyToCoreSettings(const TMainWindowSettings& s, TMainSettings& core) {
  core.KVXFormat = s.KVXFormat;
  core.ShowDTXKVXWarning = s.ShowDTXKVXWarning;
  core.ASCIIMaxHeadLines = s.ASCIIMaxHeadLines;
  core.ASCIIMaxFooterSizeBytes = s.ASCIIMaxFooterSizeBytes;
  core.UsedFileMask = s.UsedFileMask;
  core.AllFileMask = s.AllFileMask;
  core.DefaultDataFilesDir = s.DefaultDataFilesDir;
  // Gravity is not a field of core: it goes through its own setter, so it takes effect whichever
  // object the caller passed.
  SetGravityAcc(s.Gravity);
}

std::int32_t NumberOfProcessorsFrom(unsigned reported) {
  // Zero is what std::thread::hardware_concurrency returns when it cannot tell, and one processor
  // is then assumed. With the upper limit checked before the cast, the result always lies between
  // 1 and 1024.
  if (reported < 1) return 1;
  if (reported > 1024) return 1024;
  return static_cast<std::int32_t>(reported);
}

std::string ProjectOpenDialogFilter(const std::string& UsedFileMask) {
  std::string m;
  // Masks are stored with blanks between them, but the filter wants semicolons: "*.dat *.txt"
  // becomes "*.dat; *.txt". The filter itself alternates caption and pattern, separated by "|", so
  // the data file masks appear once as text and twice as a pattern.
  for (char c : UsedFileMask) {
    if (c == ' ')
      m += "; ";
    else
      m += c;
  }
  return "Marelog3 Files|*.MGP; *.QRP;" + m +
         "|Marelog Project File (*.MGP)|*.MGP|Marelog Report (*.QRP)|*.QRP|Data Files|" + m +
         "|All Files (*.*)|*.*";
}

std::vector<std::string> SplitFileMask(const std::string& mask) {
  std::vector<std::string> tokens;
  std::size_t start = 0;
  while (start < mask.size()) {
    std::size_t end = mask.find(' ', start);
    if (end == std::string::npos) end = mask.size();
    // Skips the empty piece between two neighbouring blanks, and those at either end: " *.a  *.b"
    // gives two tokens. An empty or blank mask gives an empty list.
    if (end > start) tokens.push_back(mask.substr(start, end - start));
    start = end + 1;
  }
  return tokens;
}

// Undoes SplitFileMask except for surplus blanks: splitting and joining "*.a  *.b" leaves a single
// blank between the masks.
std::string JoinFileMask(const std::vector<std::string>& masks) {
  std::string joined;
  for (const std::string& m : masks) joined += (joined.empty() ? "" : " ") + m;
  return joined;
}
