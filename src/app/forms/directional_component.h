#pragma once
// The 3D Wave Analysis window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormWaveAnalysis3D;

class TDirectionalComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TDirectionalComponent(QWidget* parent = nullptr);

  TFormWaveAnalysis3D* Form;

  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  // A save that the window declined (an input edit kept the focus, or No to the overwrite
  // question) raises ESaveDeclined: the window then stays open with its project.
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  std::string FirstDataFile() const override;
  void StartCalculation() override;
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;
  std::string ProjectStateKey() const override;
};

void RegisterDirectionalComponent();
