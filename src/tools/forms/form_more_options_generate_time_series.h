#pragma once
// TFormMoreOptionsGenerateTimeSeries: "Generate Time Series - More Options", the seventeen
// advanced settings of one generator window on four pages. Apply copies them into the window,
// Save also into the program's settings, Defaults resets the window at once, Cancel closes.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>

class TFormGenerateTimeSeries;
struct TGeneratorOptions;

class TFormMoreOptionsGenerateTimeSeries : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMoreOptionsGenerateTimeSeries(TFormGenerateTimeSeries* Window);
  ~TFormMoreOptionsGenerateTimeSeries() override;

  QTabWidget* PageControl = nullptr;
  QLineEdit *EditDensity = nullptr, *EditStreamFunctionTheoryOrder = nullptr,
            *EditShortCrestedAngleInterval = nullptr, *EditShortCrestedDirNo = nullptr;
  QComboBox* ComboBox1OrderStokeProfiles = nullptr;
  // Long-crested random phase, random complex spectrum, white noise, then short-crested.
  std::array<QComboBox*, 6> SizeCombos{};
  QPushButton *ButtonSave = nullptr, *ButtonApply = nullptr, *ButtonDefault = nullptr,
              *ButtonCancel = nullptr;

  // Window to dialog.
  void SetMoreOptionsValues(const TGeneratorOptions& Options);
  void ButtonApplyClick();
  void ButtonSaveClick();
  void ButtonDefaultClick();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The values of the edits; false (with the message) when one does not read as its number.
  bool ReadInto(TGeneratorOptions& Options);
  TFormGenerateTimeSeries* window_;
};
