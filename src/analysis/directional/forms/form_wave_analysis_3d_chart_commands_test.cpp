#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPrinter>
#include <filesystem>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/menu_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"

namespace {

TEST(WaveAnalysis3DChartCommands, MenuCopyPrintAndProperties) {
  TRecordingPrompt prompt;
  marelog::testing::TempDir dir;
  TFormWaveAnalysis3D w;
  w.resize(900, 700);
  const std::vector<std::string> items = Captions(w.PopupMenuChartBDM);
  ASSERT_GE(items.size(), 5u);
  EXPECT_EQ(items.front(), "Copy to Clipboard");
  EXPECT_EQ(items[1], "Save As...");
  EXPECT_EQ(items[2], "Print");
  EXPECT_EQ(items.back(), "Properties");
  // Copy: the chart as an image.
  QApplication::clipboard()->clear();
  Item(w.PopupMenuChartBDM, "Copy to Clipboard")->trigger();
  EXPECT_FALSE(QApplication::clipboard()->image().isNull());
  // Print: to a PDF file in place of a printer.
  const QString pdf = QString::fromStdString((dir / "chart.pdf").string());
  w.ChoosePrinter = [&](QPrinter& p) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(pdf);
    return true;
  };
  Item(w.PopupMenuChartMLM, "Print")->trigger();
  QFile f(pdf);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.read(5).startsWith("%PDF"));
  EXPECT_TRUE(prompt.Messages.empty());
  // Properties: the chart editor on that chart.
  QString title;
  w.ExecDialog = [&](QDialog* d) { title = d->windowTitle(); };
  Item(w.PopupMenuChartBDM, "Properties")->trigger();
  EXPECT_EQ(title, "Editing Chart...");
}

// The chart menus in their order; the BDM export of the WAF file follows the reflection
// coefficient, the MLM one closes its list.
TEST(WaveAnalysis3DChartCommands, MenuOrder) {
  TRecordingPrompt prompt;
  TFormWaveAnalysis3D w;
  const std::vector<std::string> order = {"Copy to Clipboard",
                                          "Save As...",
                                          "Print",
                                          "Target Spectrum",
                                          "Add Standard Distribution",
                                          "Export Data for All Files",
                                          "Export Data for Selected File",
                                          "Properties"};
  EXPECT_EQ(Captions(w.PopupMenuChartBDM), order);
  EXPECT_EQ(Captions(w.PopupMenuChartMLM), order);
  const std::vector<std::string> bdm =
      Captions(Item(w.PopupMenuChartBDM, "Export Data for Selected File")->menu());
  ASSERT_EQ(bdm.size(), 18u);
  EXPECT_EQ(bdm[3], "Reflection Coefficient");
  EXPECT_EQ(bdm[4], "WAF file for Sorvex");
  EXPECT_EQ(bdm[5], "Incident Main Direction (Level 1)");
  const std::vector<std::string> mlm =
      Captions(Item(w.PopupMenuChartMLM, "Export Data for Selected File")->menu());
  ASSERT_EQ(mlm.size(), 8u);
  EXPECT_EQ(mlm.back(), "WAF file for Sorvex");
}

// Save As of a chart opens in the chart pictures' folder and offers PNG, BMP, JPEG, PDF and SVG; a
// name typed without extension is saved as PNG. Tables and curve exports open in the tables'
// folder and add ".txt".
TEST(WaveAnalysis3DChartCommands, SaveDialogsFoldersAndExtensions) {
  TRecordingPrompt prompt;
  marelog::testing::TempDir dir;
  TFormWaveAnalysis3D w;
  w.resize(900, 700);
  const std::string graphs = (dir / "graphs").string() + "/";
  const std::string tables = (dir / "tables").string() + "/";
  std::filesystem::create_directories(graphs);
  std::filesystem::create_directories(tables);
  w.DefaultGraphDir = graphs;
  w.DefaultTableDir = tables;
  std::string openedIn, offered, typed;
  w.ChooseSaveFile = [&](const QString&, const QString& filter) {
    openedIn = w.SaveDialogDir.empty() ? std::string(w.DefaultTableDir) : w.SaveDialogDir;
    offered = filter.toStdString();
    return typed;
  };
  typed = graphs + "rose";
  Item(w.PopupMenuChartBDM, "Save As...")->trigger();
  EXPECT_EQ(openedIn, graphs);
  for (const char* ext : {"*.png", "*.bmp", "*.jpg", "*.pdf", "*.svg"})
    EXPECT_NE(offered.find(ext), std::string::npos) << ext;
  EXPECT_TRUE(std::filesystem::exists(graphs + "rose.png"));
  EXPECT_TRUE(prompt.Messages.empty());
  // The table, written to the name with ".txt".
  typed = tables + "table";
  w.ListViewBDM->SetColumns({"File name", "Comments"});
  w.ListViewBDM->AddRow({"a.dat", "ok"});
  QMenu* tableMenu = w.PopupMenuListViewBDM;
  Item(tableMenu, "Save As...")->trigger();
  EXPECT_EQ(openedIn, tables);
  EXPECT_TRUE(std::filesystem::exists(tables + "table.txt"));
  // A curve export of the shown file (none shown: an empty file) under the name with ".txt".
  typed = tables + "curve";
  QMenu* exports = Item(w.PopupMenuChartBDM, "Export Data for Selected File")->menu();
  Item(exports, "Reflection Coefficient")->trigger();
  EXPECT_EQ(openedIn, tables);
  EXPECT_TRUE(std::filesystem::exists(tables + "curve.txt"));
  // A name with its own extension keeps it.
  typed = tables + "curve.dat";
  Item(exports, "Reflection Coefficient")->trigger();
  EXPECT_TRUE(std::filesystem::exists(tables + "curve.dat"));
  EXPECT_FALSE(std::filesystem::exists(tables + "curve.dat.txt"));
}

// There is no hardware view: the surface is drawn in software everywhere, so "Open GL" is
// disabled on every view, says why, and a box checked anyhow is undone.
TEST(WaveAnalysis3DChartCommands, OpenGLIsNotOfferedWithoutAHardwareView) {
  TRecordingPrompt prompt;
  TFormWaveAnalysis3D w;
  EXPECT_TRUE(w.CheckBoxBDMOpenGL->toolTip().contains("software"));
  for (int level : {0, 1, 2}) {
    w.ComboBoxBDMGraphType->setCurrentIndex(0);
    w.ComboBoxGraphTypeChange(true);
    w.ComboBoxBDMLevel->setCurrentIndex(level);
    w.ComboBoxLevelChange(true);
    EXPECT_FALSE(w.CheckBoxBDMOpenGL->isEnabled()) << level;
    EXPECT_FALSE(w.CheckBoxMLMOpenGL->isEnabled()) << level;
  }
  w.CheckBoxBDMOpenGL->setChecked(true);
  w.CheckBoxOpenGLClick(true);
  EXPECT_FALSE(w.CheckBoxBDMOpenGL->isChecked());
  EXPECT_FALSE(w.ChartBDM->openGl());
}

}  // namespace
