#pragma once
// "Report Options" of the Reflection Analysis window: the project texts of the page footers (per
// data file), the test range of the report and the three switches of the irregular report. The
// window creates it once and shows it modally from its report menu; the dialog reads and writes
// the window's fields through TReflectionReportOptionsFields.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <functional>

#include "analysis/reflection/reflection_inputs.h"

// The window's fields that the dialog reads and stores; all must outlive the dialog.
struct TReflectionReportOptionsFields {
  TReflectionInputs* Inputs = nullptr;  // NoDataFiles and the four ProjectInfo vectors
  std::int32_t* ProjectReportRangeStart = nullptr;
  std::int32_t* ProjectReportRangeEnd = nullptr;
  bool* ShowExtraTimeSeriesPageInReports = nullptr;
  bool* ShowGlukhovskyDistInReports = nullptr;
  bool* ShowBattjesDistInReports = nullptr;
  // The window's FreeReport: a change of the test range discards a built report.
  std::function<void()> FreeReport;
  // The window's EditChange, called when the details dialog changed a per-file text.
  std::function<void()> EditChange;
};

class TFormQROptionsReflection : public QDialog {
  Q_OBJECT
 public:
  TFormQROptionsReflection(QWidget* Owner, TReflectionReportOptionsFields Fields);
  ~TFormQROptionsReflection() override;

  QLineEdit *EditQROptionsProjectTitle, *EditQROptionsDrawnBy, *EditQROptionsDate,
      *EditQROptionsRemarks, *EditTestRangeStart, *EditTestRangeEnd;
  QLabel *LabelProjectTitle, *LabelDrawnby, *LabelDate, *LabelRemarks, *LabelTestRange;
  QCheckBox *CheckBoxShowExtraTimeSeriesPageInReports, *CheckBoxShowGlukhovskyDist,
      *CheckBoxShowBattjesDist;
  QPushButton *ButtonDetails101, *ButtonDetails102, *ButtonDetails103, *Button4, *ButtonOK;

  void FormShow();
  // True when the values were stored and the dialog closed.
  bool ButtonOKClick();
  bool EditTestRangeStartExit();
  bool EditTestRangeEndExit();
  void EditTestRangeChange();
  void ShowDetails(std::int32_t DetailsVar);

  // The details dialog is shown through this (modally by default); tests replace it. Messages go
  // through the shared UiPrompt.
  std::function<void(QDialog*)> ExecDialog;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TReflectionReportOptionsFields fields_;
  bool loading_ = false;
};
