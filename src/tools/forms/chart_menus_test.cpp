// The chart pop-up menus of the calculator windows: the shared chart commands with the
// windows' own exports, each command on the chart it was opened on.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <cstdlib>
#include <filesystem>

#include "testing/test_support.h"
#include "tools/forms/form_cylinder.h"
#include "tools/forms/form_wave_length.h"
#include "ui/charts/chart_popup.h"
#include "ui/charts/chart_properties_dialog.h"
#include "ui/forms/menu_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::TempDir;

// Stubs in the shared ChartMenuPrompts stand in for the dialogs, so no command waits for a user.
// They report through file and edited, which are set anew before the commands that use them.
TEST(CalculatorChartMenus, CylinderChartsCopySaveExportPrintAndEdit) {
  TRecordingPrompt prompt;
  TempDir dir;
  QString file;
  QCustomPlot* edited = nullptr;
  // The name is captured by reference and read at the call, so each chart can be saved under its
  // own name.
  ChartMenuPrompts().ChooseSaveFile = [&](QWidget*, const QString&, const QString&,
                                          const QString&) { return file; };
  ChartMenuPrompts().ExecDialog = [&](QDialog* d) {
    auto* p = qobject_cast<TFormChartProperties*>(d);
    // Stays null for a dialog of another type, so the comparison with the chart fails then.
    edited = p ? p->Chart() : nullptr;
  };
  {
    TFormCylinder w;
    w.resize(1100, 800);
    for (QCustomPlot* chart : {w.Chart1, w.Chart2, w.Chart3, w.Chart4}) {
      const std::string name = chart->objectName().toStdString();
      QMenu* menu = w.findChild<QMenu*>(chart->objectName() + "PopupMenu");
      ASSERT_NE(menu, nullptr) << name;
      EXPECT_EQ(Captions(menu), (std::vector<std::string>{"Copy to Clipboard", "Save As...",
                                                          "Print", "Export Data", "Properties"}))
          << name;
      // With the variable set, pictures of the menus are saved for viewing; the result of the test
      // does not depend on them.
      if (const char* look = std::getenv("MARELOG_LOOK_DIR"))
        menu->grab().save(QString(look) + "/menu-cylinder-" + chart->objectName() + ".png");
      EXPECT_EQ(Captions(Item(menu, "Export Data")->menu()),
                (std::vector<std::string>{"Time Series", "Force Distribution"}));
      // Without this, the image copied from the chart before would satisfy the check for this one.
      QApplication::clipboard()->clear();
      Item(menu, "Copy to Clipboard")->trigger();
      EXPECT_FALSE(QApplication::clipboard()->image().isNull()) << name;
      file = QString::fromStdString((dir / (name + ".svg")).string());
      Item(menu, "Save As...")->trigger();
      EXPECT_TRUE(std::filesystem::exists(dir / (name + ".svg"))) << name;
      edited = nullptr;
      Item(menu, "Properties")->trigger();
      EXPECT_EQ(edited, chart) << name;
    }
    // The export keeps its own table dialog.
    std::string asked;
    // The empty name acts as a cancelled dialog, so asked is the only proof that the command came
    // here.
    w.ChooseTableFile = [&](const QString&) {
      asked = "yes";
      return QString();
    };
    Item(Item(w.findChild<QMenu*>("Chart2PopupMenu"), "Export Data")->menu(), "Force Distribution")
        ->trigger();
    EXPECT_EQ(asked, "yes");
  }
  {
    // The wave calculators' charts end their menu with Properties.
    TFormWaveLength w;
    // Here the menu is looked up under the chart with a fixed name, while the cylinder menus are
    // found from the window by chart name.
    QMenu* menu = w.Chart1->findChild<QMenu*>("PopupMenuChart");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Captions(menu).back(), "Properties");
    if (const char* look = std::getenv("MARELOG_LOOK_DIR"))
      menu->grab().save(QString(look) + "/menu-wave-length.png");
    edited = nullptr;
    Item(menu, "Properties")->trigger();
    EXPECT_EQ(edited, w.Chart1);
    // Print goes to the printer the shared chart commands confirm.
    const QString pdf = QString::fromStdString((dir / "wave-length.pdf").string());
    // Printing into a PDF file needs no real printer, and returning true confirms the print.
    ChartMenuPrompts().ChoosePrinter = [&](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(pdf);
      return true;
    };
    Item(menu, "Print")->trigger();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    // The first bytes show that a PDF was really written, not just an empty file.
    EXPECT_TRUE(printed.read(5).startsWith("%PDF"));
  }
  // The stubs refer to local variables of this test, so they must not outlive it.
  ChartMenuPrompts() = {};
  // None of the commands may have raised a message box on the way.
  EXPECT_TRUE(prompt.Messages.empty());
}

}  // namespace
