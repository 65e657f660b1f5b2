#pragma once
// The structure calculators as components of the main window: Armour Stability, Caisson
// Stability, Core Scaling and Cylinder, and their registration.
#include <functional>

#include "app/forms/component_window.h"

class TCalculatorWindow;

// One calculator window in a component: the project goes to the window; a project that cannot
// be read closes the window without the save question; a save the window declines raises
// ESaveDeclined.
class TStructureComponent : public TComponentWindow {
  Q_OBJECT
 public:
  TStructureComponent(TComponentKind Kind, TCalculatorWindow* Form,
                      std::function<std::string()> StateKey, std::function<void()> Start);

  TCalculatorWindow* Form;

  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
  void StartCalculation() override;
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;

 private:
  std::function<std::string()> stateKey_;
  std::function<void()> start_;
};

void RegisterStructureComponents();
