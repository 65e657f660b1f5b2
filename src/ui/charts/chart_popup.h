#pragma once
// The pop-up menu of every chart of the windows, built in one place: "Copy to Clipboard" (the
// chart's picture), "Save As..." (PNG, BMP, JPEG, PDF or SVG vector picture), "Print" and
// "Properties" (the chart properties dialog on that chart). A window picks the items it offers
// and adds its own items before or after them.
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QCustomPlot;
class QDialog;
class QMenu;
class QPrinter;
class QWidget;

// What the chart menus ask the user, replaceable as a whole (tests answer without dialogs).
struct TChartMenuPrompts {
  // The file name for Save As ("" when cancelled): caption, starting folder, Qt filter.
  std::function<QString(QWidget* Parent, const QString& Caption, const QString& Folder,
                        const QString& Filter)>
      ChooseSaveFile;
  // Confirms a printer; false when the user cancels.
  std::function<bool(QPrinter&)> ChoosePrinter;
  // Runs a dialog modally.
  std::function<void(QDialog*)> ExecDialog;
};
TChartMenuPrompts& ChartMenuPrompts();

// The Save As filter of chart pictures; SVG is the vector picture (the metafile of other
// systems), written by Qt on every platform.
inline constexpr const char* kChartPictureFilter =
    "PNG picture (*.png);;Bitmap (*.bmp);;JPEG picture (*.jpg);;PDF document (*.pdf);;"
    "SVG vector picture (*.svg)";

enum TChartMenuItem : unsigned {
  cmiCopy = 1,
  cmiSaveAs = 2,
  cmiPrint = 4,
  cmiProperties = 8,
  cmiAll = 15,
};

struct TChartMenuOptions {
  unsigned Items = cmiAll;
  // Object names of the items: Prefix + "CopyToClipboard", "SaveAs", "Print", "Properties".
  QString NamePrefix = QStringLiteral("PopUpChart");
  QString PropertiesCaption = QStringLiteral("Properties");
  // The properties dialog's window caption.
  QString PropertiesTitle = QStringLiteral("Editing Chart...");
  // The folder Save As opens in and remembers (the main window's chart pictures folder when
  // null).
  std::string* Folder = nullptr;
  // After the properties dialog was closed (the window redraws what depends on the chart).
  std::function<void()> AfterProperties;
};

// Adds the chosen items to Menu, in the order copy, save, print, properties.
void AddChartMenuItems(QMenu* Menu, QCustomPlot* Chart, QWidget* Owner,
                       const TChartMenuOptions& Options = {});
// A menu with those items that pops up where Chart is right-clicked, BeforePopup first.
QMenu* AttachChartMenu(QCustomPlot* Chart, QWidget* Owner, const TChartMenuOptions& Options = {},
                       std::function<void()> BeforePopup = {});
// The "Properties" item alone, for charts whose pop-up is their list of actions; Name is its
// object name.
QAction* ChartPropertiesAction(QCustomPlot* Chart, QWidget* Owner, const QString& Name);
// Shows Menu where Chart is right-clicked, BeforePopup first.
void PopUpChartMenu(QCustomPlot* Chart, QMenu* Menu, std::function<void()> BeforePopup = {});

// The commands behind the items, for windows that reach them otherwise (buttons, shortcuts).
void CopyChartToClipboard(QCustomPlot* Chart);
// Asks for a file (in Folder, or the main window's chart pictures folder when null) and writes
// the chart; errors are shown. True when a file was written.
bool SaveChartAsPicture(QCustomPlot* Chart, QWidget* Owner, std::string* Folder);
// Prints the chart, landscape and as large as the page allows, on the confirmed printer.
void PrintChartOnPrinter(QCustomPlot* Chart, QWidget* Owner);
// Opens the properties dialog on Chart.
void ShowChartProperties(QCustomPlot* Chart, QWidget* Owner,
                         const QString& Title = QStringLiteral("Editing Chart..."));

class QCheckBox;
// The pop-up of a column of series check boxes: "This and following channels" and "This and
// above channels", each with "Activate", "Deactivate" and "Invert selection", acting on the
// boxes from Box's place in *Boxes to the last, or from the first to it. Every change goes
// through the box's own signals, so the series follow.
QMenu* AttachChannelRangeMenu(QCheckBox* Box, const std::vector<QCheckBox*>* Boxes);
