// The Time Series Analysis window (with its time-domain chart) and its dialogs are deleted while
// one of their checked edits has the focus, on their own and with the window that owns them: the
// edit's check runs while the form lives, not while it is destroyed.
#include <gtest/gtest.h>

#include "analysis/timeseries/forms/form_more_options_timeseries.h"
#include "analysis/timeseries/forms/form_qr_options_timeseries.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_time_chart.h"
#include "analysis/timeseries/forms/form_transducer_setup.h"
#include "ui/forms/dying_form_test_support.h"

namespace {

TEST(EditExitsAtDestruction, TimeSeriesForms) {
  const TDyingFormCase cases[] = {
      {"Time Series Analysis",
       [](QWidget* o) {
         auto* f = new TFormTimeSeriesMain(o);
         return TDyingForm{f, f->Edit(TTimeSeriesControl::EditNoHeadlines)};
       }},
      {"Time Series Analysis, its time-domain chart's grid size",
       [](QWidget* o) {
         auto* f = new TFormTimeSeriesMain(o);
         f->GroupBoxOutputTimeDomainAnalysis->show();
         TFormTimeSeriesTimeChart* chart = f->TimeChart;
         chart->GroupBoxTimeDomainGridSize->show();  // as the graph of wave heights shows it
         chart->CheckBoxTimeDomainAutomaticGridSize->setChecked(false);
         chart->CheckBoxTimeDomainAutomaticGridSizeClick();
         return TDyingForm{f, chart->EditTimeDomainPeriodInc};
       }},
      {"Time Series - More Options",
       [](QWidget* o) {
         auto* f = new TFormMoreOptionsTimeSeries(o);
         return TDyingForm{f, f->EditOf("EditDensity")};
       }},
      {"Time Series - Report Options",
       [](QWidget* o) {
         auto* f = new TFormQROptionsTimeSeries(o);
         return TDyingForm{f, f->EditTestRangeStart};
       }},
      {"Define Transducer Setup",
       [](QWidget* o) {
         auto* f = new TFormPositiveDirectionsForceAndMoments(o);
         return TDyingForm{f, f->EditPos1};
       }},
  };
  for (const TDyingFormCase& c : cases) ExpectNoExitCheckWhileDying(c);
}

}  // namespace
