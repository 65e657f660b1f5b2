// The calibration windows deleted while one of their checked edits has the focus, on their own and
// with the window that owns them: the edit's check runs while the window lives, not while it is
// destroyed.
#include <gtest/gtest.h>

#include "calibration/forms/form_show_sampled_signal.h"
#include "calibration/forms/form_wave_gauge_calibrator.h"
#include "ui/forms/dying_form_test_support.h"

namespace {

TEST(EditExitsAtDestruction, CalibrationForms) {
  const TDyingFormCase cases[] = {
      {"Show Sampled Signal",
       [](QWidget* o) {
         auto* f = new TFormShowSampledSignal(o);
         return TDyingForm{f, f->EditNoHeadlines};
       }},
      {"Wave Gauge Calibration",
       [](QWidget* o) {
         auto* f = new TFormWaveGaugeCalibrator(o);
         return TDyingForm{f, f->EditNoHeadlines};
       }},
  };
  for (const TDyingFormCase& c : cases) ExpectNoExitCheckWhileDying(c);
}

}  // namespace
