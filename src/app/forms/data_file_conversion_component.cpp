/*
 * Hosts the data file conversion form in a component window: project loading and saving, queued
 * files and the start and state of a run pass straight through to the form. CloseWithoutSave
 * travels the other way, from the form to the component. Registration fills the data file host's
 * callbacks with ones that reach the main window, and supplies the factory that makes the
 * component.
 */
#include "app/forms/data_file_conversion_component.h"

#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

#include "app/forms/form_main.h"
#include "app/forms/qt_settings_store.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_data_file_conversion.h"

TDataFileConversionComponent::TDataFileConversionComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::DataFileConversion, parent),
      Form(new TFormDataFileConversion(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->size());
  Form->RequestClose = [this] {
    CloseWithoutSave = CloseWithoutSave || Form->CloseWithoutSave;
    QWidget* target = parentWidget() ? parentWidget() : this;
    // The close waits for the event loop, since it may destroy the form whose callback is still
    // running. With target as context, the timer call is dropped if target dies first.
    QTimer::singleShot(0, target, [target] { target->close(); });
  };
}

void TDataFileConversionComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  Form->OpenProject(FileName, Format);
  if (Form->CloseWithoutSave) CloseWithoutSave = true;
}

void TDataFileConversionComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  // A false result becomes an exception, so a declined save cannot pass for a finished one.
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

std::string TDataFileConversionComponent::ProjectStateKey() const {
  return Form->ProjectStateKey();
}

void TDataFileConversionComponent::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  Form->TakeQueuedDataFiles(Files);
}

void TDataFileConversionComponent::StartCalculation() { Form->ButtonStartConversionClick(); }

bool TDataFileConversionComponent::CalculationRunning() const { return Form->Calculating(); }

void RegisterDataFileConversionComponent() {
  TDataFileHost& host = DataFileHost();
  host.AddRecentFile = [](const std::string& name) {
    // FormMain is tested at call time, so the call does nothing without a main window.
    if (FormMain) FormMain->AddRecentFile(name);
  };
  host.RecentDataFiles = []() -> std::vector<std::string> {
    return FormMain ? FormMain->RecentDataFiles() : std::vector<std::string>{};
  };
  host.SetShowDTXKVXWarning = [](bool show) {
    if (FormMain) FormMain->Settings.ShowDTXKVXWarning = show;
  };
  host.SetDefaultDataFilesDir = [](const std::string& folder) {
    if (FormMain) FormMain->Settings.DefaultDataFilesDir = folder;
  };
  host.OpenSettings = [] { return OpenProgramSettings(); };
  RegisterComponentFactory(TComponentKind::DataFileConversion,
                           [] { return new TDataFileConversionComponent(); });
}

std::vector<QMenu*> TDataFileConversionComponent::WindowMenus() const { return {Form->Run1}; }
