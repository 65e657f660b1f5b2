// The file life cycle of a series on its own: a next file that cannot be created fails alone,
// a file whose archive cannot be written is whole and handed over unzipped, a zipped file's data
// files wait for its analyses, and every file counts once.
#include "acquisition/series_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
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
