#pragma once
// TFormSpreadingConverter: the Spreading Converter window. One spreading parameter in, the
// parameters of the other three families of equal circular standard deviation out, with the four
// spreading functions drawn together.
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "tools/forms/calculator_window.h"
#include "tools/spreading_converter.h"

class QCustomPlot;
class QCPGraph;

class TFormSpreadingConverter : public TCalculatorWindow {
  Q_OBJECT
 public:
  explicit TFormSpreadingConverter(QWidget* parent = nullptr);
  ~TFormSpreadingConverter() override;

  QGroupBox* GroupBoxInput = nullptr;
  QGroupBox* RadioGroupInput = nullptr;
  QButtonGroup* RadioButtons = nullptr;
  QLineEdit* EditInputValue = nullptr;
  QPushButton* ButtonStartCalc = nullptr;
  QLineEdit *EditOutputSpredingAngle = nullptr, *EditOutputS = nullptr, *EditOutputS1 = nullptr,
            *EditOutputA = nullptr;
  QCustomPlot* Chart1 = nullptr;
  QCPGraph* Series[4] = {nullptr, nullptr, nullptr, nullptr};

  int Given() const;
  void SetGiven(int Index);
  void RadioGroupInputClick();
  void ButtonStartCalcClick();
  TSpreadingConverterState State() const;

 protected:
  void WriteProjectBinary(TMyFileStream& s) override;
  void WriteProjectText(TTextFile& F) override;
  void ReadProjectBinary(TMyFileStream& s, double Version) override;
  void ReadProjectText(TTextFile& F, double Version) override;

 private:
  void Apply(const TSpreadingConverterState& S);
};
