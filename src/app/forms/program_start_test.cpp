// The program itself, started as a user starts it (no arguments, offscreen, an empty home): the
// splash, the main window and its services come up, the main window paints enabled and the
// program ends cleanly, the pending update check included.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <filesystem>

#include "testing/test_support.h"

#ifdef MARELOG3_PROGRAM
namespace {
using marelog::testing::TempDir;

TEST(ProgramStart, TheMainWindowComesUpAndThePaintEndsTheProgramCleanly) {
  TempDir dir;
  for (const char* sub : {"home", "config", "runtime"})
    std::filesystem::create_directories(dir / sub);
  std::filesystem::permissions(dir / "runtime", std::filesystem::perms::owner_all);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", QString::fromStdString((dir / "home").string()));
  env.insert("XDG_CONFIG_HOME", QString::fromStdString((dir / "config").string()));
  env.insert("XDG_RUNTIME_DIR", QString::fromStdString((dir / "runtime").string()));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("MARELOG3_EXIT_WHEN_SHOWN", "1");
  QProcess program;
  program.setProcessEnvironment(env);
  program.start(MARELOG3_PROGRAM, {});
  ASSERT_TRUE(program.waitForStarted(60000));
  ASSERT_TRUE(program.waitForFinished(240000)) << "the program did not end";
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_TRUE(program.readAllStandardOutput().startsWith("painted "));
}

}  // namespace
#endif
