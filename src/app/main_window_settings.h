#pragma once
// The settings of the main window that outlive projects: their stored names, defaults and the
// rules applied when they are read. The storage itself is behind TSettingsStore (the program
// uses a settings file; tests use memory).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "types/main_settings.h"

// One stored value as read back: missing, a text (numbers and truth values are stored as text),
// or a value of another kind (a list, binary data) that no setting here accepts.
struct TStoredValue {
  enum class TKind { Missing, Text, Other } Kind = TKind::Missing;
  std::string Text;
  static TStoredValue Missing() { return {}; }
  static TStoredValue OfText(std::string text) { return {TKind::Text, std::move(text)}; }
  static TStoredValue OfOther() { return {TKind::Other, {}}; }
};

// A store of values in groups ("" the top level, "MostRecentFiles" ...).
class TSettingsStore {
 public:
  virtual ~TSettingsStore() = default;
  virtual TStoredValue Read(const std::string& group, const std::string& name) = 0;
  virtual void WriteText(const std::string& group, const std::string& name,
                         const std::string& value) = 0;
  virtual void WriteInteger(const std::string& group, const std::string& name,
                            std::int32_t value) = 0;
  virtual void WriteBool(const std::string& group, const std::string& name, bool value) = 0;
  virtual void WriteFloat(const std::string& group, const std::string& name, double value) = 0;
};

// Typed reads: nothing when the value is missing; `wrongType` set when it exists but cannot be
// taken as that kind (an integer must be a whole 32-bit number, a truth value 0/1/true/false,
// a real a finite number with '.').
std::optional<std::int32_t> ReadStoredInteger(TSettingsStore& store, const std::string& group,
                                              const std::string& name, bool& wrongType);
std::optional<bool> ReadStoredBool(TSettingsStore& store, const std::string& group,
                                   const std::string& name, bool& wrongType);
std::optional<double> ReadStoredFloat(TSettingsStore& store, const std::string& group,
                                      const std::string& name, bool& wrongType);
std::optional<std::string> ReadStoredText(TSettingsStore& store, const std::string& group,
                                          const std::string& name, bool& wrongType);

inline constexpr const char* kDefaultFileMask = "*.dat *.txt *.dtx *.kvx *.qzg *.qzd *.qzs *.zip";
inline constexpr const char* kDefaultReportHeader1 = "Department of Coastal Engineering";
inline constexpr const char* kDefaultReportHeader2 = "Hydraulic Laboratory";
inline constexpr const char* kDefaultUpdateCheckAddress =
    "https://www.marelog3.org/download/marelog3_version.txt";
inline constexpr const char* kDefaultChangeLogAddress = "https://www.marelog3.org/changelog.html";
inline constexpr const char* kDefaultSetupAddress = "https://www.marelog3.org/download/";

// Upper bounds of stored counts: larger values are no sensible setting and would let a reader
// scan or allocate without end.
inline constexpr std::int32_t kMaxRecentOpenedFiles = 9;
inline constexpr std::int32_t kMaxASCIIHeadLines = 1'000'000;
inline constexpr std::int32_t kMaxASCIIFooterSizeBytes = 100'000'000;
inline constexpr std::int32_t kMaxWindowExtent = 100'000;

struct TMainWindowSettings {
  double Gravity = 9.816;
  std::string ReportHeader1 = kDefaultReportHeader1;
  std::string ReportHeader2 = kDefaultReportHeader2;
  std::int32_t ReportLogoNo = 0;
  std::int32_t ShowRecentOpenedFiles = 4;
  std::int32_t ASCIIMaxHeadLines = 1000;
  std::int32_t ASCIIMaxFooterSizeBytes = 1500;
  std::int32_t KVXFormat = 0;
  bool ShowDTXKVXWarning = true;
  std::string UsedFileMask = kDefaultFileMask;
  std::string AllFileMask = kDefaultFileMask;
  std::string DefaultDataFilesDir;
  // The folder the remembered folders start as before the user chooses one (not stored).
  std::string FactoryFolder;
  std::string DefaultProjectsDir;
  std::string DefaultReportsDir;
  std::string DefaultTableDir;
  std::string DefaultGraphDir;
  std::int32_t WindowState = 0;  // 0 maximised, 1 normal, 2 minimised
  std::int32_t FormWidth = 1024;
  std::int32_t FormHeight = 768;
  std::int32_t FormLeft = 0;
  std::int32_t FormTop = 0;
  std::int32_t CoolBar2AutoHide = 2;
  std::int32_t SpectraPlotMode = 0;
  std::string AssociateFileMask;
  // Addresses of the update check (not edited in the options).
  std::string UpdateCheckAddress = kDefaultUpdateCheckAddress;
  std::string ChangeLogAddress = kDefaultChangeLogAddress;
  std::string SetupAddress = kDefaultSetupAddress;
};

// The folder of the tutorials beside the program, the default of the five start folders when it
// exists (otherwise the user's documents folder).
std::string TutorialsDir(const std::string& ExeDir);

struct TSettingsReadContext {
  std::string ExeDir;
  std::int32_t DefaultWidth = 1024;  // ScaleDimension(1024)
  std::int32_t DefaultHeight = 768;  // ScaleDimension(768)
  std::function<bool(const std::string&)> FolderExists;
  // The user's documents folder (trailing '/'): the start folder when the tutorials folder does
  // not exist.
  std::string DocumentsDir;
};

// Reads every value in its order. A missing value takes its default; a value of the wrong type,
// or a number outside its range (Gravity above 0, ReportLogoNo 0..1, ShowRecentOpenedFiles 0..9,
// KVXFormat 0..2, WindowState 0..2, CoolBar2AutoHide 0..2, SpectraPlotMode 0..3, the ASCII limits
// 0..their bound, window sizes 1..kMaxWindowExtent), or an empty UsedFileMask or AllFileMask,
// also takes its default and its name is added to `wrongTypeNames`, and
// reading goes on.
TMainWindowSettings ReadMainWindowSettings(TSettingsStore& store,
                                           const TSettingsReadContext& context,
                                           std::vector<std::string>& wrongTypeNames);
// Writes every value back in its order (the update addresses are written when missing only, so
// that they can be found and edited in the settings file).
void WriteMainWindowSettings(TSettingsStore& store, const TMainWindowSettings& settings);

// The message shown when stored values had the wrong type.
std::string WrongSettingsTypeMessage(const std::vector<std::string>& names);

// The values the core reads of these settings.
void ApplyToCoreSettings(const TMainWindowSettings& settings, TMainSettings& core);

// Whatever the system reports, at least one worker runs.
std::int32_t NumberOfProcessorsFrom(unsigned reported);

// The filter of the project open dialog: "Marelog3 Files|*.MGP; *.QRP;" + M + "|Marelog Project
// File (*.MGP)|*.MGP|Marelog Report (*.QRP)|*.QRP|Data Files|" + M + "|All Files (*.*)|*.*" with M
// the used masks, every blank replaced by "; ".
std::string ProjectOpenDialogFilter(const std::string& UsedFileMask);

// Masks split at blanks (empty tokens dropped) and joined by single blanks.
std::vector<std::string> SplitFileMask(const std::string& mask);
std::string JoinFileMask(const std::vector<std::string>& masks);
