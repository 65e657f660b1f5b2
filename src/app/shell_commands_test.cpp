/*
 * Checks the command language, the start mode, the console messages and the rules for file names.
 * Parsing is tested from literal lines and also by feeding the output of CommandText back into
 * ParseCommandLine. The tests of file kinds create real files, links and pipes in a temporary
 * directory, since the answers depend on what the file system reports. The usage text is searched
 * for the statements it has to make about the option that allows programs.
 */
#include "app/shell_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/select_type_rules.h"
#include "testing/test_support.h"

namespace {

// One line of input with the command and file name that parsing must give.
struct TLineCase {
  const char* Line;
  TShellCommand Command;
  const char* FileName;
};

TEST(ShellCommands, ParsesTheFiveCommandsAndMalformedLines) {
  // The name is cut by position, whatever the characters are. In "[DataFileOpen(x)]trailing" the
  // text from position 14 is "x)]trailing", and without its last two characters it is "x)]traili".
  // "[DataFileOpen()" has 15 characters, one fewer than the 16 needed, so the name stays empty.
  const TLineCase cases[] = {
      {"[DataFileOpen(/data/run 1.dat)]", TShellCommand::DataFileOpen, "/data/run 1.dat"},
      {"[ProjectOpen(/p/a.MGP)]", TShellCommand::ProjectOpen, "/p/a.MGP"},
      {"[ProjectViewReport(/p/a.MGP)]", TShellCommand::ProjectViewReport, "/p/a.MGP"},
      {"[ReportView(/r/x.QRP)]", TShellCommand::ReportView, "/r/x.QRP"},
      {"[ReportPrint(/r/x.QRP)]", TShellCommand::ReportPrint, "/r/x.QRP"},
      // Recognised by the first characters only; the brackets are not tested.
      {"[DataFileOpen<abc>>", TShellCommand::DataFileOpen, "abc"},
      {"[DataFileOpen(x)]trailing", TShellCommand::DataFileOpen, "x)]traili"},
      // Too short for a name.
      {"[DataFileOpen", TShellCommand::DataFileOpen, ""},
      {"[DataFileOpen()", TShellCommand::DataFileOpen, ""},
      {"[ReportView()]", TShellCommand::ReportView, ""},
      // Other letter case, other commands, no bracket: ignored.
      {"[dataFileOpen(/a.dat)]", TShellCommand::None, ""},
      {"[Open(/a.dat)]", TShellCommand::None, ""},
      {"DataFileOpen(/a.dat)", TShellCommand::None, ""},
      {"", TShellCommand::None, ""},
  };
  for (const TLineCase& c : cases) {
    const TParsedCommand parsed = ParseCommandLine(c.Line);
    // The line is printed on failure, because the loop would otherwise not show which case it was.
    EXPECT_EQ(parsed.Command, c.Command) << c.Line;
    EXPECT_EQ(parsed.FileName, c.FileName) << c.Line;
  }
}

TEST(ShellCommands, CommandTextParsesBackToItsFile) {
  for (TShellCommand cmd :
       {TShellCommand::DataFileOpen, TShellCommand::ProjectOpen, TShellCommand::ProjectViewReport,
        TShellCommand::ReportView, TShellCommand::ReportPrint}) {
    // The name holds parentheses and a blank, which survive because the parser counts characters
    // instead of looking for the closing parenthesis.
    const TParsedCommand parsed = ParseCommandLine(CommandText(cmd, "/a (b)/c.dat"));
    EXPECT_EQ(parsed.Command, cmd);
    EXPECT_EQ(parsed.FileName, "/a (b)/c.dat");
  }
  EXPECT_EQ(CommandText(TShellCommand::DataFileOpen, "/x.dat"), "[DataFileOpen(/x.dat)]");
}

TEST(ShellCommands, MacroTextSplitsIntoLines) {
  // Covers a CR LF break, an empty line between two LF breaks, and a last line without a break.
  EXPECT_EQ(SplitMacroLines("[A(1)]\r\n[B(2)]\n\n[C(3)]"),
            (std::vector<std::string>{"[A(1)]", "[B(2)]", "[C(3)]"}));
  EXPECT_TRUE(SplitMacroLines("").empty());
}

TEST(ShellCommands, OnlyExistingRegularFilesAreAccepted) {
  marelog::testing::TempDir dir;
  marelog::testing::WriteFileBytes(dir / "a.dat", "1 2\n");
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "a.dat", dir / "link.dat");
  // A FIFO can be made without opening it, so nothing here waits for a writer. ASSERT stops the
  // test if it cannot be created, as the check of the pipe would then only test a missing name.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  EXPECT_TRUE(IsAcceptableCommandFile(dir / "a.dat"));
  // The link is accepted because its target is a regular file.
  EXPECT_TRUE(IsAcceptableCommandFile(dir / "link.dat"));
  EXPECT_FALSE(IsAcceptableCommandFile(dir / "missing.dat"));
  EXPECT_FALSE(IsAcceptableCommandFile(dir / "folder"));
  EXPECT_FALSE(IsAcceptableCommandFile(dir / "pipe"));
  // A device exists but is not a regular file, so existence alone is not enough.
  EXPECT_FALSE(IsAcceptableCommandFile("/dev/null"));
  EXPECT_FALSE(IsAcceptableCommandFile(""));
}

TEST(ShellCommands, StartModeFollowsTheArgumentCount) {
  EXPECT_EQ(ChooseStartMode({}).Mode, TStartMode::Windowed);
  const TStartRequest one = ChooseStartMode({"/p.MGP"});
  EXPECT_EQ(one.Mode, TStartMode::Windowed);
  EXPECT_EQ(one.FileToOpen, "/p.MGP");
  const TStartRequest two = ChooseStartMode({"post.MGP", "run.dat"});
  EXPECT_EQ(two.Mode, TStartMode::PostAnalysis);
  EXPECT_EQ(two.PostAnalysisProject, "post.MGP");
  EXPECT_EQ(two.PostAnalysisDataFile, "run.dat");
  // Three arguments are accepted only when the first is the option.
  const TStartRequest three = ChooseStartMode({"a", "b", "c"});
  EXPECT_EQ(three.Mode, TStartMode::WrongArgumentCount);
  EXPECT_EQ(WrongArgumentCountMessage(three.ArgumentCount),
            "incorrect number of arguments (3) or parameters supplied for Post Analysis.");
  // "x" and "y" are relative names, so these two checks rely on the working directory having no
  // such entries.
  EXPECT_EQ(MissingPostAnalysisProjectMessage("x"), "Post analysis project: x does not exist");
  EXPECT_EQ(MissingPostAnalysisDataFileMessage("y"), "Data file: y does not exist");

  // The option that allows a project's programs makes three arguments; it comes first.
  const TStartRequest allowed = ChooseStartMode({"--allow-programs", "post.MGP", "run.dat"});
  EXPECT_EQ(allowed.Mode, TStartMode::PostAnalysis);
  EXPECT_TRUE(allowed.AllowPrograms);
  EXPECT_EQ(allowed.PostAnalysisProject, "post.MGP");
  EXPECT_EQ(allowed.PostAnalysisDataFile, "run.dat");
  EXPECT_FALSE(two.AllowPrograms);
  // The option counts only in first place; at the end it is just a third argument.
  EXPECT_EQ(ChooseStartMode({"post.MGP", "run.dat", "--allow-programs"}).Mode,
            TStartMode::WrongArgumentCount);
  // Two arguments are judged by their number alone, so the option's text is taken as the project
  // name here and AllowPrograms stays false.
  EXPECT_EQ(ChooseStartMode({"--allow-programs", "post.MGP"}).Mode, TStartMode::PostAnalysis);
  EXPECT_EQ(ChooseStartMode({"--help"}).Mode, TStartMode::Help);
  EXPECT_NE(CommandLineUsage().find("--allow-programs PROJECT DATAFILE"), std::string::npos);
  // The usage says all that the option allows: the programs, and files outside the data folder,
  // and what it never allows.
  const std::string usage = CommandLineUsage();
  const auto from = usage.find("--allow-programs PROJECT DATAFILE");
  // Cuts out the part from the option's usage line up to that of "--help", so a phrase that stands
  // only in another part of the usage does not satisfy the checks.
  const std::string option = usage.substr(from, usage.find("marelog3 --help") - from);
  // Some phrases contain the line break and indentation of the printed text, so they also fix
  // where those lines wrap.
  for (const char* allowed :
       {"starts every external program", "the files its arguments name",
        "every result table, report and data file", "outside the data file's folder",
        "No run, allowed or not, writes onto the data file",
        // what holds of links in the console mode and in the windows alike
        "A post analysis writes none of its tables, reports and data\n      files through a link",
        "a save the user\n      makes in a window through a link updates the linked file"})
    EXPECT_NE(option.find(allowed), std::string::npos) << allowed << " in\n" << option;
}

// A name that is no file is told for what it is, not as missing.
TEST(ShellCommands, ConsoleMessagesSayWhatANameIs) {
  marelog::testing::TempDir dir;
  std::filesystem::create_directory(dir / "folder");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  // The link points to itself, so following it never reaches a file. It must be reported as a loop
  // and not as missing.
  std::filesystem::create_symlink(dir / "loop", dir / "loop");
  const std::string folder = (dir / "folder").string(), pipe = (dir / "pipe").string(),
                    loop = (dir / "loop").string();
  EXPECT_EQ(MissingPostAnalysisProjectMessage(folder),
            "Post analysis project: " + folder + " is a folder, not a file");
  EXPECT_EQ(MissingPostAnalysisProjectMessage(pipe),
            "Post analysis project: " + pipe + " is a named pipe (FIFO), not a file");
  EXPECT_EQ(MissingPostAnalysisDataFileMessage(loop),
            "Data file: " + loop + " is a symbolic link that loops");
  EXPECT_EQ(MissingPostAnalysisDataFileMessage(folder),
            "Data file: " + folder + " is a folder, not a file");
}

TEST(SelectTypeRules, ConversionHandOverAndAssociationMasks) {
  EXPECT_EQ(ConversionOutputFormatIndex("/d/run.kvx"), 0);
  EXPECT_EQ(ConversionOutputFormatIndex("/d/run.DTX"), 0);
  EXPECT_EQ(ConversionOutputFormatIndex("/d/run.dat"), 1);
  EXPECT_EQ(ConversionOutputFolder("/d/tests/run.dat"), "/d/tests/Output/");
  EXPECT_EQ(AssociationExtensions("*.dat *.kvx"), (std::vector<std::string>{".dat", ".kvx"}));
  EXPECT_TRUE(AssociationExtensions("").empty());
  EXPECT_TRUE(AssociationExtensions("dat kvx").empty());
  EXPECT_EQ(HandOverCommand("/a/p.MGP", true), "[ProjectOpen(/a/p.MGP)]");
  // The lower-case .qrp is still recognised as a report, and the name in the command keeps its own
  // spelling.
  EXPECT_EQ(HandOverCommand("/a/r.qrp", false), "[ReportView(/a/r.qrp)]");
  EXPECT_EQ(HandOverCommand("/a/d.dat", false), "[DataFileOpen(/a/d.dat)]");
}

}  // namespace
