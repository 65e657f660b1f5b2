/*
 * Shows a prepared report in a window that paints its sheets on demand: the constructor sets up a
 * printer with the report's sheet size, hands it to the Qt preview widget and draws the pages
 * whenever that widget asks. Page moves and preview changes both end in UpdatePageLabel, which
 * keeps the label and the navigation buttons in step. Saving and printing go back to the stored
 * report, not to the preview's drawing, so zoom and current page do not affect the output.
 */
#include "ui/report/report_preview.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPageSize>
#include <QPrintDialog>
#include <QStatusBar>
#include <QToolBar>

#include "types/errors.h"
#include "types/number_text.h"
#include "ui/forms/ui_prompt.h"

// The static is created on the first call and returned by reference, so a caller installs or
// clears the dialog by assigning to the result.
std::function<bool(QWidget*)>& ReportPreviewOptionsDialog() {
  static std::function<bool(QWidget*)> dialog;
  return dialog;
}

TFormReportPreview::TFormReportPreview(TPreparedReport report, QWidget* parent)
    : QMainWindow(parent),
      report_(std::move(report)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
  setWindowTitle(report_.Title.empty() ? QStringLiteral("Report Preview")
                                       : QString::fromStdString(report_.Title));
  // Full page with zero margins puts the painter's origin at the sheet's corner. The page elements
  // already include the report's margin, and a printer margin would be added to it.
  printer_->setFullPage(true);
  printer_->setPageSize(
      QPageSize(QSizeF(report_.PageWidthMM, report_.PageHeightMM), QPageSize::Millimeter));
  printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  Preview = new QPrintPreviewWidget(printer_.get(), this);
  setCentralWidget(Preview);
  connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* printer) {
    QPainter p(printer);
    // Device dots per layout pixel: a printer at twice kReportDesignDpi gives a scale of 2.
    const double scale = printer->resolution() / kReportDesignDpi;
    for (int i = 0; i < static_cast<int>(report_.Pages.size()); ++i) {
      // A printer starts on its first sheet, so a call for page 0 as well would leave a blank
      // sheet in front.
      if (i > 0) printer->newPage();
      RenderReportPage(p, report_, i, scale);
    }
  });
  connect(Preview, &QPrintPreviewWidget::previewChanged, this, [this] { UpdatePageLabel(); });

  QToolBar* bar = addToolBar(QStringLiteral("Preview"));
  ActionFirst = bar->addAction(QStringLiteral("First"), this, [this] { ShowPage(1); });
  ActionPrevious =
      bar->addAction(QStringLiteral("Previous"), this, [this] { ShowPage(CurrentPage() - 1); });
  LabelPage = new QLabel(this);
  bar->addWidget(LabelPage);
  ActionNext =
      bar->addAction(QStringLiteral("Next"), this, [this] { ShowPage(CurrentPage() + 1); });
  ActionLast = bar->addAction(QStringLiteral("Last"), this, [this] { ShowPage(PageCount()); });
  bar->addSeparator();
  ActionZoomIn = bar->addAction(QStringLiteral("Zoom In"), this, &TFormReportPreview::ZoomIn);
  ActionZoomOut = bar->addAction(QStringLiteral("Zoom Out"), this, &TFormReportPreview::ZoomOut);
  ActionFit = bar->addAction(QStringLiteral("Fit"), this, &TFormReportPreview::FitToWindow);
  bar->addSeparator();
  ActionPrint = bar->addAction(QStringLiteral("Print"), this, &TFormReportPreview::PrintWithDialog);
  ActionSave = bar->addAction(QStringLiteral("Save"), this, &TFormReportPreview::SaveWithDialog);
  ActionSave->setToolTip(QStringLiteral("Save as report file or PDF"));
  // ActionOptions is created only if a dialog is installed when the window is built, and stays
  // null otherwise. The handler tests the hook again on each click because it may have been
  // cleared since.
  if (ReportPreviewOptionsDialog()) {
    bar->addSeparator();
    ActionOptions = bar->addAction(QStringLiteral("Options..."), this, [this] {
      if (ReportPreviewOptionsDialog() && ReportPreviewOptionsDialog()(this))
        statusBar()->showMessage(QStringLiteral(
            "The new report header shows when the report is built again (Report > Preview "
            "Report)."));
    });
    ActionOptions->setToolTip(QStringLiteral("Report header lines and logo"));
  }
  resize(900, 1000);
  Preview->fitInView();
  Preview->updatePreview();
  UpdatePageLabel();
}

std::unique_ptr<TFormReportPreview> TFormReportPreview::OpenReportFile(const std::string& fileName,
                                                                       QWidget* parent) {
  return std::make_unique<TFormReportPreview>(LoadReportFile(fileName), parent);
}

int TFormReportPreview::PageCount() const { return Preview->pageCount(); }
int TFormReportPreview::CurrentPage() const { return Preview->currentPage(); }

void TFormReportPreview::ShowPage(int page) {
  // With no pages the range would run from 1 to 0, which std::clamp does not allow. Otherwise a
  // request outside the range stops at the nearest end: page 7 of 2 shows page 2.
  if (PageCount() < 1) return;
  Preview->setCurrentPage(std::clamp(page, 1, PageCount()));
  UpdatePageLabel();
}

void TFormReportPreview::ZoomIn() { Preview->zoomIn(); }
void TFormReportPreview::ZoomOut() { Preview->zoomOut(); }
void TFormReportPreview::FitToWindow() { Preview->fitInView(); }
double TFormReportPreview::ZoomFactor() const { return Preview->zoomFactor(); }

void TFormReportPreview::UpdatePageLabel() {
  LabelPage->setText(QString::fromStdString(" Page " + IntToStr(CurrentPage()) + " of " +
                                            IntToStr(PageCount()) + " "));
  ActionPrevious->setEnabled(CurrentPage() > 1);
  ActionFirst->setEnabled(CurrentPage() > 1);
  ActionNext->setEnabled(CurrentPage() < PageCount());
  ActionLast->setEnabled(CurrentPage() < PageCount());
}

void TFormReportPreview::SaveTo(const std::string& fileName) {
  std::string lower = fileName;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return std::tolower(c); });
  if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".pdf") == 0) {
    ExportReportToPdf(report_, fileName);
  } else {
    SaveReportFile(report_, fileName);
  }
}

void TFormReportPreview::SaveWithDialog() {
  const QString reportFilter =
      QStringLiteral("Report file (*%1)").arg(QString::fromLatin1(kReportFileExtension));
  const QString pdfFilter = QStringLiteral("PDF file (*.pdf)");
  QString selected = reportFilter;
  const QString filters = reportFilter + ";;" + pdfFilter;
  QString name = ChooseSaveName ? ChooseSaveName(filters, selected)
                                : QFileDialog::getSaveFileName(this, QStringLiteral("Save Report"),
                                                               QString(), filters, &selected);
  if (name.isEmpty()) return;
  const QString extension =
      selected == pdfFilter ? QStringLiteral(".pdf") : QString::fromLatin1(kReportFileExtension);
  // A name that has a suffix keeps it: "plain" with the PDF filter becomes "plain.pdf", while
  // "named.pdf" stays as typed. SaveTo sees only the name, so "named.pdf" is written as PDF even
  // with the report filter picked.
  if (QFileInfo(name).suffix().isEmpty()) name += extension;
  try {
    SaveTo(name.toStdString());
  } catch (const EMarelogError& e) {
    ShowErrorMessage(e.Message());
  }
}

void TFormReportPreview::PrintWithDialog() {
  // A separate printer, so choices made in the dialog leave printer_, which the preview draws
  // with, unchanged.
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  // At least 1, so a report without pages still gives the dialog a valid range.
  dialog.setMinMax(1, std::max(1, static_cast<int>(report_.Pages.size())));
  if (dialog.exec() != QDialog::Accepted) return;
  try {
    PrintReport(report_, printer);
  } catch (const EMarelogError& e) {
    ShowErrorMessage(e.Message());
  }
}
