/*
 * Builds a paged report band by band and hands it to its outputs. A layout calls BeginPages first,
 * then for each page AddPageBand and a chain of AddChildBand, with AddFooterBlock closing a sheet;
 * UpdateReportHeader fills the footer values once the blocks exist. Charts, footers and temporary
 * export pictures are kept as pointers in the order they were added, and the footer lookup depends
 * on that order. Preview, print, report file and PDF each prepare the report anew, so each shows
 * the bands as they stand at the call.
 */
#include "ui/report/report_frame.h"

#include <QCoreApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QThread>
#include <exception>

#include "types/errors.h"
#include "types/number_text.h"
#include "ui/report/report_helpers.h"
#include "ui/report/report_preview.h"

TReportFrame::TReportFrame(std::string title, TReportSettings settings)
    : Settings(std::move(settings)), Title(std::move(title)) {
  // The parameter has already been moved from here, so the copy must come from the member.
  Report.Title = Title;
}

TReportFrame::~TReportFrame() = default;

void TReportFrame::BeginPages(std::vector<TReportPageRef> pages, bool extraSheet,
                              int headerHeight) {
  Pages = std::move(pages);
  ExtraSheet = extraSheet;
  // Without pages no band is created, and PageHeaderBand, PageTitle and PageFooterBand stay null.
  if (Pages.empty()) return;
  PageHeaderBand = Report.AddBand(TBandType::PageHeader, TReport::ScaleDimension(headerHeight));
  PageHeaderBand->Color = QColor(50, 50, 50);
  PageTitle = PageHeaderBand->AddLabel(TReport::ScaleDimension(137), TReport::ScaleDimension(8),
                                       Title, ReportFont("Arial", 18, true));
  PageTitle->FontColor = Qt::white;
  PageTitle->Transparent = false;
  PageTitle->Color = QColor(50, 50, 50);
  PageFooterBand = Report.AddBand(TBandType::PageFooter, TReport::ScaleDimension(1));
}

void TReportFrame::PageProgress(int page) const {
  if (Progress) Progress(ReportProgressValue(page, NoPages()));
}

TReportBand* TReportFrame::AddPageBand(int height) {
  TReportBand* band = Report.AddBand(TBandType::SubDetail, TReport::ScaleDimension(height));
  band->ForceNewPage = true;
  return band;
}

TReportBand* TReportFrame::AddChildBand(TReportBand* parent, int height, bool enabled) {
  TReportBand* band = Report.AddBand(TBandType::Child, TReport::ScaleDimension(height), parent);
  band->Enabled = enabled;
  return band;
}

TReportShape* TReportFrame::AddSeparatorLine(TReportBand* band) {
  return band->AddShape(TShapeKind::HorLine, 0, 0, band->Width, TReport::ScaleDimension(4));
}

TReportChart* TReportFrame::AddChart(TReportBand* band, int left, int top, int width, int height) {
  TReportChart* chart =
      band->AddChart(TReport::ScaleDimension(left), TReport::ScaleDimension(top),
                     TReport::ScaleDimension(width), TReport::ScaleDimension(height));
  // Recorded so that PreparePDFExport finds the chart; one added directly on a band would get no
  // picture.
  charts_.push_back(chart);
  return chart;
}

// The returned reference points into footers_ and may dangle after the next call, when the vector
// grows. Copy the block, or go through Footers() again, to keep its pointers.
TReportFooterBlock& TReportFrame::AddFooterBlock(TReportBand* parent) {
  const auto S = TReport::ScaleDimension;
  TReportFooterBlock b;
  b.Band = AddChildBand(parent, kReportFooterHeight);
  const int w = b.Band->Width;
  const struct {
    TShapeKind kind;
    int left, top, width, height;
  } shapes[7] = {
      {TShapeKind::HorLine, 0, 0, w, 4},          {TShapeKind::HorLine, 400, 22, w - 400, 4},
      {TShapeKind::HorLine, 400, 44, w - 400, 4}, {TShapeKind::HorLine, 400, 66, w - 400, 4},
      {TShapeKind::HorLine, 400, 88, w - 400, 4}, {TShapeKind::VertLine, 398, 2, 4, 110},
      {TShapeKind::VertLine, 470, 2, 4, 110}};
  for (int i = 0; i < 7; ++i) {
    b.Shapes[static_cast<std::size_t>(i)] =
        b.Band->AddShape(shapes[i].kind, S(shapes[i].left), S(shapes[i].top), S(shapes[i].width),
                         S(shapes[i].height));
  }
  const QFont italic = ReportFont("Arial", 8, false, true);
  const auto label = [&](int left, int top, const std::string& caption, const QFont& font) {
    TReportLabel* l = b.Band->AddLabel(S(left), S(top), caption, font);
    if (font.pixelSize() <= S(14)) l->Height = S(14);
    return l;
  };
  // Rows are 22 pixels apart and each caption sits 7 below the top of its row: 7, 29, 51, 73, 95.
  // The value captions are placeholders until UpdateReportHeader replaces them.
  b.ProjectTitle = label(410, 7, "Project title", italic);
  b.ProjectTitleValue = label(482, 7, "QRLabelFooterProjectTitleValue", italic);
  b.DrawnBy = label(410, 29, "Drawn by", italic);
  b.DrawnByValue = label(482, 29, "QRLabelFooterDrawnByValue", italic);
  b.Date = label(410, 51, "Date", italic);
  b.DateValue = label(482, 51, "QRLabelFooterDateValue", italic);
  b.Remarks = label(410, 73, "Remarks", italic);
  b.RemarksValue = label(482, 73, "QRLabelFooterRemarksValue", italic);
  b.PageNo = label(410, 95, "Page", italic);
  b.PageNoValue = label(482, 95, "QRLabelFooterPageNoValue", italic);
  const QFont header = ReportFont("Arial", 12);
  b.Department = label(149, 31, Settings.ReportHeader1, header);
  b.HallvikUniversity = label(195, 66, Settings.ReportHeader2, header);
  b.Logo = b.Band->AddImage(S(48), S(15), S(84), S(84));
  b.Logo->Stretch = true;
  b.Logo->Center = true;
  LoadReportLogo(*b.Logo);
  footers_.push_back(b);
  return footers_.back();
}

void TReportFrame::UpdateReportHeader(const TReportProjectInfo& info) {
  const int n = NoPages();
  for (int p = 0; p < n; ++p) {
    const int sheets = ExtraSheet ? 2 : 1;
    for (int s = 0; s < sheets; ++s) {
      // Footers of the first sheets come before those of the extra sheets, so blocks must be added
      // in that order. With n = 3, page 1 owns footer 1 and, on its extra sheet, footer 1 + 1 * 3
      // = 4.
      const std::size_t k = static_cast<std::size_t>(p + s * n);
      if (k >= footers_.size()) continue;
      const TReportSheet sheet = !ExtraSheet ? TReportSheet::Single
                                 : s == 0    ? TReportSheet::First
                                             : TReportSheet::Second;
      const TReportFooterTexts t =
          ReportFooterTexts(info, Pages[static_cast<std::size_t>(p)].File, p, n, sheet);
      TReportFooterBlock& b = footers_[k];
      b.ProjectTitleValue->SetCaption(t.ProjectTitle);
      b.DrawnByValue->SetCaption(t.DrawnBy);
      b.DateValue->SetCaption(t.Date);
      b.RemarksValue->SetCaption(t.Remarks);
      b.PageNoValue->SetCaption(t.PageNo);
    }
  }
}

void TReportFrame::ApplyExceedanceAxisLabels(QCPAxis* axis) {
  if (!axis) return;
  const QCPRange r = axis->range();
  const auto labels = ExceedanceAxisLabels(TMarelogChart::AxisLogarithmic(axis), r.lower, r.upper,
                                           axis->label().toStdString());
  // No label set applies to this axis, so its ticker is left untouched.
  if (!labels) return;
  std::vector<std::string> texts;
  for (double v : *labels) texts.push_back(FloatToStrGeneral(v));
  TMarelogChart::SetAxisTickLabels(axis, *labels, texts);
}

void TReportFrame::PreparePDFExport() {
  // Dropping earlier pictures first keeps a repeated call from stacking a second picture on each
  // chart.
  ClearPDFExport();
  for (const TReportChart* chart : charts_) {
    // The chart of a disabled band is not printed, so a picture for it would have nothing to
    // cover.
    if (!chart->Band()->Enabled) continue;
    exportImages_.push_back(CopyQRChartToMetafileImage(*chart));
  }
}

void TReportFrame::ClearPDFExport() {
  // The band removes the item, which leaves the pointer in exportImages_ dangling until the list
  // is cleared below.
  for (TReportImage* image : exportImages_) image->Band()->FreeItem(image);
  exportImages_.clear();
}

TPreparedReport TReportFrame::PrepareReport() const { return Report.Prepare(); }

void TReportFrame::ExportPdf(const std::string& fileName) {
  // Clearing in a destructor removes the pictures even when the export throws. The guard is
  // created before PreparePDFExport, so a failure halfway through the charts is cleaned up too.
  struct TClear {
    TReportFrame* frame;
    ~TClear() { frame->ClearPDFExport(); }
  } clear{this};
  PreparePDFExport();
  ExportReportToPdf(Report.Prepare(), fileName);
}

// The member hides the free function of the same name, so the call needs the leading :: to reach
// the one that takes a prepared report.
void TReportFrame::SaveReportFile(const std::string& fileName) const {
  ::SaveReportFile(Report.Prepare(), fileName);
}

void TReportFrame::PrintTo(QPrinter& printer) const { PrintReport(Report.Prepare(), printer); }

bool TReportFrame::PrintWithDialog(QWidget* parent) const {
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  PrintTo(printer);
  return true;
}

std::unique_ptr<TFormReportPreview> TReportFrame::MakePreview(QWidget* parent) const {
  return std::make_unique<TFormReportPreview>(Report.Prepare(), parent);
}

void RunOnGuiThread(const std::function<void()>& call) {
  QCoreApplication* app = QCoreApplication::instance();
  // A blocking queued call to the current thread would deadlock, so the call runs directly there.
  // It also does so without an application object, as there is no thread to hand it to.
  if (!app || QThread::currentThread() == app->thread()) {
    call();
    return;
  }
  // Capturing this local by reference works because the connection type below holds the caller
  // until the lambda has finished. The GUI thread must be processing events, or the caller waits
  // on.
  std::exception_ptr error;
  QMetaObject::invokeMethod(
      app,
      [&] {
        try {
          // An exception must not escape into Qt's event handling, so it is stored here and raised
          // again in the waiting thread.
          call();
        } catch (...) {
          error = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (error) std::rethrow_exception(error);
}
