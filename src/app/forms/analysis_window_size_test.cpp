// The analysis windows (time series, reflection, 3D and filtering) as a new user meets them in the
// main window at its default size: opened from the side bar and from a saved project, every input's
// caption and edit lies inside the visible part of the window and no caption is cut. Each case
// writes a picture of the window into the build folder (window_<kind>_<how>.png) for a look by eye.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSettings>
#include <QSplitter>
#include <cstdio>
#include <string>

#include "analysis/shared/open_in.h"
#include "app/forms/directional_component.h"
#include "app/forms/filtering_component.h"
#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "app/forms/reflection_component.h"
#include "app/forms/shell_test_support.h"
#include "app/forms/timeseries_component.h"
#include "app/main_window_settings.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/comma_locale.h"
#include "testing/test_support.h"
#include "ui/forms/analysis_window.h"

namespace {

using marelog::testing::TempDir;

struct TShell {
  TempDir dir;
  TRecordingPrompt prompt{TPromptAnswer::Cancel};
  TKeptOpenInHooks hooks;  // registering the windows sets their hooks
  TShell() {
    SetProgramSettingsFile(QString::fromStdString((dir / "Marelog3.conf").string()));
    DataFileHost().OpenSettings = [] { return OpenProgramSettings(); };
    RegisterTimeSeriesComponent();
    RegisterReflectionComponent();
    RegisterDirectionalComponent();
    RegisterFilteringComponent();
  }
  ~TShell() {
    for (TComponentKind k : {TComponentKind::TimeSeriesAnalysis, TComponentKind::ReflectionAnalysis,
                             TComponentKind::WaveAnalysis3D, TComponentKind::Filtering})
      RegisterComponentFactory(k, {});
    OpenInFilteringHook() = {};
    DataFileHost() = TDataFileHost();
    SetProgramSettingsFile({});
  }
};

// A small text data file of Columns columns.
std::string WriteData(const TempDir& dir, const std::string& name, int columns) {
  const std::string path = (dir / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
  for (int j = 0; j < 64; ++j) {
    for (int c = 0; c < columns; ++c) std::fprintf(f, c ? "\t%.4f" : "%.4f", 0.01 * (j % 9 + c));
    std::fprintf(f, "\r\n");
  }
  std::fclose(f);
  return path;
}

std::string KindName(TComponentKind kind) {
  switch (kind) {
    case TComponentKind::TimeSeriesAnalysis:
      return "timeseries";
    case TComponentKind::ReflectionAnalysis:
      return "reflection";
    case TComponentKind::Filtering:
      return "filtering";
    default:
      return "3d";
  }
}

TAnalysisWindow* FormOf(TComponentWindow* w) {
  return w ? w->findChild<TAnalysisWindow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// The window's output boxes shown as after a run (the reflection sketch gives way to them).
std::vector<QGroupBox*> ShowOutputs(TComponentWindow* w) {
  std::vector<QGroupBox*> boxes;
  for (QGroupBox* box : FormOf(w)->findChildren<QGroupBox*>())
    if (box->title().startsWith("Output")) {
      box->show();
      boxes.push_back(box);
    }
  if (QWidget* sketch = FormOf(w)->findChild<QWidget*>("ChartInput")) sketch->hide();
  return boxes;
}

void Settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Every visible row of the input form: its caption and edit lie inside the part of the MDI
// area that shows the window, and the caption gets the width its text needs.
void ExpectInputsVisible(TFormMain& main, TComponentWindow* w, const std::string& what) {
  TAnalysisWindow* form = FormOf(w);
  ASSERT_NE(form, nullptr) << what;
  QWidget* viewport = main.MdiArea->viewport();
  const QRect area = viewport->rect();
  const QRect scrolled(form->ScrollBox1->viewport()->mapTo(viewport, QPoint(0, 0)),
                       form->ScrollBox1->viewport()->size());
  int rows = 0;
  for (int r = 0; r < form->InputRows->rowCount(); ++r) {
    QLayoutItem* labelItem = form->InputRows->itemAt(r, QFormLayout::LabelRole);
    QLayoutItem* fieldItem = form->InputRows->itemAt(r, QFormLayout::FieldRole);
    auto* label = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
    QWidget* field = fieldItem ? fieldItem->widget() : nullptr;
    if (!label || !field || !label->isVisible() || !field->isVisible()) continue;
    QLineEdit* edit = field->findChild<QLineEdit*>();
    if (!edit) continue;
    ++rows;
    const std::string name = what + " " + label->text().toStdString();
    const QRect l(label->mapTo(viewport, QPoint(0, 0)), label->size());
    const QRect e(edit->mapTo(viewport, QPoint(0, 0)), edit->size());
    EXPECT_TRUE(area.contains(l)) << name;
    EXPECT_TRUE(area.contains(e)) << name;
    // Shown without scrolling the input box: the window opens with every input in view.
    EXPECT_TRUE(scrolled.contains(l)) << name;
    EXPECT_TRUE(scrolled.contains(e)) << name;
    EXPECT_GE(label->width(), label->sizeHint().width()) << name << ": caption cut";
    EXPECT_GE(edit->width(), form->ScaleDimension(60)) << name << ": edit too narrow";
  }
  EXPECT_GT(rows, 4) << what;
  // The window itself stands inside the area and is not below its layout's minimum.
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_TRUE(area.contains(sub->geometry()))
      << what << " frame " << sub->x() << "," << sub->y() << " " << sub->width() << "x"
      << sub->height() << " in " << area.width() << "x" << area.height();
  EXPECT_GE(w->width(), w->layout()->totalMinimumSize().width()) << what;
  EXPECT_GE(w->height(), w->layout()->totalMinimumSize().height()) << what;
}

// Both output boxes of a window whose results are shown get a usable height, and their titles
// fit.
void ExpectOutputsUsable(const std::vector<QGroupBox*>& boxes, const std::string& what) {
  for (QGroupBox* box : boxes) {
    ASSERT_TRUE(box->isVisible()) << what << " " << box->title().toStdString();
    EXPECT_GE(box->height(), 200) << what << " " << box->title().toStdString();
    EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(box->title()) + 10)
        << what << " " << box->title().toStdString();
  }
}

void Picture(TComponentWindow* w, const std::string& name) {
  const QString file = QDir::current().absoluteFilePath(QString::fromStdString(name + ".png"));
  EXPECT_TRUE(w->parentWidget()->grab().save(file)) << file.toStdString();
}

TComponentWindow* OpenFromSideBar(TFormMain& main, TComponentKind kind) {
  QAction* action = main.NewCalcActions[static_cast<std::size_t>(kind)];
  action->trigger();
  Settle();
  return main.ComponentWindows().empty() ? nullptr : main.ComponentWindows().back();
}

void CloseAll(TFormMain& main) {
  for (TComponentWindow* w : main.ComponentWindows()) {
    w->CloseWithoutSave = true;
    w->parentWidget()->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Settle();
}

class AnalysisWindowSize : public ::testing::TestWithParam<TComponentKind> {};

TEST_P(AnalysisWindowSize, OpensWithEveryInputInViewFromTheSideBarAndFromAProject) {
  const TComponentKind kind = GetParam();
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  const TMainWindowSettings defaults;
  main.resize(defaults.FormWidth, defaults.FormHeight);
  main.show();
  Settle();

  TComponentWindow* w = OpenFromSideBar(main, kind);
  ASSERT_NE(w, nullptr);
  ExpectInputsVisible(main, w, KindName(kind) + " new");
  Picture(w, "window_" + KindName(kind) + "_new");

  // Two files, then the window as a project with results shown, opened again.
  const std::string a = WriteData(shell.dir, "a.dat", 4), b = WriteData(shell.dir, "b.dat", 4);
  w->TakeQueuedDataFiles({a, b});
  Settle();
  ShowOutputs(w);
  Settle();
  ExpectInputsVisible(main, w, KindName(kind) + " two files");
  const std::string project = (shell.dir / ("p_" + KindName(kind) + ".mrl")).string();
  w->SaveProject(project, 0);
  CloseAll(main);

  bool error = true;
  main.OpenProject(project, error);
  ASSERT_FALSE(error);
  Settle();
  ASSERT_FALSE(main.ComponentWindows().empty());
  TComponentWindow* reopened = main.ComponentWindows().back();
  // Show the outputs as a project with results does.
  const std::vector<QGroupBox*> outputs = ShowOutputs(reopened);
  // Two output boxes (frequency and time domain, or spectra and tables); Filtering has one plot.
  ASSERT_EQ(outputs.size(), kind == TComponentKind::Filtering ? 1u : 2u);
  Settle();
  ExpectInputsVisible(main, reopened, KindName(kind) + " reopened");
  ExpectOutputsUsable(outputs, KindName(kind) + " reopened");
  Picture(reopened, "window_" + KindName(kind) + "_project");
  CloseAll(main);
}

INSTANTIATE_TEST_SUITE_P(AnalysisWindows, AnalysisWindowSize,
                         ::testing::Values(TComponentKind::TimeSeriesAnalysis,
                                           TComponentKind::ReflectionAnalysis,
                                           TComponentKind::WaveAnalysis3D,
                                           TComponentKind::Filtering));

// The size the user gave a window by its frame is the size the next window of its kind opens
// at (within the area); a kind the user never resized opens at its content's size.
TEST(AnalysisWindowSizeMemory, TheNextWindowOpensAtTheSizeTheUserGave) {
  TShell shell;
  TFormMain main(TMainWindowOptions{false});
  const TMainWindowSettings defaults;
  main.resize(defaults.FormWidth, defaults.FormHeight);
  main.show();
  Settle();
  TComponentWindow* first = OpenFromSideBar(main, TComponentKind::ReflectionAnalysis);
  ASSERT_NE(first, nullptr);
  const QSize opened = first->size();
  const QSize given = (opened - QSize(60, 50)).expandedTo(first->layout()->totalMinimumSize());
  TComponentWindow::RememberSize(TComponentKind::ReflectionAnalysis, given);
  TComponentWindow* second = OpenFromSideBar(main, TComponentKind::ReflectionAnalysis);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->size(), given);
  TComponentWindow* other = OpenFromSideBar(main, TComponentKind::TimeSeriesAnalysis);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(TComponentWindow::RememberedSize(TComponentKind::TimeSeriesAnalysis));
  CloseAll(main);
}

}  // namespace
