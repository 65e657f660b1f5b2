#pragma once
// The dialogs of the set-up window that write the gauges of one page to a gauge set-up file
// ("Save Wave Gauge Setup to File") and read a file into the working copy of one or all data
// files ("Open Wave Gauge Setup from File").
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

class TFormWaveGaugeSetUp;

class TFormSaveGaugeSetup : public QDialog {
  Q_OBJECT

 public:
  explicit TFormSaveGaugeSetup(TFormWaveGaugeSetUp* Owner);
  ~TFormSaveGaugeSetup() override;
  void ButtonBrowseFilesClick();
  void EditFileNameExit();
  void ButtonSaveClick();

  QLineEdit* EditFileName;
  QPushButton *ButtonBrowseFiles, *ButtonSave, *ButtonCancel;
  QComboBox* ComboBoxFile;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TFormWaveGaugeSetUp* owner_;
};

class TFormLoadGaugeSetup : public QDialog {
  Q_OBJECT

 public:
  explicit TFormLoadGaugeSetup(TFormWaveGaugeSetUp* Owner);
  ~TFormLoadGaugeSetup() override;
  void ButtonBrowseFilesClick();
  void EditFileNameExit();
  void ButtonLoadClick();

  QLineEdit* EditFileName;
  QPushButton *ButtonBrowseFiles, *ButtonLoad, *ButtonCancel;
  QComboBox *ComboBoxFile, *ComboBoxCalibFct;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TFormWaveGaugeSetUp* owner_;
};
