#pragma once
// The Time Series Analysis window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormTimeSeriesMain;

class TTimeSeriesComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TTimeSeriesComponent(QWidget* parent = nullptr);

  TFormTimeSeriesMain* Form;

  // A project that cannot be read closes the window without the save question; a save that the
  // window declines (a run, an edit that keeps the focus, a declined question) raises
  // ESaveDeclined, a failed write its error (the previous file stays).
  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  std::string FirstDataFile() const override;
  void StartCalculation() override;
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;
  bool ReportPreviewEnabled() const override;
  void PreviewReport() override;

 protected:
  // A running calculation refuses every close, also without the save question.
  void closeEvent(QCloseEvent* event) override;
};

void RegisterTimeSeriesComponent();
