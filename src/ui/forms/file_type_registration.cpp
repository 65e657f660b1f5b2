/*
 * Lets the user tick file patterns and hands the ticked ones back to the host as one mask.
 * FormCreate splits the host's mask at its spaces into rows, and Button1Click joins the checked
 * rows in the same form, stores the mask and then asks for the registration. FClosingByOK ties the
 * two ends together: closeEvent refuses to close until Button1Click has set it.
 */
#include "ui/forms/file_type_registration.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <cctype>

namespace {
std::string Upper(std::string s) {
  // toupper is undefined for negative values, which a plain char above 127 may have, hence the
  // cast to unsigned char.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

// Compares the whole pattern without regard to case: "*.kvx" matches, "*.kvx2" does not.
bool IsAssociatedByDefault(const std::string& pattern) {
  const std::string p = Upper(pattern);
  return p == "*.KVX" || p == "*.DTX" || p == "*.DAT";
}

TFormFileAssociations::TFormFileAssociations(TFileAssociationsHost host, QWidget* parent)
    : QDialog(parent), FHost(std::move(host)) {
  setObjectName("FormFileAssociations");
  setWindowTitle("Choose File Associations");
  // Stays on top, no close box: the user leaves with OK.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowStaysOnTopHint);
  // The dialog deletes itself once a close is accepted, so it must be created with new and not be
  // used after that.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  Label1 = new QLabel("Associate the Following Data File Types with Marelog:", this);
  ListView1 = new QTreeWidget(this);
  ListView1->setObjectName("ListView1");
  ListView1->setColumnCount(1);
  ListView1->setHeaderLabels({"File Type"});
  ListView1->setRootIsDecorated(false);
  ListView1->setStyleSheet("QTreeWidget { background: white; font-family: Arial; }");
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  layout->addWidget(Label1);
  layout->addWidget(ListView1);
  layout->addWidget(Button1, 0, Qt::AlignRight);
  connect(Button1, &QPushButton::clicked, this, &TFormFileAssociations::Button1Click);
  FormCreate();
}

void TFormFileAssociations::FormCreate() {
  ListView1->clear();
  ListView1->setColumnWidth(0, FHost.ScaleDimension ? FHost.ScaleDimension(200) : 200);
  const std::string mask = FHost.AllFileMask ? FHost.AllFileMask() : std::string();
  std::size_t start = 0;
  while (start < mask.size()) {
    std::size_t end = mask.find(' ', start);
    if (end == std::string::npos) end = mask.size();
    // Spaces in a row give an empty piece, which makes no row. In "*.KVX  *.DAT" the pieces are 0
    // to 5, 6 to 6 (skipped) and 7 to 12.
    if (end > start) {
      const std::string pattern = mask.substr(start, end - start);
      auto* item = new QTreeWidgetItem(ListView1, {QString::fromStdString(pattern)});
      item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
      item->setCheckState(0, IsAssociatedByDefault(pattern) ? Qt::Checked : Qt::Unchecked);
    }
    start = end + 1;
  }
}

void TFormFileAssociations::Button1Click() {
  std::string mask;
  for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView1->topLevelItem(i);
    if (item->checkState(0) != Qt::Checked) continue;
    if (!mask.empty()) mask += ' ';
    mask += item->text(0).toStdString();
  }
  // The mask is stored before the registration is started, so the host can register the new
  // choice. With nothing ticked the mask is empty and both calls are still made.
  if (FHost.SetAssociateFileMask) FHost.SetAssociateFileMask(mask);
  if (FHost.RegisterFileTypes) FHost.RegisterFileTypes();
  // Must be set before close(), or closeEvent ignores the request and the dialog stays open.
  FClosingByOK = true;
  close();
}

void TFormFileAssociations::closeEvent(QCloseEvent* event) {
  if (!FClosingByOK) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void TFormFileAssociations::keyPressEvent(QKeyEvent* event) {
  // Esc would reject the dialog; only OK leaves it.
  if (event->key() == Qt::Key_Escape) return;
  QDialog::keyPressEvent(event);
}
