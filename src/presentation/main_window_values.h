#pragma once
// What the analysis windows share of the main window's settings: the plot mode of the frequency
// spectra, the report title lines and the remembered folders of table exports, chart pictures and
// report files. Every window reads and writes the same values, so a folder chosen in one window is
// where the next save dialog of any window opens. The main window installs hooks onto its own
// settings (kept with them at exit); without them the values live in this process only.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "presentation/report_pages.h"

enum class TRememberedFolderKind { Table, Graph, Reports };

struct TMainWindowValues {
  // 0 "Area Plot - Piecewise Constant", 1 "Area Plot - Piecewise Linear", 2 "Line Plot",
  // 3 "Points".
  std::function<std::int32_t()> SpectraPlotMode;
  // The two title lines of printed reports (Options dialog).
  std::function<std::pair<std::string, std::string>()> ReportHeaders;
  std::function<std::string(TRememberedFolderKind)> Folder;
  std::function<void(TRememberedFolderKind, const std::string&)> SetFolder;
};

// The hooks in use; never null.
TMainWindowValues& MainWindowValues();

// The main window's spectra plot mode (0 without a main window).
std::int32_t MainSpectraPlotMode();
// What printed reports take from the main window: its title lines and spectra plot mode (the
// built-in ones without a main window).
TReportSettings MainReportSettings();

// One remembered folder of the main window, used like a text: reading gives the folder (with
// its trailing separator, or empty), assigning stores a new one for every window.
class TRememberedFolder {
 public:
  explicit TRememberedFolder(TRememberedFolderKind Kind) : kind_(Kind) {}
  TRememberedFolder(const TRememberedFolder&) = delete;
  TRememberedFolder& operator=(const TRememberedFolder& Other) { return *this = Other.str(); }
  TRememberedFolder& operator=(const std::string& Folder);
  std::string str() const;
  operator std::string() const { return str(); }
  bool empty() const { return str().empty(); }
  bool operator==(const std::string& Folder) const { return str() == Folder; }

 private:
  TRememberedFolderKind kind_;
};
