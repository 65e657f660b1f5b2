#pragma once
// Printing a chart from a window's chart menu, and the commands every chart menu starts with.
#include <functional>

class QMenu;
class QPrinter;
class QWidget;
class TMarelogChart;

// Asks for a printer; false when the user cancels. Tests replace the print dialog with it.
using TChoosePrinter = std::function<bool(QPrinter&)>;

// Prints the chart in landscape on the printer that Choose confirms (the print dialog when Choose
// is empty), as large as the page allows; "The chart could not be printed" when the printer
// refuses.
void PrintChartOnChosenPrinter(TMarelogChart* Chart, QWidget* Parent, const TChoosePrinter& Choose);

// Adds the chart menu's first commands to Menu: "Copy to Clipboard" (the chart's picture),
// "Save As..." (SaveAs) and "Print" (on the printer the print dialog confirms).
void AddChartCommands(QMenu* Menu, TMarelogChart* Chart, QWidget* Parent,
                      std::function<void()> SaveAs);
// Menu pops up where Chart is right-clicked, after BeforePopup (when set).
void PopUpMenuOnChart(TMarelogChart* Chart, QMenu* Menu, std::function<void()> BeforePopup = {});
