/*
 * Drives the add-distribution dialog from the time chart's menu to the curve series 7 and 8. The
 * fixture fills the window's input and result arrays by hand, so no analysis has to run first.
 * Each test replaces ExecDialog by a lambda that works the dialog and returns, which keeps a modal
 * loop from blocking the test. The first test checks the values handed to the dialog and the
 * default curve, the second the other curve and the refusal for a file of regular waves.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "ui/charts/chart.h"
#include "ui/forms/add_distribution_dialog.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

// Compares object names, not captions, through the whole object tree below the menu; null when
// none matches.
QAction* MenuItem(QMenu* m, const char* name) {
  for (QAction* a : m->findChildren<QAction*>())
    if (a->objectName() == name) return a;
  return nullptr;
}

// A window holding the results of one irregular file, shown in the time chart.
struct ReflectionDistributionTest : ::testing::Test {
  // Declared before the window, so it is in place while the window is built and until after it is
  // destroyed.
  TRecordingPrompt Prompt;
  TFormReflectionMain W;
  void SetUp() override {
    W.Inputs.NoDataFiles = 1;
    W.Inputs.FileNames = {"/data/run1.dat"};
    TReflectionAnalysisResultsInputRecord in;
    in.WaveType = 0;
    in.WaterDepth = 0.5;
    in.SeaBedSlope = 0.02;
    in.TimeDomainXCoord = 2.0;
    in.LengthScale = 10.0;
    in.DoFreqDomainAnalysis = true;
    W.ReflectionAnalysisResultsInputArray = {in};
    // The result record has the same index as its input record; the owner looks both up by the
    // selected entry.
    TReflectionAnalysisIrregularResultsOutputRecord out;
    out.SpectralI.Hm0 = 0.1;
    out.StatisticsI.Hm = 0.06;
    out.StatisticsI.Hs = 0.095;
    W.ReflectionAnalysisIrregularResultsOutputArray = {out};
    W.ComboBoxTimedomainSelectDataFile->addItem("run1.dat");
    W.ComboBoxTimedomainSelectDataFile->setCurrentIndex(0);
    // Graph type 1 is the wave height distribution, for which the menu item is offered; type 0
    // hides it.
    W.ComboBoxTimeDomainGraphType->setCurrentIndex(1);
  }
};

TEST_F(ReflectionDistributionTest, MenuOpensTheDialogOnTheShownFileAndAddDrawsTheCurve) {
  // Called directly because no menu is opened on screen; this handler sets which items are
  // visible.
  W.PopupMenuChartTimeDomainPopup();
  QAction* add = MenuItem(W.PopupMenuChartTimeDomain, "AddDistributionFunction");
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->isVisible());
  std::string depth, hm0, slope, file;
  // The texts are copied out because the dialog no longer exists once the handler returns. A
  // failed ASSERT leaves only the lambda; the strings then stay empty and the checks below fail
  // too.
  W.ExecDialog = [&](QDialog* d) {
    auto* dialog = qobject_cast<TFormAddWaveHeightDistributionFunction*>(d);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    depth = dialog->EditWaterDepth->text().toStdString();
    hm0 = dialog->EditHm0->text().toStdString();
    slope = dialog->EditSlope->text().toStdString();
    file = dialog->FileName;
    QTest::mouseClick(dialog->ButtonAdd, Qt::LeftButton);
    dialog->close();
  };
  add->trigger();
  // The depth at the time-domain output (0.5 - 0.02 x 2.0 m) at prototype scale.
  EXPECT_EQ(depth, "4.6");
  EXPECT_EQ(hm0, "0.1");
  EXPECT_EQ(slope, "0.02");
  EXPECT_EQ(file, "/data/run1.dat");
  EXPECT_TRUE(Prompt.Messages.empty());
  // The dialog's preselected function belongs to series 7, so series 8 has to stay empty.
  TChartSeries* g = W.ChartTimeDomain->Series(7);
  EXPECT_EQ(g->Count(), 10000u);
  EXPECT_TRUE(g->Active());
  EXPECT_EQ(W.ChartTimeDomain->Series(8)->Count(), 0u);
  // Another graph type hides the item.
  W.ComboBoxTimeDomainGraphType->setCurrentIndex(0);
  W.PopupMenuChartTimeDomainPopup();
  EXPECT_FALSE(add->isVisible());
}

TEST_F(ReflectionDistributionTest, CompositeCurveOnHsAxisAndAFileWithoutIrregularResults) {
  W.ComboBoxXAxisTimeDomain->setCurrentIndex(1);
  W.ExecDialog = [&](QDialog* d) {
    auto* dialog = static_cast<TFormAddWaveHeightDistributionFunction*>(d);
    dialog->show();
    // Entry 1 is the composite curve, which the owner places in series 8.
    dialog->ComboBoxDistributionFunction->setCurrentIndex(1);
    dialog->ButtonAddClick();
  };
  W.PopUpTimeChartAddDistributionFunctionClick();
  EXPECT_EQ(W.ChartTimeDomain->Series(8)->Count(), 10000u);
  // Regular waves: no irregular result record is read.
  W.ReflectionAnalysisResultsInputArray[0].WaveType = 1;
  // Removes the first run's curve, so that a count of 0 afterwards proves the second run drew
  // nothing. The irregular record is still in its array: the refusal comes from the wave type
  // alone.
  W.ChartTimeDomain->Series(8)->Clear();
  W.PopUpTimeChartAddDistributionFunctionClick();
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_EQ(Prompt.Messages[0], kNoIrregularWaveResults);
  EXPECT_EQ(W.ChartTimeDomain->Series(8)->Count(), 0u);
}

}  // namespace
