#pragma once
// The Filtering window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormFiltering;

class TFilteringComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TFilteringComponent(QWidget* parent = nullptr);

  TFormFiltering* Form;

  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  void StartCalculation() override;
  // Also while given-up workers still wind down after a stop.
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;
};

void RegisterFilteringComponent();
