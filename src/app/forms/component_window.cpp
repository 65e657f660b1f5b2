#include "app/forms/component_window.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMdiSubWindow>
#include <algorithm>
#include <array>

#include "app/forms/form_main.h"
#include "ui/forms/ui_prompt.h"

namespace {
std::array<TComponentFactory, kComponentCount>& Factories() {
  static std::array<TComponentFactory, kComponentCount> factories;
  return factories;
}
}  // namespace

TComponentWindow::TComponentWindow(TComponentKind kind, QWidget* parent)
    : QWidget(parent), FKind(kind) {
  setObjectName(ComponentInfo(kind).WindowClass);
  SetProjectFileName(kNonameProject);
}

void TComponentWindow::SetProjectFileName(const std::string& FileName) {
  FProjectFileName = FileName;
  setWindowTitle(QString::fromStdString(ComponentCaption(FKind, FileName)));
}

bool TComponentWindow::event(QEvent* event) {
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
    const TPromptAnswer answer =
        UiPrompt().Ask("Do you want to save changes to the project?", TPromptKind::Confirmation,
                       TPromptButtons::YesNoCancel);
    if (answer == TPromptAnswer::Cancel) {
      event->ignore();
      return;
    }
    if (answer == TPromptAnswer::Yes) {
      // A cancelled or failed save keeps the window and its changes.
      if (!FormMain || !FormMain->FileSaveProjectExecute(this)) {
        event->ignore();
        return;
      }
    } else if (FormMain) {
      FormMain->SetSaveActionsEnabled(false);
    }
  }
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
  return key.empty() || !FSavedStateKey || *FSavedStateKey != key;
}

void RegisterComponentFactory(TComponentKind kind, TComponentFactory factory) {
  Factories()[static_cast<std::size_t>(kind)] = std::move(factory);
}

bool ComponentAvailable(TComponentKind kind) {
  return static_cast<bool>(Factories()[static_cast<std::size_t>(kind)]);
}

TComponentWindow* CreateComponentWindow(TComponentKind kind) {
  const TComponentFactory& factory = Factories()[static_cast<std::size_t>(kind)];
  return factory ? factory() : nullptr;
}
