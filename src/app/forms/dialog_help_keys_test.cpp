// F1 in the options dialogs of the components (the "More Options" dialogs, Generate Time Series'
// Add Point, the report options and the 3D window's gauge dialogs) and in the shared dialogs (Add
// File, Add Filter, Add Standard Spectrum, the transducer set-up, the test description) asks for
// the component's help page at the dialog's section, and that section is on the installed page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/forms/form_edit_test_description.h"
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
#include "analysis/timeseries/forms/form_transducer_setup.h"
#include "app/forms/form_options.h"
#include "calibration/forms/form_calibration_dialogs.h"
#include "datafiles/forms/form_add_file.h"
#include "tools/forms/form_cylinder.h"
#include "tools/forms/form_data_fit.h"
#include "tools/forms/form_generate_time_series.h"
#include "tools/forms/form_generate_time_series_add_point.h"
#include "tools/forms/form_more_options_generate_time_series.h"
#include "tools/forms/form_structures.h"
#include "tools/forms/form_wave_length.h"
#include "ui/forms/add_standard_spectrum_dialog.h"
#include "ui/forms/help_key_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

// The page is looked up by bare name in the folder that holds the file MARELOG_INSTALLED_HELP
// points to, whatever that file itself is called. A page that cannot be opened comes back as an
// empty string, the same as an empty page, so the caller has to check for empty text before it
// searches it.
QString ReadInstalledPage(const QString& Name) {
  QFile f(QFileInfo(QString(MARELOG_INSTALLED_HELP)).dir().filePath(Name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.readAll());
}

// Only a double-quoted name or id inside an anchor tag counts, so a heading that carries the id
// itself is not found. Place is escaped to be matched literally, and the closing quote makes the
// match end with it: "options" does not accept name="options2".
bool PageNames(const QString& Text, const QString& Place) {
  return Text.contains(
      QRegularExpression("<a\\s+[^>]*(?:name|id)=\"" + QRegularExpression::escape(Place) + "\""));
}

// Works in two passes: the first builds each dialog, presses F1 and compares the request with the
// table, the second looks up each section of the table in the installed pages. A renamed anchor
// therefore fails here even when the dialog and the table still agree.
TEST(DialogHelpKeys, F1InEveryOptionsDialogAsksForItsComponentsPageAtTheDialogsSection) {
  // Declared ahead of the windows, so it exists while they are built and is destroyed after them;
  // its message list is checked at the very end.
  TRecordingPrompt prompt;
  // The windows and values the dialogs belong to.
  TFormCylinder cylinder;
  TFormWaveLength waveLength;
  TFormCoreScaling coreScaling;
  TFormDataFit dataFit;
  TFormGenerateTimeSeries generate;
  TDirectionalOptions directional;
  TReflectionOptions reflection;
  TReflectionInputs reflectionInputs;
  reflectionInputs.NoDataFiles = 0;
  // With no data files the report range runs from 1 to 0, which is an empty range.
  std::int32_t rangeStart = 1, rangeEnd = 0;
  bool extra = false, glukhovsky = false, battjes = false;
  // A store factory that yields null, so the dialogs taking one get no settings store from the
  // test.
  const auto noStore = []() -> std::unique_ptr<TOptionsStore> { return nullptr; };

  // Owner for the Add Gauge dialog. It is separate from the window the "Wave Gauge Setup" case
  // makes, which is deleted as soon as that case ends.
  TFormWaveGaugeSetUp gaugeSetup;

  // Make is a function so that a dialog is built only when its turn comes. Title is compared with
  // the window title and may repeat, as "Report Options" does; Page tells such cases apart.
  struct TCase {
    const char* Title;
    std::function<QDialog*()> Make;
    const char* Page;
  };
  const TCase cases[] = {
      {"Data Acquisition - More Options", [] { return new TFormMoreOptionsDataAcquistition; },
       "acquisition.html#options"},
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
         // The pointers must aim at the test's own variables, captured by reference, because
         // locals of this lambda would be gone once the dialog is returned.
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
      // The dialogs that several components or the main window open.
      {"Files...", [] { return new TFormAddFile; }, "datafiles.html#top"},
      {"Add Filter...", [] { return new TFormAddFilter; }, "options.html#formats"},
      {"Add Standard Spectrum", [] { return new TFormAddStandardSpectrum(nullptr); },
       "standardspectra.html#GroupBoxInput"},
      {"Define Transducer Setup...", [] { return new TFormPositiveDirectionsForceAndMoments; },
       "timeseries.html#ButtonDefinePosDir"},
      {"Edit Test Description...", [] { return new TFormEditTestDescription; },
       "acquisition.html#MemoTestDescription"},
  };
  // The sections the dialogs of every component ask for, those of the processing dialogs
  // (tested in their own folder) too.
  std::vector<std::string> sections = {"pressure.html#options", "comparesignals.html#options"};
  for (const TCase& c : cases) {
    // Traces the page and not the title, since several cases share one title.
    SCOPED_TRACE(c.Page);
    // The dialog is deleted at the end of each pass, while the windows and values it was built on
    // are still alive.
    std::unique_ptr<QDialog> dialog(c.Make());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle().toStdString(), c.Title);
    const THelpRequest asked = PressF1In(dialog.get());
    // One key press has to give exactly one request: 0 means F1 was not handled, 2 that it was
    // handled twice.
    EXPECT_EQ(asked.Count, 1);
    EXPECT_EQ(asked.Caller, dialog.get());
    EXPECT_EQ(asked.Page, c.Page);
    // The expected section is added, not the one asked for, so the second pass checks the table
    // even where a comparison above has failed.
    sections.push_back(c.Page);
  }
  for (const std::string& section : sections) {
    SCOPED_TRACE(section);
    const QString page = QString::fromStdString(section);
    // The part before the # is the file and the rest is the anchor: "wave3d.html#gauges" reads
    // wave3d.html here and looks for "gauges" below.
    const QString text = ReadInstalledPage(page.section('#', 0, 0));
    // A missing page ends the test at once, while a missing section is only recorded and the
    // remaining ones are still checked.
    ASSERT_FALSE(text.isEmpty()) << "the page is not installed";
    EXPECT_TRUE(PageNames(text, page.section('#', 1))) << "the page has no such section";
  }
  EXPECT_TRUE(prompt.Messages.empty());
}

}  // namespace
