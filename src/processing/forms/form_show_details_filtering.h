#pragma once
// "Show Details": the per-file values of one quantity of a batch window in a grid (file name,
// value), on the shared details frame. Apply checks every row, stores them all, marks the
// owner's results stale and gives the owner's edit the common value or "See Details"; a bad row
// stores nothing and keeps the dialog open. Used by the Filtering window; the same kit serves
// the other batch windows.
#include <functional>
#include <string>

#include "processing/batch_file_arrays.h"
#include "ui/forms/show_details_dialog.h"

class TFormShowDetailsFiltering : public TShowDetailsDialog {
  Q_OBJECT
 public:
  // Arrays: the owner's per-file arrays; Title: the caption of the owner's label of the quantity.
  // SetEdit and EditChange: the owner's edit and input-changed handler (EditChange is called
  // when a value changed); either may be left empty when Applied is set instead.
  TFormShowDetailsFiltering(TBatchFileArrays& Arrays, std::int32_t DetailsVar,
                            const std::string& Title, QWidget* parent = nullptr,
                            std::function<void(const std::string&)> SetEdit = {},
                            std::function<void()> EditChange = {});

  // Called after a successful Apply, when set: whether the results are stale, and the owner
  // edit's text.
  std::function<void(bool Changed, const std::string& EditText)> Applied;

  void FormShow();
  void Button1Click();
  void StringGridViewDetailsExit();

 private:
  TBatchFileArrays& arrays_;
  std::int32_t code_;
};
