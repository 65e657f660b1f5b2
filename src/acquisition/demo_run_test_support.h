#pragma once
// Unattended tests on the demo board for the tests of the programs that use the acquisition: the
// services without a user at the PC, the settings of a test paced by the PC's clock, and the loop
// that drives a run as its timer would.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string_view>
#include <thread>

#include "acquisition/acquisition_run.h"
#include "testing/test_support.h"

namespace marelog::testing {

// The services of a test no one watches: Prompt answers its questions, a failed test of a series
// is followed at once by the next, and nothing keeps the PC awake.
inline TAcquisitionServices UnattendedAcquisitionServices(TUserPrompt* Prompt) {
  TAcquisitionServices sv;
  sv.Prompt = Prompt;
  sv.FailurePause = std::chrono::milliseconds(0);
  sv.KeepAwake = [] { return std::shared_ptr<void>(std::make_shared<int>(0)); };
  return sv;
}

// A test of Duration s at Rate Hz of Channels channels on the demo board (input range up to
// 10 V), paced by the PC's clock without a pause after it, stored as ASCII without the question
// before a file is overwritten, and logged to Dir/acquisition.log. The channels themselves and
// the data file are the caller's.
inline TAcquisitionRunConfig SoftwarePacedDemoTest(const std::filesystem::path& Dir, double Rate,
                                                   double Duration, int Channels) {
  TAcquisitionRunConfig cfg;
  cfg.DAQManufacturer = 0;
  cfg.TriggerMode = "Software";
  cfg.SoftwareTrigger = "HPCounter";
  cfg.SampleFreq = Rate;
  cfg.SampleDuration = Duration;
  cfg.NumberOfChannels = Channels;
  cfg.AfterTestPause = 0.0;
  cfg.DataFileFormat = 0;
  cfg.ShowWarningOnFileOverWrite = false;
  cfg.LogFileName = (Dir / "acquisition.log").string();
  cfg.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
  return cfg;
}

// Ticks Run every 2 ms, as its timer would, until Done holds (at most kWaitLimit).
template <class Condition>
::testing::AssertionResult DriveAcquisitionUntil(TAcquisitionRun& Run, Condition&& Done,
                                                 std::string_view What = "the acquisition") {
  return StepUntil(
      Done,
      [&] {
        Run.Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      },
      What);
}

}  // namespace marelog::testing
