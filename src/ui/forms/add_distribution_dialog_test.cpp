/*
 * Checks the curve points against separately written formulas, then drives the dialog against a
 * stub owner whose chart holds two real series. The stub records which entry was asked for and how
 * often a redraw was requested, and a recording prompt collects the messages. The dialog tests
 * share one fixture that loads the stub's entry, after which a test clicks buttons or calls
 * handlers directly and looks at the edits, the series, the counter and the messages.
 */
#include "ui/forms/add_distribution_dialog.h"

#include <gtest/gtest.h>

#include <QTest>
#include <cmath>
#include <numbers>

#include "presentation/distribution_curves.h"
#include "ui/charts/chart.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

// A window with a time chart of two curve series, as the dialog sees it.
struct TTestOwner : TDistributionOwner {
  TMarelogChart Chart;
  TDistributionEntry Entry;
  bool HasResults = true;
  double Hm = 0.5, Hs = 0.8;
  std::int32_t XAxis = 0;
  // Differs from the stub's entry 2 and from the dialog's initial -1, so a match proves that the
  // entry's own index was passed on.
  std::int32_t AskedIndex = -2;
  int Changes = 0;
  TTestOwner() {
    // The order of adding fixes the numbers DistributionSeries uses. Starting inactive, and with a
    // first title other than the dialog's, lets the tests see that Add set both.
    Chart.AddSeries(TSeriesKind::Line, "Glukhovskiy")->SetActive(false);
    Chart.AddSeries(TSeriesKind::Line, "Battjes & Groenendijk")->SetActive(false);
    Entry = {2, "C:\\data\\run2.dat", "2", "0.4", "0.02"};
  }
  TDistributionEntry DistributionEntry() const override { return Entry; }
  bool DistributionHeights(std::int32_t Index, double& hm, double& hs) const override {
    // The interface makes this method const; the cast is defined because the fixture's owner is
    // not a const object.
    const_cast<TTestOwner*>(this)->AskedIndex = Index;
    // The heights are written even when false is returned, so the dialog has to go by the result.
    hm = Hm;
    hs = Hs;
    return HasResults;
  }
  std::int32_t DistributionXAxis() const override { return XAxis; }
  TChartSeries* DistributionSeries(std::int32_t Kind) override { return Chart.Series(Kind); }
  void DistributionSeriesChanged() override { ++Changes; }
};

// Glukhovsky's exceedance law inverted: H/Hm = (-(4/pi) A ln P)^(1/k).
double GlukhovskyRatio(double P, double Hm, double Depth) {
  // Example with Hm 0.5 and depth 2: h = 0.25, A = 1.0997, k = 2.667, and P = 0.5 gives a ratio of
  // about 0.989. h must stay below 1, where k would divide by zero.
  const double h = Hm / Depth;
  const double A = 1.0 + h / std::sqrt(2.0 * std::numbers::pi);
  const double k = 2.0 / (1.0 - h);
  return std::pow(-(4.0 / std::numbers::pi) * A * std::log(P), 1.0 / k);
}

TEST(DistributionCurve, PointsFollowTheClosedForms) {
  struct Case {
    const char* what;
    TDistributionCurveInputs in;
    double P;
    double x;  // expected (H/N)^2 at P
  };
  const double g = GlukhovskyRatio(0.5, 0.5, 2.0);
  const double gHs = GlukhovskyRatio(0.01, 0.5, 2.0) * 0.5 / 0.8;
  // Transition far above the waves (htr >> 2.75): the Rayleigh law of Hs/1.596 on (H/Hs)^2.
  const double rayleighHs = (-4.0 / std::numbers::pi * std::log(0.2)) / (1.596 * 1.596);
  // M0 0.01, depth 1, slope 0.02: H1 = 0.30985, H2 = 0.37147, PTr = 0.10416 (published values).
  const double lower = std::pow(0.30985 * std::sqrt(std::log(2.0)) / 0.3, 2.0);
  // P = 0.01 lies below PTr, so H2 with the exponent 1/3.6 applies and the result is about 3.58; P
  // = 0.5 lies above it and uses H1 with a square root, about 0.739.
  const double upper = std::pow(0.37147 * std::pow(std::log(100.0), 1.0 / 3.6) / 0.3, 2.0);
  const std::vector<Case> cases = {
      {"Glukhovsky, (H/Hm)^2", {0, 0, 2.0, 0, 0, 0.5, 0.8}, 0.5, g * g},
      {"Glukhovsky, (H/Hs)^2", {0, 1, 2.0, 0, 0, 0.5, 0.8}, 0.01, gHs * gHs},
      {"B&G invalid, (H/Hs)^2", {1, 1, 10.0, 1.0, 0.5, 0.5, 0.8}, 0.2, rayleighHs},
      {"B&G lower law", {1, 0, 1.0, 0.4, 0.02, 0.3, 0.45}, 0.5, lower},
      {"B&G upper law", {1, 0, 1.0, 0.4, 0.02, 0.3, 0.45}, 0.01, upper},
  };
  for (const Case& c : cases) {
    TDynamicVector x, y;
    DistributionCurve(c.in, x, y);
    ASSERT_EQ(x.size(), 10000u) << c.what;
    // Point i stands for P = (i + 1) / 10000: P = 0.5 is index 4999 with y = 50. Rounding keeps a
    // product just under a whole number from landing one point too low.
    const auto i = static_cast<std::size_t>(std::lround(c.P * 10000.0)) - 1;
    EXPECT_DOUBLE_EQ(y[i], 100.0 * c.P) << c.what;
    // The tolerance is relative and wide enough for H1 and H2 being given to five decimals.
    EXPECT_NEAR(x[i], c.x, 2e-4 * c.x) << c.what;
    EXPECT_DOUBLE_EQ(y.back(), 100.0) << c.what;
    EXPECT_DOUBLE_EQ(x.back(), 0.0) << c.what;  // P = 1: H = 0
  }
}

TEST(DistributionCurve, UndefinedPointsAreLeftOutAndBadInputsRaise) {
  TDynamicVector x, y;
  // Hs of 0 on the (H/Hs)^2 axis: no point is a number.
  DistributionCurve({0, 1, 2.0, 0, 0, 0.5, 0.0}, x, y);
  EXPECT_TRUE(x.empty());
  EXPECT_TRUE(y.empty());
  // A mean height not below the depth, and Hm0 0 for Battjes & Groenendijk.
  EXPECT_THROW(DistributionCurve({0, 0, 0.4, 0, 0, 0.5, 0.8}, x, y), std::exception);
  EXPECT_THROW(DistributionCurve({1, 0, 1.0, 0.0, 0.02, 0.3, 0.45}, x, y), std::exception);
}

// Members are destroyed in reverse order, so the dialog goes before the owner it points to. SetUp
// loads the entry without showing a window.
struct DialogTest : ::testing::Test {
  TRecordingPrompt Prompt;
  TTestOwner Owner;
  TFormAddWaveHeightDistributionFunction Dialog{&Owner, nullptr};
  void SetUp() override { Dialog.FormShow(); }
};

TEST_F(DialogTest, ShowsTheEntryAndOnlyTheCompositeLawAsksForHm0AndSlope) {
  EXPECT_EQ(Dialog.windowTitle(), "Add...");
  EXPECT_EQ(Dialog.Index, 2);
  EXPECT_EQ(Dialog.FileName, "C:\\data\\run2.dat");
  EXPECT_EQ(Dialog.EditWaterDepth->text(), "2");
  EXPECT_EQ(Dialog.EditHm0->text(), "0.4");
  EXPECT_EQ(Dialog.EditSlope->text(), "0.02");
  // isVisible is false for children of an unshown window, so this has to precede the checks.
  Dialog.show();
  EXPECT_FALSE(Dialog.EditHm0->isVisible());
  EXPECT_FALSE(Dialog.EditSlope->isVisible());
  Dialog.ComboBoxDistributionFunction->setCurrentIndex(1);
  EXPECT_TRUE(Dialog.EditHm0->isVisible());
  EXPECT_TRUE(Dialog.LabelSlope->isVisible());
}

TEST_F(DialogTest, AddTwiceLeavesOneCurveAndRemoveAllHidesBoth) {
  Dialog.show();
  QTest::mouseClick(Dialog.ButtonAdd, Qt::LeftButton);
  QTest::mouseClick(Dialog.ButtonAdd, Qt::LeftButton);
  EXPECT_TRUE(Prompt.Messages.empty());
  EXPECT_EQ(Owner.AskedIndex, 2);
  TChartSeries* g = Owner.Chart.Series(0);
  // Still 10000 after two clicks: the second curve replaced the first.
  ASSERT_EQ(g->Count(), 10000u);
  EXPECT_DOUBLE_EQ(g->YValues().back(), 100.0);
  EXPECT_TRUE(g->Active());
  EXPECT_TRUE(g->ShowInLegend());
  EXPECT_EQ(g->Title(), "Glukhovsky (1966)");
  EXPECT_EQ(Owner.Chart.Series(1)->Count(), 0u);
  EXPECT_FALSE(Owner.Chart.Series(1)->Active());
  // Only one curve drawn: both are cleared and hidden.
  QTest::mouseClick(Dialog.ButtonRemove, Qt::LeftButton);
  for (int k : {0, 1}) {
    EXPECT_EQ(Owner.Chart.Series(k)->Count(), 0u);
    EXPECT_FALSE(Owner.Chart.Series(k)->Active());
    EXPECT_FALSE(Owner.Chart.Series(k)->ShowInLegend());
  }
  // Two adds and one removal; clearing two series counts as one change.
  EXPECT_EQ(Owner.Changes, 3);
}

TEST_F(DialogTest, CompositeCurveGoesIntoItsOwnSeries) {
  Dialog.ComboBoxDistributionFunction->setCurrentIndex(1);
  // The axis form is read during Add, so changing it after the entry was loaded still counts.
  Owner.XAxis = 1;
  ASSERT_TRUE(Dialog.ButtonAddClick());
  EXPECT_EQ(Owner.Chart.Series(1)->Count(), 10000u);
  EXPECT_EQ(Owner.Chart.Series(1)->Title(), "Battjes & Groenendijk (2000)");
  EXPECT_EQ(Owner.Chart.Series(0)->Count(), 0u);
}

TEST_F(DialogTest, AnEntryWithoutResultsOrABadTextDrawsNothing) {
  struct Case {
    const char* what;
    bool results;
    const char* depth;
    const char* message;
  } cases[] = {
      {"no irregular results", false, "2", kNoIrregularWaveResults},
      {"not a number", true, "deep", "'deep' is not a valid floating point value"},
      // Only the grammar of typed numbers, within double's range.
      {"NaN", true, "nan", "'nan' is not a valid floating point value"},
      {"an infinity", true, "INF", "'INF' is not a valid floating point value"},
      {"overflow", true, "1e400", "'1e400' is not a valid floating point value"},
      {"text after an underflow", true, "1e-400abc",
       "'1e-400abc' is not a valid floating point value"},
      {"depth below the mean height", true, "0.3",
       "The mean wave height must be smaller than the water depth"},
  };
  for (const Case& c : cases) {
    // Messages from the previous case would spoil the count of one below.
    Prompt.Messages.clear();
    Owner.HasResults = c.results;
    Dialog.EditWaterDepth->setText(c.depth);
    EXPECT_FALSE(Dialog.ButtonAddClick()) << c.what;
    ASSERT_EQ(Prompt.Messages.size(), 1u) << c.what;
    EXPECT_EQ(Prompt.Messages[0], c.message) << c.what;
    EXPECT_EQ(Owner.Chart.Series(0)->Count(), 0u) << c.what;
    EXPECT_FALSE(Owner.Chart.Series(0)->Active()) << c.what;
    // Stays 0 over the whole table, since a refused Add returns before notifying the owner.
    EXPECT_EQ(Owner.Changes, 0) << c.what;
  }
}

TEST_F(DialogTest, LeavingAnEditChecksItsRange) {
  struct Case {
    QLineEdit* edit;
    const char* text;
    const char* message;
  } cases[] = {
      {Dialog.EditWaterDepth, "0", "Water Depth [m]: Must be greater than 0"},
      {Dialog.EditHm0, "-1", "Hm0 [m]: Must be greater than 0"},
      {Dialog.EditSlope, "1", "Bottom Slope tan(alpha): Must be lower than 1"},
      {Dialog.EditSlope, "0", nullptr},
  };
  for (const Case& c : cases) {
    Prompt.Messages.clear();
    c.edit->setText(c.text);
    // setText does not emit editingFinished, so the handler is called by hand.
    if (c.edit == Dialog.EditWaterDepth) Dialog.EditWaterDepthExit();
    if (c.edit == Dialog.EditHm0) Dialog.EditHm0Exit();
    if (c.edit == Dialog.EditSlope) Dialog.EditSlopeExit();
    if (c.message) {
      ASSERT_EQ(Prompt.Messages.size(), 1u) << c.text;
      EXPECT_EQ(Prompt.Messages[0], c.message);
    } else {
      EXPECT_TRUE(Prompt.Messages.empty()) << c.text;
    }
  }
}

}  // namespace
