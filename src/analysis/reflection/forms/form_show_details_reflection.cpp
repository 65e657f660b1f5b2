/*
 * Fills a two-column grid with one input's value per file and writes the edited cells back on
 * Button1. The constructor loads the grid at once; Button1Click cleans the cells, applies them,
 * then either restores a rejected cell or notifies the owner and closes. The inputs are held by
 * reference, so they must outlive the dialog.
 */
#include "analysis/reflection/forms/form_show_details_reflection.h"

#include "ui/forms/ui_prompt.h"
#include "ui/forms/velmar_string_grid.h"

TFormShowDetailsReflection::TFormShowDetailsReflection(
    QWidget* Owner, TReflectionInputs& Inputs, std::int32_t DetailsVar, std::int32_t DetailsTag,
    const std::string& Title, std::function<void(const std::string&)> SetEdit,
    std::function<void()> EditChange)
    : TShowDetailsDialog(Owner, "FormShowDetailsReflection", Title, std::move(SetEdit),
                         std::move(EditChange)),
      inputs_(Inputs),
      var_(DetailsVar),
      tag_(DetailsTag) {
  connect(Button1, &QPushButton::clicked, this, &TFormShowDetailsReflection::Button1Click);
  FormShow();
}

void TFormShowDetailsReflection::FormShow() {
  const std::vector<std::string> cells = DetailsCellTexts(inputs_, var_, tag_);
  StringGridViewDetails->SetRowCount(static_cast<int>(cells.size()));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // Rows beyond the end of FileNames still show their value, with an empty name.
    SetDetailsRow(static_cast<int>(i),
                  i < inputs_.FileNames.size() ? inputs_.FileNames[i] : std::string(), cells[i]);
  }
}

void TFormShowDetailsReflection::StringGridViewDetailsExit() {
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    StringGridViewDetails->SetCells(1, r,
                                    CleanDetailsCell(var_, StringGridViewDetails->Cells(1, r)));
}

void TFormShowDetailsReflection::Button1Click() {
  StringGridViewDetailsExit();
  std::vector<std::string> cells;
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    cells.push_back(StringGridViewDetails->Cells(1, r));
  const TDetailsApply result = ApplyDetailsCells(inputs_, var_, tag_, cells);
  // A BadRow of 0 or more means rejection: only that row returns to its stored value, other edits
  // stay, and the dialog remains open.
  if (result.BadRow >= 0) {
    UiPrompt().Tell(result.Message, TPromptKind::Error);
    const std::vector<std::string> stored = DetailsCellTexts(inputs_, var_, tag_);
    StringGridViewDetails->SetCells(1, result.BadRow,
                                    stored.at(static_cast<std::size_t>(result.BadRow)));
    return;
  }
  // The change handler runs only if a value changed, but the summary text is set after each
  // successful apply.
  if (result.Changed && editChange_) editChange_();
  if (setEdit_) setEdit_(result.EditText);
  accept();
}
