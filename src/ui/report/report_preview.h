#pragma once
// The preview window of a prepared report: zoom, page navigation, print, save as a report file
// or PDF. It also opens saved report files.
#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <functional>
#include <memory>
#include <string>

#include "ui/report/report_document.h"

// The program's Options dialog (report header lines and logo), opened from every report preview;
// the main window installs it. Returns true when the user confirmed changes. Without it the
// preview has no Options command.
std::function<bool(QWidget* parent)>& ReportPreviewOptionsDialog();

class TFormReportPreview : public QMainWindow {
  Q_OBJECT

 public:
  explicit TFormReportPreview(TPreparedReport report, QWidget* parent = nullptr);
  // Opens a report file; raises the reader's errors.
  static std::unique_ptr<TFormReportPreview> OpenReportFile(const std::string& fileName,
                                                            QWidget* parent = nullptr);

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
  // Asks for a name with the report file and PDF formats; the chosen format decides the file's
  // kind and adds its extension when the name has none.
  void SaveWithDialog();
  // The save dialog: gets the filter list and the selected filter, returns the name ("" when
  // cancelled) and sets the filter chosen. Tests install their own.
  std::function<QString(const QString& filters, QString& selected)> ChooseSaveName;

  QPrintPreviewWidget* Preview = nullptr;
  QAction *ActionFirst = nullptr, *ActionPrevious = nullptr, *ActionNext = nullptr,
          *ActionLast = nullptr;
  QAction *ActionZoomIn = nullptr, *ActionZoomOut = nullptr, *ActionFit = nullptr;
  QAction *ActionPrint = nullptr, *ActionSave = nullptr, *ActionOptions = nullptr;
  QLabel* LabelPage = nullptr;

 private:
  void UpdatePageLabel();
  TPreparedReport report_;
  std::unique_ptr<QPrinter> printer_;
};
