/*
 * Shows one input of the pressure model with a row per file and writes the edited column back
 * through ApplyPressureDetails. The model is held by reference and must outlive the dialog. A
 * refused column keeps the dialog open; an accepted one updates the owner and closes it.
 */
#include "processing/forms/form_show_details_pressure_to_elevation.h"

#include "ui/forms/ui_prompt.h"
#include "ui/forms/velmar_string_grid.h"

TFormShowDetailsPressureToElevation::TFormShowDetailsPressureToElevation(
    QWidget* Owner, TPressureModel& Model, std::int32_t DetailsVar, const std::string& Title,
    std::function<void(const std::string&)> SetEdit, std::function<void()> EditChange)
    : TShowDetailsDialog(Owner, "FormShowDetailsPressureToElevation", Title, std::move(SetEdit),
                         std::move(EditChange)),
      model_(Model),
      var_(DetailsVar) {
  connect(Button1, &QPushButton::clicked, this, &TFormShowDetailsPressureToElevation::Button1Click);
  FormShow();
}

void TFormShowDetailsPressureToElevation::FormShow() {
  const std::vector<std::string> cells = PressureDetailsCells(model_, var_);
  StringGridViewDetails->SetRowCount(static_cast<int>(cells.size()));
  for (std::size_t i = 0; i < cells.size(); ++i)
    SetDetailsRow(static_cast<int>(i), model_.Files.FileNames[i], cells[i]);
}

void TFormShowDetailsPressureToElevation::StringGridViewDetailsExit() {
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    StringGridViewDetails->SetCells(
        1, r, NormalisePressureDetailsCell(var_, StringGridViewDetails->Cells(1, r)));
}

void TFormShowDetailsPressureToElevation::Button1Click() {
  StringGridViewDetailsExit();
  std::vector<std::string> cells;
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    cells.push_back(StringGridViewDetails->Cells(1, r));
  const TBatchDetailsApply result = ApplyPressureDetails(model_, var_, cells);
  if (result.Error()) {
    UiPrompt().Tell(result.Message, TPromptKind::Error);
    // A negative BadRow names no row, so no cell is reset.
    if (result.BadRow >= 0) {
      // Nothing was stored on an error, so the model still gives the earlier texts. If the row's
      // stored text is 2.5 and RestoredCell is empty, the cell shows 2.5 again; the size check
      // keeps a row past the end from being indexed.
      const std::vector<std::string> stored = PressureDetailsCells(model_, var_);
      const auto row = static_cast<std::size_t>(result.BadRow);
      StringGridViewDetails->SetCells(
          1, result.BadRow,
          result.RestoredCell.empty() && row < stored.size() ? stored[row] : result.RestoredCell);
    }
    return;
  }
  // An unchanged column leaves the owner's results alone, yet the edit text is still refreshed.
  if (result.Changed && editChange_) editChange_();
  if (setEdit_) setEdit_(result.EditText);
  accept();
}
