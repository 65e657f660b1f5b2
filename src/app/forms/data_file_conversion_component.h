#pragma once
// The Data File Conversion window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormDataFileConversion;

class TDataFileConversionComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TDataFileConversionComponent(QWidget* parent = nullptr);

  TFormDataFileConversion* Form;

  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  void StartCalculation() override;
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;
  std::string ProjectStateKey() const override;
};

// Registers the component's factory and connects the data-file dialogs to the main window
// (recent data files, the settings they change, the settings store).
void RegisterDataFileConversionComponent();
