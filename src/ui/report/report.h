#pragma once
// The report model that every report window builds: A4 paper with margins and a page frame, a
// page header band on every sheet, chains of detail and child bands (a detail band may begin a
// new sheet, a band that does not fit moves to the next sheet, a disabled band is skipped), a
// page footer band at the foot of every sheet, and on the bands labels, lines and shapes,
// images and charts placed in layout pixels (96 per inch). Prepare() lays the bands out into
// sheets for the renderer of report_document.h.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPicture>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/charts/chart.h"
#include "ui/report/report_document.h"

enum class TBandType { PageHeader, SubDetail, Child, PageFooter };
enum class TShapeKind { HorLine, VertLine, Rectangle };

class TReportBand;
class TReportChart;

// A report font: Arial is drawn as the metric-compatible Liberation Sans; the size is in
// points at 96 pixels per inch, held as a whole pixel size so that layouts measure alike
// everywhere.
QFont ReportFont(const std::string& name, int pointSize, bool bold = false, bool italic = false);
// Width in layout pixels of a text in a font.
int GetTextWidth(const std::string& Text, const QFont& Font);

class TReportItem {
 public:
  virtual ~TReportItem() = default;
  TReportBand* Band() const { return band_; }
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Enabled = true;
  void SetBounds(int left, int top, int width, int height) {
    Left = left, Top = top, Width = width, Height = height;
  }

 protected:
  explicit TReportItem(TReportBand* band) : band_(band) {}

 private:
  TReportBand* band_;
};

class TReportLabel : public TReportItem {
 public:
  explicit TReportLabel(TReportBand* band);
  // With AutoSize the width follows the caption (the widest line of a multi-line caption).
  void SetCaption(const std::string& caption);
  const std::string& Caption() const { return caption_; }
  void SetFont(const QFont& font);
  const QFont& Font() const { return font_; }
  void SetAutoSize(bool autoSize);
  bool AutoSize() const { return autoSize_; }
  QColor FontColor = Qt::black;
  bool Transparent = true;
  QColor Color = Qt::white;  // background when not transparent
  Qt::Alignment Alignment = Qt::AlignLeft;
  bool WordWrap = false;

 private:
  void Fit();
  std::string caption_;
  QFont font_;
  bool autoSize_ = true;
};

class TReportShape : public TReportItem {
 public:
  TReportShape(TReportBand* band, TShapeKind shape) : TReportItem(band), Shape(shape) {}
  TShapeKind Shape;
  int PenWidth = 1;
  QColor PenColor = Qt::black;
  QColor BrushColor;  // invalid: not filled
};

class TReportImage : public TReportItem {
 public:
  explicit TReportImage(TReportBand* band) : TReportItem(band) {}
  QImage Picture;
  // A vector picture (a chart drawn for export) and the size it was recorded at.
  std::optional<QPicture> VectorPicture;
  QSizeF VectorSize;
  bool Stretch = false;
  bool Center = false;
  // The chart this picture stands for; that chart is then not drawn itself.
  const TReportChart* CoveredChart = nullptr;
};

class TReportChart : public TReportItem {
 public:
  explicit TReportChart(TReportBand* band);
  ~TReportChart() override;
  TMarelogChart* Chart() const { return chart_.get(); }

 private:
  std::unique_ptr<TMarelogChart> chart_;
};

class TReportBand {
 public:
  TReportBand(TBandType type, TReportBand* parent, int height)
      : Type(type), ParentBand(parent), Height(height) {}
  TBandType Type;
  TReportBand* ParentBand;
  int Height;
  int Width = 0;  // set by the report: the printable width
  bool Enabled = true;
  bool ForceNewPage = false;
  QColor Color;  // background (invalid: none)

  TReportLabel* AddLabel(int left, int top, const std::string& caption, const QFont& font);
  TReportShape* AddShape(TShapeKind shape, int left, int top, int width, int height);
  TReportImage* AddImage(int left, int top, int width, int height);
  TReportChart* AddChart(int left, int top, int width, int height);
  // Frees an item of this band.
  void FreeItem(TReportItem* item);
  const std::vector<std::unique_ptr<TReportItem>>& Items() const { return items_; }

 private:
  std::vector<std::unique_ptr<TReportItem>> items_;
};

class TReport {
 public:
  TReport();
  double PaperWidthMM = 210.0, PaperHeightMM = 297.0;
  double MarginTopMM = 10.0, MarginBottomMM = 10.0541666666667, MarginLeftMM = 10.0,
         MarginRightMM = 10.0;
  int FrameWidth = 3;  // 0: no page frame
  QFont DefaultFont;
  std::string Title;

  // Child bands follow their parent; detail bands print in the order they were added.
  TReportBand* AddBand(TBandType type, int height, TReportBand* parent = nullptr);
  void FreeBand(TReportBand* band);
  void Clear();
  const std::vector<std::unique_ptr<TReportBand>>& Bands() const { return bands_; }

  int PrintableWidth() const;
  double PrintableHeight() const;
  // Layout sizes are resolution independent here: the renderer scales to every device.
  static int ScaleDimension(int size) { return size; }

  TPreparedReport Prepare() const;

 private:
  std::vector<std::unique_ptr<TReportBand>> bands_;
};
