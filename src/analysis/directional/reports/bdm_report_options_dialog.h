#pragma once
// The "Report Options" dialog of the 3D window: the test range of the BDM report and the
// project texts of its page footers, one common text per field or "See Details" when the data
// files differ (a Details button then opens the owner's per-file grid).
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "analysis/directional/bdm_report_options.h"

// What the dialog reads and writes of its owner.
struct TBDMReportOptionsHost {
  TBDMReportOptions* Options = nullptr;
  // Discards a built report (the next report command builds a new one).
  std::function<void()> FreeReport;
  // Shows the owner's per-file details grid for DetailsVar 101 title, 102 drawn by, 103 date,
  // 104 remarks, modally; it writes the per-file texts into Options.
  std::function<void(int DetailsVar)> ShowDetails;
};

class TFormQROptions3DWaveAnalysis : public QDialog {
  Q_OBJECT

 public:
  explicit TFormQROptions3DWaveAnalysis(QWidget* Owner = nullptr);
  ~TFormQROptions3DWaveAnalysis() override;
  void SetHost(TBDMReportOptionsHost Host) { host_ = std::move(Host); }

  void FormShow();
  void EditTestRangeStartExit();
  void EditTestRangeEndExit();
  void ButtonDetailsClick(int DetailsVar);
  void ButtonOKClick();

  QLineEdit *EditTestRangeStart, *EditTestRangeEnd;
  QLineEdit *EditQROptionsProjectTitle, *EditQROptionsDrawnBy, *EditQROptionsDate,
      *EditQROptionsRemarks;
  QPushButton *ButtonDetails101, *ButtonDetails102, *ButtonDetails103, *Button4;
  QPushButton* ButtonOK;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // False (message shown, focus back) when a range edit's text is refused.
  bool CheckRangeEdit(QLineEdit* Edit);
  QLineEdit* DetailsEdit(int DetailsVar) const;
  TBDMReportOptionsHost host_;
  int refusals_ = 0;  // range texts refused by the exit handlers
};
