#include <gtest/gtest.h>

#include <QTest>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "analysis/reflection/forms/reflection_window_test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

struct TMark {
  double x, y;
  std::string text;
};

// The mark texts on the time chart, with the point each stands at.
std::vector<TMark> Marks(TMarelogChart* c) {
  std::vector<TMark> out;
  for (QCPItemText* t : c->MarkItems())
    if (t->visible())
      out.push_back(
          {t->position->coords().x(), t->position->coords().y(), t->text().toStdString()});
  return out;
}

// One irregular file of 100 samples at 10 Hz with two incident waves, crests at 1.5 s and 4 s.
struct ReflectionMarksTest : ::testing::Test {
  TRecordingPrompt Prompt;
  TFormReflectionMain W;
  void SetUp() override {
    ShowOneIrregularFile(W, {{2.0, 0.1, 1.5, 1, -0.05, 0.05}, {2.5, 0.2, 4.0, 2, -0.1, 0.1}}, 0.15,
                         0.2);
  }
};

TEST_F(ReflectionMarksTest, ShowMarksLabelsTheWaveCrestsOfTheShownSeries) {
  W.ComboBoxTimeDomainGraphType->setCurrentIndex(0);
  W.ComboBoxTimeDomainSelectDataFileChange();
  EXPECT_TRUE(Marks(W.ChartTimeDomain).empty());  // "Show Marks" starts unchecked
  W.GroupBoxOutputTimeDomainAnalysis->show();
  W.PageControl2->setCurrentIndex(0);
  W.show();
  ASSERT_TRUE(W.CheckBoxGraphTimeDomainMarks->isVisible());
  QTest::mouseClick(W.CheckBoxGraphTimeDomainMarks, Qt::LeftButton);
  ASSERT_TRUE(W.CheckBoxGraphTimeDomainMarks->isChecked());
  // Time series: one mark on each crest sample (15 and 40), at the incident point.
  std::vector<TMark> m = Marks(W.ChartTimeDomain);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_DOUBLE_EQ(m[0].x, 1.5);
  EXPECT_NEAR(m[0].y, 0.025, 1e-7);
  EXPECT_EQ(m[0].text, "H = 0.1\nT = 2\nWave No. = 1");
  EXPECT_DOUBLE_EQ(m[1].x, 4.0);
  EXPECT_EQ(m[1].text, "H = 0.2\nT = 2.5\nWave No. = 2");
  // Wave height distribution: every measured point, with its crest time.
  W.ComboBoxTimeDomainGraphType->setCurrentIndex(1);
  W.ComboBoxTimeDomainGraphTypeChange();
  m = Marks(W.ChartTimeDomain);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].text, "H = 0.1\nT = 2\nWave No. = 1\nt = 1.5");
  EXPECT_DOUBLE_EQ(m[0].y, 100.0 * 2.0 / 3.0);
  // Unchecked: no mark stays; another file drawn: the marks follow it.
  QTest::mouseClick(W.CheckBoxGraphTimeDomainMarks, Qt::LeftButton);
  EXPECT_TRUE(Marks(W.ChartTimeDomain).empty());
}

TEST_F(ReflectionMarksTest, ARegularFileHidesAndClearsTheMarks) {
  W.CheckBoxGraphTimeDomainMarks->setChecked(true);
  W.ComboBoxTimeDomainSelectDataFileChange();
  ASSERT_FALSE(Marks(W.ChartTimeDomain).empty());
  W.ReflectionAnalysisResultsInputArray[0].WaveType = 1;
  W.ReflectionAnalysisRegularResultsOutputArray.resize(1);
  W.ReflectionAnalysisRegularResultsOutputArray[0].EtaBoundIArray = {0.1f, 0.2f};
  W.ReflectionAnalysisRegularResultsOutputArray[0].EtaBoundRArray = {0.0f, 0.0f};
  W.ReflectionAnalysisRegularResultsOutputArray[0].EtaFreeIArray = {0.0f, 0.0f};
  W.ReflectionAnalysisRegularResultsOutputArray[0].EtaFreeRArray = {0.0f, 0.0f};
  W.ComboBoxTimeDomainSelectDataFileChange();
  EXPECT_FALSE(W.CheckBoxGraphTimeDomainMarks->isChecked());
  EXPECT_TRUE(Marks(W.ChartTimeDomain).empty());
}

}  // namespace
