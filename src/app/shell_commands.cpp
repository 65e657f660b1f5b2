/*
 * Turns command lines into commands and back, picks the start mode from the program's arguments,
 * and supplies the console texts. One table, kCommands, serves both ParseCommandLine and
 * CommandText, so the two directions use the same spelling. A macro text is first cut by
 * SplitMacroLines into lines of the form that ParseCommandLine reads. Parsing does not look at the
 * file system; IsAcceptableCommandFile is the separate check of the name.
 */
#include "app/shell_commands.h"

#include <array>
#include <system_error>

#include "automation/post_programs.h"
#include "types/file_names.h"

namespace {
// One row of the command table. Prefix includes the opening bracket but not the parenthesis, which
// CommandText adds and ParseCommandLine skips.
struct TCommandName {
  const char* Prefix;
  TShellCommand Command;
};
// "[ProjectViewReport" is tested before nothing that it could shadow: no prefix is a prefix of
// another one.
constexpr std::array<TCommandName, 5> kCommands{{
    {"[DataFileOpen", TShellCommand::DataFileOpen},
    {"[ProjectOpen", TShellCommand::ProjectOpen},
    {"[ProjectViewReport", TShellCommand::ProjectViewReport},
    {"[ReportView", TShellCommand::ReportView},
    {"[ReportPrint", TShellCommand::ReportPrint},
}};
}  // namespace

TParsedCommand ParseCommandLine(std::string_view line) {
  TParsedCommand result;
  for (const TCommandName& name : kCommands) {
    std::string_view prefix(name.Prefix);
    // substr stops at the end of a shorter line, so a line shorter than the prefix simply compares
    // unequal.
    if (line.substr(0, prefix.size()) != prefix) continue;
    result.Command = name.Command;
    const std::size_t first = prefix.size() + 1;  // after the opening parenthesis
    // The size check also keeps the unsigned subtraction below from wrapping. For
    // "[DataFileOpen(x)]" the prefix has 13 characters, first is 14 and the line has 17, so one
    // character is taken: "x".
    if (line.size() >= first + 2)
      result.FileName = std::string(line.substr(first, line.size() - first - 2));
    return result;
  }
  return result;
}

std::vector<std::string> SplitMacroLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The loop also runs with start equal to the size, as after a final line break; that pass finds
  // an empty line and drops it. The step to end + 1 then goes past the size and ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // The CR goes before the test for emptiness, so a line holding only CR LF is dropped too.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) lines.emplace_back(line);
    start = end + 1;
  }
  return lines;
}

std::string CommandText(TShellCommand command, std::string_view fileName) {
  for (const TCommandName& name : kCommands)
    if (name.Command == command)
      return std::string(name.Prefix) + "(" + std::string(fileName) + ")]";
  // Reached for None, which has no row in the table; the caller gets an empty string.
  return {};
}

bool IsAcceptableCommandFile(const std::filesystem::path& fileName) {
  if (fileName.empty()) return false;
  std::error_code ec;
  // The error_code form reports a failed lookup through ec instead of throwing, and such a failure
  // counts as a refusal.
  return std::filesystem::is_regular_file(fileName, ec) && !ec;
}

TStartRequest ChooseStartMode(const std::vector<std::string>& arguments) {
  TStartRequest request;
  // Set in every mode, since WrongArgumentCountMessage needs the number later.
  request.ArgumentCount = static_cast<std::int32_t>(arguments.size());
  // This test must come before the general case of one argument, which would take "--help" as a
  // file to open.
  if (arguments.size() == 1 && arguments[0] == "--help") {
    request.Mode = TStartMode::Help;
  } else if (arguments.size() == 2) {
    request.Mode = TStartMode::PostAnalysis;
    request.PostAnalysisProject = arguments[0];
    request.PostAnalysisDataFile = arguments[1];
  } else if (arguments.size() == 3 && arguments[0] == kAllowProgramsOption) {
    // The option shifts the project and data file by one place. This branch has to stand before
    // the test for more than two arguments, which would reject it.
    request.Mode = TStartMode::PostAnalysis;
    request.AllowPrograms = true;
    request.PostAnalysisProject = arguments[1];
    request.PostAnalysisDataFile = arguments[2];
  } else if (arguments.size() > 2) {
    request.Mode = TStartMode::WrongArgumentCount;
  } else if (arguments.size() == 1) {
    // Mode keeps its default, Windowed, here and when there are no arguments at all.
    request.FileToOpen = arguments[0];
  }
  return request;
}

namespace {
// The result continues a sentence that already holds the name. An empty reason from
// WhyNotARegularFile is worded as a missing file, so the messages fit only names that have already
// been found unusable.
std::string WhyNotUsable(std::string_view name) {
  const std::string why = WhyNotARegularFile(std::string(name));
  return why.empty() ? "does not exist" : why;
}
}  // namespace

std::string MissingPostAnalysisProjectMessage(std::string_view project) {
  return "Post analysis project: " + std::string(project) + " " + WhyNotUsable(project);
}

std::string MissingPostAnalysisDataFileMessage(std::string_view dataFile) {
  return "Data file: " + std::string(dataFile) + " " + WhyNotUsable(dataFile);
}

std::string CommandLineUsage() {
  // The first text is made a std::string so that + joins strings. The option's name comes from the
  // constant that ChooseStartMode compares with, so the help and the parser cannot drift apart.
  // The tests search this text for phrases, some of them across a line break, so rewrapping it can
  // make them fail.
  return std::string(
             "Usage:\n"
             "  marelog3 [FILE]\n"
             "      Starts the workbench, opening FILE (a project, data file or report) when "
             "given.\n"
             "  marelog3 PROJECT DATAFILE\n"
             "      Runs every step of the post-analysis project PROJECT (binary form) on "
             "DATAFILE\n"
             "      without a window. The project's external programs are started, and its\n"
             "      files are written outside the data file's folder or under a hidden name\n"
             "      of its own (an output named after a hidden DATAFILE is as hidden as\n"
             "      DATAFILE, no more), only when the project, as it is now, was allowed in\n"
             "      the Post Analyses window (or for an acquisition); otherwise those steps\n"
             "      fail, saying how to allow them, and the other steps run.\n"
             "  marelog3 ") +
         kAllowProgramsOption +
         " PROJECT DATAFILE\n"
         "      The same without that confirmation: starts every external program of the\n"
         "      project that is found, as it and the files its arguments name are when the\n"
         "      run begins, and writes every result table, report and data file of the steps\n"
         "      where the project names it, also outside the data file's folder or under a\n"
         "      hidden name. A post analysis writes none of its tables, reports and data\n"
         "      files through a link, nor onto a device, FIFO or socket; a save the user\n"
         "      makes in a window through a link updates the linked file.\n"
         "      No run, allowed or not, writes onto the data file, another data file of the\n"
         "      series, the post-analysis project, its step projects or the program's\n"
         "      settings: such an export fails its step.\n"
         "  marelog3 --help\n"
         "      Prints this text.\n"
         "Exit codes of the post analysis: 0 every step succeeded, 1 the project or data file "
         "cannot\n"
         "be used, 4 a step failed.\n";
}

std::string WrongArgumentCountMessage(std::int32_t count) {
  return "incorrect number of arguments (" + std::to_string(count) +
         ") or parameters supplied for Post Analysis.";
}
