#include "app/forms/reflection_component.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "app/forms/form_main.h"
#include "types/errors.h"
#include "ui/forms/ui_prompt.h"

namespace {
constexpr const char* kProjectsNotAvailable =
    "Reflection projects are not available in this version";
}

TReflectionComponent::TReflectionComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::ReflectionAnalysis, parent),
      Form(new TFormReflectionMain(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->size());
  if (FormMain) Form->NumberOfProcessors = std::max(1, FormMain->NumberOfProcessors);
}

void TReflectionComponent::OpenProject(const std::string&, std::int32_t) {
  ShowErrorMessage(kProjectsNotAvailable);
  CloseWithoutSave = true;
  QWidget* target = parentWidget() ? parentWidget() : this;
  QTimer::singleShot(0, target, [target] { target->close(); });
}

void TReflectionComponent::SaveProject(const std::string&, std::int32_t) {
  throw EMarelogError(kProjectsNotAvailable);
}

void TReflectionComponent::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  Form->TakeQueuedDataFiles(Files);
}

void TReflectionComponent::StartCalculation() { Form->ButtonStartCalcClick(); }

void TReflectionComponent::closeEvent(QCloseEvent* event) {
  if (Form->Running()) {
    UiPrompt().Tell(
        "Calculation is running. You need manually to stop the calculation before form can close.",
        TPromptKind::Error);
    event->ignore();
    return;
  }
  TComponentWindow::closeEvent(event);
}

void RegisterReflectionComponent() {
  RegisterComponentFactory(TComponentKind::ReflectionAnalysis,
                           [] { return new TReflectionComponent(); });
}
