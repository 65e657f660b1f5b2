/*
 * Drives the data-file windows as a user would, by triggering actions, clicking and typing, and
 * checks the lists, settings, messages and output files that result. The fixture gives each test a
 * fresh folder of sample files and puts its own settings store and file chooser into the global
 * host, so no system file dialog is needed. Messages to the user collect in prompt.Messages, which
 * tests clear before a step whose messages they count. A conversion runs in a worker, so a test
 * waits until Calculating() is false before it looks at the outcome.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <filesystem>

#include "datafiles/binary_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/folder_chooser_test_support.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/forms/form_data_file_conversion.h"
#include "datafiles/forms/form_kvx_dtx_info.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "datafiles/kvx_header.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"

namespace fs = std::filesystem;
using marelog::testing::AnswerFolderChooser;
using marelog::testing::MakeTooDeepFolders;
using marelog::testing::MakeZipArchive;
using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::TTooDeepFolders;
using marelog::testing::WriteFileBytes;

namespace {

// A plain numeric file that the recognition takes for ASCII: a time column at 20 Hz and
// `columns` data columns.
std::string NumericFile(int columns, double scale) {
  // The first column runs 0.05, 0.10 to 0.75, and its even step of 0.05 s gives the 20 Hz. The
  // second row of NumericFile(2, 3.0) is 0.10, 1.75, 2.25: the data values are 3.0 * 1 - 1.25 and
  // the same plus 0.5. The time column counts as a channel, so two data columns are listed as 3
  // channels.
  std::string text;
  for (int k = 0; k < 15; ++k) {
    text += FloatToStrFixed((k + 1) * 0.05, 6) + "\t";
    for (int c = 0; c < columns; ++c) {
      text += FloatToStrFixed(scale * (k % 7) + c * 0.5 - 1.25, 6);
      // The line end is written with the last data column, so columns must be at least 1; with 0
      // all rows would run together.
      text += c + 1 < columns ? "\t" : "\r\n";
    }
  }
  return text;
}

class DataFileForms : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied before the first change, because MainSettings() is shared by the whole process and
    // TearDown has to put it back.
    saved = MainSettings();
    MainSettings().TempDir = (dir / "tmp").string();
    fs::create_directories(MainSettings().TempDir);
    fs::create_directories(dir / "data" / "sub");
    WriteFileBytes(dir / "data" / "b.txt", NumericFile(2, 1.0));
    WriteFileBytes(dir / "data" / "a.txt", NumericFile(3, 2.0));
    WriteFileBytes(dir / "data" / "junk.txt", "just some words\r\n");
    WriteFileBytes(dir / "data" / "sub" / "c.dat", NumericFile(2, 0.5));
    MakeZipArchive(dir / "data" / "pack.zip",
                   {{"m1.txt", NumericFile(2, 3.0)}, {"m2.txt", NumericFile(2, 4.0)}});
    const QString ini = QString::fromStdString((dir / "settings.ini").string());
    // The path is captured by value because the host keeps the lambda after SetUp returns. Each
    // call opens the same ini file anew, so a test can read back what a dialog has stored.
    DataFileHost().OpenSettings = [ini] {
      return std::make_unique<QSettings>(ini, QSettings::IniFormat);
    };
    // Reads chosen at the time of the call, so a test can set a new answer before each trigger. An
    // empty list acts like a cancelled dialog.
    DataFileHost().ChooseFiles = [this](QWidget*, const QString&, const QString&, const QString&) {
      return chosen;
    };
  }
  void TearDown() override {
    // Drops the lambdas, which refer to this fixture or to locals of the test and must not be
    // called after it.
    DataFileHost() = TDataFileHost();
    MainSettings() = saved;
  }
  std::string Data(const std::string& name) const { return (dir / "data" / name).string(); }
  // Names from column 0 in the order shown, which is what the pairing and order checks compare.
  static std::vector<std::string> RowNames(TFormAddFile* d) {
    std::vector<std::string> names;
    for (int r = 0; r < d->ListViewFiles->topLevelItemCount(); ++r) {
      names.push_back(d->ListViewFiles->topLevelItem(r)->text(0).toStdString());
    }
    return names;
  }
  // The rows of the list, FileTestParameters and OldPosition are parallel: index r must mean the
  // same file in all three. The size checks return from this helper before the loop could index
  // past a shorter one; the calling test goes on.
  static void ExpectPaired(TFormAddFile* d) {
    const auto rows = RowNames(d);
    ASSERT_EQ(rows.size(), d->FileTestParameters.size());
    ASSERT_EQ(rows.size(), d->OldPosition.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      EXPECT_EQ(rows[r], d->FileTestParameters[r].FileName);
    }
  }

  // Declared first and so destroyed last: the folder outlives the other members.
  TempDir dir;
  TMainSettings saved;
  QStringList chosen;
  TRecordingPrompt prompt;
};

}  // namespace

TEST_F(DataFileForms, AddFilesAndAZip) {
  QPointer<TFormAddFile> d = new TFormAddFile;
  // The batch mixes a good file, an archive, an unreadable file and a repeat of the first. One bad
  // file must not stop the ones after it, and the repeat must not give a second row.
  chosen = {QString::fromStdString(Data("b.txt")), QString::fromStdString(Data("pack.zip")),
            QString::fromStdString(Data("junk.txt")), QString::fromStdString(Data("b.txt"))};
  d->ActionAddFile->trigger();
  // An archive is listed by its members, each named as the archive path, a backslash and the
  // member name.
  EXPECT_EQ(RowNames(d), (std::vector<std::string>{Data("b.txt"), Data("pack.zip") + "\\m1.txt",
                                                   Data("pack.zip") + "\\m2.txt"}));
  // Files added in the dialog are numbered downwards from -1, which keeps them apart from files
  // handed in through SetFiles, whose positions count up from 0.
  EXPECT_EQ(std::vector<int>(d->OldPosition.begin(), d->OldPosition.end()),
            (std::vector<int>{-1, -2, -3}));
  // Column 2 is the number of channels: the time column and two data columns.
  EXPECT_EQ(d->ListViewFiles->topLevelItem(0)->text(2), "3");
  EXPECT_EQ(d->ListViewFiles->topLevelItem(0)->text(6), "Yes");
  EXPECT_TRUE(d->ButtonOK->isEnabled());
  EXPECT_EQ(MainSettings().DefaultDataFilesDir, (dir / "data").string() + "/");
  EXPECT_EQ(HostRecentDataFiles().front(), Data("b.txt"));  // added again: first once more
  // The file that could not be added is named, with the reason.
  EXPECT_EQ(prompt.Messages,
            (std::vector<std::string>{"The file: " + Data("junk.txt") +
                                      " holds no data channels that can be read"}));
  prompt.Messages.clear();

  // An archive without data files.
  MakeZipArchive(dir / "data" / "none.zip", {{"readme.doc", "x"}});
  chosen = {QString::fromStdString(Data("none.zip"))};
  d->ActionAddFile->trigger();
  // An assert rather than an expectation, because the next line reads element 0.
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("No file with extension registered"), std::string::npos);
  // The archive without data files leaves the three earlier rows as they were.
  EXPECT_EQ(d->FileTestParameters.size(), 3u);
  d->close();
  QApplication::processEvents();
}

// The Open dialog starts in the folder of the files listed, else in the one last used; an empty
// file is named as empty.
TEST_F(DataFileForms, AddFileOpensInTheListedFilesFolderAndNamesAnEmptyFile) {
  // Replaces the fixture's chooser with one that also records the folder it is asked to open in.
  QString openedIn;
  DataFileHost().ChooseFiles = [&](QWidget*, const QString&, const QString& folder,
                                   const QString&) {
    openedIn = folder;
    return chosen;
  };
  // This folder is never created on disk; the stored name is handed to the chooser as it stands.
  MainSettings().DefaultDataFilesDir = (dir / "elsewhere").string() + "/";
  QPointer<TFormAddFile> d = new TFormAddFile;
  // chosen is still empty here, so this trigger adds nothing and only shows the starting folder
  // while the list is empty.
  d->ActionAddFile->trigger();
  EXPECT_EQ(openedIn.toStdString(), (dir / "elsewhere").string() + "/");
  TDataFileTestParameters listed;
  listed.FileName = Data("sub/c.dat");
  // From now on the folder of the listed file, data/sub, must win over the stored "elsewhere".
  d->SetFiles({listed});
  WriteFileBytes(dir / "data" / "empty.dat", "");
  chosen = {QString::fromStdString(Data("empty.dat"))};
  d->ActionAddFile->trigger();
  EXPECT_EQ(openedIn.toStdString(), (dir / "data" / "sub").string() + "/");
  EXPECT_EQ(prompt.Messages,
            (std::vector<std::string>{"The file: " + Data("empty.dat") + " is empty"}));
  // Still only the file from SetFiles: the empty one was reported and not added.
  EXPECT_EQ(d->FileTestParameters.size(), 1u);
  d->close();
  QApplication::processEvents();
}

TEST_F(DataFileForms, AddAFolderRecursively) {
  QPointer<TFormAddFile> d = new TFormAddFile;
  // Captured by reference below, so changing it later changes the answer given to the next
  // chooser.
  bool recursive = true;
  d->ExecDirectoryChooser = [&](TFormAddDirectory* chooser) {
    AnswerFolderChooser(chooser, (dir / "data").string(), recursive, false);
  };
  d->ActionAddDirectory->trigger();
  auto names = RowNames(d);
  // Sorted so that the check does not depend on the order in which the folders are scanned.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{Data("a.txt"), Data("b.txt"), Data("sub/c.dat")}));
  // junk.txt is counted invalid; the members of pack.zip are not searched.
  EXPECT_NE(d->LastProgressText.toStdString().find("- Invalid: 1 files"), std::string::npos);
  EXPECT_TRUE(d->ButtonOK->isEnabled());
  // Opens the fixture's ini file again, so the values read are those the dialog really stored.
  auto settings = HostOpenSettings();
  EXPECT_EQ(settings->value("AddFilesSetup/Directory").toString().toStdString(),
            (dir / "data").string() + "/");
  EXPECT_TRUE(settings->value("AddFilesSetup/RecursiveDirectory").toBool());

  // A second scan without subfolders finds only files already listed.
  recursive = false;
  d->ActionAddDirectory->trigger();
  // The flat scan meets a.txt and b.txt again and does not reach sub/c.dat. Hence 2 files are
  // reported as already listed while the list keeps its 3.
  EXPECT_EQ(d->FileTestParameters.size(), 3u);
  EXPECT_NE(d->LastProgressText.toStdString().find("- Already in list: 2 files"),
            std::string::npos);

  // Cancelling the chooser leaves OK enabled.
  d->ExecDirectoryChooser = [](TFormAddDirectory* chooser) {
    QTest::mouseClick(chooser->ButtonCancel, Qt::LeftButton);
  };
  d->ActionAddDirectory->trigger();
  EXPECT_TRUE(d->ButtonOK->isEnabled());
  d->close();
  QApplication::processEvents();
}

// A folder deeper than the search goes is named in the dialog's message, whether files were
// found above it or not.
TEST_F(DataFileForms, AddingAFolderNamesTheFoldersTooDeepToBeSearched) {
  const TTooDeepFolders deep = MakeTooDeepFolders(dir / "deep");
  const std::string text = deep.Text();
  // In both cases the too-deep folders are named. Only when nothing at all was found does the "No
  // data files found" line come before them.
  const struct {
    const char* What;
    bool FileAbove;
    std::string Message;
  } cases[] = {
      {"files above the limit", true, text},
      {"no file above the limit", false, "No data files found in directory\r\r" + text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // Clears what the case before left behind; removing a file that is not there is no error.
    fs::remove(dir / "deep" / "top.txt");
    if (c.FileAbove) WriteFileBytes(dir / "deep" / "top.txt", NumericFile(2, 1.0));
    // A readable data file, so its absence from the rows shows that its folder was not searched,
    // not that the file was refused.
    WriteFileBytes(deep.Deepest / "low.txt", NumericFile(2, 1.0));
    prompt.Clear();
    QPointer<TFormAddFile> d = new TFormAddFile;
    d->ExecDirectoryChooser = [&](TFormAddDirectory* chooser) {
      AnswerFolderChooser(chooser, (dir / "deep").string(), true, false);
    };
    d->ActionAddDirectory->trigger();
    EXPECT_EQ(RowNames(d), c.FileAbove
                               ? std::vector<std::string>{(dir / "deep" / "top.txt").string()}
                               : std::vector<std::string>{});
    // Compares the whole list: exactly one message, not one for each finding.
    EXPECT_EQ(prompt.Messages, std::vector<std::string>{c.Message});
    EXPECT_TRUE(d->ButtonOK->isEnabled());
    d->close();
    QApplication::processEvents();
  }
}

TEST_F(DataFileForms, MoveRemoveAndSortKeepRowsAndDataPaired) {
  QPointer<TFormAddFile> d = new TFormAddFile;
  TDynamicVectorDataFileTestParameters files(4);
  const char* names[] = {"d.txt", "a.txt", "c.txt", "b.txt"};
  for (int i = 0; i < 4; ++i) {
    files[i].FileName = Data(names[i]);
    files[i].FormatDataFile = "ASCII";
    // Ties each record to its first index (d is 1, a is 2, c is 3, b is 4), so that sorting by
    // channel count must restore the first order. Sorting by name would give another one.
    files[i].TotalChanNo = i + 1;
  }
  d->SetFiles(files);
  auto select = [&](std::vector<int> rows) {
    d->ListViewFiles->clearSelection();
    for (int r : rows) d->ListViewFiles->topLevelItem(r)->setSelected(true);
  };
  // Rows 0 and 1 are already at the top and stay there, while row 3 changes places with row 2.
  // That gives 0, 1, 3, 2, and the selection moves along to rows 0, 1 and 2.
  select({0, 1, 3});
  d->ActionMoveUp->trigger();
  EXPECT_EQ(std::vector<int>(d->OldPosition.begin(), d->OldPosition.end()),
            (std::vector<int>{0, 1, 3, 2}));
  ExpectPaired(d);
  EXPECT_EQ(d->SelectedRows(), (std::vector<bool>{true, true, true, false}));
  // Only the top row moves, changing places with its neighbour: 0, 1, 3, 2 becomes 1, 0, 3, 2.
  select({0});
  d->ActionMoveDown->trigger();
  EXPECT_EQ(std::vector<int>(d->OldPosition.begin(), d->OldPosition.end()),
            (std::vector<int>{1, 0, 3, 2}));
  ExpectPaired(d);

  // A click on the "Number of Channels" header sorts rows and data together.
  d->show();
  QHeaderView* header = d->ListViewFiles->header();
  // Aims a few pixels inside section 2, at half height, so that the click falls on the section and
  // not on its border.
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
  EXPECT_EQ(std::vector<int>(d->OldPosition.begin(), d->OldPosition.end()),
            (std::vector<int>{0, 1, 2, 3}));
  ExpectPaired(d);
  // The data records must have been sorted too, not just the visible rows.
  for (std::size_t r = 0; r < 4; ++r) EXPECT_EQ(d->FileTestParameters[r].TotalChanNo, r + 1);

  // Two neighbouring rows go in one step. Removing index 1 and then index 2 from the shortened
  // list would leave 0 and 2 instead of 0 and 3.
  select({1, 2});
  d->ActionRemoveSelected->trigger();
  EXPECT_EQ(std::vector<int>(d->OldPosition.begin(), d->OldPosition.end()),
            (std::vector<int>{0, 3}));
  ExpectPaired(d);
  d->ActionRemoveAll->trigger();
  EXPECT_EQ(d->ListViewFiles->topLevelItemCount(), 0);
  EXPECT_TRUE(d->FileTestParameters.empty());
  d->close();
  QApplication::processEvents();
}

TEST_F(DataFileForms, RelocationOfMovedFiles) {
  fs::create_directories(dir / "moved");
  WriteFileBytes(dir / "moved" / "a.txt", "x");
  TFormSpecifyNewDirectory dialog;
  // Two names whose files are gone, with one that still exists between them.
  dialog.OldStrList = {"/gone/a.txt", Data("b.txt"), "/gone/z.txt"};
  dialog.FileNo = 0;
  dialog.EditDir->setText(QString::fromStdString((dir / "moved").string()));
  // Index 1 stands for z.txt, not b.txt: the existing file takes no place in the choice. The
  // folder "moved" holds only a.txt, so this attempt must fail.
  dialog.ComboBox1->setCurrentIndex(1);
  dialog.Button1->click();
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0], "The file z.txt does not exist in the specified directory: " +
                                    (dir / "moved").string());
  EXPECT_EQ(dialog.result(), 0);  // stays open
  dialog.ComboBox1->setCurrentIndex(0);
  dialog.Button1->click();
  // Result 2 means that new names were taken; 1, checked below, that the dialog was dismissed.
  EXPECT_EQ(dialog.result(), 2);
  // Only a.txt gets a new path. z.txt is not in the new folder and keeps its old name, so the list
  // keeps its length and order.
  EXPECT_EQ(dialog.NewStrList, (TDynamicVectorString{(dir / "moved" / "a.txt").string(),
                                                     Data("b.txt"), "/gone/z.txt"}));
  TFormSpecifyNewDirectory closed;
  closed.reject();
  EXPECT_EQ(closed.result(), 1);
}

TEST_F(DataFileForms, KvxInformationBox) {
  MainSettings().ShowDTXKVXWarning = true;
  // The box is for the exact format name "BinaerGWK16Bit". The longer "BinaerGWK16BitMarelog"
  // begins the same way but must not bring it up.
  EXPECT_FALSE(ShowKVXDTXInfoIfNeeded({"ASCII", "BinaerGWK16BitMarelog"}, nullptr));
  ASSERT_TRUE(ShowKVXDTXInfoIfNeeded({"ASCII", "BinaerGWK16Bit"}, nullptr));
  ASSERT_TRUE(FormKVXDTXInfo);
  EXPECT_EQ(FormKVXDTXInfo->windowTitle(), "Information");
  // Ticking the box and pressing OK turns the setting off, and the next call then returns false
  // for a format that would otherwise show it.
  FormKVXDTXInfo->CheckBoxNeverShowAgian->setChecked(true);
  QTest::mouseClick(FormKVXDTXInfo->ButtonOK, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_FALSE(MainSettings().ShowDTXKVXWarning);
  EXPECT_FALSE(ShowKVXDTXInfoIfNeeded({"BinaerGWK16Bit"}, nullptr));
  // Second round without the tick: OK alone must leave the setting on.
  MainSettings().ShowDTXKVXWarning = true;
  ASSERT_TRUE(ShowKVXDTXInfoIfNeeded({"BinaerGWK16Bit"}, nullptr));
  QTest::mouseClick(FormKVXDTXInfo->ButtonOK, Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_TRUE(MainSettings().ShowDTXKVXWarning);
}

TEST_F(DataFileForms, ConversionWindowEndToEndAndProject) {
  TFormDataFileConversion form;
  EXPECT_EQ(form.ComboBoxDataFileFormatOut->currentText(), "ASCII");
  form.TakeQueuedDataFiles({Data("b.txt"), Data("a.txt")});
  // Taking ASCII files moves the output choice from ASCII, index 0, to index 1.
  EXPECT_EQ(form.ComboBoxDataFileFormatOut->currentIndex(), 1);
  // The files were queued as b, a and are held sorted. State's other lists follow this order.
  EXPECT_EQ(form.State.FileNames, (TDynamicVectorString{Data("a.txt"), Data("b.txt")}));
  EXPECT_EQ(form.EditDataFiles->text(), "2 files selected");
  EXPECT_EQ(form.EditOutputFolder->text().toStdString(), (dir / "data").string() + "/Output/");
  // a.txt has three data columns and b.txt two, each with a time column: 4 and 3.
  EXPECT_EQ(form.State.TotalChanNo, (TDynamicVectorInteger{4, 3}));
  EXPECT_EQ(form.State.SampleFreq[0], 20.0);
  // Index 2 writes KVX files, as the .KVX names checked below show.
  form.ComboBoxDataFileFormatOut->setCurrentIndex(2);
  QTest::mouseClick(form.ButtonStartConversion, Qt::LeftButton);
  // The run goes on in its worker; the window stays usable and shows it as running.
  EXPECT_TRUE(form.Calculating());
  // While the run lasts the inputs are locked and only Stop can be used; the checks after the wait
  // expect this reversed.
  EXPECT_FALSE(form.ButtonStartConversion->isEnabled());
  EXPECT_FALSE(form.EditDataFiles->isEnabled());
  EXPECT_TRUE(form.ButtonStopConversion->isEnabled());
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !form.Calculating(); }, "the calculation to end"));
  // On failure the last message is printed too, as it may tell why the run did not complete.
  EXPECT_EQ(form.LabelStatusBar1->text(), "Conversion Completed")
      << (prompt.Messages.empty() ? "" : prompt.Messages.back());
  EXPECT_EQ(form.ProgressBarTotal->value(), 100);
  EXPECT_TRUE(form.ButtonStartConversion->isEnabled());
  EXPECT_FALSE(form.ButtonStopConversion->isEnabled());
  EXPECT_TRUE(fs::exists(dir / "data" / "Output" / "a.KVX"));
  EXPECT_TRUE(fs::exists(dir / "data" / "Output" / "b.KVX"));
  EXPECT_TRUE(form.MainMenuStartCalculation->isEnabled());
  EXPECT_FALSE(form.ProgressBarTotal->isHidden());

  const std::string project = (dir / "conv.mlg").string();
  ASSERT_TRUE(form.SaveProject(project, 0));
  // A second window, so that what it shows can only have come from the project file.
  TFormDataFileConversion opened;
  opened.OpenProject(project, 0);
  EXPECT_EQ(opened.EditDataFiles->text(), "2 files selected");
  EXPECT_EQ(opened.ComboBoxDataFileFormatOut->currentIndex(), 2);
  EXPECT_EQ(opened.State.FileNames, form.State.FileNames);
  EXPECT_EQ(opened.State.TotalChanNo, form.State.TotalChanNo);

  // A typed unsupported file drops the list with the message, which names the file.
  opened.EditDataFiles->setText(QString::fromStdString(Data("junk.txt")));
  // Setting the text alone does not take the file over; this call stands for the user leaving the
  // edit.
  opened.EditDataFilesExit();
  EXPECT_EQ(prompt.Messages.back(), "File format not supported: " + Data("junk.txt"));
  EXPECT_EQ(opened.NoDataFiles, 0);
  EXPECT_TRUE(opened.EditDataFiles->text().isEmpty());

  // A zip archive stands for its first data file; the edit shows the archive.
  opened.EditDataFiles->setText(QString::fromStdString(Data("pack.zip")));
  opened.EditDataFilesExit();
  EXPECT_EQ(opened.EditDataFiles->text().toStdString(), Data("pack.zip"));
  // The archive holds m1.txt and m2.txt, but only the first becomes an input. State keeps the full
  // member name while the edit shows just the archive.
  EXPECT_EQ(opened.State.FileNames, (TDynamicVectorString{Data("pack.zip") + "\\m1.txt"}));
}

// After a run, a change of the inputs or of the output brings the status line back to "Ready".
TEST_F(DataFileForms, ConversionStatusAfterAnEditIsReady) {
  TFormDataFileConversion form;
  form.TakeQueuedDataFiles({Data("b.txt")});
  // Chosen before the run, because a change of format afterwards would itself reset the status
  // line.
  form.ComboBoxDataFileFormatOut->setCurrentIndex(2);
  form.ButtonStartConversionClick();
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !form.Calculating(); }, "the calculation to end"));
  ASSERT_EQ(form.LabelStatusBar1->text(), "Conversion Completed");
  form.ComboBoxDataFileFormatOut->setCurrentIndex(0);
  EXPECT_EQ(form.LabelStatusBar1->text(), "Ready");

  // Each part needs a completed run first; otherwise "Ready" would already be there and the check
  // would prove nothing.
  form.ButtonStartConversionClick();
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !form.Calculating(); }, "the calculation to end"));
  ASSERT_EQ(form.LabelStatusBar1->text(), "Conversion Completed");
  form.EditDataFiles->setFocus();
  // With the old text selected, the typed name replaces it instead of being added to it.
  form.EditDataFiles->selectAll();
  QTest::keyClicks(form.EditDataFiles, QString::fromStdString(Data("a.txt")));
  // Return takes the typed name over, so both the file list and the status line change here.
  QTest::keyClick(form.EditDataFiles, Qt::Key_Return);
  EXPECT_EQ(form.State.FileNames, TDynamicVectorString{Data("a.txt")});
  EXPECT_EQ(form.LabelStatusBar1->text(), "Ready");

  form.ButtonStartConversionClick();
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !form.Calculating(); }, "the calculation to end"));
  // One typed character is enough; neither Return nor leaving the edit is needed.
  QTest::keyClicks(form.EditOutputFolder, "x");
  EXPECT_EQ(form.LabelStatusBar1->text(), "Ready");
}

// Two inputs that would end as one output: the run is refused with both names, nothing written.
TEST_F(DataFileForms, ConversionWithCollidingOutputsIsRefused) {
  // Shares only the base name with data/b.txt. Folder and extension differ, but both are lost in
  // the output name.
  WriteFileBytes(dir / "data" / "sub" / "b.dat", NumericFile(2, 0.5));
  TFormDataFileConversion form;
  form.TakeQueuedDataFiles({Data("b.txt"), Data("sub/b.dat")});
  // Both files are accepted as inputs; the clash is found only when the run is started, once the
  // output format and folder are known.
  ASSERT_EQ(form.NoDataFiles, 2);
  form.ComboBoxDataFileFormatOut->setCurrentIndex(1);  // both would be b.zip
  form.EditOutputFolder->setText(QString::fromStdString((dir / "out").string()));
  prompt.Messages.clear();
  form.ButtonStartConversionClick();
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !form.Calculating(); }, "the calculation to end"));
  ASSERT_EQ(prompt.Messages.size(), 1u);
  // Full paths are expected, since the two base names alone would not tell the user which folders
  // are meant.
  EXPECT_NE(prompt.Messages[0].find(Data("b.txt")), std::string::npos) << prompt.Messages[0];
  EXPECT_NE(prompt.Messages[0].find(Data("sub/b.dat")), std::string::npos) << prompt.Messages[0];
  EXPECT_EQ(form.LabelStatusBar1->text(),
            "Conversion not started: outputs would replace each other");
  // The refusal comes before the output folder is created.
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// Stop ends the run before the next file; closing while the run goes on is refused.
TEST_F(DataFileForms, ConversionStopAndCloseDuringARun) {
  TFormDataFileConversion form;
  // Shown because the test later checks that the refused close left the window visible.
  form.show();
  // Sorted on taking, so a.txt is the first file of the run. It is deleted only after it has been
  // listed, so that it fails during the run and not here.
  form.TakeQueuedDataFiles({Data("b.txt"), Data("a.txt")});
  ASSERT_EQ(form.NoDataFiles, 2);
  // The first file fails: its message holds the run until the stop withdraws it, or the stop
  // comes before the file.
  fs::remove(dir / "data" / "a.txt");
  form.ComboBoxDataFileFormatOut->setCurrentIndex(2);
  prompt.Messages.clear();
  form.ButtonStartConversionClick();
  ASSERT_TRUE(form.Calculating());
  // close() returns false when the window refuses the close event.
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  ASSERT_FALSE(prompt.Messages.empty());
  // Looks at the last message instead of counting them, since the failing file may have brought a
  // message of its own.
  EXPECT_EQ(prompt.Messages.back(), TFormDataFileConversion::kCalculationRunning);
  QTest::mouseClick(form.ButtonStopConversion, Qt::LeftButton);
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !form.Calculating(); }, "the calculation to end"));
  EXPECT_TRUE(form.LastRun.Stopped);
  // Only the beginning is compared, which leaves room for further text after it.
  EXPECT_TRUE(form.LabelStatusBar1->text().startsWith("Conversion stopped by the user"))
      << form.LabelStatusBar1->text().toStdString();
  // b.txt is second in the run, so a stop during or before the first file must keep its output
  // from being written.
  EXPECT_FALSE(fs::exists(dir / "data" / "Output" / "b.KVX"));
  EXPECT_TRUE(form.ButtonStartConversion->isEnabled());
  // With the run over, the same call succeeds: the refusal depends on the run alone.
  EXPECT_TRUE(form.close());
}

TEST_F(DataFileForms, ShowFileSaysWhenTheDesktopCannotOpenIt) {
  // Records each name handed to the desktop. The flag opens is captured by reference, so the test
  // can switch from success to failure without a new lambda.
  std::vector<std::string> handed;
  bool opens = true;
  DataFileHost().OpenOnDesktop = [&](const std::string& name) {
    handed.push_back(name);
    return opens;
  };
  ShowDataFileOnDesktop(Data("b.txt"));
  EXPECT_EQ(handed, (std::vector<std::string>{Data("b.txt")}));
  EXPECT_TRUE(prompt.Messages.empty());
  // The file exists, so it is still handed over; the message comes from the desktop's refusal.
  opens = false;
  ShowDataFileOnDesktop(Data("b.txt"));
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("b.txt could not be opened"), std::string::npos);
  // A missing file is refused before the desktop is asked.
  ShowDataFileOnDesktop(Data("gone.txt"));
  EXPECT_EQ(handed.size(), 2u);
  ASSERT_EQ(prompt.Messages.size(), 2u);
  EXPECT_EQ(prompt.Messages[1], "The file must exist");
}

// A plain column file gives no sample frequency: a KVX conversion asks for it before it starts
// (and leaves no output folder), then writes the one typed.
TEST_F(DataFileForms, ConversionTakesTheSampleFrequencyOfAPlainColumnFile) {
  // Both columns repeat, the first every 5 rows (-1, -0.5, 0, 0.5, 1) and the second every 3 (0,
  // 0.25, 0.5). Neither rises steadily like a time column, so no sample frequency can be derived.
  std::string text;
  for (int k = 0; k < 15; ++k)
    text += FloatToStrFixed(0.5 * (k % 5) - 1.0, 6) + "\t" + FloatToStrFixed(0.25 * (k % 3), 6) +
            "\r\n";
  WriteFileBytes(dir / "data" / "plain.txt", text);
  TFormDataFileConversion form;
  form.TakeQueuedDataFiles({Data("plain.txt")});
  ASSERT_EQ(form.State.SampleFreq.size(), 1u);
  // A frequency of 0 stands for "not known" and is what makes the KVX conversion ask.
  ASSERT_EQ(form.State.SampleFreq[0], 0.0);
  form.ComboBoxDataFileFormatOut->setCurrentIndex(2);
  // The default output folder, remembered here to show that a refused start does not create it and
  // to find the result later.
  const fs::path out = form.EditOutputFolder->text().toStdString();
  prompt.Messages.clear();
  form.ButtonStartConversionClick();
  // No wait is needed: the frequency is checked in the click itself, before a worker starts.
  EXPECT_FALSE(form.Calculating());
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("plain.txt gives no sample frequency"), std::string::npos);
  EXPECT_FALSE(fs::exists(out));

  // Only a typed number greater than 0 is a sample frequency: no infinity, NaN or number beyond
  // double's range, nothing after the number.
  for (const char* refused :
       {"0", "inf", "-Infinity", "nan", "1e400", "1e-400", "25x", "+-5", "0x19", "2,5,0"}) {
    // Some of these begin with a valid number, such as "25x" or "2,5,0", so reading only as far as
    // the digits go would let them through. "1e400" is too large for a double and "1e-400" too
    // small, and "0x19" would be 25 if hexadecimal were allowed.
    form.EditSampleFreq->setText(refused);
    prompt.Messages.clear();
    form.ButtonStartConversionClick();
    EXPECT_FALSE(form.Calculating()) << refused;
    ASSERT_EQ(prompt.Messages.size(), 1u) << refused;
    EXPECT_EQ(prompt.Messages[0], "The sample frequency must be a number greater than 0 (Hz)")
        << refused;
  }

  // The same window goes on after all the refusals; none of them may have left it unable to start.
  form.EditSampleFreq->setText("25");
  form.ButtonStartConversionClick();
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !form.Calculating(); }, "the calculation to end"));
  EXPECT_EQ(form.LabelStatusBar1->text(), "Conversion Completed")
      << (prompt.Messages.empty() ? "" : prompt.Messages.back());
  TDataFileTestParameters P;
  std::int32_t gammaType = 0;
  // Reads the written file itself, so the check covers the way from the edit through the run into
  // the KVX header. gammaType is only needed for the call.
  ReadKVXHeader((out / "plain.KVX").string(), P, gammaType, MainSettings());
  EXPECT_DOUBLE_EQ(P.SampleFreq, 25.0);
}
