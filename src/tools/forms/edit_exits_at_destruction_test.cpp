// The tool windows (a calculator window, Curve Fitting) and their dialogs are deleted while one of
// their checked edits has the focus, on their own and with the window that owns them: the edit's
// check runs while the form lives, not while it is destroyed.
#include <gtest/gtest.h>

#include "tools/forms/form_cylinder.h"
#include "tools/forms/form_data_fit.h"
#include "tools/forms/form_generate_time_series.h"
#include "tools/forms/form_generate_time_series_add_point.h"
#include "tools/forms/form_more_options_generate_time_series.h"
#include "tools/forms/form_spm_hindcast.h"
#include "ui/forms/dying_form_test_support.h"

namespace {

TEST(EditExitsAtDestruction, ToolForms) {
  const TDyingFormCase cases[] = {
      {"Cylinder",
       [](QWidget* o) {
         auto* f = new TFormCylinder(o);
         return TDyingForm{f, f->EditDiameter};
       }},
      {"Curve Fitting",
       [](QWidget* o) {
         auto* f = new TFormDataFit(o);
         return TDyingForm{f, f->EditNumberOfIndependentVariables};
       }},
      {"Cylinder - More Options",
       [](QWidget* o) {
         auto* f = new TFormMoreOptionsCylinder(new TFormCylinder(o));
         return TDyingForm{f, f->EditDensity};
       }},
      {"Curve Fitting - Add New User Model",
       [](QWidget* o) {
         auto* f = new TFormDataFitAddNewUserModel(o);
         return TDyingForm{f, f->EditModelY};
       },
       "1+"},
      {"Generate Time Series - Add Point",
       [](QWidget* o) {
         auto* f = new TFormGenerateTimeSeriesAddPoint(new TFormGenerateTimeSeries(o));
         return TDyingForm{f, f->EditXCoord};
       }},
      {"Generate Time Series - More Options",
       [](QWidget* o) {
         auto* window = new TFormGenerateTimeSeries(o);
         window->ButtonAdvancedOptionsClick();  // as the window opens it
         return TDyingForm{window->MoreOptions, window->MoreOptions->EditDensity};
       }},
      {.Name = "SPM Hindcast - Duration Conversion",
       .Make =
           [](QWidget* o) {
             auto* window = new TFormSPMHindcast(o);
             TFormDurationConvertU* f = window->FormDurationConvertU;
             return TDyingForm{f, f->EditGivenU};
           },
       .OwnerDeletesIt = true},
  };
  for (const TDyingFormCase& c : cases) ExpectNoExitCheckWhileDying(c);
}

}  // namespace
