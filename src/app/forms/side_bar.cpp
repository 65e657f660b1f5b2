/*
 * Builds a dark column of category labels and tool buttons inside a scroll area and keeps its look
 * in step with a few stored settings. Each setter stores its value and calls UpdateButtons, which
 * restyles the buttons, shows or hides the headers and the bar itself, and emits LayoutChanged.
 * The bar does not set its own width: ShownWidth and DockedWidth only report it, so whoever lays
 * out the bar reads them again after that signal.
 */
#include "app/forms/side_bar.h"

#include <QLabel>
#include <QScrollArea>

TSideBar::TSideBar(QWidget* parent) : QFrame(parent) {
  setObjectName("SplitViewLeft");
  setAutoFillBackground(true);
  // Background 3289650 (red, green and blue 50); categories and hot buttons 12477460.
  setStyleSheet(
      "#SplitViewLeft { background: rgb(50,50,50); }"
      "#CategoryButtons6 { background: rgb(50,50,50); }"
      "QLabel { color: white; background: rgb(20,100,190); font-family: Arial; padding: 2px; }"
      "QToolButton { color: white; font-family: Arial; border: none; text-align: left; }"
      "QToolButton:hover { background: rgb(20,100,190); }"
      "QToolButton:disabled { color: rgb(140,140,140); }");
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget(scroll);
  inner->setObjectName("CategoryButtons6");
  FColumn = new QVBoxLayout(inner);
  FColumn->setContentsMargins(0, 0, 0, 0);
  FColumn->setSpacing(0);
  // The stretch stays the last item and takes the spare height, which keeps the rows packed at the
  // top. AddCategory counts on it being there.
  FColumn->addStretch(1);
  scroll->setWidget(inner);
  outer->addWidget(scroll);
  hide();
}

void TSideBar::AddCategory(const QString& caption, const std::vector<QAction*>& actions) {
  auto* header = new QLabel(caption, this);
  // With only the stretch, count is 1, so the header goes to row 0 and its buttons to 1, 2 and so
  // on. After a category with two buttons the next header goes to row 3.
  const int at = FColumn->count() - 1;  // before the stretch
  FColumn->insertWidget(at, header);
  FHeaders.push_back(header);
  int row = at + 1;
  for (QAction* action : actions) {
    auto* button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setAutoRaise(true);
    FColumn->insertWidget(row++, button);
    FButtons.push_back(button);
  }
  UpdateButtons();
}

void TSideBar::SetOpened(bool opened) {
  FOpened = opened;
  UpdateButtons();
}
void TSideBar::SetDisplayMode(TDisplayMode mode) {
  FDisplayMode = mode;
  UpdateButtons();
}
void TSideBar::SetCloseStyle(TCloseStyle style) {
  FCloseStyle = style;
  UpdateButtons();
}
void TSideBar::SetCompactWidth(int width) {
  FCompactWidth = width;
  UpdateButtons();
}
void TSideBar::SetOpenedWidth(int width) {
  FOpenedWidth = width;
  UpdateButtons();
}
void TSideBar::SetButtonSize(int width, int height) {
  FButtonWidth = width;
  FButtonHeight = height;
  UpdateButtons();
}

int TSideBar::ShownWidth() const {
  if (FOpened) return FOpenedWidth;
  return FCloseStyle == TCloseStyle::Compact ? FCompactWidth : 0;
}

int TSideBar::DockedWidth() const {
  return FDisplayMode == TDisplayMode::Docked ? ShownWidth() : 0;
}

void TSideBar::UpdateButtons() {
  const bool compact = !FOpened;
  for (QToolButton* b : FButtons) {
    b->setToolButtonStyle(compact ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    // The icon is a square of three quarters of the button width, 24 for 32. Multiplying first
    // matters, as 3 / 4 alone is 0 in integers.
    b->setIconSize(QSize(FButtonWidth * 3 / 4, FButtonWidth * 3 / 4));
    b->setFixedHeight(FButtonHeight);
  }
  for (QWidget* h : FHeaders) h->setVisible(!compact);
  setVisible(ShownWidth() > 0);
  emit LayoutChanged();
}
