// The Reflection Analysis window and its dialogs are deleted while one of their checked edits has
// the focus, on their own and with the window that owns them: the edit's check runs while the form
// lives, not while it is destroyed.
#include <gtest/gtest.h>

#include <memory>

#include "analysis/reflection/forms/form_more_options_reflection.h"
#include "analysis/reflection/forms/form_reflection_main.h"
#include "analysis/reflection/forms/reflection_report_options_dialog.h"
#include "analysis/reflection/reflection_inputs.h"
#include "analysis/reflection/reflection_options.h"
#include "ui/forms/dying_form_test_support.h"

namespace {

TEST(EditExitsAtDestruction, ReflectionForms) {
  // What the dialogs work on.
  TReflectionOptions options;
  TReflectionInputs inputs;
  inputs.NoDataFiles = 0;
  std::int32_t rangeStart = 1, rangeEnd = 0;
  bool extra = false, glukhovsky = false, battjes = false;
  const TDyingFormCase cases[] = {
      {"Reflection Analysis",
       [](QWidget* o) {
         auto* f = new TFormReflectionMain(o);
         return TDyingForm{f, f->EditNoHeadlines};
       }},
      {"Reflection - More Options",
       [&](QWidget* o) {
         auto* f = new TFormMoreOptionsReflection(
             o, options, [] {}, [] { return std::unique_ptr<TOptionsStore>(); });
         return TDyingForm{f, f->EditDensity};
       }},
      {"Reflection - Report Options",
       [&](QWidget* o) {
         TReflectionReportOptionsFields fields;
         fields.Inputs = &inputs;
         fields.ProjectReportRangeStart = &rangeStart;
         fields.ProjectReportRangeEnd = &rangeEnd;
         fields.ShowExtraTimeSeriesPageInReports = &extra;
         fields.ShowGlukhovskyDistInReports = &glukhovsky;
         fields.ShowBattjesDistInReports = &battjes;
         auto* f = new TFormQROptionsReflection(o, fields);
         return TDyingForm{f, f->EditTestRangeStart};
       }},
  };
  for (const TDyingFormCase& c : cases) ExpectNoExitCheckWhileDying(c);
}

}  // namespace
