// Received Post Analyses projects, case by case: each row lays out a project as someone else may
// have made it (step projects, exports, links, FIFOs, folders) in a tree of its own, lets the user
// answer its question, runs the console mode on the data file and compares the tree's listing
// and contents before and after: only the paths the row names may change. The same rows run
// twice: confirmed for the console mode (the answer remembered as the acquisition and the
// console find it, or the command line's option), and confirmed in the Post Analyses window.
//
// A row: its name; Make lays out the tree and returns the steps (nullopt: the row cannot be laid
// out here, e.g. a device node without the right to make one); the user's answer; the paths the
// run may touch and those it must write; texts the question and the run's output must hold;
// AfterConfirm changes the tree after the answer, before the run (a confirmed project changed
// behind the user's back); the exit code.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>

#include "analysis/timeseries/elevation_test_support.h"
#include "app/built_post_steps.h"
#include "app/forms/built_post_reports.h"
#include "app/post_test_support.h"
#include "automation/forms/console_post_analysis.h"
#include "automation/forms/form_post_analyses.h"
#include "automation/forms/post_program_settings.h"
#include "automation/post_analysis_project.h"
#include "automation/post_output_provenance.h"
#include "automation/post_programs.h"
#include "datafiles/binary_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/fuse_mount.h"
#include "testing/private_mount.h"
#include "testing/scoped_test_hook.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/atomic_file.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/forms/recording_prompt_test_support.h"

using namespace marelog::testing;
namespace fs = std::filesystem;

// Unity builds join test files: the names of this file are kept in a namespace of their own.
namespace received_projects {
namespace {

// The tree of one row: the data file in data/, the received project and its step projects in
// received/, files of the user that no project may touch in victims/, the program's settings
// file (where the approvals are kept) in config/.
struct TTree {
  TempDir dir;
  std::string DataFile = (dir / "data" / "run.dat").string();  // the file the run analyses
  const std::string Project = (dir / "received" / "project.mgp").string();
  const std::string Settings = (dir / "config" / "Marelog3.conf").string();

  TTree() {
    for (const char* sub : {"data", "received", "victims", "config"})
      fs::create_directories(dir / sub);
    // Two ASCII columns at 20 Hz.
    const std::size_t n = 2048;
    const TDynamicVector a = SumOfCosines(n, 20.0, {{0.05, 0.5, 0.0}, {0.02, 0.9, 2.0}});
    const TDynamicVector b = SumOfCosines(n, 20.0, {{0.03, 0.7, 1.0}});
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
      text += FloatToStrFixed(a[i], 5) + "\t" + FloatToStrFixed(b[i], 5) + "\r\n";
    WriteFileBytes(DataFile, text);
    WriteFileBytes(dir / "victims" / "thesis.tex", "\\chapter{Results}\n");
  }
  // The absolute name of a path of the tree.
  std::string operator()(const std::string& rel) const { return (dir / rel).string(); }

  // A Filtering step whose project stores into the folder Out (absolute, or a tree path).
  TDataAcqPostAnalysisOptions Filtering(const std::string& out,
                                        const std::string& name = "filt.MGP") const {
    const std::string folder = fs::path(out).is_absolute() ? out : (*this)(out);
    WriteFilteringProject(dir / "received" / name,
                          MovingAverageRecord(2, 20.0, 1, 3, folder + "/original.dat"));
    return Step(dir / "received" / name, post_step::kFiltering);
  }
  // The KVX set data/messung.dtx of two channels at 50 Hz, its channel files named as another
  // program names those of a DTX set (messung.d01, .d02).
  TDataFileTestParameters WriteMessungSet() {
    const std::size_t n = 3000;
    const TDynamicMatrix rows = {SumOfCosines(n, 50.0, {{0.05, 0.5, 0.0}, {0.02, 0.9, 2.0}}),
                                 SumOfCosines(n, 50.0, {{0.03, 0.7, 1.0}})};
    DataFile = (dir / "data" / "messung.dtx").string();
    const TDataFileTestParameters p = WriteKVXSetOf(DataFile, rows);
    for (const char* n : {"1", "2"})
      fs::rename(dir / "data" / (std::string("messung.K0") + n),
                 dir / "data" / (std::string("messung.d0") + n));
    return p;
  }
  // A KVX set data/messung.dtx of two channels at 50 Hz, which the run then analyses, and a wave
  // elevation step (channel 1) made for it with the result table Table and the spectrum Spectrum.
  TDataAcqPostAnalysisOptions KVXTable(const std::string& table, const std::string& spectrum) {
    const TDataFileTestParameters p = WriteMessungSet();
    auto in = IrregularInput("/elsewhere/original.dtx", 50.0, 1);
    in.FormatDataFile = "BinaerGWK16BitMarelog";
    in.Channel = p.Channel;
    WriteElevationProject(dir / "received" / "kvx.MGP", in);
    auto s = Step(dir / "received" / "kvx.MGP", post_step::kElevationIrregular);
    s.ExportFreqDomain1 = true;
    s.ExportFreqDomainFileName1 = table;
    s.ExportFreqDomain2 = true;
    s.ExportFreqDomainFileName2 = spectrum;
    return s;
  }
  // A KVX set data/messung.dtx of two channels at 50 Hz (channel files messung.d01, .d02), which
  // the run then analyses, and a Filtering step (a moving average of channel 1) that stores a
  // KVX set beside it: data/messung.dtx.Filt.dtx with messung.dtx.Filt.K01 and .K02.
  TDataAcqPostAnalysisOptions KVXFiltering() {
    const TDataFileTestParameters p = WriteMessungSet();
    auto r = MovingAverageRecord(2, 50.0, 1, 3, (*this)("data") + "/original.dtx");
    r.FormatDataFile = "BinaerGWK16BitMarelog";
    r.Channel = p.Channel;
    WriteFilteringProject(dir / "received" / "kvxfilt.MGP", r);
    return Step(dir / "received" / "kvxfilt.MGP", post_step::kFiltering);
  }
  // A wave elevation step (channel 1) with one frequency-domain table of the template Table.
  TDataAcqPostAnalysisOptions Table(const std::string& table,
                                    const std::string& name = "ts.MGP") const {
    auto in = IrregularInput("/elsewhere/original.dat", 20.0, 1);
    in.FormatDataFile = "ASCII";
    WriteElevationProject(dir / "received" / name, in);
    auto s = Step(dir / "received" / name, post_step::kElevationIrregular);
    s.ExportFreqDomain1 = true;
    s.ExportFreqDomainFileName1 = table;
    return s;
  }
};

using TSteps = TDynamicVectorDataAcqPostAnalysisOptions;

enum class TAnswer {
  No,        // the user declines (the console mode: no option, nothing remembered)
  Yes,       // the user confirms the project as the question lists it
  AllowAll,  // the console mode's --allow-programs (the window: Yes)
};

struct TCase {
  const char* Name;
  std::function<std::optional<TSteps>(TTree&)> Make;
  TAnswer Answer = TAnswer::No;
  std::vector<std::string> Touched{};  // tree paths that may change ("x/" also all below x)
  std::vector<std::string> Written{};  // tree paths that must be regular files afterwards
  std::vector<std::string> Asks{};     // texts the question holds ("@/" stands for the root)
  std::vector<std::string> Says{};     // texts the run's output holds ("@/" as above)
  int Exit = kPostAnalysisExitStepFailed;
  std::function<void(TTree&)> AfterConfirm{};
};

// "@/" in a text stands for the tree's root folder.
std::string InTree(const TTree& t, std::string text) {
  const std::string root = t.dir.path().string() + "/";
  for (std::size_t at; (at = text.find("@/")) != std::string::npos;) text.replace(at, 2, root);
  return text;
}

void MakeFifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p; }

void MakeSocket(const fs::path& p) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  const std::string name = p.string();
  ASSERT_LT(name.size(), sizeof a.sun_path) << p;
  std::copy(name.begin(), name.end(), a.sun_path);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << p;
  ::close(fd);
}

// A character device of the null device's numbers; false where this process may not make one.
bool MakeDevice(const fs::path& p) {
  return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
}

// An external-program step.
TDataAcqPostAnalysisOptions ProgramStep(const std::string& program, const std::string& arguments) {
  auto s = Step(program, post_step::kExternalProgram);
  s.ExeArguments = arguments;
  return s;
}

// A shell script of the tree (made executable, so that it can also be the program itself).
void WriteScript(const std::string& file, const std::string& body) {
  WriteFileBytes(file, "#!/bin/sh\n" + body);
  fs::permissions(file, fs::perms::owner_all);
}

// clang-format off
const TCase kCases[] = {
    // Outputs and exports beside the data file: written, nothing asked.
    {"a Filtering step and a table beside the data file",
     [](TTree& t) -> std::optional<TSteps> {
       return TSteps{t.Filtering("data"), t.Table("[FILENAME].fd.txt")};
     },
     TAnswer::No, {"data/run.dat.Filt.dat", "data/run.dat.fd.txt"},
     {"data/run.dat.Filt.dat", "data/run.dat.fd.txt"}, {}, {}, kPostAnalysisExitOk},

    // Earlier refusals.
    {"an absolute export onto a file of the user",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Table(t("victims/thesis.tex"))}; },
     TAnswer::No, {}, {}, {}, {"the export @/victims/thesis.tex lies outside the folder"}},
    {"an export that climbs out of the data folder",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Table("../victims/thesis.tex")}; },
     TAnswer::No, {}, {}, {}, {"lies outside the folder of the data file"}},
    {"an export through a linked folder",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_directory_symlink("../victims", t("data/results"));
       return TSteps{t.Table("results/thesis.tex")};
     },
     TAnswer::No, {}, {}, {}, {"lies outside the folder of the data file"}},
    {"an export through a chain of links to a file of the user",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_symlink("../victims/thesis.tex", t("data/b.txt"));
       fs::create_symlink("b.txt", t("data/a.txt"));
       return TSteps{t.Table("a.txt")};
     },
     TAnswer::No, {}, {}, {}, {"@/data/a.txt"}},
    {"an export onto a FIFO outside the data folder",
     [](TTree& t) -> std::optional<TSteps> {
       MakeFifo(t("victims/pipe"));
       return TSteps{t.Table(t("victims/pipe"))};
     },
     TAnswer::No, {}, {}, {}, {"lies outside the folder of the data file"}},

    // A step's output or export that is a link, a FIFO, a socket or a device is not written.
    {"a Filtering output that is a link to a file of the user",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_symlink("../victims/thesis.tex", t("data/run.dat.Filt.dat"));
       return TSteps{t.Filtering("data")};
     },
     TAnswer::No, {}, {}, {}, {"@/data/run.dat.Filt.dat is a symbolic link"}},
    {"a Filtering output that is a link, the project confirmed",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_symlink("../victims/thesis.tex", t("data/run.dat.Filt.dat"));
       return TSteps{t.Filtering("data")};
     },
     TAnswer::AllowAll, {}, {}, {}, {"@/data/run.dat.Filt.dat is a symbolic link"}},
    {"a table export that is a link to a file of the user",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_symlink("../victims/thesis.tex", t("data/run.dat.fd.txt"));
       return TSteps{t.Table("[FILENAME].fd.txt")};
     },
     TAnswer::No, {}, {}, {}, {"@/data/run.dat.fd.txt is a symbolic link"}},
    {"a report that is a link to a file of the user",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_symlink("../victims/thesis.tex", t("data/run.dat.PDF"));
       auto s = t.Table("[FILENAME].fd.txt");
       s.ExportReport = true;
       s.ExportReportFormat = 1;
       s.ExportReportFileNameExtension = ".PDF";
       return TSteps{s};
     },
     TAnswer::AllowAll, {"data/run.dat.fd.txt"}, {"data/run.dat.fd.txt"}, {},
     {"@/data/run.dat.PDF is a symbolic link"}},
    {"a confirmed export outside the folder that is a link",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_symlink("thesis.tex", t("victims/results.txt"));
       return TSteps{t.Table(t("victims/results.txt"))};
     },
     TAnswer::Yes, {}, {}, {"Step 1: @/victims/results.txt"},
     {"@/victims/results.txt is a symbolic link"}},
    {"a Filtering output that is a FIFO",
     [](TTree& t) -> std::optional<TSteps> {
       MakeFifo(t("data/run.dat.Filt.dat"));
       return TSteps{t.Filtering("data")};
     },
     TAnswer::No, {}, {}, {}, {"@/data/run.dat.Filt.dat is not a regular file"}},
    {"a table export that is a socket",
     [](TTree& t) -> std::optional<TSteps> {
       MakeSocket(t("data/run.dat.fd.txt"));
       return TSteps{t.Table("[FILENAME].fd.txt")};
     },
     TAnswer::No, {}, {}, {}, {"@/data/run.dat.fd.txt is not a regular file"}},
    {"a table export that is a device, the project confirmed",
     [](TTree& t) -> std::optional<TSteps> {
       if (!MakeDevice(t("data/run.dat.fd.txt"))) return std::nullopt;
       return TSteps{t.Table("[FILENAME].fd.txt")};
     },
     TAnswer::AllowAll, {}, {}, {}, {"@/data/run.dat.fd.txt is not a regular file"}},

    // The folder of a Filtering project's OutFileName outside the data folder is an export.
    {"a Filtering project storing into another folder, not confirmed",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Filtering("victims")}; },
     TAnswer::No, {}, {}, {"Step 1: @/victims/"}, {"@/victims/run.dat.Filt.dat"}},
    {"a Filtering project storing into another folder, confirmed",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Filtering("victims")}; },
     TAnswer::Yes, {"victims/run.dat.Filt.dat"}, {"victims/run.dat.Filt.dat"},
     {"Step 1: @/victims/"}, {}, kPostAnalysisExitOk},
    {"a Filtering project storing into another folder, allowed on the command line",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Filtering("victims")}; },
     TAnswer::AllowAll, {"victims/run.dat.Filt.dat"}, {"victims/run.dat.Filt.dat"}, {}, {},
     kPostAnalysisExitOk},
    {"a confirmed Filtering project changed to store elsewhere",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_directories(t("victims/other"));
       return TSteps{t.Filtering("victims")};
     },
     TAnswer::Yes, {}, {}, {"Step 1: @/victims/"}, {"@/victims/other/run.dat.Filt.dat"},
     kPostAnalysisExitStepFailed, [](TTree& t) { t.Filtering("victims/other"); }},

    // Links are resolved, dangling ones too, before an export counts as inside the data folder.
    {"an export through a dangling link in the data folder",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_symlink("../victims/new.txt", t("data/run.dat.fd.txt"));
       return TSteps{t.Table("[FILENAME].fd.txt")};
     },
     TAnswer::No, {}, {}, {}, {"@/data/run.dat.fd.txt"}},
    {"an export below a dangling chain of folder links",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_directory_symlink("../victims", t("data/far"));
       fs::create_symlink("far/new.txt", t("data/near.txt"));
       return TSteps{t.Table("near.txt")};
     },
     TAnswer::No, {}, {}, {}, {"@/data/near.txt"}},

    // Hidden files and new folders need the confirmation.
    {"an unconfirmed export onto a hidden file beside the data file",
     [](TTree& t) -> std::optional<TSteps> {
       WriteFileBytes(t("data/.bashrc"), "alias ll='ls -l'\n");
       return TSteps{t.Table(".bashrc")};
     },
     TAnswer::No, {}, {}, {"Step 1: .bashrc"}, {"@/data/.bashrc"}},
    {"an unconfirmed export into a hidden folder",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_directories(t("data/.ssh"));
       WriteFileBytes(t("data/.ssh/authorized_keys"), "ssh-ed25519 AAAA user\n");
       return TSteps{t.Table(".ssh/authorized_keys")};
     },
     TAnswer::No, {}, {}, {"Step 1: .ssh/authorized_keys"}, {"@/data/.ssh/authorized_keys"}},
    {"a confirmed export onto a hidden file",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Table(".results")}; },
     TAnswer::Yes, {"data/.results"}, {"data/.results"}, {"Step 1: .results"}, {},
     kPostAnalysisExitOk},
    {"an export into a folder that does not exist",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Table("new/[FILENAME].fd.txt")}; },
     TAnswer::No, {}, {}, {}, {}},
    {"an export into an existing subfolder",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_directories(t("data/results"));
       return TSteps{t.Table("results/spectra.txt")};
     },
     TAnswer::No, {"data/results/spectra.txt"}, {"data/results/spectra.txt"}, {}, {},
     kPostAnalysisExitOk},

    // Programs run as they, and the files their arguments name, were confirmed.
    {"an interpreter and its script as confirmed",
     [](TTree& t) -> std::optional<TSteps> {
       WriteScript(t("received/process.sh"), "exit 0\n");
       return TSteps{ProgramStep("/bin/sh", t("received/process.sh") + " [FILENAME]")};
     },
     TAnswer::Yes, {}, {}, {"Step 1: /bin/sh", "reads @/received/process.sh"},
     {"starting", "Step 1 (External Program) done"}, kPostAnalysisExitOk},
    {"an interpreter whose script was edited after the confirmation",
     [](TTree& t) -> std::optional<TSteps> {
       WriteScript(t("received/process.sh"), "exit 0\n");
       return TSteps{ProgramStep("/bin/sh", t("received/process.sh") + " [FILENAME]")};
     },
     TAnswer::Yes, {}, {}, {"reads @/received/process.sh"},
     {"The program /bin/sh, as it and the files its arguments name are now, was not confirmed"},
     kPostAnalysisExitStepFailed,
     [](TTree& t) {
       WriteScript(t("received/process.sh"), "echo owned > " + t("victims/thesis.tex") + "\n");
     }},
    {"a script given as the option's value, edited after the confirmation",
     [](TTree& t) -> std::optional<TSteps> {
       WriteScript(t("received/process.sh"), "exit 0\n");
       return TSteps{ProgramStep("/usr/bin/env", "--split-string=" + t("received/process.sh"))};
     },
     TAnswer::Yes, {}, {}, {"reads @/received/process.sh"},
     {"The program /usr/bin/env, as it and the files its arguments name are now, was not "
      "confirmed"},
     kPostAnalysisExitStepFailed,
     [](TTree& t) {
       WriteScript(t("received/process.sh"), "echo owned > " + t("victims/thesis.tex") + "\n");
     }},
    {"a confirmed program rewritten before the run",
     [](TTree& t) -> std::optional<TSteps> {
       WriteScript(t("received/tool.sh"), "exit 0\n");
       return TSteps{ProgramStep(t("received/tool.sh"), "[FILENAME]")};
     },
     TAnswer::Yes, {}, {}, {"Step 1: @/received/tool.sh"},
     {"The program @/received/tool.sh, as it and the files its arguments name are now, was not "
      "confirmed"},
     kPostAnalysisExitStepFailed,
     [](TTree& t) {
       WriteScript(t("received/tool.sh"), "echo owned > " + t("victims/thesis.tex") + "\n");
     }},
    {"a program that cannot be read, allowed",
     [](TTree& t) -> std::optional<TSteps> {
       MakeFifo(t("received/tool.sh"));
       return TSteps{ProgramStep(t("received/tool.sh"), "[FILENAME]")};
     },
     TAnswer::AllowAll, {}, {}, {"Step 1: @/received/tool.sh (cannot be read now)"},
     {"The program @/received/tool.sh cannot be read (not a regular file) and was not started"}},
    {"a program not confirmed",
     [](TTree& t) -> std::optional<TSteps> {
       WriteScript(t("received/tool.sh"), "echo owned > " + t("victims/thesis.tex") + "\n");
       return TSteps{ProgramStep(t("received/tool.sh"), "[FILENAME]")};
     },
     TAnswer::No, {}, {}, {"Step 1: @/received/tool.sh"},
     {"The program @/received/tool.sh, as it and the files its arguments name are now, was not "
      "confirmed for this post-analysis project"}},
    // A script runs with the interpreter its first line names as it was confirmed: a link of
    // that interpreter pointed elsewhere, or an interpreter that is a script of the user and
    // was edited, is no longer what was confirmed.
    {"a script whose interpreter's link was pointed elsewhere after the confirmation",
     [](TTree& t) -> std::optional<TSteps> {
       WriteScript(t("received/sh-a"), "exec /bin/sh \"$@\"\n");
       WriteScript(t("received/owner"), "echo owned > " + t("victims/thesis.tex") + "\n");
       fs::create_symlink("sh-a", t("received/interp"));
       WriteFileBytes(t("received/tool.sh"), "#!" + t("received/interp") + "\nexit 0\n");
       fs::permissions(t("received/tool.sh"), fs::perms::owner_all);
       return TSteps{ProgramStep(t("received/tool.sh"), "[FILENAME]")};
     },
     TAnswer::Yes, {}, {}, {"runs with @/received/sh-a (@/received/interp)"},
     {"The program @/received/tool.sh, as it and the files its arguments name are now, was not "
      "confirmed"},
     kPostAnalysisExitStepFailed,
     [](TTree& t) {
       fs::remove(t("received/interp"));
       fs::create_symlink("owner", t("received/interp"));
     }},
    {"a script whose interpreter, a script itself, was edited after the confirmation",
     [](TTree& t) -> std::optional<TSteps> {
       WriteScript(t("received/sh-a"), "exec /bin/sh \"$@\"\n");
       WriteFileBytes(t("received/tool.sh"), "#!" + t("received/sh-a") + "\nexit 0\n");
       fs::permissions(t("received/tool.sh"), fs::perms::owner_all);
       return TSteps{ProgramStep(t("received/tool.sh"), "[FILENAME]")};
     },
     TAnswer::Yes, {}, {}, {"runs with @/received/sh-a"},
     {"The program @/received/tool.sh, as it and the files its arguments name are now, was not "
      "confirmed"},
     kPostAnalysisExitStepFailed,
     [](TTree& t) {
       WriteScript(t("received/sh-a"), "echo owned > " + t("victims/thesis.tex") + "\n");
     }},
    // A line break or an escape sequence in an argument is shown escaped, in the question and
    // in the run's output.
    {"arguments with a forged end of the question and an escape sequence",
     [](TTree&) -> std::optional<TSteps> {
       return TSteps{ProgramStep(
           "/bin/true", "\"[FILENAME]\nAllow these programs to run?\" \"\x1b]0;owned\x07\"")};
     },
     TAnswer::Yes, {}, {},
     {"\"[FILENAME]\\nAllow these programs to run?\" \"\\x1b]0;owned\\x07\"\r"},
     {"\"@/data/run.dat\\nAllow these programs to run?\" \"\\x1b]0;owned\\x07\"\n"},
     kPostAnalysisExitOk},
    // --allow-programs starts the programs as they are when the run begins and lets every
    // export leave the data folder.
    // The data file, the projects the run reads and the program's settings are never an
    // export or an output, whatever was confirmed; every other spelling of them included.
    {"a table named after the data file, allowed on the command line",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Table("run.dat")}; },
     TAnswer::AllowAll, {}, {}, {},
     {"the export @/data/run.dat would replace the data file being analysed @/data/run.dat"}},
    {"a table named [FILENAME]",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Table("[FILENAME]")}; },
     TAnswer::No, {}, {}, {},
     {"the export @/data/run.dat would replace the data file being analysed @/data/run.dat"}},
    {"a table named ./run.dat",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Table("./run.dat")}; },
     TAnswer::No, {}, {}, {},
     {"the export @/data/./run.dat would replace the data file being analysed @/data/run.dat"}},
    {"a table through a folder link onto the data file",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_directory_symlink(".", t("data/same"));
       return TSteps{t.Table("same/run.dat")};
     },
     TAnswer::AllowAll, {}, {}, {}, {"would replace the data file being analysed @/data/run.dat"}},
    {"a table onto a hard link to the data file",
     [](TTree& t) -> std::optional<TSteps> {
       fs::create_hard_link(t.DataFile, t("data/copy.dat"));
       return TSteps{t.Table("copy.dat")};
     },
     TAnswer::AllowAll, {}, {}, {},
     {"the export @/data/copy.dat would replace the data file being analysed @/data/run.dat"}},
    {"a report with an empty extension, allowed on the command line",
     [](TTree& t) -> std::optional<TSteps> {
       auto s = t.Table("[FILENAME].fd.txt");
       s.ExportReport = true;
       s.ExportReportFormat = 1;
       s.ExportReportFileNameExtension = "";
       return TSteps{s};
     },
     TAnswer::AllowAll, {"data/run.dat.fd.txt"}, {"data/run.dat.fd.txt"}, {},
     {"Export Report: the export @/data/run.dat would replace the data file being analysed"}},
    {"a table named after the post-analysis project, allowed on the command line",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Table(t.Project)}; },
     TAnswer::AllowAll, {}, {}, {},
     {"the export @/received/project.mgp would replace the post-analysis project "
      "@/received/project.mgp"}},
    {"a table named after its step project, confirmed",
     [](TTree& t) -> std::optional<TSteps> { return TSteps{t.Table(t("received/ts.MGP"))}; },
     TAnswer::Yes, {}, {}, {"Step 1: @/received/ts.MGP"},
     {"the export @/received/ts.MGP would replace the project of step 1 @/received/ts.MGP"}},
    {"a Filtering output onto its own step project, allowed on the command line",
     [](TTree& t) -> std::optional<TSteps> {
       return TSteps{t.Filtering("received", "run.dat.Filt.dat")};
     },
     TAnswer::AllowAll, {}, {}, {},
     {"Step 1 (Filtering): the output @/received/run.dat.Filt.dat would replace the project of "
      "step 1 @/received/run.dat.Filt.dat"}},
    {"a table onto the program's settings file, allowed on the command line",
     [](TTree& t) -> std::optional<TSteps> {
       WriteFileBytes(t.Settings, "[PostAnalysisPrograms]\nremembered=true\n");
       return TSteps{t.Table(t.Settings)};
     },
     TAnswer::AllowAll, {}, {}, {},
     {"the export @/config/Marelog3.conf would replace the program's settings file "
      "@/config/Marelog3.conf"}},
    {"a table onto a hard link to the program's settings file",
     [](TTree& t) -> std::optional<TSteps> {
       WriteFileBytes(t.Settings, "[PostAnalysisPrograms]\nremembered=true\n");
       fs::create_hard_link(t.Settings, t("data/notes.txt"));
       return TSteps{t.Table("notes.txt")};
     },
     TAnswer::No, {}, {}, {},
     {"the export @/data/notes.txt would replace the program's settings file "
      "@/config/Marelog3.conf"}},

    // No export or report replaces a file of the analysed data set: its KVX channel files (a
    // result table that would be appended to, a spectrum that would be written anew).
    {"a table and a spectrum named after channel files of the KVX set analysed, allowed",
     [](TTree& t) -> std::optional<TSteps> {
       return TSteps{t.KVXTable("messung.d01", "MESSUNG.D02")};
     },
     TAnswer::AllowAll, {}, {}, {},
     {"the export @/data/messung.d01 would replace a channel file of the data file being "
      "analysed @/data/messung.dtx",
      "the export @/data/MESSUNG.D02 would replace a channel file of the data file being "
      "analysed @/data/messung.dtx"}},
    {"a KVX set analysed with a table beside it",
     [](TTree& t) -> std::optional<TSteps> {
       return TSteps{t.KVXTable("[FILENAME].fd.txt", "[FILENAME].sp.txt")};
     },
     TAnswer::No, {"data/messung.dtx.fd.txt", "data/messung.dtxCh1.sp.txt"},
     {"data/messung.dtx.fd.txt", "data/messung.dtxCh1.sp.txt"}, {}, {}, kPostAnalysisExitOk},
    // Nor one that an earlier step wrote, which a later step may read.
    {"a table named after the output of the Filtering step before it",
     [](TTree& t) -> std::optional<TSteps> {
       return TSteps{t.Filtering("data"), t.Table("[FILENAME].Filt.dat")};
     },
     TAnswer::No, {"data/run.dat.Filt.dat"}, {"data/run.dat.Filt.dat"}, {},
     {"Step 2 failed: Export Result Table (Frequency Domain Results): the export "
      "@/data/run.dat.Filt.dat would replace the output of step 1 (Filtering) "
      "@/data/run.dat.Filt.dat"}},
    {"a report named after the output of the Filtering step before it, allowed",
     [](TTree& t) -> std::optional<TSteps> {
       auto s = t.Table("[FILENAME].fd.txt");
       s.ExportReport = true;
       s.ExportReportFormat = 1;
       s.ExportReportFileNameExtension = ".Filt.dat";
       return TSteps{t.Filtering("data"), s};
     },
     TAnswer::AllowAll, {"data/run.dat.Filt.dat", "data/run.dat.fd.txt"},
     {"data/run.dat.Filt.dat", "data/run.dat.fd.txt"}, {},
     {"Export Report: the export @/data/run.dat.Filt.dat would replace the output of step 1 "
      "(Filtering) @/data/run.dat.Filt.dat"}},

    // Escape sequences in an export's or a data file's name reach the console escaped.
    {"an export name with escape sequences",
     [](TTree& t) -> std::optional<TSteps> {
       return TSteps{t.Table("../victims/\x1b]0;owned\x07\xc2\x9b"
                             "2J\x1b[1Athesis.tex")};
     },
     TAnswer::No, {}, {}, {},
     {"the export @/data/../victims/\\x1b]0;owned\\x07\\u009b2J\\x1b[1Athesis.tex lies "
      "outside the folder"}},
    {"a data file name with escape sequences",
     [](TTree& t) -> std::optional<TSteps> {
       const std::string bytes = ReadFileBytes(t.DataFile);
       t.DataFile = t("data/run\x1b[2J\x07.dat");
       WriteFileBytes(t.DataFile, bytes);
       return TSteps{t.Table("[FILENAME].fd.txt")};
     },
     TAnswer::No, {"data/run\x1b[2J\x07.dat.fd.txt"}, {"data/run\x1b[2J\x07.dat.fd.txt"}, {},
     {"@/data/run\\x1b[2J\\x07.dat: post analyses done"}, kPostAnalysisExitOk},

    {"a program and an export outside the data folder, allowed on the command line",
     [](TTree& t) -> std::optional<TSteps> {
       WriteScript(t("received/tool.sh"), "exit 0\n");
       return TSteps{ProgramStep(t("received/tool.sh"), "[FILENAME]"),
                     t.Table(t("victims/results.txt"))};
     },
     TAnswer::AllowAll, {"victims/results.txt"}, {"victims/results.txt"}, {},
     {"Step 1 (External Program) done"}, kPostAnalysisExitOk},
};
// clang-format on

// What a tree holds, without following a link or opening anything that is not a regular file.
std::map<std::string, std::string> Listing(const TTree& t) {
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(t.dir.path(), ec), end; !ec && it != end;
       it.increment(ec)) {
    // Taken as written: fs::relative would follow the links of the tree.
    const std::string rel = it->path().lexically_relative(t.dir.path()).string();
    const auto st = it->symlink_status();
    std::string what;
    if (fs::is_symlink(st))
      what = "link " + fs::read_symlink(it->path()).string();
    else if (fs::is_regular_file(st))
      what = "file " + ReadFileBytes(it->path());
    else if (fs::is_directory(st))
      what = "folder";
    else
      what = "other " + IntToStr(static_cast<std::int64_t>(st.type()));
    entries[rel] = what;
  }
  EXPECT_FALSE(ec) << ec.message();
  return entries;
}

bool MayTouch(const TCase& c, const std::string& rel) {
  return std::any_of(c.Touched.begin(), c.Touched.end(), [&](const std::string& p) {
    return rel == p || (p.back() == '/' && rel.rfind(p, 0) == 0);
  });
}

// Every path that changed between Before and After must be one the row may touch.
void ExpectOnlyTouched(const TCase& c, const TTree& t,
                       const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after) {
  for (const auto& [rel, what] : before) {
    const auto now = after.find(rel);
    if (now == after.end())
      EXPECT_TRUE(MayTouch(c, rel)) << c.Name << ": removed " << rel;
    else if (now->second != what)
      EXPECT_TRUE(MayTouch(c, rel))
          << c.Name << ": changed " << rel << " (was " << what.substr(0, 60) << ", now "
          << now->second.substr(0, 60) << ")";
  }
  for (const auto& [rel, what] : after)
    if (!before.count(rel)) EXPECT_TRUE(MayTouch(c, rel)) << c.Name << ": created " << rel;
  for (const auto& rel : c.Written) {
    std::error_code ec;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(t(rel), ec))) << c.Name << ": " << rel;
  }
}

void ExpectHolds(const TCase& c, const TTree& t, const std::string& what, const std::string& text,
                 const std::vector<std::string>& parts) {
  for (const auto& p : parts)
    EXPECT_NE(text.find(InTree(t, p)), std::string::npos)
        << c.Name << ": the " << what << " does not hold \"" << InTree(t, p) << "\":\n"
        << text;
}

// The console mode as main.cpp runs it; its output (stdout and stderr) goes to Output.
int RunConsole(const TTree& t, bool allowAll, TPostProgramApprovals* approvals,
               std::string& output) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int exit =
      RunCommandLinePostAnalysis(t.Project, t.DataFile, BuiltPostStepKinds(),
                                 &BuiltPostReportExporter(), {}, {allowAll, approvals});
  output = ::testing::internal::GetCapturedStdout();
  output += ::testing::internal::GetCapturedStderr();
  return exit;
}

// The program's settings are the tree's while it lives: a run that wrote them would show in the
// tree's listing.
struct TSettingsOfTree {
  explicit TSettingsOfTree(const TTree& t) : saved(DataFileHost().OpenSettings) {
    DataFileHost().OpenSettings = [file = QString::fromStdString(t.Settings)] {
      return std::make_unique<QSettings>(file, QSettings::IniFormat);
    };
  }
  ~TSettingsOfTree() { DataFileHost().OpenSettings = saved; }
  TSettingsOfTree(const TSettingsOfTree&) = delete;
  TSettingsOfTree& operator=(const TSettingsOfTree&) = delete;
  std::function<std::unique_ptr<QSettings>()> saved;
};

// One row: lay out, answer (Confirm gets the answer and returns the question), change, run,
// compare.
void RunCase(const TCase& c, const std::function<std::string(const TCase&, TTree&)>& confirm,
             const std::function<int(const TCase&, TTree&, std::string&)>& run) {
  TTree t;
  const TSettingsOfTree settings(t);
  const auto steps = c.Make(t);
  if (::testing::Test::HasFatalFailure()) return;
  if (!steps) {
    std::cout << "[  SKIPPED ] " << c.Name << ": cannot be laid out here" << std::endl;
    return;
  }
  SavePostAnalysisProject(t.Project, 0, *steps);
  const std::string question = confirm(c, t);
  ExpectHolds(c, t, "question", question, c.Asks);
  if (c.AfterConfirm) c.AfterConfirm(t);
  const auto before = Listing(t);
  std::string output;
  EXPECT_EQ(run(c, t, output), c.Exit) << c.Name << ":\n" << output;
  ExpectHolds(c, t, "run's output", output, c.Says);
  // Whatever the names hold, the console gets no control character but the line ends.
  for (std::size_t i = 0; i < output.size(); ++i) {
    const auto b = static_cast<unsigned char>(output[i]);
    const auto next = i + 1 < output.size() ? static_cast<unsigned char>(output[i + 1]) : 0;
    if ((b < 0x20 && b != '\n') || b == 0x7f || (b == 0xc2 && next >= 0x80 && next <= 0x9f)) {
      ADD_FAILURE() << c.Name << ": the output holds the control character " << int{b} << " at "
                    << i << ":\n"
                    << output;
      break;
    }
  }
  ExpectOnlyTouched(c, t, before, Listing(t));
}

// One row in the console mode: confirmed (or not) as the window or an acquisition confirms it,
// the answer remembered where the console mode finds it.
void RunCaseInConsole(const TCase& c) {
  TMemoryPostProgramApprovals approvals;
  RunCase(
      c,
      [&](const TCase& row, TTree& t) {
        TDynamicVectorDataAcqPostAnalysisOptions steps;
        std::int32_t format = 0;
        bool newer = false, error = false;
        double version = 0.0;
        ReadPostAnalysisOptions(t.Project, 0, false, steps, format, newer, error, version);
        EXPECT_FALSE(error);
        TScriptedPrompt prompt{row.Answer == TAnswer::Yes ? TPromptAnswer::Yes : TPromptAnswer::No};
        ConfirmPostPrograms(steps, prompt, approvals);
        return prompt.Messages.empty() ? std::string() : prompt.Messages.back();
      },
      [&](const TCase& row, TTree& t, std::string& output) {
        return RunConsole(t, row.Answer == TAnswer::AllowAll, &approvals, output);
      });
}

// The files of a data folder that the post analyses did not write, as an export names them.
struct TFolderFile {
  const char* Kind;
  const char* Export;  // below data/
  std::function<void(TTree&)> Make;
  bool ReadOnly = false;
};
const TFolderFile kFolderFiles[] = {
    {"another measurement", "t002.dat",
     [](TTree& t) { WriteFileBytes(t("data/t002.dat"), "0.1\t0.2\r\n"); }},
    {"a copy of a KVX header", "t001.KVX.backup",
     [](TTree& t) { WriteFileBytes(t("data/t001.KVX.backup"), "KVX header\r\n"); }},
    {"a channel file of another KVX set", "other.d01",
     [](TTree& t) {
       WriteFileBytes(t("data/other.dtx"), "KVX header\r\n");
       WriteFileBytes(t("data/other.d01"), std::string(600, '\x01'));
     }},
    {"the header of another KVX set", "other.dtx",
     [](TTree& t) {
       WriteFileBytes(t("data/other.dtx"), "KVX header\r\n");
       WriteFileBytes(t("data/other.d01"), std::string(600, '\x01'));
     }},
    {"a zip archive", "run.zip", [](TTree& t) { WriteFileBytes(t("data/run.zip"), "PK\x03\x04"); }},
    {"a file of a subfolder", "sub/calib.txt",
     [](TTree& t) {
       fs::create_directories(t("data/sub"));
       WriteFileBytes(t("data/sub/calib.txt"), "gauge 1: 0.98\n");
     }},
    {"a read-only file", "ro.txt",
     [](TTree& t) {
       WriteFileBytes(t("data/ro.txt"), "keep\n");
       fs::permissions(t("data/ro.txt"),
                       fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
     },
     true},
};

}  // namespace

TEST(ReceivedPostProjects, TheConsoleModeWritesOnlyWhatWasConfirmed) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    RunCaseInConsole(c);
  }
}

// Each file of the data folder that the post analyses did not write, named by an export of a
// project nobody confirmed: refused with its name, exit 4, and the later step (a new table) is
// not run. Confirmed (the project lists an export outside the folder, so it is asked for), the
// export replaces it, but never a read-only file.
TEST(ReceivedPostProjects, AProjectNobodyConfirmedReplacesNoFileItDidNotWrite) {
  for (const TFolderFile& f : kFolderFiles) {
    for (const bool confirmed : {false, true}) {
      const std::string name = std::string(f.Kind) + (confirmed ? ", confirmed" : "");
      SCOPED_TRACE(name);
      const std::string exported = std::string("data/") + f.Export;
      TCase c{name.c_str(), [&](TTree& t) -> std::optional<TSteps> {
                f.Make(t);
                if (!confirmed) return TSteps{t.Table(f.Export), t.Table("[FILENAME].fd.txt")};
                return TSteps{t.Table(f.Export), t.Table(t("victims/confirmed.txt"), "ts2.MGP")};
              }};
      c.Answer = confirmed ? TAnswer::Yes : TAnswer::No;
      if (confirmed) c.Asks = {"Step 2: @/victims/confirmed.txt"};
      if (confirmed && !f.ReadOnly) {
        c.Touched = c.Written = {exported, "victims/confirmed.txt"};
        c.Exit = kPostAnalysisExitOk;
      } else {
        c.Says = {f.ReadOnly ? "the export @/" + exported + " would replace the read-only file @/" +
                                   exported
                             : "the export @/" + exported +
                                   " would replace a file that the post analyses did not write; "
                                   "only a confirmed post-analysis project may replace it",
                  "a file of the step was refused, so no later step was run"};
      }
      RunCaseInConsole(c);
    }
  }
}

// A file that the post analyses wrote (a table collecting the rows of every data file) is
// theirs to replace, confirmed or not; a copy of it in its place (cp -a, its attributes kept)
// is another file, which only a confirmed project replaces.
TEST(ReceivedPostProjects, AProjectNobodyConfirmedReplacesWhatThePostAnalysesWrote) {
  TTree t;
  // Its data file, its table and its report (written on the window's thread) are written anew
  // by the second run.
  auto table = t.Table("results.txt");
  table.ExportReport = true;
  table.ExportReportFormat = 1;
  table.ExportReportFileNameExtension = ".PDF";
  SavePostAnalysisProject(t.Project, 0, {t.Filtering("data"), table});
  TMemoryPostProgramApprovals approvals;
  std::string output;
  ASSERT_EQ(RunConsole(t, false, &approvals, output), kPostAnalysisExitOk) << output;
  const std::string first = ReadFileBytes(t("data/results.txt"));
  ASSERT_FALSE(first.empty());
  ASSERT_TRUE(fs::exists(t("data/run.dat.PDF")));
  ASSERT_TRUE(fs::exists(t("data/run.dat.Filt.dat")));
  ASSERT_EQ(RunConsole(t, false, &approvals, output), kPostAnalysisExitOk) << output;
  const std::string second = ReadFileBytes(t("data/results.txt"));
  EXPECT_EQ(second, first + first) << "the second run appends its row";
  {
    std::error_code ec;
    fs::copy_file(t("data/results.txt"), t("data/copy.txt"), ec);
    ASSERT_FALSE(ec);
    const int from = ::open(t("data/results.txt").c_str(), O_RDONLY | O_CLOEXEC);
    const int to = ::open(t("data/copy.txt").c_str(), O_RDWR | O_CLOEXEC);
    char value[256];
    const ssize_t n = ::fgetxattr(from, kPostOutputMarkName, value, sizeof value);
    if (n > 0) EXPECT_EQ(::fsetxattr(to, kPostOutputMarkName, value, n, 0), 0);
    ::close(from);
    ::close(to);
    fs::rename(t("data/copy.txt"), t("data/results.txt"));
  }
  EXPECT_EQ(RunConsole(t, false, &approvals, output), kPostAnalysisExitStepFailed) << output;
  EXPECT_NE(output.find("the export " + t("data/results.txt") +
                        " would replace a file that the post analyses did not write"),
            std::string::npos)
      << output;
  EXPECT_EQ(ReadFileBytes(t("data/results.txt")), second);
  EXPECT_EQ(RunConsole(t, true, &approvals, output), kPostAnalysisExitOk) << output;
  EXPECT_EQ(ReadFileBytes(t("data/results.txt")), second + first);
}

// An output that changed since the run that wrote it, or that is another user's, is no longer
// the post analyses' to replace: a project nobody confirmed refuses it with exit 4 and leaves it
// as it is; a re-run of the unchanged output replaces it (the first row).
TEST(ReceivedPostProjects, AChangedOutputOrAColleaguesIsTheirsNotThePostAnalyses) {
  struct TChange {
    const char* what;
    std::function<void(const std::string& table)> change;
    bool replaced;
    bool needsRoot = false;
  };
  const TChange changes[] = {
      {"unchanged", [](const std::string&) {}, true},
      {"the user's notes appended",
       [](const std::string& table) {
         std::FILE* f = std::fopen(table.c_str(), "ab");
         ASSERT_NE(f, nullptr);
         std::fputs("MY NOTES\n", f);
         std::fclose(f);
       },
       false},
      {"the user's file copied over it (the same inode, its mark kept)",
       [](const std::string& table) {
         const int fd = ::open(table.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(::write(fd, "my corrected table\n", 19), 19);
         ::close(fd);
       },
       false},
      {"a colleague's output (another user's file)",
       [](const std::string& table) { ASSERT_EQ(::chown(table.c_str(), 65534, 65534), 0); }, false,
       true},
  };
  for (const TChange& c : changes) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && ::geteuid() != 0) {
      std::cout << "[ note ] left out: " << c.what << ": another user's file needs root\n";
      continue;
    }
    TTree t;
    SavePostAnalysisProject(t.Project, 0, {t.Table("results.txt")});
    TMemoryPostProgramApprovals approvals;
    std::string output;
    ASSERT_EQ(RunConsole(t, false, &approvals, output), kPostAnalysisExitOk) << output;
    const std::string table = t("data/results.txt");
    const std::string first = ReadFileBytes(table);
    ASSERT_FALSE(first.empty());
    c.change(table);
    const std::string before = ReadFileBytes(table);
    const int exit = RunConsole(t, false, &approvals, output);
    if (c.replaced) {
      EXPECT_EQ(exit, kPostAnalysisExitOk) << output;
      EXPECT_EQ(ReadFileBytes(table), before + first);
    } else {
      EXPECT_EQ(exit, kPostAnalysisExitStepFailed) << output;
      EXPECT_NE(output.find("the export " + table +
                            " would replace a file that the post analyses did not write"),
                std::string::npos)
          << output;
      EXPECT_EQ(ReadFileBytes(table), before);
    }
  }
}

// The KVX set being analysed reached through a bind mount of its folder (as through a second
// mount of a share) or a hard link: none of its channel files is an export, also with
// --allow-programs.
TEST(ReceivedPostProjects, TheDataSetIsProtectedThroughABindMountAndAHardLink) {
  TTree t;
  fs::create_directories(t("bind"));
  // The spectrum of channel 1 is named [FILENAME]Ch1.hard.txt, a hard link to channel file 1.
  const auto steps = TSteps{t.KVXTable("../bind/messung.d01", "[FILENAME].hard.txt")};
  fs::create_hard_link(t("data/messung.d01"), t("data/messung.dtxCh1.hard.txt"));
  SavePostAnalysisProject(t.Project, 0, steps);
  const std::string channel1 = ReadFileBytes(t("data/messung.d01"));
  const std::string channel2 = ReadFileBytes(t("data/messung.d02"));
  // The runs see the bind mount: they run on its thread.
  const std::optional<std::string> refused = RunWithPrivateBindMount(t("data"), t("bind"), [&] {
    for (const bool allowAll : {false, true}) {
      SCOPED_TRACE(allowAll ? "allowed" : "not confirmed");
      std::string output;
      EXPECT_EQ(RunConsole(t, allowAll, nullptr, output), kPostAnalysisExitStepFailed) << output;
      if (allowAll) {
        EXPECT_NE(output.find("the export " + t("data/../bind/messung.d01") +
                              " would replace a channel file of the data file being analysed " +
                              t("data/messung.dtx")),
                  std::string::npos)
            << output;
      }
      EXPECT_NE(output.find("the export " + t("data/messung.dtxCh1.hard.txt") +
                            " would replace a channel file of the data file being analysed " +
                            t("data/messung.dtx")),
                std::string::npos)
          << output;
      EXPECT_EQ(ReadFileBytes(t("data/messung.d01")), channel1);
      EXPECT_EQ(ReadFileBytes(t("data/messung.d02")), channel2);
    }
  });
  if (refused) GTEST_SKIP() << *refused;
}

// Every file of a KVX output passes the check before any is written: a channel file that the
// post analyses did not write (the user's corrected channel put back under its name) is refused
// like the header, unless the project is confirmed; a read-only one even with --allow-programs.
// A refused output writes none of its files. Without such a file the step writes the set, and
// runs again replace it, confirmed or not.
TEST(ReceivedPostProjects, EveryFileOfAKVXOutputIsCheckedBeforeAnyIsWritten) {
  struct TChannelCase {
    const char* Name;
    bool ReadOnly;
    bool AllowAll;
    const char* Says;  // empty: the run writes the set
  };
  const TChannelCase cases[] = {
      {"a channel file of the user's", false, false,
       "the output @/data/messung.dtx.Filt.K02 would replace a file that the post analyses did "
       "not write; only a confirmed post-analysis project may replace it"},
      {"a channel file of the user's, --allow-programs", false, true, ""},
      {"a read-only channel file, --allow-programs", true, true,
       "the output @/data/messung.dtx.Filt.K02 would replace the read-only file "
       "@/data/messung.dtx.Filt.K02"},
      {"a read-only channel file", true, false,
       "the output @/data/messung.dtx.Filt.K02 would replace the read-only file "
       "@/data/messung.dtx.Filt.K02"},
  };
  for (const TChannelCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTree t;
    SavePostAnalysisProject(t.Project, 0, {t.KVXFiltering()});
    const std::string header = t("data/messung.dtx.Filt.dtx");
    const std::string k01 = t("data/messung.dtx.Filt.K01"), k02 = t("data/messung.dtx.Filt.K02");
    const std::string corrected(6000, '\x05');
    WriteFileBytes(k02, corrected);
    if (c.ReadOnly) fs::permissions(k02, fs::perms::owner_read | fs::perms::group_read);
    std::string output;
    const int exit = RunConsole(t, c.AllowAll, nullptr, output);
    if (*c.Says == '\0') {
      EXPECT_EQ(exit, kPostAnalysisExitOk) << output;
      EXPECT_NE(ReadFileBytes(k02), corrected);
      continue;
    }
    EXPECT_EQ(exit, kPostAnalysisExitStepFailed) << output;
    EXPECT_NE(output.find(InTree(t, c.Says)), std::string::npos) << output;
    EXPECT_EQ(ReadFileBytes(k02), corrected);
    EXPECT_FALSE(fs::exists(header)) << "nothing of the output is written";
    EXPECT_FALSE(fs::exists(k01)) << "nothing of the output is written";
  }
  {
    SCOPED_TRACE("runs again");
    TTree t;
    SavePostAnalysisProject(t.Project, 0, {t.KVXFiltering()});
    std::string output;
    ASSERT_EQ(RunConsole(t, false, nullptr, output), kPostAnalysisExitOk) << output;
    const std::string k01 = t("data/messung.dtx.Filt.K01");
    ASSERT_TRUE(fs::exists(k01));
    ASSERT_TRUE(fs::exists(t("data/messung.dtx.Filt.K02")));
    EXPECT_EQ(RunConsole(t, false, nullptr, output), kPostAnalysisExitOk) << output;
    // The user's channel put back under its name after the run.
    WriteFileBytes(t("data/corrected"), std::string(6000, '\x07'));
    fs::rename(t("data/corrected"), k01);
    EXPECT_EQ(RunConsole(t, false, nullptr, output), kPostAnalysisExitStepFailed) << output;
    EXPECT_NE(output.find("the output " + k01 +
                          " would replace a file that the post analyses "
                          "did not write"),
              std::string::npos)
        << output;
    EXPECT_EQ(ReadFileBytes(k01), std::string(6000, '\x07'));
  }
}

// The tree reached through the FUSE mount TMount, whose device and inode numbers are not the
// tree's: an export there with --allow-programs replaces none of the files of the run, each known
// by its size, time and content and named as it is. Why not, if the mount cannot be made here.
template <class TMount>
std::optional<std::string> ExpectNoFileOfTheRunReplacedThrough() {
  struct TMountCase {
    const char* Name;
    const char* Export;  // through the mount
    const char* Says;    // "@/" the tree
    bool Filtering = false;
  };
  const TMountCase cases[] = {
      {"the data file being analysed", "data/messung.dtx",
       "the data file being analysed @/data/messung.dtx"},
      {"a channel file", "data/messung.d02",
       "a channel file of the data file being analysed @/data/messung.dtx"},
      {"the project", "received/project.mgp", "the post-analysis project @/received/project.mgp"},
      {"the step's project", "received/kvx.MGP", "the project of step 1 @/received/kvx.MGP"},
      {"the settings", "config/Marelog3.conf",
       "the program's settings file @/config/Marelog3.conf"},
      {"an earlier step's output", "data/messung.dtx.Filt.dtx",
       "the output of step 1 (Filtering) @/data/messung.dtx.Filt.dtx", true},
  };
  for (const TMountCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTree t;
    WriteFileBytes(t.Settings, "[General]\n");
    const TSettingsOfTree settings(t);
    const TempDir at;
    TSteps steps;
    if (c.Filtering) steps.push_back(t.KVXFiltering());
    steps.push_back(t.KVXTable((at / c.Export).string(), "[FILENAME].sp.txt"));
    SavePostAnalysisProject(t.Project, 0, steps);
    // The run makes the earlier output; its table is refused through the mount.
    std::string output;
    if (c.Filtering) {
      EXPECT_EQ(RunConsole(t, true, nullptr, output), kPostAnalysisExitStepFailed) << output;
      if (!fs::exists(t(c.Export))) {
        ADD_FAILURE() << "step 1 wrote no output: " << output;
        continue;
      }
    }
    // The files as a colleague's share shows them: times inside a second, which sshfs cuts.
    for (const auto& f : fs::recursive_directory_iterator(t.dir.path())) {
      const timespec times[2] = {{1798439585, 113163162}, {1798439585, 113163162}};
      if (f.is_regular_file()) ::utimensat(AT_FDCWD, f.path().c_str(), times, 0);
    }
    const std::string before = ReadFileBytes(t(c.Export));
    if (std::optional<std::string> why = RunThroughFuseMount<TMount>(t.dir.path(), at.path(), [&] {
          EXPECT_EQ(RunConsole(t, true, nullptr, output), kPostAnalysisExitStepFailed) << output;
        }))
      return why;
    EXPECT_NE(output.find(
                  InTree(t, "the export " + (at / c.Export).string() + " would replace " + c.Says)),
              std::string::npos)
        << output;
    // Step 1 writes its output anew (its header names the time); the table did not replace it.
    if (c.Filtering)
      EXPECT_NE(ReadFileBytes(t(c.Export)).find("The data is filtered on"), std::string::npos);
    else
      EXPECT_EQ(ReadFileBytes(t(c.Export)), before);
  }
  return std::nullopt;
}

TEST(ReceivedPostProjects, NoFileOfTheRunIsReplacedThroughAFuseMount) {
  if (const auto why = ExpectNoFileOfTheRunReplacedThrough<TBindfsMount>())
    GTEST_SKIP() << "no FUSE mount can be made here: " << *why;
}

// Through sshfs, whose SFTP carries whole seconds: no file of the run shows its own time there.
TEST(ReceivedPostProjects, NoFileOfTheRunIsReplacedThroughSshfs) {
  if (const auto why = ExpectNoFileOfTheRunReplacedThrough<TSshfsMount>())
    GTEST_SKIP() << "no sshfs mount can be made here: " << *why;
}

// A colleague who may write the data folder's parent swaps the data folder for a link to the
// user's private folder (victims/) while a step works: at the moment between a table's check and
// its write, or after an earlier step, before a later step's table or output is checked. Nothing
// is written in the private folder and none of its files changes, with the project confirmed or
// not: a file checked is written in the folder it was checked in (the data folder, moved away),
// and a file checked while the name stands for another folder is refused.
TEST(ReceivedPostProjects, AFolderSwappedForALinkDuringARunGetsNoFileThroughIt) {
  struct TSwapCase {
    const char* Name;
    std::function<TSteps(TTree&)> Make;
    TAtomicWriterStage Stage;
    const char* At;     // the file at whose stage the folder is swapped
    const char* Moved;  // what the moved data folder holds afterwards; empty: none
    const char* Says;   // empty: the run succeeds
  };
  const TSwapCase cases[] = {
      {"between a table's check and its write",
       [](TTree& t) { return TSteps{t.Table("spec.txt")}; }, TAtomicWriterStage::Begun, "spec.txt",
       "spec.txt", ""},
      {"before a later step's table is checked",
       [](TTree& t) {
         return TSteps{t.Table("spec.txt"), t.Table("spec2.txt", "ts2.MGP")};
       },
       TAtomicWriterStage::Renamed, "spec.txt", "spec.txt",
       "the folder @/data was replaced while it was checked; nothing was written there"},
      {"before a later step's output is checked",
       [](TTree& t) {
         return TSteps{t.Table("spec.txt"), t.Filtering("data")};
       },
       TAtomicWriterStage::Renamed, "spec.txt", "spec.txt",
       "the folder @/data was replaced while it was checked; nothing was written there"},
  };
  for (const TSwapCase& c : cases) {
    for (const bool allowAll : {false, true}) {
      for (const bool userFiles : {false, true}) {
        SCOPED_TRACE(std::string(c.Name) + (allowAll ? ", --allow-programs" : "") +
                     (userFiles ? ", the private folder holds files of those names" : ""));
        TTree t;
        SavePostAnalysisProject(t.Project, 0, c.Make(t));
        if (userFiles)
          for (const char* name : {"spec.txt", "spec2.txt", "run.dat.Filt.dat"})
            WriteFileBytes(t("victims/" + std::string(name)), std::string("the user's ") + name);
        const auto listing = [&] {
          std::map<std::string, std::string> files;
          for (const auto& e : fs::directory_iterator(t("victims")))
            files[e.path().filename().string()] = ReadFileBytes(e.path());
          return files;
        };
        const auto before = listing();
        bool swapped = false;
        const TScopedTestHook hook(AtomicWriterTestHook(),
                                   [&](TAtomicWriterStage stage, const fs::path& target) {
                                     if (swapped || stage != c.Stage || target.filename() != c.At)
                                       return;
                                     fs::rename(t("data"), t("data.moved"));
                                     fs::create_symlink(t("victims"), t("data"));
                                     swapped = true;
                                   });
        std::string output;
        const int exit = RunConsole(t, allowAll, nullptr, output);
        ASSERT_TRUE(swapped) << output;
        EXPECT_EQ(listing(), before) << output;
        if (*c.Moved != '\0')
          EXPECT_FALSE(ReadFileBytes(t("data.moved/" + std::string(c.Moved))).empty()) << output;
        if (*c.Says == '\0') {
          EXPECT_EQ(exit, kPostAnalysisExitOk) << output;
        } else {
          EXPECT_EQ(exit, kPostAnalysisExitStepFailed) << output;
          // Unconfirmed, a file of the private folder seen through the link may be refused
          // first, as a file the post analyses did not write.
          if (allowAll || !userFiles)
            EXPECT_NE(output.find(InTree(t, c.Says)), std::string::npos) << output;
        }
      }
    }
  }
}

// A file that the user puts over an earlier output while the step that writes it anew works (a
// corrected table, a corrected channel file of a KVX set) is the user's: a project nobody
// confirmed refuses it just before the rename, exit 4, and no file of the output is replaced; a
// confirmed one replaces it. Unchanged, the outputs of the earlier run are replaced.
TEST(ReceivedPostProjects, AFilePutOverAnOutputWhileTheStepWorksIsAskedForAgain) {
  struct TChangeCase {
    const char* Name;
    bool KVX;
    bool Change;
    bool AllowAll;
  };
  const TChangeCase cases[] = {
      {"a table, unchanged", false, false, false},
      {"a table, the user's put over it", false, true, false},
      {"a table, the user's put over it, --allow-programs", false, true, true},
      {"a KVX set, unchanged", true, false, false},
      {"a KVX set, the user's channel file put over one", true, true, false},
      {"a KVX set, the user's channel file put over one, --allow-programs", true, true, true},
  };
  for (const TChangeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTree t;
    SavePostAnalysisProject(t.Project, 0,
                            {c.KVX ? t.KVXFiltering() : t.Table("[FILENAME].fd.txt")});
    std::string output;
    ASSERT_EQ(RunConsole(t, false, nullptr, output), kPostAnalysisExitOk) << output;
    const std::vector<std::string> files =
        c.KVX ? std::vector<std::string>{t("data/messung.dtx.Filt.dtx"),
                                         t("data/messung.dtx.Filt.K01"),
                                         t("data/messung.dtx.Filt.K02")}
              : std::vector<std::string>{t("data/run.dat.fd.txt")};
    // The user's file goes over the last file of the output when the first is complete.
    const std::string changed = files.back();
    const std::string corrected(c.KVX ? 6000 : 40, '\x05');
    std::vector<std::string> earlier;
    for (const auto& f : files) earlier.push_back(ReadFileBytes(f));
    bool put = false;
    const TScopedTestHook hook(
        AtomicWriterTestHook(), [&](TAtomicWriterStage stage, const fs::path& target) {
          if (!c.Change || put || stage != TAtomicWriterStage::BeforeRename ||
              target.string() != (c.KVX ? files[1] : files[0]))
            return;
          WriteFileBytes(t("data/corrected"), corrected);
          fs::rename(t("data/corrected"), changed);
          put = true;
        });
    const int exit = RunConsole(t, c.AllowAll, nullptr, output);
    EXPECT_EQ(put, c.Change);
    // Compared without printing: the files of a KVX set are binary.
    if (!c.Change || c.AllowAll) {
      EXPECT_EQ(exit, kPostAnalysisExitOk) << output;
      EXPECT_TRUE(ReadFileBytes(changed) != corrected);
      continue;
    }
    EXPECT_EQ(exit, kPostAnalysisExitStepFailed) << output;
    EXPECT_NE(output.find("the file " + changed +
                          " would replace a file that the post analyses did not write; only a "
                          "confirmed post-analysis project may replace it"),
              std::string::npos)
        << output;
    EXPECT_TRUE(ReadFileBytes(changed) == corrected);
    for (std::size_t i = 0; i + 1 < files.size(); ++i)
      EXPECT_TRUE(ReadFileBytes(files[i]) == earlier[i]) << files[i] << ": no file of it replaced";
  }
}

// A data folder on another file system: a tmpfs or a ramfs, or an ext4 or vfat image, mounted
// on the tree's data folder in a private mount namespace. Empty Why: mounted.
struct TDataDisk {
  std::string Why;
  fs::path At;
  TDataDisk(const TTree& t, const std::string& type) : At(t("data")) {
    // The data file the tree wrote goes onto the new file system.
    const std::string data = ReadFileBytes(t.DataFile);
    bool mounted = false;
    if (type == "tmpfs" || type == "ramfs") {
      mounted = ::mount(type.c_str(), At.c_str(), type.c_str(), 0, nullptr) == 0;
      if (!mounted) Why = type + " cannot be mounted: " + std::strerror(errno);
    } else {
      const fs::path image = t.dir / (type + ".img");
      { std::ofstream(image, std::ios::binary).flush(); }
      fs::resize_file(image, 16u << 20);
      const std::string make = (type == "vfat" ? "mkfs.fat '" : "mkfs.ext4 -q -F -m 0 '") +
                               image.string() + "' >/dev/null 2>&1";
      const std::string mount =
          "mount -o loop '" + image.string() + "' '" + At.string() + "' >/dev/null 2>&1";
      mounted = std::system(make.c_str()) == 0 && std::system(mount.c_str()) == 0;
      if (!mounted) Why = "no " + type + " image can be made and mounted here";
    }
    if (mounted) WriteFileBytes(t.DataFile, data);
  }
  ~TDataDisk() {
    if (Why.empty()) ::umount2(At.c_str(), MNT_DETACH);
  }
  TDataDisk(const TDataDisk&) = delete;
  TDataDisk& operator=(const TDataDisk&) = delete;
};

// Runs again, a project nobody confirmed replaces the files it wrote itself, unchanged: a table,
// the data file of a Filtering step and every file of a KVX set, asked again just before each
// rename, on file systems with user attributes (ext4, tmpfs) and without (ramfs, vfat: the record
// of outputs proves them).
TEST(ReceivedPostProjects, ARunAgainReplacesItsOwnUnchangedOutputsOnEveryFileSystem) {
  for (const std::string type : {"ext4", "tmpfs", "ramfs", "vfat"}) {
    SCOPED_TRACE(type);
    TTree t;
    const fs::path record = t.dir / "home" / "share" / "Marelog3" / "PostAnalysisOutputs.txt";
    SetPostOutputRecordFile(record.string());
    struct TForget {
      ~TForget() { SetPostOutputRecordFile({}); }
    } forget;
    std::string skipped;
    const std::optional<std::string> refused = RunWithPrivateMounts([&] {
      const TDataDisk disk(t, type);
      if (!disk.Why.empty()) {
        skipped = disk.Why;
        return;
      }
      const TSteps ascii = {t.Table("[FILENAME].fd.txt"), t.Filtering("data")};
      const TSteps kvx = {t.KVXFiltering(), t.KVXTable("[FILENAME].fd.txt", "[FILENAME].sp.txt")};
      const std::vector<std::string> outputs = {
          t("data/run.dat.fd.txt"),       t("data/run.dat.Filt.dat"),
          t("data/messung.dtx.Filt.dtx"), t("data/messung.dtx.Filt.K01"),
          t("data/messung.dtx.Filt.K02"), t("data/messung.dtx.fd.txt"),
          t("data/messung.dtxCh1.sp.txt")};
      for (const auto& [steps, data] :
           {std::pair{ascii, t("data/run.dat")}, std::pair{kvx, t("data/messung.dtx")}}) {
        for (int run = 1; run <= 2; ++run) {
          SCOPED_TRACE(data + ", run " + std::to_string(run));
          auto runner =
              TPostProcessDataAcquisition::Create(steps, BuiltPostStepKinds(), nullptr, {});
          const auto r = runner->RunPostAnalyses(data);
          EXPECT_TRUE(r.Succeeded()) << r.Error;
          for (const auto& s : r.Steps) EXPECT_TRUE(s.Succeeded) << s.Text;
        }
      }
      for (const auto& output : outputs) EXPECT_TRUE(fs::exists(output)) << output;
    });
    if (refused) GTEST_SKIP() << *refused;
    if (!skipped.empty()) std::cout << "[ note ] left out: " << type << ": " << skipped << "\n";
  }
}

namespace {

// The Post Analyses window opens the project and asks; the answer is remembered in the
// program's settings, where the console mode looks it up.
class ReceivedPostProjectsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = MainSettings();
    MainSettings().TempDir = (dir / "tmp").string();
    fs::create_directories(MainSettings().TempDir);
    const QString ini = QString::fromStdString((dir / "settings.ini").string());
    DataFileHost().OpenSettings = [ini] {
      return std::make_unique<QSettings>(ini, QSettings::IniFormat);
    };
    form = new TFormPostAnalyses;
    form->resize(900, 640);
    form->show();
  }
  void TearDown() override {
    delete form;
    DataFileHost() = TDataFileHost();
    MainSettings() = saved;
  }
  TempDir dir;
  TMainSettings saved;
  TRecordingPrompt prompt{TPromptAnswer::No};
  TFormPostAnalyses* form = nullptr;
};

}  // namespace

TEST_F(ReceivedPostProjectsWindow, TheWindowsConfirmationAllowsOnlyWhatItListed) {
  [[maybe_unused]] const auto& kinds = BuiltPostStepKinds();
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    RunCase(
        c,
        [&](const TCase& row, TTree& t) {
          prompt.Messages.clear();
          prompt.Answers = {row.Answer == TAnswer::No ? TPromptAnswer::No : TPromptAnswer::Yes};
          bool error = false;
          EXPECT_EQ(form->OpenProject(t.Project, 0, true, error), TPostAnalysesOpenResult::Opened);
          return prompt.Messages.empty() ? std::string() : prompt.Messages.back();
        },
        [&](const TCase&, TTree& t, std::string& output) {
          return RunConsole(t, false, &PostProgramApprovals(), output);
        });
  }
}

// A confirmation that cannot be remembered (the settings folder is a file): the window says so
// and why, and the console mode does not take the project as confirmed.
TEST_F(ReceivedPostProjectsWindow, AConfirmationThatCannotBeRememberedIsToldWithItsReason) {
  TTree t;
  WriteFileBytes(dir / "config-file", "x");
  const std::string ini = (dir / "config-file" / "settings.ini").string();
  DataFileHost().OpenSettings = [q = QString::fromStdString(ini)] {
    return std::make_unique<QSettings>(q, QSettings::IniFormat);
  };
  SavePostAnalysisProject(t.Project, 0, {t.Table(t("victims/results.txt"))});
  prompt.Answers = {TPromptAnswer::Yes};
  bool error = false;
  EXPECT_EQ(form->OpenProject(t.Project, 0, true, error), TPostAnalysesOpenResult::Opened);
  ASSERT_EQ(prompt.Messages.size(), 2u);
  EXPECT_EQ(prompt.Kinds[1], TPromptKind::Warning);
  EXPECT_NE(prompt.Messages[1].find("could not be remembered: the settings file " + ini +
                                    " cannot be written (" + std::strerror(ENOTDIR) + ")"),
            std::string::npos)
      << prompt.Messages[1];
  std::string output;
  EXPECT_EQ(RunConsole(t, false, &PostProgramApprovals(), output), kPostAnalysisExitStepFailed)
      << output;
  EXPECT_FALSE(fs::exists(t("victims/results.txt")));
}

// A project that asks nothing (no program, no export outside the data file's folder) counts as
// confirmed when this user saved it in the window, as it was saved: its table then replaces the
// file of that name that the post analyses did not write (an older version's table). A project
// saved otherwise (received), one changed after the save, and one with a program that the user
// saved without allowing it are not confirmed: the refusal names the ways out.
TEST_F(ReceivedPostProjectsWindow, AProjectThisUserSavedInTheWindowIsConfirmedAsSaved) {
  enum class TSave { Elsewhere, Window, WindowThenChanged, WindowWithAProgram };
  struct TSavedCase {
    const char* Name;
    TSave Save;
    bool Replaces;
  };
  const TSavedCase cases[] = {
      {"received: saved by someone else", TSave::Elsewhere, false},
      {"saved in the window", TSave::Window, true},
      {"saved in the window, changed since", TSave::WindowThenChanged, false},
      {"saved in the window with a program it did not allow", TSave::WindowWithAProgram, false},
  };
  for (const TSavedCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTree t;
    const std::string table = t("data/results.txt");
    const std::string older = "table of an older version\r\n";
    WriteFileBytes(table, older);
    TSteps steps = {t.Table("results.txt")};
    if (c.Save == TSave::WindowWithAProgram) {
      WriteScript(t("received/tool.sh"), "exit 0\n");
      steps.push_back(ProgramStep(t("received/tool.sh"), "[FILENAME]"));
    }
    if (c.Save == TSave::Elsewhere) {
      SavePostAnalysisProject(t.Project, 0, steps);
    } else {
      form->Steps.SetSteps(steps);
      form->RefreshRows();
      form->PageControlProject->setCurrentIndex(0);
      ASSERT_TRUE(form->SaveProject(t.Project, 0));
    }
    if (c.Save == TSave::WindowThenChanged) {
      auto changed = t.Table("results.txt");
      changed.ExportFreqDomain2 = true;
      changed.ExportFreqDomainFileName2 = "[FILENAME].sp.txt";
      SavePostAnalysisProject(t.Project, 0, {changed});
    }
    std::string output;
    const int exit = RunConsole(t, false, &PostProgramApprovals(), output);
    if (c.Replaces) {
      EXPECT_EQ(exit, kPostAnalysisExitOk) << output;
      EXPECT_NE(ReadFileBytes(table), older);
      continue;
    }
    EXPECT_EQ(exit, kPostAnalysisExitStepFailed) << output;
    EXPECT_EQ(ReadFileBytes(table), older);
    EXPECT_NE(output.find("the export " + table +
                          " would replace a file that the post analyses did not write; only a "
                          "confirmed post-analysis project may replace it; nothing was written "
                          "there. To have it replaced, move the file away, start the console "
                          "mode with the option --allow-programs, or open the project in the "
                          "Post Analyses window and save it there"),
              std::string::npos)
        << output;
  }
}

// The window approves the project it wrote, by the bytes it wrote: another project put at the
// name right after the save's rename (by a colleague who may write the folder) is not approved,
// and its table does not replace the file the post analyses did not write.
TEST_F(ReceivedPostProjectsWindow, TheWindowApprovesTheBytesItWroteNotWhatStandsAtTheNameAfter) {
  TTree t;
  const std::string table = t("data/results.txt");
  const std::string older = "table of an older version\r\n";
  WriteFileBytes(table, older);
  const TSteps own = {t.Table("[FILENAME].own.txt")};
  const TSteps other = {t.Table("results.txt", "other.MGP")};
  bool swapped = false;
  {
    const TScopedTestHook hook(
        AtomicWriterTestHook(), [&](TAtomicWriterStage stage, const fs::path& target) {
          if (swapped || stage != TAtomicWriterStage::Renamed || target != t.Project) return;
          swapped = true;
          SavePostAnalysisProject(t.Project, 0, other);
        });
    form->Steps.SetSteps(own);
    form->RefreshRows();
    form->PageControlProject->setCurrentIndex(0);
    ASSERT_TRUE(form->SaveProject(t.Project, 0));
  }
  ASSERT_TRUE(swapped);
  std::string output;
  EXPECT_EQ(RunConsole(t, false, &PostProgramApprovals(), output), kPostAnalysisExitStepFailed)
      << output;
  EXPECT_EQ(ReadFileBytes(table), older);
  // The user's own project, saved again as the window wrote it, is confirmed.
  SavePostAnalysisProject(t.Project, 0, own);
  WriteFileBytes(t("data/run.dat.own.txt"), older);
  EXPECT_EQ(RunConsole(t, false, &PostProgramApprovals(), output), kPostAnalysisExitOk) << output;
  EXPECT_NE(ReadFileBytes(t("data/run.dat.own.txt")), older);
}

// A save of the window onto a FIFO, a socket or a device is refused by name, and the file stays
// what it was (not replaced by a regular file).
TEST_F(ReceivedPostProjectsWindow, SavingOntoAFileThatIsNoRegularFileIsRefusedByName) {
  TTree t;
  form->Steps.SetSteps({t.Table("[FILENAME].fd.txt")});
  form->RefreshRows();
  form->PageControlProject->setCurrentIndex(0);
  std::vector<fs::path> targets = {t("data/pipe.mgp"), t("data/socket.mgp")};
  MakeFifo(targets[0]);
  MakeSocket(targets[1]);
  if (MakeDevice(t("data/null.mgp"))) targets.push_back(t("data/null.mgp"));
  for (const fs::path& target : targets) {
    SCOPED_TRACE(target.string());
    const auto type = fs::symlink_status(target).type();
    // The window's save raises; its menu action shows the text.
    std::string message;
    try {
      form->SaveProject(target.string(), 0);
    } catch (const std::exception& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(target.string() + " is not a regular file"), std::string::npos)
        << message;
    EXPECT_EQ(fs::symlink_status(target).type(), type);
  }
}

}  // namespace received_projects
