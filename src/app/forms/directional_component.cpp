#include "app/forms/directional_component.h"

#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "datafiles/zip_members.h"

TDirectionalComponent::TDirectionalComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::WaveAnalysis3D, parent),
      Form(new TFormWaveAnalysis3D(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->size());
  if (FormMain) Form->NumberOfProcessors = std::max(1, FormMain->NumberOfProcessors);
  Form->RebaseFileName = [](const std::string& stored, const std::string& actual,
                            std::string& name) {
    UpdateFilePathForMovedProject(stored, actual, name, FileOrZipMemberExists);
  };
}

void TDirectionalComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  if (Form->OpenProject(FileName, Format) == TOpenProjectResult::Failed) {
    CloseWithoutSave = true;
    QWidget* target = parentWidget() ? parentWidget() : this;
    QTimer::singleShot(0, target, [target] { target->close(); });
  }
}

void TDirectionalComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

void TDirectionalComponent::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  Form->TakeQueuedDataFiles(Files);
}

void TDirectionalComponent::StartCalculation() { Form->ButtonStartCalcClick(); }

bool TDirectionalComponent::CalculationRunning() const { return Form->Running(); }

std::string TDirectionalComponent::ProjectStateKey() const {
  TMyFileStream s;
  WriteDirectionalProjectBody(s, Form->ToProject());
  return std::to_string(std::hash<std::string>{}(s.Bytes()));
}

void RegisterDirectionalComponent() {
  RegisterComponentFactory(TComponentKind::WaveAnalysis3D,
                           [] { return new TDirectionalComponent(); });
}
