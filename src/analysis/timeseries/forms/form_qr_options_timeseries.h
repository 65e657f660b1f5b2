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
#include "presentation/edit_rules.h"  // kSeeDetails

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
  ~TFormQROptionsTimeSeries() override;

  // The window's fields the dialog reads and writes; FreeReport releases a built report.
  TTimeSeriesFileInputs* Inputs = nullptr;
  TReportSwitches* Switches = nullptr;
  std::function<void()> FreeReport;

  QLineEdit *EditQROptionsProjectTitle, *EditQROptionsDrawnBy, *EditQROptionsDate,
      *EditQROptionsRemarks, *EditTestRangeStart, *EditTestRangeEnd;
  QCheckBox *CheckBoxShowExtraTimeSeriesPageInReports, *CheckBoxShowBattjesDist,
      *CheckBoxShowGlukhovskyDist;
  QPushButton* ButtonOK;
  // The per-file Details buttons of the four texts (codes 101 to 104), shown with two or more
  // data files; ShowDetails opens the details dialog for a code and the text's edit.
  QPushButton *ButtonDetails101, *ButtonDetails102, *ButtonDetails103, *Button4;
  std::function<void(std::int32_t Code, QLineEdit* Edit)> ShowDetails;

  void FormShow();
  // The exit checks of the test range edits: a file number from 1 to the number of data files
  // (an empty text passes); false after the message, with the focus back in the edit.
  bool EditTestRangeStartExit();
  bool EditTestRangeEndExit();
  // False when the dialog stays open (a refused range).
  bool ButtonOKClick();

 private:
  std::int32_t DataFiles() const;
  bool EditTestRangeExit(QLineEdit* Edit);
};
