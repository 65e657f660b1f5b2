/*
 * Declares two component windows of the same shape, each wrapping one processing form and
 * answering the main window's requests through it. They differ in the form they hold and in how
 * they derive the state key and the first data file.
 */
#pragma once
// The Compare Signals and Modify Signals windows as components of the main window, and their
// registration.
#include "app/forms/component_window.h"

class TFormCompareSignals;
class TFormModifySignal;

class TCompareSignalsComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TCompareSignalsComponent(QWidget* parent = nullptr);

  // Made in the constructor as a child of this window, so Qt deletes it together with the window.
  // It must not be deleted separately.
  TFormCompareSignals* Form;

  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  std::string FirstDataFile() const override;
  void StartCalculation() override;
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;

 protected:
  // Refuses the close with a message while a comparison is running; otherwise the base class
  // decides.
  void closeEvent(QCloseEvent* event) override;
};

class TModifySignalsComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TModifySignalsComponent(QWidget* parent = nullptr);

  TFormModifySignal* Form;

  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override;
  std::string FirstDataFile() const override;
  void StartCalculation() override;
  bool CalculationRunning() const override;
  std::vector<QMenu*> WindowMenus() const override;

 protected:
  // A running generation refuses every close: the window must outlive its workers' poll.
  void closeEvent(QCloseEvent* event) override;
};

// Call this before a window of this kind is requested; registering an empty factory for the kind
// undoes it.
void RegisterCompareSignalsComponent();
void RegisterModifySignalsComponent();
