/*
 * Checks the mail sender against a shell script that takes the place of sendmail, and the finish
 * sounds against their real wave files. The script leaves its arguments and input in files beside
 * it, so a test can compare what arrived, or see from a missing file that nothing ran. The sound
 * test shares only the Read helper with the mail tests.
 */
#include "app/forms/sendmail_sender.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/forms/acquisition_sounds.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so whether one exists has to be tested
// separately.
std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A mail program that records its arguments (one a line) and the message it reads; one that
// fails says why on its standard error, over two lines.
fs::path FakeSendmail(const fs::path& dir, int exitCode) {
  const fs::path program = dir / "sendmail";
  // The temporary stream closes the script at the end of this statement; a file still open for
  // writing could not be executed. In the script, cat reads to the end of input, so it finishes
  // only once the sender closes its channel. The word "chatter" goes to standard output, which
  // must not turn up in a failure's reason.
  std::ofstream(program) << "#!/bin/sh\n"
                         << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                         << (dir / "args").string() << "'\ncat > '" << (dir / "message").string()
                         << "'\necho chatter\n"
                         << (exitCode != 0 ? "echo 'sendmail: cannot connect to' >&2\n"
                                             "echo '  mail.example.org' >&2\n"
                                           : "")
                         << "exit " << exitCode << "\n";
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

TEST(SendmailEMailSender, RunsTheProgramWithTheAddressAsItsOnlyArgument) {
  marelog::testing::TempDir dir;
  TSendmailEMailSender sender(FakeSendmail(dir.path(), 0).string(), "daq@example.org");
  // Starts as true, so the test also shows that a success clears the flag.
  bool error = true;
  // The body lines look like shell commands and must arrive as plain text.
  sender.SendEMail("lab@example.org", "Marelog (1 new errors)", {"a; rm -rf x", "$(reboot)"},
                   error);
  EXPECT_FALSE(error) << sender.LastError();
  EXPECT_EQ(Read(dir / "args"), "-i\n-f\ndaq@example.org\nlab@example.org\n");
  // The expected text comes from the same composing function, so this checks the delivery and not
  // the message format.
  EXPECT_EQ(Read(dir / "message"),
            ComposeEMailMessage("lab@example.org", "daq@example.org", "Marelog (1 new errors)",
                                {"a; rm -rf x", "$(reboot)"}));
}

// Each failure sets Error and tells why: the address refused, the program missing, or its exit
// code with what it wrote to its standard error (on one line).
TEST(SendmailEMailSender, FailuresSetErrorAndSayWhyAndUnsafeAddressesNeverRunTheProgram) {
  marelog::testing::TempDir dir;
  // The failing script has its own folder, so it records its arguments there and not in the "args"
  // file the loop looks for.
  fs::create_directories(dir / "failing");
  const std::string fails = FakeSendmail(dir / "failing", 75).string();
  const std::string works = FakeSendmail(dir.path(), 0).string();
  struct Case {
    const char* name;
    std::string program, to, from, why;
  };
  // In "program fails" the script writes two lines, the second indented by two spaces. The line
  // break and the indent shrink to one space, which gives "cannot connect to mail.example.org".
  const std::vector<Case> cases = {
      {"option as recipient", works, "-bd@example.org", "",
       "Not a valid e-mail address: -bd@example.org"},
      {"two recipients", works, "a@example.org b@example.org", "",
       "Not a valid e-mail address: a@example.org b@example.org"},
      {"bad sender", works, "a@example.org", "-oi", "Not a valid sender address: -oi"},
      {"program fails", fails, "a@example.org", "",
       "The mail program " + fails +
           " failed (exit code 75): sendmail: cannot connect to mail.example.org"},
      {"no program", (dir / "missing").string(), "a@example.org", "",
       "The mail program " + (dir / "missing").string() + " could not be started: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the record, so that finding it afterwards can only mean this case ran the program.
    fs::remove(dir / "args");
    TSendmailEMailSender sender(c.program, c.from);
    bool error = false;
    sender.SendEMail(c.to, "s", {"b"}, error);
    EXPECT_TRUE(error);
    // Only the beginning is compared, because the "no program" reason goes on with the system's
    // own error text; the next check asks that this text is there.
    EXPECT_EQ(sender.LastError().substr(0, c.why.size()), c.why);
    if (std::string(c.name) == "no program") EXPECT_GT(sender.LastError().size(), c.why.size());
    // This sends a second time; the returned reason and the stored one must agree.
    EXPECT_EQ(sender.SendEMailTellingWhy(c.to, "s", {"b"}), sender.LastError());
    if (std::string(c.name) != "program fails") {
      EXPECT_FALSE(fs::exists(dir / "args")) << "the program ran";
    }
  }
  // The same script accepts a plain address, so the refusals above were due to the addresses and
  // not to the script.
  TSendmailEMailSender sender(works);
  EXPECT_EQ(sender.SendEMailTellingWhy("a@example.org", "s", {"b"}), "");
}

TEST(AcquisitionSounds, WaveFilesOfTheProgramAreFoundAndPlayingNeverFails) {
  TQtAcquisitionSounds sounds(QString::fromUtf8(MARELOG_SOUNDS_SOURCE_DIR));
  for (bool ok : {true, false}) {
    const fs::path file = sounds.WaveFile(ok).toStdString();
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string bytes = Read(file);
    // A plain wave header takes 44 bytes, so a longer file holds more than the header. "RIFF"
    // fills bytes 0 to 3 and "WAVE" bytes 8 to 11, with the size field between them.
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    // Whatever audio output the machine has (offscreen: none), no option throws or blocks.
    for (int option : {0, 1, 2}) sounds.PlayFinishSound(ok, option);
  }
  // There is no expectation here: the test passes if a missing folder raises no exception.
  TQtAcquisitionSounds nowhere(QStringLiteral("/no/such/folder"));
  nowhere.PlayFinishSound(true, 2);
}

}  // namespace
