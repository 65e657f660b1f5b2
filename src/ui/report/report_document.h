#pragma once
// A prepared report: the sheets of a report as lists of placed drawing elements in layout pixels
// (96 per inch). One renderer draws them on any QPainter (preview, printer, PDF, images); the
// report file of the program stores exactly these pages, pictures embedded.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <string>
#include <vector>

class QPrinter;

constexpr double kReportDesignDpi = 96.0;
// Resolution at which charts are reduced for printing and PDF (device pixels per inch).
constexpr double kReportDeviceDpi = 600.0;

struct TReportElement {
  enum class TKind : quint8 { Text = 1, Line = 2, Rectangle = 3, Image = 4, Picture = 5 };
  TKind Kind = TKind::Text;
  QRectF Rect;           // layout pixels on the sheet
  QString Text;          // Text
  QFont Font;            // Text
  QColor Color;          // text colour, line and rectangle pen
  QColor Fill;           // background of a text or rectangle (invalid: none)
  qint32 Flags = 0;      // Qt alignment and text flags of a Text
  double PenWidth = 1;   // Line, Rectangle
  QPointF P1, P2;        // Line end points
  QImage Image;          // Image
  QByteArray Picture;    // Picture: a recorded QPicture
  QSizeF SourceSize;     // Picture: the size it was recorded at
  bool Stretch = false;  // Image: fill Rect; otherwise natural size
  bool Center = false;   // Image: centred in Rect when not stretched
};

struct TReportPage {
  std::vector<TReportElement> Elements;
};

struct TPreparedReport {
  double PageWidthMM = 210.0;
  double PageHeightMM = 297.0;
  std::string Title;
  std::vector<TReportPage> Pages;
  double PageWidthPx() const { return PageWidthMM / 25.4 * kReportDesignDpi; }
  double PageHeightPx() const { return PageHeightMM / 25.4 * kReportDesignDpi; }
};

// Draws one sheet; `scale` is device pixels per layout pixel. The painter's origin is the
// sheet's top-left corner.
void RenderReportPage(QPainter& painter, const TPreparedReport& report, int page, double scale);
// One sheet as a white image at `dpi`.
QImage RenderReportPageImage(const TPreparedReport& report, int page, double dpi);
// Every sheet on a printer (its from/to page range when set).
void PrintReport(const TPreparedReport& report, QPrinter& printer);
// PDF of every sheet; the target is replaced only by a complete file (EFileIOError otherwise).
void ExportReportToPdf(const TPreparedReport& report, const std::string& fileName);

// The report file: "MRLGRPT" magic, a format version, then the pages. Writing replaces the target
// only when complete (EFileIOError); reading raises EFileFormatError for anything that is not
// such a file and EFileIOError when it cannot be read.
extern const char* const kReportFileExtension;  // ".qrp"
void SaveReportFile(const TPreparedReport& report, const std::string& fileName);
TPreparedReport LoadReportFile(const std::string& fileName);
