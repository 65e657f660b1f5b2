// The program's quit while the acquisition log's write hangs (its folder on a stalled share;
// here a FIFO that nobody reads): the runners' lines go to the log as the acquisition hands them
// over, and the shutdown keeps its time limit all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "acquisition/acquisition_log.h"
#include "app/post_test_support.h"
#include "automation/forms/acquisition_post_analysis.h"

using namespace marelog::testing;

namespace {

// Reads the FIFO until the log keeps nothing more for it (the hung writer is let go).
std::string DrainFifo(const std::string& Fifo, int Reader) {
  std::string got;
  WaitUntil(
      [&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(Reader, buffer, sizeof buffer)) > 0;)
          got.append(buffer, static_cast<std::size_t>(n));
        return acquisition_log::KeptLines(Fifo) == 0;
      },
      "the log's lines through the FIFO", std::chrono::seconds(60));
  return got;
}

}  // namespace

TEST(PostLogStall, AQuitKeepsItsTimeLimitWhileTheLogsWriteHangs) {
  TempDir dir;
  const std::string log = (dir / "series.log").string();
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0) << std::strerror(errno);
  TStubWorkers workers;
  const TPostStepKinds kinds = StubStepKinds(workers);
  TStubReports reports;
  WriteElevationProject(dir / "ts.MGP", OneGaugeElevation());
  const std::string data = (dir / "t001.dat").string();
  WriteFileBytes(data, "samples\n");
  workers.Hold = true;
  std::atomic<bool> returned{false}, released{false};
  int reader = -1;
  {
    TAcquisitionPostAnalysis service(kinds, &reports,
                                     [](const TPostProgramLaunch&) { return true; });
    // The acquisition's bridge: every runner line goes to the series' log.
    auto series = service.Service().CreateRunner(
        {Step(dir / "ts.MGP", post_step::kElevationIrregular)}, [log](const std::string& line) {
          acquisition_log::AppendLines(
              log, {acquisition_log::MessageLine(std::chrono::system_clock::now(),
                                                 "Post Analysis: ", line)});
        });
    series->AddFile(data, false);
    ASSERT_TRUE(workers.WaitUntilHeld());
    // The held step completes once the stop has been seen. Should the quit not return within
    // a generous limit, the log is read so that it can (and the test fails).
    std::thread watch([&] {
      WaitUntil([&] { return series->Progress().Terminated; }, "the stop");
      workers.Release();
      if (!WaitUntil([&] { return returned.load(); }, "the quit", std::chrono::seconds(60))) {
        released = true;
        reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
      }
    });
    const bool ended = service.Shutdown(std::chrono::seconds(5));
    returned = true;
    watch.join();
    EXPECT_FALSE(released.load()) << "the quit waited for the log's write";
    EXPECT_TRUE(ended);
    EXPECT_TRUE(series->Progress().Ended);
  }
  // Once read, the log gets the runner's lines in their order.
  if (reader < 0) reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0) << std::strerror(errno);
  const std::string lines = DrainFifo(log, reader);
  ::close(reader);
  const std::size_t started = lines.find(data + ": post analyses started");
  const std::size_t stop = lines.find("Post analyses stop");
  EXPECT_NE(started, std::string::npos) << lines;
  EXPECT_NE(stop, std::string::npos) << lines;
  EXPECT_LT(started, stop) << lines;
}
