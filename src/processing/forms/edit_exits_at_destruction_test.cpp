// The processing windows and the pressure conversion options are deleted while one of their checked
// edits has the focus, on their own and with the window that owns them: the edit's check runs while
// the form lives, not while it is destroyed.
#include <gtest/gtest.h>

#include "processing/forms/form_compare_signals.h"
#include "processing/forms/form_filtering.h"
#include "processing/forms/form_modify_signal.h"
#include "processing/forms/form_more_options_pressure_to_elevation.h"
#include "processing/forms/form_pressure_to_elevation.h"
#include "processing/pressure_run.h"
#include "ui/forms/dying_form_test_support.h"

namespace {

TEST(EditExitsAtDestruction, ProcessingForms) {
  TPressureOptions options;  // what the options dialog works on
  const TDyingFormCase cases[] = {
      {"Compare Signals",
       [](QWidget* o) {
         auto* f = new TFormCompareSignals(o);
         return TDyingForm{f, f->EditTimeDelayInput};
       }},
      {"Filtering",
       [](QWidget* o) {
         auto* f = new TFormFiltering(o);
         return TDyingForm{f, f->EditNoHeadlines};
       }},
      {"Modify Signal",
       [](QWidget* o) {
         auto* f = new TFormModifySignal(o);
         return TDyingForm{f, f->EditNoHeadlines};
       }},
      {"Convert Pressure to Elevation",
       [](QWidget* o) {
         auto* f = new TFormConvertPressureToElevation(o);
         return TDyingForm{f, f->EditNoHeadlines};
       }},
      {"Pressure to Elevation - More Options",
       [&](QWidget* o) {
         auto* f = new TFormMoreOptionsPressureToElevation(o, options, [] {});
         return TDyingForm{f, f->EditPresConvDensity};
       }},
  };
  for (const TDyingFormCase& c : cases) ExpectNoExitCheckWhileDying(c);
}

}  // namespace
