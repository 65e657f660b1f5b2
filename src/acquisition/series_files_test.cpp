// The file life cycle of a series on its own: a next file that cannot be created fails alone,
// a file whose archive cannot be written is whole and handed over unzipped, a zipped file's data
// files wait for its analyses, and every file counts once.
#include "acquisition/series_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "acquisition/post_series_test_support.h"
#include "testing/test_support.h"

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using namespace std::chrono_literals;

namespace {

// One ASCII channel at 100 Hz, files of 50 scans, the scans produced by the test.
struct TFiles {
  TempDir dir;
  TAcquisitionRunState s;
  TSeriesFiles files{s};

  explicit TFiles(bool Zip, bool KeepsDataFiles = false) {
    s.SampleFreq = 100.0;
    s.NumberOfSamples = 50;
    s.NumberOfChannels = 1;
    s.SoftwareBufferSize = 1000;
    s.DataFileType = "ASCII";
    s.ASCIIStoreHeader = false;
    s.ZipCompressFiles = Zip;
    s.ZipKeepsDataFiles = KeepsDataFiles;
    s.DataFileNames = {(dir / "a.dat").string()};
    s.DemoBoards.resize(1);
    s.DemoBoards[0].AnalogInputCapabilities[0].UpperRange = 10.0;
    TChannelsElement e;
    e.Gain = 1.0;
    e.CalibFunction = "X";
    s.Channels.push_back(e);
    s.AllocateRings();
    s.Error = 0;
  }
  TStoringFilePart Part(const std::string& Name, std::int64_t FirstScan, bool Owners = true) {
    TStoringFilePart part;
    part.Names = {(dir / Name).string()};
    part.FirstScan = FirstScan;
    part.Scans = s.NumberOfSamples;
    part.Exclusive = true;
    part.ZipFailureIsOwners = Owners;
    return part;
  }
  void Produce(std::int64_t Count) {
    for (std::int64_t scan = s.ReadSampleNo(); scan < Count; ++scan) {
      s.DataBuffer.Store(scan % s.DataBuffer.Rows(), 0, static_cast<double>(scan % 100));
      s.DataBufferIncludingCalibFunction.Store(scan % s.DataBuffer.Rows(), 0,
                                               static_cast<double>(scan % 100));
      s.PublishSampleNo(scan + 1);
    }
  }
  std::vector<std::string> Folder() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.path()))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

}  // namespace

// Files of every outcome: each counts once, and the files cut short are named (the latest
// twenty of a series without end).
TEST(SeriesFiles, TheTallyCountsEachFileOnceAndNamesThoseCutShort) {
  TSeriesFileTally none;
  EXPECT_EQ(none.Text(), "");
  TSeriesFileTally t;
  t.Whole(false);
  t.Whole(true);
  t.Stopped();
  t.CutShort("b.dat");
  EXPECT_EQ(t.Files(), 4u);
  EXPECT_EQ(t.Text(),
            "Files of the series: 4 stored: 2 whole (1 kept unzipped, the zip archive could not "
            "be written), 1 stopped, 1 cut short by a failure and not analysed (b.dat)");
  TSeriesFileTally many;
  for (int i = 0; i < 25; ++i) many.CutShort("f" + std::to_string(i));
  EXPECT_EQ(many.Files(), 25u);
  const std::string text = many.Text();
  EXPECT_NE(text.find("25 cut short by a failure and not analysed (... f5, f6,"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("f4,"), std::string::npos) << text;
}

// The next file cannot be created (the opening hook fails it alone): it raises no stop code, the
// file in work records to its end, the failure names the file and the cause, and nothing of the
// next file is left.
TEST(SeriesFiles, ANextFileThatCannotBeCreatedFailsAloneAndLeavesNothing) {
  for (const int error : {EMFILE, ENOSPC, EROFS}) {
    SCOPED_TRACE(std::strerror(error));
    TFiles f(false);
    const std::string next = (f.dir / "b.dat").string();
    f.files.SetOpen([&](const char* name, int flags, mode_t mode) {
      if (next == name) {
        errno = error;
        return -1;
      }
      return ::open(name, flags, mode);
    });
    f.files.Open(f.Part("a.dat", 0));
    ASSERT_TRUE(f.s.FilesOpenedSuccesfully);
    f.files.OpenAhead(f.Part("b.dat", 50));
    ASSERT_TRUE(
        marelog::testing::WaitUntil([&] { return f.files.NextFailed(); }, "the next file to fail"));
    EXPECT_EQ(f.s.CurrentError(), 0) << "the file in work goes on";
    std::string text;
    EXPECT_EQ(f.files.TakeNextFailure(text), acquisition_error::DataFileNotCreated);
    EXPECT_EQ(text, "Cannot create file " + next + ": " + std::strerror(error));
    EXPECT_FALSE(f.files.HasNext());
    f.Produce(50);
    ASSERT_TRUE(marelog::testing::WaitUntil([&] { return f.files.AllFinished(); },
                                            "the file in work to close"));
    const TSeriesFileEnd end = f.files.TakeInWork(f.s.DataFileNames, 0);
    EXPECT_EQ(end.Stored, 50);
    EXPECT_EQ(end.Error, "");
    EXPECT_EQ(f.Folder(), std::vector<std::string>{"a.dat"});
  }
}

// The archive cannot be written (a folder holds its name): for a series' file that is the owner's
// to report, the file is whole (no stop code, no error of its own), its data file stays and it
// is handed over unzipped. A file whose zip failure is its own fails the test (code 9) as before.
TEST(SeriesFiles, AFileWhoseArchiveCannotBeWrittenIsWholeAndHandedOverUnzipped) {
  for (const bool owners : {true, false}) {
    SCOPED_TRACE(owners ? "a series' file" : "a test's file");
    TFiles f(true);
    fs::create_directory(f.dir / "a.zip");
    f.files.Open(f.Part("a.dat", 0, owners));
    f.Produce(50);
    ASSERT_TRUE(
        marelog::testing::WaitUntil([&] { return f.files.AllFinished(); }, "the file to close"));
    const TSeriesFileEnd end = f.files.TakeInWork({(f.dir / "a.dat").string()}, 0);
    EXPECT_EQ(end.Stored, 50);
    EXPECT_FALSE(end.Zipped);
    EXPECT_NE(end.ZipError.find("the data files are kept unpacked"), std::string::npos)
        << end.ZipError;
    EXPECT_TRUE(fs::exists(f.dir / "a.dat"));
    EXPECT_EQ(f.s.CurrentError(), owners ? 0 : acquisition_error::WriteError);
    EXPECT_EQ(end.Error.empty(), owners) << end.Error;
    if (owners) {
      marelog::testing::TRecordingSeries runner;
      TSeriesFiles::HandOver(end, runner, true);
      ASSERT_EQ(runner.files.size(), 1u);
      EXPECT_EQ(runner.files[0].first, (f.dir / "a.dat").string());
      EXPECT_TRUE(runner.present.empty()) << "handed as a plain data file";
    }
  }
}

// A zipped file whose data files wait for its analyses: they are on disk when it is handed over
// and go once its analyses have ended; a zipped file not handed over has them deleted at once.
TEST(SeriesFiles, AZippedFilesDataFilesWaitForItsAnalyses) {
  for (const bool handed : {true, false}) {
    SCOPED_TRACE(handed ? "handed over" : "not handed over");
    TFiles f(true, true);
    f.files.Open(f.Part("a.dat", 0));
    f.Produce(50);
    ASSERT_TRUE(marelog::testing::WaitUntil([&] { return f.files.AllFinished(); },
                                            "the file to close and zip"));
    const TSeriesFileEnd end = f.files.TakeInWork({(f.dir / "a.dat").string()}, 0);
    ASSERT_TRUE(end.Zipped);
    ASSERT_EQ(end.Kept, TDynamicVectorString{(f.dir / "a.dat").string()});
    EXPECT_EQ(f.Folder(), (std::vector<std::string>{"a.dat", "a.zip"}));
    if (handed) {
      marelog::testing::TRecordingSeries runner;
      TSeriesFiles::HandOver(end, runner, false);
      ASSERT_EQ(runner.present, std::vector<bool>{true});
    } else {
      EXPECT_EQ(TSeriesFiles::DeleteKept(end), "");
    }
    EXPECT_EQ(f.Folder(), std::vector<std::string>{"a.zip"});
  }
}

namespace {

// The run's side of a series split without a stop: the splits and the ends of the files split
// off, each counted and handed over (or its kept data files deleted) as the run does.
struct TSeries : TFiles {
  marelog::testing::TRecordingSeries runner;
  std::vector<std::string> protectedNames;
  std::vector<std::pair<std::string, bool>> splits;  // the file split off and Running
  std::vector<std::string> cutLines;
  std::vector<std::string> failures;

  explicit TSeries(bool Zip) : TFiles(Zip, Zip) {
    s.DataFileNames = {(dir / "first.dat").string()};
    TSeriesFiles::THooks hooks;
    hooks.Part = [] {
      TStoringFilePart part;
      part.Exclusive = true;
      part.ZipFailureIsOwners = true;
      return part;
    };
    hooks.Folder = [this] { return dir.path().string(); };
    hooks.Ext = [] { return std::string(".dat"); };
    hooks.Protect = [this](const TDynamicVectorString& Names) {
      protectedNames.insert(protectedNames.end(), Names.begin(), Names.end());
    };
    hooks.Split = [this](const TDynamicVectorString& Names, std::int64_t, bool Running) {
      splits.emplace_back(Names.empty() ? std::string() : Names[0], Running);
    };
    hooks.Closed = [this](const TSeriesFileEnd& File, std::int32_t Error) {
      if (!File.Error.empty()) failures.push_back(TSeriesFiles::FailureText(File));
      End(File, Error, false);
    };
    files.SetHooks(std::move(hooks));
  }
  TStoringFilePart First() {
    TStoringFilePart part;
    part.Names = s.DataFileNames;
    part.FirstScan = files.FileFirstScan();
    part.Scans = s.NumberOfSamples;
    part.Exclusive = true;
    part.ZipFailureIsOwners = true;
    return part;
  }
  void End(const TSeriesFileEnd& File, std::int32_t Error, bool Last) {
    const std::string cut = files.Count(File, Error, "");
    if (!cut.empty()) cutLines.push_back(cut);
    EXPECT_EQ(TSeriesFiles::Finish(File, Error == acquisition_error::Idle, &runner, Last), "");
  }
  // The test's end as the run ends it: the files split off, then the file in work.
  void EndTest(bool StopCode) {
    files.SettleAtEnd();
    ASSERT_TRUE(marelog::testing::WaitUntil([&] { return files.AllFinished(); },
                                            "the file in work to close"));
    const TSeriesFileEnd end = files.TakeInWork(s.DataFileNames, files.FileFirstScan());
    const std::int32_t error =
        files.WholeBeforeFailure(end) ? acquisition_error::Idle : s.CurrentError();
    End(end, StopCode ? acquisition_error::UserStop : error, true);
  }
  std::vector<std::string> Handed() const {
    std::vector<std::string> names;
    for (const auto& f : runner.files) names.push_back(fs::path(f.first).filename().string());
    return names;
  }
};

}  // namespace

// The next file is opened ahead, the series splits into it, and the file after it cannot be made
// (each cause, zip off, on, and on with an archive that cannot be written): the file in work is
// recorded to its end, closed whole and handed over (unzipped when its archive cannot be
// written), no stub of the failed file is left, and each file of the series counts once.
TEST(SeriesFiles, AFailingNextFileAfterASplitLeavesTheFileInWorkWholeAndHandedOver) {
  enum class TZip { Off, On, Blocked };
  for (const int error : {EMFILE, ENOSPC, EROFS}) {
    for (const TZip zip : {TZip::Off, TZip::On, TZip::Blocked}) {
      SCOPED_TRACE(std::string(std::strerror(error)) + ", zip " +
                   (zip == TZip::Off  ? "off"
                    : zip == TZip::On ? "on"
                                      : "blocked"));
      TSeries f(zip != TZip::Off);
      std::atomic<bool> failing{false};
      std::string failedName;
      std::mutex nameMutex;
      f.files.SetOpen([&](const char* name, int flags, mode_t mode) {
        if (failing.load() && fs::path(name).extension() == ".dat") {
          std::lock_guard lock(nameMutex);
          failedName = name;
          errno = error;
          return -1;
        }
        return ::open(name, flags, mode);
      });
      f.files.Open(f.First());
      ASSERT_TRUE(f.s.FilesOpenedSuccesfully);
      // Ten scans before its end the next file is opened ahead.
      f.Produce(39);
      f.files.Advance(0.1);
      EXPECT_FALSE(f.files.HasNext()) << "opened too early";
      f.Produce(40);
      f.files.Advance(0.1);
      ASSERT_TRUE(f.files.HasNext());
      const std::string second = f.files.Next().Names[0];
      EXPECT_EQ(f.protectedNames, std::vector<std::string>{second});
      ASSERT_TRUE(marelog::testing::WaitUntil([&] { return fs::exists(second); },
                                              "the next file to be created"));
      if (zip == TZip::Blocked) fs::create_directory(fs::path(second).replace_extension(".zip"));
      f.Produce(50);
      f.files.Advance(0.1);
      ASSERT_EQ(f.splits.size(), 1u);
      EXPECT_EQ(f.splits[0], std::make_pair((f.dir / "first.dat").string(), true));
      EXPECT_EQ(f.s.DataFileNames, TDynamicVectorString{second});
      EXPECT_EQ(f.files.FileFirstScan(), 50);
      ASSERT_TRUE(marelog::testing::WaitUntil(
          [&] {
            f.files.Advance(0.1);
            return !f.files.HasClosing();
          },
          "the first file to close and end"));
      // The file after the second one cannot be made.
      failing = true;
      f.Produce(90);
      f.files.Advance(0.1);
      ASSERT_TRUE(marelog::testing::WaitUntil(
          [&] {
            f.files.Advance(0.1);
            return !f.files.NextFailure().empty();
          },
          "the next file's failure to be taken"));
      EXPECT_EQ(f.s.CurrentError(), 0) << "the file in work records on";
      EXPECT_FALSE(f.files.HasNext());
      {
        std::lock_guard lock(nameMutex);
        EXPECT_EQ(f.files.NextFailure(),
                  "Cannot create file " + failedName + ": " + std::strerror(error));
      }
      f.files.Advance(0.1);
      EXPECT_FALSE(f.files.HasNext()) << "no second try while the failure is pending";
      f.Produce(100);
      f.files.Advance(0.1);
      EXPECT_EQ(f.s.CurrentError(), acquisition_error::DataFileNotCreated);
      f.EndTest(false);
      EXPECT_TRUE(f.failures.empty());
      EXPECT_TRUE(f.cutLines.empty());
      EXPECT_EQ(f.Handed(),
                (std::vector<std::string>{"first.dat", fs::path(second).filename().string()}));
      const std::string whole = "Files of the series: 2 stored: 2 whole";
      EXPECT_EQ(f.files.Tally().Text(),
                zip == TZip::Blocked
                    ? whole + " (1 kept unzipped, the zip archive could not be written)"
                    : whole);
      // The data files of the archives went once analysed; the failed file left nothing.
      const std::string stem = fs::path(second).stem().string();
      std::vector<std::string> left;
      if (zip == TZip::Off) left = {stem + ".dat", "first.dat"};
      if (zip == TZip::On) left = {stem + ".zip", "first.zip"};
      if (zip == TZip::Blocked) left = {stem + ".dat", stem + ".zip", "first.zip"};
      std::sort(left.begin(), left.end());
      EXPECT_EQ(f.Folder(), left);
    }
  }
}

// A stop while the next file is opened ahead: before its first scan it holds nothing and removes
// itself (no split, the file in work is the stopped one); after its first scan it is the file in
// work (the series splits at the end of the test) and the file before it is whole.
TEST(SeriesFiles, AStopWithTheNextFileOpenedAheadLeavesNoStub) {
  for (const bool pastItsFirstScan : {false, true}) {
    SCOPED_TRACE(pastItsFirstScan ? "after its first scan" : "before its first scan");
    TSeries f(false);
    f.files.Open(f.First());
    f.Produce(45);
    f.files.Advance(0.1);
    ASSERT_TRUE(f.files.HasNext());
    const std::string second = f.files.Next().Names[0];
    ASSERT_TRUE(marelog::testing::WaitUntil([&] { return fs::exists(second); },
                                            "the next file to be created"));
    if (pastItsFirstScan) f.Produce(55);  // a late tick: no split yet
    f.s.RaiseError(acquisition_error::UserStop);
    f.EndTest(true);
    EXPECT_FALSE(f.files.HasNext());
    const std::string secondFile = fs::path(second).filename().string();
    if (pastItsFirstScan) {
      EXPECT_EQ(
          f.splits,
          (std::vector<std::pair<std::string, bool>>{{(f.dir / "first.dat").string(), false}}));
      EXPECT_EQ(f.Handed(), std::vector<std::string>{"first.dat"});
      EXPECT_EQ(f.files.Tally().Text(), "Files of the series: 2 stored: 1 whole, 1 stopped");
      std::vector<std::string> left{secondFile, "first.dat"};
      std::sort(left.begin(), left.end());
      EXPECT_EQ(f.Folder(), left);
    } else {
      EXPECT_TRUE(f.splits.empty());
      EXPECT_TRUE(f.Handed().empty());
      EXPECT_EQ(f.files.Tally().Text(), "Files of the series: 1 stored: 0 whole, 1 stopped");
      EXPECT_EQ(f.Folder(), std::vector<std::string>{"first.dat"});
    }
  }
}

// How a file's code counts it: whole, stopped, cut short with scans (named, with the log line)
// or nothing at all when it failed before its first scan; each file in exactly one count.
TEST(SeriesFiles, EachFileEndsInExactlyOneCount) {
  namespace ae = acquisition_error;
  struct TCase {
    std::int32_t error;
    std::int64_t stored;
    std::string zipError;
    std::string text;
    std::string line;
  };
  const std::vector<TCase> cases = {
      {ae::Idle, 50, "", "Files of the series: 1 stored: 1 whole", ""},
      {ae::Idle, 50, "No room",
       "Files of the series: 1 stored: 1 whole (1 kept unzipped, the zip "
       "archive could not be written)",
       ""},
      {ae::UserStop, 20, "", "Files of the series: 1 stored: 0 whole, 1 stopped", ""},
      {ae::WindowClosed, 0, "", "Files of the series: 1 stored: 0 whole, 1 stopped", ""},
      {ae::WriteError, 20, "",
       "Files of the series: 1 stored: 0 whole, 1 cut short by a failure and not analysed (t.dat)",
       "t.dat was cut short by a failure after 20 scans (disk full); it is kept and not analysed"},
      {ae::StoringTooSlow, 1, "",
       "Files of the series: 1 stored: 0 whole, 1 cut short by a failure and not analysed (t.dat)",
       "t.dat was cut short by a failure after 1 scans (disk full); it is kept and not analysed"},
      {ae::DataFileNotCreated, 0, "", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.error);
    TAcquisitionRunState s;
    TSeriesFiles files(s);
    TSeriesFileEnd end;
    end.Names = {"/data/t.dat"};
    end.Stored = c.stored;
    end.ZipError = c.zipError;
    EXPECT_EQ(files.Count(end, c.error, "disk full"), c.line);
    EXPECT_EQ(files.Tally().Text(), c.text);
    EXPECT_EQ(files.Tally().Files(), c.text.empty() ? 0u : 1u);
  }
}
