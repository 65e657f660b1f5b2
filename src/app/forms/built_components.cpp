/*
 * Fills the program's table of component windows by calling one registration function after
 * another, each declared in a header included here. The calls pass nothing and return nothing, so
 * a component's name, factory and options stay in its own source, and this list decides which
 * components are taken in.
 */
#include "app/forms/built_components.h"

#include "app/forms/curve_fitting_component.h"
#include "app/forms/data_acquisition_component.h"
#include "app/forms/data_file_conversion_component.h"
#include "app/forms/directional_component.h"
#include "app/forms/filtering_component.h"
#include "app/forms/generate_time_series_component.h"
#include "app/forms/post_analyses_component.h"
#include "app/forms/pressure_to_elevation_component.h"
#include "app/forms/reflection_component.h"
#include "app/forms/show_signal_component.h"
#include "app/forms/signal_compare_modify_components.h"
#include "app/forms/structure_components.h"
#include "app/forms/timeseries_component.h"
#include "app/forms/wave_calculator_components.h"
#include "app/forms/wave_gauge_calibration_component.h"

// A new component window needs its header above and its call in this list.
void RegisterBuiltComponents() {
  RegisterDataAcquisitionComponent();
  RegisterDataFileConversionComponent();
  RegisterReflectionComponent();
  RegisterDirectionalComponent();
  RegisterTimeSeriesComponent();
  RegisterFilteringComponent();
  RegisterPressureToElevationComponent();
  RegisterGenerateTimeSeriesComponent();
  RegisterCompareSignalsComponent();
  RegisterModifySignalsComponent();
  RegisterPostAnalysesComponent();
  RegisterStructureComponents();
  RegisterShowSignalComponent();
  RegisterWaveGaugeCalibrationComponent();
  RegisterWaveCalculatorComponents();
  RegisterCurveFittingComponent();
}
