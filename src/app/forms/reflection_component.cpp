#include "app/forms/reflection_component.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "analysis/reflection/reflection_open_in.h"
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

// A new window takes the handed-over files: per-file values as handed over, the gauges and
// their distances empty (the reflection gauges are not taken from another component).
void TakeHandOver(TFormReflectionMain* F, const T3DHandOver& H) {
  F->ButtonStartCalc->setFocus();
  TReflectionInputs& In = F->Inputs;
  In.NoDataFiles = 0;
  In.FileNames.clear();
  for (const TTimeSeriesHandOverFile& f : H.Files) {
    const std::size_t k = In.FileNames.size();
    In.FileNames.push_back(f.FileName);
    In.NoDataFiles = static_cast<std::int32_t>(k + 1);
    SizeReflectionInputs(In, k + 1);
    In.FilesTestParameters.resize(k + 1);
    In.FilesTestParameters[k] = f.TestParameters;
    In.SampleFreq[k] = f.SampleFreq;
    In.WaterDepth[k] = f.WaterDepth.empty() ? 0.0 : f.WaterDepth[0];
    In.LengthScale[k] = f.LengthScale;
    In.HeadLineNo[k] = f.HeadLineNo;
    In.PointsToSkipStart[k] = f.PointsToSkipStart;
    In.PointsToSkipEnd[k] = f.PointsToSkipEnd;
    In.WavePeriod1[k] = 0.0;
  }
  F->ProjectReportRangeEnd = In.NoDataFiles;
  const bool many = In.NoDataFiles > 1;
  for (QPushButton* b : F->ScrollPanel->findChildren<QPushButton*>())
    if (b->text() == "Details") b->setVisible(many);
  F->ButtonDetails16->hide();
  F->ButtonDetails17->hide();
  const std::pair<QLineEdit*, const std::string*> edits[] = {
      {F->EditDataFiles, &H.EditDataFiles},
      {F->EditNoHeadlines, &H.EditNoHeadlines},
      {F->EditSampleFreq, &H.EditSampleFreq},
      {F->EditWaterDepth, &H.EditWaterDepth},
      {F->EditLengthScale, &H.EditLengthScale},
      {F->EditPointsToSkipStart, &H.EditPointsToSkipStart},
      {F->EditPointsToSkipEnd, &H.EditPointsToSkipEnd}};
  for (const auto& [edit, text] : edits) edit->setText(QString::fromStdString(*text));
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

const TReflectionInputs& TReflectionComponent::Inputs() const { return Form->Inputs; }

std::int32_t TReflectionComponent::ReportRangeEnd() const { return Form->ProjectReportRangeEnd; }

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
  OpenInReflectionAnalysisHook() = [](const T3DHandOver& HandOver) {
    TComponentWindow* w =
        FormMain ? FormMain->NewCalcExecute(TComponentKind::ReflectionAnalysis) : nullptr;
    if (auto* c = dynamic_cast<TReflectionComponent*>(w))
      TakeHandOver(c->Form, HandOver);
    else
      UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
  };
}
