#pragma once
// "Specify New Directory for Moved Files": the new folder of data files that were moved, for the
// one missing file, all missing files or all files. Its result is 2 when OK succeeded and 1 for
// Cancel or the close box.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <functional>

#include "types/dynamic_arrays.h"

class TFormSpecifyNewDirectory : public QDialog {
  Q_OBJECT
 public:
  explicit TFormSpecifyNewDirectory(QWidget* parent = nullptr);

  QLabel* Label1;
  QLineEdit* EditDir;
  QPushButton* ButtonBrowse;
  QComboBox* ComboBox1;
  QPushButton* Button1;
  QPushButton* Button2;
  TDynamicVectorString OldStrList;
  TDynamicVectorString NewStrList;
  std::int32_t FileNo = 0;

  void Button1Click();
  void Button2Click();
  void ButtonBrowseClick();

 public slots:
  void reject() override;  // the close box: result 1
};

// Shows the dialog for file FileNo of Names (the one that is missing), starting in that file's
// folder, through Exec (a modal run when empty). True with the names in their new folder when the
// user confirmed; false, NewNames untouched, otherwise.
bool ChooseNewDirectoryForFile(QWidget* Parent, const std::function<void(QDialog*)>& Exec,
                               const TDynamicVectorString& Names, std::size_t FileNo,
                               TDynamicVectorString& NewNames);
