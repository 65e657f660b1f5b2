/*
 * Supplies the file choices, the point export and the context menu for the calculators' charts and
 * tables. A save starts from a request with caption, filters, default type and folder, which is
 * answered by a dialog or, for chart pictures, by a function put in its place; an empty name means
 * that no file was chosen. The folder of a picture is remembered for the next request, that of a
 * table goes through hooks that may be unset. The menu is wired once per chart, while its export
 * entries are built at each opening.
 */
#include "tools/forms/wave_calc_chart.h"

#include <qcustomplot.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <filesystem>

#include "presentation/main_window_values.h"
#include "presentation/series_text.h"
#include "tools/forms/calculator_window.h"
#include "ui/charts/chart.h"
#include "ui/charts/chart_popup.h"

std::string ChooseSaveFileByDialog(QWidget* Parent, const TSaveFileRequest& Request) {
  return ChooseSaveFileWithFilterIndex(Parent, Request).FileName;
}

TSaveFileRequest TableSaveRequest() {
  TSaveFileRequest r;
  r.Caption = "Save As";
  r.Filter = "Text Document|*.txt|All Files|*.*";
  r.DefaultExt = "txt";
  if (CalculatorServices().DefaultTableDir) r.Folder = CalculatorServices().DefaultTableDir();
  return r;
}

// parent_path drops the last separator, so it is put back: "/data/a.txt" is remembered as
// "/data/".
void RememberTableFolder(const std::string& FileName) {
  if (CalculatorServices().SetDefaultTableDir)
    CalculatorServices().SetDefaultTableDir(std::filesystem::path(FileName).parent_path().string() +
                                            "/");
}

TSaveFileRequest ChartPictureSaveRequest() {
  TSaveFileRequest r;
  r.Caption = "Save As";
  r.Filter = "Bitmap *.bmp|*.bmp|PNG picture *.png|*.png|SVG vector picture *.svg|*.svg";
  r.DefaultExt = "bmp";
  r.Folder = TRememberedFolder(TRememberedFolderKind::Graph).str();
  return r;
}

std::string ChooseChartPictureFile(QWidget* Owner, const TChooseSaveFile* Choose) {
  const TSaveFileRequest r = ChartPictureSaveRequest();
  // A null pointer and an empty function both lead to the dialog.
  const std::string name = Choose && *Choose ? (*Choose)(r) : ChooseSaveFileByDialog(Owner, r);
  if (!name.empty())
    TRememberedFolder{TRememberedFolderKind::Graph} =
        std::filesystem::path(name).parent_path().string() + "/";
  return name;
}

void ExportSeriesPoints(const std::vector<double>& X, const std::vector<double>& Y,
                        const std::string& FileName) {
  // Called from a menu action, an exception must not travel on through Qt's signal handling, so it
  // ends here as a message.
  try {
    WriteSeriesPointsToFile(X, Y, FileName);
  } catch (const std::exception& e) {
    TCalculatorWindow::Tell(e.what(), TPromptKind::Error);
  }
}

// Choose is kept as a pointer and read at each save, so a function assigned later still counts,
// and its target must outlive the menu. ExportItems is copied.
QMenu* AttachWaveChartPopup(QCustomPlot* Chart, QWidget* Owner, const TChooseSaveFile* Choose,
                            std::function<TExportItems()> ExportItems) {
  auto* menu = new QMenu(Chart);
  menu->setObjectName("PopupMenuChart");
  QAction* copy = menu->addAction("Copy to Clipboard");
  QAction* save = menu->addAction("Save As...");
  QAction* print = menu->addAction("Print");
  QMenu* exportMenu = menu->addMenu("Export Data");
  exportMenu->setObjectName("MenuExportData");
  Chart->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(Chart, &QWidget::customContextMenuRequested, menu,
                   [menu, Chart](const QPoint& p) { menu->popup(Chart->mapToGlobal(p)); });
  QObject::connect(menu, &QMenu::aboutToShow, exportMenu, [exportMenu, ExportItems] {
    // Clearing also deletes the entries this menu owns, together with their connections, so
    // repeated openings do not pile them up.
    exportMenu->clear();
    if (!ExportItems) return;
    for (auto& [caption, action] : ExportItems()) {
      QAction* a = exportMenu->addAction(QString::fromStdString(caption));
      QObject::connect(a, &QAction::triggered, exportMenu, action);
    }
  });
  QObject::connect(copy, &QAction::triggered, Chart,
                   [Chart] { QApplication::clipboard()->setPixmap(Chart->toPixmap()); });
  QObject::connect(save, &QAction::triggered, Chart, [Chart, Owner, Choose] {
    const std::string name = ChooseChartPictureFile(Owner, Choose);
    if (name.empty()) return;
    const std::string lower = QString::fromStdString(name).toLower().toStdString();
    // Compared in lower case: "A.PNG" keeps its name, while "wave.jpg" is written as
    // "wave.jpg.bmp".
    const bool known =
        lower.ends_with(".png") || lower.ends_with(".bmp") || lower.ends_with(".svg");
    try {
      // A name of another type is saved as the bitmap the dialog defaults to.
      SavePlotToFile(Chart, known ? name : name + ".bmp");
    } catch (const std::exception&) {
      TCalculatorWindow::Tell("The chart could not be saved", TPromptKind::Error);
    }
  });
  QObject::connect(print, &QAction::triggered, Chart,
                   [Chart, Owner] { PrintChartOnPrinter(Chart, Owner); });
  AddChartMenuItems(menu, Chart, Owner, {.Items = cmiProperties, .NamePrefix = "PopUpChart"});
  return menu;
}
