#pragma once
// TFormQROptionsTimeSeries: the report options of the time series window - the report texts (per
// data file, "See Details" when the files differ), the test range of files the report covers and
// the switches of the irregular elevation report. OK stores everything or, on a bad range,
// nothing.
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "analysis/timeseries/timeseries_run_model.h"
#include "ui/edit_rules.h"  // kSeeDetails

inline constexpr const char* kInvalidTestRange = "Invalid test range";

struct TReportSwitches {
  bool ShowExtraTimeSeriesPageInReports = false;
  bool ShowBattjesDistInReports = false;
  bool ShowGlukhovskyDistInReports = false;
};

class TFormQROptionsTimeSeries : public QDialog {
  Q_OBJECT
 public:
  explicit TFormQROptionsTimeSeries(QWidget* parent = nullptr);

  // The window's fields the dialog reads and writes; FreeReport releases a built report.
  TTimeSeriesFileInputs* Inputs = nullptr;
  TReportSwitches* Switches = nullptr;
  std::function<void()> FreeReport;

  QLineEdit *EditQROptionsProjectTitle, *EditQROptionsDrawnBy, *EditQROptionsDate,
      *EditQROptionsRemarks, *EditTestRangeStart, *EditTestRangeEnd;
  QCheckBox *CheckBoxShowExtraTimeSeriesPageInReports, *CheckBoxShowBattjesDist,
      *CheckBoxShowGlukhovskyDist;
  QPushButton* ButtonOK;

  void FormShow();
  // False when the dialog stays open (a refused range).
  bool ButtonOKClick();
};
