#pragma once
// "Edit Batch List": the jobs of a batch in run order, moved up and down, removed (selected or
// all) on a working copy; OK hands the copy back, Cancel drops it. Row i always shows job i.
#include <QDialog>
#include <vector>

#include "acquisition/acquisition_records.h"

class QPushButton;
class TSortListView;

class TFormEditBatch : public QDialog {
  Q_OBJECT
 public:
  explicit TFormEditBatch(QWidget* Parent = nullptr);
  void SetBatchList(const DataAcqBatchArray& List);

  DataAcqBatchArray BatchList;  // the working copy

  void ActionMoveUpExecute();
  void ActionMoveDownExecute();
  void ActionRemoveSelectedExecute();
  void ActionRemoveAllExecute();
  // Selects row Row alone; selects the rows flagged in Rows (one flag per row).
  void SelectRow(int Row);
  void SelectRows(const std::vector<bool>& Rows);
  // The current row (-1 without one) and one flag per row: selected or not.
  int SelectedRow() const;
  std::vector<bool> SelectedRows() const;

  TSortListView* ListViewJobs;
  QPushButton *ButtonRemove, *ButtonOK, *ButtonCancel, *BitBtnMoveUp, *BitBtnMoveDown;

 private:
  void Refill();
};
