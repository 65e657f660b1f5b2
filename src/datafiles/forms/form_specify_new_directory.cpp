/*
 * Asks where moved data files are now and works out their new names. ChooseNewDirectoryForFile
 * fills the dialog's old names and file number and then runs it; OK lets RelocateMovedFiles build
 * NewStrList from them and the typed folder. The names travel back through the dialog's public
 * fields and are copied to the caller after a confirmed run.
 */
#include "datafiles/forms/form_specify_new_directory.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>

#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_add_file.h"
#include "datafiles/relocate_files.h"
#include "types/main_settings.h"
#include "ui/forms/ui_prompt.h"

TFormSpecifyNewDirectory::TFormSpecifyNewDirectory(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName("FormSpecifyNewDirectory");
  setWindowTitle("Specify New Directory for Moved Files");
  Label1 = new QLabel("New directory", this);
  EditDir = new QLineEdit(this);
  EditDir->setObjectName("EditDir");
  ButtonBrowse = new QPushButton("Browse", this);
  ButtonBrowse->setObjectName("ButtonBrowse");
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  // The index of the chosen entry is cast to TRelocateScope, so the order here must match that
  // enumeration.
  ComboBox1->addItems(
      {"Apply to this file only", "Apply to all missing files", "Apply to all files"});
  ComboBox1->setCurrentIndex(0);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");
  connect(Button1, &QPushButton::clicked, this, &TFormSpecifyNewDirectory::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFormSpecifyNewDirectory::Button2Click);
  connect(ButtonBrowse, &QPushButton::clicked, this, &TFormSpecifyNewDirectory::ButtonBrowseClick);

  auto* layout = new QGridLayout(this);
  layout->addWidget(Label1, 0, 0);
  layout->addWidget(EditDir, 1, 0);
  layout->addWidget(ButtonBrowse, 1, 1);
  layout->addWidget(ComboBox1, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons, 3, 0, 1, 2);
  resize(480, 140);
}

void TFormSpecifyNewDirectory::Button1Click() {
  std::string missing;
  const std::string dir = EditDir->text().toStdString();
  // A failed relocation leaves the dialog open with the typed folder, so the user can correct it
  // or cancel.
  if (!RelocateMovedFiles(OldStrList, FileNo, dir,
                          static_cast<TRelocateScope>(ComboBox1->currentIndex()), NewStrList,
                          missing, RelocationFileExists)) {
    UiPrompt().Tell(RelocationMissingMessage(missing, dir), TPromptKind::Error);
    return;
  }
  // The result codes are the dialog's own: Cancel's 1 equals QDialog::Accepted, so a caller has to
  // compare with 2 and not with Accepted.
  done(2);
}

void TFormSpecifyNewDirectory::Button2Click() { done(1); }

// QDialog's own reject would give 0; this makes Escape and the close box end like Cancel.
void TFormSpecifyNewDirectory::reject() { done(1); }

void TFormSpecifyNewDirectory::ButtonBrowseClick() {
  auto* browse = new TFormBrowseDir(this);
  QPointer<TFormBrowseDir> guard(browse);
  // Starts at the typed folder; when that cannot be selected, the default data folder is tried
  // instead.
  if (!browse->ShellTreeView->SelectFolder(EditDir->text().toStdString())) {
    browse->ShellTreeView->SelectFolder(MainSettings().DefaultDataFilesDir);
  }
  connect(browse->ButtonOK, &QPushButton::clicked, this, [this, browse] {
    EditDir->setText(QString::fromStdString(browse->ShellTreeView->SelectedFolder()));
    browse->close();
  });
  browse->exec();
}

bool ChooseNewDirectoryForFile(QWidget* Parent, const std::function<void(QDialog*)>& Exec,
                               const TDynamicVectorString& Names, std::size_t FileNo,
                               TDynamicVectorString& NewNames) {
  // Checked first because Names[FileNo] is read below to preset the folder.
  if (FileNo >= Names.size()) return false;
  TFormSpecifyNewDirectory dialog(Parent);
  dialog.OldStrList = Names;
  dialog.FileNo = static_cast<std::int32_t>(FileNo);
  dialog.EditDir->setText(QString::fromStdString(FolderWithSeparator(Names[FileNo])));
  if (Exec)
    Exec(&dialog);
  else
    dialog.exec();
  // A run that ended without OK's code, or a list that does not pair one to one with Names, leaves
  // NewNames untouched.
  if (dialog.result() != 2 || dialog.NewStrList.size() != Names.size()) return false;
  NewNames = dialog.NewStrList;
  return true;
}
