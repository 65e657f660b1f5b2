#pragma once
// The frame of a per-file "Show Details" dialog: the input's caption above a grid with one row
// per data file (its name, then the value), "Apply && Close" and "Cancel" below. A component's
// dialog fills the grid and applies the cells; Cancel closes without a change.
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <functional>
#include <string>

#include "ui/forms/velmar_string_grid.h"

class TShowDetailsDialog : public QDialog {
  Q_OBJECT
 public:
  // Name: the dialog's object name. Title: the caption of the input's label. SetEdit shows the
  // common value (or "See Details") in the input's edit; EditChange is the window's
  // input-changed handler, called when a value changed.
  TShowDetailsDialog(QWidget* Owner, const char* Name, const std::string& Title,
                     std::function<void(const std::string&)> SetEdit,
                     std::function<void()> EditChange);

  QLabel* Label1;
  TVelmarStringGrid* StringGridViewDetails;
  QMenu* PopupMenu1;     // "Paste" into the grid
  QPushButton* Button1;  // "Apply && Close"
  QPushButton* Button2;  // "Cancel"

 protected:
  // Row r of the grid: the file's name without its folder and the value's text.
  void SetDetailsRow(int r, const std::string& FileName, const std::string& Value);

  std::function<void(const std::string&)> setEdit_;
  std::function<void()> editChange_;
};
