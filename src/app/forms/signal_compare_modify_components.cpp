/*
 * Hosts the Compare Signals and Modify Signals forms inside component windows that the main window
 * can handle alike. Embed puts the form into its window and hands it the program settings; after
 * that each override passes its call on to the form. The overrides also translate between the two
 * sides: a failed open closes the window shortly afterwards, a refused save becomes an exception,
 * and the project's bytes become a hash that shows whether anything changed. The register
 * functions must run before the component factory can make either window.
 */
#include "app/forms/signal_compare_modify_components.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "datafiles/zip_members.h"
#include "processing/compare_project.h"
#include "processing/forms/form_compare_signals.h"
#include "processing/forms/form_modify_signal.h"
#include "processing/modify_project.h"
#include "types/main_settings.h"
#include "ui/forms/ui_prompt.h"

namespace {

constexpr const char* kRunningRefusal =
    "Calculation is running. You need manually to stop the calculation before form can close.";

// Fills Host with Form and gives the window the form's opening size. Processor count and settings
// are set only when a main window exists, otherwise the form keeps its own values; the count is
// raised to at least 1.
template <typename TForm>
void Embed(QWidget* Host, TForm* Form) {
  auto* layout = new QVBoxLayout(Host);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  if (FormMain) {
    Form->NumberOfProcessors = std::max(1, FormMain->NumberOfProcessors);
    Form->Settings = MainSettings();
  }
  Host->resize(Form->OpeningSize());
}

// FileName is captured by value because the form keeps the returned function after the caller's
// reference may be gone. Each call works on a copy of name, so the path comes back as it was if
// the update leaves it alone.
std::function<std::string(const std::string&, const std::string&)> Rebase(
    const std::string& FileName) {
  return [FileName](const std::string& stored, const std::string& name) {
    std::string rebased = name;
    UpdateFilePathForMovedProject(stored, FileName, rebased, FileOrZipMemberExists);
    return rebased;
  };
}

// The zero timer lets OpenProject return to its caller before the window goes. The parent, when
// there is one, is closed in place of the component, and as the timer's context object it cancels
// the call if it is destroyed first.
void CloseLater(QWidget* Window) {
  QWidget* target = Window->parentWidget() ? Window->parentWidget() : Window;
  QTimer::singleShot(0, target, [target] { target->close(); });
}

}  // namespace

// ---- Compare Signals ----------------------------------------------------------------------

TCompareSignalsComponent::TCompareSignalsComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::CompareSignals, parent),
      Form(new TFormCompareSignals(this)) {
  Embed(this, Form);
}

// RebaseFileName has to be set before the form opens the project, so that it is there while the
// stored paths are read. On failure CloseWithoutSave is set first, so the delayed close does not
// ask about saving.
void TCompareSignalsComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  Form->RebaseFileName = Rebase(FileName);
  if (Form->OpenProject(FileName, Format)) return;
  CloseWithoutSave = true;
  CloseLater(this);
}

void TCompareSignalsComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

// Equal keys mean equal project content. The hash is comparable only within one run of the
// program, so it must not be stored. If the form's inputs cannot be turned into a project, the key
// is empty.
std::string TCompareSignalsComponent::ProjectStateKey() const {
  try {
    return std::to_string(std::hash<std::string>{}(CompareProjectBytes(Form->ToProject(), 0, "")));
  } catch (const std::exception&) {
    return {};
  }
}

void TCompareSignalsComponent::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  Form->TakeQueuedDataFiles(Files);
}

std::string TCompareSignalsComponent::FirstDataFile() const {
  return Form->Model.Arrays.FileName[0];
}

void TCompareSignalsComponent::StartCalculation() { Form->ButtonCompareClick(); }

bool TCompareSignalsComponent::CalculationRunning() const { return Form->Running(); }

std::vector<QMenu*> TCompareSignalsComponent::WindowMenus() const { return {Form->Run1}; }

void TCompareSignalsComponent::closeEvent(QCloseEvent* event) {
  if (Form->Running()) {
    UiPrompt().Tell(kRunningRefusal, TPromptKind::Error);
    event->ignore();
    return;
  }
  TComponentWindow::closeEvent(event);
}

// ---- Modify Signals -----------------------------------------------------------------------

TModifySignalsComponent::TModifySignalsComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::ModifySignals, parent), Form(new TFormModifySignal(this)) {
  Embed(this, Form);
}

void TModifySignalsComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  Form->RebaseFileName = Rebase(FileName);
  if (Form->OpenProject(FileName, Format)) return;
  CloseWithoutSave = true;
  CloseLater(this);
}

void TModifySignalsComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

std::string TModifySignalsComponent::ProjectStateKey() const {
  try {
    // Works on a copy, so clearing the records leaves the form's results in place.
    TModifySignalModel M = Form->Model;
    M.Records.clear();  // the last run's records are no change to ask about
    return std::to_string(std::hash<std::string>{}(ModifyProjectBytes(M, 0, "")));
  } catch (const std::exception&) {
    return {};
  }
}

void TModifySignalsComponent::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  Form->TakeQueuedDataFiles(Files);
}

std::string TModifySignalsComponent::FirstDataFile() const {
  const auto& names = Form->Model.Files().FileNames;
  return names.empty() ? std::string() : names.front();
}

void TModifySignalsComponent::StartCalculation() { Form->ButtonGenerateModifiedSignalClick(); }

bool TModifySignalsComponent::CalculationRunning() const { return Form->Running(); }

std::vector<QMenu*> TModifySignalsComponent::WindowMenus() const { return {Form->Run1}; }

// Returns before the base class sees the event, so its own close handling does not start while the
// form is running.
void TModifySignalsComponent::closeEvent(QCloseEvent* event) {
  if (Form->Running()) {
    UiPrompt().Tell(kRunningRefusal, TPromptKind::Error);
    event->ignore();
    return;
  }
  TComponentWindow::closeEvent(event);
}

void RegisterCompareSignalsComponent() {
  RegisterComponentFactory(TComponentKind::CompareSignals,
                           [] { return new TCompareSignalsComponent(); });
}

void RegisterModifySignalsComponent() {
  RegisterComponentFactory(TComponentKind::ModifySignals,
                           [] { return new TModifySignalsComponent(); });
}
