#pragma once
// The dialogs of the Wave Gauge Calibration window: the per-file details (head lines, channels,
// sample frequency, a position's start and end times) and the report options (the three footer
// texts of the calibration report).
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

#include "ui/forms/show_details_dialog.h"

class TFormWaveGaugeCalibrator;

class TFormShowDetailsWaveGaugeCalibrator : public TShowDetailsDialog {
  Q_OBJECT
 public:
  // Var: 1 head lines, 2 channels, 5 sample frequency, 19 the start and end times of Position.
  TFormShowDetailsWaveGaugeCalibrator(TFormWaveGaugeCalibrator* Owner, int Var, int Position);
  // Checks and stores the cells; false (the dialog stays open) when a value is refused.
  bool Apply();

 private:
  TFormWaveGaugeCalibrator* form_;
  int var_;
  int pos_;
};

class TFormCalibrationReportOptions : public QDialog {
  Q_OBJECT
 public:
  explicit TFormCalibrationReportOptions(QWidget* parent = nullptr);
  QLineEdit *EditQROptionsProjectTitle, *EditQROptionsDrawnBy, *EditQROptionsRemarks;
  QPushButton* ButtonOK;
};
