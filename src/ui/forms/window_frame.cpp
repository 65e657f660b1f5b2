/*
 * Closes the nearest MDI sub-window around a form, or its top-level window if none.
 */
#include "ui/forms/window_frame.h"

#include <QMdiSubWindow>
#include <QWidget>

void CloseWindowFrame(QWidget* Form) {
  for (QWidget* w = Form->parentWidget(); w; w = w->parentWidget())
    if (auto* frame = qobject_cast<QMdiSubWindow*>(w)) {
      frame->close();
      return;
    }
  if (QWidget* w = Form->window()) w->close();
}
