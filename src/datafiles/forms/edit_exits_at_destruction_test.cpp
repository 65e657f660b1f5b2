// The Data File Conversion window deleted while its data files edit has the focus, on its own and
// with the window that owns it: the edit's check runs while the window lives, not while it is
// destroyed.
#include <gtest/gtest.h>

#include "datafiles/forms/form_data_file_conversion.h"
#include "ui/forms/dying_form_test_support.h"

namespace {

TEST(EditExitsAtDestruction, DataFileConversionWindow) {
  const TDyingFormCase cases[] = {
      {"Data File Conversion",
       [](QWidget* o) {
         auto* f = new TFormDataFileConversion(o);
         return TDyingForm{f, f->EditDataFiles};
       },
       "/nonexistent folder/run.dat"},
  };
  for (const TDyingFormCase& c : cases) ExpectNoExitCheckWhileDying(c);
}

}  // namespace
