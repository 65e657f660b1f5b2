#pragma once
// A one-line label of a status bar whose text may be longer than any screen (a status naming
// files, failed steps, errors): it never asks its window for the width of the whole text. A text
// wider than the label is shown with "…" for its middle, and the whole text is the tooltip.
// text() is always the whole text.
#include <QLabel>
#include <QString>

class TElidedLabel : public QLabel {
 public:
  explicit TElidedLabel(QWidget* Parent = nullptr);
  // Hides QLabel::setText so that every text set through this type keeps the tooltip right.
  void setText(const QString& Text);
  // The text as painted: the whole text, or its start, "…" and its end.
  QString ShownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void UpdateToolTip();
};
