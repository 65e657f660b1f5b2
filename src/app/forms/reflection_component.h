#pragma once
// The Reflection Analysis window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormReflectionMain;

class TReflectionComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TReflectionComponent(QWidget* parent = nullptr);

  TFormReflectionMain* Form;

  // Reflection projects are not read or written by this version: both report it.
  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  void StartCalculation() override;

 protected:
  // A running calculation refuses every close, also without the save question.
  void closeEvent(QCloseEvent* event) override;
};

void RegisterReflectionComponent();
