// The Post Analyses window reached from the main window: opened from the side bar at a size that
// shows its inputs, steps added from a folder and a program from the file dialog, moved and
// removed, exports set, saved, refused saves that keep the window open, closed and reopened
// from its project, and pictures of both pages.
#include "app/forms/post_analyses_component.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMdiSubWindow>
#include <QTest>
#include <filesystem>
#include <memory>

#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "app/post_test_support.h"
#include "automation/forms/form_post_analyses.h"
#include "automation/post_analysis_project.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "ui/forms/sort_list_view.h"

namespace fs = std::filesystem;
using namespace marelog::testing;

namespace {

struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  QStringList chosen;
  std::shared_ptr<TScriptedDialogs> dialogs = std::make_shared<TScriptedDialogs>();
  TShell() {
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    DataFileHost().ChooseFiles = [this](QWidget*, const QString&, const QString&, const QString&) {
      QStringList r = chosen;
      chosen.clear();
      return r;
    };
    RegisterPostAnalysesComponent();
  }
  ~TShell() {
    RegisterComponentFactory(TComponentKind::PostAnalyses, {});
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

TPostAnalysesComponent* LastWindow(TFormMain& main) {
  if (main.ComponentWindows().empty()) return nullptr;
  return dynamic_cast<TPostAnalysesComponent*>(main.ComponentWindows().back());
}

std::vector<std::vector<std::string>> Rows(TFormPostAnalyses* form) {
  std::vector<std::vector<std::string>> rows;
  for (int r = 0; r < form->ListViewFiles->topLevelItemCount(); ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < 3; ++c)
      cells.push_back(form->ListViewFiles->topLevelItem(r)->text(c).toStdString());
    rows.push_back(cells);
  }
  return rows;
}

void Select(TFormPostAnalyses* form, std::vector<bool> rows) { form->SelectRows(rows); }

void ProcessDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

TEST(PostAnalysesComponent, ComposedFromTheMainWindowSavedAndOpenedAgain) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.SetFileDialogs(shell.dialogs);
  main.resize(1280, 900);
  main.show();
  QAction* action = main.NewCalcActions[static_cast<std::size_t>(TComponentKind::PostAnalyses)];
  ASSERT_TRUE(action->isEnabled());
  action->trigger();
  QCoreApplication::processEvents();
  TPostAnalysesComponent* component = LastWindow(main);
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->windowTitle(), "Post Analyses - Noname");
  TFormPostAnalyses* form = component->Form;
  QWidget* sub = component->parentWidget();
  // The window opens at a size that shows its texts, the list and the buttons.
  EXPECT_GE(sub->width(), form->minimumSizeHint().width());
  EXPECT_GE(component->height(), form->sizeHint().height());
  EXPECT_TRUE(form->Label1->isVisible());
  EXPECT_TRUE(form->ButtonAdd->isVisible());
  EXPECT_TRUE(form->BitBtnMoveUp->isVisible());

  // Fixture projects: elevations found in a folder, Modify Signals and Filtering chosen in the
  // file dialog.
  const fs::path projects = shell.dir / "projects";
  const fs::path more = shell.dir / "more";
  fs::create_directories(projects);
  fs::create_directories(more);
  TTimeSeriesAnalysisResultsInputWaveElevationRecord waves;
  waves.Gauge1ChannelNo = {1};
  WriteElevationProject(projects / "a_waves.mgp", waves);
  WriteModifyProject(more / "b_modify.mgp", ".mod.dat");
  WriteFilteringProject(more / "c_filter.mgp", (shell.dir / "out").string());
  form->ExecDirectoryChooser = [&](TFormAddDirectory* chooser) {
    chooser->FormShow();
    ASSERT_TRUE(chooser->ShellTreeView->SelectFolder(projects.string()));
    chooser->CheckBoxRecursive->setChecked(false);
    QTest::mouseClick(chooser->ButtonOK, Qt::LeftButton);
  };
  form->ActionAddDirectory->trigger();
  ASSERT_EQ(form->PostAnalyses.size(), 1u);
  EXPECT_NE(form->LastProgressText.indexOf("- Added: 1 files"), -1);
  shell.chosen = {QString::fromStdString((more / "b_modify.mgp").string()),
                  QString::fromStdString((more / "c_filter.mgp").string())};
  form->ActionAddFile->trigger();
  ASSERT_EQ(form->PostAnalyses.size(), 3u);
  // The same program twice from the file dialog.
  const fs::path program = shell.dir / "tools" / "convert";
  fs::create_directories(program.parent_path());
  WriteFileBytes(program, "#!/bin/sh\nexit 0\n");
  fs::permissions(program, fs::perms::owner_all);
  for (int i = 0; i < 2; ++i) {
    shell.chosen = {QString::fromStdString(program.string())};
    form->ActionAddFile->trigger();
  }
  ASSERT_EQ(form->PostAnalyses.size(), 5u);
  EXPECT_TRUE(shell.prompt.Messages.empty());

  // Order the run: Modify Signals first, then Filtering.
  std::vector<std::string> names;
  for (const auto& s : form->PostAnalyses) names.push_back(fs::path(s.MGPFileName).filename());
  ASSERT_EQ(names, (std::vector<std::string>{"a_waves.mgp", "b_modify.mgp", "c_filter.mgp",
                                             "convert", "convert"}));
  Select(form, {false, true, false, false, false});
  QTest::mouseClick(form->BitBtnMoveUp, Qt::LeftButton);
  Select(form, {false, true, false, false, false});
  form->ActionMoveDown->trigger();  // the waves step goes below Filtering
  names.clear();
  for (const auto& s : form->PostAnalyses) names.push_back(fs::path(s.MGPFileName).filename());
  ASSERT_EQ(names, (std::vector<std::string>{"b_modify.mgp", "c_filter.mgp", "a_waves.mgp",
                                             "convert", "convert"}));
  EXPECT_EQ(form->SelectedRows(), (std::vector<bool>{false, false, true, false, false}));

  // Export options: Filtering takes the Modify output, the waves the Filtering output with a
  // table and a PDF report; the two program steps get arguments of their own.
  form->PageControlProject->setCurrentIndex(1);
  ASSERT_EQ(form->ComboBoxProjectFileNameExportOptions->count(), 5);
  form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(1);
  form->ComboBoxInputFile->setCurrentIndex(1);
  form->ComboBoxInputFileChange();
  form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(2);
  ASSERT_EQ(form->ComboBoxInputFile->count(), 3);
  form->ComboBoxInputFile->setCurrentIndex(2);
  form->ComboBoxInputFileChange();
  form->PageControlExportOptions->setCurrentWidget(form->TabSheetFreqDomain);
  form->CheckBoxFreqDomain[0]->click();
  form->EditFreqDomain[0]->setText("[FILENAME]_res.txt");
  EXPECT_TRUE(form->EditFreqDomainExit(0));
  form->PageControlExportOptions->setCurrentWidget(form->TabSheetReport);
  form->CheckBoxExportReport->click();
  form->ComboBoxExportReportFormat->setCurrentIndex(1);
  form->ComboBoxExportReportFormatChange();
  for (int step : {3, 4}) {
    form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(step);
    EXPECT_EQ(form->PageControlExportOptions->currentWidget(), form->TabSheetInputFile);
    form->EditExeArguments->setText(QString("run%1 [FILENAME]").arg(step));
    form->EditExeArgumentsExit();
  }
#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  form->ComboBoxProjectFileNameExportOptions->setCurrentIndex(2);
  form->PageControlExportOptions->setCurrentWidget(form->TabSheetFreqDomain);
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/post-analyses-exports.png"));
#endif

  // Remove the second of the two program steps: its own record goes.
  form->PageControlProject->setCurrentIndex(0);
  Select(form, {false, false, false, false, true});
  form->ActionRemoveSelected->trigger();
  ASSERT_EQ(form->PostAnalyses.size(), 4u);
  EXPECT_EQ(form->PostAnalyses[3].ExeArguments, "run3 [FILENAME]");
  EXPECT_EQ(form->ListViewFiles->topLevelItemCount(), 4);
#ifdef MARELOG_TEST_ARTEFACT_DIR
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/post-analyses-steps.png"));
#endif

  // A refused save keeps the window and its steps: Yes to the close question, then a step that
  // takes its input from a later step.
  const std::int32_t keep = form->PostAnalyses[1].InputFileIndex;
  form->PostAnalyses[1].InputFileIndex = 3;
  const std::string project = (shell.dir / "steps.mgp").string();
  shell.dialogs->SaveResults = {QString::fromStdString(project)};
  shell.prompt.Answers = {TPromptAnswer::Yes};
  EXPECT_FALSE(sub->close());
  EXPECT_TRUE(shell.prompt.Saw("Input file for analysis no. 2 depends on output from analysis 3"));
  EXPECT_FALSE(fs::exists(project));
  ASSERT_EQ(LastWindow(main), component);
  EXPECT_EQ(form->PostAnalyses.size(), 4u);
  form->PostAnalyses[1].InputFileIndex = keep;

  // Saved, closed without a question, opened again from its project.
  shell.dialogs->SaveResults = {QString::fromStdString(project)};
  ASSERT_TRUE(main.FileSaveAsProjectExecute(component));
  EXPECT_EQ(component->windowTitle(), QString::fromStdString("Post Analyses - " + project));
  const TDynamicVectorDataAcqPostAnalysisOptions saved = form->PostAnalyses;
  const auto savedRows = Rows(form);
  shell.prompt.Messages.clear();
  EXPECT_TRUE(sub->close());
  EXPECT_TRUE(shell.prompt.Messages.empty());
  ProcessDeletes();
  EXPECT_TRUE(main.ComponentWindows().empty());

  // Opening a project that starts a program asks once, naming the program's full path.
  shell.prompt.Answers = {TPromptAnswer::Yes};
  main.FileOpen(project);
  QCoreApplication::processEvents();
  TPostAnalysesComponent* again = LastWindow(main);
  ASSERT_NE(again, nullptr);
  ASSERT_EQ(shell.prompt.Messages.size(), 1u);
  EXPECT_TRUE(shell.prompt.Saw("starts the following programs"));
  EXPECT_TRUE(shell.prompt.Saw(program.string()));
  shell.prompt.Messages.clear();
  EXPECT_EQ(again->windowTitle(), QString::fromStdString("Post Analyses - " + project));
  EXPECT_EQ(PostAnalysisProjectBytes(again->Form->PostAnalyses, 0, 3.863),
            PostAnalysisProjectBytes(saved, 0, 3.863));
  EXPECT_EQ(Rows(again->Form), savedRows);
  ASSERT_EQ(savedRows.size(), 4u);
  EXPECT_EQ(savedRows[0][2], "Modify Signals");
  EXPECT_EQ(savedRows[3], (std::vector<std::string>{program.string(), "0", "External EXE file"}));
  // Unchanged: it closes without the question.
  EXPECT_TRUE(again->parentWidget()->close());
  EXPECT_TRUE(shell.prompt.Messages.empty());
  ProcessDeletes();
}
