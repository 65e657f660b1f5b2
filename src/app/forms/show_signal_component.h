#pragma once
// The Show Sampled Signal window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormShowSampledSignal;

class TShowSignalComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TShowSignalComponent(QWidget* parent = nullptr);

  TFormShowSampledSignal* Form;

  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  std::string FirstDataFile() const override;
  void StartCalculation() override;
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;
  QSize OpeningSize() const override;

 protected:
  // A running plot is cancelled (its worker stopped and waited for) before the window closes.
  void closeEvent(QCloseEvent* event) override;
};

void RegisterShowSignalComponent();
