#pragma once
// Test doubles for the shell's form tests: a prompt that records messages and gives scripted
// answers, scripted file dialogs, and a component window that records what the shell asks of it.
#include <gtest/gtest.h>

#include <QStringList>
#include <QWidget>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/shared/open_in.h"
#include "app/forms/component_window.h"
#include "app/forms/form_main.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/ui_prompt.h"

// Each widget is on screen with some height (a result table, not a hidden or squeezed one).
inline void ExpectShownWithHeight(std::initializer_list<const QWidget*> Widgets) {
  for (const QWidget* w : Widgets) {
    EXPECT_TRUE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_GT(w->height(), 50) << w->objectName().toStdString();
  }
}

// Keeps the windows' hand-over hooks as they were before it: registering a component sets its
// window's hook, and a hook left set would enable another window's menu items in later tests.
class TKeptOpenInHooks {
 public:
  TKeptOpenInHooks()
      : wave3D_(OpenIn3DWaveAnalysisHook()),
        reflection_(OpenInReflectionAnalysisHook()),
        timeSeries_(OpenInTimeSeriesAnalysisHook()),
        filtering_(OpenInFilteringHook()),
        pressure_(OpenInPressureToElevationHook()),
        showSignal_(OpenInShowSignalHook()),
        calibration_(OpenInWaveGaugeCalibrationHook()) {}
  ~TKeptOpenInHooks() {
    OpenIn3DWaveAnalysisHook() = std::move(wave3D_);
    OpenInReflectionAnalysisHook() = std::move(reflection_);
    OpenInTimeSeriesAnalysisHook() = std::move(timeSeries_);
    OpenInFilteringHook() = std::move(filtering_);
    OpenInPressureToElevationHook() = std::move(pressure_);
    OpenInShowSignalHook() = std::move(showSignal_);
    OpenInWaveGaugeCalibrationHook() = std::move(calibration_);
  }
  TKeptOpenInHooks(const TKeptOpenInHooks&) = delete;
  TKeptOpenInHooks& operator=(const TKeptOpenInHooks&) = delete;

 private:
  std::function<void(const T3DHandOver&)> wave3D_;
  std::function<void(const TReflectionHandOver&)> reflection_;
  std::function<void(const TTimeSeriesHandOver&)> timeSeries_;
  std::function<void(const TSignalHandOver&)> filtering_;
  std::function<void(const TTimeSeriesHandOver&)> pressure_;
  std::function<void(const TSignalHandOver&)> showSignal_;
  std::function<void(const TSignalHandOver&)> calibration_;
};

struct TScriptedDialogs : TShellFileDialogs {
  QStringList OpenResult;
  std::deque<QString> SaveResults;
  int SaveCalls = 0;
  QString OpenDir, SaveDir;  // the folders the last dialogs opened in
  QStringList OpenProjectFiles(QWidget*, const QString& dir, const QString&) override {
    OpenDir = dir;
    return OpenResult;
  }
  QString SaveProjectFile(QWidget*, const QString& dir) override {
    SaveDir = dir;
    ++SaveCalls;
    if (SaveResults.empty()) return {};
    QString r = SaveResults.front();
    SaveResults.pop_front();
    return r;
  }
};

struct TComponentLog {
  std::vector<std::pair<std::string, int>> Opened;
  std::vector<std::pair<std::string, int>> Saved;
  std::vector<std::vector<std::string>> TakenFiles;
  bool FailSave = false;
  bool ReportReady = false;
  int Previews = 0;
  int Calculations = 0;
  std::string StateKey;       // what ProjectStateKey tells (empty: the component cannot tell)
  std::string FirstDataFile;  // the first file of the component's list
};

class TTestComponent : public TComponentWindow {
 public:
  TTestComponent(TComponentKind kind, TComponentLog& log) : TComponentWindow(kind), FLog(log) {}
  void OpenProject(const std::string& FileName, std::int32_t Format) override {
    FLog.Opened.emplace_back(FileName, Format);
  }
  void SaveProject(const std::string& FileName, std::int32_t Format) override {
    if (FLog.FailSave) throw std::runtime_error("Cannot create file " + FileName);
    FLog.Saved.emplace_back(FileName, Format);
  }
  void TakeQueuedDataFiles(const std::vector<std::string>& Files) override {
    FLog.TakenFiles.push_back(Files);
  }
  bool ReportPreviewEnabled() const override { return FLog.ReportReady; }
  void PreviewReport() override { ++FLog.Previews; }
  void StartCalculation() override { ++FLog.Calculations; }
  std::string ProjectStateKey() const override { return FLog.StateKey; }
  std::string FirstDataFile() const override { return FLog.FirstDataFile; }

 private:
  TComponentLog& FLog;
};
