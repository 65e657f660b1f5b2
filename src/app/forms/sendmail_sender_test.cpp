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

std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A mail program that records its arguments (one a line) and the message it reads.
fs::path FakeSendmail(const fs::path& dir, int exitCode) {
  const fs::path program = dir / "sendmail";
  std::ofstream(program) << "#!/bin/sh\n"
                         << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                         << (dir / "args").string() << "'\ncat > '" << (dir / "message").string()
                         << "'\nexit " << exitCode << "\n";
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

TEST(SendmailEMailSender, RunsTheProgramWithTheAddressAsItsOnlyArgument) {
  marelog::testing::TempDir dir;
  TSendmailEMailSender sender(FakeSendmail(dir.path(), 0).string(), "daq@example.org");
  bool error = true;
  sender.SendEMail("lab@example.org", "Marelog (1 new errors)", {"a; rm -rf x", "$(reboot)"},
                   error);
  EXPECT_FALSE(error) << sender.LastError();
  EXPECT_EQ(Read(dir / "args"), "-i\n-f\ndaq@example.org\nlab@example.org\n");
  EXPECT_EQ(Read(dir / "message"),
            ComposeEMailMessage("lab@example.org", "daq@example.org", "Marelog (1 new errors)",
                                {"a; rm -rf x", "$(reboot)"}));
}

TEST(SendmailEMailSender, FailuresSetErrorAndUnsafeAddressesNeverRunTheProgram) {
  marelog::testing::TempDir dir;
  struct Case {
    const char* name;
    std::string program, to, from;
  };
  const std::vector<Case> cases = {
      {"option as recipient", FakeSendmail(dir.path(), 0).string(), "-bd@example.org", ""},
      {"two recipients", FakeSendmail(dir.path(), 0).string(), "a@example.org b@example.org", ""},
      {"bad sender", FakeSendmail(dir.path(), 0).string(), "a@example.org", "-oi"},
      {"program fails", FakeSendmail(dir.path(), 75).string(), "a@example.org", ""},
      {"no program", (dir / "missing").string(), "a@example.org", ""},
  };
  for (const auto& c : cases) {
    fs::remove(dir / "args");
    TSendmailEMailSender sender(c.program, c.from);
    bool error = false;
    sender.SendEMail(c.to, "s", {"b"}, error);
    EXPECT_TRUE(error) << c.name;
    EXPECT_FALSE(sender.LastError().empty()) << c.name;
    if (std::string(c.name) != "program fails") {
      EXPECT_FALSE(fs::exists(dir / "args")) << c.name << ": the program ran";
    }
  }
}

TEST(AcquisitionSounds, WaveFilesOfTheProgramAreFoundAndPlayingNeverFails) {
  TQtAcquisitionSounds sounds(QString::fromUtf8(MARELOG_SOUNDS_SOURCE_DIR));
  for (bool ok : {true, false}) {
    const fs::path file = sounds.WaveFile(ok).toStdString();
    ASSERT_TRUE(fs::exists(file)) << file;
    const std::string bytes = Read(file);
    ASSERT_GT(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 4), "WAVE");
    // Whatever audio output the machine has (offscreen: none), no option throws or blocks.
    for (int option : {0, 1, 2}) sounds.PlayFinishSound(ok, option);
  }
  TQtAcquisitionSounds nowhere(QStringLiteral("/no/such/folder"));
  nowhere.PlayFinishSound(true, 2);
}

}  // namespace
