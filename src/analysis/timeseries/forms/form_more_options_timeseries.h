#pragma once
// TFormMoreOptionsTimeSeries: the advanced options of the time series window, on one tab per
// family of data types, each with its own sub-tabs. Every edit checks its text when it loses the
// focus; Apply and Save run the same checks over all edits again, then the check of the two
// elevation analyses and the conversion of every field. Only when all of them pass are the
// options taken over (Apply) or written to the settings and then taken over (Save): a refused
// entry changes nothing anywhere.
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "analysis/timeseries/timeseries_run_model.h"

inline constexpr const char* kMinimumOneAnalysis =
    "Minimum one of the two analysis should be chosen";

class TFormMoreOptionsTimeSeries : public QDialog {
  Q_OBJECT
 public:
  explicit TFormMoreOptionsTimeSeries(QWidget* parent = nullptr);
  ~TFormMoreOptionsTimeSeries() override;

  // The window's options that Apply changes; OnChange marks its results stale before a change.
  TTimeSeriesOptions* Options = nullptr;
  std::function<void()> OnChange;
  std::function<std::unique_ptr<QSettings>()> OpenSettings;

  // PageControl1 holds the three tabs; PageControl2 to PageControl4 their sub-tabs (elevations,
  // forces, run-up and run-down).
  QTabWidget *PageControl1, *PageControl2, *PageControl3, *PageControl4;
  QPushButton *ButtonApply, *ButtonCancel, *ButtonDefault, *ButtonSave;
  // The controls by their names (CheckBoxDownSampleElevations, EditDensity, ...).
  std::map<std::string, QWidget*> Controls;
  QLineEdit* EditOf(const std::string& Name) const;
  QCheckBox* CheckOf(const std::string& Name) const;
  QComboBox* ComboOf(const std::string& Name) const;

  void SetMoreOptionsValues();
  // Apply and Save are possible only while no calculation runs.
  void SetRunEnabled(bool Enabled);
  // The dialog's values as options, starting from the window's; false with Error set (and
  // FailedControl, when given, naming the control) when an edit breaks its check or does not
  // convert, or when both elevation analyses are off.
  bool CollectOptions(TTimeSeriesOptions& Out, std::string& Error,
                      std::string* FailedControl = nullptr) const;
  bool ButtonApplyClick();
  bool ButtonSaveClick();
  void ButtonDefaultClick();

 protected:
  void done(int r) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool ElevationAnalysisChosen() const;
  // The checks of Apply and Save before anything is taken over; shows the first refusal.
  bool Gather(TTimeSeriesOptions& Next);
  void Refuse(const std::string& Message);
  void ShowPageOf(QWidget* Control);
  void TakeOver(const TTimeSeriesOptions& New);
};
