/*
 * Holds what the component windows share: opening and remembered sizes, the frame's minimum width,
 * the close question and the table of factories that create the windows. Once a window is shown,
 * FitSubWindow chooses its size and passes the frame on to KeepSubWindowInArea. Both raise the
 * Fitting flag while they resize, so that resizeEvent does not store a size the program chose.
 * MarkProjectSaved keeps the state key that HasUnsavedChanges later compares, and closeEvent uses
 * that answer to decide whether to ask.
 */
#include "app/forms/component_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTimer>
#include <algorithm>
#include <array>

#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/zip_members.h"
#include "presentation/edit_rules.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/window_base.h"

namespace {
std::array<TComponentFactory, kComponentCount>& Factories() {
  // Built on first use, so a factory registered during static initialisation already finds the
  // table. Its slots start empty, which means not registered.
  static std::array<TComponentFactory, kComponentCount> factories;
  return factories;
}

// The window class name is part of the stored key, so renaming a class loses the sizes remembered
// for it.
QString SizeKey(TComponentKind Kind) {
  return QString("WindowSizes/") + ComponentInfo(Kind).WindowClass;
}

// Set while FitSubWindow sizes a frame: that size is not the user's.
bool& Fitting() {
  static bool fitting = false;
  return fitting;
}
}  // namespace

QSize TComponentWindow::OpeningSize() const {
  // Only a direct child counts as the form. Its size leaves out this window's layout margins, so
  // they are added; an invalid size falls through to the size hint below.
  if (auto* form = findChild<TWindowBase*>(QString(), Qt::FindDirectChildrenOnly)) {
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    if (const QSize own = form->OpeningSize(); own.isValid()) return own.grownBy(m);
  }
  const QSize minimum = layout() ? layout()->totalMinimumSize() : minimumSizeHint();
  // Takes the larger value in each direction: hint 400x300, current 640x200 and minimum 500x250
  // give 640x300.
  return sizeHint().expandedTo(size()).expandedTo(minimum);
}

std::optional<QSize> TComponentWindow::RememberedSize(TComponentKind Kind) {
  std::unique_ptr<QSettings> s = HostOpenSettings();
  if (!s) return std::nullopt;
  const QSize size = s->value(SizeKey(Kind)).toSize();
  if (!size.isValid() || size.isEmpty()) return std::nullopt;
  return size;
}

void TComponentWindow::RememberSize(TComponentKind Kind, const QSize& Size) {
  if (std::unique_ptr<QSettings> s = HostOpenSettings()) s->setValue(SizeKey(Kind), Size);
}

void TComponentWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A frame dragged by the user (a mouse button held, the frame neither maximised nor
  // minimised): the next window of this kind opens at this size.
  auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (!frame || Fitting() || !isVisible() || QApplication::mouseButtons() == Qt::NoButton) return;
  if (frame->isMaximized() || frame->isMinimized()) return;
  // Stores the size of the content, not of the frame; FitSubWindow adds the frame's share again.
  RememberSize(FKind, size());
}

void FitSubWindow(QMdiSubWindow* Sub, TComponentWindow* Window, const QSize& Area) {
  Fitting() = true;
  // The frame's own share (title bar, borders) as it stands now that it is shown.
  const QSize frame = Sub->size() - Window->size();
  const QSize minimum =
      Window->layout() ? Window->layout()->totalMinimumSize() : Window->minimumSizeHint();
  QSize wanted = TComponentWindow::RememberedSize(Window->Kind()).value_or(Window->OpeningSize());
  wanted = wanted.expandedTo(minimum) + frame;
  // The minimum is applied last, so it wins over the area: 1000x500 wanted in an 800x600 area with
  // a minimum of 300x650 gives 800x650.
  const QSize size = wanted.boundedTo(Area).expandedTo(minimum + frame);
  Sub->resize(size);
  Fitting() = false;
  KeepSubWindowInArea(Sub, Area);
}

void KeepSubWindowInArea(QMdiSubWindow* Sub, const QSize& Area) {
  if (Sub->isMaximized() || Sub->isMinimized() || Area.isEmpty()) return;
  static bool keeping = false;  // the resize below sends its own resize event
  if (keeping) return;
  keeping = true;
  Fitting() = true;
  const QSize minimum = Sub->minimumSizeHint().expandedTo(Sub->minimumSize());
  const QSize size = Sub->size().boundedTo(Area).expandedTo(minimum);
  if (size != Sub->size()) Sub->resize(size);
  // Fully inside the area where it fits; else from the area's top left corner.
  const int x = std::clamp(Sub->x(), 0, std::max(0, Area.width() - size.width()));
  // The inner max keeps the upper limit from falling below 0, which std::clamp does not allow. In
  // an area 600 high, a frame 200 high at y 500 moves to 400; one 700 high goes to 0.
  const int y = std::clamp(Sub->y(), 0, std::max(0, Area.height() - size.height()));
  if (x != Sub->x() || y != Sub->y()) Sub->move(x, y);
  Fitting() = false;
  keeping = false;
}

TComponentWindow::TComponentWindow(TComponentKind kind, QWidget* parent)
    : QWidget(parent), FKind(kind) {
  setObjectName(ComponentInfo(kind).WindowClass);
  SetProjectFileName(kNonameProject);
}

TComponentWindow::~TComponentWindow() { DetachEditExits(this); }

void TComponentWindow::SetProjectFileName(const std::string& FileName) {
  FProjectFileName = FileName;
  setWindowTitle(QString::fromStdString(ComponentCaption(FKind, FileName)));
}

bool TComponentWindow::event(QEvent* event) {
  // The base class goes first, so the minimum read below already reflects the event it handled.
  const bool done = QWidget::event(event);
  if (event->type() == QEvent::ParentChange || event->type() == QEvent::LayoutRequest)
    FollowFrameMinimumWidth();
  return done;
}

void TComponentWindow::FollowFrameMinimumWidth() {
  int width = minimumWidth();
  if (layout()) width = std::max(width, layout()->totalMinimumSize().width());
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
    const QMargins m = frame->contentsMargins();
    const int border = frame->layout() ? frame->layout()->contentsMargins().left() +
                                             frame->layout()->contentsMargins().right()
                                       : 0;
    // A content width of 600 with frame margins of 4 and layout margins of 2 on each side gives
    // 612.
    frame->setMinimumWidth(width + m.left() + m.right() + border);
  }
}

void TComponentWindow::closeEvent(QCloseEvent* event) {
  if (CalculationRunning()) {
    UiPrompt().Tell(
        "Calculation is running. You need manually to stop the calculation before form can "
        "close.",
        TPromptKind::Error);
    event->ignore();
    return;
  }
  if (!CloseWithoutSave && HasUnsavedChanges()) {
    // The question names the window and its project: with several windows open (closing the
    // main window asks for each) the user must know which one is meant.
    const std::string question = "Do you want to save changes to the project?" +
                                 std::string(kTwoReturns) + windowTitle().toStdString();
    const TPromptAnswer answer =
        UiPrompt().Ask(question, TPromptKind::Confirmation, TPromptButtons::YesNoCancel);
    if (answer == TPromptAnswer::Cancel) {
      event->ignore();
      return;
    }
    if (answer == TPromptAnswer::Yes) {
      // A cancelled or failed save keeps the window and its changes.
      if (!FormMain || !FormMain->FileSaveProjectExecute(this)) {
        // Without a main window there is nothing to save through, so Yes keeps the window open
        // then too.
        event->ignore();
        return;
      }
    } else if (FormMain) {
      // Reached only for No, since Cancel has already returned.
      FormMain->SetSaveActionsEnabled(false);
    }
  }
  // Set after the last path that can refuse, so a refused close never marks the window as closed.
  FClosed = true;
  event->accept();
}

void TComponentWindow::MarkProjectSaved() {
  const std::string key = ProjectStateKey();
  if (key.empty())
    FSavedStateKey.reset();
  else
    FSavedStateKey = key;
}

bool TComponentWindow::HasUnsavedChanges() const {
  const std::string key = ProjectStateKey();
  // A window never marked as saved counts as changed, even when it is untouched.
  return key.empty() || !FSavedStateKey || *FSavedStateKey != key;
}

void RegisterComponentFactory(TComponentKind kind, TComponentFactory factory) {
  // The kind is used directly as the index, so its value must be below kComponentCount. A second
  // registration replaces the first.
  Factories()[static_cast<std::size_t>(kind)] = std::move(factory);
}

bool ComponentAvailable(TComponentKind kind) {
  return static_cast<bool>(Factories()[static_cast<std::size_t>(kind)]);
}

TComponentWindow* CreateComponentWindow(TComponentKind kind) {
  const TComponentFactory& factory = Factories()[static_cast<std::size_t>(kind)];
  return factory ? factory() : nullptr;
}

void TComponentWindow::CloseAfterFailedOpen() {
  CloseWithoutSave = true;
  QWidget* target = parentWidget() ? parentWidget() : this;
  // The zero delay runs the close from the event loop, after the caller has returned. With target
  // as context, the call is dropped if target is deleted first.
  QTimer::singleShot(0, target, [target] { target->close(); });
}

std::function<std::string(const std::string&, const std::string&)>
TComponentWindow::MovedProjectRebase(const std::string& FileName) {
  // FileName is captured by value because the returned function may outlive the caller's string.
  return [FileName](const std::string& stored, const std::string& name) {
    std::string rebased = name;
    UpdateFilePathForMovedProject(stored, FileName, rebased, FileOrZipMemberExists);
    return rebased;
  };
}

std::function<std::uint32_t(int)> TComponentWindow::MainSeriesColor() {
  return [](int i) -> std::uint32_t {
    const std::vector<std::uint32_t>& c =
        FormMain ? FormMain->DefaultSeriesColors : std::vector<std::uint32_t>{};
    // With three colours, index 4 takes colour 1; the OR sets the alpha byte, so 0x000000FF
    // becomes 0xFF0000FF.
    return c.empty() ? 0xFF000000u : (c[static_cast<std::size_t>(i) % c.size()] | 0xFF000000u);
  };
}
