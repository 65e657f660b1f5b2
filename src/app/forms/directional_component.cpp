/*
 * Wraps the 3D wave analysis form in a component window, so the main window can open, save, run
 * and compare it through the common component interface. Most calls pass straight to the form, and
 * its failures are translated: a failed open closes the window, a declined save throws.
 * Registration has to run before the main window can create this component or another one can hand
 * files over to it.
 */
#include "app/forms/directional_component.h"

#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "analysis/reflection/reflection_open_in.h"
#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "datafiles/zip_members.h"
#include "ui/forms/ui_prompt.h"

TDirectionalComponent::TDirectionalComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::WaveAnalysis3D, parent),
      Form(new TFormWaveAnalysis3D(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->size());
  // At least one processor is passed on, so a setting of 0 becomes 1; without a main window the
  // form keeps its own value.
  if (FormMain) Form->NumberOfProcessors = std::max(1, FormMain->NumberOfProcessors);
  Form->RebaseFileName = [](const std::string& stored, const std::string& actual,
                            std::string& name) {
    UpdateFilePathForMovedProject(stored, actual, name, FileOrZipMemberExists);
  };
}

void TDirectionalComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  if (Form->OpenProject(FileName, Format) == TOpenProjectResult::Failed) {
    CloseAfterFailedOpen();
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
  // How the results are looked at (page, graph, level, sorting, series switched off, file shown)
  // is saved with the project but is no change to ask about.
  TDirectionalProject p = Form->ToProject();
  // Only the copy in p is reset, so the form keeps its view; looking at page 2 instead of 1 gives
  // the same key.
  for (TDirectionalDisplay* d : {&p.BDM, &p.MLM}) {
    d->Page = 1;
    d->GraphType = d->Level = d->SelectedFile = 0;
    d->SeriesActive.clear();
    d->SortColumn = -1;
    d->SortColumnAscDesc = 0;
  }
  // The key hashes the bytes the project writer produces, so a newly saved field counts as a
  // change unless it is reset above. std::hash need not agree between program runs, so keys are
  // comparable only within one.
  TMyFileStream s;
  WriteDirectionalProjectBody(s, p);
  return std::to_string(std::hash<std::string>{}(s.Bytes()));
}

std::vector<QMenu*> TDirectionalComponent::WindowMenus() const {
  return {Form->Run1, Form->Report1};
}

void RegisterDirectionalComponent() {
  RegisterComponentFactory(TComponentKind::WaveAnalysis3D,
                           [] { return new TDirectionalComponent(); });
  // Files handed over by another component's result table open in a new window.
  OpenIn3DWaveAnalysisHook() = [](const T3DHandOver& HandOver) {
    TComponentWindow* w =
        FormMain ? FormMain->NewCalcExecute(TComponentKind::WaveAnalysis3D) : nullptr;
    // The cast of a null window is null too, so a missing main window and a refused new window
    // both end in the message.
    if (auto* c = dynamic_cast<TDirectionalComponent*>(w))
      c->Form->TakeHandOver(HandOver);
    else
      UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
  };
}

std::string TDirectionalComponent::FirstDataFile() const {
  return Form->Inputs.NoDataFiles > 0 ? Form->Inputs.FileName(0) : std::string();
}
