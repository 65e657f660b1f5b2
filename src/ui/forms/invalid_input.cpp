/*
 * Finds the label whose buddy is the refused control and adds its caption to the generic message.
 */
#include "ui/forms/invalid_input.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

std::string NameInvalidInput(const std::string& Message, const QWidget* Control) {
  if (Message != "One or more of the inputs are not valid" || !Control) return Message;
  QString caption;
  for (const QLabel* l : Control->window()->findChildren<QLabel*>())
    if (l->buddy() == Control) {
      caption = l->text();
      break;
    }
  // The mnemonic mark and trailing colons go, so "&Depth:" is named as "Depth"; a caption with
  // nothing left keeps the generic message.
  caption.remove('&');
  caption = caption.trimmed();
  while (caption.endsWith(':')) caption.chop(1);
  if (caption.isEmpty()) return Message;
  const auto* edit = qobject_cast<const QLineEdit*>(Control);
  const bool empty = edit && edit->text().trimmed().isEmpty();
  return Message + "\r\r" + caption.toStdString() + (empty ? " is empty" : " is not valid");
}
