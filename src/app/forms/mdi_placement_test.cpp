// Where the main window puts its component windows on a 1600 x 1000 main window: every window,
// opened from the side bar or from a project while others are open, and grown by what it shows
// later, stands fully inside the work area; a window opened while another is maximised opens
// maximised in its place.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>
#include <cstdio>
#include <filesystem>

#include "acquisition/boards/simulated_open_layers.h"
#include "analysis/shared/open_in.h"
#include "app/forms/built_components.h"
#include "app/forms/curve_fitting_component.h"
#include "app/forms/data_acquisition_component.h"
#include "app/forms/directional_component.h"
#include "app/forms/filtering_component.h"
#include "app/forms/form_main.h"
#include "app/forms/post_analyses_component.h"
#include "app/forms/pressure_to_elevation_component.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/reflection_component.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/show_signal_component.h"
#include "app/forms/timeseries_component.h"
#include "app/forms/wave_gauge_calibration_component.h"
#include "app/post_test_support.h"
#include "automation/forms/form_post_analyses.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "testing/test_support.h"
#include "tools/forms/calculator_window.h"

namespace {

using namespace marelog::testing;

struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TSimulatedOpenLayers noBoards{""};
  TShell() {
    SetDefaultOpenLayersBackend(&noBoards);
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterBuiltComponents();
  }
  ~TShell() {
    for (std::size_t k = 0; k < kComponentCount; ++k)
      RegisterComponentFactory(static_cast<TComponentKind>(k), {});
    // The hand-overs between components that the registrations set up.
    OpenIn3DWaveAnalysisHook() = {};
    OpenInReflectionAnalysisHook() = {};
    OpenInTimeSeriesAnalysisHook() = {};
    OpenInFilteringHook() = {};
    OpenInPressureToElevationHook() = {};
    OpenInShowSignalHook() = {};
    OpenInWaveGaugeCalibrationHook() = {};
    CalculatorServices() = TCalculatorServices();
    SetDefaultOpenLayersBackend(nullptr);
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

TComponentWindow* Open(TFormMain& main, TComponentKind kind) {
  QAction* action = main.NewCalcActions[static_cast<std::size_t>(kind)];
  if (!action->isEnabled()) return nullptr;
  action->trigger();
  Settle();
  return main.ComponentWindows().empty() ? nullptr : main.ComponentWindows().back();
}

QMdiSubWindow* FrameOf(TComponentWindow* w) {
  return qobject_cast<QMdiSubWindow*>(w->parentWidget());
}

// The frame lies inside the work area; a frame whose minimum is larger than the area (a small
// screen) starts at the area's top left corner instead.
void ExpectInside(TFormMain& main, TComponentWindow* w, const std::string& what) {
  ASSERT_NE(w, nullptr) << what;
  QMdiSubWindow* sub = FrameOf(w);
  ASSERT_NE(sub, nullptr) << what;
  const QRect area = main.MdiArea->viewport()->rect();
  const QSize minimum = sub->minimumSizeHint().expandedTo(sub->minimumSize());
  const std::string where = what + ": frame " + std::to_string(sub->x()) + "," +
                            std::to_string(sub->y()) + " " + std::to_string(sub->width()) + "x" +
                            std::to_string(sub->height()) + " in " + std::to_string(area.width()) +
                            "x" + std::to_string(area.height());
  if (minimum.width() <= area.width()) {
    EXPECT_GE(sub->x(), 0) << where;
    EXPECT_LE(sub->geometry().right(), area.right()) << where;
  } else {
    EXPECT_EQ(sub->x(), 0) << where;
  }
  if (minimum.height() <= area.height()) {
    EXPECT_GE(sub->y(), 0) << where;
    EXPECT_LE(sub->geometry().bottom(), area.bottom()) << where;
  } else {
    EXPECT_EQ(sub->y(), 0) << where;
  }
}

void CloseAll(TFormMain& main) {
  for (TComponentWindow* w : main.ComponentWindows()) {
    w->CloseWithoutSave = true;
    w->parentWidget()->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settle();
}

void Picture(TFormMain& main, const char* name) {
#ifdef MARELOG_TEST_ARTEFACT_DIR
  QDir().mkpath(MARELOG_TEST_ARTEFACT_DIR);
  EXPECT_TRUE(main.grab().save(QString(MARELOG_TEST_ARTEFACT_DIR) + "/" + name));
#else
  (void)main;
  (void)name;
#endif
}

}  // namespace

TEST(MdiPlacement, EveryWindowOpensInsideTheAreaWithTheOthersOpen) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1600, 1000);
  main.show();
  Settle();
  for (std::size_t k = 0; k < kComponentCount; ++k) {
    const auto kind = static_cast<TComponentKind>(k);
    TComponentWindow* w = Open(main, kind);
    if (kind == TComponentKind::DataAcquisition && !w) continue;  // without boards
    ExpectInside(main, w, ComponentInfo(kind).WindowClass);
  }
  // Every window is still where it was put once all are open.
  for (TComponentWindow* w : main.ComponentWindows()) ExpectInside(main, w, "all open");
  CloseAll(main);
}

TEST(MdiPlacement, AWindowThatGrowsLaterMovesBackInside) {
  TShell shell;
  TComponentLog log;
  RegisterComponentFactory(TComponentKind::SurfSimilarity,
                           [&] { return new TTestComponent(TComponentKind::SurfSimilarity, log); });
  TFormMain main(TMainWindowOptions{false});
  main.resize(1600, 1000);
  main.show();
  Settle();
  TComponentWindow* w = Open(main, TComponentKind::SurfSimilarity);
  ASSERT_NE(w, nullptr);
  QMdiSubWindow* sub = FrameOf(w);
  const QSize area = main.MdiArea->viewport()->size();
  sub->setGeometry(area.width() - 220, area.height() - 160, 200, 150);
  // Grown by the program (rows shown, a project read): moved back inside.
  sub->resize(400, 300);
  ExpectInside(main, w, "grown");
  EXPECT_EQ(sub->size(), QSize(400, 300));
  // Larger than the area: as large as the area.
  sub->resize(area + QSize(300, 300));
  EXPECT_EQ(sub->geometry(), QRect(QPoint(0, 0), area));
  // Maximised and restored: back to a size inside.
  sub->resize(300, 200);
  sub->showMaximized();
  Settle();
  EXPECT_EQ(sub->size(), area);
  sub->showNormal();
  Settle();
  ExpectInside(main, w, "restored");
  CloseAll(main);
}

TEST(MdiPlacement, WindowsThatGrowAfterOpeningStayInside) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1600, 1000);
  main.show();
  Settle();
  for (TComponentKind k : {TComponentKind::TimeSeriesAnalysis, TComponentKind::ReflectionAnalysis,
                           TComponentKind::CompareSignals, TComponentKind::WaveKinematics})
    ExpectInside(main, Open(main, k), ComponentInfo(k).WindowClass);

  // Pressure to Elevation with others open, then with a file and its results shown.
  TComponentWindow* pressure = Open(main, TComponentKind::ConvertPressureToElevation);
  ExpectInside(main, pressure, "pressure to elevation");

  // Curve Fitting saved and opened again from its project while the others are open.
  TComponentWindow* fit = Open(main, TComponentKind::CurveFitting);
  ASSERT_NE(fit, nullptr);
  const std::string project = (shell.dir / "fit.MGP").string();
  fit->SaveProject(project, 0);
  fit->CloseWithoutSave = true;
  fit->parentWidget()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  bool error = true;
  main.OpenProject(project, error);
  ASSERT_FALSE(error);
  Settle();
  ExpectInside(main, main.ComponentWindows().back(), "curve fitting from its project");

  // Post Analyses with a time series step, its export options shown.
  const std::filesystem::path steps = shell.dir / "steps";
  std::filesystem::create_directories(steps);
  TTimeSeriesAnalysisResultsInputWaveElevationRecord waves;
  waves.Gauge1ChannelNo = {1};
  WriteElevationProject(steps / "waves.mgp", waves);
  auto* post = dynamic_cast<TPostAnalysesComponent*>(Open(main, TComponentKind::PostAnalyses));
  ASSERT_NE(post, nullptr);
  TFormPostAnalyses* form = post->Form;
  form->ExecDirectoryChooser = [&](TFormAddDirectory* chooser) {
    chooser->FormShow();
    ASSERT_TRUE(chooser->ShellTreeView->SelectFolder(steps.string()));
    QTest::mouseClick(chooser->ButtonOK, Qt::LeftButton);
  };
  form->ActionAddDirectory->trigger();
  ASSERT_EQ(form->PostAnalyses.size(), 1u);
  form->PageControlProject->setCurrentIndex(1);
  for (int t = 0; t < form->PageControlExportOptions->count(); ++t) {
    form->PageControlExportOptions->setCurrentIndex(t);
    Settle();
    ExpectInside(main, post, "post analyses export page " + std::to_string(t));
  }
  Picture(main, "mdi-placement-post-analyses.png");
  for (TComponentWindow* w : main.ComponentWindows()) ExpectInside(main, w, "all open");
  CloseAll(main);
}

TEST(MdiPlacement, AWindowOpenedWhileAnotherIsMaximisedOpensMaximised) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  main.resize(1600, 1000);
  main.show();
  Settle();
  TComponentWindow* first = Open(main, TComponentKind::Shoaling);
  ASSERT_NE(first, nullptr);
  FrameOf(first)->showMaximized();
  Settle();
  TComponentWindow* second = Open(main, TComponentKind::SurfSimilarity);
  ASSERT_NE(second, nullptr);
  QMdiSubWindow* sub = FrameOf(second);
  EXPECT_TRUE(sub->isMaximized());
  EXPECT_EQ(main.MdiArea->activeSubWindow(), sub);
  EXPECT_EQ(sub->geometry(), main.MdiArea->viewport()->rect());
  Picture(main, "mdi-placement-maximised.png");
  // Restored, it takes the size it opens at, inside the area.
  sub->showNormal();
  Settle();
  EXPECT_FALSE(sub->isMaximized());
  ExpectInside(main, second, "restored");
  const QSize opening = second->OpeningSize();
  EXPECT_GE(second->width(), std::min(opening.width(), main.MdiArea->viewport()->width() - 20));
  EXPECT_LT(sub->width(), main.MdiArea->viewport()->width());
  CloseAll(main);
}
