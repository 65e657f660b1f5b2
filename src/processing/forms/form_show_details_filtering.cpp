/*
 * Fills a grid with one quantity per data file, tidies the edited cells and hands them back to the
 * owner's arrays. The constructor loads the grid; the button normalises, collects and applies the
 * value column. The arrays are held by reference, so they must outlive the dialog.
 */
#include "processing/forms/form_show_details_filtering.h"

#include <QPushButton>

#include "processing/filtering_details.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/velmar_string_grid.h"

TFormShowDetailsFiltering::TFormShowDetailsFiltering(
    TBatchFileArrays& Arrays, std::int32_t DetailsVar, const std::string& Title, QWidget* parent,
    std::function<void(const std::string&)> SetEdit, std::function<void()> EditChange)
    : TShowDetailsDialog(parent, "FormShowDetailsFiltering", Title, std::move(SetEdit),
                         std::move(EditChange)),
      arrays_(Arrays),
      code_(DetailsVar) {
  Label1->setMinimumHeight(37);
  connect(Button1, &QPushButton::clicked, this, &TFormShowDetailsFiltering::Button1Click);
  resize(403, 445);
  FormShow();
}

void TFormShowDetailsFiltering::FormShow() {
  const std::vector<std::string> cells = DetailsCells(arrays_, code_);
  StringGridViewDetails->SetRowCount(static_cast<int>(cells.size()));
  // Row i belongs to file i, so FileNames must hold at least as many entries as there are cells.
  for (std::size_t i = 0; i < cells.size(); ++i)
    SetDetailsRow(static_cast<int>(i), arrays_.FileNames[i], cells[i]);
  StringGridViewDetails->AdjustColumnWidthOfStringGrid();
}

void TFormShowDetailsFiltering::StringGridViewDetailsExit() {
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    StringGridViewDetails->SetCells(
        1, r, NormaliseDetailsCell(code_, StringGridViewDetails->Cells(1, r)));
}

void TFormShowDetailsFiltering::Button1Click() {
  // Has to run before the loop, which collects the cell text as it stands in the grid.
  StringGridViewDetailsExit();
  std::vector<std::string> cells;
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    cells.push_back(StringGridViewDetails->Cells(1, r));
  const TBatchDetailsApply a = ApplyDetails(arrays_, code_, cells);
  if (a.Error()) {
    // With an empty RestoredCell the typed text stays in the grid, ready to be corrected.
    if (!a.RestoredCell.empty()) StringGridViewDetails->SetCells(1, a.BadRow, a.RestoredCell);
    UiPrompt().Tell(a.Message, TPromptKind::Warning);
    StringGridViewDetails->setFocus();
    return;
  }
  // When Applied is set it takes the place of both other callbacks, so neither editChange_ nor
  // setEdit_ runs.
  if (Applied) {
    Applied(a.Changed, a.EditText);
  } else {
    if (a.Changed && editChange_) editChange_();
    if (setEdit_) setEdit_(a.EditText);
  }
  accept();
}
