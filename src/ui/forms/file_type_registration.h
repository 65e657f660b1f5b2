#pragma once
// The dialog "Choose File Associations": the data file patterns with check boxes; OK stores the
// checked ones as the associated masks and registers them.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdint>
#include <functional>
#include <string>

// What the dialog needs of the main window.
struct TFileAssociationsHost {
  std::function<std::string()> AllFileMask;
  std::function<void(const std::string&)> SetAssociateFileMask;
  std::function<void()> RegisterFileTypes;
  std::function<std::int32_t(std::int32_t)> ScaleDimension;
};

// Whether a pattern is checked when the dialog opens: *.KVX, *.DTX and *.DAT in any case.
bool IsAssociatedByDefault(const std::string& pattern);

class TFormFileAssociations : public QDialog {
  Q_OBJECT
 public:
  TFormFileAssociations(TFileAssociationsHost host, QWidget* parent = nullptr);

  void FormCreate();
  void Button1Click();

  QLabel* Label1;
  QTreeWidget* ListView1;
  QPushButton* Button1;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TFileAssociationsHost FHost;
  bool FClosingByOK = false;
};
