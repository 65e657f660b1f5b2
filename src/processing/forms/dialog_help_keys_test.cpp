// F1 in the options dialogs of Convert Pressure to Elevation and Compare Signals asks for the
// component's help page at the dialog's section (the sections themselves are checked with the
// installed pages, with the other components' dialogs).
#include <gtest/gtest.h>

#include <QPointer>
#include <functional>
#include <memory>

#include "processing/forms/form_compare_signals.h"
#include "processing/forms/form_more_options_pressure_to_elevation.h"
#include "processing/pressure_run.h"
#include "ui/forms/help_key_test_support.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

TEST(ProcessingDialogHelpKeys, F1AsksForTheComponentsPageAtTheOptionsSection) {
  TRecordingPrompt prompt;
  TFormCompareSignals compare;
  TPressureOptions pressure;
  struct TCase {
    std::function<QDialog*()> Make;
    const char* Page;
  };
  const TCase cases[] = {
      {[&] { return new TFormMoreOptionsPressureToElevation(nullptr, pressure, [] {}); },
       "pressure.html#options"},
      {[&] { return new TFormMoreOptionsCompareSignals(&compare); }, "comparesignals.html#options"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Page);
    std::unique_ptr<QDialog> dialog(c.Make());
    const THelpRequest asked = PressF1In(dialog.get());
    EXPECT_EQ(asked.Count, 1);
    EXPECT_EQ(asked.Caller, dialog.get());
    EXPECT_EQ(asked.Page, c.Page);
  }
  EXPECT_TRUE(prompt.Messages.empty());
}

}  // namespace
