/*
 * Draws prepared reports to any painter, an image, a printer or a PDF, and stores them in a binary
 * file that can be loaded again. Every output goes through RenderReportPage, which scales layout
 * pixels to the device and hands each element to DrawElement in list order, so later elements
 * cover earlier ones. Saving and loading mirror each other field by field. PDF and report files
 * are both built in memory first and passed to WriteFileAtomically in one piece.
 */
#include "ui/report/report_document.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QPicture>
#include <QPrinter>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>

#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_text.h"

const char* const kReportFileExtension = ".qrp";

namespace {

constexpr char kMagic[8] = {'M', 'R', 'L', 'G', 'R', 'P', 'T', '\x1a'};
constexpr quint32 kFormatVersion = 1;
// Limits for counts read from a file, so that a damaged count ends the load instead of steering
// the loops.
constexpr quint32 kMaxPages = 100000;
constexpr quint32 kMaxElements = 10000000;

void DrawElement(QPainter& p, const TReportElement& e) {
  switch (e.Kind) {
    case TReportElement::TKind::Text: {
      if (e.Fill.isValid()) p.fillRect(e.Rect, e.Fill);
      p.setFont(e.Font);
      p.setPen(e.Color);
      // TextDontClip lets a caption larger than its label appear in full.
      p.drawText(e.Rect, e.Flags | Qt::TextDontClip, e.Text);
      break;
    }
    case TReportElement::TKind::Line: {
      QPen pen(e.Color);
      pen.setWidthF(e.PenWidth);
      p.setPen(pen);
      p.drawLine(e.P1, e.P2);
      break;
    }
    case TReportElement::TKind::Rectangle: {
      QPen pen(e.Color);
      pen.setWidthF(e.PenWidth);
      // Qt's default bevel join would cut the corners off thick frames.
      pen.setJoinStyle(Qt::MiterJoin);
      // A Qt pen of width 0 still draws a hairline, so no outline has to be asked for with NoPen.
      p.setPen(e.PenWidth > 0 ? pen : QPen(Qt::NoPen));
      p.setBrush(e.Fill.isValid() ? QBrush(e.Fill) : QBrush(Qt::NoBrush));
      p.drawRect(e.Rect);
      p.setBrush(Qt::NoBrush);
      break;
    }
    case TReportElement::TKind::Image: {
      if (e.Image.isNull()) break;
      if (e.Stretch) {
        p.drawImage(e.Rect, e.Image);
        break;
      }
      // Unstretched, one image pixel takes one layout pixel. The clip below cuts what reaches
      // beyond the item.
      QRectF target(e.Rect.topLeft(), QSizeF(e.Image.width(), e.Image.height()));
      if (e.Center) target.moveCenter(e.Rect.center());
      p.save();
      p.setClipRect(e.Rect, Qt::IntersectClip);
      p.drawImage(target, e.Image);
      p.restore();
      break;
    }
    case TReportElement::TKind::Picture: {
      QPicture pic;
      pic.setData(e.Picture.constData(), static_cast<uint>(e.Picture.size()));
      // The size test also guards the divisions in the scaling below.
      if (pic.isNull() || e.SourceSize.width() <= 0 || e.SourceSize.height() <= 0) break;
      p.save();
      p.setClipRect(e.Rect, Qt::IntersectClip);
      p.translate(e.Rect.topLeft());
      p.scale(e.Rect.width() / e.SourceSize.width(), e.Rect.height() / e.SourceSize.height());
      // A picture played on a device of another resolution is scaled by the ratio of the two;
      // the transform above already maps layout pixels to the device, so that is undone.
      if (const QPaintDevice* device = p.device();
          device && device->logicalDpiX() > 0 && device->logicalDpiY() > 0) {
        // For a picture recorded at 96 dpi and a 600 dpi device this is 0.16, which cancels the
        // player's factor of 6.25.
        p.scale(static_cast<double>(pic.logicalDpiX()) / device->logicalDpiX(),
                static_cast<double>(pic.logicalDpiY()) / device->logicalDpiY());
      }
      p.drawPicture(QPointF(0, 0), pic);
      p.restore();
      break;
    }
  }
}

void SetUpPrinterPage(QPagedPaintDevice& device, const TPreparedReport& r) {
  device.setPageSize(QPageSize(QSizeF(r.PageWidthMM, r.PageHeightMM), QPageSize::Millimeter));
  // Prepare has already put the margins into the element positions; device margins would add to
  // them.
  device.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

}  // namespace

void RenderReportPage(QPainter& painter, const TPreparedReport& report, int page, double scale) {
  // A page outside the report draws nothing, so RenderReportPageImage returns a white sheet for
  // it.
  if (page < 0 || page >= static_cast<int>(report.Pages.size())) return;
  painter.save();
  painter.scale(scale, scale);
  for (const TReportElement& e : report.Pages[static_cast<std::size_t>(page)].Elements)
    DrawElement(painter, e);
  painter.restore();
}

QImage RenderReportPageImage(const TPreparedReport& report, int page, double dpi) {
  const double scale = dpi / kReportDesignDpi;
  QImage image(static_cast<int>(std::lround(report.PageWidthPx() * scale)),
               static_cast<int>(std::lround(report.PageHeightPx() * scale)), QImage::Format_RGB32);
  // A new QImage has undefined pixels, and a page paints only where it has elements.
  image.fill(Qt::white);
  const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
  image.setDotsPerMeterX(dpm);
  image.setDotsPerMeterY(dpm);
  QPainter p(&image);
  RenderReportPage(p, report, page, scale);
  return image;
}

void PrintReport(const TPreparedReport& report, QPrinter& printer) {
  // Puts the origin at the paper's corner, from which the elements are measured, and not at the
  // printable area's.
  printer.setFullPage(true);
  SetUpPrinterPage(printer, report);
  const int count = static_cast<int>(report.Pages.size());
  // QPrinter counts pages from 1 and uses 0 for not set. Pages 2 to 3 become indexes 1 to 2, and
  // an end of 9 in a report of 5 pages becomes index 4.
  int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
  int to = printer.toPage() > 0 ? std::min(printer.toPage(), count) - 1 : count - 1;
  QPainter p;
  if (!p.begin(&printer)) throw EFileIOError("Cannot print the report");
  const double scale = printer.resolution() / kReportDesignDpi;
  for (int i = from; i <= to; ++i) {
    // begin() has already opened the first page, so a new one is needed only between pages.
    if (i > from) printer.newPage();
    RenderReportPage(p, report, i, scale);
  }
  p.end();
}

void ExportReportToPdf(const TPreparedReport& report, const std::string& fileName) {
  // The PDF is made in memory and written through the atomic writer, whose temporary file no
  // one can foresee or plant; a page that cannot be drawn leaves the old file as it was.
  QByteArray bytes;
  {
    // The inner block ends the painter, writer and buffer before bytes is read.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(static_cast<int>(kReportDeviceDpi));
    writer.setTitle(QString::fromStdString(report.Title));
    writer.setCreator(QStringLiteral("Marelog3"));
    SetUpPrinterPage(writer, report);
    QPainter p;
    if (!p.begin(&writer)) throw EFileIOError("Cannot create file " + fileName);
    const double scale = kReportDeviceDpi / kReportDesignDpi;
    // Holds an exception until p.end() has finished painting. It is then thrown on, ahead of the
    // write to disk.
    std::exception_ptr failure;
    try {
      for (int i = 0; i < static_cast<int>(report.Pages.size()); ++i) {
        if (i > 0) writer.newPage();
        RenderReportPage(p, report, i, scale);
      }
    } catch (...) {
      failure = std::current_exception();
    }
    p.end();
    if (failure) std::rethrow_exception(failure);
  }
  if (bytes.isEmpty()) throw EFileIOError("Cannot create file " + fileName);
  WriteFileAtomically(fileName,
                      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

void SaveReportFile(const TPreparedReport& report, const std::string& fileName) {
  QByteArray bytes;
  {
    QDataStream s(&bytes, QIODevice::WriteOnly);
    // Pins how Qt types such as QFont and QColor are encoded, whichever Qt release runs.
    // LoadReportFile must set the same version.
    s.setVersion(QDataStream::Qt_6_4);
    s.writeRawData(kMagic, sizeof kMagic);
    s << kFormatVersion << report.PageWidthMM << report.PageHeightMM
      << QString::fromStdString(report.Title) << static_cast<quint32>(report.Pages.size());
    for (const TReportPage& page : report.Pages) {
      s << static_cast<quint32>(page.Elements.size());
      for (const TReportElement& e : page.Elements) {
        // This order is the file format. LoadReportFile reads the same fields in the same order,
        // so a change here needs the same change there and a new kFormatVersion.
        s << static_cast<quint8>(e.Kind) << e.Rect << e.Text << e.Font << e.Color << e.Fill
          << e.Flags << e.PenWidth << e.P1 << e.P2;
        // Stays empty for other kinds and null images but is written anyway, so every element has
        // the same fields.
        QByteArray png;
        if (e.Kind == TReportElement::TKind::Image && !e.Image.isNull()) {
          QBuffer buf(&png);
          buf.open(QIODevice::WriteOnly);
          e.Image.save(&buf, "PNG");
        }
        s << png << e.Picture << e.SourceSize << e.Stretch << e.Center;
      }
    }
  }
  WriteFileAtomically(fileName,
                      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

TPreparedReport LoadReportFile(const std::string& fileName) {
  QFile file(QString::fromStdString(fileName));
  if (!file.open(QIODevice::ReadOnly)) throw EFileIOError("Cannot open file " + fileName);
  QDataStream s(&file);
  s.setVersion(QDataStream::Qt_6_4);
  // Only builds the exception; the callers throw it.
  auto bad = [&](const std::string& what) {
    return EFileFormatError("Error in file format of report file " + fileName + ": " + what);
  };
  char magic[sizeof kMagic];
  if (s.readRawData(magic, sizeof magic) != static_cast<int>(sizeof magic) ||
      std::memcmp(magic, kMagic, sizeof magic) != 0) {
    throw bad("not a report file");
  }
  quint32 version = 0, pageCount = 0;
  QString title;
  TPreparedReport r;
  s >> version;
  if (s.status() != QDataStream::Ok || version != kFormatVersion) throw bad("unknown version");
  s >> r.PageWidthMM >> r.PageHeightMM >> title >> pageCount;
  // The ranges are written as negated conditions so that NaN, for which every comparison is false,
  // is refused too.
  if (s.status() != QDataStream::Ok || pageCount > kMaxPages ||
      !(r.PageWidthMM > 1 && r.PageWidthMM < 10000) ||
      !(r.PageHeightMM > 1 && r.PageHeightMM < 10000)) {
    throw bad("page set-up");
  }
  r.Title = title.toStdString();
  for (quint32 p = 0; p < pageCount; ++p) {
    quint32 count = 0;
    s >> count;
    // The stream status is tested before the count is used, so a file cut short ends here.
    // Messages count pages and items from 1.
    if (s.status() != QDataStream::Ok || count > kMaxElements) throw bad("page " + IntToStr(p + 1));
    TReportPage page;
    for (quint32 i = 0; i < count; ++i) {
      TReportElement e;
      quint8 kind = 0;
      QByteArray png;
      s >> kind >> e.Rect >> e.Text >> e.Font >> e.Color >> e.Fill >> e.Flags >> e.PenWidth >>
          e.P1 >> e.P2 >> png >> e.Picture >> e.SourceSize >> e.Stretch >> e.Center;
      // The kind is checked as a number before the cast. This relies on Text being the lowest
      // enumerator and Picture the highest.
      if (s.status() != QDataStream::Ok ||
          kind < static_cast<quint8>(TReportElement::TKind::Text) ||
          kind > static_cast<quint8>(TReportElement::TKind::Picture)) {
        throw bad("item " + IntToStr(i + 1) + " of page " + IntToStr(p + 1));
      }
      e.Kind = static_cast<TReportElement::TKind>(kind);
      // An empty array is valid and leaves the image null, which DrawElement skips.
      if (!png.isEmpty() && !e.Image.loadFromData(png, "PNG"))
        throw bad("picture of page " + IntToStr(p + 1));
      page.Elements.push_back(std::move(e));
    }
    r.Pages.push_back(std::move(page));
  }
  // The file must end exactly after the last element, so leftover bytes count as a format error.
  if (!s.atEnd()) throw bad("data after the last page");
  return r;
}
