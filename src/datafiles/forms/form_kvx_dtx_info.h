#pragma once
// The information box about the three calibration conventions of KVX/DTX sets that this program
// did not write. It stays on top, has no window buttons and closes with its OK button only.
#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <string>
#include <vector>

class TFormKVXDTXInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TFormKVXDTXInfo(QWidget* parent = nullptr);

  QCheckBox* CheckBoxNeverShowAgian;
  QPushButton* ButtonOK;

  // Stores the choice (the box is shown again unless the check box is checked) and closes.
  void ButtonOKClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The box while it is open.
extern QPointer<TFormKVXDTXInfo> FormKVXDTXInfo;

// Shows the box (once) when the setting asks for it and one of the formats is a KVX/DTX set of
// another origin, over Parent (the window the files were chosen in; it owns the box, so it must
// outlive it). True when it was shown.
bool ShowKVXDTXInfoIfNeeded(const std::vector<std::string>& FormatDataFiles, QWidget* Parent);
