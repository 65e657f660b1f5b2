/*
 * Registers a factory that pairs each new fitting form with two callbacks, one fingerprinting its
 * project state and one starting the regression.
 */
#include "app/forms/curve_fitting_component.h"

#include <functional>

#include "app/forms/structure_components.h"
#include "tools/forms/form_data_fit.h"
#include "types/project_stream.h"

void RegisterCurveFittingComponent() {
  RegisterComponentFactory(TComponentKind::CurveFitting, [] {
    auto* form = new TFormDataFit;
    return new TStructureComponent(
        TComponentKind::CurveFitting, form,
        [form] {
          // Equal bytes hash alike only within one program run, so this string must not be stored
          // for later comparison.
          TMyFileStream s;
          WriteCurveFitPayload(s, form->ProjectState());
          return std::to_string(std::hash<std::string>{}(s.Bytes()));
        },
        [form] { form->ButtonStartRegressionClick(); });
  });
}
