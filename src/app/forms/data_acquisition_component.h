#pragma once
// The Data Acquisition window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormDataAcquisition;

class TDataAcquisitionComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TDataAcquisitionComponent(QWidget* parent = nullptr);

  TFormDataAcquisition* Form;

  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
  void StartCalculation() override;
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;
  QSize OpeningSize() const override;

 protected:
  // A test running: "Abort current job?"; Yes ends the test (code 6) and the window closes once
  // the run has wound down, after the save question.
  void closeEvent(QCloseEvent* event) override;
};

void RegisterDataAcquisitionComponent();
