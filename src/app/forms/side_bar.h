#pragma once
// The component side bar (SplitViewLeft): one column of category headers and full-width buttons
// with caption and icon. Docked, it takes its width from the component area; as an overlay it is
// drawn over it. Closed, it collapses completely or keeps a compact strip of icons.
#include <QAction>
#include <QFrame>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

class TSideBar : public QFrame {
  Q_OBJECT
 public:
  enum class TDisplayMode { Docked, Overlay };
  enum class TCloseStyle { Collapse, Compact };

  explicit TSideBar(QWidget* parent = nullptr);

  // Appends a category header and then its buttons, one per action.
  void AddCategory(const QString& caption, const std::vector<QAction*>& actions);

  void SetOpened(bool opened);
  bool Opened() const { return FOpened; }
  void SetDisplayMode(TDisplayMode mode);
  TDisplayMode DisplayMode() const { return FDisplayMode; }
  void SetCloseStyle(TCloseStyle style);
  TCloseStyle CloseStyle() const { return FCloseStyle; }
  void SetCompactWidth(int width);
  int CompactWidth() const { return FCompactWidth; }
  void SetOpenedWidth(int width);
  int OpenedWidth() const { return FOpenedWidth; }
  void SetButtonSize(int width, int height);

  // The width the bar shows now: the open width, the compact width when closed in compact style,
  // 0 when closed and collapsed.
  int ShownWidth() const;
  // The width the component area gives up to the bar: ShownWidth when docked, 0 as an overlay.
  int DockedWidth() const;
  const std::vector<QToolButton*>& Buttons() const { return FButtons; }

 signals:
  void LayoutChanged();

 private:
  void UpdateButtons();
  bool FOpened = false;
  TDisplayMode FDisplayMode = TDisplayMode::Overlay;
  TCloseStyle FCloseStyle = TCloseStyle::Collapse;
  int FCompactWidth = 48;
  int FOpenedWidth = 200;
  int FButtonWidth = 32;
  int FButtonHeight = 36;
  QVBoxLayout* FColumn;
  std::vector<QToolButton*> FButtons;
  std::vector<QWidget*> FHeaders;
};
