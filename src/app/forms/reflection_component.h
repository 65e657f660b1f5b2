#pragma once
// The Reflection Analysis window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormReflectionMain;
struct TReflectionInputs;

class TReflectionComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TReflectionComponent(QWidget* parent = nullptr);

  TFormReflectionMain* Form;

  // The "Reflection" project: a file that cannot be read closes the window after its message;
  // a declined overwrite raises ESaveDeclined.
  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  bool CalculationRunning() const override;
  std::string ProjectStateKey() const override;
  std::vector<QMenu*> WindowMenus() const override;
  bool ReportPreviewEnabled() const override;
  void PreviewReport() override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  std::string FirstDataFile() const override;
  void StartCalculation() override;
  // The window's per-file inputs and report range end (for callers that cannot include the
  // window's own header).
  const TReflectionInputs& Inputs() const;
  std::int32_t ReportRangeEnd() const;

 protected:
  // A running calculation refuses every close, also without the save question.
  void closeEvent(QCloseEvent* event) override;
};

void RegisterReflectionComponent();
