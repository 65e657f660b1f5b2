/*
 * Shows a non-blocking, stay-on-top information box when the settings and the chosen files'
 * formats call for it. ShowKVXDTXInfoIfNeeded makes that decision, creates the box and leaves it
 * in the global pointer. From then on the box lives on its own: the OK click hands the user's
 * choice to the host and closes it, and closing deletes it.
 */
#include "datafiles/forms/form_kvx_dtx_info.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "datafiles/file_list.h"
#include "datafiles/forms/data_file_host.h"
#include "types/main_settings.h"

QPointer<TFormKVXDTXInfo> FormKVXDTXInfo;

TFormKVXDTXInfo::TFormKVXDTXInfo(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint) {
  setObjectName("FormKVXDTXInfo");
  setWindowTitle("Information");
  // Closing deletes the object, so it has to be created with new; the global QPointer then turns
  // null by itself.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* picture = new QLabel(this);
  picture->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  auto* text = new QLabel(
      "Three different DTX/KVX formats regarding calibration coefficients is supported in "
      "Marelog.\n\nYou can chose between these three formats in the Options Menu (Main "
      "Menu->View->Options->File Formats). The format cannot be autodetected.",
      this);
  text->setObjectName("LabelInfo");
  text->setWordWrap(true);
  CheckBoxNeverShowAgian = new QCheckBox("Never show this message again", this);
  CheckBoxNeverShowAgian->setObjectName("CheckBoxNeverShowAgian");
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonOK->setDefault(true);
  connect(ButtonOK, &QPushButton::clicked, this, &TFormKVXDTXInfo::ButtonOKClick);

  auto* top = new QHBoxLayout;
  top->addWidget(picture, 0, Qt::AlignTop);
  top->addWidget(text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(CheckBoxNeverShowAgian);
  layout->addWidget(ButtonOK, 0, Qt::AlignHCenter);
  resize(420, 160);
}

void TFormKVXDTXInfo::ButtonOKClick() {
  // The stored value is the inverse of the check box: checked stores false.
  HostSetShowDTXKVXWarning(!CheckBoxNeverShowAgian->isChecked());
  close();
}

void TFormKVXDTXInfo::closeEvent(QCloseEvent* event) { event->accept(); }

void TFormKVXDTXInfo::keyPressEvent(QKeyEvent* event) {
  // Only OK closes the box.
  if (event->key() == Qt::Key_Escape) {
    event->ignore();
    return;
  }
  // Other keys keep QDialog's handling, so Enter still presses the default OK button. QDialog
  // itself would turn Escape into a reject, which bypasses ButtonOKClick.
  QDialog::keyPressEvent(event);
}

bool ShowKVXDTXInfoIfNeeded(const std::vector<std::string>& FormatDataFiles, QWidget* Parent) {
  if (!MainSettings().ShowDTXKVXWarning) return false;
  const bool any = std::any_of(FormatDataFiles.begin(), FormatDataFiles.end(), NeedsKVXDTXInfo);
  if (!any) return false;
  FormKVXDTXInfo = new TFormKVXDTXInfo(Parent);
  FormKVXDTXInfo->show();
  // show() returns at once, so true means the box is on screen, not that the user has answered it.
  return true;
}
