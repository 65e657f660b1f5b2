/*
 * Drives the more options dialog of the time series window through its controls and its public
 * methods, and compares the outcome with plain option values. A small fixture joins one dialog to
 * its own options, a change counter and a settings file in a temporary directory, so a test can
 * see what was taken over, announced and written. A recording prompt collects the warnings as
 * data, and a table of stored fields turns two option sets into a list of differing names. The
 * remaining tests build a bare dialog and check its tabs, captions and tab geometry.
 */
#include "analysis/timeseries/forms/form_more_options_timeseries.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/timeseries/forms/timeseries_options_store.h"
#include "testing/test_support.h"
#include "ui/forms/options_dialog_look_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::TempDir;

// The options field by field, by their stored names (doubles exactly).
std::vector<std::string> Differences(const TTimeSeriesOptions& a, const TTimeSeriesOptions& b) {
  // An empty result means equal. Names are returned rather than a yes or no, so a failed
  // expectation prints which options differ.
  std::vector<std::string> out;
  // The table of stored options decides what is compared. A field that is not in it goes unnoticed
  // here, so a new option must be entered there before these tests can see it change.
  for (const TStoredOption& o : StoredTimeSeriesOptions()) {
    // Type tells which of the three member pointers applies to the entry, so it has to be looked
    // at before one is followed. Doubles are compared with ==, without tolerance: an expected
    // value must be the very same double that the dialog's conversion yields.
    const bool same = o.Type == TOptionType::Bool  ? a.*o.BoolField == b.*o.BoolField
                      : o.Type == TOptionType::Int ? a.*o.IntField == b.*o.IntField
                                                   : a.*o.DoubleField == b.*o.DoubleField;
    if (!same) out.push_back(o.Name);
  }
  return out;
}

// A shown, active dialog on a window's options, with its settings in a temporary file.
struct TDialog {
  // The member order matters: file is built from dir, and members are destroyed in reverse, so the
  // dialog goes first, while the options and the directory it works on still exist.
  TempDir dir;
  QString file = QString::fromStdString((dir / "options.ini").string());
  TTimeSeriesOptions options;
  // Counts the calls of OnChange, so a test can tell a refused Apply (0) from one that was carried
  // out (1).
  int changes = 0;
  TFormMoreOptionsTimeSeries dialog;
  TDialog() {
    // The dialog keeps a plain pointer to the options and callbacks that capture this, so the
    // fixture must stay where it was built. It cannot be copied by accident, since a QDialog
    // member has no copy constructor.
    dialog.Options = &options;
    dialog.OnChange = [this] { ++changes; };
    dialog.OpenSettings = [this] {
      // Each call opens a fresh object on the same file. QSettings writes its pending changes when
      // it is destroyed, so the values are in the file once the dialog lets go of it.
      return std::make_unique<QSettings>(file, QSettings::IniFormat);
    };
    // The options and callbacks are connected before the controls are filled, and the window is
    // shown only after that.
    dialog.SetMoreOptionsValues();
    dialog.show();
    // Activation is asked for because keyboard focus belongs to the active window. The result of
    // the wait is dropped on purpose: the focus checks use the dialog's own focusWidget(), which
    // Qt keeps even for a window that is not active.
    dialog.activateWindow();
    (void)QTest::qWaitForWindowActive(&dialog);
  }
  // Reads through a QSettings of its own, not through the dialog. A file that was never written
  // gives an empty list.
  QStringList StoredKeys() { return QSettings(file, QSettings::IniFormat).allKeys(); }
  // Shows the pages that hold the control (Look) or pages that do not (LookAway).
  void Look(QWidget* control, bool away = false) {
    // In each of the four tab widgets the first page whose answer to "does it hold the control"
    // differs from away is chosen. For EditDensity, on the first elevation sub-tab, LookAway sets
    // PageControl1 and PageControl2 to index 1 and the other two to 0. Look changes only the two
    // tab widgets that hold the edit, as no page of the others matches.
    for (QTabWidget* t :
         {dialog.PageControl1, dialog.PageControl2, dialog.PageControl3, dialog.PageControl4})
      for (int i = 0; i < t->count(); ++i)
        if (t->widget(i)->isAncestorOf(control) != away) {
          // The break leaves only the loop over the pages, so the tab widgets that follow still
          // get their turn. Without it the last matching page would win instead of the first.
          t->setCurrentIndex(i);
          break;
        }
  }
  void LookAway(QWidget* control) { Look(control, true); }
};

// The length is compared first because the sizes are unsigned: with a shorter s the subtraction
// would wrap round to a huge position and compare() would throw. An empty end matches any text.
bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// One refused entry: the edit's name, the text typed into it and the end of the expected warning.
// Only the end is given, since the words before it are not part of the case.
struct TBadCase {
  const char* edit;
  const char* text;
  const char* message;
};

// Every edit's check on leaving it, and the same check at Apply and Save: the warning, the focus
// back in the edit on its page, and nothing taken over or written.
TEST(TimeSeriesMoreOptions, ABadValueIsRefusedOnLeavingTheEditAndByApplyAndSave) {
  // Limits are tried at the bound itself as well as beyond it: 100 and 150 for the overlap, 50 and
  // 80 for the taper width, 15 for a minimum of 16. The last case also fixes the order of two
  // checks: 12.5 is below 16, yet the expected complaint is that it is no integer. Entries with a
  // comma must reach the range check rather than fail as text.
  const std::vector<TBadCase> cases = {
      {"EditDownSampleFrequencyElevations", "0", "Must be greater than 0"},
      {"EditDownSampleFrequencyForces", "-5", "Must be greater than 0"},
      {"EditDownSampleFrequencyRunUp", "fast", "Not a valid floating point"},
      {"EditDensity", "0", "Must be greater than 0"},
      {"EditDensity", "1000 kg", "Not a valid floating point"},
      {"EditForceDynAmpCorFilterCutOffFactor", "0", "Must be greater than 0"},
      {"EditCutOffLowBoundLimitFactorElevation", "-0,1", "Must be greater than 0"},
      {"EditCutOffLowBoundLimitForces", "0", "Must be greater than 0"},
      {"EditCutOffTopBoundLimitFactorRunUpDown", "0", "Must be greater than 0"},
      {"EditCutOffTopBoundLimitElevation", "-1", "Must be greater than 0"},
      {"EditCutOffLowBoundLimitRunUpDown", "0", "Must be greater than 0"},
      {"EditCutOffTopBoundLimitFactorForces", "-3", "Must be greater than 0"},
      {"EditPresConvCutOffHValue", "1", "Must be greater than 1"},
      {"EditPresConvCutOffHValue", "0,5", "Must be greater than 1"},
      {"EditOverlapElevation", "150", "Must be lower than 100"},
      {"EditOverlapElevation", "100", "Must be lower than 100"},
      {"EditOverlapElevation", "-1", "Must be greater than or equal to 0"},
      {"EditTaperWidthElevation", "80", "Must be lower than 50"},
      {"EditTaperWidthElevation", "50", "Must be lower than 50"},
      {"EditForceDynAmpCorFilterTaperWidth", "-0,5", "Must be greater than or equal to 0"},
      {"EditForceDynAmpCorFilterTaperWidth", "50", "Must be lower than 50"},
      {"EditMoreOptionSIRWFilterConstElevation", "-1", "Must be greater than or equal to 0"},
      {"EditMoreOptionSIRWFilterConstElevation", "Auto", "Not a valid floating point"},
      {"EditMaxForceFilterConst", "-2", "Must be greater than or equal to 0"},
      {"EditMinForceFilterConst", "-1", "Must be greater than or equal to 0"},
      {"EditFilterConstRunUpDown", "-3", "Must be greater than or equal to 0"},
      {"EditTimeWindowGFElevation", "0", "Must be greater than 0"},
      {"EditTimeWindowGFElevation", "-64", "Must be greater than 0"},
      {"EditHilbertFilterLengthElevation", "3", "Must be greater than or equal to 16"},
      {"EditHilbertFilterLengthElevation", "15", "Must be greater than or equal to 16"},
      {"EditHilbertFilterLengthElevation", "12.5", "Must be an integer"},
  };
  // The fixture's options start as the same default object, so any difference from this one
  // afterwards was made by the dialog.
  const TTimeSeriesOptions defaults;
  for (const TBadCase& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " = " + c.text);
    // A new prompt and a new dialog for each case keep the message counts and the options of one
    // case out of the next. The prompt is declared first and so outlives the dialog.
    TRecordingPrompt prompt;
    TDialog d;
    // Down-sampling is switched on for all three families whatever the defaults are:
    // setChecked(true) leaves a ticked box alone, where toggle() would clear it.
    for (const char* box :
         {"CheckBoxDownSampleElevations", "CheckBoxDownSampleForces", "CheckBoxDownSampleRunUp"})
      d.dialog.CheckOf(box)->setChecked(true);
    QLineEdit* e = d.dialog.EditOf(c.edit);
    // Leaving the edit.
    d.Look(e);
    // The edit's page was brought to the front just before, because Qt holds back the focus of a
    // widget that is not visible until it is shown.
    e->setFocus();
    e->setText(c.text);
    // setText() does not emit editingFinished, so leaving the edit is imitated by emitting the
    // signal directly.
    emit e->editingFinished();
    // This asserts rather than expects, since the next lines read element 0. A failure ends the
    // whole test, so the cases after it do not run.
    ASSERT_EQ(prompt.Messages.size(), 1u);
    // The full text is kept, as Apply and Save have to repeat it word for word.
    const std::string onExit = prompt.Messages[0];
    EXPECT_TRUE(EndsWith(onExit, c.message)) << onExit;
    EXPECT_EQ(prompt.Kinds[0], TPromptKind::Warning);
    // The comma is turned into a point even in a text that is refused: "-0,1" stays in the edit as
    // "-0.1". A text without a comma, such as "1000 kg", stays as typed.
    EXPECT_EQ(e->text(), QString(c.text).replace(',', '.')) << "the refused text stays";
    // Apply and Save, while another page is shown.
    for (bool save : {false, true}) {
      // The edit is hidden again before each button, so that finding it visible afterwards proves
      // the refusal switched both levels of tabs back to it.
      d.LookAway(e);
      ASSERT_FALSE(e->isVisible());
      // Cleared after the page change, so a warning recorded while the edit lost its page is not
      // counted as one from the button.
      prompt.Messages.clear();
      EXPECT_FALSE(save ? d.dialog.ButtonSaveClick() : d.dialog.ButtonApplyClick());
      ASSERT_EQ(prompt.Messages.size(), 1u);
      // Equality with the whole earlier message, not just its ending, ties the check on leaving
      // and the check of the buttons together.
      EXPECT_EQ(prompt.Messages[0], onExit) << (save ? "Save" : "Apply");
      EXPECT_TRUE(e->isVisible());
      // focusWidget() of the dialog names the child that has the focus or would get it on
      // activation, so this holds without an active window.
      EXPECT_EQ(d.dialog.focusWidget(), e);
      EXPECT_TRUE(d.dialog.isVisible()) << "the dialog stays open";
    }
    // Checked after both refusals: the options are untouched, the window was not told of a change,
    // and the settings file has no keys.
    EXPECT_EQ(Differences(d.options, defaults), std::vector<std::string>{});
    EXPECT_EQ(d.changes, 0);
    EXPECT_TRUE(d.StoredKeys().isEmpty()) << d.StoredKeys().join(", ").toStdString();
  }
}

// A filter constant passes its check as a number but is converted strictly as an integer.
TEST(TimeSeriesMoreOptions, AFilterConstantThatIsNoIntegerStopsApplyAfterItsCheck) {
  TRecordingPrompt prompt;
  TDialog d;
  QLineEdit* e = d.dialog.EditOf("EditMaxForceFilterConst");
  // 2,5 is a number not below 0, so leaving the edit raises no warning and only rewrites the
  // comma. The refusal comes later, when Apply converts the text to an integer.
  e->setText("2,5");
  emit e->editingFinished();
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(e->text(), "2.5");
  // With the page turned away, the test also shows that a failed conversion leads back to its edit
  // just as a failed check does.
  d.LookAway(e);
  EXPECT_FALSE(d.dialog.ButtonApplyClick());
  ASSERT_EQ(prompt.Messages.size(), 1u);
  // The message quotes the text after the comma was replaced, so it has 2.5 and not the 2,5 that
  // was typed.
  EXPECT_EQ(prompt.Messages[0], "'2.5' is not a valid integer value");
  EXPECT_TRUE(e->isVisible());
  EXPECT_EQ(d.dialog.focusWidget(), e);
  EXPECT_EQ(Differences(d.options, TTimeSeriesOptions{}), std::vector<std::string>{});
}

// Decimal commas are read as points, whether the edit was left or Apply came straight away.
TEST(TimeSeriesMoreOptions, ACommaIsTakenAsTheDecimalPoint) {
  TRecordingPrompt prompt;
  TDialog d;
  // This edit is left properly, so its text is already rewritten before Apply.
  auto* left = d.dialog.EditOf("EditCutOffLowBoundLimitElevation");
  left->setText("0,5");
  emit left->editingFinished();
  EXPECT_EQ(left->text(), "0.5");
  // For these four edits no editingFinished is emitted: Apply itself has to deal with the commas.
  d.dialog.EditOf("EditDensity")->setText("1025,5");
  d.dialog.EditOf("EditOverlapElevation")->setText("12,5");
  d.dialog.EditOf("EditForceDynAmpCorFilterTaperWidth")->setText("30,5");
  d.dialog.EditOf("EditPresConvCutOffHValue")->setText("1,5");
  EXPECT_TRUE(d.dialog.ButtonApplyClick());
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(d.options.CutOffLowBoundLimitElevationDefault, 0.5);
  EXPECT_EQ(d.options.DensityDefault, 1025.5);
  // Overlap is typed in percent and kept as a fraction: 12.5 becomes 0.125, which a double holds
  // exactly, so plain equality will do.
  EXPECT_EQ(d.options.OverlapDefault, 0.125);
  // 30.5 percent becomes 0.305, which has no exact binary form. EXPECT_DOUBLE_EQ allows the few
  // last places by which a conversion may differ from the literal.
  EXPECT_DOUBLE_EQ(d.options.ForceDynAmpCorFilterTaperWidthDefault, 0.305);
  EXPECT_EQ(d.options.PresConvCutOffHValueDefault, 1.5);
}

// Every control changed to a value it accepts: Apply takes over all of them, Save writes what
// a new window reads back.
TEST(TimeSeriesMoreOptions, AGoodApplyTakesOverEveryOptionAndSaveStoresThem) {
  // The expected result is built from the defaults by hand, apart from the dialog, and the same
  // changes are then made through the controls. An option changed in one place only shows up as a
  // difference.
  TTimeSeriesOptions want;
  const auto flip = [](bool& b) { b = !b; };
  // Flipping makes each of these differ from its default whatever that default is. The entries
  // stand in the same order as the check boxes toggled further down, so the two lists must be
  // changed together. The time domain analysis of elevations is in neither, as Save refuses when
  // both elevation analyses are off.
  for (bool* b : {&want.DoBandPassFiltElevationDefault,
                  &want.DoFreqDomainAnalysisElevationDefault,
                  &want.ShowChDescrpInListViews,
                  &want.DoPresConvCutOffDefault,
                  &want.BandpassAllowPointsToBeSkippedElevationDefault,
                  &want.BandpassOnlyForPeriodCalcElevationDefault,
                  &want.DoHighPassFiltfpDependentElevationDefault,
                  &want.DoHighPassFiltfpIndependentElevationDefault,
                  &want.DoLowPassFiltfpDependentElevationDefault,
                  &want.DoLowPassFiltfpIndependentElevationDefault,
                  &want.DoBandPassFiltForcesDefault,
                  &want.EnableDownSamplingForcesDefault,
                  &want.BandpassAllowPointsToBeSkippedForcesDefault,
                  &want.DoHighPassFiltfpDependentForcesDefault,
                  &want.DoHighPassFiltfpIndependentForcesDefault,
                  &want.DoLowPassFiltfpDependentForcesDefault,
                  &want.DoLowPassFiltfpIndependentForcesDefault,
                  &want.ForceDynAmpCorFilterTaperFilterDefault,
                  &want.DoBandPassFiltRunUpDownDefault,
                  &want.BandpassAllowPointsToBeSkippedRunUpDownDefault,
                  &want.DoHighPassFiltfpDependentRunUpDownDefault,
                  &want.DoHighPassFiltfpIndependentRunUpDownDefault,
                  &want.DoLowPassFiltfpDependentRunUpDownDefault,
                  &want.DoLowPassFiltfpIndependentRunUpDownDefault})
    flip(*b);
  // Down-sampling stays on for elevations and run-up, so their frequencies are written.
  want.DownSamplingFrequencyElevationsDefault = 50;
  want.DownSamplingFrequencyForcesDefault = 250;
  want.DownSamplingFrequencyRunUpDefault = 120.5;
  want.DensityDefault = 1025;
  want.PresConvCutOffHValueDefault = 20;
  want.CutOffLowBoundLimitFactorElevationDefault = 0.25;
  want.CutOffLowBoundLimitElevationDefault = 0.04;
  // The scale and min/max choices are kept as the plain index of their combo box, so these numbers
  // return unchanged in the list of indices below.
  want.HighPassFiltfpIndependentScaleElevationDefault = 0;
  want.HighpassMinMaxElevationDefault = 1;
  want.CutOffTopBoundLimitFactorElevationDefault = 4;
  want.CutOffTopBoundLimitElevationDefault = 0.8;
  want.LowPassFiltfpIndependentScaleElevationDefault = 0;
  want.LowpassMinMaxElevationDefault = 0;
  // Choosing a definite block size is expected to clear the automatic flag as well as to store the
  // size. The other automatic flags below go with their edits or combo box in the same way.
  want.AutomaticDataNoInFFTBlockDefault = false;
  want.DataNoInFFTBlockDefault = 2048;
  // Typed as 10 percent. The comparison is exact, which works because 10 divided by 100 rounds to
  // the same double as the literal 0.1.
  want.TaperWidthDefault = 0.1;
  want.OverlapDefault = 0.5;
  // The combo box starts at order 1, so order 30 is index 29.
  want.RegularAnalysisOrderDefault = 30;
  want.RegularUOrQ_ZeroDefault = 1;
  want.AutomaticFilterConstElevationDefault = false;
  // Zero is the lowest constant accepted and must be kept as a typed value, with the automatic
  // flag off, not be taken for "no entry".
  want.FilterConstElevationDefault = 0;
  want.AutomaticHilbertFilterLengthDefault = false;
  // The lowest length that passes; 15 is refused in the test of bad values.
  want.HilbertFilterLengthDefault = 16;
  want.AutomaticGFWindowSizeDefault = false;
  want.GFWindowSizeDefault = 1;
  want.CutOffLowBoundLimitFactorForcesDefault = 0.5;
  want.CutOffLowBoundLimitForcesDefault = 0.1;
  want.HighPassFiltfpIndependentScaleForcesDefault = 1;
  want.HighpassMinMaxForcesDefault = 1;
  want.CutOffTopBoundLimitFactorForcesDefault = 2.5;
  want.CutOffTopBoundLimitForcesDefault = 1.5;
  want.LowPassFiltfpIndependentScaleForcesDefault = 1;
  want.LowpassMinMaxForcesDefault = 0;
  want.ForceDynAmpCorFilterCutOffFactorDefault = 1.5;
  want.ForceDynAmpCorAutomaticFilterLengthDefault = false;
  // Index 13 of its combo box, by the same rule as the block size: 16 * 2^12 = 65536.
  want.ForceDynAmpCorFilterLengthDefault = 65536;
  // The lower bound 0 is allowed for the taper width, while a negative width is refused.
  want.ForceDynAmpCorFilterTaperWidthDefault = 0.0;
  want.AutomaticMaxForceFilterConstDefault = false;
  want.MaxForceFilterConstDefault = 7;
  want.AutomaticMinForceFilterConstDefault = false;
  want.MinForceFilterConstDefault = 8;
  want.CutOffLowBoundLimitFactorRunUpDownDefault = 0.2;
  want.CutOffLowBoundLimitRunUpDownDefault = 0.02;
  want.HighPassFiltfpIndependentScaleRunUpDownDefault = 1;
  want.HighpassMinMaxRunUpDownDefault = 1;
  want.CutOffTopBoundLimitFactorRunUpDownDefault = 5;
  want.CutOffTopBoundLimitRunUpDownDefault = 2;
  want.LowPassFiltfpIndependentScaleRunUpDownDefault = 1;
  want.LowpassMinMaxRunUpDownDefault = 0;
  want.AutomaticFilterConstRunUpDownDefault = false;
  want.FilterConstRunUpDownDefault = 3;

  TRecordingPrompt prompt;
  TDialog d;
  auto& f = d.dialog;
  // The texts a user would type for the numbers above. The taper width and overlap are in percent
  // here (10 and 50) and fractions there (0.1 and 0.5).
  const std::vector<std::pair<const char*, const char*>> texts = {
      {"EditDownSampleFrequencyElevations", "50"},
      {"EditDownSampleFrequencyForces", "250"},
      {"EditDownSampleFrequencyRunUp", "120.5"},
      {"EditDensity", "1025"},
      {"EditPresConvCutOffHValue", "20"},
      {"EditCutOffLowBoundLimitFactorElevation", "0.25"},
      {"EditCutOffLowBoundLimitElevation", "0.04"},
      {"EditCutOffTopBoundLimitFactorElevation", "4"},
      {"EditCutOffTopBoundLimitElevation", "0.8"},
      {"EditTaperWidthElevation", "10"},
      {"EditOverlapElevation", "50"},
      {"EditMoreOptionSIRWFilterConstElevation", "0"},
      {"EditHilbertFilterLengthElevation", "16"},
      {"EditTimeWindowGFElevation", "1"},
      {"EditCutOffLowBoundLimitFactorForces", "0.5"},
      {"EditCutOffLowBoundLimitForces", "0.1"},
      {"EditCutOffTopBoundLimitFactorForces", "2.5"},
      {"EditCutOffTopBoundLimitForces", "1.5"},
      {"EditForceDynAmpCorFilterCutOffFactor", "1.5"},
      {"EditForceDynAmpCorFilterTaperWidth", "0"},
      {"EditMaxForceFilterConst", "7"},
      {"EditMinForceFilterConst", "8"},
      {"EditCutOffLowBoundLimitFactorRunUpDown", "0.2"},
      {"EditCutOffLowBoundLimitRunUpDown", "0.02"},
      {"EditCutOffTopBoundLimitFactorRunUpDown", "5"},
      {"EditCutOffTopBoundLimitRunUpDown", "2"},
      {"EditFilterConstRunUpDown", "3"},
  };
  // Each edit is filled and then left, so its check runs on the way; the empty message list
  // further down shows that none of them objected.
  for (const auto& [name, text] : texts) {
    f.EditOf(name)->setText(text);
    emit f.EditOf(name)->editingFinished();
  }
  for (const char* name : {"TaskBandpassElevation",
                           "TaskFreqDomainElevation",
                           "CheckBoxShowChDescrpInListViews",
                           "CheckBoxPresConvCutOffFreqResp",
                           "CheckBoxBandpassAllowPointsToBeSkippedElevation",
                           "CheckBoxBandpassPeriodCalcOnlyElevation",
                           "CheckBoxHighPassfpElevation",
                           "CheckBoxHighPassGenerelElevation",
                           "CheckBoxLowPassfpElevation",
                           "CheckBoxLowPassGenerelElevation",
                           "TaskBandpassForces",
                           "CheckBoxDownSampleForces",
                           "CheckBoxBandpassAllowPointsToBeSkippedForces",
                           "CheckBoxHighPassfpForces",
                           "CheckBoxHighPassGenerelForces",
                           "CheckBoxLowPassfpForces",
                           "CheckBoxLowPassGenerelForces",
                           "CheckBoxForceDynAmpCorFilterTaperFilter",
                           "TaskBandpassRunUpDown",
                           "CheckBoxBandpassAllowPointsToBeSkippedRunUpDown",
                           "CheckBoxHighPassfpRunUpDown",
                           "CheckBoxHighPassGenerelRunUpDown",
                           "CheckBoxLowPassfpRunUpDown",
                           "CheckBoxLowPassGenerelRunUpDown"})
    f.CheckOf(name)->toggle();
  // Indices, not values. In the two length lists index i stands for 16 * 2^(i-1), so 8 gives 2048
  // and 13 gives 65536.
  const std::vector<std::pair<const char*, int>> indices = {
      {"ComboBoxHighPassElevation", 0},
      {"ComboBoxHighpassMinMaxElevation", 1},
      {"ComboBoxLowPassElevation", 0},
      {"ComboBoxLowpassMinMaxElevation", 0},
      {"ComboBoxDataNoInFFTBlockElevation", 8},  // 16 * 2^7
      {"ComboBoxOrderRegularWaves", 29},
      {"ComboBoxRegularUOrQ_Zero", 1},
      {"ComboBoxHighPassForces", 1},
      {"ComboBoxHighpassMinMaxForces", 1},
      {"ComboBoxLowPassForces", 1},
      {"ComboBoxLowpassMinMaxForces", 0},
      {"ComboBoxForceDynAmpCorFilterLength", 13},
      {"ComboBoxHighPassRunUpDown", 1},
      {"ComboBoxHighpassMinMaxRunUpDown", 1},
      {"ComboBoxLowPassRunUpDown", 1},
      {"ComboBoxLowpassMinMaxRunUpDown", 0},
  };
  for (const auto& [name, index] : indices) f.ComboOf(name)->setCurrentIndex(index);
  EXPECT_TRUE(prompt.Messages.empty());

  // Save alone is pressed: it has to write the settings and also take the options over, so one
  // click serves both comparisons.
  EXPECT_TRUE(f.ButtonSaveClick());
  EXPECT_TRUE(prompt.Messages.empty());
  EXPECT_EQ(Differences(d.options, want), std::vector<std::string>{});
  // One call for the whole set of changes, not one per option.
  EXPECT_EQ(d.changes, 1);
  EXPECT_FALSE(f.isVisible());

  // A new window reads the values back; the regular wave theory choice is not saved.
  QSettings stored(d.file, QSettings::IniFormat);
  // Starts from the defaults, so an option that is not found in the file keeps its default and is
  // listed as a difference if another value was expected.
  TTimeSeriesOptions read;
  ReadTimeSeriesOptions(stored, read);
  // The list must hold exactly this name: the window's options did take the value 1, but the file
  // does not bring it back. Any further name would be an option that Save or the reading lost.
  EXPECT_EQ(Differences(read, want), std::vector<std::string>{"RegularUOrQ_Zero"});
}

// One expected sub-tab: the tab widget it belongs to, its caption, its help context and the object
// names of controls that must be on it. Its position is not stored but follows from the order of
// the entries.
struct TPage {
  QTabWidget* tabs;
  const char* caption;
  int help;
  std::vector<const char*> controls;
};

// The three tabs with their sub-tabs, help contexts and the controls each sub-tab holds; the
// captions the user reads.
TEST(TimeSeriesMoreOptions, ButtonOrderTabCaptionsAndFactorHintsAsInTheOtherWindows) {
  // The dialog is built without Options or callbacks, since only its appearance is examined. The
  // buttons are handed over in the order default, apply, save, cancel.
  TFormMoreOptionsTimeSeries f;
  ExpectOptionsDialogLook(f, f.ButtonDefault, f.ButtonApply, f.ButtonSave, f.ButtonCancel);
}

// Inspects a dialog that is neither shown nor filled from options, so what is tested here must be
// in place once the constructor has run.
TEST(TimeSeriesMoreOptions, TheTabsHoldTheirSubTabsControlsAndCaptions) {
  TFormMoreOptionsTimeSeries f;
  EXPECT_EQ(f.windowTitle(), "Time Series Analysis - More Options");
  // The help context is a dynamic property. A missing one converts to 0, so forgetting to set it
  // fails here too.
  EXPECT_EQ(f.property("HelpContext").toInt(), 7350);
  ASSERT_EQ(f.PageControl1->count(), 3);
  EXPECT_EQ(f.PageControl1->tabText(0), "Elevations");
  EXPECT_EQ(f.PageControl1->tabText(1), "Forces");
  // A doubled ampersand is how Qt shows a single one, as a lone & would mark a shortcut key.
  // tabText() returns the text as it was set, with both.
  EXPECT_EQ(f.PageControl1->tabText(2), "Run-Up && Run-Down");
  // The pages of the outer tabs are the inner tab widgets themselves, with nothing in between. The
  // test of the tab rows relies on this when it casts a page.
  EXPECT_EQ(f.PageControl1->widget(0), f.PageControl2);
  EXPECT_EQ(f.PageControl1->widget(1), f.PageControl3);
  EXPECT_EQ(f.PageControl1->widget(2), f.PageControl4);

  // Entries with the same tab widget must stand in the order of its sub-tabs, since the loop below
  // numbers them as they come.
  const std::vector<TPage> pages = {
      {f.PageControl2,
       "Tasks",
       7352,
       {"CheckListBoxMoreOptionsTasksElevation", "CheckBoxDownSampleElevations",
        "EditDownSampleFrequencyElevations", "CheckBoxShowChDescrpInListViews", "EditDensity"}},
      {f.PageControl2,
       "Pressure Conv.",
       7353,
       {"LabelPresConvCutOff", "CheckBoxPresConvCutOffFreqResp", "EditPresConvCutOffHValue"}},
      {f.PageControl2,
       "Bandpass Filtering",
       7354,
       {"CheckBoxBandpassAllowPointsToBeSkippedElevation",
        "CheckBoxBandpassPeriodCalcOnlyElevation", "CheckBoxHighPassfpElevation",
        "EditCutOffLowBoundLimitFactorElevation", "CheckBoxHighPassGenerelElevation",
        "EditCutOffLowBoundLimitElevation", "ComboBoxHighPassElevation",
        "ComboBoxHighpassMinMaxElevation", "CheckBoxLowPassfpElevation",
        "EditCutOffTopBoundLimitFactorElevation", "CheckBoxLowPassGenerelElevation",
        "EditCutOffTopBoundLimitElevation", "ComboBoxLowPassElevation",
        "ComboBoxLowpassMinMaxElevation"}},
      {f.PageControl2,
       "Frequency Domain Analysis",
       7355,
       {"ComboBoxDataNoInFFTBlockElevation", "EditTaperWidthElevation", "EditOverlapElevation",
        "ComboBoxOrderRegularWaves", "ComboBoxRegularUOrQ_Zero"}},
      {f.PageControl2,
       "Time Domain Analysis",
       7356,
       {"EditMoreOptionSIRWFilterConstElevation", "EditHilbertFilterLengthElevation",
        "EditTimeWindowGFElevation"}},
      {f.PageControl3,
       "Tasks",
       7358,
       {"CheckListBoxMoreOptionsTasksForces", "CheckBoxDownSampleForces",
        "EditDownSampleFrequencyForces"}},
      {f.PageControl3,
       "Bandpass Filtering",
       7359,
       {"CheckBoxBandpassAllowPointsToBeSkippedForces", "CheckBoxHighPassfpForces",
        "EditCutOffLowBoundLimitFactorForces", "CheckBoxHighPassGenerelForces",
        "EditCutOffLowBoundLimitForces", "ComboBoxHighPassForces", "ComboBoxHighpassMinMaxForces",
        "CheckBoxLowPassfpForces", "EditCutOffTopBoundLimitFactorForces",
        "CheckBoxLowPassGenerelForces", "EditCutOffTopBoundLimitForces", "ComboBoxLowPassForces",
        "ComboBoxLowpassMinMaxForces"}},
      {f.PageControl3,
       "Dynamic Amplification Correction",
       7360,
       {"EditForceDynAmpCorFilterCutOffFactor", "ComboBoxForceDynAmpCorFilterLength",
        "CheckBoxForceDynAmpCorFilterTaperFilter", "EditForceDynAmpCorFilterTaperWidth"}},
      {f.PageControl3,
       "Time Domain Analysis",
       7361,
       {"EditMaxForceFilterConst", "EditMinForceFilterConst"}},
      {f.PageControl4,
       "Tasks",
       7363,
       {"CheckListBoxMoreOptionsTasksRunUpDown", "CheckBoxDownSampleRunUp",
        "EditDownSampleFrequencyRunUp"}},
      {f.PageControl4,
       "Bandpass Filtering",
       7364,
       {"CheckBoxBandpassAllowPointsToBeSkippedRunUpDown", "CheckBoxHighPassfpRunUpDown",
        "EditCutOffLowBoundLimitFactorRunUpDown", "CheckBoxHighPassGenerelRunUpDown",
        "EditCutOffLowBoundLimitRunUpDown", "ComboBoxHighPassRunUpDown",
        "ComboBoxHighpassMinMaxRunUpDown", "CheckBoxLowPassfpRunUpDown",
        "EditCutOffTopBoundLimitFactorRunUpDown", "CheckBoxLowPassGenerelRunUpDown",
        "EditCutOffTopBoundLimitRunUpDown", "ComboBoxLowPassRunUpDown",
        "ComboBoxLowpassMinMaxRunUpDown"}},
      {f.PageControl4, "Time Domain Analysis", 7365, {"EditFilterConstRunUpDown"}},
  };
  // Counts the entries met per tab widget. operator[] starts a new key at 0, so the first entry
  // with PageControl3, the sixth in the list, is compared with its tab 0.
  std::map<QTabWidget*, int> next;
  for (const TPage& p : pages) {
    SCOPED_TRACE(p.caption);
    const int i = next[p.tabs]++;
    // Stops before widget(i) could return null for a missing tab, as the page is used straight
    // away.
    ASSERT_LT(i, p.tabs->count());
    EXPECT_EQ(p.tabs->tabText(i), p.caption);
    QWidget* page = p.tabs->widget(i);
    EXPECT_EQ(page->property("HelpContext").toInt(), p.help);
    for (const char* name : p.controls) {
      // Searched by object name in the whole dialog, so a control on the wrong page is reported as
      // misplaced rather than as missing. This also reaches labels.
      QWidget* w = f.findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr) << name;
      // isAncestorOf() looks through all levels, so controls inside a group box count as being on
      // the page.
      EXPECT_TRUE(page->isAncestorOf(w)) << name;
    }
  }
  // After the loop the counters equal the number of entries listed, so a sub-tab that was added
  // without an entry above fails here.
  EXPECT_EQ(f.PageControl2->count(), next[f.PageControl2]);
  EXPECT_EQ(f.PageControl3->count(), next[f.PageControl3]);
  EXPECT_EQ(f.PageControl4->count(), next[f.PageControl4]);
  // Every control stands on a page.
  for (const auto& [name, w] : f.Controls) EXPECT_TRUE(f.PageControl1->isAncestorOf(w)) << name;

  // Task lists, with the time domain analysis of forces and run-up fixed on.
  const std::vector<std::pair<const char*, QStringList>> lists = {
      {"CheckListBoxMoreOptionsTasksElevation",
       {"Bandpass Filtering", "Frequency Domain Analysis", "Time Domain Analysis"}},
      {"CheckListBoxMoreOptionsTasksForces", {"Bandpass Filtering", "Time Domain Analysis"}},
      {"CheckListBoxMoreOptionsTasksRunUpDown", {"Bandpass Filtering", "Time Domain Analysis"}},
  };
  for (const auto& [name, items] : lists) {
    QStringList shown;
    // The captions are gathered in the order of the child objects and compared as a list, so the
    // order of the tasks counts as well as their wording.
    for (QCheckBox* c : f.findChild<QWidget*>(name)->findChildren<QCheckBox*>()) shown << c->text();
    EXPECT_EQ(shown, items) << name;
  }
  // Ticked and disabled together: the user sees that the analysis is done but cannot switch it
  // off.
  for (const char* name : {"TaskTimeDomainForces", "TaskTimeDomainRunUpDown"}) {
    EXPECT_TRUE(f.CheckOf(name)->isChecked());
    EXPECT_FALSE(f.CheckOf(name)->isEnabled());
  }

  // The groups of the band-pass and time domain pages and what they hold.
  const std::vector<std::pair<const char*, std::vector<const char*>>> groups = {
      {"High pass frequency",
       {"CheckBoxHighPassfpElevation", "CheckBoxHighPassGenerelForces",
        "ComboBoxHighpassMinMaxRunUpDown"}},
      {"Low pass frequency",
       {"CheckBoxLowPassfpRunUpDown", "EditCutOffTopBoundLimitForces", "ComboBoxLowPassElevation"}},
      {"Zero-Crossing Analysis",
       {"EditMoreOptionSIRWFilterConstElevation", "EditFilterConstRunUpDown"}},
      {"Groupiness factor (GF)", {"EditHilbertFilterLengthElevation", "EditTimeWindowGFElevation"}},
      {"Peak Analysis", {"EditMaxForceFilterConst", "EditMinForceFilterConst"}},
  };
  // The search goes from the control to its box, because the same title occurs on the pages of
  // several families and would not identify one box.
  for (const auto& [title, members] : groups)
    for (const char* member : members) {
      // at() throws for an unknown name, so a renamed control fails the test instead of passing a
      // null pointer on.
      QWidget* w = f.Controls.at(member);
      // The group box has to be the direct parent. With any other widget in between the cast gives
      // null and the assertion names the control.
      auto* box = qobject_cast<QGroupBox*>(w->parentWidget());
      ASSERT_NE(box, nullptr) << member;
      EXPECT_EQ(box->title(), title) << member;
    }

  const std::vector<std::pair<const char*, const char*>> checkCaptions = {
      {"CheckBoxHighPassfpElevation", "Spectra dependent [Hz]"},
      {"CheckBoxHighPassGenerelForces", "Spectra independent [Hz]"},
      {"CheckBoxLowPassfpRunUpDown", "Spectra dependent [Hz]"},
      {"CheckBoxLowPassGenerelElevation", "Spectra independent [Hz]"},
      {"CheckBoxDownSampleRunUp", "Downsample if sample frequency is above:"},
      {"CheckBoxShowChDescrpInListViews", "Show channel description in output tables"},
      {"CheckBoxPresConvCutOffFreqResp", "Cut-Off frequency reponse function when: H(f) * γ >"},
      {"CheckBoxBandpassPeriodCalcOnlyElevation",
       "Apply only for calculation of periods and down crossings"},
      {"CheckBoxBandpassAllowPointsToBeSkippedForces",
       "Allow few data points to be skipped in the end of the data file (faster)"},
      {"CheckBoxForceDynAmpCorFilterTaperFilter", "Cosine Taper Filter Coefficients"},
  };
  // The literals are decoded as UTF-8 explicitly because one caption contains a Greek letter; the
  // density label below needs it for its superscript.
  for (const auto& [name, caption] : checkCaptions)
    EXPECT_EQ(f.CheckOf(name)->text(), QString::fromUtf8(caption)) << name;

  EXPECT_EQ(f.findChild<QLabel*>("LabelPresConvCutOff")->text(),
            "For large frequncies the value of the frequency respons function from dynamic "
            "pressure to surface elevation is big. Therefore it is recommended to cut-off the "
            "frequency respons function.");
  const std::vector<std::pair<const char*, const char*>> labels = {
      {"EditDensity", "Density of water [kg/m³]"},
      {"EditForceDynAmpCorFilterCutOffFactor", "Cut-off level"},
  };
  for (const auto& [name, caption] : labels) {
    // The label is found through its buddy, the control it is tied to, so the test does not depend
    // on the label's object name and also proves that the tie exists.
    QLabel* label = nullptr;
    for (QLabel* l : f.findChildren<QLabel*>())
      if (l->buddy() == f.Controls.at(name)) label = l;
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->text(), QString::fromUtf8(caption));
  }
  // With fixed lists the user can only pick an entry, so a combo box never holds free text that
  // would need a check.
  for (QComboBox* c : f.findChildren<QComboBox*>()) EXPECT_FALSE(c->isEditable());
}

}  // namespace

// At the size it opens at, every row of tabs is in view whole: no tab is scrolled away or cut.
TEST(TimeSeriesMoreOptions, OpensWithEveryTabOfEveryRowInView) {
  TFormMoreOptionsTimeSeries f;
  f.show();
  // Sizes are settled by events that follow show(), so they are handled before any geometry is
  // read. The same is done after each change of tab, when an inner tab widget comes into view for
  // the first time.
  QCoreApplication::processEvents();
  for (int top = 0; top < f.PageControl1->count(); ++top) {
    f.PageControl1->setCurrentIndex(top);
    QCoreApplication::processEvents();
    // Two rows are measured per turn: the outer one and that of the family now in front. The outer
    // row is measured again each time, since the selected tab may move it.
    for (QTabWidget* tabs :
         {f.PageControl1, static_cast<QTabWidget*>(f.PageControl1->widget(top))}) {
      QTabBar* bar = tabs->tabBar();
      SCOPED_TRACE(tabs->objectName().toStdString());
      // A row scrolled to the right would put its first tab at a negative position. Together with
      // the next check this shows that the row fits from end to end.
      EXPECT_GE(bar->tabRect(0).left(), 0);
      // QRect::right() is left + width - 1, so a single tab 100 wide at 0 ends at 99 and fits a
      // bar of 100.
      EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width());
      // A row can also be made to fit by shortening captions, so each tab must be at least as wide
      // as its full text in the bar's font.
      for (int i = 0; i < bar->count(); ++i)
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
            << bar->tabText(i).toStdString();
    }
    // Pictures are saved only when the environment variable is set, one per outer tab and numbered
    // from 0; the checks above do not depend on them.
    if (const char* look = std::getenv("MARELOG_LOOK_DIR"))
      f.grab().save(QString(look) + QString("/timeseries-options-%1.png").arg(top));
  }
}
