#pragma once
// "Edit Batch List": the jobs of a batch in run order, moved up and down, removed (selected or
// all) on a working copy; OK hands the copy back, Cancel drops it. Row i always shows job i.
#include <QDialog>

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
  // Selects row Row (tests and the commands keep the moved job selected).
  void SelectRow(int Row);
  int SelectedRow() const;

  TSortListView* ListViewJobs;
  QPushButton *ButtonRemove, *ButtonOK, *ButtonCancel, *BitBtnMoveUp, *BitBtnMoveDown;

 private:
  void Refill();
};
