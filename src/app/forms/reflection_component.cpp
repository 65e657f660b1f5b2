#include "app/forms/reflection_component.h"

#include <QAction>
#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "types/errors.h"
#include "ui/forms/ui_prompt.h"

namespace {
// A data file name or zip member ("archive\\member") that exists.
bool DataFileExists(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(name, ec)) return true;
  const std::size_t p = name.rfind('\\');
  return p != std::string::npos && std::filesystem::is_regular_file(name.substr(0, p), ec);
}
}  // namespace

TReflectionComponent::TReflectionComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::ReflectionAnalysis, parent),
      Form(new TFormReflectionMain(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->size());
  if (FormMain) Form->NumberOfProcessors = std::max(1, FormMain->NumberOfProcessors);
  // The sub-window follows the window's minimum width (input box and output area).
  setMinimumWidth(Form->minimumWidth());
}

void TReflectionComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  Form->RebaseFileName = [FileName](const std::string& stored, const std::string& name) {
    std::string rebased = name;
    UpdateFilePathForMovedProject(stored, FileName, rebased, DataFileExists);
    return rebased;
  };
  if (Form->OpenProject(FileName, Format)) return;
  CloseWithoutSave = true;
  QWidget* target = parentWidget() ? parentWidget() : this;
  QTimer::singleShot(0, target, [target] { target->close(); });
}

void TReflectionComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

bool TReflectionComponent::CalculationRunning() const { return Form->Running(); }

bool TReflectionComponent::ReportPreviewEnabled() const {
  return Form->MainMenuPreviewReport->isEnabled();
}

void TReflectionComponent::PreviewReport() { Form->MainMenuPreviewReportClick(); }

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
