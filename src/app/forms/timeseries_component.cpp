#include "app/forms/timeseries_component.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/reflection/reflection_open_in.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "app/forms/form_main.h"
#include "types/errors.h"
#include "ui/forms/ui_prompt.h"

namespace {
constexpr const char* kProjectsNotAvailable =
    "Time series projects are not available in this version";
}

TTimeSeriesComponent::TTimeSeriesComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::TimeSeriesAnalysis, parent),
      Form(new TFormTimeSeriesMain(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->size());
  if (FormMain) {
    Form->NumberOfProcessors = std::max(1, FormMain->NumberOfProcessors);
    Form->SetFileMasks(FormMain->Settings.UsedFileMask, FormMain->Settings.AllFileMask);
  }
}

void TTimeSeriesComponent::OpenProject(const std::string&, std::int32_t) {
  ShowErrorMessage(kProjectsNotAvailable);
  CloseWithoutSave = true;
  QWidget* target = parentWidget() ? parentWidget() : this;
  QTimer::singleShot(0, target, [target] { target->close(); });
}

void TTimeSeriesComponent::SaveProject(const std::string&, std::int32_t) {
  throw EMarelogError(kProjectsNotAvailable);
}

void TTimeSeriesComponent::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  Form->TakeQueuedDataFiles(Files);
}

void TTimeSeriesComponent::StartCalculation() { Form->ButtonStartCalcClick(); }

bool TTimeSeriesComponent::CalculationRunning() const { return Form->Running(); }

void TTimeSeriesComponent::closeEvent(QCloseEvent* event) {
  if (Form->Running()) {
    UiPrompt().Tell(
        "Calculation is running. You need manually to stop the calculation before form can close.",
        TPromptKind::Error);
    event->ignore();
    return;
  }
  TComponentWindow::closeEvent(event);
}

void RegisterTimeSeriesComponent() {
  RegisterComponentFactory(TComponentKind::TimeSeriesAnalysis,
                           [] { return new TTimeSeriesComponent(); });
  // Files handed over by another component's result table open in a new window.
  OpenInTimeSeriesAnalysisHook() = [](const TTimeSeriesHandOver& HandOver) {
    TComponentWindow* w =
        FormMain ? FormMain->NewCalcExecute(TComponentKind::TimeSeriesAnalysis) : nullptr;
    if (auto* c = dynamic_cast<TTimeSeriesComponent*>(w))
      c->Form->TakeHandOver(HandOver);
    else
      UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
  };
}
