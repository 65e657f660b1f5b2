#pragma once
// A one-line label of a status bar whose text may be longer than any screen (a status naming
// files, failed steps, errors): it never asks its window for the width of the whole text. A text
// wider than the label is shown with "…" for its middle, and the whole text is the tooltip, shown
// on hover also while the window is not the active one (a series watched from another program).
// text() is always the whole text.
//
// A text given in ranked parts (SetParts) is shortened by what it says instead: the parts of
// rank 2 and above go first, the highest rank first; then the long file names of the rest are
// shortened in their own middle; then the parts of rank 1 go; what is left is cut at its end.
#include <QLabel>
#include <QString>
#include <QTimer>
#include <vector>

class TElidedLabel : public QLabel {
 public:
  explicit TElidedLabel(QWidget* Parent = nullptr);
  // Hides QLabel::setText so that every text set through this type keeps the tooltip right.
  void setText(const QString& Text);
  struct TPart {
    QString Text;
    int Rank = 0;  // 0: stays longest
  };
  // The text of these parts, in their order.
  void SetParts(const std::vector<TPart>& Parts);
  // The text as painted: the whole text, or its start, "…" and its end.
  QString ShownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool event(QEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void UpdateToolTip();
  std::vector<TPart> parts_;  // empty: the text is cut in its middle
  QTimer hover_;              // the rest of the mouse over the label, for an inactive window
};
