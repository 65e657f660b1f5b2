/*
 * Builds a report from bands holding labels, shapes, images and charts, and lays it out into
 * sheets of drawable elements. The report owns its bands and each band owns its items, so the
 * pointers handed out by the Add methods end with their owner. Prepare orders the bands, then
 * walks down the sheet with a running y, turning each band's items into elements at absolute
 * positions in layout pixels. Texts are measured on a fixed surface, so the layout does not follow
 * the output device.
 */
#include "ui/report/report.h"

#include <QFontMetrics>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>

#include "types/errors.h"

namespace {

// 25.4 mm make an inch: 190 mm between the default side margins give 718.1 pixels.
double MmToPx(double mm) { return mm / 25.4 * kReportDesignDpi; }

// A 96-dpi surface on which texts are measured, so that widths in layout pixels do not depend
// on the screen or printer.
const QImage& MeasureSurface() {
  static const QImage image = [] {
    QImage i(1, 1, QImage::Format_RGB32);
    // QImage holds its resolution in dots per metre: 96 / 0.0254 rounds to 3780.
    const int dpm = static_cast<int>(std::lround(kReportDesignDpi / 0.0254));
    i.setDotsPerMeterX(dpm);
    i.setDotsPerMeterY(dpm);
    return i;
  }();
  return image;
}

QString DisplayLines(const std::string& text) {
  QString s = QString::fromStdString(text);
  // The pair must go first; otherwise the next replacement would turn one CR LF into two line
  // breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

}  // namespace

QFont ReportFont(const std::string& name, int pointSize, bool bold, bool italic) {
  const std::string family = name == "Arial" ? "Liberation Sans" : name;
  QFont f(QString::fromStdString(family));
  // Points at 96 dpi as whole pixels, rounded as the platform's MulDiv does.
  f.setPixelSize(std::max(1, (pointSize * 96 + 36) / 72));
  f.setBold(bold);
  f.setItalic(italic);
  // Hinting and kerning would change glyph advances, and with them the widths that GetTextWidth
  // reports.
  f.setHintingPreference(QFont::PreferNoHinting);
  f.setKerning(false);
  return f;
}

int GetTextWidth(const std::string& Text, const QFont& Font) {
  const QFontMetrics fm(Font, &MeasureSurface());
  int widest = 0;
  for (const QString& line : DisplayLines(Text).split(QChar('\n')))
    widest = std::max(widest, fm.horizontalAdvance(line));
  return widest;
}

// ---------------- items ----------------

TReportLabel::TReportLabel(TReportBand* band) : TReportItem(band), font_(ReportFont("Arial", 10)) {}

// Runs after every change of caption, font or mode. While autoSize_ is on, a Width set by hand
// lasts only until the next of these setters.
void TReportLabel::Fit() {
  if (autoSize_) Width = GetTextWidth(caption_, font_);
}

void TReportLabel::SetCaption(const std::string& caption) {
  caption_ = caption;
  Fit();
}

void TReportLabel::SetFont(const QFont& font) {
  font_ = font;
  Fit();
}

void TReportLabel::SetAutoSize(bool autoSize) {
  autoSize_ = autoSize;
  Fit();
}

TReportChart::TReportChart(TReportBand* band)
    : TReportItem(band), chart_(std::make_unique<TMarelogChart>()) {
  // Report charts are drawn crisp and in the report's font.
  chart_->setNotAntialiasedElements(QCP::aeNone);
  QFont f = ReportFont("Arial", 8);
  chart_->setFont(f);
  for (QCPAxis* a : chart_->axisRect()->axes()) {
    a->setTickLabelFont(f);
    a->setLabelFont(f);
  }
  chart_->legend->setFont(f);
}

TReportChart::~TReportChart() = default;

// ---------------- bands ----------------

TReportLabel* TReportBand::AddLabel(int left, int top, const std::string& caption,
                                    const QFont& font) {
  auto label = std::make_unique<TReportLabel>(this);
  label->Left = left;
  label->Top = top;
  label->SetFont(font);
  // One line's height, whatever the caption holds. Further lines run past the bounds but are still
  // drawn, because the renderer does not clip text.
  label->Height = QFontMetrics(font, &MeasureSurface()).height();
  label->SetCaption(caption);
  items_.push_back(std::move(label));
  // The items sit behind unique_ptr, so this pointer stays valid when the vector grows, until
  // FreeItem or the end of the band.
  return static_cast<TReportLabel*>(items_.back().get());
}

TReportShape* TReportBand::AddShape(TShapeKind shape, int left, int top, int width, int height) {
  items_.push_back(std::make_unique<TReportShape>(this, shape));
  items_.back()->SetBounds(left, top, width, height);
  return static_cast<TReportShape*>(items_.back().get());
}

TReportImage* TReportBand::AddImage(int left, int top, int width, int height) {
  items_.push_back(std::make_unique<TReportImage>(this));
  items_.back()->SetBounds(left, top, width, height);
  return static_cast<TReportImage*>(items_.back().get());
}

TReportChart* TReportBand::AddChart(int left, int top, int width, int height) {
  items_.push_back(std::make_unique<TReportChart>(this));
  items_.back()->SetBounds(left, top, width, height);
  return static_cast<TReportChart*>(items_.back().get());
}

// Compares addresses only, so an item of another band or nullptr leaves the list unchanged.
void TReportBand::FreeItem(TReportItem* item) {
  items_.erase(
      std::remove_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == item; }),
      items_.end());
}

// ---------------- report ----------------

TReport::TReport() : DefaultFont(ReportFont("Arial", 10)) {}

TReportBand* TReport::AddBand(TBandType type, int height, TReportBand* parent) {
  // Accepting only its own bands as parents lets FreeBand find every child that refers to the
  // freed band.
  if (parent && std::none_of(bands_.begin(), bands_.end(),
                             [&](const auto& b) { return b.get() == parent; })) {
    throw EMarelogError("The parent band belongs to another report");
  }
  bands_.push_back(std::make_unique<TReportBand>(type, parent, height));
  // Taken once, here: paper or margins changed later do not reach bands already added.
  bands_.back()->Width = PrintableWidth();
  return bands_.back().get();
}

void TReport::FreeBand(TReportBand* band) {
  // Children chained to a freed band lose their parent rather than dangle.
  for (auto& b : bands_) {
    // This has to happen before the erase. A Child band left without a parent then prints as the
    // start of its own chain, at its place in bands_.
    if (b->ParentBand == band) b->ParentBand = nullptr;
  }
  bands_.erase(
      std::remove_if(bands_.begin(), bands_.end(), [&](const auto& p) { return p.get() == band; }),
      bands_.end());
}

void TReport::Clear() { bands_.clear(); }

int TReport::PrintableWidth() const {
  return static_cast<int>(MmToPx(PaperWidthMM - MarginLeftMM - MarginRightMM));
}

double TReport::PrintableHeight() const {
  return MmToPx(PaperHeightMM - MarginTopMM - MarginBottomMM);
}

namespace {

// Appends at most one element for an item, moving its band-relative bounds to the page by x0 and
// y0. Disabled items, empty images and covered charts add nothing.
void AddItemElements(const TReportItem& item, double x0, double y0,
                     const std::vector<const TReportChart*>& covered,
                     std::vector<TReportElement>& out) {
  if (!item.Enabled) return;
  const QRectF rect(x0 + item.Left, y0 + item.Top, item.Width, item.Height);
  if (const auto* label = dynamic_cast<const TReportLabel*>(&item)) {
    TReportElement e;
    e.Kind = TReportElement::TKind::Text;
    e.Rect = rect;
    e.Text = DisplayLines(label->Caption());
    e.Font = label->Font();
    e.Color = label->FontColor;
    if (!label->Transparent) e.Fill = label->Color;
    e.Flags = static_cast<qint32>(label->Alignment | Qt::AlignTop) |
              (label->WordWrap ? Qt::TextWordWrap : 0);
    out.push_back(std::move(e));
  } else if (const auto* shape = dynamic_cast<const TReportShape*>(&item)) {
    TReportElement e;
    e.Color = shape->PenColor;
    e.PenWidth = shape->PenWidth;
    e.Rect = rect;
    if (shape->Shape == TShapeKind::Rectangle) {
      e.Kind = TReportElement::TKind::Rectangle;
      e.Fill = shape->BrushColor;
    } else {
      e.Kind = TReportElement::TKind::Line;
      if (shape->Shape == TShapeKind::HorLine) {
        // A line runs through the middle of its bounds: a horizontal one 10 high at y 20 is drawn
        // at y 25.
        e.P1 = QPointF(rect.left(), rect.center().y());
        e.P2 = QPointF(rect.right(), rect.center().y());
      } else {
        e.P1 = QPointF(rect.center().x(), rect.top());
        e.P2 = QPointF(rect.center().x(), rect.bottom());
      }
    }
    out.push_back(std::move(e));
  } else if (const auto* image = dynamic_cast<const TReportImage*>(&item)) {
    TReportElement e;
    e.Rect = rect;
    if (image->VectorPicture) {
      e.Kind = TReportElement::TKind::Picture;
      // QByteArray copies the recorded commands, so the prepared report does not need the item
      // afterwards.
      e.Picture =
          QByteArray(image->VectorPicture->data(), static_cast<int>(image->VectorPicture->size()));
      e.SourceSize = image->VectorSize;
    } else {
      if (image->Picture.isNull()) return;
      e.Kind = TReportElement::TKind::Image;
      e.Image = image->Picture;
      e.Stretch = image->Stretch;
      e.Center = image->Center;
    }
    out.push_back(std::move(e));
  } else if (const auto* chart = dynamic_cast<const TReportChart*>(&item)) {
    if (std::find(covered.begin(), covered.end(), chart) != covered.end()) return;
    const QPicture pic =
        chart->Chart()->RecordPicture(item.Width, item.Height, kReportDeviceDpi / kReportDesignDpi);
    TReportElement e;
    e.Kind = TReportElement::TKind::Picture;
    e.Rect = rect;
    e.Picture = QByteArray(pic.data(), static_cast<int>(pic.size()));
    // The same size as Rect, so DrawElement's scaling from SourceSize to Rect is 1 for charts.
    e.SourceSize = QSizeF(item.Width, item.Height);
    out.push_back(std::move(e));
  }
}

void AddBandElements(const TReportBand& band, double x0, double y0,
                     std::vector<TReportElement>& out) {
  if (band.Color.isValid()) {
    TReportElement bg;
    bg.Kind = TReportElement::TKind::Rectangle;
    bg.Rect = QRectF(x0, y0, band.Width, band.Height);
    bg.Fill = band.Color;
    // With width 0 DrawElement uses no pen, so the background gets no outline.
    bg.PenWidth = 0;
    out.push_back(std::move(bg));
  }
  // Covered charts are gathered before drawing because a chart may stand ahead of its image in the
  // list. A disabled image covers nothing, and its chart is drawn.
  std::vector<const TReportChart*> covered;
  for (const auto& item : band.Items()) {
    if (const auto* image = dynamic_cast<const TReportImage*>(item.get());
        image && image->Enabled && image->CoveredChart) {
      covered.push_back(image->CoveredChart);
    }
  }
  for (const auto& item : band.Items()) AddItemElements(*item, x0, y0, covered, out);
}

}  // namespace

TPreparedReport TReport::Prepare() const {
  TPreparedReport r;
  r.PageWidthMM = PaperWidthMM;
  r.PageHeightMM = PaperHeightMM;
  r.Title = Title;
  const double left = MmToPx(MarginLeftMM);
  const double top = MmToPx(MarginTopMM);
  const double bottom = top + PrintableHeight();

  const TReportBand* header = nullptr;
  const TReportBand* footer = nullptr;
  for (const auto& b : bands_) {
    // The first enabled header and the first enabled footer are used; further ones are left out.
    if (b->Type == TBandType::PageHeader && b->Enabled && !header) header = b.get();
    if (b->Type == TBandType::PageFooter && b->Enabled && !footer) footer = b.get();
  }
  // The print order: detail bands as added, each followed by its chain of children.
  std::vector<const TReportBand*> order;
  // Depth first: if A has children B and C, and B has child D, the order is A, B, D, C. It is a
  // std::function because a plain lambda cannot call itself by name.
  std::function<void(const TReportBand*)> addChain = [&](const TReportBand* band) {
    order.push_back(band);
    for (const auto& b : bands_) {
      if (b->ParentBand == band && b->Type == TBandType::Child) addChain(b.get());
    }
  };
  for (const auto& b : bands_) {
    // ParentBand matters only for Child bands; a SubDetail band starts its own chain even with a
    // parent.
    if (b->Type == TBandType::SubDetail || (b->Type == TBandType::Child && !b->ParentBand))
      addChain(b.get());
  }

  // The footer's height is kept free on every sheet, so bands stop above it.
  const double footerTop = footer ? bottom - footer->Height : bottom;
  double y = top;
  bool content = false;
  auto startSheet = [&] {
    r.Pages.emplace_back();
    y = top;
    content = false;
    if (header) {
      AddBandElements(*header, left, y, r.Pages.back().Elements);
      y += header->Height;
    }
  };
  auto finishSheet = [&] {
    auto& elements = r.Pages.back().Elements;
    if (footer) AddBandElements(*footer, left, footerTop, elements);
    if (FrameWidth > 0) {
      TReportElement frame;
      frame.Kind = TReportElement::TKind::Rectangle;
      frame.Rect = QRectF(left, top, PrintableWidth(), PrintableHeight());
      frame.Color = Qt::black;
      frame.PenWidth = FrameWidth;
      elements.push_back(std::move(frame));
    }
  };
  startSheet();
  for (const TReportBand* band : order) {
    // Skips this band alone; its children stand in the order by themselves and still print.
    if (!band->Enabled) continue;
    // A break needs content on the sheet, so ForceNewPage on the first band leaves no empty sheet,
    // and a band taller than the page is placed on a fresh one instead of breaking forever. The
    // 0.5 absorbs fractions: on default paper without header and footer the height is 1046.72, so
    // bands totalling 1047 fit and 1048 do not.
    if (content && (band->ForceNewPage || y + band->Height > footerTop + 0.5)) {
      finishSheet();
      startSheet();
    }
    AddBandElements(*band, left, y, r.Pages.back().Elements);
    y += band->Height;
    content = true;
  }
  // The last sheet still needs its footer and frame. A report without bands also comes out as one
  // sheet.
  finishSheet();
  return r;
}
