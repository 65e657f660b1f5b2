#include "app/forms/curve_fitting_component.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <cmath>
#include <fstream>

#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/side_bar.h"
#include "app/forms/structure_components.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "tools/forms/form_data_fit.h"
#include "types/number_text.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/velmar_string_grid.h"

namespace {

using marelog::testing::TempDir;

struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TShell() {
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterCurveFittingComponent();
  }
  ~TShell() {
    RegisterComponentFactory(TComponentKind::CurveFitting, {});
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

void Picture(QWidget& w, const char* name) {
#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  EXPECT_TRUE(w.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/" + name));
#else
  (void)w;
  (void)name;
#endif
}

TFormDataFit* OpenFromSideBar(TFormMain& main) {
  QAction* action = main.NewCalcActions[static_cast<std::size_t>(TComponentKind::CurveFitting)];
  EXPECT_TRUE(action->isEnabled());
  QToolButton* button = nullptr;
  for (QToolButton* b : main.SplitViewLeft->Buttons())
    if (b->defaultAction() == action || b->text().trimmed() == "Curve Fitting") button = b;
  if (button) {
    button->click();
  } else {
    ADD_FAILURE() << "no side-bar button";
    action->trigger();
  }
  QCoreApplication::processEvents();
  auto* component = dynamic_cast<TStructureComponent*>(main.ComponentWindows().back());
  EXPECT_NE(component, nullptr);
  if (!component) return nullptr;
  EXPECT_EQ(component->windowTitle().toStdString(), "Curve Fitting - Noname");
  return dynamic_cast<TFormDataFit*>(component->Form);
}

// y = 2 exp(0.3 x) with a small deterministic disturbance, 30 points.
void PasteData(TFormDataFit* f) {
  for (int i = 1; i <= 30; ++i) {
    const double x = 0.5 * i;
    const double y = 2 * std::exp(0.3 * x) * (1 + 0.01 * std::sin(7.0 * i));
    f->StringGridInputValues->SetCells(1, i, FloatToStrGeneral(x));
    f->StringGridInputValues->SetCells(2, i, FloatToStrGeneral(y));
  }
}

int Solved(const TFormDataFit* f) {
  int n = 0;
  for (int i = 0; i < f->FormDataFitShowLog->ListViewLog->topLevelItemCount(); ++i)
    n += f->FormDataFitShowLog->ListViewLog->topLevelItem(i)->text(1) == "Solved";
  return n;
}

// The main window of 1400 x 950 with a Curve Fitting window opened from its side bar.
class CurveFittingComponent : public ::testing::Test {
 protected:
  void SetUp() override {
    main.resize(1400, 950);
    main.show();
    f = OpenFromSideBar(main);
    ASSERT_NE(f, nullptr);
  }

  TShell shell;
  TFormMain main{TMainWindowOptions{false}};
  TFormDataFit* f = nullptr;
};

}  // namespace

TEST_F(CurveFittingComponent, FitsRanksStopsAndShowsDetails) {
  // Every input lies inside the visible area.
  QMdiArea* area = main.findChild<QMdiArea*>();
  const QRect visible(QPoint(0, 0), area->viewport()->size());
  for (QWidget* w :
       {static_cast<QWidget*>(f->EditNumberOfIndependentVariables),
        static_cast<QWidget*>(f->ButtonStartRegression),
        static_cast<QWidget*>(f->ButtonStopRegression), static_cast<QWidget*>(f->ListViewModels)}) {
    const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    EXPECT_TRUE(visible.contains(r)) << w->objectName().toStdString();
  }
  EXPECT_EQ(f->StringGridInputValues->Cells(1, 0), "X");
  EXPECT_EQ(f->StringGridInputValues->Cells(2, 0), "Y");
  // At rest the status bar holds its notice only; the progress comes with a run.
  EXPECT_TRUE(f->LabelStatusBar1->isVisibleTo(f));
  EXPECT_FALSE(f->LabelStatusBar3->isVisibleTo(f));
  EXPECT_FALSE(f->ProgressBarTotal->isVisibleTo(f));
  EXPECT_EQ(f->ListViewModels->topLevelItemCount(), 298);
  EXPECT_EQ(f->PopupMenuGroups->actions().size(), 15);
  EXPECT_EQ(f->PopupMenuGroups->actions()[0]->objectName(), "GroupMenuItemUser");
  EXPECT_EQ(f->PopupMenuGroups->actions()[14]->objectName(), "GroupMenuItem13");

  // No model ticked.
  f->ButtonStartRegressionClick();
  EXPECT_EQ(shell.prompt.Messages.back(), "No models selected");
  EXPECT_TRUE(f->GroupBoxOutput->isHidden());

  // A gap in the data is refused before the run.
  PasteData(f);
  f->StringGridInputValues->SetCells(2, 4, "");
  f->SetAllTicks(true);
  f->ButtonStartRegressionClick();
  EXPECT_EQ(shell.prompt.Messages.back(), "Number of x-values and y-values are not identical");
  EXPECT_FALSE(f->Running());
  EXPECT_TRUE(f->ButtonStartRegression->isEnabled());
  PasteData(f);

  // All 298 models; stop after the first solved fit.
  f->SetAllTicks(true);
  f->ButtonStartRegressionClick();
  ASSERT_TRUE(f->Running());
  EXPECT_FALSE(f->ButtonStartRegression->isEnabled());
  EXPECT_TRUE(f->ButtonStopRegression->isEnabled());
  EXPECT_TRUE(f->FormDataFitShowLog->isVisible());
  // The log refuses to close while the run goes on.
  f->FormDataFitShowLog->close();
  EXPECT_TRUE(f->FormDataFitShowLog->isVisible());
  ASSERT_TRUE(marelog::testing::QtWaitUntil(
      [&] { return f->Results.Count() >= 2 || !f->Running(); }, "two fits or the end of the run"));
  QTest::mouseClick(f->ButtonStopRegression, Qt::LeftButton);
  EXPECT_FALSE(f->ButtonStopRegression->isEnabled());
  f->WaitForRun();
  EXPECT_TRUE(f->ButtonStartRegression->isEnabled());
  EXPECT_TRUE(f->FormDataFitShowLog->ButtonClose->isEnabled());
  EXPECT_FALSE(f->FormDataFitShowLog->isVisible());
  EXPECT_TRUE(f->GroupBoxOutput->isHidden());
  EXPECT_LT(f->Results.Count(), 298);
  // Only the fits logged as solved are kept: the one in progress at the stop was dropped.
  EXPECT_EQ(f->Results.Count(), Solved(f));
  const int kept = f->Results.Count();
  f->ReRankFits();
  EXPECT_EQ(f->Results.RankedFitCount(), kept);

  // Two groups only: the polynomials and the two-parameter convex models.
  for (int i = 0; i < 15; ++i) f->SetGroupChecked(i, i == 1 || i == 6);
  EXPECT_EQ(f->ListViewModels->topLevelItemCount(), 28);
  f->SetAllTicks(true);
  f->ButtonStartRegressionClick();
  f->WaitForRun();
  ASSERT_FALSE(f->GroupBoxOutput->isHidden())
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  EXPECT_EQ(f->ListViewOutput->columnCount(), 9);
  EXPECT_EQ(f->Results.Count(), Solved(f));
  EXPECT_GE(f->Results.Count(), 20);
  // A new window ranks by the standard error and says so above the table: rank 1 has the
  // smallest standard error, and the table is sorted by rank.
  EXPECT_EQ(f->Options.SortOrder, 3);
  EXPECT_EQ(f->LabelRankOrder->text(), "Ranked by: Standard Error");
  ASSERT_GT(f->ComboBoxOutputFitSelection->count(), 0);
  const TNonlinearRegression& best = f->Results.Fit(f->Results.RankedFit(0));
  for (int k = 0; k < f->Results.Count(); ++k)
    EXPECT_LE(best.StandardError(), f->Results.Fit(k).StandardError());
  EXPECT_EQ(f->ListViewOutput->topLevelItem(0)->text(0), "1");
  EXPECT_EQ(f->ListViewOutput->topLevelItem(1)->text(0), "2");
  EXPECT_EQ(f->ComboBoxOutputFitSelection->itemText(0).toStdString(),
            f->Results.Caption(f->Results.RankedFit(0)));
  // Rank by R^2 through the options dialog: the fits are re-ranked, not discarded.
  f->ButtonAdvancedOptionsClick();
  auto* dlg = f->findChild<TFormMoreOptionsDataFit*>();
  ASSERT_NE(dlg, nullptr);
  EXPECT_EQ(dlg->EditRegressionTolerance->text(), "1E-10");
  EXPECT_EQ(dlg->EditMaxNoIterations->text(), "250");
  Picture(*dlg, "curve_fitting_options.png");
  // Enter moves to the next edit instead of closing the dialog.
  dlg->EditRegressionTolerance->setFocus();
  QTest::keyClick(dlg->EditRegressionTolerance, Qt::Key_Return);
  EXPECT_EQ(dlg->focusWidget(), dlg->EditMaxNoIterations);
  EXPECT_TRUE(dlg->isVisible());
  dlg->RadioGroupSortOrder->button(1)->setChecked(true);
  ASSERT_TRUE(dlg->ButtonApplyClick());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(f->Options.SortOrder, 1);
  EXPECT_EQ(f->LabelRankOrder->text(), "Ranked by: Coefficient of Multiple Determination (R^2)");
  EXPECT_FALSE(f->GroupBoxOutput->isHidden());
  EXPECT_EQ(f->Results.RankedFitCount(), f->Results.Count());
  for (int r = 1; r < f->Results.RankedFitCount(); ++r)
    EXPECT_GE(f->Results.Fit(f->Results.RankedFit(r - 1)).R2(),
              f->Results.Fit(f->Results.RankedFit(r)).R2());

  // Details of the best fit in every form.
  f->ComboBoxOutputFitSelection->setCurrentIndex(0);
  f->ComboBoxOutputFitSelectionChange();
  f->PageControlOutput->setCurrentIndex(1);
  const int params = f->Results.Fit(f->MemoRankedFitNo[0]).Parameters().Count();
  EXPECT_EQ(f->StringGridRegressionVariableResults->RowCount(), params + 1);
  EXPECT_EQ(f->StringGridRegressionVariableResults->ColCount(), 9);
  EXPECT_EQ(f->StringGridRegressionDataTableResults->ColCount(), 7);
  EXPECT_EQ(f->StringGridRegressionDataTableResults->RowCount(), 31);
  EXPECT_EQ(f->SeriesPredictionCurve->dataCount(), 1001);
  EXPECT_EQ(f->SeriesResidualsProb->dataCount(), 30);
  const char* pictures[6] = {"curve_fitting_variables.png",   "curve_fitting_data.png",
                             "curve_fitting_model_plot.png",  "curve_fitting_residuals.png",
                             "curve_fitting_probability.png", "curve_fitting_evaluate.png"};
  for (int t = 0; t < 6; ++t) {
    f->ComboBoxOutputType->setCurrentIndex(t);
    QCoreApplication::processEvents();
    Picture(*f, pictures[t]);
  }
  EXPECT_EQ(f->ChartOutput->xAxis->label(), "Normal N(0,1) Statistic Medians");
  // Evaluate at X = 3.
  ASSERT_EQ(f->EditArrayXValuesForEval.size(), 1u);
  f->EditArrayXValuesForEval[0]->setText("");
  f->ButtonEvaluateClick();
  EXPECT_EQ(shell.prompt.Messages.back(), "X-values not given");
  // Leaving an X edit checks it there: a text that is not a number is refused with the
  // validator's message, a comma becomes the decimal point.
  QLineEdit* x = f->EditArrayXValuesForEval[0];
  const auto leave = [&](const char* text) {
    x->setText(text);
    shell.prompt.Messages.clear();
    emit x->editingFinished();
  };
  leave("three");
  ASSERT_EQ(shell.prompt.Messages.size(), 1u);
  EXPECT_EQ(shell.prompt.Messages.back(), "Not a valid floating point");
  leave("2,5");
  EXPECT_TRUE(shell.prompt.Messages.empty());
  EXPECT_EQ(x->text(), "2.5");
  f->ButtonEvaluateClick();
  EXPECT_EQ(f->EditEvalY->text().toStdString(),
            FloatToStrGeneral(f->Results.Fit(f->MemoRankedFitNo[0]).Evaluate(2.5)));
  leave("");
  EXPECT_TRUE(shell.prompt.Messages.empty());
  // The status line names the engines in use.
  EXPECT_EQ(f->LabelStatusBar1->text().toStdString(),
            "Nonlinear regression: Levenberg-Marquardt (MINPACK's lmder); linear models: least "
            "squares by pivoted QR");
  f->EditArrayXValuesForEval[0]->setText("3");
  f->ButtonEvaluateClick();
  const auto& fit = f->Results.Fit(f->MemoRankedFitNo[0]);
  EXPECT_EQ(f->EditEvalY->text().toStdString(), FloatToStrGeneral(fit.Evaluate(3.0)));
  EXPECT_NEAR(f->EditEvalY->text().toDouble(), 2 * std::exp(0.9), 0.25);

  // An input change discards the fits.
  f->StringGridInputValues->SetCells(2, 1, "1");
  EXPECT_TRUE(f->GroupBoxOutput->isHidden());
  EXPECT_EQ(f->Results.Count(), 0);
  Picture(*f, "curve_fitting_window.png");
}

// Long numbers in the data grid are shown whole at the opening column width: the column
// widens to them instead of cutting them to "2....".
TEST_F(CurveFittingComponent, DataGridShowsLongNumbersWhole) {
  TVelmarStringGrid* grid = f->StringGridInputValues;
  const char* const xs[] = {"2.7182818284590451", "0.000123456789012345",
                            "-1.2345678901234567E-300"};
  const char* const ys[] = {"31415926535.897931", "2.5", "-0.33333333333333331"};
  for (int i = 0; i < 3; ++i) {
    grid->SetCells(1, i + 1, xs[i]);
    grid->SetCells(2, i + 1, ys[i]);
  }
  QCoreApplication::processEvents();
  const QFontMetrics fm(grid->font());
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(grid->columnWidth(1), fm.horizontalAdvance(xs[i]) + 8) << xs[i];
    EXPECT_GE(grid->columnWidth(2), fm.horizontalAdvance(ys[i]) + 8) << ys[i];
  }
  EXPECT_EQ(grid->Cells(1, 3), xs[2]);
  Picture(*grid, "curve_fitting_data_grid.png");
}

// The data grid keeps its captions and row numbers: Tab after the last column goes on in the
// next row's first data cell, and Ctrl+Home then Edit > Paste (Ctrl+V) fills the data from the
// first data cell on.
TEST_F(CurveFittingComponent, DataGridKeepsCaptionsAndRowNumbers) {
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  TVelmarStringGrid* grid = f->StringGridInputValues;
  ASSERT_EQ(grid->ColCount(), 3);  // row numbers, X, Y
  grid->setFocus();
  grid->setCurrentCell(2, 2);
  QTest::keyClick(grid, Qt::Key_Tab);
  EXPECT_EQ(grid->currentRow(), 3);
  EXPECT_EQ(grid->currentColumn(), 1);

  // Row i holds X = i.25 and Y = i squared.
  auto x = [](int i) { return std::to_string(i) + ".25"; };
  auto y = [](int i) { return std::to_string(i * i); };
  std::string ten;
  for (int i = 1; i <= 10; ++i) ten += x(i) + "\t" + y(i) + "\r\n";
  QApplication::clipboard()->setText(QString::fromStdString(ten));
  QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(grid->Cells(1, 0), "X");
  EXPECT_EQ(grid->Cells(2, 0), "Y");
  for (int r = 1; r <= 10; ++r) {
    EXPECT_EQ(grid->Cells(0, r), std::to_string(r));
    EXPECT_EQ(grid->Cells(1, r), x(r));
    EXPECT_EQ(grid->Cells(2, r), y(r));
  }
  EXPECT_TRUE(shell.prompt.Messages.empty());
}

TEST_F(CurveFittingComponent, UserModelsTwoVariablesAndProject) {
  f->EditNumberOfIndependentVariables->setText("2");
  ASSERT_TRUE(f->EditNumberOfIndependentVariablesExit());
  EXPECT_EQ(f->StringGridInputValues->Cells(1, 0), "X1");
  EXPECT_EQ(f->StringGridInputValues->Cells(2, 0), "X2");
  EXPECT_EQ(f->StringGridInputValues->Cells(3, 0), "Y");
  EXPECT_EQ(f->ListViewModels->topLevelItemCount(), 242);
  f->EditNumberOfIndependentVariables->setText("51");
  EXPECT_FALSE(f->EditNumberOfIndependentVariablesExit());
  EXPECT_EQ(f->ListViewModels->topLevelItemCount(), 242);
  f->EditNumberOfIndependentVariables->setText("2");
  ASSERT_TRUE(f->EditNumberOfIndependentVariablesExit());

  // A user model through the dialogs.
  TFormUserModelDefinition* um = f->FormUserModelDefinition;
  um->ShowEditor = [um] {
    um->Editor->EditModelName->setText("plane");
    um->Editor->EditModelY->setText("p+q*X1+r*X2");
    ASSERT_TRUE(um->Editor->CheckEquation(false));
    EXPECT_EQ(um->Editor->Model.ModelDim, 3);
    ASSERT_EQ(um->Editor->EditArrayParameterValue.size(), 3u);
    um->Editor->EditArrayParameterValue[0]->setText("0.5");
    EXPECT_TRUE(um->Editor->ButtonOKClick());
  };
  um->ButtonAddNewClick();
  ASSERT_EQ(f->UserDefinedModels.size(), 1u);
  EXPECT_EQ(f->UserDefinedModels[0].FittingParameters[0].InitialEstimates, 0.5);
  // One variable written as X1 is refused.
  um->Editor->EditModelY->setText("a*X1");
  TNonlinearRegression probe(1);
  EXPECT_THROW(probe.SetModelDefinition("a*X1"), ERegressionError);
  f->FillModelList();
  ASSERT_EQ(f->ListViewModels->topLevelItemCount(), 243);
  EXPECT_EQ(f->ListViewModels->topLevelItem(0)->text(0), "plane (Y = p+q*X1+r*X2)");
  EXPECT_EQ(f->ListViewModelID[0], 0);
  // Data of a plane, the user model and catalogue model 4 ticked.
  for (int i = 1; i <= 12; ++i) {
    const double x1 = i, x2 = (i * 7) % 5 + 1;
    f->StringGridInputValues->SetCells(1, i, FloatToStrGeneral(x1));
    f->StringGridInputValues->SetCells(2, i, FloatToStrGeneral(x2));
    f->StringGridInputValues->SetCells(3, i,
                                       FloatToStrGeneral(1 + 2 * x1 - 3 * x2 + 0.01 * std::sin(i)));
  }
  f->ListViewModels->topLevelItem(0)->setCheckState(0, Qt::Checked);
  f->ListViewModels->topLevelItem(4)->setCheckState(0, Qt::Checked);
  f->ButtonStartRegressionClick();
  f->WaitForRun();
  ASSERT_EQ(f->Results.Count(), 2)
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  f->ComboBoxOutputFitSelection->setCurrentIndex(0);
  f->ComboBoxOutputFitSelectionChange();
  EXPECT_EQ(f->StringGridRegressionDataTableResults->ColCount(), 8);
  EXPECT_EQ(f->StringGridRegressionDataTableResults->Cells(1, 0), "X1 Value");
  EXPECT_EQ(f->SeriesPredictionCurve->dataCount(), 2);
  ASSERT_EQ(f->EditArrayXValuesForEval.size(), 2u);
  f->EditArrayXValuesForEval[0]->setText("2");
  f->EditArrayXValuesForEval[1]->setText("1");
  f->ButtonEvaluateClick();
  EXPECT_NEAR(f->EditEvalY->text().toDouble(), 2.0, 0.05);
  f->ComboBoxOutputType->setCurrentIndex(2);
  QCoreApplication::processEvents();
  Picture(*f, "curve_fitting_two_variables.png");

  // Save and reopen the project: dimension, data, user model, ticks and options come back.
  const std::string file = (shell.dir / "fit.mgp").string();
  ASSERT_TRUE(f->SaveProject(file, 0));
  bool error = false;
  main.OpenProject(file, error);
  QCoreApplication::processEvents();
  EXPECT_FALSE(error);
  auto* c = dynamic_cast<TStructureComponent*>(main.ComponentWindows().back());
  ASSERT_NE(c, nullptr);
  auto* g = dynamic_cast<TFormDataFit*>(c->Form);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g, f);
  EXPECT_EQ(g->EditNumberOfIndependentVariables->text(), "2");
  EXPECT_EQ(g->StringGridInputValues->Cells(3, 0), "Y");
  EXPECT_EQ(g->StringGridInputValues->Cells(2, 5), f->StringGridInputValues->Cells(2, 5));
  ASSERT_EQ(g->UserDefinedModels.size(), 1u);
  EXPECT_EQ(g->UserDefinedModels[0].Equation, "p+q*X1+r*X2");
  EXPECT_EQ(g->ListViewModels->topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_EQ(g->ListViewModels->topLevelItem(4)->checkState(0), Qt::Checked);
  EXPECT_EQ(g->ListViewModels->topLevelItem(5)->checkState(0), Qt::Unchecked);

  // The project's own name is stored once: in the binary header, and on line 5 of the text form
  // (followed by the number of independent variables).
  const std::string bytes = marelog::testing::ReadFileBytes(file);
  std::string utf16;
  for (const char ch : file) utf16 += std::string{ch, '\0'};
  EXPECT_EQ(bytes.find(utf16), bytes.rfind(utf16));
  const std::string textFile = (shell.dir / "fit text.mgp").string();
  ASSERT_TRUE(f->SaveProject(textFile, 1));
  const std::string text = marelog::testing::ReadFileBytes(textFile);
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end == std::string::npos ? text.size() : end + 2;
  }
  ASSERT_GT(lines.size(), 6u);
  EXPECT_EQ(lines[2], "Curve Fitting");
  EXPECT_EQ(lines[4], textFile);
  EXPECT_EQ(lines[5], "2");

  // Remove the user model; export and import through the list window.
  um->ChooseExportFile = [&] { return (shell.dir / "plane.meq").string(); };
  um->ChooseImportFile = [&] { return (shell.dir / "plane.meq").string(); };
  um->RefreshModelList();
  um->ListViewSelectModel->topLevelItem(0)->setSelected(true);
  um->ButtonExportClick();
  um->ButtonImportClick();
  ASSERT_EQ(f->UserDefinedModels.size(), 2u);
  EXPECT_EQ(f->UserDefinedModels[1].ModelID, 1);
  EXPECT_EQ(f->UserDefinedModels[1].Equation, "p+q*X1+r*X2");
  // A file that is not a model is refused with its message.
  {
    std::ofstream bad(shell.dir / "bad.meq", std::ios::binary);
    bad << "not a model";
  }
  um->ChooseImportFile = [&] { return (shell.dir / "bad.meq").string(); };
  um->ButtonImportClick();
  EXPECT_EQ(shell.prompt.Messages.back(), "Not a valid model file");
  EXPECT_EQ(f->UserDefinedModels.size(), 2u);
  um->RefreshModelList();
  um->ListViewSelectModel->topLevelItem(0)->setSelected(true);
  um->ButtonRemoveSelectedClick();
  ASSERT_EQ(f->UserDefinedModels.size(), 1u);
  EXPECT_EQ(f->UserDefinedModels[0].ModelID, 0);
}
