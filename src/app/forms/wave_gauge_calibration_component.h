#pragma once
// The Wave Gauge Calibration window as a component of the main window, and its registration
// (also the hand-over of a data file from other components and the wiring to the acquisition).
#include "app/forms/component_window.h"

class TFormWaveGaugeCalibrator;

class TWaveGaugeCalibrationComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TWaveGaugeCalibrationComponent(QWidget* parent = nullptr);

  TFormWaveGaugeCalibrator* Form;

  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  std::string FirstDataFile() const override;
  void StartCalculation() override;
  std::vector<QMenu*> WindowMenus() const override;
  QSize OpeningSize() const override;

 protected:
  // A position being measured is ended (its sampling stopped and joined, nothing stored) before
  // the window closes.
  void closeEvent(QCloseEvent* event) override;
};

void RegisterWaveGaugeCalibrationComponent();

// Wires the gauge calibration to the acquisition: the board service of the calibration windows
// (the acquisition core's board detection and samplers) and the configure dialog's gauge
// calibration window. Part of the registration.
void InstallGaugeCalibrationServices();
