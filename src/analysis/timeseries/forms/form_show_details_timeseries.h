#pragma once
// "Show Details": the per-file values of one input of the Time Series Analysis window (or one of
// its report texts) in a grid with one row per data file. "Apply && Close" checks every cell
// before it stores any, so a refused cell leaves every file as it was.
//
// The quantity is given by its code (the number of the Details button: 1 to 30 for the inputs,
// 101 to 104 for the report title, drawn-by, date and remarks).
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/timeseries/timeseries_run_model.h"
#include "ui/forms/show_details_dialog.h"

class QMenu;
class TVelmarStringGrid;

// How a code's cells are read.
enum class TTimeSeriesDetailsKind {
  None,  // no such code
  Integer,
  Number,
  Text,
  NumberList,
  ChannelList,
  CalibrationList,
};
// Codes 2, 6, 13, 16 and 17 edit the one-value-per-file fields of data type 3.
TTimeSeriesDetailsKind TimeSeriesDetailsKindOf(std::int32_t Code, std::int32_t DataType);
inline bool IsReportTextCode(std::int32_t Code) { return Code >= 101 && Code <= 104; }

// The cell of each file: an integer in decimal, a number in the general format, a list joined by
// ";", a text as stored.
std::vector<std::string> TimeSeriesDetailsCellTexts(const TTimeSeriesRunModel& Model,
                                                    std::int32_t Code);
// A cell as it is read: "," becomes "." in number, list and calibration cells; the report texts
// keep their commas.
std::string CleanTimeSeriesDetailsCell(std::int32_t Code, const std::string& Cell);

struct TTimeSeriesDetailsApply {
  std::int32_t BadRow = -1;  // the first refused row; nothing was stored
  std::string Message;       // its message
  bool Changed = false;      // an input of a file changed (never for the report texts)
  std::string EditText;      // the common cell text, or "See Details"
};
// Reads every cell first; only when all are good, stores them into the files.
TTimeSeriesDetailsApply ApplyTimeSeriesDetailsCells(TTimeSeriesRunModel& Model, std::int32_t Code,
                                                    const std::vector<std::string>& Cells);

class TFormShowDetailsTimeSeries : public TShowDetailsDialog {
  Q_OBJECT
 public:
  // Title: the caption of the input's label. SetEdit shows the common value (or "See Details") in
  // the input's edit; EditChange is the window's input-changed handler, called when a value
  // changed.
  TFormShowDetailsTimeSeries(QWidget* Owner, TTimeSeriesRunModel& Model, std::int32_t Code,
                             const std::string& Title,
                             std::function<void(const std::string&)> SetEdit,
                             std::function<void()> EditChange);

  void FormShow();
  void StringGridViewDetailsExit();
  // False when a cell was refused (the dialog stays open).
  bool Button1Click();

 private:
  TTimeSeriesRunModel& model_;
  std::int32_t code_;
};
