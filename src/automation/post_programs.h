#pragma once
// The external programs of a post-analysis project are run unattended on every data file, so a
// project received from someone else must not start anything on its own: the user is asked once
// for the project's content (its programs listed with the absolute paths and arguments that will
// be started), and the answer is remembered under a fingerprint of that content. The runner
// starts only the programs of a permit, by their resolved absolute path, with an argument
// vector (never a shell).
//
// Who asks: the Post Analyses window when it opens a project, the acquisition when a project
// is chosen for a series (ConfirmPostPrograms, then TPostProcessDataAcquisition::AllowPrograms).
// The console mode asks nobody: it runs the programs of a content confirmed there before, or
// all of them when its command line says so (CommandLinePostProgramPermit).
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "automation/post_program_start.h"
#include "types/post_analysis_options.h"
#include "types/user_prompt.h"

// A file that an argument of a program names (an interpreter's script, a settings file), as it
// was when the project was confirmed: the program reads it, so its content is part of what was
// allowed.
struct TPostArgumentFile {
  std::string Name;           // the argument's text that names it
  std::string RealFile;       // every link followed
  std::string ContentSha256;  // of a regular file; "folder" or "special" for other kinds; empty
                              // when the file cannot be read
  // Why the name cannot be looked up, for a reason other than that nothing has it (then
  // RealFile and ContentSha256 are empty): a step whose arguments name such a file is refused.
  std::string Unchecked = {};
  bool operator==(const TPostArgumentFile&) const = default;
};

// The files that the arguments of a program name now: every argument without "[FILENAME]",
// the value of an "--option=value" argument or of a variable that it sets ("NAME=value", for
// env and the like; PATH is checked by PostSetPathReason instead), the response file of an
// "@FILE" argument, and a file glued to short options ("-fFILE", "-nfFILE", as getopt reads
// them: the rest after the '-' and one or more ASCII letters or digits), that names an existing
// file (a relative name against the current folder, in which the program starts, or against
// Folder when the program starts there: its name then is Folder's with the relative name; looked
// up from that folder as the program opens it, whatever the length of the folder's own name). A
// name that cannot be looked up for a reason other than that nothing has it (Unchecked) is listed
// too; a part longer than a file system takes names nothing, unless a ".." after it could take
// it away.
std::vector<TPostArgumentFile> PostArgumentFiles(const std::vector<std::string>& Arguments,
                                                 const std::string& Folder = {});

// An interpreter that a program which is a "#!" script runs with: the file its first line names
// (or, for a first line that names env, such as "#!/usr/bin/env NAME" or "#!/usr/bin/env -S
// NAME ARG", the program env starts: the file NAME stands for on the PATH that env has, as env
// would find it), pinned as the program is. An interpreter that is itself such a script has its
// own interpreter after it.
struct TPostInterpreter {
  std::string Name;           // as the first line names it; for env the name that is looked up
  std::string RealFile;       // every link followed; empty when it is found nowhere
  std::string ContentSha256;  // empty when the file cannot be read
  bool FoundByEnv = false;    // Name was looked up on PATH by env
  // For FoundByEnv, when the line is more than "#!/usr/bin/env NAME" (options, variables, -S,
  // env named otherwise): env and its argument as the line gives them, and the arguments env
  // gives its program before the script's name (the program's name first), as env takes the
  // line apart.
  std::string EnvLine = {};
  std::vector<std::string> EnvArguments = {};
  // For FoundByEnv: the files that the line names (PostArgumentFiles of its settings and of the
  // arguments it gives its program), pinned as the files of a step's arguments.
  std::vector<TPostArgumentFile> LineFiles = {};
  bool operator==(const TPostInterpreter&) const = default;
};

// A program name or argument as the question, the log and the step texts show it: every
// control character, line or paragraph separator and direction mark escaped ("\n", "\x1b",
// "\u2028"), so that a name cannot break the text into lines of its own making or turn it
// around; a byte that is no part of UTF-8 shows as "\xNN" and a backslash as "\\". Quoted
// also escapes '"', for a text shown between double quotes.
std::string PostProgramDisplayText(const std::string& Text, bool Quoted = false);
// The same, for a text that may be long (an argument of thousands of bytes): beyond 100 bytes
// its middle is left out ("<start>...<end> (N bytes)"), cut between characters.
std::string PostProgramShortText(const std::string& Text);

// One external-program step as it would be started.
struct TPostProgramCall {
  std::int32_t Step = 0;        // 1-based
  std::string Program;          // MGPFileName as stored
  std::string ExeArguments;     // as stored
  std::string ResolvedProgram;  // the absolute file the name stands for; empty when none is found
  std::vector<std::string> Arguments;  // the argument vector, "[FILENAME]" still in place
  // The file that is started: ResolvedProgram with every link followed, and the SHA-256 of its
  // content when it was confirmed. A link pointed elsewhere, or a program replaced, no longer
  // matches and is not started.
  std::string RealProgram;
  std::string ContentSha256;
  // The files the arguments named when it was confirmed; the step starts only while the
  // arguments name the same files with the same content (and no others).
  std::vector<TPostArgumentFile> ArgumentFiles;
  // The interpreters of a "#!" program when it was confirmed, in the order they take over; the
  // step starts only while they are the same files with the same content.
  std::vector<TPostInterpreter> Interpreters = {};
  // Why the step will not start while its files are as they are now (PostProgramUnsafeReason),
  // for the question; empty when nothing is at fault.
  std::string Unsafe = {};
};

// What a program call stands for now: its real file and content hash; empty when the file cannot
// be read.
struct TPostProgramIdentity {
  std::string RealProgram;
  std::string ContentSha256;
  // Of a "#!" program; the last one read is the one that could not be read, if any.
  std::vector<TPostInterpreter> Interpreters = {};
};
TPostProgramIdentity PostProgramIdentity(const std::string& ResolvedProgram);

// The program file opened for its check: the descriptor that was read and hashed, which the
// start compares with the file its name then stands for. A "#!" script has its interpreters
// opened and hashed the same way, following the chain of interpreters that are scripts
// themselves (at most 5, as the kernel allows). An interpreter that is env (this system's
// /usr/bin/env, by whatever name: a link, a copy, another spelling) is taken apart as env takes
// its line apart (-S or --split-string with its quotes, escapes and ${NAME}, -i or
// --ignore-environment, -u NAME or --unset=NAME, "-", NAME=value, "--"), and the program env
// would start, looked up as env's execvp looks it up on the PATH of the environment env gives
// it, is the next interpreter; a line env would refuse, one that gives env no program, or one
// with an option of env that is not taken apart here is an Error. Closes the descriptors when
// it goes.
class TPostProgramFile {
 public:
  explicit TPostProgramFile(const std::string& ResolvedProgram);
  ~TPostProgramFile();
  TPostProgramFile(const TPostProgramFile&) = delete;
  TPostProgramFile& operator=(const TPostProgramFile&) = delete;
  // The program's file and content are empty when the program cannot be read; an interpreter
  // that cannot be read is the last of Interpreters (Error tells why in both cases).
  const TPostProgramIdentity& Identity() const { return identity_; }
  const std::string& Error() const { return error_; }
  int Fd() const { return files_.empty() ? -1 : files_[0].Fd; }
  // The file begins with "#!".
  bool Script() const { return script_; }
  // The program is this system's env (by whatever name).
  bool Env() const { return env_; }
  // The interpreters in the order they take over, for the launch (empty when Error is set).
  const std::vector<TPostLaunchInterpreter>& Interpreters() const { return interpreters_; }
  // Whether the program or an interpreter was written to since it was read (its size or times
  // changed).
  bool ChangedSinceRead() const;

 private:
  struct TOpened {
    int Fd = -1;
    std::int64_t Size = 0, MtimeNs = 0, CtimeNs = 0;
  };
  std::vector<TOpened> files_;  // the program, then each interpreter
  TPostProgramIdentity identity_;
  std::vector<TPostLaunchInterpreter> interpreters_;
  std::string error_;
  bool script_ = false;
  bool env_ = false;
};

// The words of a step's arguments that name the files it reads and the PATH it sets: the
// arguments, then, for a program that is env itself, the settings and the program with its
// arguments as env takes its arguments apart (a -S text split). When env changes its folder
// (-C DIR, --chdir=DIR), those are read in DIR: they are InFolder, and Words holds DIR. An env
// named among the arguments (after a launcher: "nohup env -C DIR ...") that changes its folder
// has its words read in DIR as well (and, known by its name only, here too).
// A colon list that a setting gives ("NAME=a:b", other than PATH) has each entry as a word of
// its own ("=a", "=b"), so that each entry that names a file or folder is read as one; an empty
// entry, where another entry names a folder, stands for the folder the program starts in.
struct TPostStepWords {
  std::vector<std::string> Words;     // read in the current folder
  std::optional<std::string> Folder;  // env's -C DIR as given
  std::string FolderFound;            // DIR as env's chdir finds it: absolute, links followed
  std::vector<std::string> InFolder;  // read in DIR
  bool operator<(const TPostStepWords& Other) const {
    return std::tie(Words, Folder, FolderFound, InFolder) <
           std::tie(Other.Words, Other.Folder, Other.FolderFound, Other.InFolder);
  }
};
TPostStepWords PostStepWords(bool ProgramIsEnv, const std::vector<std::string>& Arguments);

// The files that the words of a step name (PostArgumentFiles), those InFolder read in the folder
// env changes to.
std::vector<TPostArgumentFile> PostStepFiles(const TPostStepWords& Words);

// Why a PATH value that the project's own text sets (a step's "PATH=..." argument, the setting
// of an env line) may not be used: the first entry that fails the rules for a program's files
// (PostUnsafePathReason). Every entry is checked, not only those ahead of a program found there:
// an empty entry or a relative folder as the folder it stands for against the folder in which
// the program starts (Folder, absolute; empty: the current folder); a folder that is not there
// must lie in one that nobody else may write, so that nobody else can make it. Whose names the
// text that sets it ("its arguments"). Empty when every entry is safe.
std::string PostSetPathReason(const std::string& Path, const std::string& Whose,
                              const std::string& Folder = {});

// PostSetPathReason for every "PATH=" among the words of a step (PostStepWords), which its
// program or a launcher among its arguments sets, those InFolder against the folder env changes
// to; that folder (env's -C) is held to the same rules. A PATH or a folder made of the data
// file's name ("[FILENAME]") is refused, since it is not known when the step is confirmed.
std::string PostStepPathReason(const TPostStepWords& Words);

// An export of a step (a table template or the report) that is not bound to the data file's
// folder: an absolute template, or one that climbs out of the folder ("../x", "[FILENAME]/../x").
// Exports of a project stay beside the data file (or below its folder) unless the user confirmed
// the project's content with these files listed.
// A template that names a hidden file or folder (a part that begins with a dot) is listed too.
// So is the folder of a Filtering or Pressure to Elevation step project's OutFileName
// (OutputFolder set), into which the step writes its data file: outside the data file's folder
// that needs the confirmation as well.
struct TPostExportTarget {
  std::int32_t Step = 0;      // 1-based
  std::string Template;       // as it names the file ("[FILENAME]" + the extension for the report)
  bool OutputFolder = false;  // Template is the folder of the step's output data file
};
// The exports of the steps that leave the data file's folder, and the output folders of the
// data-file steps (read from their step projects by the installed step kinds).
std::vector<TPostExportTarget> PostExportTargets(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps);

// What may run: the programs of one project content, as resolved when it was confirmed.
struct TPostProgramPermit {
  bool Confirmed = false;
  std::string Fingerprint;
  std::vector<TPostProgramCall> Calls;
  std::vector<TPostExportTarget> Exports;  // the exports outside the data file's folder
  // How the user permits the programs, for the message of a step that was not started (empty:
  // the question of the window).
  std::string HowToPermit;
  // Given by the console mode's option for the programs and files as they were when the run
  // began, not by a confirmation.
  bool ByOption = false;
  // Confirmed only because the project has no program and no export outside the data file's
  // folder to ask for: nobody confirmed it, so its exports replace no file but those that the
  // post analyses wrote.
  bool NothingToConfirm = false;
  // The confirmed call of step i (0-based) when the step still names the same program and
  // arguments, else null.
  const TPostProgramCall* Find(std::size_t i, const TDataAcqPostAnalysisOptions& step) const;
  // Whether step i (0-based) may write the export of Template outside the data file's folder:
  // the permit is confirmed and lists it.
  bool AllowsExport(std::size_t i, const std::string& Template) const;
  // Whether a data-file step may write into Folder outside the data file's folder: the permit
  // is confirmed and lists it as the output folder of a step.
  bool AllowsOutputFolder(const std::string& Folder) const;
};

// Why a file that a program step runs or reads could be replaced by someone else than the user
// and root between its check and its use, in the manner of ssh's strict modes: the file, or a
// folder or link on the way to it (every one from / down, links followed), belongs to another
// user, or the file or a folder on the way can be written by its group or by everyone. A folder
// with the sticky bit (such as /tmp) is no such folder for an entry that belongs to the user or
// root, since nobody else may rename or remove that entry there. Subject names the file in the
// text ("the program /opt/x"); empty when the file and its way are safe.
std::string PostUnsafePathReason(const std::string& Name, const std::string& Subject);

// The first reason (PostUnsafePathReason) why the program of a step may not run: its file, an
// interpreter of its "#!" chain (env by the name its line gives too), a folder of a PATH that an
// env line sets (PostSetPathReason), a folder on the PATH that env searches before the one where
// it found an interpreter, a file that an env line names, or a file that its arguments name.
// Empty when none; Program must have been read without error.
std::string PostProgramUnsafeReason(const std::string& ResolvedProgram,
                                    const TPostProgramFile& Program,
                                    const std::vector<TPostArgumentFile>& ArgumentFiles);

// The remembered answers (the program's settings; tests hold them in memory).
class TPostProgramApprovals {
 public:
  virtual ~TPostProgramApprovals() = default;
  virtual bool IsApproved(const std::string& Fingerprint) = 0;
  virtual void Approve(const std::string& Fingerprint) = 0;
  // The file that keeps the answers, which no post analysis may write; empty when none.
  virtual std::string StoreFile() { return {}; }
};

class TMemoryPostProgramApprovals : public TPostProgramApprovals {
 public:
  std::vector<std::string> Approved;
  bool IsApproved(const std::string& Fingerprint) override;
  void Approve(const std::string& Fingerprint) override;
};

// The absolute file a program name stands for: an absolute name as it is (normalised), a
// relative name with a folder against the current folder, a bare name looked up in the folders
// of Path (absolute entries only; the current folder is never searched) as the first regular,
// executable file. Empty when a bare name is found nowhere.
std::string ResolvePostProgram(const std::string& Program, const std::string& Path);
// The same with the process's PATH.
std::string ResolvePostProgram(const std::string& Program);

// The program steps of a project with their resolved files and argument vectors.
std::vector<TPostProgramCall> PostProgramCalls(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps);

// The fingerprint of a project's content together with the files its programs resolve to, their
// real files and contents, the interpreters of "#!" programs, and the files their arguments
// name: a change of any step, a program name that now resolves elsewhere, a link pointed at
// another program or interpreter, a program, an interpreter or a file of its arguments whose
// content changed asks again. (Answers remembered under the fingerprint of an older program,
// which held the resolved names only, no longer match: those projects ask again. Projects whose
// arguments name no file, and projects whose programs are no scripts, keep the fingerprint they
// had before argument files and interpreters were part of it.)
std::string PostProgramsFingerprint(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                    const std::vector<TPostProgramCall>& Calls);

// What no launcher can pin, said in the question (and the help).
inline constexpr const char* kPostProgramsUncheckedSentence =
    "What a program loads by itself (a module it imports, the files of a folder it is given, a "
    "file named inside a command text such as that of sh -c) is not checked.";

// The question that lists the programs, their interpreters, the files their arguments name and
// the exports outside the data file's folder.
std::string PostProgramsQuestion(const std::vector<TPostProgramCall>& Calls,
                                 const std::vector<TPostExportTarget>& Exports = {});

// Asks once per content. A project without programs and without exports outside the data file's
// folder, or one whose content was approved before,
// is confirmed without a question; a Yes is remembered, a No is not (the next choice asks
// again) and leaves the permit unconfirmed. Programs that resolve to nothing are listed as not
// found and are not part of a confirmed permit.
TPostProgramPermit ConfirmPostPrograms(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                                       TUserPrompt& Prompt, TPostProgramApprovals& Approvals);

// Records a project that the user saved in the Post Analyses window (Steps as a run reads the
// saved file) as confirmed for its content as saved, when it has nothing to ask: no program and
// no export outside the data file's folder. A project the user made is the user's, and may then
// replace what its outputs replace; a changed project has another content and is not confirmed.
// A project with programs or such exports keeps its question: saving a received project is no
// Yes to its programs. Whether it was recorded.
bool ApproveSavedPostProject(const TDynamicVectorDataAcqPostAnalysisOptions& Steps,
                             TPostProgramApprovals& Approvals);

// Every program that resolves, without a question.
TPostProgramPermit PermitPostPrograms(const TDynamicVectorDataAcqPostAnalysisOptions& Steps);

// The command-line option that lets the console mode start a project's programs unasked.
inline constexpr const char* kAllowProgramsOption = "--allow-programs";

// The permit of the console mode: with AllowAll (the command line's option) every program that
// resolves; else the programs of a content that was confirmed in the window or for an
// acquisition (Approvals, may be null), and none otherwise: those steps then fail, saying how
// to permit them.
TPostProgramPermit CommandLinePostProgramPermit(
    const TDynamicVectorDataAcqPostAnalysisOptions& Steps, bool AllowAll,
    TPostProgramApprovals* Approvals);
