#pragma once
// The Time Series Analysis window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormTimeSeriesMain;

class TTimeSeriesComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TTimeSeriesComponent(QWidget* parent = nullptr);

  TFormTimeSeriesMain* Form;

  // Time series projects are read and written by a later version: both report it.
  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  void StartCalculation() override;
  bool CalculationRunning() const override;

 protected:
  // A running calculation refuses every close, also without the save question.
  void closeEvent(QCloseEvent* event) override;
};

void RegisterTimeSeriesComponent();
