// The Post Analyses window driven offscreen: the folder search and its counts, the export options
// of each kind of step and their storing, the file-name checks, saving (refusals, the golden
// file, the overwrite question) and opening (moved step files, shared step files).
#include "automation/forms/form_post_analyses.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <algorithm>
#include <deque>
#include <filesystem>

#include "analysis/reflection/reflection_streams.h"
#include "analysis/timeseries/load_streams.h"
#include "app/built_post_steps.h"
#include "app/post_test_support.h"
#include "automation/forms/post_program_settings.h"
#include "datafiles/binary_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/folder_chooser_test_support.h"
#include "datafiles/forms/form_add_file.h"
#include "types/main_settings.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

using namespace marelog::testing;
namespace fs = std::filesystem;

namespace {

// Step projects are checked against the program's step table.
[[maybe_unused]] const bool kStepKindsInstalled = (BuiltPostStepKinds(), true);

class PostAnalysesWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = MainSettings();
    MainSettings().TempDir = (dir / "tmp").string();
    fs::create_directories(MainSettings().TempDir);
    fs::create_directories(dir / "projects");
    const QString ini = QString::fromStdString((dir / "settings.ini").string());
    DataFileHost().OpenSettings = [ini] {
      return std::make_unique<QSettings>(ini, QSettings::IniFormat);
    };
    DataFileHost().ChooseFiles = [this](QWidget*, const QString&, const QString& folder,
                                        const QString& filter) {
      dialogFolders.push_back(folder.toStdString());
      dialogFilters.push_back(filter.toStdString());
      QStringList r = chosen;
      chosen.clear();
      return r;
    };
    form = new TFormPostAnalyses;
    form->resize(900, 640);
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form));
  }
  void TearDown() override {
    delete form;
    DataFileHost() = TDataFileHost();
    MainSettings() = saved;
  }
  std::string P(const std::string& name) const { return (dir / "projects" / name).string(); }
  void Elevation(const std::string& name, std::int32_t waveType = 0, std::size_t files = 1) {
    TTimeSeriesAnalysisResultsInputWaveElevationRecord r;
    r.WaveType = waveType;
    r.Gauge1ChannelNo = {1};
    WriteElevationProject(P(name), r, 0, files);
  }
  void Forces(const std::string& name) {
    TMyFileStream s;
    WriteProjectHeader(s, "Time Series Analysis", 0, P(name));
    s.WriteInteger(2);
    WriteTTimeSeriesAnalysisResultsInputForceArray(s, true, {{}});
    WriteFileBytes(P(name), s.Bytes());
  }
  void Reflection(const std::string& name) {
    TMyFileStream s;
    WriteProjectHeader(s, "Reflection", 0, P(name));
    WriteTReflectionAnalysisResultsInputArray(s, true, {{}});
    WriteFileBytes(P(name), s.Bytes());
  }
  void Add(const std::vector<std::string>& names) {
    for (const auto& n : names) chosen << QString::fromStdString(n);
    form->ActionAddFile->trigger();
  }
  void ShowExportPage(int step) {
    form->PageControlProject->setCurrentIndex(1);
    form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(step);
  }
  std::vector<std::string> RowCells(int row) const {
    std::vector<std::string> cells;
    QTreeWidgetItem* item = form->ListViewFiles->topLevelItem(row);
    if (item == nullptr) return cells;  // no such row: the comparison fails, the test goes on
    for (int c = 0; c < 3; ++c) cells.push_back(item->text(c).toStdString());
    return cells;
  }
  static void Type(QLineEdit* e, const std::string& text) {
    e->setText(QString::fromStdString(text));
    emit e->editingFinished();
  }

  TempDir dir;
  TMainSettings saved;
  TRecordingPrompt prompt{TPromptAnswer::No};
  TFormPostAnalyses* form = nullptr;
  QStringList chosen;
  std::vector<std::string> dialogFolders, dialogFilters;
};

}  // namespace

TEST_F(PostAnalysesWindow, OpensEmptyAndRefusesTheExportPageWithoutSteps) {
  EXPECT_EQ(form->ListViewFiles->columnCount(), 3);
  EXPECT_EQ(form->ListViewFiles->headerItem()->text(0), "Project File Name");
  EXPECT_EQ(form->ListViewFiles->headerItem()->text(1), "Project Version");
  EXPECT_EQ(form->ListViewFiles->headerItem()->text(2), "Project Type");
  EXPECT_EQ(form->PageControlProject->tabText(1), "Select Export Options");
  for (int attempt = 0; attempt < 2; ++attempt) {
    form->PageControlProject->setCurrentIndex(1);
    EXPECT_EQ(form->PageControlProject->currentIndex(), 0);
  }
  EXPECT_EQ(prompt.Messages, std::vector<std::string>(2, kDefineProjectsFirstMessage));
  // The file dialog: starts where projects are kept, offers projects and programs.
  std::string projectsDir = (dir / "projects").string() + "/";
  form->DefaultProjectsDir = [&] { return projectsDir; };
  form->SetDefaultProjectsDir = [&](const std::string& d) { projectsDir = d; };
  Elevation("ts.MGP");
  Add({P("ts.MGP")});
  ASSERT_EQ(dialogFolders.size(), 1u);
  EXPECT_EQ(dialogFolders[0], (dir / "projects").string() + "/");
  EXPECT_NE(dialogFilters[0].find("*.MGP"), std::string::npos);
  EXPECT_EQ(RowCells(0), (std::vector<std::string>{P("ts.MGP"), "3.863", "Time Series Analysis"}));
  // A header click does not reorder the rows.
  form->ListViewFiles->ColumnClick(0);
  EXPECT_FALSE(form->ListViewFiles->Sorted);
  form->PageControlProject->setCurrentIndex(1);
  EXPECT_EQ(form->PageControlProject->currentIndex(), 1);
  EXPECT_FALSE(form->BitBtnMoveUp->isVisible());
  EXPECT_TRUE(form->ButtonAdd->isVisible());
  form->PageControlProject->setCurrentIndex(0);
  EXPECT_TRUE(form->BitBtnMoveUp->isVisible());
  // Remove all: the page is refused again.
  form->ActionRemoveAll->trigger();
  EXPECT_TRUE(form->PostAnalyses.empty());
  form->PageControlProject->setCurrentIndex(1);
  EXPECT_EQ(form->PageControlProject->currentIndex(), 0);
}

TEST_F(PostAnalysesWindow, FolderSearchCountsAddedInvalidAndAlreadyListed) {
  for (const char* n : {"a.mgp", "b.mgp", "c.mgp"}) Elevation(n);
  WriteModifyProject(P("listed.mgp"), ".mod.dat");
  Elevation("two.mgp", 0, 2);
  std::string zipped;
  {
    TMyFileStream s;
    WriteProjectHeader(s, "Modify Signals", 0, "inner.mgp");
    WriteTModifySignalResultsInputArray(s, {{}});
    zipped = s.Bytes();
  }
  fs::create_directories(dir / "zipped");
  MakeZipArchive(dir / "zipped" / "pack.zip", {{"inner.mgp", zipped}});
  Add({P("listed.mgp")});
  ASSERT_EQ(form->PostAnalyses.size(), 1u);

  bool recursive = false;
  bool compressed = false;
  std::string folder = (dir / "projects").string();
  form->ExecDirectoryChooser = [&](TFormAddDirectory* chooser) {
    AnswerFolderChooser(chooser, folder, recursive, compressed);
  };
  form->ActionAddDirectory->trigger();
  const std::string text = form->LastProgressText.toStdString();
  for (const char* line : {"- Scanned: 5/5 files", "- Added: 3 files", "- Invalid: 1 files",
                           "- Already in list: 1 files"})
    EXPECT_NE(text.find(line), std::string::npos) << line << " in " << text;
  EXPECT_EQ(form->PostAnalyses.size(), 4u);
  EXPECT_EQ(form->ListViewFiles->topLevelItemCount(), 4);
  EXPECT_TRUE(prompt.Messages.empty());
  {
    auto settings = HostOpenSettings();
    EXPECT_EQ(settings->value("AddFilesSetup/Directory").toString().toStdString(),
              (dir / "projects").string() + "/");
    EXPECT_FALSE(settings->value("AddFilesSetup/RecursiveDirectory").toBool());
  }

  // A project inside a zip archive is skipped, counted invalid, and the search goes on.
  folder = dir.path().string();
  recursive = true;
  compressed = true;
  form->ActionAddDirectory->trigger();
  EXPECT_NE(form->LastProgressText.toStdString().find("- Invalid: 2 files"), std::string::npos)
      << form->LastProgressText.toStdString();
  EXPECT_NE(form->LastProgressText.toStdString().find("- Already in list: 4 files"),
            std::string::npos)
      << form->LastProgressText.toStdString();
  EXPECT_EQ(form->PostAnalyses.size(), 4u);
  EXPECT_TRUE(prompt.Messages.empty());

  // A folder without projects says so and adds nothing.
  folder = (dir / "tmp").string();
  form->ActionAddDirectory->trigger();
  EXPECT_EQ(prompt.Messages, std::vector<std::string>{kNoProjectFilesFoundMessage});
  EXPECT_EQ(form->PostAnalyses.size(), 4u);
}

// A folder deeper than the search goes is named in the window's message, whether projects were
// found above it or not; the project below it is not added.
TEST_F(PostAnalysesWindow, FolderSearchNamesTheFoldersTooDeepToBeSearched) {
  const TTooDeepFolders deep = MakeTooDeepFolders(dir / "deep");
  TTimeSeriesAnalysisResultsInputWaveElevationRecord elevation;
  elevation.Gauge1ChannelNo = {1};
  WriteElevationProject(deep.Deepest / "low.mgp", elevation);
  const std::string text = deep.Text();
  const struct {
    const char* What;
    bool ProjectAbove;
    std::string Message;
    TPromptKind Kind;
  } cases[] = {
      {"a project above the limit", true, text, TPromptKind::Warning},
      {"no project above the limit", false,
       std::string(kNoProjectFilesFoundMessage) + "\r\r" + text, TPromptKind::Error},
  };
  form->ExecDirectoryChooser = [&](TFormAddDirectory* chooser) {
    AnswerFolderChooser(chooser, (dir / "deep").string(), true, false);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    form->ActionRemoveAll->trigger();
    fs::remove(dir / "deep" / "top.mgp");
    if (c.ProjectAbove) WriteElevationProject(dir / "deep" / "top.mgp", elevation);
    prompt.Clear();
    form->ActionAddDirectory->trigger();
    std::vector<std::string> listed;
    for (const auto& step : form->PostAnalyses) listed.push_back(step.MGPFileName);
    EXPECT_EQ(listed, c.ProjectAbove ? std::vector<std::string>{(dir / "deep" / "top.mgp").string()}
                                     : std::vector<std::string>{});
    EXPECT_EQ(prompt.Messages, std::vector<std::string>{c.Message});
    EXPECT_EQ(prompt.Kinds, std::vector<TPromptKind>{c.Kind});
  }
}

TEST_F(PostAnalysesWindow, ExportOptionsShowAndStoreEachKindOfStep) {
  WriteModifyProject(P("mod.MGP"), ".mod.dat");
  Elevation("ts.MGP");
  WriteFilteringProject(P("filt.MGP"), (dir / "out").string());
  Reflection("refl.MGP");
  Forces("forces.MGP");
  Add({P("mod.MGP"), P("ts.MGP"), P("filt.MGP"), P("refl.MGP"), P("forces.MGP"), "/bin/true"});
  ASSERT_EQ(form->PostAnalyses.size(), 6u);
  auto* pages = form->PageControlExportOptions;

  // Step 4 (reflection): the default and the outputs of steps 1 and 3.
  ShowExportPage(3);
  ASSERT_EQ(form->ComboBoxInputFile->count(), 3);
  EXPECT_EQ(form->ComboBoxInputFile->itemText(1), "Output from analysis no. 1 - MODIFY SIGNAL");
  EXPECT_EQ(form->ComboBoxInputFile->itemText(2), "Output from analysis no. 3 - FILTERING");
  form->ComboBoxInputFile->setCurrentIndex(2);
  form->ComboBoxInputFileChange();
  EXPECT_EQ(form->PostAnalyses[3].InputFileIndex, 3);
  EXPECT_TRUE(pages->isTabVisible(1));
  EXPECT_FALSE(form->CheckBoxTimeDomain[2]->isHidden());
  EXPECT_EQ(form->CheckBoxTimeDomain[2]->text(), "Export Incident and Reflected Time Series");
  EXPECT_TRUE(form->CheckBoxFreqDomain[2]->isHidden());
  // Step 1: only the default.
  form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(0);
  EXPECT_EQ(form->ComboBoxInputFile->count(), 1);
  EXPECT_EQ(form->InputFileIndex, TDynamicVectorInteger{0});
  // Back to step 4: its choice is shown again.
  form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(3);
  EXPECT_EQ(form->ComboBoxInputFile->currentIndex(), 2);

  // Forces: no frequency page; the time page with three exports.
  form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(4);
  EXPECT_FALSE(pages->isTabVisible(1));
  EXPECT_TRUE(pages->isTabVisible(2));
  EXPECT_TRUE(pages->isTabVisible(3));
  EXPECT_EQ(pages->tabText(2), "Time Domain Results");
  EXPECT_EQ(form->CheckBoxTimeDomain[1]->text(), "Export Min Peaks");
  EXPECT_EQ(form->CheckBoxTimeDomain[2]->text(), "Export Max Peaks");
  // The report page: the format exchanges the extension.
  pages->setCurrentWidget(form->TabSheetReport);
  form->CheckBoxExportReport->click();
  EXPECT_TRUE(form->PostAnalyses[4].ExportReport);
  EXPECT_EQ(form->EditReportExtension->text(), ".QRP");
  form->ComboBoxExportReportFormat->setCurrentIndex(1);
  form->ComboBoxExportReportFormatChange();
  EXPECT_EQ(form->EditReportExtension->text(), ".PDF");
  EXPECT_EQ(form->PostAnalyses[4].ExportReportFileNameExtension, ".PDF");
  EXPECT_EQ(form->PostAnalyses[4].ExportReportFormat, 1);
  Type(form->EditReportExtension, "_report.PDF");
  form->ComboBoxExportReportFormat->setCurrentIndex(0);
  form->ComboBoxExportReportFormatChange();
  EXPECT_EQ(form->PostAnalyses[4].ExportReportFileNameExtension, "_report.QRP");
  EXPECT_EQ(form->PostAnalyses[4].ExportReportFormat, 0);
  // A Modify Signals step hides the report page: the input page shows.
  form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(0);
  EXPECT_EQ(pages->currentWidget(), form->TabSheetInputFile);
  EXPECT_TRUE(form->EditExeArguments->isHidden());
  // The program: the arguments field holds "[FILENAME]" and stores what is typed.
  form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(5);
  EXPECT_FALSE(form->EditExeArguments->isHidden());
  EXPECT_EQ(form->EditExeArguments->text(), "[FILENAME]");
  EXPECT_FALSE(pages->isTabVisible(1));
  EXPECT_FALSE(pages->isTabVisible(3));
  Type(form->EditExeArguments, "--in \"[FILENAME]\"");
  EXPECT_EQ(form->PostAnalyses[5].ExeArguments, "--in \"[FILENAME]\"");

  // Elevations: names are checked as they are left.
  form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(1);
  EXPECT_EQ(pages->tabText(1), "Frequency Domain Results");
  EXPECT_EQ(form->CheckBoxFreqDomain[1]->text(), "Export Spectrum");
  EXPECT_EQ(form->CheckBoxTimeDomain[1]->text(), "Export Individual Waves");
  EXPECT_TRUE(form->CheckBoxTimeDomain[2]->isHidden());
  form->CheckBoxFreqDomain[0]->click();
  EXPECT_TRUE(form->PostAnalyses[1].ExportFreqDomain1);
  struct {
    bool freq;
    int field;
    const char* name;
    bool ok;
  } names[] = {{true, 0, "[FILENAME]_res.txt", true},
               {true, 1, "D:\\results\\all.txt", true},
               {false, 0, "res?.txt", false},
               {false, 1, "a|b.txt", false}};
  for (const auto& n : names) {
    prompt.Messages.clear();
    QLineEdit* edit = (n.freq ? form->EditFreqDomain : form->EditTimeDomain)[n.field];
    edit->setText(n.name);
    const bool ok = n.freq ? form->EditFreqDomainExit(n.field) : form->EditTimeDomainExit(n.field);
    EXPECT_EQ(ok, n.ok) << n.name;
    EXPECT_EQ(prompt.Messages, n.ok ? std::vector<std::string>{}
                                    : std::vector<std::string>{kNotValidFileNameMessage})
        << n.name;
  }
  EXPECT_EQ(form->PostAnalyses[1].ExportFreqDomainFileName1, "[FILENAME]_res.txt");
  EXPECT_EQ(form->PostAnalyses[1].ExportTimeDomainFileName1, "res?.txt");  // kept as typed
  // Emptying the first field clears its name like the others.
  form->EditFreqDomain[0]->clear();
  EXPECT_TRUE(form->EditFreqDomainExit(0));
  EXPECT_EQ(form->PostAnalyses[1].ExportFreqDomainFileName1, "");
  // A Browse button takes the chosen name and checks it.
  form->ChooseTableFile = [](const std::string&) { return std::string("/lab/out/spec.txt"); };
  form->ButtonFreqDomainClick(1);
  EXPECT_EQ(form->PostAnalyses[1].ExportFreqDomainFileName2, "/lab/out/spec.txt");
}

TEST_F(PostAnalysesWindow, SaveRefusalsLeaveNoFileAndTheGoldenIsWrittenByteForByte) {
  WriteModifyProject(P("mod.MGP"), ".mod.dat");
  Elevation("ts.MGP");
  Add({P("mod.MGP"), P("ts.MGP")});
  const std::string project = (dir / "steps.mgp").string();

  // A ticked table without a name on step 2, saved while the first page shows.
  form->PostAnalyses[1].ExportTimeDomain1 = true;
  EXPECT_FALSE(form->SaveProject(project, 0));
  EXPECT_EQ(prompt.Messages.back(), kFileNamesNotValidMessage);
  EXPECT_EQ(form->PageControlProject->currentIndex(), 1);
  EXPECT_EQ(form->ComboBoxProjectFileNameExportOptions->currentIndex(), 1);
  EXPECT_EQ(form->PageControlExportOptions->currentWidget(), form->TabSheetTimeDomain);
  EXPECT_EQ(QApplication::focusWidget(), form->EditTimeDomain[0]);
  EXPECT_FALSE(fs::exists(project));
  // The name typed into the field that has the focus is stored by the next save.
  form->EditTimeDomain[0]->setText("[FILENAME]_t.txt");

  // An input from the step itself or a later one; the step just before is accepted.
  struct {
    std::int32_t input;
    bool saved;
  } orders[] = {{2, false}, {3, false}, {1, true}};
  for (const auto& o : orders) {
    prompt.Messages.clear();
    form->PostAnalyses[1].InputFileIndex = o.input;
    EXPECT_EQ(form->SaveProject(project, 0), o.saved) << o.input;
    EXPECT_EQ(fs::exists(project), o.saved) << o.input;
    if (!o.saved)
      EXPECT_EQ(prompt.Messages, std::vector<std::string>{
                                     "Input file for analysis no. 2 depends on output from "
                                     "analysis " +
                                     std::to_string(o.input) +
                                     "\r\rPlease update the order of the analyses or change the "
                                     "input file for this analysis"});
  }

  // The window writes the committed golden of three steps byte for byte.
  TDynamicVectorDataAcqPostAnalysisOptions steps = {
      NewPostAnalysisStep("/lab/projects/modify.MGP", post_step::kModifySignals),
      NewPostAnalysisStep("/lab/projects/waves.MGP", post_step::kElevationIrregular),
      NewPostAnalysisStep("/lab/tools/convert", post_step::kExternalProgram)};
  steps[1].InputFileIndex = 1;
  steps[1].ExportFreqDomain1 = steps[1].ExportFreqDomain2 = steps[1].ExportTimeDomain1 = true;
  steps[1].ExportFreqDomainFileName1 = "[FILENAME]_res.txt";
  steps[1].ExportFreqDomainFileName2 = "spec.txt";
  steps[1].ExportTimeDomainFileName1 = "/lab/results/all.txt";
  steps[1].ExportReport = true;
  steps[1].ExportReportFormat = 1;
  steps[1].ExportReportFileNameExtension = ".PDF";
  steps[2].InputFileIndex = 1;
  steps[2].ExeArguments = "--in [FILENAME] --quiet";
  form->Steps.SetSteps(steps);
  form->RefreshRows();
  form->PageControlProject->setCurrentIndex(0);
  const std::string golden = (dir / "golden.mgp").string();
  ASSERT_TRUE(form->SaveProject(golden, 0));
  EXPECT_EQ(ReadFileBytes(golden),
            ReadFileBytes(TestDataDir() / "automation" / "post_analyses_three_steps.mgp"));
  EXPECT_EQ(form->ProjectState.ProjectVersion, 3.863);
}

TEST_F(PostAnalysesWindow, AnOlderProjectAsksBeforeItIsOverwritten) {
  const std::string project = (dir / "old.mgp").string();
  WriteFileBytes(project, PostAnalysisProjectBytes({}, 0, 3.5));
  WriteModifyProject(P("mod.MGP"), ".mod.dat");
  bool error = false;
  ASSERT_EQ(form->OpenProject(project, 0, true, error), TPostAnalysesOpenResult::Opened);
  EXPECT_FALSE(error);
  EXPECT_EQ(form->ProjectState.ProjectVersion, 3.5);
  Add({P("mod.MGP")});
  prompt.Answers = {TPromptAnswer::No};
  EXPECT_FALSE(form->SaveProject(project, 0));
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("The existing file is saved with version 3.5 of Marelog."),
            std::string::npos);
  EXPECT_EQ(ReadFileBytes(project), PostAnalysisProjectBytes({}, 0, 3.5));
  prompt.Answers = {TPromptAnswer::Yes};
  EXPECT_TRUE(form->SaveProject(project, 0));
  EXPECT_EQ(ReadFileBytes(project), PostAnalysisProjectBytes(form->PostAnalyses, 0, 3.863));
  // Saved once in this version: no more question.
  prompt.Messages.clear();
  EXPECT_TRUE(form->SaveProject(project, 0));
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST_F(PostAnalysesWindow, OpeningAsksForMovedStepFilesAndShowsEveryStep) {
  WriteModifyProject(P("mod.MGP"), ".mod.dat");
  WriteFilteringProject(P("filt.MGP"), (dir / "out").string());
  Elevation("ts.MGP");
  TDynamicVectorDataAcqPostAnalysisOptions steps = {
      NewPostAnalysisStep(P("mod.MGP"), post_step::kModifySignals),
      NewPostAnalysisStep(P("filt.MGP"), post_step::kFiltering),
      NewPostAnalysisStep(P("moved.MGP"), post_step::kElevationIrregular),
      NewPostAnalysisStep(P("ts.MGP"), post_step::kElevationIrregular)};
  steps[1].InputFileIndex = 1;
  steps[3].InputFileIndex = 2;
  const std::string project = (dir / "steps.mgp").string();
  SavePostAnalysisProject(project, 0, steps);

  // No: step 3 goes, step 4 becomes step 3 with its input unchanged.
  prompt.Answers = {TPromptAnswer::No};
  bool error = false;
  ASSERT_EQ(form->OpenProject(project, 0, true, error), TPostAnalysesOpenResult::Opened);
  // The Filtering step stores into a folder of its own: the confirmation lists it.
  const std::string folderQuestion =
      "This post-analysis project writes its results to these files and folders, which need "
      "your confirmation:\r\rStep 2: " +
      (dir / "out").string() +
      "/ (the folder of the step's data file, the same for every data file)";
  ASSERT_EQ(prompt.Messages.size(), 2u);
  EXPECT_EQ(prompt.Messages[0], "Project file: " + P("moved.MGP") +
                                    " has been moved or no longer exists. Select new location?");
  EXPECT_EQ(prompt.Messages[1].rfind(folderQuestion, 0), 0u) << prompt.Messages[1];
  ASSERT_EQ(form->PostAnalyses.size(), 3u);
  EXPECT_EQ(form->PostAnalyses[2].MGPFileName, P("ts.MGP"));
  EXPECT_EQ(form->PostAnalyses[2].InputFileIndex, 2);
  ASSERT_EQ(form->ListViewFiles->topLevelItemCount(), 3);
  EXPECT_EQ(RowCells(2), (std::vector<std::string>{P("ts.MGP"), "3.863", "Time Series Analysis"}));

  // Yes and a chosen file: the step stays with its new place. Two steps of one file: two rows.
  prompt.Messages.clear();
  prompt.Answers = {TPromptAnswer::Yes};
  chosen = {QString::fromStdString(P("ts.MGP"))};
  ASSERT_EQ(form->OpenProject(project, 0, true, error), TPostAnalysesOpenResult::Opened);
  EXPECT_EQ(prompt.Messages.size(), 2u);
  ASSERT_EQ(form->PostAnalyses.size(), 4u);
  EXPECT_EQ(form->PostAnalyses[2].MGPFileName, P("ts.MGP"));
  ASSERT_EQ(form->ListViewFiles->topLevelItemCount(), 4);
  EXPECT_EQ(RowCells(2), RowCells(3));
  EXPECT_NE(dialogFilters.back().find("MGP Files"), std::string::npos);

  // A file that is no post-analysis project: the format message, and the window is to close.
  prompt.Messages.clear();
  WriteFileBytes(dir / "bad.mgp", "Marelog3 Project\r\nVersion: 3.863\r\nFiltering\r\n");
  ASSERT_EQ(form->OpenProject((dir / "bad.mgp").string(), 1, true, error),
            TPostAnalysesOpenResult::Failed);
  EXPECT_TRUE(error);
  EXPECT_TRUE(form->CloseWithoutSave);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_EQ(prompt.Messages[0].rfind("Error in file format.", 0), 0u);
}

// The shipped console example opened in the window from a copy: its step projects, named by
// relative paths beside it, are found there as the console mode finds them, with no question
// to relocate them (a No would drop them); saved again in its folder it keeps their relative
// names, byte for byte as shipped, and saved in another folder it names them by their full path.
TEST_F(PostAnalysesWindow, TheShippedConsoleExampleFindsItsStepsAndKeepsTheirRelativeNames) {
  const fs::path copy = dir / "example";
  fs::copy(TestDataDir() / "automation" / "console_example", copy, fs::copy_options::recursive);
  const std::string project = (copy / "console_example.mgp").string();
  const std::string shipped = ReadFileBytes(project);
  const auto names = [](const std::string& file) {
    TDynamicVectorDataAcqPostAnalysisOptions steps;
    std::int32_t format = 0;
    bool newer = false, error = false;
    double version = 0.0;
    ReadPostAnalysisOptions(file, 0, false, steps, format, newer, error, version);
    std::vector<std::string> v;
    for (const auto& s : steps) v.push_back(s.MGPFileName);
    return v;
  };
  ASSERT_EQ(names(project), (std::vector<std::string>{"sum.MGP", "difference.MGP"}));

  bool error = false;
  ASSERT_EQ(form->OpenProject(project, 0, true, error), TPostAnalysesOpenResult::Opened);
  EXPECT_FALSE(error);
  EXPECT_EQ(prompt.Messages, std::vector<std::string>{});
  ASSERT_EQ(form->ListViewFiles->topLevelItemCount(), 2);
  EXPECT_EQ(RowCells(0)[0], (copy / "sum.MGP").string());
  EXPECT_EQ(RowCells(1)[0], (copy / "difference.MGP").string());

  ASSERT_TRUE(form->SaveProject(project, 0));
  EXPECT_EQ(ReadFileBytes(project), shipped);
  const std::string elsewhere = P("example.mgp");
  ASSERT_TRUE(form->SaveProject(elsewhere, 0));
  EXPECT_EQ(names(elsewhere), (std::vector<std::string>{(copy / "sum.MGP").string(),
                                                        (copy / "difference.MGP").string()}));
  // Opened from there, it finds the same step projects and keeps their full names.
  ASSERT_EQ(form->OpenProject(elsewhere, 0, true, error), TPostAnalysesOpenResult::Opened);
  EXPECT_EQ(prompt.Messages, std::vector<std::string>{});
  ASSERT_TRUE(form->SaveProject(project, 0));
  EXPECT_EQ(names(project), names(elsewhere));
}

// A program step whose program is named without a folder is looked up on the PATH as the run
// looks it up: found there, it keeps its step and asks nothing but the programs' question; found
// nowhere on the PATH (a file of that name in the current folder is no program the run starts),
// the question says so, and a No drops that step alone.
TEST_F(PostAnalysesWindow, AProgramNamedWithoutAFolderIsLookedUpOnThePathAsTheRunDoes) {
  const fs::path here = dir / "here";
  fs::create_directories(here);
  WriteFileBytes(here / "marelog-here-tool", "#!/bin/sh\nexit 0\n");
  fs::permissions(here / "marelog-here-tool", fs::perms::owner_all);
  ASSERT_FALSE(ResolvePostProgram("sh").empty());
  TDynamicVectorDataAcqPostAnalysisOptions steps;
  for (const char* name : {"sh", "marelog-here-tool", "marelog-no-such-program"}) {
    auto program = NewPostAnalysisStep(name, post_step::kExternalProgram);
    program.ExeArguments = "-c : [FILENAME]";
    steps.push_back(program);
  }
  const std::string project = (dir / "steps.mgp").string();
  SavePostAnalysisProject(project, 0, steps);
  const fs::path old = fs::current_path();
  fs::current_path(here);
  bool error = false;
  prompt.Answers = {TPromptAnswer::No, TPromptAnswer::No, TPromptAnswer::No};
  const TPostAnalysesOpenResult opened = form->OpenProject(project, 0, true, error);
  fs::current_path(old);
  ASSERT_EQ(opened, TPostAnalysesOpenResult::Opened);
  ASSERT_EQ(prompt.Messages.size(), 3u);
  EXPECT_EQ(prompt.Messages[0],
            "Program: marelog-no-such-program was not found on the PATH. Select its location?");
  EXPECT_EQ(prompt.Messages[1],
            "Program: marelog-here-tool was not found on the PATH. Select its location?");
  EXPECT_EQ(prompt.Messages[2].rfind("This post-analysis project starts the following programs", 0),
            0u)
      << prompt.Messages[2];
  EXPECT_NE(prompt.Messages[2].find("Step 1: " + ResolvePostProgram("sh") + " "), std::string::npos)
      << prompt.Messages[2];
  ASSERT_EQ(form->PostAnalyses.size(), 1u);
  EXPECT_EQ(form->PostAnalyses[0].MGPFileName, "sh");
}

// A project that starts programs: opening it lists them and asks; a No asks again next time, a
// Yes is kept in the settings for this content, and a changed argument asks again.
TEST_F(PostAnalysesWindow, OpeningAProjectWithProgramsAsksOncePerContent) {
  WriteFilteringProject(P("filt.MGP"), (dir / "out").string());
  auto program = NewPostAnalysisStep("/usr/bin/touch", post_step::kExternalProgram);
  program.ExeArguments = "[FILENAME].seen";
  TDynamicVectorDataAcqPostAnalysisOptions steps = {
      NewPostAnalysisStep(P("filt.MGP"), post_step::kFiltering), program};
  const std::string project = (dir / "steps.mgp").string();
  SavePostAnalysisProject(project, 0, steps);
  bool error = false;
  const auto questions = [&] {
    return std::count_if(prompt.Messages.begin(), prompt.Messages.end(), [](const std::string& m) {
      return m.find("Step 2: /usr/bin/touch \"[FILENAME].seen\"") != std::string::npos;
    });
  };

  prompt.Answers = {TPromptAnswer::No};
  ASSERT_EQ(form->OpenProject(project, 0, true, error), TPostAnalysesOpenResult::Opened);
  EXPECT_EQ(questions(), 1);
  EXPECT_FALSE(
      PostProgramApprovals().IsApproved(PostProgramsFingerprint(steps, PostProgramCalls(steps))));
  prompt.Answers = {TPromptAnswer::Yes};
  ASSERT_EQ(form->OpenProject(project, 0, true, error), TPostAnalysesOpenResult::Opened);
  EXPECT_EQ(questions(), 2);
  ASSERT_EQ(form->OpenProject(project, 0, true, error), TPostAnalysesOpenResult::Opened);
  EXPECT_EQ(questions(), 2) << "asked again for the same content";
  // The answer is in the settings file, where the acquisition finds it.
  QSettings ini(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat);
  ini.beginGroup("PostAnalysisPrograms");
  EXPECT_EQ(ini.childKeys().size(), 1);
  EXPECT_TRUE(ConfirmPostProgramsWithUser(steps).Confirmed);
  EXPECT_EQ(questions(), 2);

  steps[1].ExeArguments = "[FILENAME]";
  SavePostAnalysisProject(project, 0, steps);
  prompt.Messages.clear();
  prompt.Answers = {TPromptAnswer::No};
  ASSERT_EQ(form->OpenProject(project, 0, true, error), TPostAnalysesOpenResult::Opened);
  ASSERT_EQ(prompt.Messages.size(), 1u);
  EXPECT_NE(prompt.Messages[0].find("Step 2: /usr/bin/touch \"[FILENAME]\""), std::string::npos);
}
