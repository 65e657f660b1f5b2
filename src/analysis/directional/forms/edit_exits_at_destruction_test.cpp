// The 3D Wave Analysis window and its dialogs (options, report options, spreading, the gauge set-up
// with its own dialogs) are deleted while one of their checked edits has the focus, on their own
// and with the window that owns them: the edit's check runs while the form lives, not while it is
// destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "analysis/directional/directional_run.h"
#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "analysis/directional/forms/form_wave_analysis_3d_dialogs.h"
#include "analysis/directional/forms/gauge_dialog.h"
#include "analysis/directional/forms/gauge_setup_file_dialogs.h"
#include "analysis/directional/forms/gauge_setup_window.h"
#include "analysis/directional/reports/bdm_report_options_dialog.h"
#include "ui/forms/dying_form_test_support.h"

namespace {

TEST(EditExitsAtDestruction, DirectionalForms) {
  TDirectionalOptions options;  // what the options dialog works on
  const TDyingFormCase cases[] = {
      {"3D Wave Analysis",
       [](QWidget* o) {
         auto* f = new TFormWaveAnalysis3D(o);
         return TDyingForm{f, f->EditNoHeadlines};
       }},
      {"3D Wave Analysis - More Options",
       [&](QWidget* o) {
         auto* f = new TFormMoreOptions3DWaveAnalysis(
             o, options, [] {}, [] { return std::unique_ptr<TOptionsStore>(); });
         return TDyingForm{f, f->EditDensity};
       }},
      {"3D Wave Analysis - Report Options",
       [](QWidget* o) {
         auto* f = new TFormQROptions3DWaveAnalysis(o);
         return TDyingForm{f, f->EditTestRangeStart};
       }},
      {"Add Standard Spreading Distribution",
       [](QWidget* o) {
         auto* f = new TFormAddStandardSpreadingDistribution(o, [](const TSeriesPoints&) {});
         return TDyingForm{f, f->EditMainDir};
       }},
      {"Wave Gauge Setup",
       [](QWidget* o) {
         auto* f = new TFormWaveGaugeSetUp(o);
         return TDyingForm{f, f->EditReflectionLineX1};
       }},
      {"Wave Gauge Setup - Add Gauge",
       [](QWidget* o) {
         auto* f = new TFormWaveGaugeSetupAddGauge(new TFormWaveGaugeSetUp(o));
         return TDyingForm{f, f->EditXCoord};
       }},
      {"Wave Gauge Setup - Save",
       [](QWidget* o) {
         auto* f = new TFormSaveGaugeSetup(new TFormWaveGaugeSetUp(o));
         return TDyingForm{f, f->EditFileName};
       },
       "/nonexistent folder/gauges.txt"},
      {"Wave Gauge Setup - Load",
       [](QWidget* o) {
         auto* f = new TFormLoadGaugeSetup(new TFormWaveGaugeSetUp(o));
         return TDyingForm{f, f->EditFileName};
       },
       "/nonexistent folder/gauges.txt"},
  };
  for (const TDyingFormCase& c : cases) ExpectNoExitCheckWhileDying(c);
}

}  // namespace
