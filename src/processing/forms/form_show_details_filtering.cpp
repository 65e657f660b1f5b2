#include "processing/forms/form_show_details_filtering.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "processing/filtering_details.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/velmar_string_grid.h"

TFormShowDetailsFiltering::TFormShowDetailsFiltering(TBatchFileArrays& Arrays,
                                                     std::int32_t DetailsVar,
                                                     const std::string& Title, QWidget* parent)
    : QDialog(parent), arrays_(Arrays), code_(DetailsVar) {
  setObjectName("FormShowDetailsFiltering");
  setWindowTitle("Show Details");
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel(QString::fromStdString(Title), this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  QFont f("Liberation Sans");
  f.setPixelSize(19);
  Label1->setFont(f);
  Label1->setMinimumHeight(37);
  layout->addWidget(Label1);
  QMenu* popup = nullptr;
  StringGridViewDetails = NewDetailsGrid(this, popup);
  StringGridViewDetails->setObjectName("StringGridViewDetails");
  StringGridViewDetails->AllowStrings = true;
  layout->addWidget(StringGridViewDetails, 1);
  auto* bar = new QHBoxLayout;
  Button1 = new QPushButton("Apply && Close", this);
  Button1->setObjectName("Button1");
  Button1->setToolTip("Click to apply changes");
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");
  Button2->setToolTip("Click to cancel (discard changes)");
  for (QPushButton* b : {Button1, Button2}) b->setFixedSize(105, 25);
  bar->addStretch();
  bar->addWidget(Button1);
  bar->addWidget(Button2);
  bar->addStretch();
  layout->addLayout(bar);
  connect(Button1, &QPushButton::clicked, this, &TFormShowDetailsFiltering::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  resize(403, 445);
  FormShow();
}

void TFormShowDetailsFiltering::FormShow() {
  const std::vector<std::string> cells = DetailsCells(arrays_, code_);
  StringGridViewDetails->SetColCount(2);
  StringGridViewDetails->SetRowCount(static_cast<int>(cells.size()));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    StringGridViewDetails->SetCells(0, static_cast<int>(i), FilePartOfName(arrays_.FileNames[i]));
    StringGridViewDetails->SetCells(1, static_cast<int>(i), cells[i]);
  }
  StringGridViewDetails->AdjustColumnWidthOfStringGrid();
}

void TFormShowDetailsFiltering::StringGridViewDetailsExit() {
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    StringGridViewDetails->SetCells(1, r, NormaliseDetailsCell(code_, StringGridViewDetails->Cells(1, r)));
}

void TFormShowDetailsFiltering::Button1Click() {
  StringGridViewDetailsExit();
  std::vector<std::string> cells;
  for (int r = 0; r < StringGridViewDetails->RowCount(); ++r)
    cells.push_back(StringGridViewDetails->Cells(1, r));
  const TDetailsApply a = ApplyDetails(arrays_, code_, cells);
  if (a.Error()) {
    if (!a.RestoredCell.empty()) StringGridViewDetails->SetCells(1, a.BadRow, a.RestoredCell);
    UiPrompt().Tell(a.Message, TPromptKind::Warning);
    StringGridViewDetails->setFocus();
    return;
  }
  if (Applied) Applied(a.Changed, a.EditText);
  accept();
}
