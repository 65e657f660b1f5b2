#include "analysis/reflection/forms/form_show_details_reflection.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <filesystem>

#include "ui/forms/ui_prompt.h"
#include "ui/forms/velmar_string_grid.h"

namespace {
std::string WithoutFolder(const std::string& name) {
  const std::size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}
}  // namespace

TFormShowDetailsReflection::TFormShowDetailsReflection(
    QWidget* Owner, TReflectionInputs& Inputs, std::int32_t DetailsVar, std::int32_t DetailsTag,
    const std::string& Title, std::function<void(const std::string&)> SetEdit,
    std::function<void()> EditChange)
    : QDialog(Owner),
      inputs_(Inputs),
      var_(DetailsVar),
      tag_(DetailsTag),
      setEdit_(std::move(SetEdit)),
      editChange_(std::move(EditChange)) {
  setObjectName("FormShowDetailsReflection");
  setWindowTitle("Show Details");
  setModal(true);
  Label1 = new QLabel(QString::fromStdString(Title), this);
  Label1->setAlignment(Qt::AlignCenter);
  StringGridViewDetails = NewDetailsGrid(this, PopupMenu1);
  Button1 = new QPushButton("Apply && Close", this);
  Button1->setToolTip("Click to apply changes");
  Button2 = new QPushButton("Cancel", this);
  Button2->setToolTip("Click to cancel (discharge changes)");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* v = new QVBoxLayout(this);
  v->addWidget(Label1);
  v->addWidget(StringGridViewDetails);
  v->addLayout(buttons);
  connect(Button1, &QPushButton::clicked, this, &TFormShowDetailsReflection::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  FormShow();
}

void TFormShowDetailsReflection::FormShow() {
  const std::vector<std::string> cells = DetailsCellTexts(inputs_, var_, tag_);
  StringGridViewDetails->SetRowCount(static_cast<int>(cells.size()));
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const std::string name = i < inputs_.FileNames.size() ? inputs_.FileNames[i] : std::string();
    StringGridViewDetails->SetCells(0, static_cast<int>(i), WithoutFolder(name));
    StringGridViewDetails->SetCells(1, static_cast<int>(i), cells[i]);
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
  if (result.BadRow >= 0) {
    UiPrompt().Tell(result.Message, TPromptKind::Error);
    const std::vector<std::string> stored = DetailsCellTexts(inputs_, var_, tag_);
    StringGridViewDetails->SetCells(1, result.BadRow,
                                    stored.at(static_cast<std::size_t>(result.BadRow)));
    return;
  }
  if (result.Changed && editChange_) editChange_();
  if (setEdit_) setEdit_(result.EditText);
  accept();
}
