#include "ui/forms/elided_label.h"

#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <limits>
#include <utility>

namespace {
// The widths the label asks for, in average characters: enough to read a status at a glance.
constexpr int kMinimumChars = 8;
constexpr int kPreferredChars = 30;
// What a shortened file name keeps at least, in average characters: of its folder (with the
// "…"), and of its own name.
constexpr int kShortestFolderChars = 8;
constexpr int kShortestNameChars = 12;

// The file names of a text: from a "/" at its start or after a blank or "(", up to a blank, a
// ":", ";", "," or ")" (a sentence's full stop after the name is not part of it).
std::vector<std::pair<qsizetype, qsizetype>> FileNames(const QString& Text) {
  std::vector<std::pair<qsizetype, qsizetype>> names;
  for (qsizetype i = 0; i < Text.size(); ++i) {
    if (Text[i] != QChar('/') || (i > 0 && !Text[i - 1].isSpace() && Text[i - 1] != QChar('(')))
      continue;
    qsizetype end = i;
    while (end < Text.size() && !Text[end].isSpace() &&
           QStringLiteral(":;,)").indexOf(Text[end]) < 0)
      ++end;
    qsizetype last = end;
    while (last > i + 1 && Text[last - 1] == QChar('.')) --last;
    names.emplace_back(i, last - i);
    i = end;
  }
  return names;
}

// Piece cut in its middle by Cut pixels, to no less than Least pixels.
QString CutInMiddle(const QString& Piece, const QFontMetrics& Metrics, int Least, int Cut) {
  const int width = Metrics.horizontalAdvance(Piece);
  if (Cut <= 0 || width <= Least) return Piece;
  return Metrics.elidedText(Piece, Qt::ElideMiddle, std::max(Least, width - Cut));
}

// Text with its file names shortened, the widest first, until it fits Width or every name is
// as short as it goes.
QString ShortenFileNames(const QString& Text, const QFontMetrics& Metrics, int Width) {
  QString text = Text;
  std::vector<std::pair<qsizetype, qsizetype>> names = FileNames(text);
  // Widest first; each is shortened once, from the end of the text so that the earlier
  // positions stay.
  std::vector<std::pair<int, std::size_t>> order;
  for (std::size_t k = 0; k < names.size(); ++k)
    order.emplace_back(Metrics.horizontalAdvance(text.mid(names[k].first, names[k].second)), k);
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a > b; });
  std::vector<QString> shortened(names.size());
  for (std::size_t k = 0; k < names.size(); ++k)
    shortened[k] = text.mid(names[k].first, names[k].second);
  const auto joined = [&] {
    QString all = text;
    for (std::size_t k = names.size(); k-- > 0;)
      all.replace(names[k].first, names[k].second, shortened[k]);
    return all;
  };
  // The widths of a text's pieces do not add up to the width of the text (kerning, rounding):
  // a name's folder is cut by what the joined text measures too wide, again, until the joined
  // text fits or the folder is as short as it goes; then its own name alike.
  const auto excess = [&] { return Metrics.horizontalAdvance(joined()) - Width; };
  const int leastFolder = Metrics.averageCharWidth() * kShortestFolderChars;
  const int leastOwn = Metrics.averageCharWidth() * kShortestNameChars;
  int over = excess();
  for (const auto& [width, k] : order) {
    const qsizetype slash = shortened[k].lastIndexOf(QChar('/'));
    const QString folder = shortened[k].left(slash + 1);
    const QString own = shortened[k].mid(slash + 1);
    QString shortFolder = folder;
    const int folderCut = Metrics.horizontalAdvance(folder) - leastFolder;  // the most
    for (int cut = 0; over > 0 && cut < folderCut; over = excess()) {
      cut = std::min(folderCut, cut + over);
      shortFolder = CutInMiddle(folder, Metrics, leastFolder, cut);
      shortened[k] = shortFolder + own;
    }
    const int ownCut = Metrics.horizontalAdvance(own) - leastOwn;
    for (int cut = 0; over > 0 && cut < ownCut; over = excess()) {
      cut = std::min(ownCut, cut + over);
      shortened[k] = shortFolder + CutInMiddle(own, Metrics, leastOwn, cut);
    }
    if (over <= 0) break;
  }
  return joined();
}

QString Joined(const std::vector<TElidedLabel::TPart>& Parts, int BelowRank) {
  QString text;
  for (const TElidedLabel::TPart& part : Parts)
    if (part.Rank < BelowRank) text += part.Text;
  return text;
}

// The ranked parts as they fit Width (see the header).
QString FitParts(const std::vector<TElidedLabel::TPart>& Parts, const QFontMetrics& Metrics,
                 int Width) {
  int top = 0;
  for (const TElidedLabel::TPart& part : Parts) top = std::max(top, part.Rank);
  for (int below = top + 1; below >= 2; --below) {
    const QString text = Joined(Parts, below);
    if (Metrics.horizontalAdvance(text) <= Width) return text;
  }
  // A text that fits as measured is shown as it is: elidedText measures unrounded widths and
  // would cut the end of a text that measures exactly the label's width.
  for (int below = 2; below >= 1; --below) {
    const QString text = ShortenFileNames(Joined(Parts, below), Metrics, Width);
    if (Metrics.horizontalAdvance(text) <= Width) return text;
    if (below == 1) return Metrics.elidedText(text, Qt::ElideRight, Width);
  }
  return {};
}
}  // namespace

TElidedLabel::TElidedLabel(QWidget* Parent) : QLabel(Parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  // The application shows tooltips only in the active window; the whole text of a status is
  // wanted in any window.
  hover_.setSingleShot(true);
  hover_.setInterval(700);
  connect(&hover_, &QTimer::timeout, this, [this] {
    if (underMouse() && !toolTip().isEmpty() && !window()->isActiveWindow())
      QToolTip::showText(QCursor::pos(), toolTip(), this, rect());
  });
}

bool TElidedLabel::event(QEvent* Event) {
  if (Event->type() == QEvent::Enter) hover_.start();
  if (Event->type() == QEvent::Leave) hover_.stop();
  return QLabel::event(Event);
}

void TElidedLabel::setText(const QString& Text) {
  parts_.clear();
  QLabel::setText(Text);
  UpdateToolTip();
}

void TElidedLabel::SetParts(const std::vector<TPart>& Parts) {
  parts_ = Parts;
  QLabel::setText(Joined(parts_, std::numeric_limits<int>::max()));
  update();
  UpdateToolTip();
}

QString TElidedLabel::ShownText() const {
  const int width = std::max(0, contentsRect().width());
  if (!parts_.empty()) return FitParts(parts_, fontMetrics(), width);
  // Cut in the middle: a status names its subject first and its reason or outcome last.
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, width);
}

QSize TElidedLabel::sizeHint() const {
  const QSize whole = QLabel::sizeHint();
  const int cap = fontMetrics().averageCharWidth() * kPreferredChars;
  return {std::min(whole.width(), cap), whole.height()};
}

QSize TElidedLabel::minimumSizeHint() const {
  const QSize whole = QLabel::minimumSizeHint();
  const int least = fontMetrics().averageCharWidth() * kMinimumChars;
  return {std::min(whole.width(), least), whole.height()};
}

void TElidedLabel::paintEvent(QPaintEvent* Event) {
  (void)Event;
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()), palette(),
                        isEnabled(), ShownText(), foregroundRole());
}

void TElidedLabel::resizeEvent(QResizeEvent* Event) {
  QLabel::resizeEvent(Event);
  UpdateToolTip();
}

void TElidedLabel::UpdateToolTip() {
  // The tooltip holds the whole text only while the label cuts it.
  setToolTip(ShownText() == text() ? QString() : text());
}
