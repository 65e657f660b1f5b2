// The advanced options dialog of the 3D Wave Analysis window as the user meets it: the checks on
// leaving its edits, its groups, units and hints; and the titles of the report texts' details.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "analysis/directional/forms/form_wave_analysis_3d_dialogs.h"
#include "analysis/directional/reports/bdm_report_options_dialog.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/test_support.h"
#include "ui/forms/options_dialog_look_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

// The fixture sends the settings the windows open to an ini file under its own Dir. GoogleTest
// builds a new fixture object for each test, so what one test saves goes to that test's file.
class WaveAnalysis3DOptionsDialog : public ::testing::Test {
 protected:
  marelog::testing::TempDir Dir;
  // Collects the messages the dialog's checks raise, so a test can read them instead of having a
  // message box wait for a click.
  TRecordingPrompt Prompt;
  void SetUp() override {
    // The path is copied into the lambda because it is called after SetUp has returned, when the
    // local string is gone.
    const QString file = QString::fromStdString((Dir / "Marelog3.conf").string());
    DataFileHost().OpenSettings = [file] {
      return std::make_unique<QSettings>(file, QSettings::IniFormat);
    };
  }
  // DataFileHost() outlives the test, so the lambda installed by SetUp is dropped here. Otherwise
  // a later test could still open settings at the path of a finished fixture.
  void TearDown() override { DataFileHost() = TDataFileHost(); }
};

TEST_F(WaveAnalysis3DOptionsDialog, EditsAreCheckedWhenLeft) {
  TFormWaveAnalysis3D w;
  bool shown = false;
  // The window hands each dialog to ExecDialog, so the lambda plays the user. An ASSERT that fails
  // in it leaves only the lambda, not the test; the shown flag, read after the click, tells
  // whether the dialog came up at all.
  w.ExecDialog = [&](QDialog* d) {
    auto* o = dynamic_cast<TFormMoreOptions3DWaveAnalysis*>(d);
    ASSERT_NE(o, nullptr);
    shown = true;
    struct TCase {
      QLineEdit* Edit;
      const char* Typed;
      const char* Shown;    // the text after leaving the edit
      const char* Message;  // empty: accepted
    };
    // The rows run in order on one dialog. A refused text stays in the edit as typed, while an
    // accepted decimal comma is rewritten as a point: "1025,5" becomes "1025.5". The rows sit at
    // the edges of the ranges: a taper width of 0 passes and 50 is refused, and a perturbation of
    // 1.0001 and of 1.1 pass while 1 and 1.2 are refused.
    const TCase cases[] = {
        {o->EditDownSampleFrequency, "0", "0", "Must be greater than 0"},
        {o->EditDownSampleFrequency, "25", "25", ""},
        {o->EditDensity, "-1", "-1", "Must be greater than 0"},
        {o->EditDensity, "1025,5", "1025.5", ""},
        {o->EditCutOffLowBoundLimitFactor, "0", "0", "Must be greater than 0"},
        {o->EditCutOffLowBoundLimit, "0", "0", "Must be greater than 0"},
        {o->EditCutOffTopBoundLimitFactor, "0", "0", "Must be greater than 0"},
        {o->EditCutOffTopBoundLimit, "-0.5", "-0.5", "Must be greater than 0"},
        {o->EditCutOffTopBoundLimit, "0,5", "0.5", ""},
        {o->Edituinit, "0", "0", "Must be greater than 0"},
        {o->EditTaperWidth, "50", "50", "Must be lower than 50"},
        {o->EditTaperWidth, "-1", "-1", "Must be greater than or equal to 0"},
        {o->EditTaperWidth, "0", "0", ""},
        {o->EditOverlap, "100", "100", "Must be lower than 100"},
        {o->EditOverlap, "99,5", "99.5", ""},
        {o->EditDirNo, "0", "0", "Must be greater than 0"},
        {o->EditDirNo, "3.5", "3.5", "Must be an integer"},
        {o->EditDirNo, "36", "36", ""},
        {o->EditMLM_PerturbationValue, "0.999", "0.999", "Must be greater than or equal to 1.0001"},
        {o->EditMLM_PerturbationValue, "1", "1", "Must be greater than or equal to 1.0001"},
        {o->EditMLM_PerturbationValue, "1.0001", "1.0001", ""},
        {o->EditMLM_PerturbationValue, "1,1", "1.1", ""},
        {o->EditMLM_PerturbationValue, "1.2", "1.2", "Must be lower than or equal to 1.1"},
        {o->EditMLM_Range_Dir_Start, "north", "north", "Not a valid floating point"},
        {o->EditMLM_Range_Dir_Start, "-30", "-30", ""},
        {o->EditMLM_Range_Dir_End, "210,5", "210.5", ""},
        {o->EditMLM_Range_S_Start, "0", "0", "Must be greater than 0"},
        {o->EditMLM_Range_S_End, "250", "250", ""},
        {o->EditMLM_Range_ReflCoef_Start, "-0.1", "-0.1", "Must be greater than or equal to 0"},
        {o->EditMLM_Range_ReflCoef_End, "1.01", "1.01", "Must be lower than or equal to 1"},
        {o->EditMLM_Range_ReflCoef_End, "1", "1", ""},
    };
    for (const TCase& c : cases) {
      const std::string name = c.Edit->objectName().toStdString() + " " + c.Typed;
      // Messages of the row before must go first, as the checks below expect either none or
      // exactly one.
      Prompt.Messages.clear();
      c.Edit->setText(c.Typed);
      // setText does not emit editingFinished, so the signal that leaving the edit would give is
      // emitted by hand. The slots run within this call, so the text and the messages can be read
      // right after it.
      emit c.Edit->editingFinished();
      EXPECT_EQ(c.Edit->text().toStdString(), c.Shown) << name;
      if (std::string(c.Message).empty()) {
        // The streamed part is evaluated only when the check fails, that is when there is a
        // message, so front() is never called on an empty list.
        EXPECT_TRUE(Prompt.Messages.empty()) << name << ": " << Prompt.Messages.front();
      } else {
        // This has to be an ASSERT because the next line reads element 0. A failure here also ends
        // the remaining rows.
        ASSERT_EQ(Prompt.Messages.size(), 1u) << name;
        // Only a part of the message is looked for, so it may carry more text around the limit.
        EXPECT_NE(Prompt.Messages[0].find(c.Message), std::string::npos)
            << name << ": " << Prompt.Messages[0];
      }
    }
    o->reject();
  };
  // The dialog has to run inside this call: the lambda works on locals of the test by reference,
  // and shown is read on the next line.
  w.MainMenuAdvancedOptionsClick();
  EXPECT_TRUE(shown);
}

TEST_F(WaveAnalysis3DOptionsDialog, GroupsUnitsAndHints) {
  TFormWaveAnalysis3D w;
  // The level combo explains the post-processing levels.
  EXPECT_TRUE(w.ComboBoxBDMLevel->toolTip().startsWith("Post processing level.\nLevel 1: Main "));
  EXPECT_TRUE(
      w.ComboBoxBDMLevel->toolTip().endsWith("Main directions are taken as Level 2 results"));
  w.ExecDialog = [&](QDialog* d) {
    auto* o = dynamic_cast<TFormMoreOptions3DWaveAnalysis*>(d);
    ASSERT_NE(o, nullptr);
    QStringList groups;
    for (QGroupBox* g : o->findChildren<QGroupBox*>()) groups << g->title();
    for (const char* g :
         {"Tasks", "High pass frequency", "Low pass frequency", "Range", "Model Parameters"})
      EXPECT_TRUE(groups.contains(g)) << g;
    // The frequency groups hold their own edits.
    auto inGroup = [o](QWidget* w, const char* title) {
      // Climbs from the control towards the dialog and lets the nearest group box decide. With
      // nested groups only the inner title counts, and a control outside any group gives false.
      for (QWidget* p = w->parentWidget(); p && p != o; p = p->parentWidget())
        if (auto* g = qobject_cast<QGroupBox*>(p)) return g->title() == title;
      return false;
    };
    EXPECT_TRUE(inGroup(o->EditCutOffLowBoundLimitFactor, "High pass frequency"));
    EXPECT_TRUE(inGroup(o->ComboBoxHighPass, "High pass frequency"));
    EXPECT_TRUE(inGroup(o->EditCutOffTopBoundLimit, "Low pass frequency"));
    EXPECT_TRUE(inGroup(o->EditMLM_Range_S_End, "Range"));
    EXPECT_TRUE(inGroup(o->EditMLM_PerturbationValue, "Model Parameters"));
    EXPECT_TRUE(inGroup(o->Tasks[2], "Tasks"));
    QStringList labels;
    for (QLabel* l : o->findChildren<QLabel*>()) labels << l->text();
    // The list counts whole texts, so a label that merely contains the unit among other words does
    // not count.
    EXPECT_EQ(labels.count("% of subseries"), 2);
    EXPECT_TRUE(labels.contains("Hz"));
    EXPECT_EQ(labels.count("fp"), 2);
    struct THint {
      QWidget* Control;
      const char* Text;
    };
    // These hints are compared whole, down to trailing spaces. The longer ones below are checked
    // only by their start or end.
    const THint hints[] = {
        {o->CheckBoxBandpassAllowPointsToBeSkipped,
         "Enable this to allow up to 0.5% of the datapoints to be removed for faster filtering "
         "(recommended)"},
        {o->CheckBoxLowPassfp, "Check to enable spectra dependent high pass filtering"},
        {o->CheckBoxHighPassGenerel, "Check to enable spectra independent high pass filtering"},
        {o->EditCutOffTopBoundLimitFactor, "High pass cut-off limit factor (Spectra dependent)"},
        {o->EditCutOffLowBoundLimit, "High pass cut-off frequency in Hz (spectra independent)"},
        {o->ComboBoxLowPass,
         "Select wheater the cut-off frequency is in model scale or in prototype scale"},
        {o->EditOverlap, "Overlap of subseries in each end"},
        {o->EditMLM_Range_Dir_End, "Direction range in degrees"},
        {o->EditMLM_Range_ReflCoef_Start, "Range of reflection coefficient"},
        {o->ButtonApply, "Click to apply settings without saving it "},
    };
    for (const THint& h : hints)
      EXPECT_EQ(h.Control->toolTip().toStdString(), h.Text)
          << h.Control->objectName().toStdString();
    EXPECT_TRUE(o->Edituinit->toolTip().startsWith(
        "Specifies the initial value of the hyperparameter (u) to be used in the BDM analysis.\n"
        "The parameter is"));
    EXPECT_TRUE(o->LabelBDM_u->toolTip().endsWith("due to noise on measurements."));
    // The buttons in the order of the other windows' dialogs, the tab captions in full.
    ExpectOptionsDialogLook(*o, o->ButtonDefault, o->ButtonApply, o->ButtonSave, o->ButtonCancel,
                            false);
    o->reject();
  };
  w.MainMenuAdvancedOptionsClick();
}

// Enter moves the focus on as Tab does, on every page, and Esc closes the dialog unapplied.
TEST_F(WaveAnalysis3DOptionsDialog, EnterMovesOnAndEscCloses) {
  TFormWaveAnalysis3D w;
  // Taken before the dialog opens, to show after Esc that the typed density did not reach the
  // options.
  const double density = w.Options.DensityDefault;
  bool shown = false;
  w.ExecDialog = [&](QDialog* d) {
    auto* o = dynamic_cast<TFormMoreOptions3DWaveAnalysis*>(d);
    ASSERT_NE(o, nullptr);
    o->show();
    o->activateWindow();
    // Key focus exists only in an active window; without this wait focusWidget() could be null for
    // both keys and the comparison would say nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(o));
    struct TCase {
      int Page;
      QLineEdit* From;
    };
    const TCase cases[] = {{0, o->EditDownSampleFrequency},
                           {0, o->EditDensity},
                           {2, o->EditTaperWidth},
                           {3, o->EditDirNo},
                           {4, o->EditMLM_PerturbationValue}};
    for (const TCase& c : cases) {
      // The page comes first, since an edit on a hidden page cannot take the focus at once.
      o->PageControl->setCurrentIndex(c.Page);
      c.From->setFocus();
      // Tab is pressed first to learn which control follows; the focus then goes back and Enter
      // has to reach the same one.
      QTest::keyClick(c.From, Qt::Key_Tab);
      QWidget* byTab = QApplication::focusWidget();
      c.From->setFocus();
      QTest::keyClick(c.From, Qt::Key_Return);
      // Needed beside the comparison with Tab: if neither key moved the focus, that comparison
      // alone would pass.
      EXPECT_NE(QApplication::focusWidget(), c.From) << c.From->objectName().toStdString();
      EXPECT_EQ(QApplication::focusWidget(), byTab) << c.From->objectName().toStdString();
      // In a QDialog, Enter can press a default button, so the dialog must still be open after it.
      EXPECT_TRUE(o->isVisible());
    }
    o->PageControl->setCurrentIndex(0);
    o->EditDensity->setFocus();
    o->EditDensity->setText("1025");
    QTest::keyClick(o->EditDensity, Qt::Key_Escape);
    EXPECT_FALSE(o->isVisible());
    // Set last, so it also shows that no ASSERT cut the steps above short.
    shown = true;
  };
  w.MainMenuAdvancedOptionsClick();
  EXPECT_TRUE(shown);
  EXPECT_EQ(w.Options.DensityDefault, density);
}

// At the size the dialog opens at, its row of pages is in view whole: no page is scrolled away
// or cut.
TEST_F(WaveAnalysis3DOptionsDialog, OpensWithEveryPageOfItsRowInView) {
  TFormWaveAnalysis3D w;
  bool shown = false;
  w.ExecDialog = [&](QDialog* d) {
    auto* o = dynamic_cast<TFormMoreOptions3DWaveAnalysis*>(d);
    ASSERT_NE(o, nullptr);
    o->show();
    QCoreApplication::processEvents();
    QTabBar* bar = o->PageControl->tabBar();
    ASSERT_EQ(bar->count(), 6);
    for (int page = 0; page < bar->count(); ++page) {
      o->PageControl->setCurrentIndex(page);
      // Lets the tab bar lay itself out and scroll for the new page before its rectangles are
      // read.
      QCoreApplication::processEvents();
      SCOPED_TRACE(bar->tabText(page).toStdString());
      // A tab bar that scrolls moves its first tab to a negative left edge or leaves its last one
      // beyond the bar's width. Both ends are therefore checked with each page as the current one.
      EXPECT_GE(bar->tabRect(0).left(), 0);
      EXPECT_LE(bar->tabRect(bar->count() - 1).right(), bar->width());
      // A tab narrower than its caption in the bar's font would show the text cut.
      for (int i = 0; i < bar->count(); ++i)
        EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(bar->tabText(i)))
            << bar->tabText(i).toStdString();
      // Pictures are written only when the variable is set, one for each page: page 2 gives
      // wave3d-options-2.png.
      if (const char* dir = std::getenv("MARELOG_SCREENSHOT_DIR"))
        o->grab().save(QString("%1/wave3d-options-%2.png").arg(dir).arg(page));
    }
    shown = true;
  };
  w.MainMenuAdvancedOptionsClick();
  EXPECT_TRUE(shown);
}

// Per-file texts given in a Details grid are the window's at once: closing the report options
// without OK keeps them, and a later OK over "See Details" keeps them too.
TEST_F(WaveAnalysis3DOptionsDialog, ReportTextDetailsAreStoredAtOnce) {
  TFormWaveAnalysis3D w;
  // Two files, so each per-file list below holds two entries.
  w.Inputs.NoDataFiles = 2;
  w.Inputs.FileNames = {"/lab/a.dat", "/lab/b.dat"};
  w.Inputs.ProjectInfoTitle = {"Pier", "Pier"};
  w.Inputs.ProjectInfoDrawnBy = {"JS", "JS"};
  w.Inputs.ProjectInfoDate = {"1. Dec 2026", "1. Dec 2026"};
  w.Inputs.ProjectInfoRemarks = {"", ""};
  w.Inputs.ProjectReportRangeEnd = 2;
  bool confirm = false;
  std::string titleShown;
  // The hook is entered twice in a pass: first with the report options, then, from within
  // ButtonDetailsClick, with the details grid. The title is read only after the inner dialog has
  // stored its edit.
  w.ExecDialog = [&](QDialog* d) {
    if (auto* o = dynamic_cast<TFormQROptions3DWaveAnalysis*>(d)) {
      o->FormShow();
      EXPECT_TRUE(o->ButtonDetails101->isVisibleTo(o));
      o->ButtonDetailsClick(101);
      titleShown = o->EditQROptionsProjectTitle->text().toStdString();
      if (confirm) o->ButtonOKClick();
      return;  // else closed through its close box
    }
    auto* details = dynamic_cast<TFormShowDetails3DWaveAnalysis*>(d);
    ASSERT_NE(details, nullptr);
    // This cell belongs to the second file: the titles go from Pier, Pier to Pier, Quay.
    details->StringGridViewDetails->SetCells(1, 1, "Quay");
    details->Button1Click();
  };
  w.MainMenuReportOptionsClick();
  // The two files now differ in title, so the single edit shows this text in place of either.
  EXPECT_EQ(titleShown, "See Details");
  EXPECT_EQ(w.Inputs.ProjectInfoTitle, (TDynamicVectorString{"Pier", "Quay"}));
  // Again, now confirmed: "See Details" keeps the per-file titles; the other texts stay.
  confirm = true;
  // OK is now pressed while the edit reads "See Details"; those words must not be written over the
  // titles of the files.
  w.MainMenuReportOptionsClick();
  EXPECT_EQ(w.Inputs.ProjectInfoTitle, (TDynamicVectorString{"Pier", "Quay"}));
  EXPECT_EQ(w.Inputs.ProjectInfoDrawnBy, (TDynamicVectorString{"JS", "JS"}));
}

// The details of the report texts are titled as the report options' labels.
TEST_F(WaveAnalysis3DOptionsDialog, ReportTextDetailsTitles) {
  TFormWaveAnalysis3D w;
  w.Inputs.NoDataFiles = 2;
  w.Inputs.FileNames = {"/lab/a.dat", "/lab/b.dat"};
  // The chained assignment gives all four lists the same two empty texts.
  w.Inputs.ProjectInfoTitle = w.Inputs.ProjectInfoDrawnBy = w.Inputs.ProjectInfoDate =
      w.Inputs.ProjectInfoRemarks = {"", ""};
  std::vector<std::string> titles;
  w.ExecDialog = [&](QDialog* d) {
    if (auto* o = dynamic_cast<TFormQROptions3DWaveAnalysis*>(d)) {
      // Each code opens one details grid through this same hook, so the titles gather in the order
      // of the codes. The return keeps the outer dialog from adding an entry, and the comparison
      // of the whole list below also proves there were exactly four.
      for (int code : {101, 102, 103, 104}) o->ButtonDetailsClick(code);
      return;
    }
    auto* details = dynamic_cast<TFormShowDetails3DWaveAnalysis*>(d);
    ASSERT_NE(details, nullptr);
    titles.push_back(details->Label1->text().toStdString());
  };
  w.MainMenuReportOptionsClick();
  EXPECT_EQ(titles, (std::vector<std::string>{"Project title", "Drawn by", "Date", "Remarks"}));
}

}  // namespace
