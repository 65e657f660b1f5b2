/*
 * Checks the export against a fake owner that writes small files in a temporary folder: first the
 * free functions, then the dialog through simulated clicks. Data files hold "data of" and their
 * own name while exports hold "kind:entry", so the bytes of a file tell who wrote it last. The
 * fake also records the names it is asked to write, which separates a name refused beforehand from
 * a write that failed. The dialog tests read the closing messages and their kinds from a recording
 * prompt.
 */
#include "ui/forms/export_all_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <sstream>

#include "testing/test_support.h"
#include "types/errors.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

namespace fs = std::filesystem;
using marelog::testing::TempDir;

// A file that cannot be opened reads as an empty string, so a missing export fails the comparison
// with its expected bytes. Binary mode keeps "\r\n" as written.
std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Makes the parent folders and replaces an existing file. The stream is a temporary, so it is
// closed at the end of the statement and a following Read sees the bytes.
void Put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A window of entries with one data file each; kind k of entry i writes "k:i\r\n" unless the
// entry has no results.
struct TFakeOwner : TExportAllOwner {
  std::vector<TExportKind> Kinds;
  std::vector<std::string> Texts, Files;
  // Left empty, it means that each entry has results; otherwise it needs one value per entry.
  std::vector<bool> HasResults;
  // -1 equals no entry index, so by default no write raises.
  std::int32_t FailAt = -1;  // the write of this entry raises
  std::vector<std::string> Calls;
  std::vector<TExportKind> ExportKinds() const override { return Kinds; }
  // The selector is ignored: both kinds walk the same two entries although their Selector values
  // differ.
  std::int32_t EntryCount(std::int32_t) const override {
    return static_cast<std::int32_t>(Texts.size());
  }
  std::string EntryFileText(std::int32_t, std::int32_t e) const override {
    return Texts[static_cast<std::size_t>(e)];
  }
  std::string EntryDataFile(std::int32_t, std::int32_t e) const override {
    return Files[static_cast<std::size_t>(e)];
  }
  std::vector<std::string> DataFiles() const override { return Files; }
  bool WriteExport(std::int32_t k, std::int32_t e, const fs::path& name) override {
    // Recorded before the failure and the no-result case, so an empty Calls proves that the owner
    // was not asked to write at all.
    Calls.push_back(name.string());
    if (e == FailAt) throw EFileIOError("Cannot create file " + name.string());
    if (!HasResults.empty() && !HasResults[static_cast<std::size_t>(e)]) return false;
    Put(name, std::to_string(k) + ":" + std::to_string(e) + "\r\n");
    return true;
  }
};

// The entry texts equal the names of the data files. The second kind has an empty suffix, so with
// the data file's folder its export name is the data file itself: "a/run1.dat" for entry 0.
TFakeOwner TwoFilesInTwoFolders(const TempDir& dir) {
  TFakeOwner o;
  o.Kinds = {{"Spectrum", "Spectrum.dat", 0}, {"Individual Waves", "", 1}};
  o.Texts = {"run1.dat", "run2.dat"};
  o.Files = {(dir / "a/run1.dat").string(), (dir / "b/run2.dat").string()};
  for (const std::string& f : o.Files) Put(f, "data of " + f);
  return o;
}

TEST(ExportAll, FileNamesAreFolderEntryTextAndSuffixWithNothingBetween) {
  TempDir dir;
  struct TCase {
    bool Same;
    std::int32_t Kind;
    std::vector<std::string> Expected;  // relative to dir
  } cases[] = {
      {false, 0, {"out/run1.datSpectrum.dat", "out/run2.datSpectrum.dat"}},
      {true, 0, {"a/run1.datSpectrum.dat", "b/run2.datSpectrum.dat"}},
  };
  for (const TCase& c : cases) {
    TFakeOwner o = TwoFilesInTwoFolders(dir);
    // The user folder is passed in both cases, but the second must ignore it and write beside the
    // data files. RunExportAll does not create "out"; Put does so when the fake writes.
    const TExportAllResult r = RunExportAll(o, c.Kind, c.Same, dir / "out", {});
    ASSERT_EQ(r.Written.size(), c.Expected.size());
    for (std::size_t i = 0; i < c.Expected.size(); ++i) {
      EXPECT_EQ(fs::path(r.Written[i]), dir / c.Expected[i]);
      EXPECT_EQ(Read(dir / c.Expected[i]),
                std::to_string(c.Kind) + ":" + std::to_string(i) + "\r\n");
    }
    EXPECT_EQ(r.Entries, 2);
  }
}

// An empty suffix in the data files' folder names the data files themselves: never written, the
// data stays, the names are listed.
TEST(ExportAll, ANameEqualToADataFileIsNeverWritten) {
  TempDir dir;
  TFakeOwner o = TwoFilesInTwoFolders(dir);
  // Kind 1 has the empty suffix, so both names built here hit a data file.
  const TExportAllResult r = RunExportAll(o, 1, true, {}, {});
  EXPECT_TRUE(r.Written.empty());
  ASSERT_EQ(r.DataFileHit.size(), 2u);
  EXPECT_TRUE(o.Calls.empty());
  for (const std::string& f : o.Files) EXPECT_EQ(Read(f), "data of " + f);
  const std::string m = ExportAllMessage(r);
  // rfind with position 0 can match at the start alone, so this tests that the message begins with
  // the text.
  EXPECT_EQ(m.rfind("Export to 0 files has been performed", 0), 0u) << m;
  EXPECT_NE(m.find(o.Files[0]), std::string::npos);
  EXPECT_NE(m.find(o.Files[1]), std::string::npos);
}

TEST(ExportAll, DataFileNamesAreRecognisedThroughOtherSpellingsLinksAndArchives) {
  TempDir dir;
  Put(dir / "d/run1.dat", "x");
  Put(dir / "d/set.zip", "zip");
  // The link's path differs from the listed one even when normalised, so this case passes only
  // through the comparison on disk.
  fs::create_symlink(dir / "d/run1.dat", dir / "d/link.dat");
  // The member is joined with a backslash, and the table below expects the archive in front of it
  // to be recognised.
  const std::vector<std::string> files = {(dir / "d/run1.dat").string(),
                                          (dir / "d/set.zip").string() + "\\member.dat"};
  struct TCase {
    fs::path Target;
    bool Hit;
  } cases[] = {
      {dir / "d/run1.dat", true},
      {dir / "d/./run1.dat", true},
      {dir / "d/../d/run1.dat", true},
      {dir / "d/link.dat", true},  // the same file through a link
      {dir / "d/set.zip", true},   // the archive of a listed member
      {dir / "d/run1.datSpectrum.dat", false},
      {dir / "d/run2.dat", false},
  };
  // The two misses guard against too loose a match: one name merely begins with that of a data
  // file, the other lies in the same folder but does not exist.
  for (const TCase& c : cases) EXPECT_EQ(IsDataFileName(c.Target, files), c.Hit) << c.Target;
}

TEST(ExportAll, EntriesWithoutResultsAreSkippedAndListed) {
  TempDir dir;
  TFakeOwner o = TwoFilesInTwoFolders(dir);
  // Entry 0 has no results and entry 1 has, so the run must go on after a skip.
  o.HasResults = {false, true};
  std::vector<std::pair<int, int>> progress;
  const TExportAllResult r =
      RunExportAll(o, 0, false, dir.path(), [&](int d, int n) { progress.emplace_back(d, n); });
  ASSERT_EQ(r.Written.size(), 1u);
  EXPECT_EQ(r.NoResults, (std::vector<std::string>{"run1.dat"}));
  EXPECT_FALSE(fs::exists(dir / "run1.datSpectrum.dat"));
  // The starting call comes first, and the skipped entry 0 still moves the count from 0 to 1.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}}));
  const std::string m = ExportAllMessage(r);
  EXPECT_EQ(m, "Export to 1 files has been performed\r\rNot exported, no results:\rrun1.dat");
}

TEST(ExportAll, AnExportOfAnEarlierRunIsReplaced) {
  TempDir dir;
  // The old text is longer than the new "0:0\r\n", so a tail left over from it would show. The
  // data files lie in "a" and "b", so this name is not taken for one of them.
  Put(dir / "run1.datSpectrum.dat", "an old and much longer export\r\n");
  TFakeOwner o = TwoFilesInTwoFolders(dir);
  RunExportAll(o, 0, false, dir.path(), {});
  EXPECT_EQ(Read(dir / "run1.datSpectrum.dat"), "0:0\r\n");
}

TEST(ExportAll, UserFolderIsCreatedWithItsParentsOrRefused) {
  TempDir dir;
  EXPECT_EQ(PrepareExportFolder((dir / "x/y/z").string()), dir / "x/y/z");
  EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
  Put(dir / "plain", "a file");
  EXPECT_FALSE(PrepareExportFolder(""));
  // A folder cannot be made below a plain file, so creation fails. In the next line the path
  // exists, but it is no directory.
  EXPECT_FALSE(PrepareExportFolder((dir / "plain/sub").string()));
  EXPECT_FALSE(PrepareExportFolder((dir / "plain").string()));
}

TEST(ExportAll, FolderOfADataFileAndOfAZipMember) {
  EXPECT_EQ(DataFileFolder("/d/run1.dat"), fs::path("/d/"));
  // The cut is at the last '/', so neither backslash of the nested member counts as a folder.
  EXPECT_EQ(DataFileFolder("/d/set.zip\\sub\\m.dat"), fs::path("/d/"));
  EXPECT_EQ(DataFileFolder("run1.dat"), fs::path());
}

// Each test gets a new folder and a new prompt, so message counts start at zero.
class ExportAllDialog : public ::testing::Test {
 protected:
  TempDir Dir;
  TRecordingPrompt Prompt;
};

TEST_F(ExportAllDialog, ListsTheOwnersKindsAndExportsIntoTheTypedFolder) {
  TFakeOwner o = TwoFilesInTwoFolders(Dir);
  TFormExportDataAllFiles d(o);
  EXPECT_EQ(d.windowTitle(), "Export Data for All Files");
  ASSERT_EQ(d.ComboBoxDataToExport->count(), 2);
  EXPECT_EQ(d.ComboBoxDataToExport->currentIndex(), 0);
  EXPECT_EQ(d.ComboBoxDataToExport->itemText(1), "Individual Waves");
  EXPECT_EQ(d.ComboBoxFolder->currentText(), "User specified folder");
  // A folder that does not exist yet is made; an empty one is refused.
  QTest::mouseClick(d.ButtonExportData, Qt::LeftButton);
  // The empty folder text is refused before the run starts: one error message and no write asked
  // of the owner.
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_EQ(Prompt.Messages[0], "Invalid folder");
  EXPECT_EQ(Prompt.Kinds[0], TPromptKind::Error);
  EXPECT_TRUE(o.Calls.empty());
  QTest::keyClicks(d.EditOutputFolder, QString::fromStdString((Dir / "new/out").string()));
  QTest::mouseClick(d.ButtonExportData, Qt::LeftButton);
  EXPECT_EQ(Prompt.Messages.back(), "Export to 2 files has been performed");
  EXPECT_EQ(Prompt.Kinds.back(), TPromptKind::Information);
  EXPECT_EQ(Read(Dir / "new/out/run2.datSpectrum.dat"), "0:1\r\n");
  // The bar keeps the last progress call, (2, 2), after the export has ended.
  EXPECT_EQ(d.ProgressBarTotal->value(), 2);
  EXPECT_EQ(d.ProgressBarTotal->maximum(), 2);
}

TEST_F(ExportAllDialog, SameFolderHidesTheFolderEditAndNeverWritesADataFile) {
  TFakeOwner o = TwoFilesInTwoFolders(Dir);
  TFormExportDataAllFiles d(o);
  // The kind without suffix together with the data files' folder makes both names collide, so the
  // run writes nothing and ends in a warning.
  d.ComboBoxDataToExport->setCurrentIndex(1);
  d.ComboBoxFolder->setCurrentIndex(1);
  // The dialog is not shown in this test, so isVisible would be false for its children in either
  // state; isHidden tells whether the handler hid them.
  EXPECT_TRUE(d.EditOutputFolder->isHidden());
  EXPECT_TRUE(d.ButtonBrowse->isHidden());
  QTest::mouseClick(d.ButtonExportData, Qt::LeftButton);
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_EQ(Prompt.Kinds[0], TPromptKind::Warning);
  EXPECT_NE(Prompt.Messages[0].find("the name is that of a data file"), std::string::npos);
  for (const std::string& f : o.Files) EXPECT_EQ(Read(f), "data of " + f);
  d.ComboBoxFolder->setCurrentIndex(0);
  EXPECT_FALSE(d.EditOutputFolder->isHidden());
}

TEST_F(ExportAllDialog, AFailedWriteEndsTheExportWithItsMessageAndKeepsEarlierFiles) {
  TFakeOwner o = TwoFilesInTwoFolders(Dir);
  // Entry 0 is written before entry 1 raises, so one export must remain on disk. The error text is
  // the only message; the closing message is left out.
  o.FailAt = 1;
  TFormExportDataAllFiles d(o);
  d.EditOutputFolder->setText(QString::fromStdString(Dir.path().string()));
  QTest::mouseClick(d.ButtonExportData, Qt::LeftButton);
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_EQ(Prompt.Messages[0].rfind("Cannot create file ", 0), 0u);
  EXPECT_EQ(Read(Dir / "run1.datSpectrum.dat"), "0:0\r\n");
}

TEST_F(ExportAllDialog, BrowseStartsInTheTypedFolderAndTakesTheChosenOne) {
  TFakeOwner o = TwoFilesInTwoFolders(Dir);
  TFormExportDataAllFiles d(o);
  std::string start;
  // Stands in for the system's folder browser, which would wait for a user, and keeps the start
  // folder for the check below.
  d.ChooseFolder = [&](const std::string& s) {
    start = s;
    return (Dir / "picked").string();
  };
  // Folder "a" exists because a data file was put there, so browsing starts in it and not in the
  // default data folder.
  d.EditOutputFolder->setText(QString::fromStdString((Dir / "a").string()));
  QTest::mouseClick(d.ButtonBrowse, Qt::LeftButton);
  EXPECT_EQ(start, (Dir / "a").string());
  EXPECT_EQ(d.EditOutputFolder->text().toStdString(), (Dir / "picked").string());
  // Cancel keeps the text.
  d.ChooseFolder = [](const std::string&) { return std::string(); };
  QTest::mouseClick(d.ButtonBrowse, Qt::LeftButton);
  EXPECT_EQ(d.EditOutputFolder->text().toStdString(), (Dir / "picked").string());
}

}  // namespace
