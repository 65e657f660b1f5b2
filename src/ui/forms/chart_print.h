#pragma once
// Printing a chart from a window's chart menu.
#include <functional>

class QPrinter;
class QWidget;
class TMarelogChart;

// Asks for a printer; false when the user cancels. Tests replace the print dialog with it.
using TChoosePrinter = std::function<bool(QPrinter&)>;

// Prints the chart in landscape on the printer that Choose confirms (the print dialog when Choose
// is empty), as large as the page allows; "The chart could not be printed" when the printer
// refuses.
void PrintChartOnChosenPrinter(TMarelogChart* Chart, QWidget* Parent, const TChoosePrinter& Choose);
