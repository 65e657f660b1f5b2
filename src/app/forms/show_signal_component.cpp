/*
 * Fits the sampled signal form into the main window's component interface. The form holds the
 * project and does the work, while the overrides pass calls on to it and translate its results
 * into what the shell expects, such as an exception for a refused save. Registration adds a
 * factory for new windows and a hook that opens one for data handed over from elsewhere.
 */
#include "app/forms/show_signal_component.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "calibration/forms/form_show_sampled_signal.h"
#include "datafiles/zip_members.h"
#include "types/main_settings.h"
#include "ui/forms/ui_prompt.h"

TShowSignalComponent::TShowSignalComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::ShowSampledSignal, parent),
      Form(new TFormShowSampledSignal(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  // Without a main window the form keeps its own defaults.
  if (FormMain) {
    Form->Settings = MainSettings();
    Form->DefaultGraphDir = FormMain->Settings.DefaultGraphDir;
    Form->SeriesColor = MainSeriesColor();
  }
  resize(OpeningSize());
}

QSize TShowSignalComponent::OpeningSize() const {
  // Takes the larger value in each direction: 800 x 600 against a minimum of 900 x 500 gives 900 x
  // 600.
  return Form->OpeningSize().expandedTo(minimumSizeHint());
}

void TShowSignalComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  // Set before the form opens the project, so that it is in place during the read.
  Form->RebaseFileName = MovedProjectRebase(FileName);
  if (Form->OpenProject(FileName, Format) != TOpenProjectResult::Failed) return;
  CloseAfterFailedOpen();
}

void TShowSignalComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  // The override returns nothing, so a save the form did not carry out reaches the caller as an
  // exception.
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

std::string TShowSignalComponent::ProjectStateKey() const {
  try {
    TMyFileStream s;
    WriteShowSignalContent(s, Form->ToProject());
    // Equal project content gives an equal key. std::hash may differ between program runs, so keys
    // should be compared only within one run.
    return std::to_string(std::hash<std::string>{}(s.Bytes()));
  } catch (const std::exception&) {
    return {};
  }
}

void TShowSignalComponent::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  Form->TakeQueuedDataFiles(Files);
}

std::string TShowSignalComponent::FirstDataFile() const { return Form->Model.FileName; }

void TShowSignalComponent::StartCalculation() { Form->ButtonPlotClick(); }

bool TShowSignalComponent::CalculationRunning() const { return Form->Running(); }

std::vector<QMenu*> TShowSignalComponent::WindowMenus() const { return {Form->Run1}; }

void TShowSignalComponent::closeEvent(QCloseEvent* event) {
  if (Form->Running()) Form->ButtonCancelClick();
  TComponentWindow::closeEvent(event);
}

void RegisterShowSignalComponent() {
  RegisterComponentFactory(TComponentKind::ShowSampledSignal,
                           [] { return new TShowSignalComponent(); });
  // A file handed over by another component opens in a new window.
  OpenInShowSignalHook() = [](const TSignalHandOver& HandOver) {
    TComponentWindow* w =
        FormMain ? FormMain->NewCalcExecute(TComponentKind::ShowSampledSignal) : nullptr;
    // A null window, from a missing main window or a failed creation, also casts to null, so it
    // ends in the same message as a window of another type.
    if (auto* c = dynamic_cast<TShowSignalComponent*>(w))
      c->Form->TakeHandOver(HandOver);
    else
      UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
  };
}
