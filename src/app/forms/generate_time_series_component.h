#pragma once
// The Generate Time Series window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormGenerateTimeSeries;

class TGenerateTimeSeriesComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TGenerateTimeSeriesComponent(QWidget* parent = nullptr);

  TFormGenerateTimeSeries* Form;

  // A project that cannot be read closes the window without the save question; a save that the
  // window declines raises ESaveDeclined, a failed write its error (the previous file stays).
  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
  void StartCalculation() override;
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;
};

// The component of a hand-over target's name ("Show Signal" ... "3D Wave Analysis").
std::optional<TComponentKind> GeneratorHandOverTarget(const std::string& Target);
void RegisterGenerateTimeSeriesComponent();
