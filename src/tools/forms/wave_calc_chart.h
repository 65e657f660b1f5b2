#pragma once
// The chart pop-up menu of the wave calculator windows ("Copy to Clipboard", "Save As...",
// "Print", "Export Data", "Properties") and the save-file choice the windows share, which tests
// replace.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "datafiles/forms/save_file_dialog.h"

class QCustomPlot;
class QMenu;
class QWidget;

using TChooseSaveFile = std::function<std::string(const TSaveFileRequest&)>;
// The modal save dialog (the default of every window's chooser).
std::string ChooseSaveFileByDialog(QWidget* Parent, const TSaveFileRequest& Request);

// The table save request: "Text Document|*.txt|All Files|*.*" in the main window's table folder.
TSaveFileRequest TableSaveRequest();
// Remembers the folder of a chosen table file as the main window's table folder.
void RememberTableFolder(const std::string& FileName);

// The picture save request of Save As: bitmap, PNG or SVG, in the main window's graphs folder.
TSaveFileRequest ChartPictureSaveRequest();
// Asks for a picture file through Choose (the dialog when empty); a chosen file's folder becomes
// the graphs folder. "" when cancelled.
std::string ChooseChartPictureFile(QWidget* Owner, const TChooseSaveFile* Choose);

// One item of the "Export Data" submenu: its caption and what it does.
using TExportItems = std::vector<std::pair<std::string, std::function<void()>>>;
// Attaches the menu to Chart; ExportItems is asked each time the menu opens.
QMenu* AttachWaveChartPopup(QCustomPlot* Chart, QWidget* Owner, const TChooseSaveFile* Choose,
                            std::function<TExportItems()> ExportItems);
// Writes x-y points as the series text export (one line per point); errors are shown.
void ExportSeriesPoints(const std::vector<double>& X, const std::vector<double>& Y,
                        const std::string& FileName);
