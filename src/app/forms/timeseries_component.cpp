/*
 * Puts the time series form into a component window, so that the main window can open, save,
 * start, close and query an analysis through the common component calls. The form holds the
 * inputs, the results and the run; the methods here pass calls on and turn the form's answers into
 * exceptions, keys or refusals. Registration has to come before the first such window is asked
 * for.
 */
#include "app/forms/timeseries_component.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "analysis/reflection/reflection_open_in.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_reports.h"
#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "datafiles/zip_members.h"
#include "ui/forms/ui_prompt.h"

TTimeSeriesComponent::TTimeSeriesComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::TimeSeriesAnalysis, parent),
      Form(new TFormTimeSeriesMain(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->size());
  if (FormMain) {
    // A count of 0 becomes 1; without a main window the form keeps its own count and masks.
    Form->NumberOfProcessors = std::max(1, FormMain->NumberOfProcessors);
    Form->SetFileMasks(FormMain->Settings.UsedFileMask, FormMain->Settings.AllFileMask);
  }
}

void TTimeSeriesComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  // Data files that moved together with the project are looked for beside it.
  Form->RebaseFileName = MovedProjectRebase(FileName);
  // Every result other than Failed leaves the window open.
  if (Form->OpenProject(FileName, Format) != TTimeSeriesOpenResult::Failed) return;
  CloseAfterFailedOpen();
}

void TTimeSeriesComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

std::string TTimeSeriesComponent::ProjectStateKey() const {
  // The inputs; the result records follow from them. How the result side is shown (tabs,
  // sorting, series switched off) is saved with the project but is no change to ask about.
  TMyFileStream s;
  try {
    TTimeSeriesProject p = Form->ToProject(false);
    // Fixed values in this copy make states that differ only in display write the same bytes:
    // sorted by column 2 or unsorted, the key sees -1 and 0.
    p.Display = TTimeSeriesDisplayState{};
    p.ForceMomentSortColumn = -1;
    p.ForceMomentSortAscDesc = 0;
    WriteTimeSeriesSection(s, p, MarelogVersion);
  } catch (const std::exception&) {
    return {};  // a state the writer refuses cannot be told apart: closing asks
  }
  // std::hash promises equal values only within one run of the program, so compare keys in memory
  // and do not store them.
  return std::to_string(std::hash<std::string>{}(s.Bytes()));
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
    // Ignoring the event keeps the window open, and the return keeps the base class from handling
    // the close.
    event->ignore();
    return;
  }
  TComponentWindow::closeEvent(event);
}

std::vector<QMenu*> TTimeSeriesComponent::WindowMenus() const {
  return {Form->Run1, Form->Reports->Report1};
}

void RegisterTimeSeriesComponent() {
  RegisterComponentFactory(TComponentKind::TimeSeriesAnalysis,
                           [] { return new TTimeSeriesComponent(); });
  // Files handed over by another component's result table open in a new window.
  OpenInTimeSeriesAnalysisHook() = [](const TTimeSeriesHandOver& HandOver) {
    TComponentWindow* w =
        FormMain ? FormMain->NewCalcExecute(TComponentKind::TimeSeriesAnalysis) : nullptr;
    // A null window, as when there is no main window, also casts to null and ends in the message.
    if (auto* c = dynamic_cast<TTimeSeriesComponent*>(w))
      c->Form->TakeHandOver(HandOver);
    else
      UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
  };
}

bool TTimeSeriesComponent::ReportPreviewEnabled() const {
  return Form->Reports && Form->Reports->MainMenuPreviewReport->isEnabled();
}

// Needs Reports to exist; ReportPreviewEnabled answers false while it does not.
void TTimeSeriesComponent::PreviewReport() { Form->Reports->MainMenuPreviewReportClick(); }

std::string TTimeSeriesComponent::FirstDataFile() const {
  const auto& in = Form->Model.Inputs;
  // The count decides as well as the list: with NoDataFiles 0, a name still in Files is not
  // returned.
  return in.NoDataFiles > 0 && !in.Files.empty() ? in.Files[0] : std::string();
}
