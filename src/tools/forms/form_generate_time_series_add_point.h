#pragma once
// TFormGenerateTimeSeriesAddPoint: the dialog "Add Point" that adds an output point to the
// generator's point table (Tag 0) or overwrites the selected row (any other Tag).
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TFormGenerateTimeSeries;

class TFormGenerateTimeSeriesAddPoint : public QDialog {
  Q_OBJECT
 public:
  explicit TFormGenerateTimeSeriesAddPoint(TFormGenerateTimeSeries* Window);
  ~TFormGenerateTimeSeriesAddPoint() override;

  int Tag = 0;
  QComboBox *ComboBoxDataType = nullptr, *ComboBoxIncRefl = nullptr;
  QLineEdit *EditXCoord = nullptr, *EditYCoord = nullptr, *EditZCoord = nullptr,
            *EditNoiseLevel = nullptr;
  QLabel *LabelZCoord = nullptr, *LabelZCoordUnit = nullptr;
  QPushButton *ButtonAddPoint = nullptr, *ButtonCancel = nullptr;

  void FormShow();
  void ComboBoxDataTypeChange();
  void ButtonAddPointClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TFormGenerateTimeSeries* window_;
};
