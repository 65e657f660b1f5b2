// Entry point of the Marelog3 workbench.
#include "app/forms/data_file_conversion_component.h"
#include "app/forms/directional_component.h"
#include "app/forms/program_start.h"
#include "app/forms/reflection_component.h"
#include "app/forms/timeseries_component.h"

// Component windows are registered here by their libraries' registration routines as they join
// the program (RegisterComponentFactory in app/forms/component_window.h).
static void RegisterBuiltComponents() {
  RegisterDataFileConversionComponent();
  RegisterReflectionComponent();
  RegisterDirectionalComponent();
  RegisterTimeSeriesComponent();
}

int main(int argc, char** argv) {
  RegisterBuiltComponents();
  return RunMarelog3(argc, argv);
}
