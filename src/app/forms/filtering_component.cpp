/*
 * Puts the filtering form into a component window and passes requests on to it. Inputs,
 * calculation and results stay with the form; the component turns the form's answers into a closed
 * window after a failed open and an exception after a declined save. Registration sets the factory
 * and the hand-over hook, which asks the main window for a new window of this kind and fills it.
 */
#include "app/forms/filtering_component.h"

#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "datafiles/zip_members.h"
#include "processing/forms/form_filtering.h"
#include "types/main_settings.h"
#include "types/project_stream.h"
#include "ui/forms/ui_prompt.h"

TFilteringComponent::TFilteringComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::Filtering, parent), Form(new TFormFiltering(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->size());
  if (FormMain) {
    Form->NumberOfProcessors = std::max(1, FormMain->NumberOfProcessors);
    Form->Settings = MainSettings();
  }
  // The sub-window follows the window's minimum width (input box and output area).
  setMinimumWidth(Form->minimumWidth());
}

void TFilteringComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  // Set first, so that the form has it while it reads the project.
  Form->RebaseFileName = MovedProjectRebase(FileName);
  if (Form->OpenProject(FileName, Format) == TFilteringOpenResult::Opened) return;
  CloseAfterFailedOpen();
}

void TFilteringComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

// Hashes the project bytes with a fixed format of 0 and an empty name, so the key follows the
// form's state alone; if building the bytes throws, the key is empty.
std::string TFilteringComponent::ProjectStateKey() const {
  try {
    return std::to_string(
        std::hash<std::string>{}(FilteringProjectBytes(Form->ToProject(), 0, "")));
  } catch (const std::exception&) {
    return {};
  }
}

void TFilteringComponent::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  Form->TakeQueuedDataFiles(Files);
}

void TFilteringComponent::StartCalculation() { Form->ButtonStartFilterClick(); }

bool TFilteringComponent::CalculationRunning() const { return Form->Running(); }

std::vector<QMenu*> TFilteringComponent::WindowMenus() const { return {Form->Run1}; }

void RegisterFilteringComponent() {
  RegisterComponentFactory(TComponentKind::Filtering, [] { return new TFilteringComponent(); });
  // A file handed over by another component's result table opens in a new window.
  OpenInFilteringHook() = [](const TSignalHandOver& HandOver) {
    TComponentWindow* w = FormMain ? FormMain->NewCalcExecute(TComponentKind::Filtering) : nullptr;
    // A null window also fails the cast, so a missing main window and a window of another type
    // both end in the message.
    if (auto* c = dynamic_cast<TFilteringComponent*>(w))
      c->Form->TakeHandOver(HandOver);
    else
      UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
  };
}
