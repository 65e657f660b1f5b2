/*
 * Builds the dialog's widgets and layout and keeps the two callbacks for the component's dialog
 * that derives from it. Only Cancel is connected here; applying the cells is left to the derived
 * class, which fills the grid through SetDetailsRow.
 */
#include "ui/forms/show_details_dialog.h"

#include <QFont>
#include <QHBoxLayout>
#include <QVBoxLayout>

TShowDetailsDialog::TShowDetailsDialog(QWidget* Owner, const char* Name, const std::string& Title,
                                       std::function<void(const std::string&)> SetEdit,
                                       std::function<void()> EditChange)
    : QDialog(Owner), setEdit_(std::move(SetEdit)), editChange_(std::move(EditChange)) {
  setObjectName(Name);
  setWindowTitle("Show Details");
  setModal(true);
  Label1 = new QLabel(QString::fromStdString(Title), this);
  Label1->setObjectName("Label1");
  Label1->setAlignment(Qt::AlignCenter);
  QFont big = Label1->font();
  big.setPixelSize(19);
  Label1->setFont(big);
  StringGridViewDetails = NewDetailsGrid(this, PopupMenu1);
  // The doubled ampersand shows as a single one instead of marking a shortcut letter.
  Button1 = new QPushButton("Apply && Close", this);
  Button1->setObjectName("Button1");
  Button1->setToolTip("Click to apply changes");
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");
  Button2->setToolTip("Click to cancel (discharge changes)");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* v = new QVBoxLayout(this);
  v->addWidget(Label1);
  // The stretch factor gives the grid the extra height when the dialog grows.
  v->addWidget(StringGridViewDetails, 1);
  v->addLayout(buttons);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  resize(460, 320);
}

void TShowDetailsDialog::SetDetailsRow(int r, const std::string& FileName,
                                       const std::string& Value) {
  // Both kinds of separator count, so "data/a.dat" and "data\a.dat" both show as "a.dat"; a name
  // without a folder is shown whole.
  const std::size_t slash = FileName.find_last_of("/\\");
  StringGridViewDetails->SetCells(
      0, r, slash == std::string::npos ? FileName : FileName.substr(slash + 1));
  StringGridViewDetails->SetCells(1, r, Value);
}
