// The picture and export commands of the two result charts, the wave height distribution axes
// and the joint distribution grid of the Reflection Analysis window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QTest>
#include <cmath>
#include <fstream>
#include <sstream>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "analysis/reflection/forms/reflection_window_test_support.h"
#include "datafiles/forms/save_file_dialog.h"
#include "presentation/edit_rules.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/menu_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::TempDir;

std::string FileStart(const std::filesystem::path& p, std::size_t n) {
  std::ifstream in(p, std::ios::binary);
  std::string s(n, '\0');
  in.read(s.data(), static_cast<std::streamsize>(n));
  s.resize(static_cast<std::size_t>(in.gcount()));
  return s;
}

std::vector<std::string> Lines(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

// The texts of the count boxes on the chart, in the order they were drawn (by period bin, then
// by height bin).
std::vector<std::string> BoxTexts(TMarelogChart* c) {
  std::vector<std::string> out;
  for (int k = 0; k < c->SeriesCount(); ++k)
    if (c->Series(k)->Kind() == TSeriesKind::Shape) out.push_back(c->Series(k)->ShapeText());
  return out;
}

// One irregular file with three incident waves (period, height, crest time, wave number, trough,
// crest), ascending by height; mean height 0.5 m.
struct ReflectionChartCommandsTest : ::testing::Test {
  TRecordingPrompt Prompt;
  TempDir Dir;
  TFormReflectionMain W;
  void SetUp() override {
    W.resize(1200, 800);
    ShowOneIrregularFile(W,
                         {{1.0, 0.25, 1.0, 1, -0.125, 0.125},
                          {1.5, 0.5, 3.0, 2, -0.25, 0.25},
                          {1.8, 0.75, 5.0, 3, -0.375, 0.375}},
                         0.5, 0.625);
  }
  void ShowGraphType(int Type) {
    W.ComboBoxTimeDomainGraphType->setCurrentIndex(Type);
    W.ComboBoxTimeDomainGraphTypeChange();
  }
  // The save dialog hands back this name as typed, under filter entry Index.
  void Choose(const std::filesystem::path& Name, std::size_t Index) {
    W.ChooseSaveFile = [Name, Index](const TSaveFileRequest&) {
      return TSaveFileChoice{Name.string(), Index};
    };
  }
};

TEST_F(ReflectionChartCommandsTest, BothChartsPrintThroughThePrinterOrReportTheFailure) {
  W.ComboBoxTimeDomainSelectDataFileChange();
  for (QMenu* m : {W.PopupMenuChartFreqDomain, W.PopupMenuChartTimeDomain}) {
    const std::vector<std::string> items = Captions(m);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[0], "Copy to Clipboard");
    EXPECT_EQ(items[1], "Save As...");
    EXPECT_EQ(items[2], "Print");
  }
  const struct {
    QMenu* menu;
    const char* file;
  } charts[] = {{W.PopupMenuChartFreqDomain, "freq.pdf"}, {W.PopupMenuChartTimeDomain, "time.pdf"}};
  for (const auto& c : charts) {
    const QString pdf = QString::fromStdString((Dir / c.file).string());
    W.ChoosePrinter = [&](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdf);
      return true;
    };
    Item(c.menu, "Print")->trigger();
    EXPECT_EQ(FileStart(Dir / c.file, 5), "%PDF-") << c.file;
  }
  EXPECT_TRUE(Prompt.Messages.empty());
  // Cancelled: nothing is printed and nothing said.
  W.ChoosePrinter = [](QPrinter&) { return false; };
  Item(W.PopupMenuChartTimeDomain, "Print")->trigger();
  EXPECT_TRUE(Prompt.Messages.empty());
  // A printer that cannot be drawn on.
  W.ChoosePrinter = [&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString((Dir / "no-such-folder" / "x.pdf").string()));
    return true;
  };
  Item(W.PopupMenuChartFreqDomain, "Print")->trigger();
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_EQ(Prompt.Messages[0], "The chart could not be printed");
  EXPECT_EQ(Prompt.Kinds[0], TPromptKind::Error);
}

// Three waves: exceedance 75, 50 and 25 %; the axis from 100 / 4.5 % to 90 %, the squared
// heights (H/Hm)^2 up to 1.5^2 = 2.25 (above the Rayleigh curve's -4/pi ln 0.25 = 1.77), the
// bottom axis to 1.1 times that.
TEST_F(ReflectionChartCommandsTest, WaveHeightDistributionAxesSurviveEveryRedraw) {
  auto expectAxes = [&](const char* when) {
    const QCPRange left = W.ChartTimeDomain->LeftAxis()->range();
    EXPECT_NEAR(left.lower, 100.0 / 4.5, 1e-9) << when;
    EXPECT_DOUBLE_EQ(left.upper, 90.0) << when;
    const QCPRange bottom = W.ChartTimeDomain->BottomAxis()->range();
    EXPECT_DOUBLE_EQ(bottom.lower, 0.0) << when;
    EXPECT_NEAR(bottom.upper, 1.1 * 2.25, 1e-9) << when;
  };
  W.ComboBoxTimeDomainGraphType->setCurrentIndex(1);
  W.ComboBoxTimeDomainSelectDataFileChange();
  const TChartSeries* measured = W.ChartTimeDomain->Series(5);
  ASSERT_EQ(measured->Count(), 3u);
  EXPECT_EQ(measured->YValues(), (TDynamicVector{75.0, 50.0, 25.0}));
  expectAxes("file drawn");
  // Time series first, then the distribution again: the time axis gives way.
  ShowGraphType(0);
  ShowGraphType(1);
  expectAxes("graph type changed");
  W.ComboBoxXAxisTimeDomainChange();
  expectAxes("x-axis form changed");
}

TEST_F(ReflectionChartCommandsTest, IncrementEditsFollowAutomaticAlsoAfterAProjectIsOpened) {
  ASSERT_TRUE(W.CheckBoxTimeDomainAutomaticGridSize->isChecked());
  EXPECT_FALSE(W.EditTimeDomainPeriodInc->isEnabled());
  EXPECT_FALSE(W.EditTimeDomainHeightInc->isEnabled());
  QTest::mouseClick(W.CheckBoxTimeDomainAutomaticGridSize, Qt::LeftButton);
  EXPECT_TRUE(W.EditTimeDomainPeriodInc->isEnabled());
  EXPECT_TRUE(W.EditTimeDomainHeightInc->isEnabled());
  // A project with each state of the box.
  for (bool automatic : {true, false, true}) {
    TReflectionProject P = W.MakeProject();
    P.Display.TimeShown = true;
    P.Display.TimeGraphType = 2;
    P.Display.AutomaticGridSize = automatic;
    P.Display.PeriodInc = "1";
    P.Display.HeightInc = "0.5";
    W.ApplyProject(P);
    EXPECT_EQ(W.CheckBoxTimeDomainAutomaticGridSize->isChecked(), automatic);
    EXPECT_EQ(W.EditTimeDomainPeriodInc->isEnabled(), !automatic) << automatic;
    EXPECT_EQ(W.EditTimeDomainHeightInc->isEnabled(), !automatic) << automatic;
  }
}

TEST_F(ReflectionChartCommandsTest, IncrementEditsTakeOnlyNumbersGreaterThanZero) {
  W.CheckBoxTimeDomainAutomaticGridSize->setChecked(false);
  W.GroupBoxOutputTimeDomainAnalysis->show();
  W.PageControl2->setCurrentIndex(0);
  ShowGraphType(2);
  W.show();
  W.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&W));
  const struct {
    const char* text;
    const char* message;  // "" accepted
    const char* shown;
  } cases[] = {{"0", "Must be greater than 0", "0"},
               {"-0.5", "Must be greater than 0", "-0.5"},
               {"wide", kNotValidFloat, "wide"},
               {"0,25", "", "0.25"},
               {"2", "", "2"}};
  for (QLineEdit* e : {W.EditTimeDomainPeriodInc, W.EditTimeDomainHeightInc}) {
    for (const auto& c : cases) {
      Prompt.Messages.clear();
      e->setFocus();
      e->clear();
      QTest::keyClicks(e, c.text);
      W.ButtonStartCalc->setFocus();  // leaving the edit runs its check
      EXPECT_EQ(e->text().toStdString(), c.shown);
      if (*c.message) {
        ASSERT_EQ(Prompt.Messages.size(), 1u) << c.text;
        EXPECT_EQ(Prompt.Messages[0], c.message);
        EXPECT_EQ(QApplication::focusWidget(), e) << c.text;
      } else {
        EXPECT_TRUE(Prompt.Messages.empty()) << c.text;
        EXPECT_NE(QApplication::focusWidget(), e) << c.text;
      }
    }
    e->setText("1");
  }
}

// Periods 1.0, 1.5, 1.8 s and heights 0.25, 0.5, 0.75 m in boxes of 1 s by 0.5 m: period bins 0,
// 1, 2 by height bins 0, 1, 2; the first wave in (1, 0), the others both in (1, 1).
TEST_F(ReflectionChartCommandsTest, UpdateDiagramRedrawsTheBoxesAndKeepsTheAddedCurves) {
  W.ComboBoxTimeDomainSelectDataFileChange();
  ShowGraphType(2);
  TChartSeries* curve = W.ChartTimeDomain->Series(7);  // a curve of the distribution dialog
  curve->SetData({0.5, 1.0, 2.0}, {80.0, 40.0, 5.0});
  const std::size_t totalPoints = W.ChartTimeDomain->Series(0)->Count();
  ASSERT_GT(totalPoints, 0u);
  QTest::mouseClick(W.CheckBoxTimeDomainAutomaticGridSize, Qt::LeftButton);
  ASSERT_FALSE(W.CheckBoxTimeDomainAutomaticGridSize->isChecked());
  W.EditTimeDomainPeriodInc->setText("1");
  W.EditTimeDomainHeightInc->setText("0.5");
  W.Buttonredraw->click();
  EXPECT_EQ(BoxTexts(W.ChartTimeDomain),
            (std::vector<std::string>{"", "", "", "1", "2", "", "", "", ""}));
  EXPECT_EQ(curve->Count(), 3u);
  EXPECT_EQ(W.ChartTimeDomain->Series(0)->Count(), totalPoints);
  EXPECT_TRUE(Prompt.Messages.empty());
  // Automatic: boxes of the increments it chose, shown in the edits; every wave counted once.
  QTest::mouseClick(W.CheckBoxTimeDomainAutomaticGridSize, Qt::LeftButton);
  W.Buttonredraw->click();
  double bx = 0.0, by = 0.0;
  ASSERT_TRUE(TryEntryToFloat(W.EditTimeDomainPeriodInc->text().toStdString(), bx));
  ASSERT_TRUE(TryEntryToFloat(W.EditTimeDomainHeightInc->text().toStdString(), by));
  ASSERT_GT(bx, 0.0);
  ASSERT_GT(by, 0.0);
  const std::vector<std::string> texts = BoxTexts(W.ChartTimeDomain);
  const double nx = std::ceil(1.8 / bx) + 1, ny = std::ceil(0.75 / by) + 1;
  EXPECT_EQ(static_cast<double>(texts.size()), nx * ny);
  int counted = 0;
  for (const std::string& t : texts) counted += t.empty() ? 0 : std::stoi(t);
  EXPECT_EQ(counted, 3);
  EXPECT_EQ(curve->Count(), 3u);
  // An empty increment is refused before anything is drawn.
  QTest::mouseClick(W.CheckBoxTimeDomainAutomaticGridSize, Qt::LeftButton);
  W.EditTimeDomainHeightInc->setText("");
  W.Buttonredraw->click();
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_EQ(Prompt.Messages[0], kNotValidFloat);
  EXPECT_EQ(BoxTexts(W.ChartTimeDomain), texts);
  // Increments that give too many boxes: the message and no boxes.
  Prompt.Messages.clear();
  W.EditTimeDomainPeriodInc->setText("0.000001");
  W.EditTimeDomainHeightInc->setText("0.000001");
  W.Buttonredraw->click();
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_TRUE(BoxTexts(W.ChartTimeDomain).empty());
}

TEST(ReflectionSaveDialog, DefaultExtensionOfTheChosenFilterAndOfNamesWithoutOne) {
  const char* table = "Text Document|*.txt|All Files|*.*";
  const struct {
    const char* filter;
    std::size_t index;
    const char* ext;
  } filters[] = {{table, 0, "txt"},
                 {table, 1, ""},
                 {table, 2, ""},
                 {"PNG *.png|*.png|Bitmap *.bmp|*.bmp|JPEG *.jpg|*.jpg", 2, "jpg"},
                 {"PDF|*.PDF|All Files|*.*", 0, "PDF"},
                 {"Data|*.dat;*.txt", 0, "dat"},
                 {"Any|*", 0, ""},
                 {"", 0, ""}};
  for (const auto& f : filters)
    EXPECT_EQ(FilterExtension(f.filter, f.index), f.ext) << f.filter << " " << f.index;
  const struct {
    const char* name;
    const char* result;
  } names[] = {{"/data/out", "/data/out.txt"},
               {"/data/out.dat", "/data/out.dat"},
               {"/data.v2/out", "/data.v2/out.txt"},
               {"", ""}};
  for (const auto& n : names) EXPECT_EQ(NameWithDefaultExtension(n.name, "txt"), n.result);
  EXPECT_EQ(NameWithDefaultExtension("/data/out", ""), "/data/out");
}

TEST_F(ReflectionChartCommandsTest, NamesWithoutExtensionGetTxtOrThePictureFiltersExtension) {
  W.ComboBoxTimeDomainSelectDataFileChange();
  // Text files: "txt" whichever filter was chosen.
  Choose(Dir / "waves", 1);
  W.ExportIndividualWavesClick();
  const std::vector<std::string> waves = Lines(Dir / "waves.txt");
  ASSERT_EQ(waves.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    std::istringstream row(waves[k]);
    double period = 0.0, height = 0.0;
    row >> period >> height;
    EXPECT_DOUBLE_EQ(period, (TDynamicVector{1.0, 1.5, 1.8})[k]);
    EXPECT_DOUBLE_EQ(height, 0.25 * static_cast<double>(k + 1));
  }
  Choose(Dir / "total", 0);
  W.ExportTimeSeriesClick(0);
  EXPECT_EQ(Lines(Dir / "total.txt").size(), W.ChartTimeDomain->Series(0)->Count());
  Choose(Dir / "table", 0);
  W.SaveTableAsClick(false);
  EXPECT_TRUE(std::filesystem::exists(Dir / "table.txt"));
  Choose(Dir / "kept.dat", 0);
  W.ExportTimeSeriesClick(1);
  EXPECT_TRUE(std::filesystem::exists(Dir / "kept.dat"));
  EXPECT_FALSE(std::filesystem::exists(Dir / "kept.dat.txt"));
  // Pictures: the extension of the chosen filter; a name with its own extension keeps it.
  const struct {
    const char* name;
    std::size_t filter;
    const char* file;
    std::string start;
  } pictures[] = {{"a", 0, "a.png", "\x89PNG"},
                  {"b", 1, "b.bmp", "BM"},
                  {"c", 2, "c.jpg", "\xFF\xD8"},
                  {"d", 3, "d.pdf", "%PDF"},
                  {"e.png", 1, "e.png", "\x89PNG"}};
  for (const auto& p : pictures) {
    Choose(Dir / p.name, p.filter);
    W.SaveChartAsClick(false);
    EXPECT_EQ(FileStart(Dir / p.file, p.start.size()), p.start) << p.file;
  }
  EXPECT_FALSE(std::filesystem::exists(Dir / "e.png.bmp"));
  EXPECT_TRUE(Prompt.Messages.empty()) << Prompt.Messages.front();
  // Cancelled: nothing written, the folders stay.
  const std::string folder = W.DefaultGraphDir;
  Choose("", 0);
  W.SaveChartAsClick(true);
  EXPECT_EQ(W.DefaultGraphDir, folder);
}

}  // namespace
