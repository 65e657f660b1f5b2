#pragma once
// TFormAddWaveHeightDistributionFunction ("Add..."): draws the Glukhovsky (1966) or the
// Battjes & Groenendijk (2000) exceedance curve of the entry shown in a time-domain chart into
// one of the owner's two curve series, or removes both curves. The owner is the window whose
// chart shows the measured wave heights; it tells the dialog the entry, its heights and its
// x-axis form, and lends it the two series.
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdint>
#include <string>

class TChartSeries;

inline constexpr const char* kNoIrregularWaveResults = "No irregular wave results for this entry.";

// The texts the dialog's edits start with (empty when the owner knows no value).
struct TDistributionEntry {
  std::int32_t Index = -1;  // the entry selected in the owner's time-domain file selector
  std::string FileName;
  std::string WaterDepth, Hm0, Slope;
};

class TDistributionOwner {
 public:
  virtual ~TDistributionOwner() = default;
  // The entry the owner's time-domain chart shows, read when the dialog is shown.
  virtual TDistributionEntry DistributionEntry() const = 0;
  // Mean and significant wave height of entry Index; false when the entry has no irregular
  // wave result (before a run, other wave types).
  virtual bool DistributionHeights(std::int32_t Index, double& Hm, double& Hs) const = 0;
  // The x-axis of the chart: 0 (H/Hm)^2, 1 (H/Hs)^2.
  virtual std::int32_t DistributionXAxis() const = 0;
  // The curve series: 0 Glukhovsky, 1 Battjes & Groenendijk.
  virtual TChartSeries* DistributionSeries(std::int32_t Kind) = 0;
  // Called after the dialog changed the series (the owner redraws its chart).
  virtual void DistributionSeriesChanged() = 0;
};

class TFormAddWaveHeightDistributionFunction : public QDialog {
  Q_OBJECT
 public:
  TFormAddWaveHeightDistributionFunction(TDistributionOwner* Owner, QWidget* parent);
  ~TFormAddWaveHeightDistributionFunction() override;

  QLabel *Label1, *Label2, *LabelSlope, *LabelHm0;
  QComboBox* ComboBoxDistributionFunction;
  QLineEdit *EditWaterDepth, *EditSlope, *EditHm0;
  QPushButton *ButtonAdd, *ButtonRemove, *ButtonClose;

  std::string FileName;
  std::int32_t Index = -1;

  void FormShow();
  void ComboBoxDistributionFunctionChange();
  void EditHm0Exit();
  void EditWaterDepthExit();
  void EditSlopeExit();
  // False (with a message) when nothing was drawn.
  bool ButtonAddClick();
  void ButtonRemoveClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TDistributionOwner* owner_;
};
