/*
 * Reads and writes shared window settings through the hooks in one process-wide struct, and falls
 * back when a hook is empty: mode 0, the default report headers, or a local array of folders. The
 * hook is looked up on every call, so one installed later takes effect at once.
 */
#include "presentation/main_window_values.h"

#include <array>
#include <tuple>

namespace {

// The values without a main window.
std::array<std::string, 3>& LocalFolders() {
  // Indexed by the enumerator's value, so a fourth folder kind needs a larger array.
  static std::array<std::string, 3> folders;
  return folders;
}

}  // namespace

TMainWindowValues& MainWindowValues() {
  static TMainWindowValues values;
  return values;
}

std::int32_t MainSpectraPlotMode() {
  const auto& hook = MainWindowValues().SpectraPlotMode;
  return hook ? hook() : 0;
}

TReportSettings MainReportSettings() {
  TReportSettings s;
  if (const auto& hook = MainWindowValues().ReportHeaders)
    std::tie(s.ReportHeader1, s.ReportHeader2) = hook();
  s.SpectraPlotMode = MainSpectraPlotMode();
  return s;
}

TRememberedFolder& TRememberedFolder::operator=(const std::string& Folder) {
  const auto& hook = MainWindowValues().SetFolder;
  if (hook)
    hook(kind_, Folder);
  else
    LocalFolders()[static_cast<std::size_t>(kind_)] = Folder;
  return *this;
}

std::string TRememberedFolder::str() const {
  const auto& hook = MainWindowValues().Folder;
  return hook ? hook(kind_) : LocalFolders()[static_cast<std::size_t>(kind_)];
}
