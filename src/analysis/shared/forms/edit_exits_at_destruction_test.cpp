// The eigen frequency dialog deleted while one of its edits has the focus, on its own and with the
// window that owns it: the edit's exit handler (it redraws the signal, without a warning) runs
// while the dialog lives, not while it is destroyed.
#include <gtest/gtest.h>

#include "analysis/shared/forms/form_get_eigen_freq.h"
#include "ui/forms/dying_form_test_support.h"

namespace {

TEST(EditExitsAtDestruction, EigenFrequencyDialog) {
  const TDyingFormCase cases[] = {
      {"Eigen Frequency from Data File",
       [](QWidget* o) {
         auto* f = new TFormGetEigenFreqAndDampRatioFromDataFile(o);
         return TDyingForm{f, f->EditNoHeadlines};
       },
       "x", false},
  };
  for (const TDyingFormCase& c : cases) ExpectNoExitCheckWhileDying(c);
}

}  // namespace
