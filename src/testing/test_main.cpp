#include <gtest/gtest.h>
#include <sys/stat.h>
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

// No test changes the test program's own root folder, current folder or mount namespace (a test
// that mounts does so on a thread of its own): what the tests after it read and write would be
// another tree. In a chroot, a root changed is the machine's own.
class TPlaceKeeper : public ::testing::EmptyTestEventListener {
 public:
  // The test that changed one is named; the tests after it are checked against the new one.
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (TPlace& p : places_) {
      const std::string now = Identity(p.path);
      EXPECT_EQ(now, p.identity) << "the test changed the test program's " << p.what << " ("
                                 << p.path << ")";
      p.identity = now;
    }
  }

 private:
  struct TPlace {
    const char* what;
    const char* path;
    std::string identity;
  };
  // The device and inode of Path, as the program's main thread reaches it.
  static std::string Identity(const char* Path) {
    struct stat st {};
    if (::stat(Path, &st) != 0) return "none";
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  }
  TPlace places_[3] = {
      {"root folder", "/", Identity("/")},
      {"current folder", ".", Identity(".")},
      {"mount namespace", "/proc/thread-self/ns/mnt", Identity("/proc/thread-self/ns/mnt")}};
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
  ::testing::UnitTest::GetInstance()->listeners().Append(new TPlaceKeeper);
  std::atexit(FailOnEarlyExit);
  const int result = RUN_ALL_TESTS();
  gAllTestsRan = true;
  return result;
}
