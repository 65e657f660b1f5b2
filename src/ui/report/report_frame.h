#pragma once
// The frame that every printed analysis report shares: a report of A4 sheets with a title on a
// dark page header band, per report page a chain of bands that begins a new sheet, the footer
// block of each sheet (project texts, page number, the two report header lines, the logo), the
// exceedance-probability axis labels, the vector pictures that cover the charts while a PDF is
// written, and the outputs: preview, print, report file, PDF. A report layout derives from it or
// holds one, builds its pages on it and fills its footers with UpdateReportHeader.
//
// Reports are built and output on the GUI thread; RunOnGuiThread brings a call there from a
// worker thread and waits for it.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "presentation/report_pages.h"
#include "ui/report/report.h"
#include "ui/report/report_document.h"

class QPrinter;
class QWidget;
class TFormReportPreview;

// Layout sizes of the frame, in pixels at 96 per inch.
inline constexpr int kReportPageHeaderHeight = 39;
inline constexpr int kReportFooterHeight = 113;
inline constexpr int kReportSheetHeight = 1044;  // the bands of one sheet, header included

// The items of one footer block, on its own child band.
struct TReportFooterBlock {
  TReportBand* Band = nullptr;
  std::array<TReportShape*, 7> Shapes{};  // QRShapeFooter1 .. 7
  TReportLabel* ProjectTitle = nullptr;
  TReportLabel* ProjectTitleValue = nullptr;
  TReportLabel* DrawnBy = nullptr;
  TReportLabel* DrawnByValue = nullptr;
  TReportLabel* Date = nullptr;
  TReportLabel* DateValue = nullptr;
  TReportLabel* Remarks = nullptr;
  TReportLabel* RemarksValue = nullptr;
  TReportLabel* PageNo = nullptr;
  TReportLabel* PageNoValue = nullptr;
  TReportLabel* HallvikUniversity = nullptr;  // second report header line
  TReportLabel* Department = nullptr;         // first report header line
  TReportImage* Logo = nullptr;
};

class TReportFrame {
 public:
  // `title` is the caption of the title label ("Time Series Analysis - Wave Elevations").
  TReportFrame(std::string title, TReportSettings settings);
  virtual ~TReportFrame();
  TReportFrame(const TReportFrame&) = delete;
  TReportFrame& operator=(const TReportFrame&) = delete;

  TReport Report;
  TReportSettings Settings;
  std::string Title;

  // The pages of the report (StartPageIndex + p for page p) and whether each has an extra
  // sheet; set by BeginPages.
  std::vector<TReportPageRef> Pages;
  bool ExtraSheet = false;
  int NoPages() const { return static_cast<int>(Pages.size()); }

  // Called with the progress gauge value (-100 .. 0) before each page is made, when set.
  std::function<void(int)> Progress;

  // Stores the page walk. With at least one page, creates the page header band (with the title
  // label at 137, 8) and the page footer band (height 1, at the foot of every sheet).
  void BeginPages(std::vector<TReportPageRef> pages, bool extraSheet,
                  int headerHeight = kReportPageHeaderHeight);
  // Reports progress for page p (nothing when Progress is empty).
  void PageProgress(int page) const;

  TReportBand* PageHeaderBand = nullptr;
  TReportLabel* PageTitle = nullptr;
  TReportBand* PageFooterBand = nullptr;

  // The first band of a page: a detail band that begins a new sheet.
  TReportBand* AddPageBand(int height);
  // A band printed right after `parent`; a disabled band is not printed but its children are.
  TReportBand* AddChildBand(TReportBand* parent, int height, bool enabled = true);
  // The separator line at the top of a section band: 0, 0, band width, 4.
  TReportShape* AddSeparatorLine(TReportBand* band);
  // A chart that the PDF export covers with its vector picture.
  TReportChart* AddChart(TReportBand* band, int left, int top, int width, int height);
  const std::vector<TReportChart*>& Charts() const { return charts_; }

  // A footer block on a new child band of `parent`; footer k of Footers() belongs to page k, and
  // with ExtraSheet footer k + NoPages() to the extra sheet of page k. Loads the logo.
  TReportFooterBlock& AddFooterBlock(TReportBand* parent);
  const std::vector<TReportFooterBlock>& Footers() const { return footers_; }

  // Fills the value labels of every footer block from the project texts of each page's file.
  void UpdateReportHeader(const TReportProjectInfo& info);

  // Sets the fixed exceedance labels on an axis whose range, scale and title are final; any
  // other axis keeps its automatic labels.
  static void ApplyExceedanceAxisLabels(QCPAxis* axis);

  // Vector pictures over the charts for a PDF export, and their removal.
  void PreparePDFExport();
  void ClearPDFExport();
  int ExportImageCount() const { return static_cast<int>(exportImages_.size()); }

  // Outputs of the built report.
  TPreparedReport PrepareReport() const;
  // Pictures over the charts, the PDF written (replaced only when complete), pictures removed.
  void ExportPdf(const std::string& fileName);
  void SaveReportFile(const std::string& fileName) const;
  void PrintTo(QPrinter& printer) const;
  // The printer dialog, then the report printed unless it was cancelled; true when printed.
  bool PrintWithDialog(QWidget* parent) const;
  std::unique_ptr<TFormReportPreview> MakePreview(QWidget* parent = nullptr) const;

 private:
  std::vector<TReportChart*> charts_;
  std::vector<TReportImage*> exportImages_;
  std::vector<TReportFooterBlock> footers_;
};

// Runs `call` on the GUI thread: directly when already there, otherwise through a blocking
// queued call. An exception of the call is raised again in the calling thread.
void RunOnGuiThread(const std::function<void()>& call);
