#include "ui/forms/elided_label.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace {
// The widths the label asks for, in average characters: enough to read a status at a glance.
constexpr int kMinimumChars = 8;
constexpr int kPreferredChars = 30;
}  // namespace

TElidedLabel::TElidedLabel(QWidget* Parent) : QLabel(Parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
}

void TElidedLabel::setText(const QString& Text) {
  QLabel::setText(Text);
  UpdateToolTip();
}

QString TElidedLabel::ShownText() const {
  // Cut in the middle: a status names its subject first and its reason or outcome last.
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(0, contentsRect().width()));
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
