#pragma once
// The filter viewer "View Filters...": gain and phase bars over frequency and, in the time domain,
// the FIR kernel over time, for the data file chosen in its list.
#include <QDialog>
#include <functional>

#include "datafiles/forms/save_file_dialog.h"
#include "processing/filter_view.h"

class QComboBox;
class QLabel;
class QSplitter;
class TMarelogChart;

class TFormViewFilters : public QDialog {
  Q_OBJECT
 public:
  explicit TFormViewFilters(QWidget* parent = nullptr);

  QComboBox* ComboBoxDataFile;
  QLabel* LabelNote;  // what the filter built changed of the settings; hidden when nothing
  TMarelogChart *ChartGain, *ChartPhase, *ChartFIR;
  QSplitter* Splitter1;
  // Called when another file is chosen (the opener designs and calls ShowBars).
  std::function<void(int)> DataFileChanged;
  // The save dialog of Export Data (tests answer it); it opens in the main window's table
  // folder, which then becomes the chosen file's folder.
  std::function<TSaveFileChoice(const TSaveFileRequest&)> ChooseSaveFile;

  void ShowBars(const TFilterViewBars& Bars);
  void ExportChartData(TMarelogChart* Chart, const std::string& FileName) const;

 private:
  void ChartMenu(TMarelogChart* Chart, const char* Item);
};
