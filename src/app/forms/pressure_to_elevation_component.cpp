/*
 * Wraps the pressure conversion form in a main window component and passes project, file queue,
 * start and running-state calls on to it. The form holds the inputs and does the conversion; the
 * component adds the reactions to failure. RegisterPressureToElevationComponent has to run first,
 * as it supplies both the factory and the hook that carries time series rows into a new window.
 */
#include "app/forms/pressure_to_elevation_component.h"

#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "datafiles/zip_members.h"
#include "processing/forms/form_pressure_to_elevation.h"
#include "types/main_settings.h"
#include "types/project_stream.h"
#include "ui/forms/ui_prompt.h"

TPressureToElevationComponent::TPressureToElevationComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::ConvertPressureToElevation, parent),
      Form(new TFormConvertPressureToElevation(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  if (FormMain) {
    // A count of 0 or less becomes 1; without a main window the form keeps its own defaults.
    Form->NumberOfProcessors = std::max(1, FormMain->NumberOfProcessors);
    Form->Settings = MainSettings();
  }
  Form->Gravity = GravityAcc.load();
  resize(OpeningSize());
  setMinimumWidth(Form->minimumWidth());
}

void TPressureToElevationComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  // Set before opening, so the form has it while it reads the project.
  Form->RebaseFileName = MovedProjectRebase(FileName);
  if (Form->OpenProject(FileName, Format) == TPressureOpenResult::Opened) return;
  CloseAfterFailedOpen();
}

void TPressureToElevationComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  // The exception keeps a declined save from passing as a finished one.
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

// Hashes the serialised project, so equal projects give equal keys within one program run; a
// failure gives an empty key.
std::string TPressureToElevationComponent::ProjectStateKey() const {
  try {
    return std::to_string(std::hash<std::string>{}(PressureProjectBytes(Form->ToProject(), 0, "")));
  } catch (const std::exception&) {
    return {};
  }
}

void TPressureToElevationComponent::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  Form->TakeQueuedDataFiles(Files);
}

void TPressureToElevationComponent::StartCalculation() { Form->ButtonStartCalcClick(); }

// The base refuses every close while this is true.
bool TPressureToElevationComponent::CalculationRunning() const { return Form->Running(); }

std::vector<QMenu*> TPressureToElevationComponent::WindowMenus() const { return {Form->Run1}; }

void RegisterPressureToElevationComponent() {
  RegisterComponentFactory(TComponentKind::ConvertPressureToElevation,
                           [] { return new TPressureToElevationComponent(); });
  // Result rows handed over by the time series window open in a new window.
  OpenInPressureToElevationHook() = [](const TTimeSeriesHandOver& HandOver) {
    // A null window also fails the cast below and ends in the message.
    TComponentWindow* w =
        FormMain ? FormMain->NewCalcExecute(TComponentKind::ConvertPressureToElevation) : nullptr;
    if (auto* c = dynamic_cast<TPressureToElevationComponent*>(w))
      c->Form->TakeHandOver(HandOver);
    else
      UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
  };
}
