/*
 * Drives the calculator windows the way a user would: texts go into the edits, a start runs, and
 * the shown results, messages, tables and curves are compared with figures worked out from the
 * wave formulas. Tests that calculate fix gravity first so that these figures hold, and a
 * recording prompt collects the messages. RoundTrip saves a window in both project forms and
 * reopens each in a fresh window, so the state a test has built up must be found there again. The
 * hindcast window with its wind duration dialog, and the start handling common to six calculators,
 * are covered as well.
 */
#include "tools/forms/form_wave_transformation.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <cmath>
#include <functional>
#include <memory>

#include "testing/test_support.h"
#include "tools/forms/form_spm_hindcast.h"
#include "tools/forms/form_structures.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// GravityAcc outlives a test, so the destructor puts the former value back, even when an ASSERT
// returns early. Declared first in a test, the guard is destroyed last, after the windows. With
// 9.816 and a period of 8 s the deep-water length is 9.816 * 64 / (2 pi) = 99.99 m.
struct TGravity {
  // Member initialisers run before the constructor body, so this holds the value from before the
  // test.
  double kept = GravityAcc.load();
  TGravity() { GravityAcc = 9.816; }
  ~TGravity() { GravityAcc = kept; }
};

// Looks for a part of a message among those recorded so far. Messages pile up until a test clears
// them, so steps that must be told apart need a clear or a recorder of their own.
bool Saw(const TRecordingPrompt& p, const std::string& part) {
  for (const auto& m : p.Messages)
    if (m.find(part) != std::string::npos) return true;
  return false;
}

// A typed value: the text, then leaving the edit (its check).
void Type(QLineEdit* e, const char* text) {
  // setText does not emit editingFinished, so the signal is raised by hand to run the edit's
  // check. Tests that call setText alone bring in a text without that check.
  e->setText(text);
  emit e->editingFinished();
}

// The control, the menu item and its shortcut are checked separately, as one could come back
// without the others.
void ExpectStartRestored(TCalculatorWindow& w) {
  EXPECT_TRUE(w.StartControl->isEnabled());
  EXPECT_TRUE(w.MainMenuStartCalculation->isEnabled());
  EXPECT_EQ(w.MainMenuStartCalculation->shortcut(), QKeySequence("F5"));
}

// Saves Window in both forms, opens each in a fresh window and hands it to Check; a file cut
// short closes the fresh window with the format error.
template <typename Form>
void RoundTrip(Form& Window, const std::function<void(Form&)>& Check) {
  TempDir dir;
  // Format 0 is the binary project and 1 the text one; both the file and the windows are new on
  // each pass, so nothing carries over from the first form.
  for (int format : {0, 1}) {
    SCOPED_TRACE(format);
    const std::string file = (dir / ("p" + std::to_string(format) + ".MGP")).string();
    // An ASSERT in here leaves only RoundTrip; the calling test goes on after it.
    ASSERT_TRUE(Window.SaveProject(file, format));
    Form reopened;
    ASSERT_EQ(reopened.OpenProject(file, format), TOpenProjectResult::Opened);
    Check(reopened);
    const std::string bytes = ReadFileBytes(file);
    const std::string cut = (dir / "cut.MGP").string();
    // Binary: three bytes short; text: without its last two lines.
    std::size_t keep = bytes.size() - 3;
    // The first search starts before the final newline and finds the end of the last line but one,
    // the second the end of the line before that. For "a\nb\nc\n" with 6 bytes they give 3 and 1,
    // so keep is 2 and "a\n" remains.
    if (format != 0) keep = bytes.rfind('\n', bytes.rfind('\n', bytes.size() - 2) - 1) + 1;
    WriteFileBytes(cut, bytes.substr(0, keep));
    // A recorder for this pass alone, so the format error must come from opening the cut file.
    TRecordingPrompt prompt;
    Form damaged;
    EXPECT_EQ(damaged.OpenProject(cut, format), TOpenProjectResult::Failed);
    EXPECT_TRUE(damaged.ProjectState.CloseWithoutSave);
    EXPECT_TRUE(Saw(prompt, "Error in file format."));
  }
}

// ---- surf similarity --------------------------------------------------------------------------

TEST(SurfSimilarityWindow, DeepAndNotDeepWaterAndHiddenOutput) {
  TGravity g;
  TRecordingPrompt prompt;
  TFormSurfSimilarity w;
  // Nothing has been typed yet, so the start must be refused.
  w.ButtonStartCalcClick();
  EXPECT_TRUE(Saw(prompt, "One or more of the inputs are not valid"));
  // isHidden asks for the box's own flag. isVisible would be false here in any case, because the
  // window itself is never shown.
  EXPECT_TRUE(w.GroupBoxOutput->isHidden());
  Type(w.EditWaveHeight, "1");
  Type(w.EditWavePeriod, "8");
  Type(w.EditSlope, "2");
  // Deep water reads no depth: L0 = g T²/(2 pi) = 99.99 m, xi = 0.5/sqrt(1/99.99).
  w.RadioButtonDeep->click();
  EXPECT_FALSE(w.EditWaterDepth->isEnabled());
  w.ButtonStartCalcClick();
  ASSERT_FALSE(w.GroupBoxOutput->isHidden());
  // The slope is a cotangent, so 2 means a tangent of 0.5; 0.5 * sqrt(99.99) is 4.9997 and shows
  // as 5.
  EXPECT_EQ(w.EditSurfSimilarity->text(), "5");
  // Not deep water at 10 m: L = 70.9 m from L = L0 tanh(2 pi h / L), xi = 0.5 sqrt(70.9).
  w.RadioButtonNotDeep->click();
  EXPECT_TRUE(w.GroupBoxOutput->isHidden());
  EXPECT_TRUE(w.EditWaterDepth->isEnabled());
  // The depth edit counts again but is still empty, so this start is refused although the
  // deep-water one went through.
  w.ButtonStartCalcClick();
  EXPECT_TRUE(Saw(prompt, "One or more of the inputs are not valid"));
  Type(w.EditWaterDepth, "10");
  w.ButtonStartCalcClick();
  ASSERT_FALSE(w.GroupBoxOutput->isHidden());
  EXPECT_EQ(w.EditSurfSimilarity->text(), "4.21");
  ExpectStartRestored(w);
  // Every input change hides the output.
  for (QLineEdit* e : {w.EditWaveHeight, w.EditWavePeriod, w.EditWaterDepth, w.EditSlope}) {
    // Each pass has to calculate anew, since the edit changed in the pass before has hidden the
    // output.
    w.ButtonStartCalcClick();
    ASSERT_FALSE(w.GroupBoxOutput->isHidden());
    // "1" becomes "10". No editingFinished follows, so the output must hide on the text change
    // itself, not on leaving the edit.
    e->setText(e->text() + "0");
    EXPECT_TRUE(w.GroupBoxOutput->isHidden()) << e->objectName().toStdString();
    // Takes the added digit off again, so the next pass starts from valid inputs and the same
    // result.
    e->setText(e->text().chopped(1));
  }
  // The last pass left the output hidden; it is shown again so that the project is saved with a
  // result.
  w.ButtonStartCalcClick();
  // The depth keeps its text in deep water and is stored either way.
  RoundTrip<TFormSurfSimilarity>(w, [](TFormSurfSimilarity& r) {
    EXPECT_TRUE(r.RadioButtonNotDeep->isChecked());
    EXPECT_EQ(r.EditWaterDepth->text(), "10");
    EXPECT_FALSE(r.GroupBoxOutput->isHidden());
    EXPECT_EQ(r.EditSurfSimilarity->text(), "4.21");
  });
  // The switch hides the output, so this second round trip covers a project saved without a shown
  // result and with the depth edit disabled.
  w.RadioButtonDeep->click();
  RoundTrip<TFormSurfSimilarity>(w, [](TFormSurfSimilarity& r) {
    EXPECT_TRUE(r.RadioButtonDeep->isChecked());
    EXPECT_FALSE(r.EditWaterDepth->isEnabled());
    EXPECT_EQ(r.EditWaterDepth->text(), "10");
    EXPECT_TRUE(r.GroupBoxOutput->isHidden());
  });
}

// ---- the frame: a number that does not convert ------------------------------------------------

// Texts that only a project can bring (typed ones are checked when the edit is left): the
// calculation shows the conversion message and gives Start and F5 back.
TEST(CalculatorFrame, ConversionFailureRestoresStartAndShortcut) {
  TGravity g;
  struct TCase {
    const char* name;
    // A factory instead of a window, so each window is built only when its own case runs.
    std::function<std::unique_ptr<TCalculatorWindow>()> make;
  };
  const auto fill = [](TCalculatorWindow& w) {
    // Fills the enabled inputs with a number that converts, so the single bad text set afterwards
    // is what stops the calculation. Read-only edits are results and are left alone.
    for (QLineEdit* e : w.findChildren<QLineEdit*>())
      if (!e->isReadOnly() && e->isEnabled()) e->setText("1");
  };
  const TCase cases[] = {
      {"surf similarity",
       [&] {
         auto w = std::make_unique<TFormSurfSimilarity>();
         fill(*w);
         w->EditSlope->setText("1,5x");
         return w;
       }},
      {"shoaling",
       [&] {
         auto w = std::make_unique<TFormShoaling>();
         fill(*w);
         w->EWaterDepth2->setText("two");
         return w;
       }},
      {"distribution",
       [&] {
         auto w = std::make_unique<TFormWaveHeightDistribution>();
         w->EditHm->setText("1..0");
         return w;
       }},
      {"hindcast",
       [&] {
         auto w = std::make_unique<TFormSPMHindcast>();
         fill(*w);
         w->EditRT->setText("x");
         return w;
       }},
      {"armour",
       [&] {
         auto w = std::make_unique<TFormArmourStability>();
         fill(*w);
         w->EditFrontSlope->setText("steep");
         return w;
       }},
      {"caisson",
       [&] {
         auto w = std::make_unique<TFormCaissonStability>();
         fill(*w);
         w->EditB->setText("wide");
         return w;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A recorder for each case, so the message of one window cannot satisfy the check of the next.
    TRecordingPrompt prompt;
    auto w = c.make();
    // Calls the click slot by its name, so the test does not depend on the declared type of the
    // start control.
    QMetaObject::invokeMethod(w->StartControl, "click");
    EXPECT_TRUE(Saw(prompt, "is not a valid floating point value"));
    ExpectStartRestored(*w);
    EXPECT_TRUE(w->GroupBoxOutput->isHidden());
  }
}

// ---- shoaling ---------------------------------------------------------------------------------

TEST(ShoalingWindow, BreakingNoteDeepWaterAndEqualDepths) {
  TGravity g;
  TRecordingPrompt prompt;
  TFormShoaling w;
  Type(w.EWavePeriod1, "8");
  Type(w.EWaterDepth1, "10");
  Type(w.EWaveAngle1, "0");
  Type(w.EWaterDepth2, "2");
  // From 10 m to 2 m a 1.5 m wave grows past 0.78 * 2 = 1.56 m.
  Type(w.EWaveHeight1, "1.5");
  w.ButtonStartCalcClick();
  ASSERT_FALSE(w.GroupBoxOutput->isHidden());
  // The height is read back from the shown text, so it is compared as displayed, after rounding.
  EXPECT_GT(StrToFloat(w.EditWaveHeight2->text().toStdString()), 1.56);
  EXPECT_EQ(w.LWaveBreaking->text(), "Depth limited waves (wave will break when H=1.56 m)");
  EXPECT_EQ(w.EditWaveHeight1->text(), "1.5");
  // A wave that arrives at angle 0 is not turned by refraction, whatever the two depths are.
  EXPECT_EQ(w.EditWaveAngle2->text(), "0");
  Type(w.EWaveHeight1, "0.5");
  w.ButtonStartCalcClick();
  // From 0.5 m the wave would have to grow 3.12 times to reach the limit of 1.56 m.
  EXPECT_LT(StrToFloat(w.EditWaveHeight2->text().toStdString()), 1.56);
  // The note from the run before must be cleared, not just left unwritten.
  EXPECT_EQ(w.LWaveBreaking->text(), "");
  // Equal depths: K = 1 and equal lengths.
  Type(w.EWaterDepth2, "10");
  w.ButtonStartCalcClick();
  EXPECT_EQ(w.EditShoalingCoef->text(), "1");
  EXPECT_EQ(w.EditWaveLength1->text(), w.EditWaveLength2->text());
  // Deep water at A: L1 = g T²/(2 pi) = 99.98 m, shown as 100; the depth at A is not read.
  w.RadioButtonDeep->click();
  EXPECT_FALSE(w.EWaterDepth1->isEnabled());
  // An empty depth would stop a calculation that reads it, so the success of the next start proves
  // that deep water does without it.
  w.EWaterDepth1->setText("");
  w.ButtonStartCalcClick();
  EXPECT_EQ(w.EditWaveLength1->text(), "100");
  // The wave-type buttons do not hide the result.
  w.RadioButtonNonlinear->click();
  EXPECT_FALSE(w.GroupBoxOutput->isHidden());
  ExpectStartRestored(w);
  EXPECT_TRUE(prompt.Messages.empty());
  RoundTrip<TFormShoaling>(w, [&](TFormShoaling& r) {
    EXPECT_TRUE(r.RadioButtonDeep->isChecked());
    EXPECT_TRUE(r.RadioButtonNonlinear->isChecked());
    EXPECT_FALSE(r.EWaterDepth1->isEnabled());
    EXPECT_FALSE(r.GroupBoxOutput->isHidden());
    // Compares the nine outputs position by position, in the order in which they are stored.
    for (std::size_t i = 0; i < 9; ++i) EXPECT_EQ(r.Outputs()[i]->text(), w.Outputs()[i]->text());
    EXPECT_EQ(r.LWaveBreaking->text(), "");
  });
}

// A failed run must leave the texts of the last good one alone. The input changes hide the output
// box but not its texts, so the coefficient can still be compared.
TEST(ShoalingWindow, NonlinearFailureKeepsTheOutputs) {
  TGravity g;
  TRecordingPrompt prompt;
  TFormShoaling w;
  Type(w.EWaveHeight1, "1");
  Type(w.EWavePeriod1, "8");
  Type(w.EWaterDepth1, "10");
  Type(w.EWaveAngle1, "0");
  Type(w.EWaterDepth2, "5");
  // This run succeeds and fills the outputs whose survival is checked below.
  w.ButtonStartCalcClick();
  const QString shown = w.EditShoalingCoef->text();
  // A wave higher than the water at B is beyond any stream function solution.
  w.RadioButtonNonlinear->click();
  // 9 m of wave over 0.5 m of water is 18 times the depth, far beyond breaking.
  w.EWaveHeight1->setText("9");
  w.EWaterDepth2->setText("0.5");
  w.ButtonStartCalcClick();
  EXPECT_TRUE(Saw(prompt, "Stream function did not converge"));
  EXPECT_EQ(w.EditShoalingCoef->text(), shown);
  ExpectStartRestored(w);
}

TEST(ShoalingWindow, OlderProjectsOpenLinearAndWithoutDirection) {
  TempDir dir;
  // In this layout the depth 2 at B follows directly on the 10. It holds neither an angle nor a
  // choice of theory, so the reader has to supply both.
  const std::string payload = "TRUE\n1\n8\n10\n2\nFALSE\n";
  {
    const std::string file = (dir / "old.MGP").string();
    WriteFileBytes(file, "Marelog3 Project\nVersion: 3.6\nShoaling\n1\n" + payload);
    TFormShoaling w;
    ASSERT_EQ(w.OpenProject(file, 1), TOpenProjectResult::Opened);
    // The missing angle becomes a number and not an empty text, so the reopened inputs are
    // complete.
    EXPECT_EQ(w.EWaveAngle1->text(), "0.0");
    EXPECT_EQ(w.EWaterDepth2->text(), "2");
    EXPECT_TRUE(w.RadioButtonLinear->isChecked());
  }
  {
    // Version 3.7 has the angle 15 between the 10 and the 2. Read by the 3.6 layout, 15 would
    // become the depth at B, so the reader must go by the version.
    const std::string file = (dir / "angle.MGP").string();
    WriteFileBytes(file,
                   "Marelog3 Project\nVersion: 3.7\nShoaling\n1\nTRUE\n1\n8\n10\n15\n2\nFALSE\n");
    TFormShoaling w;
    ASSERT_EQ(w.OpenProject(file, 1), TOpenProjectResult::Opened);
    EXPECT_EQ(w.EWaveAngle1->text(), "15");
    EXPECT_TRUE(w.RadioButtonLinear->isChecked());
  }
}

// ---- wave height distribution -----------------------------------------------------------------

std::vector<std::string> Row(const TSortListView* t, int i) {
  // The index i is the row's present position, which after sorting differs from the distribution
  // number in column 0.
  std::vector<std::string> r;
  for (int c = 0; c < t->columnCount(); ++c) r.push_back(t->topLevelItem(i)->text(c).toStdString());
  return r;
}

// Adds one table row and one curve on each call. The distribution is chosen first because that
// choice decides which edits are in use.
void AddRayleigh(TFormWaveHeightDistribution& w, const char* hm) {
  w.ComboBoxDistribution->setCurrentIndex(kRayleigh);
  Type(w.EditHm, hm);
  w.ButtonStartCalcClick();
}

TEST(WaveHeightDistributionWindow, RayleighRowCurveAndAxes) {
  TGravity g;
  TRecordingPrompt prompt;
  TFormWaveHeightDistribution w;
  AddRayleigh(w, "1");
  ASSERT_EQ(w.ListViewOutput->topLevelItemCount(), 1);
  // Rayleigh: H1/3 = 1.597 Hm, H1/10 = 2.031 Hm, H(P) = Hm sqrt(-4/pi ln P).
  EXPECT_EQ(Row(w.ListViewOutput, 0),
            (std::vector<std::string>{"1", "Rayleigh", "1", "1.597", "2.031", "2.232", "2.421",
                                      "2.966"}));
  // A single curve shows no legend; the second one below turns it on.
  EXPECT_FALSE(w.ChartWaveHeightDistribution->legend->visible());
  EXPECT_EQ(w.LabelStatusBar1->text(), "Calculation Finished");
  EXPECT_TRUE(w.ProgressBarTotal->isHidden());
  // A null pointer means that no override cursor is left. One set without being restored would
  // stay over the whole application.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ExpectStartRestored(w);
  AddRayleigh(w, "2");
  EXPECT_TRUE(w.ChartWaveHeightDistribution->legend->visible());
  ASSERT_EQ(w.SeriesCount(), 2);
  for (int j = 0; j < 2; ++j) EXPECT_EQ(w.Series(j)->dataCount(), kDistributionPoints);
  // The height exceeded half the time, 2 sqrt(4 ln 2 / pi), on each bottom axis.
  const double h50 = 2.0 * std::sqrt(4.0 * std::log(2.0) / M_PI);
  // With Hm = 2 these are about 1.879, 0.939, 3.530 and 0.883: the height, the height over Hm, and
  // the squares of both.
  const double expected[4] = {h50, h50 / 2, h50 * h50, (h50 / 2) * (h50 / 2)};
  const char* titles[4] = {"H [m]", "H/Hm", "H\u00b2 [m\u00b2]", "(H/Hm)\u00b2"};
  for (int axis = 0; axis < 4; ++axis) {
    // Changing the axis must recompute the curves already drawn, without a new start.
    w.ComboBoxBottomAxis->setCurrentIndex(axis);
    EXPECT_EQ(w.ChartWaveHeightDistribution->xAxis->label().toStdString(), titles[axis]);
    // A point's value is the probability in percent and its key the quantity on the bottom axis.
    // Requiring that the 50 % point is found keeps the loop from passing on a curve that has none.
    bool found = false;
    for (auto it = w.Series(1)->data()->constBegin(); it != w.Series(1)->data()->constEnd(); ++it)
      if (std::fabs(it->value - 50.0) < 1e-9) {
        // The tolerance is relative, so it is equally strict on the four axes although their
        // values differ in size.
        EXPECT_NEAR(it->key, expected[axis], 2e-4 * expected[axis]) << axis;
        found = true;
      }
    EXPECT_TRUE(found);
  }
  // The probability axis: logarithmic, 0.1 to 100, with the fixed labels.
  QCPAxis* left = w.ChartWaveHeightDistribution->yAxis;
  EXPECT_EQ(left->scaleType(), QCPAxis::stLogarithmic);
  EXPECT_EQ(left->range().lower, 0.1);
  EXPECT_EQ(left->range().upper, 100);
  // The cast gives null for any other kind of ticker, and the ASSERT stops the test before the
  // loop would use it.
  auto ticker = left->ticker().dynamicCast<QCPAxisTickerText>();
  ASSERT_TRUE(ticker);
  std::vector<double> ticks;
  // The ticks are held in a map ordered by value, so they come out ascending. The first two, 0.001
  // and 0.01, lie below the axis range of 0.1 to 100.
  for (auto it = ticker->ticks().constBegin(); it != ticker->ticks().constEnd(); ++it)
    ticks.push_back(it.key());
  EXPECT_EQ(ticks, (std::vector<double>{0.001, 0.01, 0.1, 0.5, 1, 2, 5, 10, 20, 50, 90}));
  EXPECT_TRUE(prompt.Messages.empty());
}

TEST(WaveHeightDistributionWindow, RemovingFromASortedTableKeepsRowsSeriesAndArraysTogether) {
  TGravity g;
  TRecordingPrompt prompt;
  TFormWaveHeightDistribution w;
  // The order 1, 3, 2 keeps number, mean height and sorted row apart, so mixing them up shows in
  // the checks.
  for (const char* hm : {"1", "3", "2"}) AddRayleigh(w, hm);
  // Sorted by H1% descending the rows read 2 (Hm 3), 3 (Hm 2), 1 (Hm 1).
  w.ListViewOutput->ColumnClick(6);
  // The second click on the same column turns the sort order round.
  w.ListViewOutput->ColumnClick(6);
  ASSERT_EQ(w.ListViewOutput->topLevelItem(0)->text(0), "2");
  w.ListViewOutput->topLevelItem(0)->setSelected(true);
  // The top row belongs to distribution 2. A removal by row position would take out the first one
  // added, Hm 1, instead.
  w.ButtonRemoveSelectedClick();
  ASSERT_EQ(w.ListViewOutput->topLevelItemCount(), 2);
  ASSERT_EQ(w.SeriesCount(), 2);
  ASSERT_EQ(w.ArrayHm.size(), 2u);
  ASSERT_EQ(w.ArrayWaveHeight.size(), 2u);
  // The arrays close the gap and keep the order of adding: Hm 1 stays first and Hm 2 moves from
  // the third place to the second.
  EXPECT_NEAR(w.ArrayHm[0], 1, 1e-4);
  EXPECT_NEAR(w.ArrayHm[1], 2, 1e-4);
  // The names are renumbered as well, so the former "No. 3" is now "No. 2".
  EXPECT_EQ(w.Series(0)->name(), "No. 1");
  EXPECT_EQ(w.Series(1)->name(), "No. 2");
  // The row of Hm 2 is now number 2 and its curve is series 2.
  for (int i = 0; i < 2; ++i) {
    const auto r = Row(w.ListViewOutput, i);
    // Holds for any row order: the row with mean height 2 must carry number 2, the other one
    // number 1.
    EXPECT_EQ(r[2] == "2" ? "2" : "1", r[0]);
  }
  // Its highest point is the height exceeded with probability 1e-4: 2 sqrt(-4/pi ln 1e-4).
  const double top = (w.Series(1)->data()->constEnd() - 1)->key;
  EXPECT_NEAR(top, 2.0 * std::sqrt(-4.0 / M_PI * std::log(1e-4)), 1e-4);
  // The array holds single precision and the plot double, so the key is narrowed before the two
  // are compared.
  EXPECT_FLOAT_EQ(static_cast<float>(top), w.ArrayWaveHeight[1][0]);
  // A project keeps rows, sort, curves and the legend state.
  w.Series(0)->setVisible(false);
  RoundTrip<TFormWaveHeightDistribution>(w, [&](TFormWaveHeightDistribution& r) {
    ASSERT_EQ(r.ListViewOutput->topLevelItemCount(), 2);
    EXPECT_EQ(r.ListViewOutput->SortColumn, 6);
    EXPECT_EQ(r.ListViewOutput->SortColumnAscDesc, w.ListViewOutput->SortColumnAscDesc);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(Row(r.ListViewOutput, i), Row(w.ListViewOutput, i));
    ASSERT_EQ(r.SeriesCount(), 2);
    EXPECT_FALSE(r.Series(0)->visible());
    EXPECT_TRUE(r.Series(1)->visible());
    EXPECT_TRUE(r.ChartWaveHeightDistribution->legend->visible());
    // Compared for exact equality, so the heights must survive the text form of the project
    // without loss too.
    EXPECT_EQ(r.ArrayWaveHeight, w.ArrayWaveHeight);
    EXPECT_EQ(r.Series(1)->dataCount(), kDistributionPoints);
    EXPECT_TRUE(r.ButtonRemoveAll->isEnabled());
  });
  w.ButtonRemoveAllClick();
  EXPECT_EQ(w.SeriesCount(), 0);
  EXPECT_TRUE(w.ArrayHm.empty());
  EXPECT_TRUE(w.GroupBoxOutput->isHidden());
  EXPECT_FALSE(w.ButtonRemoveSelected->isEnabled());
  EXPECT_FALSE(w.ButtonRemoveAll->isEnabled());
}

TEST(WaveHeightDistributionWindow, BattjesGroenendijkRefusesAFlatSlope) {
  TGravity g;
  TRecordingPrompt prompt;
  TFormWaveHeightDistribution w;
  w.show();
  // One distribution is present before the refusal, so the checks below can show that its row,
  // curve and array entries are left as they were.
  AddRayleigh(w, "1");
  w.ComboBoxDistribution->setCurrentIndex(kBattjesGroenendijk);
  EXPECT_TRUE(w.EditHm->isHidden());
  EXPECT_FALSE(w.EditHm0->isHidden());
  EXPECT_FALSE(w.EditSlope->isHidden());
  Type(w.EditHm0, "2");
  Type(w.EditWaterDepth, "5");
  Type(w.EditSlope, "0");  // accepted by the edit's check (>= 0)
  EXPECT_TRUE(prompt.Messages.empty());
  w.ButtonStartCalcClick();
  EXPECT_TRUE(Saw(prompt, "Slope cot(\u03b2) must be greater than 0"));
  // focusWidget reports the child that holds the focus within this window, so the window need not
  // be the active one.
  EXPECT_EQ(w.focusWidget(), w.EditSlope);
  EXPECT_EQ(w.ListViewOutput->topLevelItemCount(), 1);
  EXPECT_EQ(w.SeriesCount(), 1);
  // Table, curves and both arrays are counted, since they must grow together; a refusal that came
  // after one had grown would put the numbers out of step.
  EXPECT_EQ(w.ArrayHm.size(), 1u);
  EXPECT_EQ(w.ArrayWaveHeight.size(), 1u);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ExpectStartRestored(w);
  // After the refusal a valid slope is enough to add the second distribution.
  Type(w.EditSlope, "20");
  w.ButtonStartCalcClick();
  ASSERT_EQ(w.ListViewOutput->topLevelItemCount(), 2);
  EXPECT_EQ(Row(w.ListViewOutput, 1)[1], "Battjes & Groenendijk");
  EXPECT_EQ(w.SeriesCount(), 2);
}

// ---- hindcast and the wind duration dialog -----------------------------------------------------

TEST(SPMHindcastWindow, MethodsUnitsAndEmptyDepth) {
  TGravity g;
  TRecordingPrompt prompt;
  TFormSPMHindcast w;
  w.show();
  EXPECT_EQ(w.EElevation->text(), "10");
  EXPECT_EQ(w.EditRL->text(), "1");
  EXPECT_EQ(w.EditRT->text(), "1.1");
  EXPECT_TRUE(w.RadioGroupWaveType->isHidden());  // Hurdle & Stive at start
  Type(w.EWindVelocity, "20");
  Type(w.EDuration, "6");
  Type(w.EFetch, "50");
  struct TCase {
    // Method 1 is Hurdle & Stive and 0 the SPM method, where wave type 0 means shallow water and 1
    // deep water.
    int method, waveType;
    bool needsDepth;
    std::function<THindcastResult()> expected;
  };
  // RL 1 and RT 1.1 raise the wind by 10 %; 6 hours and 50 km reach the formulas in s and m.
  const TCase cases[] = {
      {1, 1, true, [] { return HurdleStiveHindcast(22, 10, 21600, 50000, 8); }},
      {0, 0, true, [] { return SPMHindcastShallowWater(22, 10, 21600, 50000, 8); }},
      {0, 1, false, [] { return SPMHindcastDeepWater(22, 10, 21600, 50000); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.method * 2 + c.waveType);
    w.ComboBoxHindcastMethod->setCurrentIndex(c.method);
    w.SetWaveType(c.waveType);
    // Setting an index that is already current sends no signal, as with method 1 in the first
    // case, so the handlers are called outright.
    w.RadioGroupWaveTypeClick();
    w.ComboBoxHindcastMethodChange();
    // The case before may have left 8 here. The empty text must stop the two methods that need a
    // depth and must not disturb the deep-water one.
    w.EWaterDepth->setText("");
    prompt.Messages.clear();
    w.ButtonStartCalcClick();
    if (c.needsDepth) {
      EXPECT_TRUE(Saw(prompt, "One or more of the inputs are not valid"));
      EXPECT_EQ(w.focusWidget(), w.EWaterDepth);
      EXPECT_TRUE(w.GroupBoxOutput->isHidden());
      Type(w.EWaterDepth, "8");
      w.ButtonStartCalcClick();
    }
    ASSERT_FALSE(w.GroupBoxOutput->isHidden());
    // The expected figures come from the formula functions themselves, so the loop checks the
    // choice of formula, the unit conversions and the display, not the formulas.
    const THindcastResult r = c.expected();
    const auto g3 = [](double v) { return QString::fromStdString(FloatToStrGeneral(v, 3)); };
    EXPECT_EQ(w.EditFetchOrDurationLimited->text().toStdString(), r.LimitText);
    // The functions return seconds and metres, while the window shows hours and kilometres, with
    // three significant digits.
    EXPECT_EQ(w.EditMinDuration->text(), g3(r.tmin / 3600));
    EXPECT_EQ(w.EditEffectiveFetch->text(), g3(r.Feff / 1000));
    EXPECT_EQ(w.EditWindStressFactor->text(), g3(r.Ua));
    EXPECT_EQ(w.EditHm0->text(), g3(r.Hm0));
    EXPECT_EQ(w.EditTp->text(), g3(r.Tp));
    ExpectStartRestored(w);
  }
  // Deep water with a long fetch and storm: fully arisen, Hm0 = 0.243 Ua²/g, Tp = 8.134 Ua/g,
  // Ua = 0.71 U10^1.23 and U10 = U(z) (10/z)^(1/7).
  w.EElevation->setText("20");
  w.EditRT->setText("1");
  w.EDuration->setText("1000");
  w.EFetch->setText("5000");
  w.ButtonStartCalcClick();
  // The wind at 10 m is 20 * 0.5^(1/7) = 18.1 m/s, which makes Ua about 25.0 and Hm0 about 15.5 m.
  const double Ua = 0.71 * std::pow(20.0 * std::pow(0.5, 1.0 / 7.0), 1.23);
  EXPECT_EQ(w.EditFetchOrDurationLimited->text(), "Fully Arisen");
  EXPECT_EQ(w.EditHm0->text().toStdString(), FloatToStrGeneral(0.243 * Ua * Ua / 9.816, 3));
  EXPECT_EQ(w.EditTp->text().toStdString(), FloatToStrGeneral(8.134 * Ua / 9.816, 3));
  EXPECT_EQ(w.EditWindStressFactor->text().toStdString(), FloatToStrGeneral(Ua, 3));
  // Editing an input hides the output but keeps its texts.
  w.EFetch->setText("5001");
  EXPECT_TRUE(w.GroupBoxOutput->isHidden());
  EXPECT_EQ(w.EditFetchOrDurationLimited->text(), "Fully Arisen");
}

TEST(SPMHindcastWindow, DurationDialogConvertsAndSetsTheWindSpeed) {
  TGravity g;
  TRecordingPrompt prompt;
  TFormSPMHindcast w;
  TFormDurationConvertU* d = w.FormDurationConvertU;
  struct TCase {
    // A set message means that the run must fail with it; a null shown without a message asks only
    // that the run succeeds.
    const char *Ug, *Tg, *Tw, *shown, *message;
  };
  // G(t) = 1.277 + 0.296 tanh(0.9 log10(45/t)) below an hour, 1.5334 - 0.15 log10(t) from it on.
  const TCase cases[] = {
      {"20", "60", "3600", "16.08", nullptr},
      {"10", "3600", "60", "12.44", nullptr},
      {"10", "1", "36000", nullptr, nullptr},
      {"10", "0.5", "3600", nullptr, "Given duration must be between 1s and 36000s"},
      {"10", "36001", "3600", nullptr, "Given duration must be between 1s and 36000s"},
      {"10", "60", "36001", nullptr, "Wanted duration must be between 1s and 36000s"},
      {"10", "60", "", nullptr, "is not a valid floating point value"},
  };
  // First case: G(60) = 1.2439 and G(3600) = 1.0000, so 20 * 1.0000 / 1.2439 = 16.08. The second
  // goes the other way, 10 * 1.2439 / 1.0000 = 12.44.
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Ug) + " " + c.Tg + " " + c.Tw);
    prompt.Messages.clear();
    d->EditGivenU->setText(c.Ug);
    d->EditGivenT->setText(c.Tg);
    d->EditWantedT->setText(c.Tw);
    // A marker text: a failed run must leave it in place.
    d->EditCalculatedU->setText("old");
    d->ButtonStartCalcClick();
    if (c.message) {
      EXPECT_TRUE(Saw(prompt, c.message));
      EXPECT_FALSE(d->OutputShown());
      EXPECT_EQ(d->EditCalculatedU->text(), "old");
      continue;
    }
    EXPECT_TRUE(prompt.Messages.empty());
    EXPECT_TRUE(d->OutputShown());
    // The case from 1 s to 36000 s sits on both ends of the permitted range and shows only that
    // they are accepted.
    if (c.shown) {
      EXPECT_EQ(d->EditCalculatedU->text(), c.shown);
    }
  }
  // 45 s is the reference of the short-duration branch: G = 1.277 exactly.
  EXPECT_EQ(DurationWindFactor(45), 1.277);
  // "OK (Set Value)" through the window's "Calc" button: the text unchanged, the window's
  // output hidden as by any input change.
  Type(w.EWindVelocity, "20");
  Type(w.EDuration, "6");
  Type(w.EFetch, "50");
  Type(w.EWaterDepth, "8");
  // The output has to be on show first, or its hiding by the dialog's value could not be seen.
  w.ButtonStartCalcClick();
  ASSERT_FALSE(w.GroupBoxOutput->isHidden());
  // Takes the place of the dialog's modal run, which would wait for a user: it fills the edits,
  // calculates and accepts.
  w.ExecDialog = [](TFormDurationConvertU* dialog) {
    dialog->EditGivenU->setText("20");
    dialog->EditGivenT->setText("60");
    dialog->EditWantedT->setText("3600");
    dialog->ButtonStartCalcClick();
    dialog->Button1Click();
  };
  // The window's Button1 opens the dialog, while the Button1Click called in the script is the
  // dialog's own and passes 16.08 back.
  QMetaObject::invokeMethod(w.Button1, "click");
  EXPECT_EQ(w.EWindVelocity->text(), "16.08");
  EXPECT_TRUE(w.GroupBoxOutput->isHidden());
  // The project carries the dialog's texts and output state; Hurdle & Stive after "Deep Water"
  // reopens with the depth enabled and the wave type hidden.
  w.ButtonStartCalcClick();
  w.ComboBoxHindcastMethod->setCurrentIndex(0);
  w.SetWaveType(1);
  w.RadioGroupWaveTypeClick();
  EXPECT_FALSE(w.EWaterDepth->isEnabled());
  w.ComboBoxHindcastMethod->setCurrentIndex(1);
  RoundTrip<TFormSPMHindcast>(w, [&](TFormSPMHindcast& r) {
    EXPECT_EQ(r.ComboBoxHindcastMethod->currentIndex(), 1);
    EXPECT_EQ(r.WaveType(), 1);
    EXPECT_TRUE(r.RadioGroupWaveType->isHidden());
    EXPECT_TRUE(r.EWaterDepth->isEnabled());
    EXPECT_EQ(r.EWindVelocity->text(), "16.08");
    EXPECT_EQ(r.FormDurationConvertU->EditGivenT->text(), "60");
    EXPECT_EQ(r.FormDurationConvertU->EditCalculatedU->text(), "16.08");
    EXPECT_TRUE(r.FormDurationConvertU->OutputShown());
    EXPECT_FALSE(r.GroupBoxOutput->isHidden());
    EXPECT_EQ(r.EditHm0->text(), w.EditHm0->text());
    EXPECT_EQ(r.EditFetchOrDurationLimited->text(), w.EditFetchOrDurationLimited->text());
  });
}

}  // namespace
