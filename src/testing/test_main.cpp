#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QStandardPaths>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

// CTest runs several tests per process: a test that ends the process early (exit(0) from the
// code under test) would otherwise report every test after it as passed.
std::atomic<bool> gAllTestsRan{false};

void FailOnEarlyExit() {
  if (gAllTestsRan.load()) return;
  std::fputs("\nThe test program exited before all its tests ran (exit called during a test).\n",
             stderr);
  std::fflush(stderr);
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings and data folders of tests never touch the user's own.
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Marelog3Tests");
  QApplication::setApplicationName("Marelog3Tests");
  ::testing::InitGoogleTest(&argc, argv);
  std::atexit(FailOnEarlyExit);
  const int result = RUN_ALL_TESTS();
  gAllTestsRan = true;
  return result;
}
