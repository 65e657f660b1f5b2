#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLocale>
#include <QStandardPaths>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// Every test starts in the locale that the environment gives the program (LC_ALL=de_DE.UTF-8 in
// CI's second pass): a test that sets the program's number format, as the program's start does,
// leaves it to no test after it, so that no test passes or fails by the order it runs in.
class TLocaleKeeper : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    std::setlocale(LC_ALL, c_.c_str());
    QLocale::setDefault(qt_);
  }

 private:
  const std::string c_ = std::setlocale(LC_ALL, nullptr);
  const QLocale qt_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Settings and data folders of tests never touch the user's own.
  QStandardPaths::setTestModeEnabled(true);
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Marelog3Tests");
  QApplication::setApplicationName("Marelog3Tests");
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new TLocaleKeeper);
  std::atexit(FailOnEarlyExit);
  const int result = RUN_ALL_TESTS();
  gAllTestsRan = true;
  return result;
}
