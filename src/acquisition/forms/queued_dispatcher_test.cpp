/*
 * Tests the queued dispatcher and the library setting against a real Qt event loop. Calls are
 * posted from a second thread or from the test itself, and run once the test lets the loop turn.
 * The logging test swaps in its own Qt message handler and collects warnings in a global list
 * behind a mutex.
 */
#include "acquisition/forms/queued_dispatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>
#include <thread>
#include <vector>

#include "acquisition/boards/nidaqmx_binding.h"
#include "testing/qt_wait.h"

namespace {

TEST(QtQueuedDispatcher, RunsCallsOnTheContextThreadInOrder) {
  QObject context;
  TQtQueuedDispatcher dispatcher(&context);
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::vector<std::string> errors;
  dispatcher.OnException = [&](const std::string& m) { errors.push_back(m); };
  std::thread poster([&] {
    for (int i = 0; i < 3; ++i)
      dispatcher.Post([&, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      });
    // Posted last, so once its error has arrived the three calls before it have run.
    dispatcher.Post([] { throw std::runtime_error("bad buffer"); });
  });
  poster.join();
  EXPECT_TRUE(order.empty());  // nothing runs before the event loop does
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !errors.empty(); }, "the posted calls to run"));
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(errors, std::vector<std::string>{"bad buffer"});
}

// Global because a Qt message handler is a plain function and cannot capture; locked because Qt
// may call it from any thread.
QMutex gWarningsMutex;
QStringList gWarnings;

void CollectWarning(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtWarningMsg) return;
  QMutexLocker lock(&gWarningsMutex);
  gWarnings << message;
}

// Without a handler of its own the failure goes to the log as a warning on one line; a board's
// or library's text cannot retitle or clear the terminal that shows the log, and its printable
// letters stay as they are.
TEST(QtQueuedDispatcher, AFailureWithoutAHandlerIsLoggedEscaped) {
  QObject context;
  TQtQueuedDispatcher dispatcher(&context);
  {
    QMutexLocker lock(&gWarningsMutex);
    gWarnings.clear();
  }
  const QtMessageHandler previous = qInstallMessageHandler(CollectWarning);
  dispatcher.Post(
      [] { throw std::runtime_error("\x1b]0;owned\x07\x1b[2Jbuffer überlauf\r\rat \u009b1A"); });
  const bool logged = marelog::testing::QtWaitUntil(
      [&] {
        QMutexLocker lock(&gWarningsMutex);
        return !gWarnings.isEmpty();
      },
      "the failure to be logged");
  // Restored before the assertion, which would otherwise leave the test's handler installed on
  // failure.
  qInstallMessageHandler(previous);
  ASSERT_TRUE(logged);
  QMutexLocker lock(&gWarningsMutex);
  EXPECT_EQ(gWarnings.join("|").toStdString(),
            "Board notification failed: \\x1b]0;owned\\x07\\x1b[2Jbuffer überlauf at "
            "\\u009b1A");
}

TEST(QtQueuedDispatcher, CallsOfAGoneContextAreDropped) {
  auto* context = new QObject;
  TQtQueuedDispatcher dispatcher(context);
  int runs = 0;
  dispatcher.Post([&] { ++runs; });
  // The first call is already queued and goes with its receiver; the second finds the guarded
  // pointer null and is never queued.
  delete context;
  dispatcher.Post([&] { ++runs; });
  // Gives a call that was wrongly kept the chance to run and be counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(runs, 0);
}

TEST(NIDAQmxLibrarySetting, ReadFromTheAcquisitionGroup) {
  QTemporaryDir dir;
  QSettings settings(dir.filePath("s.conf"), QSettings::IniFormat);
  ReadNIDAQmxLibrarySetting(settings);
  EXPECT_EQ(NIDAQmxLibraryFile(), "");
  settings.setValue("DataAcquisition/NIDAQmxLibrary", "/opt/ni/lib/libnidaqmx.so");
  ReadNIDAQmxLibrarySetting(settings);
  EXPECT_EQ(NIDAQmxLibraryFile(), "/opt/ni/lib/libnidaqmx.so");
  // The file name outlives the test, so it is emptied again for the tests that follow.
  SetNIDAQmxLibraryFile("");
}

}  // namespace
