/*
 * Drives the four structure calculators through a real main window, from the menu action to the
 * saved project. A test builds TShell first, then TFormMain, so the factories and the temporary
 * settings file are in place for the main window's whole life. Open starts a calculator from its
 * action and Reopen loads a project file through the frame; both hand back the concrete form. The
 * tests then type inputs, click the buttons and read the result fields, while messages to the user
 * are collected in the shell's prompt.
 */
#include "app/forms/structure_components.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QDir>
#include <QMdiArea>
#include <QSettings>
#include <QTest>

#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "tools/calculator_project.h"
#include "tools/forms/form_cylinder.h"
#include "tools/forms/form_structures.h"
#include "types/atomic_file.h"
#include "types/number_text.h"
#include "ui/forms/sort_list_view.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;

// Sets up process-wide state for one test and takes it down again. The destructor body runs before
// the members are destroyed, so the settings path is reset while the temporary directory still
// exists. Declare it before the main window, which is then destroyed first.
struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TShell() {
    // Comes before anything reads settings: the file starts out absent, so the tests of written
    // defaults see what the windows wrote themselves.
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterStructureComponents();
  }
  ~TShell() {
    // The factory registry outlives the shell, so the four kinds are overwritten with empty
    // factories.
    for (TComponentKind k : {TComponentKind::ArmourStability, TComponentKind::CaissonStability,
                             TComponentKind::CoreScaling, TComponentKind::Cylinder})
      RegisterComponentFactory(k, {});
    // Assigning a fresh host drops the OpenSettings callback set by the constructor.
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

// QLineEdit::setText emits textChanged but not editingFinished, which Qt sends on Return or loss
// of focus. Emitting it here lets handlers of either signal run, as after real typing.
void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->editingFinished();
}

// Starts a calculator the way a user does and returns its form. The action is found by using the
// enum value as an index, and the new window is taken from the back of the list. A null result
// means that the window or the form has another type; EXPECT does not stop the test, so callers
// check the pointer with ASSERT_NE.
template <typename Form>
Form* Open(TFormMain& main, TComponentKind kind, const char* caption) {
  QAction* action = main.NewCalcActions[static_cast<std::size_t>(kind)];
  EXPECT_TRUE(action->isEnabled()) << caption;
  action->trigger();
  // Lets pending show and layout events run, since the geometry check below needs final positions.
  QCoreApplication::processEvents();
  auto* component = dynamic_cast<TStructureComponent*>(main.ComponentWindows().back());
  EXPECT_NE(component, nullptr);
  if (!component) return nullptr;
  EXPECT_EQ(component->windowTitle().toStdString(), std::string(caption) + " - Noname");
  auto* form = dynamic_cast<Form*>(component->Form);
  // Every input the window shows lies inside the visible area.
  QMdiArea* area = main.findChild<QMdiArea*>();
  const QRect visible(QPoint(0, 0), area->viewport()->size());
  for (QLineEdit* e : form->template findChildren<QLineEdit*>()) {
    // Fields hidden by the current choice or on a tab page that is not shown have no meaningful
    // place on the screen.
    if (!e->isVisible()) continue;
    // The edit's corner is converted to viewport coordinates, so both rectangles share one origin.
    // An edit that is only partly inside fails the check.
    const QRect r(e->mapTo(area->viewport(), QPoint(0, 0)), e->size());
    EXPECT_TRUE(visible.contains(r)) << caption << " " << e->objectName().toStdString();
  }
  return form;
}

// Saves a screenshot where the build names an artefact directory. Elsewhere it does nothing, and
// the casts keep the unused parameters from raising warnings.
void Picture(TFormMain& main, const char* name) {
#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/" + name));
#else
  (void)main;
  (void)name;
#endif
}

// Loads a project through the main window, which gets no format and no kind from the caller and
// has to find both from the file. Exactly one window must be added; the form in it is returned, or
// null if it is of another type.
template <typename Form>
Form* Reopen(TFormMain& main, const std::string& file) {
  const std::size_t before = main.ComponentWindows().size();
  bool error = false;
  main.OpenProject(file, error);
  QCoreApplication::processEvents();
  EXPECT_FALSE(error);
  EXPECT_EQ(main.ComponentWindows().size(), before + 1);
  auto* c = dynamic_cast<TStructureComponent*>(main.ComponentWindows().back());
  return c ? dynamic_cast<Form*>(c->Form) : nullptr;
}

TEST(StructureComponents, ArmourStabilityCalculatesSavesAndReopens) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  // The size is set before Open, whose visibility check measures the inputs against the area that
  // this size leaves.
  main.resize(1280, 900);
  main.show();
  auto* form =
      Open<TFormArmourStability>(main, TComponentKind::ArmourStability, "Armour Stability");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ComboBoxDesignFormula->currentText(), "Oxholt and Brenlund (2019)");
  EXPECT_EQ(form->ComboBoxCalculateParameter->currentIndex(), 1);
  // isHidden tells whether the group itself was hidden; isVisible would also be false because of a
  // hidden parent.
  EXPECT_TRUE(form->GroupBoxOutput->isHidden());
  EXPECT_EQ(form->RowLabel(form->EditHs)->text(), "Spectral wave height (Hm0)");
  form->ComboBoxDesignFormula->setCurrentIndex(0);
  // Setting the index from code does not emit the combo box's activated signal, so the change
  // handler is called directly.
  form->ComboBoxDesignFormulaChange();
  EXPECT_TRUE(form->EditTm->isHidden());
  EXPECT_FALSE(form->EditKD->isHidden());
  // Hudson's KD values belong to H1/10: the field, the choice and the axis say so.
  EXPECT_EQ(form->RowLabel(form->EditHs)->text(), "Wave height (H1/10)");
  EXPECT_EQ(form->RowLabel(form->EditHsOutput)->text(), "Wave height (H1/10)");
  EXPECT_EQ(form->ComboBoxCalculateParameter->itemText(2), "Wave Height (H1/10)");
  Type(form->EditHs, "2");
  Type(form->EditFrontSlope, "2");
  Type(form->EditDensity, "2650");
  Type(form->EditKD, "4");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_FALSE(form->GroupBoxOutput->isHidden())
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  // Worked by hand: delta = 2650 / 1000 - 1 = 1.65, Dn50 = 2 / (1.65 * (4 * 2)^(1/3)) = 2 / 3.3 =
  // 0.606, W50 = 2650 * 0.606^3 = 590 and Ns = 2 / (1.65 * 0.606) = 2. KD times slope is 8 so that
  // the cube root is exact.
  EXPECT_EQ(form->EditDeltaOutput->text(), "1.65");
  EXPECT_EQ(form->EditDn50Output->text(), "0.606");
  EXPECT_EQ(form->EditW50Output->text(), "590");
  EXPECT_EQ(form->EditNsOutput->text(), "2");
  EXPECT_EQ(form->Series1->dataCount(), 101);
  EXPECT_EQ(form->Chart1->xAxis->label(), "H1/10 [m]");
  QCoreApplication::processEvents();
  Picture(main, "armour-stability.png");
  // An edited input hides the results.
  form->EditKD->setText("5");
  // The edit was made with setText alone, without editingFinished, so the change of text by itself
  // has to hide the results.
  EXPECT_TRUE(form->GroupBoxOutput->isHidden());
  form->EditKD->setText("4");
  // Calculates again with KD back at 4, so that the file saved next contains results for the
  // reopened window to show.
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  const std::string file = (shell.dir / "armour.MGP").string();
  ASSERT_TRUE(form->SaveProject(file, 0));
  auto* back = Reopen<TFormArmourStability>(main, file);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->GroupBoxOutput->isHidden());
  EXPECT_EQ(back->EditDn50Output->text(), "0.606");
  EXPECT_EQ(back->Series1->dataCount(), 101);
  EXPECT_EQ(back->ComboBoxDesignFormula->currentIndex(), 0);
  // Van der Meer on a flat slope: always plunging.
  EXPECT_EQ(back->Chart1->xAxis->label(), "H1/10 [m]");
  // Goes on in the reopened window, which shows that a loaded project can be edited and calculated
  // like a new one.
  back->ComboBoxDesignFormula->setCurrentIndex(1);
  back->ComboBoxDesignFormulaChange();
  EXPECT_EQ(back->RowLabel(back->EditHs)->text(), "Significant wave height (Hs)");
  EXPECT_EQ(back->ComboBoxCalculateParameter->itemText(2), "Wave Height (Hs)");
  Type(back->EditHs, "2");
  Type(back->EditTm, "7");
  Type(back->EditNoWaves, "1000");
  Type(back->EditFrontSlope, "4");
  Type(back->EditSD, "2");
  Type(back->EditP, "0.4");
  QTest::mouseClick(back->ButtonStartCalc, Qt::LeftButton);
  EXPECT_EQ(back->EditTtrOutput->text(), "Always plunging for flat slopes");
  // A permeability of 0 is refused with a message.
  Type(back->EditP, "0");
  QTest::mouseClick(back->ButtonStartCalc, Qt::LeftButton);
  EXPECT_TRUE(back->GroupBoxOutput->isHidden());
  EXPECT_TRUE(shell.prompt.Saw("permeability factor P must be greater than 0"));
  // A refusal must leave the start button usable, or the user could not correct the input and try
  // again.
  EXPECT_TRUE(back->ButtonStartCalc->isEnabled());
}

TEST(StructureComponents, ArmourProjectOfTheOldFourItemListOpensWithTheFirstItem) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  const std::string file = (shell.dir / "old.MGP").string();
  TProjectFileState state;
  TCalculatorPayload payload;
  // Writes the binary payload by hand: formula index 1, parameter index 3, ten input texts of
  // which the first is the wave height, and false for no results. Index 3 was the last of four
  // items; it has to open as index 0, while the formula and the wave height stay as saved.
  payload.WriteBinary = [](TMyFileStream& s) {
    s.WriteInteger(1);
    s.WriteInteger(3);
    for (int i = 0; i < 10; ++i) s.WriteString(i == 0 ? "2" : "");
    s.WriteBoolean(false);
  };
  ASSERT_TRUE(SaveCalculatorProject(file, 0, kArmourStabilityType, state, shell.prompt, payload));
  auto* form = Reopen<TFormArmourStability>(main, file);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ComboBoxDesignFormula->currentIndex(), 1);
  EXPECT_EQ(form->ComboBoxCalculateParameter->currentIndex(), 0);
  EXPECT_EQ(form->EditHs->text(), "2");
  // A Hudson project saved when the axis was named Hs shows the H1/10 the formula took.
  const std::string hudson = (shell.dir / "hudson.MGP").string();
  payload.WriteBinary = [](TMyFileStream& s) {
    s.WriteInteger(0);
    // The true after the ten inputs announces results: six output texts, an integer and the two
    // axis titles follow. The stored title "Hs [m]" must come back as "H1/10 [m]", because formula
    // index 0 is Hudson.
    s.WriteInteger(1);
    for (int i = 0; i < 10; ++i) s.WriteString("");
    s.WriteBoolean(true);
    for (int i = 0; i < 6; ++i) s.WriteString("1");
    s.WriteInteger(0);
    s.WriteString("Hs [m]");
    s.WriteString("Dn50 [m]");
  };
  ASSERT_TRUE(SaveCalculatorProject(hudson, 0, kArmourStabilityType, state, shell.prompt, payload));
  auto* old = Reopen<TFormArmourStability>(main, hudson);
  ASSERT_NE(old, nullptr);
  EXPECT_EQ(old->Chart1->xAxis->label(), "H1/10 [m]");
  EXPECT_EQ(old->RowLabel(old->EditHs)->text(), "Wave height (H1/10)");
  // A truncated project gives the frame's format error and no window.
  const std::string bytes = ReadFileBytes(file);
  const std::string cut = (shell.dir / "cut.MGP").string();
  // Dropping the last three bytes makes the reader run out of data near the end, after the earlier
  // fields were read correctly.
  WriteFileAtomically(cut, bytes.substr(0, bytes.size() - 3));
  const std::size_t before = main.ComponentWindows().size();
  bool error = false;
  main.OpenProject(cut, error);
  // Several rounds of events give a window that failed to load time to close before the windows
  // are counted.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(shell.prompt.Saw("Error in file format"));
  EXPECT_LE(main.ComponentWindows().size(), before);
}

TEST(StructureComponents, CaissonStabilityCalculatesHidesOnEditAndReopensAsText) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* form =
      Open<TFormCaissonStability>(main, TComponentKind::CaissonStability, "Caisson Stability");
  ASSERT_NE(form, nullptr);
  // One text for each entry of Inputs(), in the same order. The loop runs over Inputs(), so a
  // field added there needs a value here, or the array is read past its end.
  const char* values[] = {"6", "10", "0",  "12",     "13",  "8", "1025",
                          "4", "14", "18", "400000", "0.6", "10"};
  const auto inputs = form->Inputs();
  for (std::size_t i = 0; i < inputs.size(); ++i) Type(inputs[i], values[i]);
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_FALSE(form->GroupBoxOutput->isHidden());
  for (QCPGraph* g : form->Series()) EXPECT_EQ(g->dataCount(), 100);
  // This series is filled like the others but not drawn at first; the reopened project has to keep
  // it that way.
  EXPECT_FALSE(form->SeriesMHMU->visible());
  EXPECT_FALSE(form->EditSF_Sliding->text().isEmpty());
  QCoreApplication::processEvents();
  Picture(main, "caisson-stability.png");
  // Editing the period (not only the design height) hides the results.
  form->EditTs->setText("11");
  EXPECT_TRUE(form->GroupBoxOutput->isHidden());
  form->EditTs->setText("10");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  const QString p1 = form->Editp1->text();
  const std::string file = (shell.dir / "caisson.txt").string();
  // Format 1 is the text form. For the caisson it carries the results too, as the checks after the
  // reopen show; the cylinder's text form reopens without them.
  ASSERT_TRUE(form->SaveProject(file, 1));
  auto* back = Reopen<TFormCaissonStability>(main, file);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->GroupBoxOutput->isHidden());
  EXPECT_EQ(back->Editp1->text(), p1);
  EXPECT_EQ(back->SeriesFH->dataCount(), 100);
  EXPECT_FALSE(back->SeriesMHMU->visible());
  EXPECT_EQ(back->EditBm->text(), "10");
}

TEST(StructureComponents, CoreScalingWritesItsDefaultsAndFindsTheModelGrain) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* form = Open<TFormCoreScaling>(main, TComponentKind::CoreScaling, "Core Scaling");
  ASSERT_NE(form, nullptr);
  {
    // Opening the window is enough to write the defaults; no calculation has run yet. The block
    // ends the settings object's life before the test goes on.
    auto settings = OpenProgramSettings();
    EXPECT_EQ(settings->value("CoreScaling/ny_P").toString(), "1E-6");
    EXPECT_EQ(settings->value("CoreScaling/rho_w_M").toString(), "1000");
  }
  const char* values[] = {"15", "4",   "10",  "0.3", "0.4",  "1000", "1.1",
                          "80", "1.5", "1.5", "1",   "1000", "1.1"};
  const auto inputs = form->Inputs();
  for (std::size_t i = 0; i < inputs.size(); ++i) Type(inputs[i], values[i]);
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_FALSE(form->GroupBoxOutput->isHidden())
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  // These inputs give a core length scale of 1, so the model grain must match the 0.3 typed in.
  // Both tolerances are 1 percent: 0.003 of 0.3 and 0.01 of 1.
  EXPECT_NEAR(form->EditD50_M->text().toDouble(), 0.3, 0.003);
  EXPECT_NEAR(form->EditLengtScaleCore->text().toDouble(), 1.0, 0.01);
  EXPECT_EQ(form->Editp0max1->text(), form->Editp0max2->text());
  EXPECT_EQ(form->Labely2->text(), "y = 4 m");
  QCoreApplication::processEvents();
  Picture(main, "core-scaling.png");
  form->EditPorosity->setText("0.45");
  // As in the armour test, setText alone must hide the results; 0.4 is then restored and
  // calculated again before the save.
  EXPECT_TRUE(form->GroupBoxOutput->isHidden());
  form->EditPorosity->setText("0.4");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  const std::string file = (shell.dir / "core.MGP").string();
  ASSERT_TRUE(form->SaveProject(file, 0));
  auto* back = Reopen<TFormCoreScaling>(main, file);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->EditD50_M->text(), form->EditD50_M->text());
  // A core narrower than its slopes need is refused with a message.
  Type(back->EditCoreWidtAtBottom, "20");
  QTest::mouseClick(back->ButtonStartCalc, Qt::LeftButton);
  EXPECT_TRUE(back->GroupBoxOutput->isHidden());
  EXPECT_TRUE(shell.prompt.Saw("core width"));
  // The options dialog: Defaults then Cancel leaves the defaults.
  back->Options.ny_P = 2e-6;
  // The option was moved off its default before the dialog opens, so Defaults has something to
  // restore. The call returns with the dialog still open, which lets the test click its buttons.
  // Cancel afterwards must not bring back 2e-6.
  back->ButtonAdvancedOptionsClick();
  ASSERT_NE(back->MoreOptions, nullptr);
  QTest::mouseClick(back->MoreOptions->ButtonDefault, Qt::LeftButton);
  QTest::mouseClick(back->MoreOptions->ButtonCancel, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(back->Options.ny_P, 1e-6);
}

// Waits (bounded) for the cylinder's run to end.
::testing::AssertionResult WaitForRun(TFormCylinder* form) {
  return marelog::testing::QtWaitUntil([&] { return !form->Running(); },
                                       "the cylinder's run to end");
}

// A small case for quick runs: 10 samples per second for 60 seconds gives 600 samples, the number
// the checks on series and export rely on. Change one of the two and those counts change with it.
void ShortRegularCase(TFormCylinder* form) {
  Type(form->EditDiameter, "1");
  Type(form->EditSampleFreq, "10");
  Type(form->EditSampleDuration, "60");
  Type(form->EditWaterDepthRegular, "10");
  Type(form->EditWavePeriodRegular, "6");
  Type(form->EditWaveHeightRegular, "2");
}

TEST(StructureComponents, CylinderRunsStopsSavesAndReopens) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1400, 950);
  main.show();
  auto* form = Open<TFormCylinder>(main, TComponentKind::Cylinder, "Cylinder");
  ASSERT_NE(form, nullptr);
  form->WorkerThreads = 2;
  {
    auto settings = OpenProgramSettings();
    EXPECT_EQ(settings->value("Cylinder/NodzSteps").toString(), "250");
    EXPECT_EQ(settings->value("Cylinder/DirNo").toString(), "90");
  }
  // Slamming with irregular waves is refused before a run.
  form->ComboBoxRegularOrIrregular->setCurrentIndex(1);
  form->ComboBoxRegularOrIrregularChange();
  form->CheckBoxSlamming->setChecked(true);
  Type(form->EditDiameter, "1");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  EXPECT_TRUE(shell.prompt.Saw("slamming is only possible to include for regular waves"));
  EXPECT_FALSE(form->Running());
  // Undoes the refused combination before the real run. With regular waves the choice between long
  // and short crested has to be disabled.
  form->CheckBoxSlamming->setChecked(false);
  form->ComboBoxRegularOrIrregular->setCurrentIndex(0);
  form->ComboBoxRegularOrIrregularChange();
  EXPECT_FALSE(form->ComboBoxLongOrShortCrested->isEnabled());

  ShortRegularCase(form);
  // Index 2 is the stream function theory, the same one that the failure test below drives beyond
  // convergence.
  form->ComboBoxRegularTheory->setCurrentIndex(2);
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  // The click returns while the calculation is still running, so no output may be read before this
  // wait ends.
  ASSERT_TRUE(WaitForRun(form));
  ASSERT_FALSE(form->GroupBoxOutput->isHidden())
      << (shell.prompt.Messages.empty() ? "" : shell.prompt.Messages.back());
  EXPECT_TRUE(form->LabelStatusBar1->text().startsWith("Calculation Finished in "));
  EXPECT_EQ(form->ListViewOutput->topLevelItemCount(), 3);
  EXPECT_EQ(form->ListViewOutput->topLevelItem(1)->text(0), "Force");
  EXPECT_EQ(form->OutputValues.ForcePerUnitLength.size(), 600u);
  // The angle is held in radians: pi / 2 is 90 degrees.
  EXPECT_EQ(form->InputValues.AngleInterval, std::numbers::pi / 2);
  form->PageControlOutput->setCurrentIndex(1);
  QCoreApplication::processEvents();
  Picture(main, "cylinder.png");
#ifdef MARELOG_TEST_ARTEFACT_DIR
  EXPECT_TRUE(form->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/cylinder-window.png"));
#endif
  // The read-out over the time series chart; outside it, the time of the largest force.
  auto* title = form->Chart2->findChild<QCPTextElement*>();
  ASSERT_NE(title, nullptr);
  // With true the distribution follows the given time; with false that time is ignored and the
  // moment of the largest force is shown.
  form->ShowForceDistribution(3.0, true);
  EXPECT_EQ(title->text(), "Force Distribution (t = 3 s)");
  form->ShowForceDistribution(3.0, false);
  // FmaxIndex counts samples, and at 10 samples per second dividing by 10.0 gives seconds: index
  // 45 would read "t = 4.5 s".
  EXPECT_EQ(
      title->text().toStdString(),
      "Force Distribution (t = " + FloatToStrGeneral(form->OutputValues.FmaxIndex / 10.0) + " s)");
  // The exports: one line per sample (eta, F, M), one per point of the distribution shown.
  const std::string series = (shell.dir / "series.txt").string();
  form->ExportTimeSeries(series);
  const std::string seriesText = ReadFileBytes(series);
  EXPECT_EQ(std::count(seriesText.begin(), seriesText.end(), '\n'), 600);
  const std::string distribution = (shell.dir / "distribution.txt").string();
  form->ExportForceDistribution(distribution);
  const std::string distributionText = ReadFileBytes(distribution);
  // The default of 250 steps over the height has 251 end points, hence 251 lines.
  EXPECT_EQ(std::count(distributionText.begin(), distributionText.end(), '\n'), 251);

  const std::string file = (shell.dir / "cylinder.MGP").string();
  ASSERT_TRUE(form->SaveProject(file, 0));
  auto* back = Reopen<TFormCylinder>(main, file);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->GroupBoxOutput->isHidden());
  EXPECT_EQ(back->ListViewOutput->topLevelItemCount(), 3);
  EXPECT_EQ(back->ListViewOutput->topLevelItem(0)->text(2),
            form->ListViewOutput->topLevelItem(0)->text(2));
  // Exact equality is meant: the binary form has to return the stored number without rounding.
  EXPECT_EQ(back->OutputValues.OverallForce, form->OutputValues.OverallForce);
  EXPECT_EQ(back->InputValues.Density, 1020);
  EXPECT_EQ(back->InputValues.StreamFunctionTheoryOrder, 20);
  EXPECT_EQ(back->InputValues.DirNo, 90);
  EXPECT_EQ(back->InputValues.Stoke1OrderProfilesType, 1);
  // Here a difference of a few units in the last place is allowed, unlike for the force above.
  EXPECT_DOUBLE_EQ(back->InputValues.AngleInterval, std::numbers::pi / 2);
  // The text form reopens without results.
  const std::string text = (shell.dir / "cylinder.txt").string();
  ASSERT_TRUE(form->SaveProject(text, 1));
  auto* plain = Reopen<TFormCylinder>(main, text);
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->GroupBoxOutput->isHidden());
  EXPECT_EQ(plain->EditWaveHeightRegular->text(), "2");

  // "Defaults" that change an option hide the results, as Apply does.
  form->Options.No_dz_Steps = 40;
  // The step count was changed to 40 before the dialog opens, so Defaults makes a real change. The
  // results of the earlier run are what it has to hide.
  form->ButtonAdvancedOptionsClick();
  ASSERT_NE(form->MoreOptions, nullptr);
  QTest::mouseClick(form->MoreOptions->ButtonDefault, Qt::LeftButton);
  EXPECT_EQ(form->Options.No_dz_Steps, 250);
  EXPECT_TRUE(form->GroupBoxOutput->isHidden());
  // 10 intervals are refused, 11 accepted.
  form->MoreOptions->EditNodz->setText("10");
  // DialogValues tells by its return value whether the dialog's texts are accepted. The struct
  // just receives the values and is not looked at.
  TCylinderOptions o;
  EXPECT_FALSE(form->MoreOptions->DialogValues(o));
  form->MoreOptions->EditNodz->setText("11");
  EXPECT_TRUE(form->MoreOptions->DialogValues(o));
  form->MoreOptions->EditShortCrestedAngleInterval->setText("90.5");
  // The step count stays at the accepted 11 during the angle checks, so a refusal can come only
  // from the angle: 90.5 and 0 are refused, 90 passes.
  EXPECT_FALSE(form->MoreOptions->DialogValues(o));
  form->MoreOptions->EditShortCrestedAngleInterval->setText("0");
  EXPECT_FALSE(form->MoreOptions->DialogValues(o));
  form->MoreOptions->EditShortCrestedAngleInterval->setText("90");
  EXPECT_TRUE(form->MoreOptions->DialogValues(o));
  // Both fields now hold accepted values, and Apply has to carry the 11 into the window's options.
  QTest::mouseClick(form->MoreOptions->ButtonApply, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(form->Options.No_dz_Steps, 11);

  // A long run stopped at once shows "Aborted" and no results.
  Type(form->EditSampleDuration, "100000");
  // 100000 seconds at 10 samples per second make a million samples, enough for the run to be still
  // going when the cancel button is clicked.
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_TRUE(form->Running());
  QTest::mouseClick(form->ButtonCancelGeneration, Qt::LeftButton);
  // Cancelling is a request; the status text and the start button are checked after the run has
  // really ended.
  ASSERT_TRUE(WaitForRun(form));
  EXPECT_EQ(form->LabelStatusBar1->text(), "Aborted");
  EXPECT_TRUE(form->GroupBoxOutput->isHidden());
  EXPECT_TRUE(form->ButtonStartCalc->isEnabled());
}

// The close question after a save: nothing to save until a new run, also of unchanged inputs
// (irregular waves take new phases at every run).
TEST(StructureComponents, CylinderAsksToSaveAfterEveryNewRun) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  auto* form = Open<TFormCylinder>(main, TComponentKind::Cylinder, "Cylinder");
  ASSERT_NE(form, nullptr);
  // Kept as the base type, since the questions about unsaved changes are asked of the component
  // and not of the form.
  TComponentWindow* component = main.ComponentWindows().back();
  form->WorkerThreads = 2;
  ShortRegularCase(form);
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_TRUE(WaitForRun(form));
  ASSERT_FALSE(form->GroupBoxOutput->isHidden());
  EXPECT_TRUE(component->HasUnsavedChanges());
  component->SaveProject((shell.dir / "cylinder.MGP").string(), 0);
  // The component's SaveProject just passes the save on to the window, so the project must be
  // marked as saved in a step of its own.
  component->MarkProjectSaved();
  EXPECT_FALSE(component->HasUnsavedChanges());
  // No input is touched between the two runs, so the run alone has to make the project count as
  // changed.
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_TRUE(WaitForRun(form));
  EXPECT_TRUE(component->HasUnsavedChanges());
}

TEST(StructureComponents, CylinderFailureIsShownAsFailed) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.show();
  auto* form = Open<TFormCylinder>(main, TComponentKind::Cylinder, "Cylinder");
  ASSERT_NE(form, nullptr);
  ShortRegularCase(form);
  // A wave far beyond breaking: the stream function solution does not converge.
  Type(form->EditWaveHeightRegular, "9");
  // A height of 9 in a depth of 10 is a ratio of 0.9; the same theory handles the ratio of 0.2 in
  // the run test above.
  form->ComboBoxRegularTheory->setCurrentIndex(2);
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_TRUE(WaitForRun(form));
  EXPECT_TRUE(form->GroupBoxOutput->isHidden());
  EXPECT_TRUE(shell.prompt.Saw("The following errors occurred during calculation:"));
  // The status line must not claim success when the run ended with errors.
  EXPECT_FALSE(form->LabelStatusBar1->text().startsWith("Calculation Finished"));
}

}  // namespace

namespace {

// Looks for NAN or INF anywhere in the text and in either case, so "-inf" is found too. The search
// covers nested and hidden edits, so a bad value in a hidden result group also counts.
bool ShowsNotANumber(QWidget* form) {
  for (QLineEdit* e : form->findChildren<QLineEdit*>()) {
    const QString t = e->text();
    if (t.contains("NAN", Qt::CaseInsensitive) || t.contains("INF", Qt::CaseInsensitive))
      return true;
  }
  return false;
}

// The reported non-physical cases through the windows: refused with a message naming the input,
// no result shown, no NAN or INF in any edit.
TEST(StructureComponents, NonPhysicalInputsAreRefusedInTheWindows) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* armour =
      Open<TFormArmourStability>(main, TComponentKind::ArmourStability, "Armour Stability");
  ASSERT_NE(armour, nullptr);
  armour->ComboBoxDesignFormula->setCurrentIndex(0);
  armour->ComboBoxDesignFormulaChange();
  Type(armour->EditHs, "2");
  Type(armour->EditFrontSlope, "2");
  Type(armour->EditKD, "4");
  // Equal densities make delta 0, which the formula would divide by; 900 makes it negative, 900 /
  // 1025 - 1 = -0.12. Both have to be stopped before the calculation.
  for (const char* rhoS : {"1025", "900"}) {
    Type(armour->EditWaterDensity, "1025");
    Type(armour->EditDensity, rhoS);
    QTest::mouseClick(armour->ButtonStartCalc, Qt::LeftButton);
    EXPECT_TRUE(armour->GroupBoxOutput->isHidden()) << rhoS;
    EXPECT_TRUE(shell.prompt.Saw("armour density \u03c1s must be greater than the water density"));
    EXPECT_FALSE(ShowsNotANumber(armour));
    EXPECT_TRUE(armour->ButtonStartCalc->isEnabled());
  }
  // The water density stays at 1025 from the loop, so delta is 2650 / 1025 - 1 = 1.5854. The
  // output shows three significant digits, which turns 17957 into 18000.
  Type(armour->EditDensity, "2650");
  Type(armour->EditHs, "6");
  QTest::mouseClick(armour->ButtonStartCalc, Qt::LeftButton);
  ASSERT_FALSE(armour->GroupBoxOutput->isHidden());
  // W50 = 2650 (6 / (1.5854 * 2))^3 = 17957 kg, in plain digits (not 1.8E4).
  EXPECT_EQ(armour->EditW50Output->text(), "18000");

  auto* caisson =
      Open<TFormCaissonStability>(main, TComponentKind::CaissonStability, "Caisson Stability");
  ASSERT_NE(caisson, nullptr);
  // The front wall 2 m high under a freeboard of 4 m.
  const char* values[] = {"6", "10", "0",  "12",     "13",  "8", "1025",
                          "4", "2",  "18", "400000", "0.6", "10"};
  // The values are those of the caisson test above except for the ninth, the front wall height,
  // which is 2 instead of 14.
  const auto inputs = caisson->Inputs();
  for (std::size_t i = 0; i < inputs.size(); ++i) Type(inputs[i], values[i]);
  QTest::mouseClick(caisson->ButtonStartCalc, Qt::LeftButton);
  EXPECT_TRUE(caisson->GroupBoxOutput->isHidden());
  EXPECT_TRUE(shell.prompt.Saw("front wall height hw must be greater than the freeboard hc"));
  // Besides the message, the refusal puts the focus on the field that has to be corrected.
  EXPECT_TRUE(caisson->Edithw->hasFocus());
  // Correcting this one field restores the valid case, so the same window must now give results.
  Type(caisson->Edithw, "14");
  QTest::mouseClick(caisson->ButtonStartCalc, Qt::LeftButton);
  ASSERT_FALSE(caisson->GroupBoxOutput->isHidden());
  EXPECT_FALSE(caisson->Editp1->text().contains('E'));  // pressures in plain digits
  EXPECT_FALSE(ShowsNotANumber(caisson));
  QCoreApplication::processEvents();
  Picture(main, "caisson-legend.png");
}

}  // namespace
