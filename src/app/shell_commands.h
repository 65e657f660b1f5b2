#pragma once
// The command language of the running program: lines "[Command(file)]" sent by a second start of
// the program or by the desktop's file association, and the choice of start mode from the
// command-line arguments.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

enum class TShellCommand {
  None,
  DataFileOpen,
  ProjectOpen,
  ProjectViewReport,
  ReportView,
  ReportPrint
};

struct TParsedCommand {
  TShellCommand Command = TShellCommand::None;
  std::string FileName;
};

// A line is recognised by its first characters only, compared case-sensitively with
// "[DataFileOpen", "[ProjectOpen", "[ProjectViewReport", "[ReportView" and "[ReportPrint"; the
// file name is what follows the command and one more character (the opening parenthesis) up to,
// but not including, the last two characters of the line. A line that is too short gives an empty
// name; any other line gives None.
TParsedCommand ParseCommandLine(std::string_view line);

// The lines of a macro text (LF or CR LF separated); empty lines are dropped.
std::vector<std::string> SplitMacroLines(std::string_view text);

// The command line that hands `fileName` to a running program: "[ProjectOpen(...)]" for a
// project, "[ReportView(...)]" for a saved report (.QRP), otherwise "[DataFileOpen(...)]".
std::string CommandText(TShellCommand command, std::string_view fileName);

// Commands from outside only ever name existing regular files (links to them are followed);
// anything else (missing, a folder, a device, a socket, an empty name) is refused.
bool IsAcceptableCommandFile(const std::filesystem::path& fileName);

// ---- Command-line arguments ----------------------------------------------------------------

enum class TStartMode { Windowed, PostAnalysis, WrongArgumentCount, Help };

struct TStartRequest {
  TStartMode Mode = TStartMode::Windowed;
  std::string FileToOpen;  // windowed mode with one argument
  std::string PostAnalysisProject;
  std::string PostAnalysisDataFile;
  // The post analysis may start the project's external programs without their confirmation.
  bool AllowPrograms = false;
  std::int32_t ArgumentCount = 0;
};

// Arguments without the program name: none or one (a file to open) start the window; two (a
// post-analysis project and a data file) the post analysis, also three when the first is the
// option "--allow-programs"; "--help" alone prints the usage. Anything else is a wrong count.
TStartRequest ChooseStartMode(const std::vector<std::string>& arguments);

// The text of "--help".
std::string CommandLineUsage();

// The console texts of the command-line mode: "... does not exist", or what the name is instead
// (a folder, a named pipe, a link that loops).
std::string MissingPostAnalysisProjectMessage(std::string_view project);
std::string MissingPostAnalysisDataFileMessage(std::string_view dataFile);
std::string WrongArgumentCountMessage(std::int32_t count);
inline constexpr const char* kPostAnalysisNotAvailable =
    "Post analysis is not available in this version";
