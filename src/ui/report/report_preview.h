#pragma once
// The preview window of a prepared report: zoom, page navigation, print, save as a report file
// or PDF. It also opens saved report files.
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <memory>
#include <string>

#include "ui/report/report_document.h"

class TFormReportPreview : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFormReportPreview(TPreparedReport report, QWidget* parent = nullptr);
  // Opens a report file; raises the reader's errors.
  static std::unique_ptr<TFormReportPreview> OpenReportFile(const std::string& fileName, QWidget* parent = nullptr);

  const TPreparedReport& Report() const { return report_; }
  int PageCount() const;
  int CurrentPage() const;  // 1-based
  void ShowPage(int page);
  void ZoomIn();
  void ZoomOut();
  void FitToWindow();
  double ZoomFactor() const;
  // Saves as PDF for a ".pdf" name, otherwise as a report file.
  void SaveTo(const std::string& fileName);
  void PrintWithDialog();
  void SaveWithDialog();

  QPrintPreviewWidget* Preview = nullptr;
  QAction *ActionFirst = nullptr, *ActionPrevious = nullptr, *ActionNext = nullptr, *ActionLast = nullptr;
  QAction *ActionZoomIn = nullptr, *ActionZoomOut = nullptr, *ActionFit = nullptr;
  QAction *ActionPrint = nullptr, *ActionSave = nullptr;
  QLabel* LabelPage = nullptr;

 private:
  void UpdatePageLabel();
  TPreparedReport report_;
  std::unique_ptr<QPrinter> printer_;
};
