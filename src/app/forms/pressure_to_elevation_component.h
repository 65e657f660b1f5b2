#pragma once
// The Pressure to Elevation window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormConvertPressureToElevation;

class TPressureToElevationComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TPressureToElevationComponent(QWidget* parent = nullptr);

  TFormConvertPressureToElevation* Form;

  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  void StartCalculation() override;
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;
};

void RegisterPressureToElevationComponent();
