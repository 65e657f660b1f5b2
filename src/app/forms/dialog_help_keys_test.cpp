// F1 in the options dialogs of the components (the "More Options" dialogs, Generate Time Series'
// Add Point, the report options and the 3D window's gauge dialogs) asks for the component's help
// page at the dialog's section, and that section is on the installed page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "acquisition/forms/form_more_options.h"
#include "analysis/directional/directional_run.h"
#include "analysis/directional/forms/form_wave_analysis_3d_dialogs.h"
#include "analysis/directional/forms/gauge_dialog.h"
#include "analysis/directional/forms/gauge_setup_window.h"
#include "analysis/directional/reports/bdm_report_options_dialog.h"
#include "analysis/reflection/forms/form_more_options_reflection.h"
#include "analysis/reflection/forms/reflection_report_options_dialog.h"
#include "analysis/reflection/reflection_inputs.h"
#include "analysis/reflection/reflection_options.h"
#include "analysis/timeseries/forms/form_more_options_timeseries.h"
#include "analysis/timeseries/forms/form_qr_options_timeseries.h"
#include "calibration/forms/form_calibration_dialogs.h"
#include "processing/forms/form_compare_signals.h"
#include "processing/forms/form_more_options_pressure_to_elevation.h"
#include "processing/pressure_run.h"
#include "tools/forms/form_cylinder.h"
#include "tools/forms/form_data_fit.h"
#include "tools/forms/form_generate_time_series.h"
#include "tools/forms/form_generate_time_series_add_point.h"
#include "tools/forms/form_more_options_generate_time_series.h"
#include "tools/forms/form_structures.h"
#include "tools/forms/form_wave_length.h"
#include "ui/forms/help_host.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

QString ReadInstalledPage(const QString& Name) {
  QFile f(QFileInfo(QString(MARELOG_INSTALLED_HELP)).dir().filePath(Name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

bool PageNames(const QString& Text, const QString& Place) {
  return Text.contains(
      QRegularExpression("<a\\s+[^>]*(?:name|id)=\"" + QRegularExpression::escape(Place) + "\""));
}

// Records what the help was asked to show, for the life of a test.
struct THelpRequests {
  QWidget* Caller = nullptr;
  std::string Page;
  int Count = 0;
  THelpRequests() {
    HelpHook() = [this](QWidget* c, const std::string& p) {
      Caller = c;
      Page = p;
      ++Count;
    };
  }
  ~THelpRequests() { HelpHook() = nullptr; }
  THelpRequests(const THelpRequests&) = delete;
  THelpRequests& operator=(const THelpRequests&) = delete;
};

TEST(DialogHelpKeys, F1InEveryOptionsDialogAsksForItsComponentsPageAtTheDialogsSection) {
  TRecordingPrompt prompt;
  // The windows and values the dialogs belong to.
  TFormCompareSignals compare;
  TFormCylinder cylinder;
  TFormWaveLength waveLength;
  TFormCoreScaling coreScaling;
  TFormDataFit dataFit;
  TFormGenerateTimeSeries generate;
  TPressureOptions pressure;
  TDirectionalOptions directional;
  TReflectionOptions reflection;
  TReflectionInputs reflectionInputs;
  reflectionInputs.NoDataFiles = 0;
  std::int32_t rangeStart = 1, rangeEnd = 0;
  bool extra = false, glukhovsky = false, battjes = false;
  const auto noStore = []() -> std::unique_ptr<TOptionsStore> { return nullptr; };

  TFormWaveGaugeSetUp gaugeSetup;

  struct TCase {
    const char* Title;
    std::function<QDialog*()> Make;
    const char* Page;
  };
  const TCase cases[] = {
      {"Data Acquisition - More Options", [] { return new TFormMoreOptionsDataAcquistition; },
       "acquisition.html#options"},
      {"Convert Pressure to Elevation - More Options",
       [&] { return new TFormMoreOptionsPressureToElevation(nullptr, pressure, [] {}); },
       "pressure.html#options"},
      {"Compare Signals - More Options",
       [&] { return new TFormMoreOptionsCompareSignals(&compare); }, "comparesignals.html#options"},
      {"Cylinder - More Options", [&] { return new TFormMoreOptionsCylinder(&cylinder); },
       "cylinder.html#options"},
      {"Wave Kinematics - More Options",
       [&] { return new TFormMoreOptionsWaveLength(&waveLength); }, "kinematics.html#options"},
      {"Core Scaling - More Options", [&] { return new TFormMoreOptionsCoreScaling(&coreScaling); },
       "corescaling.html#options"},
      {"Generate Time Series - More Options",
       [&] { return new TFormMoreOptionsGenerateTimeSeries(&generate); }, "generate.html#options"},
      {"Curve Fitting - More Options", [&] { return new TFormMoreOptionsDataFit(&dataFit); },
       "curvefitting.html#options"},
      {"Time Series Analysis - More Options", [] { return new TFormMoreOptionsTimeSeries; },
       "timeseries.html#options"},
      {"3D Wave Analysis - More Options",
       [&] {
         return new TFormMoreOptions3DWaveAnalysis(
             nullptr, directional, [] {}, noStore);
       },
       "wave3d.html#options"},
      {"Reflection - More Options",
       [&] {
         return new TFormMoreOptionsReflection(
             nullptr, reflection, [] {}, noStore);
       },
       "reflection.html#options"},
      {"Wave Gauge Setup", [] { return new TFormWaveGaugeSetUp; }, "wave3d.html#gauges"},
      {"Add Gauge", [&] { return new TFormWaveGaugeSetupAddGauge(&gaugeSetup); },
       "wave3d.html#AddGauge"},
      {"Add Point", [&] { return new TFormGenerateTimeSeriesAddPoint(&generate); },
       "generate.html#AddPoint"},
      {"Report Options", [] { return new TFormCalibrationReportOptions; },
       "calibration.html#ReportOptions"},
      {"Report Options", [] { return new TFormQROptionsTimeSeries; },
       "timeseries.html#ReportOptions"},
      {"Report Options", [] { return new TFormQROptions3DWaveAnalysis; },
       "wave3d.html#ReportOptions"},
      {"Report Options",
       [&] {
         TReflectionReportOptionsFields fields;
         fields.Inputs = &reflectionInputs;
         fields.ProjectReportRangeStart = &rangeStart;
         fields.ProjectReportRangeEnd = &rangeEnd;
         fields.ShowExtraTimeSeriesPageInReports = &extra;
         fields.ShowGlukhovskyDistInReports = &glukhovsky;
         fields.ShowBattjesDistInReports = &battjes;
         return new TFormQROptionsReflection(nullptr, fields);
       },
       "reflection.html#ReportOptions"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Page);
    THelpRequests help;
    QPointer<QDialog> dialog(c.Make());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), c.Title);
    dialog->show();
    dialog->activateWindow();
    QApplication::setActiveWindow(dialog);
    ASSERT_EQ(QApplication::activeWindow(), dialog.data());
    QWidget* target = QApplication::focusWidget();
    if (!target || target->window() != dialog) target = dialog;
    QTest::keyClick(target, Qt::Key_F1);
    EXPECT_EQ(help.Count, 1);
    EXPECT_EQ(help.Caller, dialog.data());
    EXPECT_EQ(help.Page, c.Page);

    const QString page = QString::fromStdString(c.Page);
    const QString text = ReadInstalledPage(page.section('#', 0, 0));
    ASSERT_FALSE(text.isEmpty()) << "the page is not installed";
    EXPECT_TRUE(PageNames(text, page.section('#', 1))) << "the page has no such section";
    delete dialog.data();
  }
}

}  // namespace
