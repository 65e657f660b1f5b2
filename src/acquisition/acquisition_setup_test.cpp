/*
 * Drives the data acquisition window's logic without acquisition hardware: stored settings, the
 * choice of board make, batch lists, data file names, project files and the online display.
 * Settings go through an in-memory key/value store, and projects are written to byte strings and
 * read back. SampleBoard makes the boards that FullSetup puts into a complete window, and the
 * project tests write that window whole, cut short, with one bad index or in the layout of an
 * older version. The file name tests work on disk in temporary folders. The display tests keep one
 * order: allocate the rings, prepare the model, then store scans, publish their count and tick.
 */
#include "acquisition/acquisition_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <thread>

#include "acquisition/acquisition_project.h"
#include "acquisition/board_detection.h"
#include "acquisition/online_display.h"
#include "acquisition/unique_file_name.h"
#include "numeric/spectrum.h"
#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "types/errors.h"

namespace {

using TMemorySettings = TMemoryAcquisitionSettings;

TEST(AcquisitionSettings, FirstStartWritesEveryDefaultAndLaterStartsKeepStoredValues) {
  TMemorySettings s;
  TAcquisitionOptions o = DefaultAcquisitionOptions(0, 0, "/home/u/.local/share");
  // The read itself fills an empty store: a name it doesn't find is written back with its default,
  // so the map goes from 0 to 44 entries. A new setting changes both counts below.
  ReadAcquisitionOptions(s, o);
  ASSERT_EQ(AcquisitionSettingNames().size(), 44u);
  EXPECT_EQ(s.Values.size(), 44u);
  for (const std::string& n : AcquisitionSettingNames())
    EXPECT_TRUE(s.Values.count("DataAcquisition/" + n)) << n;
  // The store holds text, so numbers are compared as strings: 0.2 has to come out as "0.2" without
  // extra digits, and the tab delimiter is kept as the character itself.
  EXPECT_EQ(s.Values["DataAcquisition/DAQManufacturer"], "0");
  EXPECT_EQ(s.Values["DataAcquisition/TriggerMode"], "Hardware");
  EXPECT_EQ(s.Values["DataAcquisition/ASCIIDelimiter"], "\t");
  EXPECT_EQ(s.Values["DataAcquisition/SpectraTaperWidth"], "0.2");
  EXPECT_EQ(s.Values["DataAcquisition/LogFileName"],
            "/home/u/.local/share/Marelog3/Marelog3DataAcq.Log");

  // Boards found later do not change the stored manufacturer: the choice is made afterwards.
  TBoardArray dt(1), ni;
  dt[0].Name = "DT9816(00)";
  // Stored value 0 stands for the demo board, and one DT board turns it into 1 in the returned
  // record. The store isn't passed to this call, so it still says "0" and the next start can
  // choose afresh.
  const TManufacturerChoice c = ChooseManufacturer(dt, ni, o.DAQManufacturer, false);
  EXPECT_EQ(c.DAQManufacturer, 1);
  EXPECT_EQ(s.Values["DataAcquisition/DAQManufacturer"], "0");

  // Stored values win, an update method of 2 reads as 1, a wrong-typed value takes the default.
  s.Values["DataAcquisition/TimeSeriesUpdateMethod"] = "2";
  s.Values["DataAcquisition/SpectraOverlap"] = "0.35";
  // A text that is no number makes the read fall back to 100 for the option, but the stored "many"
  // stays as it is: the read writes missing entries, not unreadable ones.
  s.Values["DataAcquisition/HardwareTriggerNumberOfBuffers"] = "many";
  s.Values["DataAcquisition/EnableFileStoring"] = "0";
  TAcquisitionOptions again;
  ReadAcquisitionOptions(s, again);
  EXPECT_EQ(again.TimeSeriesUpdateMethod, 1);
  EXPECT_DOUBLE_EQ(again.SpectraOverlap, 0.35);
  EXPECT_EQ(again.HardwareTriggerNumberOfBuffers, 100);
  EXPECT_EQ(s.Values["DataAcquisition/HardwareTriggerNumberOfBuffers"], "many");
  EXPECT_FALSE(again.EnableFileStoring);
}

TEST(AcquisitionSettings, SaveWritesConditionalValuesOnlyWhereTheirModeUsesThem) {
  TMemorySettings s;
  // Marker values: 777 and 9 differ from what the options hold, so a write that should have been
  // held back shows up as a changed entry.
  s.Values["DataAcquisition/SoftwareBufferSize"] = "777";
  s.Values["DataAcquisition/HardwareTriggerBuffersSizePoints"] = "9";
  TAcquisitionOptions o;
  // The automatic size is on, so the flag is stored as "1" and the manual size 5 stays out of the
  // store. The FFT block below is the opposite case: automatic is off, so 4096 is written.
  o.SoftwareBufferAutomaticSize = true;
  o.SoftwareBufferSize = 5;
  // Unit 1 means the buffer size is given in seconds: 0.25 is written and the points entry keeps
  // its 9.
  o.HardwareTriggerBuffersSizeUnit = 1;
  o.HardwareTriggerBuffersSizeSeconds = 0.25;
  o.SpectraDataNoInFFTBlockAutomatic = false;
  o.SpectraDataNoInFFTBlock = 4096;
  WriteAcquisitionOptions(s, o);
  EXPECT_EQ(s.Values["DataAcquisition/SoftwareBufferAutomaticSize"], "1");
  EXPECT_EQ(s.Values["DataAcquisition/SoftwareBufferSize"], "777");
  EXPECT_EQ(s.Values["DataAcquisition/HardwareTriggerBuffersSizePoints"], "9");
  EXPECT_EQ(s.Values["DataAcquisition/HardwareTriggerBuffersSizeSeconds"], "0.25");
  EXPECT_EQ(s.Values["DataAcquisition/SpectraDataNoInFFTBlock"], "4096");
  // This name wasn't in the store before the save, so finding it would mean the save had written
  // it.
  EXPECT_FALSE(s.Values.count("DataAcquisition/ASCIIMultipleDataFilesEnabled"));
}

TEST(AcquisitionSettings, ManufacturerChoiceByBoardsFoundAndStoredValue) {
  const auto boards = [](std::size_t n, const char* name) {
    TBoardArray b(n);
    for (auto& r : b) r.Name = name;
    return b;
  };
  // The stored value decides only when both makes are found: one board of each gives 2 for stored
  // 2 and 1 for stored 0. When one make is found it wins even against the stored value, as in the
  // row 0, 1, 1, which gives 2. With no boards a stored 2 falls back to the demo board, 0.
  struct Case {
    std::size_t dt, ni;
    std::int32_t stored;
    std::int32_t chosen;
    // The status is the board's name when the chosen make has one board, and a count when it has
    // several. The message goes with the other cases: it is expected for no board or for more than
    // one, and empty for exactly one.
    std::string status;
    bool message;
  } cases[] = {
      {0, 0, 2, 0, "Marelog DEMO BOARD", true},
      {1, 1, 2, 2, "NI1", false},
      {1, 1, 0, 1, "DT1", false},
      {0, 1, 1, 2, "NI1", false},
      {3, 0, 0, 1, "3 Data Translation boards found.", true},
      {1, 0, 0, 1, "DT1", false},
      {0, 2, 0, 2, "2 National Instruments boards found.", true},
  };
  for (const Case& c : cases) {
    const TManufacturerChoice r =
        ChooseManufacturer(boards(c.dt, "DT1"), boards(c.ni, "NI1"), c.stored, true);
    EXPECT_EQ(r.DAQManufacturer, c.chosen) << c.dt << " " << c.ni << " " << c.stored;
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(!r.Message.empty(), c.message) << r.Message;
  }
  // With no boards at all, the last argument selects the wording: true tells the user that NIDAQmx
  // is installed, false that it is not.
  EXPECT_NE(ChooseManufacturer({}, {}, 0, true).Message.find("NIDAQMX INSTALLED"),
            std::string::npos);
  EXPECT_NE(ChooseManufacturer({}, {}, 0, false).Message.find("NOT INSTALLED"), std::string::npos);
}

TEST(AcquisitionSetup, BatchJobsAreCopiesAndTheEditorMovesRemovesAndSwaps) {
  DataAcqBatchArray list;
  TDynamicVectorString lines{"a", "b", "c"};
  for (int i = 0; i < 3; ++i)
    AddBatchJob(list, 0, "job" + std::to_string(i) + ".dat", 100, 60, 2, lines, 30);
  // All three jobs were added from this same vector. Changing it afterwards shows that a job owns
  // its description lines, so the window can go on editing its text without altering queued jobs.
  lines[0] = "changed";
  EXPECT_EQ(list[2].TestDescription, (TDynamicVectorString{"a", "b", "c"}));
  // A move takes the job out and puts it back at the target index, so the jobs between shift by
  // one: 0, 1, 2 becomes 1, 2, 0. The swap that follows exchanges just two places and gives 2, 1,
  // 0.
  ASSERT_TRUE(MoveBatchJob(list, 0, 2));
  EXPECT_EQ(list[0].DataFileName, "job1.dat");
  EXPECT_EQ(list[2].DataFileName, "job0.dat");
  ASSERT_TRUE(SwapBatchJobs(list, 0, 1));
  EXPECT_EQ(list[0].DataFileName, "job2.dat");
  ASSERT_TRUE(RemoveBatchJob(list, 1));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].DataFileName, "job0.dat");
  // After the removal the list holds two jobs, so index 2 is the first one past the end. It and
  // the negative index are refused with false, and the list keeps its size.
  EXPECT_FALSE(RemoveBatchJob(list, 2));
  EXPECT_FALSE(MoveBatchJob(list, -1, 0));
  EXPECT_EQ(list.size(), 2u);
}

// The batch editor's commands on blocks of selected rows: each selected block moves one row
// unless it touches the end it moves to; removal keeps the others in order.
TEST(AcquisitionSetup, BatchEditorMovesAndRemovesBlocksOfSelectedJobs) {
  enum TCommand { Up, Down, Remove };
  struct Case {
    const char* name;
    TCommand command;
    std::vector<bool> selected;  // 5 jobs "1" .. "5"; may be shorter
    const char* order;           // the jobs afterwards
    std::vector<bool> after;     // the selection afterwards
    bool changed;
  };
  // Take "two blocks up": rows 2 and 4-5 of 12345 are selected. Job 2 passes 1, then jobs 4 and 5
  // together pass 3, giving 21453 with rows 1, 3 and 4 selected. A block that touches the end
  // stays put and doesn't rotate to the other side.
  const Case cases[] = {
      {"block 2-3 up", Up, {0, 1, 1, 0, 0}, "23145", {1, 1, 0, 0, 0}, true},
      {"block 1-3 touches the top", Up, {1, 1, 1, 0, 0}, "12345", {1, 1, 1, 0, 0}, false},
      {"two blocks up", Up, {0, 1, 0, 1, 1}, "21453", {1, 0, 1, 1, 0}, true},
      {"block 1-2 down", Down, {1, 1}, "31245", {0, 1, 1, 0, 0}, true},
      {"block 4-5 touches the bottom", Down, {0, 0, 0, 1, 1}, "12345", {0, 0, 0, 1, 1}, false},
      {"two single rows down", Down, {1, 0, 1, 0, 0}, "21435", {0, 1, 0, 1, 0}, true},
      {"nothing selected", Up, {}, "12345", {0, 0, 0, 0, 0}, false},
      {"remove 2 and 4", Remove, {0, 1, 0, 1, 0}, "135", {0, 0, 0}, true},
      {"remove all", Remove, {1, 1, 1, 1, 1}, "", {}, true},
      {"remove none", Remove, {}, "12345", {0, 0, 0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataAcqBatchArray list;
    for (int i = 1; i <= 5; ++i)
      AddBatchJob(list, 0, std::to_string(i), 100.0 * i, 60, i, {"job " + std::to_string(i)}, 0);
    // The commands rewrite the selection so that it follows the jobs, hence a copy of the constant
    // case. It comes back with one entry for each remaining job, also when it went in shorter: an
    // empty selection returns as five times false.
    std::vector<bool> selected = c.selected;
    bool changed = false;
    switch (c.command) {
      case Up:
        changed = MoveSelectedBatchJobsUp(list, selected);
        break;
      case Down:
        changed = MoveSelectedBatchJobsDown(list, selected);
        break;
      case Remove:
        // Removal returns how many jobs it took out, while the two moves return whether anything
        // changed; the comparison brings them to one form.
        changed = RemoveSelectedBatchJobs(list, selected) > 0;
        break;
    }
    EXPECT_EQ(changed, c.changed);
    std::string order;
    for (const DataAcqBatchRecord& job : list) {
      order += job.DataFileName;
      // Every field travels with its job.
      const int i = std::stoi(job.DataFileName);
      // Job i was added with a rate of 100 i, i channels and the text "job i", so its name is
      // enough to work out its other fields. Job 3 must still have 300 and 3 wherever it ends up.
      EXPECT_DOUBLE_EQ(job.SampleFrequency, 100.0 * i);
      EXPECT_EQ(job.NumberOfChannels, i);
      EXPECT_EQ(job.TestDescription, TDynamicVectorString{"job " + job.DataFileName});
    }
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(selected, c.after);
  }
}

// Repeated data file names (ignoring case) are named with the jobs to remove and add again.
TEST(AcquisitionSetup, RepeatedBatchFileNamesNameTheJobsToRemove) {
  DataAcqBatchArray list;
  for (const char* name : {"C:\\Data\\T1.dat", "x.dat", "c:\\data\\t1.DAT", "X.DAT", "y.dat"})
    AddBatchJob(list, 0, name, 100, 60, 1, {}, 0);
  // The indices count from 0 and name the later ones of equal files: T1 is at 0 and 2, x at 1 and
  // 3, so 2 and 3 are returned. The text counts from 1, so the same jobs appear there as tests 3
  // and 4, and its first sentence names the first equal pair, 1 and 3.
  EXPECT_EQ(RepeatedBatchFileNames(list), (std::vector<std::int32_t>{2, 3}));
  EXPECT_EQ(RepeatedBatchFileNamesText(list),
            "The filenames for test 1 and 3 are identical.\r\rEdit the batch list so filenames are "
            "not identical: in \"Edit Batch\" select tests 3 and 4 (the repeated file names), "
            "remove them with \"Remove\" > \"Selected\", then add them again with \"Add to "
            "Batch\" under a new data file name.");
  // The later repeat goes first, so index 2 still means the second T1. With one repeat left the
  // text has to switch to the singular wording.
  list.erase(list.begin() + 3);
  EXPECT_NE(RepeatedBatchFileNamesText(list).find("select test 3 (the repeated file name), remove "
                                                  "it with"),
            std::string::npos);
  list.erase(list.begin() + 2);
  EXPECT_TRUE(RepeatedBatchFileNames(list).empty());
  EXPECT_EQ(RepeatedBatchFileNamesText(list), "");
}

TEST(AcquisitionSetup, OptionsAppliedDuringATestChangeOnlyDisplayAndSounds) {
  TAcquisitionOptions running;
  TAcquisitionOptions wanted;
  // Each wanted value differs from the default held by the running test, so an option that slips
  // through shows at once. The manufacturer, the trigger and file storing stay as they were; the
  // axis length and the sound are taken over.
  wanted.DAQManufacturer = 2;
  wanted.TriggerMode = "Software";
  wanted.EnableFileStoring = false;
  wanted.TimeSeriesLengtOfXAxis = 30;
  wanted.PlaySoundOnSuccesfullyFinish = 0;
  const TAcquisitionOptions now = OptionsApplicableDuringTest(running, wanted);
  EXPECT_EQ(now.DAQManufacturer, 0);
  EXPECT_EQ(now.TriggerMode, "Hardware");
  EXPECT_TRUE(now.EnableFileStoring);
  EXPECT_DOUBLE_EQ(now.TimeSeriesLengtOfXAxis, 30);
  EXPECT_EQ(now.PlaySoundOnSuccesfullyFinish, 0);
}

TEST(AcquisitionSetup, ContinuousNamesNeverOverwriteAFile) {
  // The process id in the folder name keeps test processes that run at the same time from seeing
  // each other's files.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("marelog_daq_names_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The folder alone decides for a series that has taken no name yet.
  const auto freeName = [](const std::string& path) { return TSeriesFileNames().Peek(path); };
  const std::string name = (dir / "261025-025959.dat").string();
  EXPECT_EQ(freeName(name), name);
  // The file has to exist before the next question, as a fresh series knows only what is on disk.
  // The plain name is now held, so _2 is offered, and once that exists too, _3.
  std::ofstream(name) << "x";
  EXPECT_EQ(freeName(name), (dir / "261025-025959_2.dat").string());
  std::ofstream((dir / "261025-025959_2.dat").string()) << "x";
  EXPECT_EQ(freeName(name), (dir / "261025-025959_3.dat").string());
  // A set whose data files are gone into their archive, or a KVX set of that name, holds it too.
  struct TCase {
    const char* file;  // in the folder
    const char* want;  // the data file asked for
    const char* gets;
  };
  // An archive holds its name for both formats, so a.zip pushes a.dat to a_2.dat and b.zip does
  // the same for b.KVX. A .K01 file holds the name for a KVX set but not for f.dat, and e.dat
  // doesn't hold e.KVX. The sum file's name without its extension is g.dat.Sum, so g.zip is not
  // its archive.
  const TCase cases[] = {{"a.zip", "a.dat", "a_2.dat"},
                         {"b.zip", "b.KVX", "b_2.KVX"},
                         {"c.K01", "c.KVX", "c_2.KVX"},
                         {"d.k01", "d.kvx", "d_2.kvx"},
                         {"e.dat", "e.KVX", "e.KVX"},
                         {"f.K01", "f.dat", "f.dat"},
                         {"g.zip", "g.dat.Sum.dat", "g.dat.Sum.dat"}};
  for (const TCase& c : cases) {
    std::ofstream((dir / c.file).string()) << "x";
    EXPECT_EQ(freeName((dir / c.want).string()), (dir / c.gets).string()) << c.file;
  }
  // A series never takes a name twice, even when the earlier file has gone from the folder.
  TSeriesFileNames series;
  const std::string first = (dir / "261025-030000.dat").string();
  EXPECT_EQ(series.Peek(first), first);
  EXPECT_EQ(series.Peek(first), first) << "peeking takes nothing";
  // No file is written for the name taken here, so the _2 of the next take comes from the series'
  // own memory. The _3.zip made afterwards is known only from the folder. Memory and folder count
  // together, so the third take skips to _4.
  EXPECT_EQ(series.Take(first), first);
  EXPECT_EQ(series.Take(first), (dir / "261025-030000_2.dat").string());
  std::ofstream((dir / "261025-030000_3.zip").string()) << "x";
  EXPECT_EQ(series.Take(first), (dir / "261025-030000_4.dat").string());
  // All three are kept: the next is the fifth.
  EXPECT_EQ(series.Peek(first), (dir / "261025-030000_5.dat").string());
  std::filesystem::remove_all(dir);
}

// A series keeps the names it took for the keep time (two hours unless set shorter, as a
// benchmark does for a series run faster than real time), so that a series without end keeps a
// bounded list; after it the folder alone holds a name.
TEST(AcquisitionSetup, ASeriesLetsGoOfItsNamesOnceTheirKeepTimeIsOver) {
  const marelog::testing::TempDir dir;
  // The keep time is static and so shared by all series in the process. Resetting it in a
  // destructor also works when an ASSERT leaves the test early; otherwise the 200 ms would carry
  // over into later tests.
  struct TRestore {
    ~TRestore() { TSeriesFileNames::SetKeptTime(TSeriesFileNames::kKept); }
  } restore;
  constexpr auto kKept = std::chrono::milliseconds(200);
  TSeriesFileNames::SetKeptTime(kKept);
  TSeriesFileNames series;
  const std::string gone = (dir / "261025-030000.dat").string();
  const std::string there = (dir / "261025-030005.dat").string();
  // The clock is read before the first take, so both names were taken at this time or later. While
  // less than 200 ms have passed since then, neither can be past its keep time.
  const auto taken = std::chrono::steady_clock::now();
  EXPECT_EQ(series.Take(gone), gone);
  EXPECT_EQ(series.Take(there), there);
  std::ofstream(there) << "x";
  // Within the keep time (a machine slower than that has nothing to check here).
  if (std::chrono::steady_clock::now() < taken + kKept)
    EXPECT_EQ(series.Peek(gone), (dir / "261025-030000_2.dat").string());
  // Waits until 20 ms beyond the keep time, which allows for the takes having come slightly after
  // the clock was read. The deadline ends the test with a failure if the wait goes on too long.
  for (const marelog::testing::TDeadline deadline;
       std::chrono::steady_clock::now() < taken + kKept + std::chrono::milliseconds(20);) {
    ASSERT_TRUE(deadline.Open());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The next name taken lets go of those past their keep time.
  const std::string next = (dir / "261025-030010.dat").string();
  // Taking a third name is what drops the two expired ones. After it the first name is free again
  // as no file was written for it, the second is still held by its file, and the third is held by
  // the series.
  EXPECT_EQ(series.Take(next), next);
  EXPECT_EQ(series.Peek(gone), gone);
  EXPECT_EQ(series.Peek(there), (dir / "261025-030005_2.dat").string()) << "its file is there";
  EXPECT_EQ(series.Peek(next), (dir / "261025-030010_2.dat").string()) << "just taken";
}

// ---- Boards and default channels ----

TEST(AcquisitionBoards, DemoBoardAndItsSettingsAreWrittenOnFirstUse) {
  TMemorySettings s;
  TBoardArray demo;
  DetectDemoBoards(demo, s);
  ASSERT_EQ(demo.size(), 1u);
  EXPECT_EQ(demo[0].Name, "Marelog DEMO BOARD");
  EXPECT_EQ(demo[0].AnalogInputSettings.ChannelType[0], 2);
  EXPECT_EQ(
      s.Values["DataAcquisition/DemoBoards/Marelog DEMO BOARD/AnalogInputSettings/ChannelType"],
      "2");
  // Both stored types are changed before detecting again, and only the input type gets through: it
  // becomes 0, while the board comes back with output type 2 whatever the store says.
  s.Values["DataAcquisition/DemoBoards/Marelog DEMO BOARD/AnalogOutputSettings/ChannelType"] = "1";
  s.Values["DataAcquisition/DemoBoards/Marelog DEMO BOARD/AnalogInputSettings/ChannelType"] = "0";
  DetectDemoBoards(demo, s);
  EXPECT_EQ(demo[0].AnalogOutputSettings.ChannelType, 2);
  EXPECT_EQ(demo[0].AnalogInputSettings.ChannelType[0], 0);
  TChannelsArray ch;
  DefaultChannelsConfig(ch, demo, AcquisitionDefaultSeriesColors());
  EXPECT_EQ(ch.size(), 16u);
}

TEST(AcquisitionBoards, DefaultChannelsRunOverEnabledBoards) {
  TBoardRecord a, b, mixed;
  a.Name = "A";
  a.Enabled = true;
  a.AnalogInputCapabilities[0].NoChannelsReferencedSingleEnded = {16};
  a.AnalogInputCapabilities[0].Gains = {1.0, 2.0};
  b = a;
  b.Name = "B";
  b.AnalogInputCapabilities[0].NoChannelsReferencedSingleEnded = {8};
  TChannelsArray ch;
  const auto& colors = AcquisitionDefaultSeriesColors();
  // Board A gives 16 channels and B gives 8, so 24 in all. Names and colours count on across the
  // boards while the interface point starts again: j = 16 is "Channel 17" on board 1, point 0.
  DefaultChannelsConfig(ch, {a, b}, colors);
  ASSERT_EQ(ch.size(), 24u);
  for (std::size_t j = 0; j < 24; ++j) {
    char name[16];
    std::snprintf(name, sizeof name, "Channel %02zu", j + 1);
    EXPECT_EQ(ch[j].Name, name);
    EXPECT_EQ(ch[j].CalibFunction, "1.0*X+0.0");
    EXPECT_EQ(ch[j].Color, static_cast<TColor>(colors[j % colors.size()]));
    EXPECT_EQ(ch[j].BoardNo, j < 16 ? 0 : 1);
    EXPECT_EQ(ch[j].InterfacePoint, static_cast<std::int32_t>(j < 16 ? j : j - 16));
    EXPECT_DOUBLE_EQ(ch[j].Gain, 1.0);
  }
  // Voltage 8, current 16: 16 entries, voltage first.
  mixed = a;
  mixed.AnalogInputCapabilities[0].NoChannelsReferencedSingleEnded = {8};
  mixed.AnalogInputCapabilities[1].NoChannelsReferencedSingleEnded = {16};
  // The number of entries is the larger of the two counts, 16, not their sum of 24. Points 0 to 7
  // exist for voltage and are set to it; points 8 to 15 exist for current only and get measurement
  // type 1.
  DefaultChannelsConfig(ch, {mixed}, colors);
  ASSERT_EQ(ch.size(), 16u);
  EXPECT_EQ(ch[7].MeasType, 0);
  EXPECT_EQ(ch[8].MeasType, 1);
  EXPECT_EQ(ch[15].InterfacePoint, 15);
  // All disabled: unchanged; empty board list: empty.
  TBoardRecord off = a;
  off.Enabled = false;
  // The 16 channels here are those of the call before. No enabled board leaves the list alone,
  // whereas no board at all empties it.
  DefaultChannelsConfig(ch, {off}, colors);
  EXPECT_EQ(ch.size(), 16u);
  DefaultChannelsConfig(ch, {}, colors);
  EXPECT_TRUE(ch.empty());
  TDelayedStartConfig d;
  d.Enabled = true;
  d.BoardNo = 5;
  // Without boards the delayed start is switched off, but its board number stays at 5, so a number
  // outside the board list can go with a disabled start.
  DefaultDelayedStartConfig({}, d);
  EXPECT_FALSE(d.Enabled);
  EXPECT_EQ(d.BoardNo, 5);
}

TEST(AcquisitionBoards, NIKeyKeepsTheSignOfTheSerial) {
  TBoardRecord b;
  b.ProductType = "X";
  b.SerialNumber = 123;
  EXPECT_EQ(NIBoardKey(b), "X_123");
  // 0xF0000000 is 4026531840, which doesn't fit a signed 32-bit number and becomes 4026531840 -
  // 4294967296 = -268435456. The key holds this signed form, so a change to unsigned would no
  // longer match keys already stored.
  b.SerialNumber = static_cast<std::int32_t>(0xF0000000u);
  EXPECT_EQ(NIBoardKey(b), "X_-268435456");
}

// ---- Project file ----

TBoardRecord SampleBoard(const std::string& name, std::int32_t seed) {
  TBoardRecord b;
  b.Name = name;
  // The seed makes the boards tell apart in the written bytes: seed 5 gives driver "drv5", serial
  // -5 and, being odd, a disabled board. The negative serial also takes the sign through the file.
  b.Driver = "drv" + std::to_string(seed);
  b.ProductType = "PCIe-63" + std::to_string(seed);
  b.SerialNumber = -seed;
  b.Enabled = seed % 2 == 0;
  b.GeneralAnalogInputCapabilities.NumberOfSubSystems = 1;
  b.GeneralAnalogInputCapabilities.MaxThrougput = 250000.0 + seed;
  b.GeneralAnalogInputCapabilities.SupportsSimutanousStart = true;
  // Index 0 is voltage and 1 is current. The two get different values, ranges of -10 to 10 and -5
  // to 5 and resolutions of 16 and 17, so that mixing them up changes the bytes.
  for (int t = 0; t < 2; ++t) {
    auto& r = b.AnalogInputCapabilities[static_cast<std::size_t>(t)];
    r.SupportsReferencedSingleEnded = true;
    r.Resolution = static_cast<std::uint8_t>(16 + t);
    // Three channels for each type, so interface points 0 to 2 are valid. FullSetup keeps to
    // these, and the list must grow if its channels do.
    r.ChannelsReferencedSingleEnded = {name + "/ai0", name + "/ai1", name + "/ai2"};
    r.NoChannelsReferencedSingleEnded = {3};
    r.NoChannelsNonReferencedSingleEnded = {0};
    r.NoChannelsDifferential = {0};
    r.NoChannelsPseudodifferential = {0};
    r.LowerRange = -10.0 / (t + 1);
    r.UpperRange = 10.0 / (t + 1);
    r.Gains = {1.0, 2.0, 10.0};
    r.Filters = {0.0, 100.0};
    r.SupportsFilterPerChannel = t == 1;
  }
  b.AnalogInputSettings.ChannelType = {0, 0};
  b.AnalogInputSettings.UseDMA = seed;
  b.DigitalInputCapabilities.NumberOfSubSystems = 2;
  b.DigitalInputCapabilities.Resolution = {8, 4};
  // The inner lists differ in length, two names and then one, so a reader that took one length for
  // both would lose its place.
  b.DigitalInputCapabilities.Channels = {{"l0", "l1"}, {"m0"}};
  b.DigitalInputCapabilities.MaxThrougput = 1e6;
  b.AnalogOutputCapabilities.NumberOfSubSystems = 1;
  b.AnalogOutputCapabilities.ChannelsDifferential = {name + "/ao0"};
  b.AnalogOutputCapabilities.NoChannelsDifferential = {1};
  b.AnalogOutputCapabilities.Gains = {1.0};
  b.AnalogOutputSettings.ChannelType = 2;
  b.DigitalOutputCapabilities.NumberOfSubSystems = 1;
  b.DigitalOutputCapabilities.Resolution = {8};
  return b;
}

// A full window: two DT boards, the demo board, two NI devices (current input configured),
// three channels, two rules and a batch of two.
TAcquisitionSetup FullSetup() {
  TAcquisitionSetup s;
  // With manufacturer 2 the board numbers of channels, rules and the delayed start index NIBoards,
  // which has two entries. Every index set below must stay inside its list, because the tests that
  // spoil one index rely on the rest being readable.
  s.Options.DAQManufacturer = 2;
  s.Options.TriggerMode = "Software";
  s.Options.SpectraTaperWidth = 0.499;
  s.Options.ContinousEMailAddress = "lab@example.org";
  s.Options.AutomaticallyStartInContiniousModeOnOpenProject = true;
  s.ASCIIHeader = AcquisitionASCIIHeaderTemplate();
  s.Description.IncludeWaveHeight = true;
  s.Description.WaveHeight = 0.1;
  s.Description.SigmaSwell = 0.07;
  // The two escaped bytes are one non-ASCII letter in UTF-8. They have to come back unchanged from
  // both file forms.
  s.Description.ProjectTitle = "Flume \xC3\xA6 test";
  s.DataFileFormat = 2;
  s.DataFile = "/data/run.kvx";
  s.SampleFreq = "200";
  s.SampleDuration = "60";
  s.NumberOfChannels = "3";
  s.AfterTestPause = "5";
  s.Mode = 1;
  s.PostAnalysesProject = "/data/post.MGP";
  s.DataFileNames = {"/data/a.dat", "/data/b.dat"};
  s.DTBoards = {SampleBoard("DT1", 1), SampleBoard("DT2", 2)};
  s.DemoBoards = {SampleBoard("Marelog DEMO BOARD", 3)};
  s.NIBoards = {SampleBoard("Dev1", 4), SampleBoard("Dev2", 5)};
  s.NIBoards[1].AnalogInputSettings.ChannelType = {0, 0};
  for (int i = 0; i < 3; ++i) {
    TChannelsElement c;
    c.Name = "Gauge " + std::to_string(i);
    c.BoardName = i < 2 ? "Dev1" : "Dev2";
    c.BoardNo = i < 2 ? 0 : 1;
    c.InterfacePoint = i % 3;
    c.MeasType = i == 2 ? 1 : 0;
    c.DataFileNo = i;
    c.Gain = 2.0;
    c.Filter = 100.0;
    c.CalibFunction = "0.05*X-0.2";
    c.Offset = 0.01 * i;
    c.XPos = 1.5 * i;
    c.Color = 0x00FF00 + i;
    c.WaveGauge = i != 1;
    c.MeasOffset = true;
    s.Channels.push_back(c);
  }
  for (int i = 0; i < 2; ++i) {
    TOutputRulePumpCtrlRecord r;
    r.Enabled = true;
    r.RuleName = "Pump " + std::to_string(i);
    r.BoardNo = i;
    r.BoardName = i ? "Dev2" : "Dev1";
    // Rule 0 is an analog output rule and rule 1 a digital one. The index tests depend on this
    // order, as the method decides whether the channel or the bit number is checked.
    r.OutputCtrlMethod = i;
    r.BitNo = 3;
    r.AnalogStartValue = 2.5;
    r.PumpStartTime = 10.0;
    r.PumpStopFilterLength = 4;
    s.OutputRulesPumpControl.push_back(r);
  }
  for (int i = 0; i < 2; ++i)
    AddBatchJob(s.BatchList, 0, "/data/job" + std::to_string(i) + ".dat", 100.0 + i, 60, 3,
                {"line one", "line two"}, 30);
  s.LastActive = {true, false, true};
  s.DelayedStartConfig.Enabled = true;
  s.DelayedStartConfig.BoardNo = 1;
  s.DelayedStartConfig.TriggerType = 1;
  s.DelayedStartConfig.TriggerValueAnalog = 1.25;
  return s;
}

void ExpectSameSetup(const TAcquisitionSetup& a, const TAcquisitionSetup& b) {
  // Byte equality of a fresh write covers every stored item.
  EXPECT_EQ(AcquisitionProjectBytes(a, 0), AcquisitionProjectBytes(b, 0));
  // A value the writer left out would be absent from both byte strings and go unnoticed in that
  // comparison. These checks name some values from FullSetup directly, such as the -5 that comes
  // from Dev2's seed.
  EXPECT_EQ(b.Channels.size(), 3u);
  EXPECT_EQ(b.NIBoards[1].SerialNumber, -5);
  EXPECT_EQ(b.BatchList[1].TestDescription, (TDynamicVectorString{"line one", "line two"}));
  EXPECT_EQ(b.Description.ProjectTitle, a.Description.ProjectTitle);
  EXPECT_DOUBLE_EQ(b.Options.SpectraTaperWidth, 0.499);
}

TEST(AcquisitionProject, FullWindowRoundTripsInBinaryAndTextForm) {
  const TAcquisitionSetup s = FullSetup();
  for (std::int32_t format : {0, 1}) {
    const std::string bytes = AcquisitionProjectBytes(s, format);
    TAcquisitionSetup back;
    TAcquisitionProjectExtras x;
    // Starts as true so that the false expected below shows the reader sets it, and doesn't merely
    // leave it alone.
    bool newer = true;
    const double v = ReadAcquisitionProjectBytes(bytes, format, back, x, newer);
    EXPECT_DOUBLE_EQ(v, MarelogVersion);
    EXPECT_FALSE(newer);
    ExpectSameSetup(s, back);
  }
  const std::string text = AcquisitionProjectBytes(s, 1);
  // rfind with position 0 looks at the start of the text only, so this asks whether the file
  // begins with these lines. They end in carriage return and line feed.
  EXPECT_EQ(text.rfind("Marelog3 Project\r\nVersion: 3.863\r\nData Acquisition\r\n1\r\n", 0), 0u);
}

TEST(AcquisitionProject, ChannelSubsystemComesFromTheWindowNotTheFile) {
  TAcquisitionSetup s = FullSetup();
  const std::string bytes = AcquisitionProjectBytes(s, 0);
  TAcquisitionSetup window;
  // The window starts with one channel and the file holds three, so the channel checked at the end
  // is one that the read has added.
  window.Channels.resize(1);
  window.Channels[0].SubSystemNo = 0;
  TAcquisitionProjectExtras x;
  bool newer = false;
  ReadAcquisitionProjectBytes(bytes, 0, window, x, newer);
  EXPECT_EQ(window.Channels[2].SubSystemNo, 0);
}

TEST(AcquisitionProject, TruncationAtEveryOffsetIsAFormatError) {
  const TAcquisitionSetup s = FullSetup();
  for (std::int32_t format : {0, 1}) {
    const std::string bytes = AcquisitionProjectBytes(s, format);
    // Text form: cut at every line end (a cut inside the last number may still read).
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      // In text form a cut counts only if the character before it is a line feed; position 0 has
      // none before it and is left out. In binary form all cuts from the empty string to one byte
      // short of the whole are tried.
      if (format == 1 && (cut == 0 || bytes[cut - 1] != '\n')) continue;
      // A new setup for each cut, so that nothing read before one failure is carried into the next
      // attempt.
      TAcquisitionSetup back;
      TAcquisitionProjectExtras x;
      bool newer = false;
      EXPECT_THROW(ReadAcquisitionProjectBytes(bytes.substr(0, cut), format, back, x, newer),
                   EFileFormatError)
          << "format " << format << " cut " << cut;
    }
  }
}

TEST(AcquisitionProject, IndicesOutsideTheirListsAreFormatErrors) {
  struct Case {
    const char* what;
    // The lambdas capture nothing and so convert to plain function pointers. Each changes one
    // index of an otherwise valid window, so the error can only come from that index. The board
    // number 2 is the smallest that is too large, as FullSetup has two NI boards.
    void (*spoil)(TAcquisitionSetup&);
  } cases[] = {
      {"BoardNo", [](TAcquisitionSetup& s) { s.Channels[0].BoardNo = 2; }},
      {"negative BoardNo", [](TAcquisitionSetup& s) { s.Channels[0].BoardNo = -1; }},
      {"MeasType", [](TAcquisitionSetup& s) { s.Channels[1].MeasType = 2; }},
      {"InterfacePoint", [](TAcquisitionSetup& s) { s.Channels[1].InterfacePoint = 99; }},
      {"ChannelType",
       [](TAcquisitionSetup& s) { s.NIBoards[0].AnalogInputSettings.ChannelType[1] = 4; }},
      {"output ChannelType",
       [](TAcquisitionSetup& s) { s.DTBoards[1].AnalogOutputSettings.ChannelType = -1; }},
      {"rule SubSystemNo",
       [](TAcquisitionSetup& s) { s.OutputRulesPumpControl[0].SubSystemNo = -3; }},
      {"rule BoardNo", [](TAcquisitionSetup& s) { s.OutputRulesPumpControl[1].BoardNo = 7; }},
      {"analog rule ChanNo", [](TAcquisitionSetup& s) { s.OutputRulesPumpControl[0].ChanNo = -1; }},
      {"digital rule BitNo", [](TAcquisitionSetup& s) { s.OutputRulesPumpControl[1].BitNo = -2; }},
      {"enabled delayed start without channel",
       [](TAcquisitionSetup& s) { s.DelayedStartConfig.InterfacePoint = -1; }},
      {"manufacturer", [](TAcquisitionSetup& s) { s.Options.DAQManufacturer = 3; }},
      {"delayed start board", [](TAcquisitionSetup& s) { s.DelayedStartConfig.BoardNo = 9; }},
  };
  for (const Case& c : cases) {
    TAcquisitionSetup s = FullSetup();
    c.spoil(s);
    // The writer doesn't check indices and stores the spoiled window as it is; the reader is where
    // it is refused. That is why this call stands outside the EXPECT_THROW.
    const std::string bytes = AcquisitionProjectBytes(s, 0);
    TAcquisitionSetup back;
    TAcquisitionProjectExtras x;
    bool newer = false;
    EXPECT_THROW(ReadAcquisitionProjectBytes(bytes, 0, back, x, newer), EFileFormatError) << c.what;
  }
}

// The encodings the output rule editor writes, and a switched-off delayed start with nothing
// chosen, read back.
TEST(AcquisitionProject, RulesAsTheEditorWritesThemRoundTrip) {
  struct Case {
    // Only the number that the method uses has to be valid. An analog rule (0) uses its channel,
    // so the bit may be -999; a digital rule (1) uses its bit and has channel -1. A bit of -1 is
    // accepted too, while the test above expects -2 to be refused.
    std::int32_t method, chanNo, bitNo;
  } cases[] = {{0, 1, -999}, {1, -1, -1}, {1, -1, 3}};
  for (const Case& c : cases) {
    TAcquisitionSetup s = FullSetup();
    s.OutputRulesPumpControl[1].OutputCtrlMethod = c.method;
    s.OutputRulesPumpControl[1].ChanNo = c.chanNo;
    s.OutputRulesPumpControl[1].BitNo = c.bitNo;
    // The -1 values are allowed only because the start is switched off: an enabled one with
    // interface point -1 is a format error.
    s.DelayedStartConfig.Enabled = false;
    s.DelayedStartConfig.BoardNo = -1;
    s.DelayedStartConfig.SubSystemNo = -1;
    s.DelayedStartConfig.InterfacePoint = -1;
    for (std::int32_t format : {0, 1}) {
      TAcquisitionSetup back;
      TAcquisitionProjectExtras x;
      bool newer = false;
      ASSERT_NO_THROW(
          ReadAcquisitionProjectBytes(AcquisitionProjectBytes(s, format), format, back, x, newer))
          << c.method << " " << c.bitNo << " format " << format;
      EXPECT_EQ(back.OutputRulesPumpControl[1].ChanNo, c.chanNo);
      EXPECT_EQ(back.OutputRulesPumpControl[1].BitNo, c.bitNo);
      EXPECT_EQ(back.DelayedStartConfig.InterfacePoint, -1);
    }
  }
}

TEST(AcquisitionProject, VersionGatesOfOlderFiles) {
  // The window before the open holds these values; an older file lacks some items.
  const auto window = [] {
    TAcquisitionSetup w;
    w.AfterTestPause = "7";
    w.PostAnalysesProject = "kept.MGP";
    w.Description.SigmaSwell = 0.5;
    w.Description.TopHatBandwidth = 0.25;
    return w;
  };
  // The file's values differ from the window's on purpose: a swell sigma of 0.07 was read from the
  // file, one of 0.5 was left from before the open.
  TAcquisitionSetup file = FullSetup();
  file.BatchList.clear();
  file.Mode = 2;
  file.Description.SigmaSwell = 0.07;
  file.Description.TopHatBandwidth = 0.03;
  file.Options.ZipCompressFiles = true;
  // Pairs of versions lie on both sides of a gate: 3.81 holds the swell sigma and 3.8 does not,
  // 3.5 holds the post analysis project and 3.4 does not. An item the file lacks either keeps the
  // window's value, as the pause of "7" does at 3.0, or takes a fixed one, as the mode does, which
  // reads as 0 though the file was made from 2.
  struct Case {
    double version;
    void (*check)(const TAcquisitionSetup&);
  } cases[] = {
      {3.81,
       [](const TAcquisitionSetup& s) {
         EXPECT_DOUBLE_EQ(s.Description.SigmaSwell, 0.07);
         EXPECT_TRUE(s.Options.AutomaticallyStartInContiniousModeOnOpenProject);
       }},
      {3.8,
       [](const TAcquisitionSetup& s) {
         EXPECT_DOUBLE_EQ(s.Description.SigmaSwell, 0.5);
         EXPECT_DOUBLE_EQ(s.Description.TopHatBandwidth, 0.25);
         EXPECT_FALSE(s.Options.AutomaticallyStartInContiniousModeOnOpenProject);
       }},
      {3.5,
       [](const TAcquisitionSetup& s) {
         EXPECT_EQ(s.PostAnalysesProject, "/data/post.MGP");
         EXPECT_FALSE(s.Description.IncludeWaveHeight);
       }},
      {3.4, [](const TAcquisitionSetup& s) { EXPECT_EQ(s.PostAnalysesProject, "kept.MGP"); }},
      {3.0,
       [](const TAcquisitionSetup& s) {
         EXPECT_EQ(s.AfterTestPause, "7");
         EXPECT_EQ(s.Mode, 0);
       }},
      {2.96,
       [](const TAcquisitionSetup& s) {
         EXPECT_EQ(s.DTBoards.size(), 2u);
         EXPECT_EQ(s.Options.DAQManufacturer, 1);
         EXPECT_TRUE(s.NIBoards.empty());
         EXPECT_EQ(s.DTBoards[0].ProductType, "");
       }},
      {2.72, [](const TAcquisitionSetup& s) { EXPECT_FALSE(s.Options.ZipCompressFiles); }},
  };
  for (const Case& c : cases) {
    TAcquisitionSetup f = file;
    if (c.version < 2.97) {
      // Such files name DT boards and their channels only.
      f.Options.DAQManufacturer = 1;
      // With the NI boards gone, the indices refer to the DT boards. Points and board numbers are
      // set to 0 so that they are valid there, and the delayed start has to follow as it is still
      // enabled.
      f.NIBoards.clear();
      for (auto& ch : f.Channels) ch.BoardNo = 0;
      for (auto& ch : f.Channels) ch.InterfacePoint = 0;
      for (auto& r : f.OutputRulesPumpControl) r.BoardNo = 0;
      f.DelayedStartConfig.BoardNo = 0;
    }
    if (c.version < 3.72)
      for (auto& ch : f.Channels) ch.MeasType = 0;
    // The extra argument is the old free-text description. The reader returns it in the extras,
    // not in the setup, and it reaches the description only through ApplyOldDescription, which is
    // why that is called below for versions before 3.667.
    const std::string bytes = AcquisitionProjectBytesOfVersion(f, c.version, {"Old line"});
    TAcquisitionSetup back = window();
    TAcquisitionProjectExtras x;
    bool newer = true;
    ASSERT_NO_THROW(ReadAcquisitionProjectBytes(bytes, 0, back, x, newer)) << c.version;
    EXPECT_FALSE(newer);
    c.check(back);
    if (c.version < 3.667) {
      ApplyOldDescription(x, back);
      EXPECT_TRUE(back.Description.IncludeTestDescription);
      EXPECT_EQ(back.Description.TestDescription, "Old line");
    }
  }
}

TEST(AcquisitionProject, OldestChannelLayoutHoldsACalibrationFactor) {
  TAcquisitionSetup f = FullSetup();
  f.BatchList.clear();
  f.Options.DAQManufacturer = 1;
  f.NIBoards.clear();
  for (auto& ch : f.Channels) {
    ch.BoardNo = 0;
    ch.InterfacePoint = 0;
    ch.MeasType = 0;
    // A bare number, as this layout stores a factor and not a formula. The reader turns it into
    // one by adding the variable, so "2.5" comes back as "2.5*X".
    ch.CalibFunction = "2.5";
    ch.WaveGauge = true;
    ch.MeasOffset = false;  // stored from 2.74 on: kept, not taken from WaveGauge
  }
  for (auto& r : f.OutputRulesPumpControl) r.BoardNo = 0;
  f.DelayedStartConfig.BoardNo = 0;
  f.Options.TimeSeriesUpdateMethod = 0;
  const std::string bytes = AcquisitionProjectBytesOfVersion(f, 2.77);
  TAcquisitionSetup back;
  TAcquisitionProjectExtras x;
  bool newer = false;
  ReadAcquisitionProjectBytes(bytes, 0, back, x, newer);
  ASSERT_EQ(back.Channels.size(), 3u);
  EXPECT_EQ(back.Channels[0].CalibFunction, "2.5*X");
  EXPECT_TRUE(back.Channels[0].RemoveOffset);
  // FullSetup gives the channels a filter of 100, which this layout doesn't carry over: it reads
  // back as 0.
  EXPECT_DOUBLE_EQ(back.Channels[0].Filter, 0.0);
  EXPECT_FALSE(back.Channels[0].MeasOffset);
  EXPECT_EQ(back.Options.TimeSeriesUpdateMethod, 0);
}

// ---- Online display ----

TEST(OnlineDisplay, MeanVarianceAndSpectrumOfASineMatchTheClosedForm) {
  // x = m + a sin(2 pi f t), sampled at fs: mean m, variance a²/2, and the spectrum's peak at f
  // with the integral of the density equal to the variance.
  const double fs = 64.0, f = 4.0, a = 2.0, m = 0.5;
  TAcquisitionRunState s;
  s.NumberOfChannels = 1;
  // The ring is longer than the 2048 samples, so the sample number can serve as the ring index
  // without wrapping round.
  s.SoftwareBufferSize = 4096;
  s.AllocateRings();
  TOnlineDisplayParams p;
  p.SampleFreq = fs;
  p.NumberOfSamples = 2048;
  p.NumberOfChannels = 1;
  // Update rates far above the 64 Hz sampling rate mean no under-sampling: all samples enter the
  // spectrum and the chart.
  p.SpectraMaximumUpdateFreq = 1000;
  p.SpectraDataNoInFFTBlockAutomatic = false;
  p.SpectraDataNoInFFTBlock = 256;
  p.SpectraTaperWidth = 0.1;
  p.TimeSeriesUpdateMethod = 0;
  p.TimeSeriesLengtOfXAxis = 2.0;
  p.TimeSeriesMaximumUpdateFreq = 1000;
  // The signal peaks at 0.5 + 2 = 2.5. A period has 64 / 4 = 16 samples, so the fourth one after
  // the start falls on the peak and passes the mark of 2.4. The lower mark is out of reach, so the
  // range flag can come only from the upper one.
  p.UpperMark = {2.4};
  p.LowerMark = {-10};
  TOnlineDisplayModel d;
  d.Prepare(p);
  for (std::int64_t k = 0; k < 2048; ++k) {
    const double x = m + a * std::sin(2 * std::numbers::pi * f * k / fs);
    s.DataBuffer.Store(k, 0, x);
    // Ten times the raw value, so the calibrated variance has to be 100 times the raw one.
    s.DataBufferIncludingCalibFunction.Store(k, 0, 10 * x);
    if (k % 100 == 99 || k == 2047) {
      // The scans are stored before their count is published, and the display is ticked last, as
      // it reads up to the count it is given. Ticks come after 100, 200 and so on to 2000 scans,
      // with a last one at 2048 for the rest.
      s.PublishSampleNo(k + 1);
      ASSERT_TRUE(d.Tick(s, k + 1));
    }
  }
  // 2048 samples are 128 whole periods of 16, so the sine sums to zero and the closed forms hold
  // down to rounding error.
  EXPECT_NEAR(d.Mean(0, false), m, 1e-9);
  EXPECT_NEAR(d.Variance(0, false), a * a / 2, 1e-9);
  EXPECT_NEAR(d.Variance(0, true), 100 * a * a / 2, 1e-6);
  EXPECT_TRUE(d.OutOfRange(0));
  // Blocks of 256 with overlap round(0.2 x 256) = 51: 1 + floor((2048 - 256) / 205) blocks.
  EXPECT_EQ(d.NumOfSubSeries(), 1 + (2048 - 256) / 205);
  const std::vector<double>& S = d.Spectrum(0, false);
  // The line spacing is 64 / 256 = 0.25 Hz, which puts the peak for 4 Hz at index 16. The sum
  // below starts at index 1 to leave out zero frequency, and times the spacing it has to give the
  // variance of 2 within 0.04.
  const double df = fs / 256;
  std::size_t peak = 1;
  double sum = 0;
  for (std::size_t j = 1; j < S.size(); ++j) {
    if (S[j] > S[peak]) peak = j;
    sum += S[j] * df;
  }
  EXPECT_EQ(peak, static_cast<std::size_t>(f / df));
  EXPECT_NEAR(sum, a * a / 2, 0.02 * a * a / 2);
  // Floating window: fs / u x length points at most.
  EXPECT_LE(d.PointCount(0), static_cast<std::size_t>(fs * 2.0));
  std::vector<TDisplayPoint> pts;
  d.Points(0, pts);
  // Time counts from the first sample at 0, so the last of 2048 lies at 2047 / 64 s, not at 2048 /
  // 64.
  EXPECT_NEAR(pts.back().T, 2047 / fs, 1e-12);
}

// Ticks of every size over a ring they pass through many times, three channels, spectra of
// every third scan in blocks of 64 (several blocks in one tick), chart points of every seventh:
// sums, range marks, current values, spectra and points are those of the scans taken one at a
// time as the display's rules say, worked out here from the signal.
TEST(OnlineDisplay, TicksOfAnySizeGiveTheResultsOfOneScanAtATime) {
  const int kChannels = 3;
  const std::int64_t kRing = 500, kScans = 5000;
  const std::int32_t N = 64, us = 3, ut = 7;
  // Channel 1 has a single spike of 20 at scan 2222. Elsewhere the raw values stay within 1.2 of
  // zero and the calibrated ones between -4 and 2.6, inside the marks of 5, so that one scan alone
  // must set the range flag.
  const auto raw = [](std::int64_t s, int c) {
    return std::sin(0.05 * static_cast<double>(s) * (c + 1)) + 0.1 * c +
           (c == 1 && s == 2222 ? 20.0 : 0.0);
  };
  const auto cal = [&](std::int64_t s, int c) { return 3.0 * raw(s, c) - 1.0; };
  TAcquisitionRunState st;
  st.NumberOfChannels = kChannels;
  st.SoftwareBufferSize = static_cast<std::int32_t>(kRing);
  st.AllocateRings();
  TOnlineDisplayParams p;
  p.SampleFreq = 70.0;
  p.RunTillAborted = true;
  p.NumberOfChannels = kChannels;
  p.SoftwareBufferSize = kRing;
  // The rates are derived from the wanted steps: 70 / 3 and 70 / 7 per second make the display use
  // every third scan for spectra and every seventh for points. The assertions after Prepare
  // confirm this before anything is built on it.
  p.SpectraMaximumUpdateFreq = p.SampleFreq / us;
  p.TimeSeriesMaximumUpdateFreq = p.SampleFreq / ut;
  p.SpectraDataNoInFFTBlockAutomatic = false;
  p.SpectraDataNoInFFTBlock = N;
  p.SpectraTaperWidth = 0.2;
  p.SpectraOverlap = 0.2;
  p.TimeSeriesUpdateMethod = 0;
  p.TimeSeriesLengtOfXAxis = 20.0;
  p.UpperMark = {5.0, 5.0, 5.0};
  p.LowerMark = {-5.0, -5.0, -5.0};
  TOnlineDisplayModel d;
  d.Prepare(p);
  ASSERT_EQ(d.UnderSamplingSpectra(), us);
  ASSERT_EQ(d.UnderSamplingTimeSeries(), ut);
  // No tick exceeds the ring's 500 scans, since older ones would be overwritten before the display
  // saw them. 499, 500 and 1 try the edges of the ring, and 192 or more scans hold several
  // spectrum blocks. The list repeats until 5000 scans are done, the last tick being cut to fit.
  const std::int64_t ticks[] = {1, 2, 37, 499, 500, 1, 64, 3, 450, 192, 250, 13};
  std::int64_t F = 0;
  for (std::size_t t = 0; F < kScans; ++t) {
    const std::int64_t to = std::min(kScans, F + ticks[t % std::size(ticks)]);
    for (std::int64_t s = F; s < to; ++s)
      for (int c = 0; c < kChannels; ++c) {
        st.DataBuffer.Store(s % kRing, c, raw(s, c));
        st.DataBufferIncludingCalibFunction.Store(s % kRing, c, cal(s, c));
      }
    F = to;
    st.PublishSampleNo(F);
    ASSERT_TRUE(d.Tick(st, F));
  }
  // The same one scan at a time, from the signal.
  const TCosineTaper taper(N, 0.2);
  // 64 x 0.2 = 12.8 rounds to 13 values kept, so blocks start 51 values apart.
  const std::int32_t keep = static_cast<std::int32_t>(std::nearbyint(N * 0.2));
  TDynamicVector work(static_cast<std::size_t>(N)), P;
  for (int c = 0; c < kChannels; ++c) {
    double sr = 0, sc = 0, qr = 0, qc = 0;
    for (std::int64_t s = 0; s < kScans; ++s) {
      sr += raw(s, c);
      sc += cal(s, c);
      qr += raw(s, c) * raw(s, c);
      qc += cal(s, c) * cal(s, c);
    }
    const double n = static_cast<double>(kScans);
    // Compared exactly, not within a tolerance. Floating-point sums depend on the order of adding,
    // so the display has to add scan by scan in the same order, however the ticks divide them;
    // summing each tick apart and adding the parts could fail here.
    EXPECT_EQ(d.Mean(c, false), sr / n) << c;
    EXPECT_EQ(d.Mean(c, true), sc / n) << c;
    EXPECT_EQ(d.Variance(c, false), std::max(0.0, qr / n - (sr / n) * (sr / n))) << c;
    EXPECT_EQ(d.Variance(c, true), std::max(0.0, qc / n - (sc / n) * (sc / n))) << c;
    EXPECT_EQ(d.OutOfRange(c), c == 1) << c;
    EXPECT_EQ(d.Current(c, false), raw(kScans - 1, c)) << c;
    EXPECT_EQ(d.Current(c, true), cal(kScans - 1, c)) << c;
    // Blocks of the under-sampled values (scans s with s + 1 a multiple of 3), each starting
    // with the last keep values of the one before; the spectra are their running mean.
    for (const bool calibrated : {false, true}) {
      std::vector<double> values;
      // Starts at scan 2, the third one, and gives 1666 values for 5000 scans. With blocks of 64
      // that start 51 apart this makes 32 blocks.
      for (std::int64_t s = us - 1; s < kScans; s += us)
        values.push_back(calibrated ? cal(s, c) : raw(s, c));
      std::vector<double> mean(static_cast<std::size_t>(N / 2), 0.0);
      int blocks = 0;
      for (std::size_t start = 0; start + static_cast<std::size_t>(N) <= values.size();
           start += static_cast<std::size_t>(N - keep), ++blocks) {
        taper.Apply(values.data() + start, work.data());
        CalcPeriodogram(p.SampleFreq / us, N, work, P);
        for (std::size_t j = 0; j < mean.size(); ++j)
          mean[j] = (blocks * mean[j] + P[j]) / (blocks + 1.0);
      }
      EXPECT_EQ(d.NumOfSubSeries(), blocks);
      EXPECT_EQ(d.Spectrum(c, calibrated), mean) << c << (calibrated ? " calibrated" : " raw");
    }
    // The floating window's points: every seventh scan, the newest ones.
    std::vector<TDisplayPoint> pts;
    d.Points(c, pts);
    ASSERT_FALSE(pts.empty());
    // Points are the scans divisible by 7, counted from scan 0, unlike the spectra, which begin at
    // scan 2. The newest is 4999 / 7 * 7 = 4998 in whole-number division, and the loop goes back
    // from there in steps of 7.
    std::int64_t s = (kScans - 1) / ut * ut;
    for (std::size_t k = pts.size(); k-- > 0; s -= ut) {
      ASSERT_EQ(pts[k].T, static_cast<double>(s) / p.SampleFreq) << k;
      ASSERT_EQ(pts[k].Raw, raw(s, c)) << k;
      ASSERT_EQ(pts[k].Calibrated, cal(s, c)) << k;
    }
  }
}

TEST(OnlineDisplay, RatesTextsAndBlockLength) {
  // 1000 samples per second shown at no more than 100 gives every tenth. A sampling rate below the
  // limit gives 1, not 0, so the step can be used as a divisor.
  EXPECT_EQ(UnderSampling(1000, 100), 10);
  EXPECT_EQ(UnderSampling(50, 100), 1);
  // A test of 1000 samples gets a block that fits into it, 512. With the last argument true the
  // sample count doesn't limit the block, and it becomes 4096.
  EXPECT_EQ(AutomaticBlockLength(100, 1, 1000, false), 512);
  EXPECT_EQ(AutomaticBlockLength(100, 1, 1000, true), 4096);
  // The sign is written for positive values too, with three decimals. An empty unit leaves out the
  // blank before it as well.
  EXPECT_EQ(FormatDisplayValue(1.2344, "V"), "+1.234 V");
  EXPECT_EQ(FormatDisplayValue(-0.05, "V"), "-0.050 V");
  EXPECT_EQ(FormatDisplayValue(12.3456, ""), "+12.346");
  EXPECT_EQ(FormatDisplayVariance(0.00123, "V"), "0.00123 V\xC2\xB2");
  EXPECT_EQ(ElapsedText(1200, 100, 6000, false), "Time Elapsed: 12 s / 60 s");
  // Without a set end the total is left out, but the blank before it stays.
  EXPECT_EQ(ElapsedText(1200, 100, 0, true), "Time Elapsed: 12 s ");
}

// The time and the progress of a test are told from one count of scans: the time elapsed and
// the test's duration both in whole seconds (the time rounded down, the duration rounded), also
// for a short test; nothing passes 100 %.
TEST(OnlineDisplay, ElapsedTimeAndProgressAgree) {
  struct TCase {
    std::int64_t Scans;
    double Fs;
    std::int64_t N;
    const char* Elapsed;
    int Percent;
  };
  for (const TCase& c : std::initializer_list<TCase>{
           {395, 100, 500, "Time Elapsed: 3 s / 5 s", 79},       // a 5 s test at 79 %
           {500, 100, 500, "Time Elapsed: 5 s / 5 s", 100},      // its end
           {30, 10, 50, "Time Elapsed: 3 s / 5 s", 60},          // 30 / 10 in binary is 3
           {0, 100, 500, "Time Elapsed: 0 s / 5 s", 0},          // no scan yet
           {1240, 100, 1250, "Time Elapsed: 12 s / 12 s", 99},   // a 12.5 s test near its end
           {1250, 100, 1250, "Time Elapsed: 12 s / 12 s", 100},  // and at its end
           {1349, 100, 1350, "Time Elapsed: 13 s / 14 s", 99},   // 13.5 s: the duration rounded
           {1199, 100, 6000, "Time Elapsed: 11 s / 60 s", 19},   // whole seconds, rounded down
           {6000, 100, 6000, "Time Elapsed: 60 s / 60 s", 100},  // the end of a long test
       }) {
    SCOPED_TRACE(c.Elapsed);
    // Time and percentage come from the same scan count but round differently. The duration goes
    // to the nearest second with halves to the even one, so 12.5 s shows as 12 and 13.5 s as 14.
    // The percentage is rounded down: 1349 of 1350 scans is 99.9 % and shows 99, so 100 appears
    // only at the end.
    EXPECT_EQ(ElapsedText(c.Scans, c.Fs, c.N, false), c.Elapsed);
    EXPECT_EQ(ProgressPercent(c.Scans, c.N), c.Percent);
  }
  // More scans than the test asks for are held at 100, not shown as 116.
  EXPECT_EQ(ProgressPercent(7000, 6000), 100);
  EXPECT_EQ(SubSeriesTitle(1, 512), "1 subserie of 512 datapoints");
  EXPECT_EQ(SubSeriesTitle(3, 512), "3 subseries of 512 datapoints");
}

}  // namespace
