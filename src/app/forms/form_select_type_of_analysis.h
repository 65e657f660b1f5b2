#pragma once
// "Select Type of Analysis...": data files opened without a project wait in Files until the user
// picks the component that receives them.
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <string>
#include <vector>

class TFormSelectTypeOfAnalysis : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSelectTypeOfAnalysis(QWidget* parent = nullptr);

  std::vector<std::string> Files;  // the queue, in the order the files were queued
  QListWidget* ListBoxFiles;       // the queued names, as the user sees them
  QComboBox* ComboBoxTypeOfAnalysis;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

  void ButtonOKClick();
  void ButtonCancelClick();
  // Disables the choices whose component is not part of this build; a disabled choice gives way
  // to the first available one.
  void RefreshChoices();
  // Lists the queue and shows the dialog in front (also when it is already shown and more files
  // were queued); nothing when the queue is empty.
  void ShowQueue();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

extern TFormSelectTypeOfAnalysis* FormSelectTypeOfAnalysis;
