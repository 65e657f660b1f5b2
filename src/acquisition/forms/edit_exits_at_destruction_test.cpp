// The Data Acquisition window and the data files page of its configuration are deleted while one of
// their checked edits has the focus, on their own and with the window that owns them: the edit's
// check runs while the form lives, not while it is destroyed.
#include <gtest/gtest.h>

#include "acquisition/forms/configure_rules_pages.h"
#include "acquisition/forms/form_data_acquisition.h"
#include "ui/forms/dying_form_test_support.h"

namespace {

TEST(EditExitsAtDestruction, AcquisitionForms) {
  TDynamicVectorString names{"a.dat", "b.dat"};  // what the page works on
  TChannelsArray channels(2);
  const TDyingFormCase cases[] = {
      {"Data Acquisition",
       [](QWidget* o) {
         auto* f = new TFormDataAcquisition(o);
         return TDyingForm{f, f->EditSampleFreq};
       }},
      {"Configure - data files page",
       [&](QWidget* o) {
         auto* f = new TConfigureDataFilesPage(
             names, channels, true, [] {}, o);
         return TDyingForm{f, f->EditNumberOfFiles};
       }},
  };
  for (const TDyingFormCase& c : cases) ExpectNoExitCheckWhileDying(c);
}

}  // namespace
