#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPrinter>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

std::vector<std::string> Captions(QMenu* m) {
  std::vector<std::string> out;
  for (QAction* a : m->actions())
    if (!a->isSeparator()) out.push_back(a->text().toStdString());
  return out;
}

QAction* Item(QMenu* m, const char* caption) {
  for (QAction* a : m->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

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

TEST(WaveAnalysis3DChartCommands, OpenGLIsOfferedForTheSurfaceOnly) {
  TRecordingPrompt prompt;
  TFormWaveAnalysis3D w;
  w.ComboBoxBDMGraphType->setCurrentIndex(0);
  w.ComboBoxGraphTypeChange(true);
  w.ComboBoxBDMLevel->setCurrentIndex(0);
  w.ComboBoxLevelChange(true);
  EXPECT_TRUE(w.CheckBoxBDMOpenGL->isEnabled());
  w.CheckBoxBDMOpenGL->setChecked(true);
  w.CheckBoxOpenGLClick(true);
  w.ComboBoxBDMLevel->setCurrentIndex(1);  // Rose
  w.ComboBoxLevelChange(true);
  EXPECT_FALSE(w.CheckBoxBDMOpenGL->isChecked());
  EXPECT_FALSE(w.CheckBoxBDMOpenGL->isEnabled());
  EXPECT_FALSE(w.ChartBDM->openGl());
  w.ComboBoxBDMLevel->setCurrentIndex(0);
  w.ComboBoxLevelChange(true);
  EXPECT_TRUE(w.CheckBoxBDMOpenGL->isEnabled());
  EXPECT_FALSE(w.CheckBoxBDMOpenGL->isChecked());
}

}  // namespace
