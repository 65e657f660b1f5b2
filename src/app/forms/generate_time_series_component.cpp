/*
 * Wraps the time series generator form as a main-window component and links the generator to the
 * rest of the program. The component passes open, save, start and state queries on to the form,
 * and turns a failed open into a closed window and a declined save into an exception. Registration
 * installs the window's factory and fills the shared calculator services. A hand-over goes from a
 * target name to a component kind, then to a new window that gets the file before the sample
 * frequency.
 */
#include "app/forms/generate_time_series_component.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "app/forms/directional_component.h"
#include "app/forms/form_main.h"
#include "tools/forms/form_generate_time_series.h"
#include "tools/generator_project.h"

TGenerateTimeSeriesComponent::TGenerateTimeSeriesComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::GenerateTimeSeries, parent),
      Form(new TFormGenerateTimeSeries(this)) {
  // Form is a child of this widget, so Qt deletes it along with the component.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->sizeHint());
}

void TGenerateTimeSeriesComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  if (Form->OpenProject(FileName, Format) != TOpenProjectResult::Failed) return;
  CloseAfterFailedOpen();
}

void TGenerateTimeSeriesComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

std::string TGenerateTimeSeriesComponent::ProjectStateKey() const {
  TMyFileStream s;
  // The key hashes the payload bytes of the current control state, so equal states give equal
  // keys. std::hash promises the same result only within one run, so keys must not be compared
  // across runs.
  WriteGeneratorPayload(s, Form->StateOfControls());
  return std::to_string(std::hash<std::string>{}(s.Bytes()));
}

void TGenerateTimeSeriesComponent::StartCalculation() { Form->ButtonStartGenerationClick(); }

bool TGenerateTimeSeriesComponent::CalculationRunning() const { return Form->Running(); }

std::vector<QMenu*> TGenerateTimeSeriesComponent::WindowMenus() const { return {Form->Run1}; }

std::optional<TComponentKind> GeneratorHandOverTarget(const std::string& Target) {
  using K = TComponentKind;
  if (Target == "Show Signal") return K::ShowSampledSignal;
  if (Target == "Filtering") return K::Filtering;
  if (Target == "Pressure to Elevation") return K::ConvertPressureToElevation;
  if (Target == "Time Series Analysis") return K::TimeSeriesAnalysis;
  if (Target == "Reflection Analysis") return K::ReflectionAnalysis;
  if (Target == "3D Wave Analysis") return K::WaveAnalysis3D;
  return std::nullopt;
}

void RegisterGenerateTimeSeriesComponent() {
  RegisterComponentFactory(TComponentKind::GenerateTimeSeries,
                           [] { return new TGenerateTimeSeriesComponent(); });
  TCalculatorServices& services = CalculatorServices();
  // The functions that use FormMain look it up on each call, so they can be registered before the
  // main window exists.
  services.AddRecentFile = [](const std::string& name) {
    if (FormMain) FormMain->AddRecentFile(name);
  };
  services.DefaultDataFilesDir = [] {
    return FormMain ? FormMain->Settings.DefaultDataFilesDir : std::string();
  };
  services.DefaultTableDir = [] {
    return FormMain ? FormMain->Settings.DefaultTableDir : std::string();
  };
  services.SetDefaultTableDir = [](const std::string& folder) {
    if (FormMain) FormMain->Settings.DefaultTableDir = folder;
  };
  services.CanOpenIn = [](const std::string& target) {
    const auto kind = GeneratorHandOverTarget(target);
    // A known name is not enough: the kind must also be available as a component.
    return kind && ComponentAvailable(*kind);
  };
  // The new window takes the file as from its own file dialog, then the sample frequency.
  services.OpenIn = [](const std::string& target, const std::string& file,
                       const std::string& sampleFreq) {
    const auto kind = GeneratorHandOverTarget(target);
    if (!kind || !FormMain) return;
    TComponentWindow* w = FormMain->NewCalcExecute(*kind);
    if (!w) return;
    w->TakeQueuedDataFiles({file});
    // 3D Wave Analysis takes the generated gauge positions from the file's header.
    if (auto* directional = dynamic_cast<TDirectionalComponent*>(w))
      directional->Form->TakeGaugesFromChannelTables();
    if (auto* edit = w->findChild<QLineEdit*>("EditSampleFreq")) {
      edit->setText(QString::fromStdString(sampleFreq));
      // setText does not emit editingFinished, so it is emitted here for slots that wait for a
      // finished entry.
      emit edit->editingFinished();
    }
  };
}
