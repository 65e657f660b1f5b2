#pragma once
// "Show Details": the per-file values of one quantity of a batch window in a grid (file name,
// value). Apply checks every row, stores them all, marks the owner's results stale and gives the
// owner's edit the common value or "See Details"; a bad row stores nothing and keeps the dialog
// open. Used by the Filtering window; the same kit serves the other batch windows.
#include <QDialog>
#include <functional>
#include <string>

#include "processing/batch_file_arrays.h"

class QLabel;
class QPushButton;
class TVelmarStringGrid;

class TFormShowDetailsFiltering : public QDialog {
  Q_OBJECT
 public:
  // Arrays: the owner's per-file arrays; Title: the caption of the owner's label of the quantity.
  TFormShowDetailsFiltering(TBatchFileArrays& Arrays, std::int32_t DetailsVar,
                            const std::string& Title, QWidget* parent = nullptr);

  QLabel* Label1;
  TVelmarStringGrid* StringGridViewDetails;
  QPushButton *Button1, *Button2;
  // Called after a successful Apply: whether the results are stale, and the owner edit's text.
  std::function<void(bool Changed, const std::string& EditText)> Applied;

  void FormShow();
  void Button1Click();
  void StringGridViewDetailsExit();

 private:
  TBatchFileArrays& arrays_;
  std::int32_t code_;
};
