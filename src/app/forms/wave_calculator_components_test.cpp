/*
 * Drives the wave calculator windows through the real main window: an action opens a window, text
 * goes into its edits, a calculation runs, and the shown texts, tables and curves are checked.
 * Most tests then save the project, open it in a second window and compare that with the first
 * one, which stays open. TShell holds the process-wide state they depend on (settings file, hooks,
 * component factories, gravity), so it has to be built before the main window and outlive it. Open
 * and SaveAndReopen may return null, so callers assert the pointer before using it. The final test
 * builds a window inside a plain host widget instead, to measure its natural size.
 */
#include "app/forms/wave_calculator_components.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <fstream>

#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/shell_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/test_support.h"
#include "tools/forms/form_spm_hindcast.h"
#include "tools/forms/form_spreading_converter.h"
#include "tools/forms/form_standard_spectra.h"
#include "tools/forms/form_wave_length.h"
#include "tools/forms/form_wave_transformation.h"
#include "types/main_settings.h"
#include "types/number_text.h"
#include "ui/forms/sort_list_view.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;
using marelog::testing::WriteFileBytes;

// Sets up and undoes the global state of one test. Tests declare it first, so that C++ destroys it
// last, after the main window and its components, which may still use the settings and hooks while
// they go.
struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TShell() {
    // The settings live in the test's own temporary folder. Each test thus starts from empty
    // settings, sees the built-in defaults, and leaves the user's real settings alone.
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterWaveCalculatorComponents();
    // Expected figures further down depend on this exact value. The deep water wavelength for a
    // period of 8 s, for example, is 9.816 * 64 / (2 pi) = 99.98 m, which makes the surf
    // similarity come out as a round 5.
    GravityAcc = 9.816;
  }
  ~TShell() {
    // An empty factory takes the place of each registered one, so a later test in the same process
    // does not inherit these windows. A kind newly registered for these tests needs adding to this
    // list too.
    for (auto k : {TComponentKind::WaveKinematics, TComponentKind::StandardSpectra,
                   TComponentKind::SpreadingConverter, TComponentKind::SurfSimilarity,
                   TComponentKind::Shoaling, TComponentKind::WaveHeightDistribution,
                   TComponentKind::SPMHindcast})
      RegisterComponentFactory(k, {});
    CalculatorServices() = TCalculatorServices();
    DataFileHost() = TDataFileHost();
    // The path is cleared here, in the destructor body, because the members are destroyed after
    // it: the temporary folder goes only once the settings no longer point into it.
    SetProgramSettingsFile({});
  }
};

// Enters a value as a user would. QLineEdit::setText does not emit editingFinished, so the signal
// is raised by hand; without it the checks and linked fields that hang on a finished edit would
// not run.
void Type(QLineEdit* e, const char* text) {
  e->setFocus();
  e->setText(text);
  emit e->editingFinished();
}

// Every shown input and button lies inside the visible MDI area.
void ExpectInputsInside(QWidget* form, QWidget* area) {
  // The rectangle is in the area's own coordinates, starting at 0,0, and the widgets below are
  // mapped into the same system.
  const QRect visible(QPoint(0, 0), area->size());
  for (QWidget* w : form->findChildren<QWidget*>()) {
    // isVisible is also false for a widget whose parent is hidden, so inputs on hidden group boxes
    // are passed over. Labels and containers are not checked.
    if (!w->isVisible() || !(qobject_cast<QLineEdit*>(w) || qobject_cast<QPushButton*>(w)))
      continue;
    // Direct children of the output box are exempt. Just the immediate parent is looked at, so an
    // edit nested deeper inside that box would still be checked.
    if (w->parentWidget() && w->parentWidget()->objectName() == "GroupBoxOutput") continue;
    // QWidget::mapTo requires the area to be an ancestor of the widget, so the form passed in must
    // already sit inside that area.
    const QRect r(w->mapTo(area, QPoint(0, 0)), w->size());
    EXPECT_TRUE(visible.contains(r))
        << w->objectName().toStdString() << " at " << r.x() << "," << r.y() << " " << r.width()
        << "x" << r.height() << " in " << area->width() << "x" << area->height();
  }
}

// Opens a calculator window through its action and returns the form inside it. The result is null
// if the form has another type than asked for. The checks use EXPECT because gtest's ASSERT macros
// work only in functions returning void; stopping the test is left to the caller.
template <typename Form>
Form* Open(TFormMain& main, TComponentKind kind, const char* caption) {
  // The actions are indexed by the numeric value of the component kind, so the order of the enum
  // and of this array must agree.
  QAction* action = main.NewCalcActions[static_cast<std::size_t>(kind)];
  EXPECT_TRUE(action->isEnabled());
  action->trigger();
  // Pending layout and show events have to run before the geometry is measured below; otherwise
  // the inputs could still be at their positions from before the layout.
  QCoreApplication::processEvents();
  // The window just opened is taken to be the last in the list.
  auto* component = dynamic_cast<TWaveCalculatorComponent*>(main.ComponentWindows().back());
  EXPECT_NE(component, nullptr);
  EXPECT_EQ(component->windowTitle().toStdString(), caption);
  ExpectInputsInside(component, main.findChild<QMdiArea*>()->viewport());
  return dynamic_cast<Form*>(component->Form);
}

// Saves the form's project under the given name in the test folder and opens it through the main
// window. The first window stays open, so the caller can compare both forms. The form's parent
// must be its component, which is what gives access to SaveProject.
template <typename Form>
Form* SaveAndReopen(TFormMain& main, TShell& shell, Form* form, const char* name) {
  auto* component = dynamic_cast<TWaveCalculatorComponent*>(form->parentWidget());
  const std::string project = (shell.dir / name).string();
  component->SaveProject(project, 0);
  bool error = false;
  main.OpenProject(project, error);
  EXPECT_FALSE(error);
  QCoreApplication::processEvents();
  auto* reopened = dynamic_cast<TWaveCalculatorComponent*>(main.ComponentWindows().back());
  EXPECT_NE(reopened, nullptr);
  // If the project were loaded back into the same window, every later comparison would hold a form
  // against itself and prove nothing.
  EXPECT_NE(reopened, component);
  return reopened ? dynamic_cast<Form*>(reopened->Form) : nullptr;
}

// Keeps a picture when the build names an artefact folder. Otherwise it does nothing, and the
// casts to void just keep the unused parameters from raising warnings.
void Screenshot(TFormMain& main, const char* name) {
#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  QCoreApplication::processEvents();
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/" + name));
#else
  (void)main;
  (void)name;
#endif
}

TEST(WaveCalculatorComponents, WaveKinematicsCalculatesAnimatesSavesAndReopens) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* form =
      Open<TFormWaveLength>(main, TComponentKind::WaveKinematics, "Wave Kinematics - Noname");
  ASSERT_NE(form, nullptr);
  // The options come from the empty settings with their defaults, which are written back.
  EXPECT_EQ(form->Solution.Options.Density, 1020);
  EXPECT_EQ(form->Solution.Options.StreamFunctionTheoryOrder, 10);
  {
    auto settings = OpenProgramSettings();
    EXPECT_EQ(settings->value("WaveLength/1OrderProfiles").toString(), "3");
  }
  // With the inputs still empty the calculation must refuse with a message. The handler is called
  // directly here, while later calculations click the button and so cover its connection as well.
  form->ButtonWaveLengthClick();
  EXPECT_TRUE(shell.prompt.Saw("One or more of the inputs are not valid"));
  Type(form->EditWaterDepth, "5");
  Type(form->EditWavePeriod, "12");
  Type(form->EditWaveHeight, "1");
  QTest::mouseClick(form->ButtonWaveLength, Qt::LeftButton);
  ASSERT_TRUE(form->GroupBoxOutput->isVisible());
  ASSERT_EQ(form->ListViewWaveLength->topLevelItemCount(), 13);
  EXPECT_EQ(form->ListViewWaveLength->topLevelItem(0)->text(0), "Wavelength (L) [m]");
  // The axis ends at four times 2 pi plus a quarter of it: 25.13 + 1.57 = 26.70.
  EXPECT_NEAR(form->Chart1->xAxis->range().upper, 4 * 2 * M_PI + M_PI / 2, 1e-12);
  EXPECT_TRUE(form->ButtonWaveLength->isEnabled());
  EXPECT_EQ(form->MainMenuStartCalculation->shortcut(), QKeySequence("F5"));
  // A point that cannot be read out is reported in the table row itself, not by a prompt.
  form->ReadOutAt(0.0, 5.0);
  EXPECT_EQ(form->ListViewWaveLength->topLevelItem(7)->text(1), "Out of Range");
  Screenshot(main, "wave-kinematics.png");

  // The animation runs on a clock; speed 1000 % moves ten times faster.
  double now = 0;
  // The form reads time through this replaceable function, so the test moves the clock by hand
  // instead of sleeping. The lambda refers to the local variable, and each assignment to it takes
  // effect at the next tick.
  form->AnimationClock.Now = [&] { return now; };
  QTest::mouseClick(form->ButtonAnimate, Qt::LeftButton);
  ASSERT_TRUE(form->Animating());
  EXPECT_TRUE(form->TrackBarAnimationSpeed->isVisible());
  now = 3.0;
  form->Timer1Timer();
  EXPECT_NEAR(form->InstantTime, 3.0, 1e-12);
  // The new speed must count only from here on. The next 0.5 s add 0.5 * 10 = 5 to the 3 already
  // reached, giving 8; applying the speed to the whole time since the start would give 35 instead.
  form->TrackBarAnimationSpeed->setValue(1000);
  now = 3.5;
  form->Timer1Timer();
  EXPECT_NEAR(form->InstantTime, 8.0, 1e-9);  // 3 + 5
  Screenshot(main, "wave-kinematics-animating.png");

  // Saved while animating, the project reopens animating; the stream function export writes.
  auto* reopened = SaveAndReopen(main, shell, form, "kinematics.MGP");
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(reopened->Animating());
  // isVisibleTo asks whether the box would show if the form did. That keeps the check independent
  // of whether the window itself is on screen at this moment.
  EXPECT_TRUE(reopened->GroupBoxOutput->isVisibleTo(reopened));
  EXPECT_EQ(reopened->ListViewWaveLength->topLevelItem(0)->text(2),
            form->ListViewWaveLength->topLevelItem(0)->text(2));
  // The solution object must be back as well, not merely the table texts, because the animation
  // and the export work from a solution.
  EXPECT_NE(reopened->Solution.CnoidalWaveObj, nullptr);
  const std::string exported = (shell.dir / "stream.txt").string();
  // Replacing the chooser keeps a modal file dialog from opening and blocking the test.
  reopened->ChooseSaveFile = [&](const TSaveFileRequest&) { return exported; };
  reopened->ButtonExportStreamFunctionDataClick();
  EXPECT_TRUE(std::ifstream(exported).good());
  QTest::mouseClick(reopened->ButtonAnimate, Qt::LeftButton);
  EXPECT_FALSE(reopened->Animating());
  // Stopping the animation also takes the time back to zero, so the next start begins from the
  // initial picture.
  EXPECT_EQ(reopened->InstantTime, 0);

  // Editing U hides the results; so does a changed option in the dialog.
  Type(form->EditStreamFunctionTheoryUQ, "0.5");
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  EXPECT_FALSE(form->Animating());
  QTest::mouseClick(form->ButtonWaveLength, Qt::LeftButton);
  ASSERT_TRUE(form->GroupBoxOutput->isVisibleTo(form));
  // Takes the place of the modal loop: it fills in the dialog and applies it at once. The
  // static_cast is valid because the options command below is what runs this hook, with the
  // options dialog as its argument.
  form->ExecDialog = [](QDialog* d) {
    auto* o = static_cast<TFormMoreOptionsWaveLength*>(d);
    o->EditDensity->setText("1025");
    o->ButtonApplyClick();
  };
  form->AdvancedOptions1Click();
  EXPECT_EQ(form->Solution.Options.Density, 1025);
  EXPECT_FALSE(form->GroupBoxOutput->isVisibleTo(form));
  // Without a stream function solution nothing is exported.
  form->SetChecked(kStreamFunction, false);
  const std::string none = (shell.dir / "none.txt").string();
  // The chooser would offer a valid name if it were asked. That the file does not exist therefore
  // shows that the lack of a solution stopped the export, not a cancelled choice.
  form->ChooseSaveFile = [&](const TSaveFileRequest&) { return none; };
  form->ButtonExportStreamFunctionDataClick();
  EXPECT_TRUE(shell.prompt.Saw("No stream function solution to export"));
  EXPECT_FALSE(std::ifstream(none).good());
}

// Follows the list of calculated spectra: the fields linked by wind speed, adding and removing
// rows, a refused input, and the state after reopening. Table rows and chart series must stay
// equal in number throughout.
TEST(WaveCalculatorComponents, StandardSpectraAddsRemovesSavesAndReopens) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* form = Open<TFormStandardSpectra>(main, TComponentKind::StandardSpectra,
                                          "Standard Spectra - Noname");
  ASSERT_NE(form, nullptr);
  // Wind linkage of the Pierson-Moskowitz types.
  form->ComboBoxSpecType->setCurrentIndex(1);
  Type(form->EditU, "10");
  // Moving the focus on leaves the edited field, as tabbing out of it would, before the linked
  // fields are read.
  form->EditWaterDepth->setFocus();
  EXPECT_EQ(form->EditHm0->text(), "2.132");
  EXPECT_EQ(form->EditTp->text(), "7.297");
  // This type works the other way round: the peak period is typed, and wind speed and wave height
  // follow. Its Hm0 of 2.131 differs in the last digit from the 2.132 above, so the two
  // expectations are not interchangeable.
  form->ComboBoxSpecType->setCurrentIndex(2);
  Type(form->EditTp, "7.297");
  form->EditWaterDepth->setFocus();
  EXPECT_EQ(form->EditU->text(), "10.000");
  EXPECT_EQ(form->EditHm0->text(), "2.131");
  Type(form->EditWaterDepth, "20");
  // Each click appends one spectrum, so three periods give three rows and three series.
  for (const char* tp : {"6", "8", "10"}) {
    Type(form->EditTp, tp);
    QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  }
  ASSERT_EQ(form->ListViewOutput->topLevelItemCount(), 3);
  ASSERT_EQ(form->SeriesCount(), 3);
  EXPECT_TRUE(form->GroupBoxOutput->isVisible());
  Screenshot(main, "standard-spectra.png");
  // Removing spectrum 2 of 3 renumbers; the next one is number 3.
  form->ListViewOutput->topLevelItem(1)->setSelected(true);
  form->ButtonRemoveSelectedClick();
  ASSERT_EQ(form->ListViewOutput->topLevelItemCount(), 2);
  EXPECT_EQ(form->ListViewOutput->topLevelItem(0)->text(0), "1");
  EXPECT_EQ(form->ListViewOutput->topLevelItem(1)->text(0), "2");
  // SeriesTitle counts from zero, so index 1 is the second remaining series. It was number 3
  // before the removal and must now agree with the renumbered table.
  EXPECT_EQ(form->SeriesTitle(1), "No. 2");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  EXPECT_EQ(form->ListViewOutput->topLevelItem(2)->text(0), "3");
  // An empty cut-off with its box checked is refused at the edit.
  form->EditCutOffLowBound->setText("");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  // The count is still 3, so the refused calculation added no row, and the focus goes back to the
  // field that needs correcting.
  EXPECT_EQ(form->ListViewOutput->topLevelItemCount(), 3);
  EXPECT_TRUE(form->EditCutOffLowBound->hasFocus());
  form->EditCutOffLowBound->setText("0.3333");

  auto* reopened = SaveAndReopen(main, shell, form, "spectra.MGP");
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->ListViewOutput->topLevelItemCount(), 3);
  EXPECT_EQ(reopened->SeriesCount(), 3);
  // The running number is part of the restored state; without it the next spectrum added after
  // reopening would repeat a number.
  EXPECT_EQ(reopened->SpecNo, 3);
  EXPECT_TRUE(reopened->ButtonRemoveAll->isEnabled());
  EXPECT_EQ(reopened->ListViewOutput->topLevelItem(1)->text(4),
            form->ListViewOutput->topLevelItem(1)->text(4));
  reopened->ButtonRemoveAllClick();
  EXPECT_FALSE(reopened->GroupBoxOutput->isVisibleTo(reopened));
  EXPECT_FALSE(reopened->ButtonRemoveAll->isEnabled());
}

TEST(WaveCalculatorComponents, SpreadingConverterCalculatesSavesAndReopens) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* form = Open<TFormSpreadingConverter>(main, TComponentKind::SpreadingConverter,
                                             "Spreading Converter - Noname");
  ASSERT_NE(form, nullptr);
  form->ButtonStartCalcClick();
  EXPECT_TRUE(shell.prompt.Saw("Input value is not given"));
  // Chooses which parameter the input value stands for. The value 10 typed next is converted to
  // all the others, three of which are checked below.
  form->SetGiven(1);
  Type(form->EditInputValue, "10");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_TRUE(form->GroupBoxOutput->isVisible());
  EXPECT_EQ(form->EditOutputSpredingAngle->text(), "25.00");
  EXPECT_EQ(form->EditOutputS1->text(), "2.10");
  EXPECT_EQ(form->EditOutputA->text(), "5.83");
  Screenshot(main, "spreading-converter.png");
  auto* reopened = SaveAndReopen(main, shell, form, "spreading.MGP");
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->Given(), 1);
  EXPECT_EQ(reopened->EditOutputA->text(), "5.83");
  EXPECT_TRUE(reopened->GroupBoxOutput->isVisibleTo(reopened));
  // The curve points are compared exactly. Equal texts alone would not show this, since they are
  // rounded to two decimals.
  EXPECT_EQ(reopened->State().Series[2].Points, form->State().Series[2].Points);
  // Another given parameter hides the output.
  reopened->SetGiven(0);
  EXPECT_FALSE(reopened->GroupBoxOutput->isVisibleTo(reopened));
}

// Checks deep water and finite depth by hand-computable numbers, then the reopened project, and
// finally a damaged project file.
TEST(WaveCalculatorComponents, SurfSimilarityCalculatesSavesAndReopens) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* form =
      Open<TFormSurfSimilarity>(main, TComponentKind::SurfSimilarity, "Surf Similarity - Noname");
  ASSERT_NE(form, nullptr);
  form->RadioButtonDeep->click();
  Type(form->EditWaveHeight, "1");
  Type(form->EditWavePeriod, "8");
  Type(form->EditSlope, "2");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_TRUE(form->GroupBoxOutput->isVisible());
  // With H = 1 and a deep water wavelength of 99.98 m, the slope 1/2 divided by sqrt(1 / 99.98)
  // gives 0.5 * 9.999, shown as 5.
  EXPECT_EQ(form->EditSurfSimilarity->text(), "5");
  form->RadioButtonNotDeep->click();
  EXPECT_FALSE(form->GroupBoxOutput->isVisible());
  Type(form->EditWaterDepth, "10");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  // At 10 m depth the wave of 8 s is about 70.9 m long instead of 99.98 m, so the result drops to
  // 0.5 * sqrt(70.9) = 4.21.
  EXPECT_EQ(form->EditSurfSimilarity->text(), "4.21");
  Screenshot(main, "surf-similarity.png");
  auto* reopened = SaveAndReopen(main, shell, form, "surf.MGP");
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->EditSurfSimilarity->text(), "4.21");
  EXPECT_TRUE(reopened->GroupBoxOutput->isVisibleTo(reopened));
  EXPECT_EQ(reopened->EditWaterDepth->text(), "10");
  // A project cut short: the format error, and the window it opened in closes unasked.
  const std::string bytes = ReadFileBytes(shell.dir / "surf.MGP");
  const std::string cut = (shell.dir / "cut.MGP").string();
  // Dropping the last three bytes leaves a file that starts correctly and ends too early, so the
  // error arises while reading is already under way.
  WriteFileBytes(cut, bytes.substr(0, bytes.size() - 3));
  const std::size_t before = main.ComponentWindows().size();
  bool error = false;
  main.OpenProject(cut, error);
  // The failed window closes through the event loop, not inside OpenProject, so several rounds are
  // run before the windows are counted.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(shell.prompt.Saw("Error in file format."));
  EXPECT_EQ(main.ComponentWindows().size(), before);
}

TEST(WaveCalculatorComponents, ShoalingCalculatesSavesAndReopens) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* form = Open<TFormShoaling>(main, TComponentKind::Shoaling, "Shoaling - Noname");
  ASSERT_NE(form, nullptr);
  Type(form->EWaveHeight1, "1.5");
  Type(form->EWavePeriod1, "8");
  Type(form->EWaterDepth1, "10");
  Type(form->EWaveAngle1, "20");
  Type(form->EWaterDepth2, "2");
  // The direction check refuses 90 degrees where it is typed.
  Type(form->EWaveAngle1, "90");
  EXPECT_TRUE(shell.prompt.Saw("Must be lower than 90"));
  // A valid angle is entered again, because the refused 90 must not be what the calculation starts
  // from.
  Type(form->EWaveAngle1, "20");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_TRUE(form->GroupBoxOutput->isVisible());
  // The breaking height is 0.78 times the second water depth: 0.78 * 2 = 1.56 m.
  EXPECT_EQ(form->LWaveBreaking->text(), "Depth limited waves (wave will break when H=1.56 m)");
  EXPECT_EQ(form->EditWaveAngle1->text(), "20");
  // Refraction turns the wave towards the normal of the contours in shallower water.
  EXPECT_LT(StrToFloat(form->EditWaveAngle2->text().toStdString()), 20);
  Screenshot(main, "shoaling.png");
  auto* reopened = SaveAndReopen(main, shell, form, "shoaling.MGP");
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(reopened->GroupBoxOutput->isVisibleTo(reopened));
  EXPECT_EQ(reopened->LWaveBreaking->text(), form->LWaveBreaking->text());
  EXPECT_EQ(reopened->EditWaveAngle2->text(), form->EditWaveAngle2->text());
  // The input keeps the text as typed, apart from the calculated angles in the output fields.
  EXPECT_EQ(reopened->EWaveAngle1->text(), "20");
}

// Adds one row for each of three distributions, with one refused attempt in between, and checks
// that rows, series, sorting and wave heights survive the project file.
TEST(WaveCalculatorComponents, WaveHeightDistributionAddsSavesAndReopens) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* form = Open<TFormWaveHeightDistribution>(main, TComponentKind::WaveHeightDistribution,
                                                 "Wave Height Distribution - Noname");
  ASSERT_NE(form, nullptr);
  Type(form->EditHm, "1");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  form->ComboBoxDistribution->setCurrentIndex(kGlukhovsky);
  Type(form->EditWaterDepth, "3");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  form->ComboBoxDistribution->setCurrentIndex(kBattjesGroenendijk);
  Type(form->EditHm0, "1.6");
  // A slope of zero must be refused with a message and without a new row, so the list still holds
  // the two earlier results.
  Type(form->EditSlope, "0");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  EXPECT_TRUE(shell.prompt.Saw("Slope cot(\u03b2) must be greater than 0"));
  EXPECT_EQ(form->ListViewOutput->topLevelItemCount(), 2);
  Type(form->EditSlope, "30");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_EQ(form->ListViewOutput->topLevelItemCount(), 3);
  EXPECT_EQ(form->ListViewOutput->topLevelItem(0)->text(3), "1.597");
  EXPECT_EQ(form->ListViewOutput->topLevelItem(1)->text(1), "Glukhovsky");
  EXPECT_EQ(form->SeriesCount(), 3);
  Screenshot(main, "wave-height-distribution.png");
  // Sorting before the save puts a sort column into the project, which the reopened list must show
  // again.
  form->ListViewOutput->ColumnClick(3);
  auto* reopened = SaveAndReopen(main, shell, form, "distribution.MGP");
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->ListViewOutput->topLevelItemCount(), 3);
  EXPECT_EQ(reopened->ListViewOutput->SortColumn, 3);
  EXPECT_EQ(reopened->SeriesCount(), 3);
  EXPECT_EQ(reopened->ArrayWaveHeight, form->ArrayWaveHeight);
  EXPECT_TRUE(reopened->ButtonRemoveSelected->isEnabled());
}

TEST(WaveCalculatorComponents, SPMHindcastCalculatesWithTheDurationDialogSavesAndReopens) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* form = Open<TFormSPMHindcast>(main, TComponentKind::SPMHindcast, "SPM Hindcast - Noname");
  ASSERT_NE(form, nullptr);
  // Fills in the duration dialog in place of its modal loop: a wind speed of 20 averaged over 60 s
  // is converted to an average over 3600 s. The result, 16.08, must then arrive in the wind field
  // of the form, so 20 / 16.08 = 1.244 is the ratio between the two averages.
  form->ExecDialog = [](TFormDurationConvertU* d) {
    d->EditGivenU->setText("20");
    d->EditGivenT->setText("60");
    d->EditWantedT->setText("3600");
    QTest::mouseClick(d->ButtonStartCalc, Qt::LeftButton);
#ifdef MARELOG_TEST_ARTEFACT_DIR
    d->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(d->grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/duration-convert.png"));
#endif
    QTest::mouseClick(d->Button1, Qt::LeftButton);
  };
  QTest::mouseClick(form->Button1, Qt::LeftButton);
  EXPECT_EQ(form->EWindVelocity->text(), "16.08");
  Type(form->EDuration, "6");
  Type(form->EFetch, "50");
  Type(form->EWaterDepth, "10");
  QTest::mouseClick(form->ButtonStartCalc, Qt::LeftButton);
  ASSERT_TRUE(form->GroupBoxOutput->isVisible());
  // The expected result comes from the calculation itself, in base units: 6 h are 21600 s and 50
  // km are 50000 m. The factor 1.1 and one of the two tens are not typed in this test, so they tie
  // it to the form's defaults.
  const THindcastResult r = HurdleStiveHindcast(16.08 * 1.1, 10, 21600, 50000, 10);
  EXPECT_EQ(form->EditFetchOrDurationLimited->text().toStdString(), r.LimitText);
  // Both sides are compared as text in the same three-digit format, which avoids a tolerance for
  // the rounding of the display.
  EXPECT_EQ(form->EditHm0->text().toStdString(), FloatToStrGeneral(r.Hm0, 3));
  Screenshot(main, "spm-hindcast.png");
  auto* reopened = SaveAndReopen(main, shell, form, "hindcast.MGP");
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(reopened->GroupBoxOutput->isVisibleTo(reopened));
  EXPECT_EQ(reopened->EditHm0->text(), form->EditHm0->text());
  // The duration dialog belongs to the project as well: its result and the fact that its output
  // was shown come back with the form.
  EXPECT_EQ(reopened->FormDurationConvertU->EditCalculatedU->text(), "16.08");
  EXPECT_TRUE(reopened->FormDurationConvertU->OutputShown());
}

}  // namespace

namespace {

// Choosing "SPM 1984" shows the wave type choice: the window grows, so every wind and area input
// keeps at least its own height and stays inside the work area.
TEST(WaveCalculatorComponents, SPMHindcastGrowsWhenTheWaveTypeShows) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1280, 900);
  main.show();
  auto* form = Open<TFormSPMHindcast>(main, TComponentKind::SPMHindcast, "SPM Hindcast - Noname");
  ASSERT_NE(form, nullptr);
  form->ComboBoxHindcastMethod->setCurrentIndex(0);
  QCoreApplication::processEvents();
  ASSERT_TRUE(form->RadioGroupWaveType->isVisible());
  // A layout that is too small squeezes its edits below their minimum hint instead of failing, so
  // the heights are checked one by one.
  for (QLineEdit* e : {form->EElevation, form->EWindVelocity, form->EDuration, form->EditRL,
                       form->EditRT, form->EFetch, form->EWaterDepth})
    EXPECT_GE(e->height(), e->minimumSizeHint().height()) << e->objectName().toStdString();
  // Open has checked the window at its first size; the grown window needs the same check again.
  ExpectInputsInside(form->parentWidget(), main.findChild<QMdiArea*>()->viewport());
  Screenshot(main, "spm-hindcast-spm1984.png");
}

}  // namespace

// At the size it opens at, the kinematics result table shows the column of every theory
// without scrolling sideways once a calculation filled it. (The window is laid out inside a
// host widget, so that no screen bounds its size.)
TEST(WaveCalculatorComponents, WaveKinematicsOpensWithEveryTheoryColumnInView) {
  TShell shell;
  QWidget host;
  host.resize(400, 300);
  auto* form = new TFormWaveLength;
  // The host is the parent and deletes the component when it goes out of scope, so nothing here is
  // freed by hand.
  auto* component = new TWaveCalculatorComponent(TComponentKind::WaveKinematics, form, {}, &host);
  // No main window is there to size the component, so the opening size is applied explicitly.
  component->resize(component->OpeningSize());
  host.show();
  component->show();
  QCoreApplication::processEvents();
  Type(form->EditWaterDepth, "5");
  Type(form->EditWavePeriod, "12");
  Type(form->EditWaveHeight, "1");
  form->ButtonWaveLengthClick();
  QCoreApplication::processEvents();
  ASSERT_TRUE(form->GroupBoxOutput->isVisible());
  TSortListView* table = form->ListViewWaveLength;
  ASSERT_EQ(table->columnCount(), 5);
  // The widths are summed after the calculation, since the filled cells are what the columns have
  // to fit. A scroll bar maximum of 0 confirms that there is nothing to scroll to.
  int columns = 0;
  for (int c = 0; c < table->columnCount(); ++c) columns += table->columnWidth(c);
  EXPECT_LE(columns, table->viewport()->width());
  EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
  // Lets the window close without a question about the unsaved calculation.
  component->CloseWithoutSave = true;
}
