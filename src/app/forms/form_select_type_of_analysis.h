#pragma once
// "Select Type of Analysis...": data files opened without a project wait in Files until the user
// picks the component that receives them.
#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <string>
#include <vector>

class TFormSelectTypeOfAnalysis : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSelectTypeOfAnalysis(QWidget* parent = nullptr);

  std::vector<std::string> Files;  // the queue, in the order the files were queued
  QComboBox* ComboBoxTypeOfAnalysis;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;

  void ButtonOKClick();
  void ButtonCancelClick();
  // Disables the choices whose component is not part of this build.
  void RefreshChoices();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
};

extern TFormSelectTypeOfAnalysis* FormSelectTypeOfAnalysis;
