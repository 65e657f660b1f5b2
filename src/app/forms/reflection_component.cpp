#include "app/forms/reflection_component.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>
#include <functional>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "analysis/reflection/reflection_open_in.h"
#include "analysis/reflection/reflection_project.h"
#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "presentation/edit_rules.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "ui/forms/ui_prompt.h"

namespace {
// A data file name or zip member ("archive\\member") that exists.
bool DataFileExists(const std::string& name) {
  std::error_code ec;
  if (std::filesystem::exists(name, ec)) return true;
  const std::size_t p = name.rfind('\\');
  return p != std::string::npos && std::filesystem::is_regular_file(name.substr(0, p), ec);
}

// The common text of one gauge column of all files: the value when every file has the same one
// there, else "See Details".
template <typename M, typename Text>
std::string CommonGaugeText(const M& Rows, std::size_t g, Text text) {
  if (Rows.empty() || g >= Rows[0].size()) return {};
  for (const auto& r : Rows)
    if (g >= r.size() || r[g] != Rows[0][g]) return kSeeDetails;
  return text(Rows[0][g]);
}

// A new window takes the handed-over files with their per-file values. From Time Series Analysis
// the files also bring their gauges: the window first makes rows for ten gauges, takes each
// file's channels and calibration functions, then shows as many gauges as the file with the
// fewest has (at most ten). Distances between the gauges are never handed over.
void TakeHandOver(TFormReflectionMain* F, const TReflectionHandOver& H) {
  F->ButtonStartCalc->setFocus();
  TReflectionInputs& In = F->Inputs;
  if (H.Gauges) {
    F->EditNoGauges->setText("10");
    F->EditNoGaugesExit();
  }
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
    In.SeaBedSlope[k] = f.SeaBedSlope.empty() ? 0.0 : f.SeaBedSlope[0];
    In.LengthScale[k] = f.LengthScale;
    In.HeadLineNo[k] = f.HeadLineNo;
    In.PointsToSkipStart[k] = f.PointsToSkipStart;
    In.PointsToSkipEnd[k] = f.PointsToSkipEnd;
    In.WavePeriod1[k] = f.WavePeriod1;
    In.WavePeriod2[k] = f.WavePeriod2;
    In.ProjectInfoTitle[k].clear();
    In.ProjectInfoDrawnBy[k].clear();
    In.ProjectInfoDate[k].clear();
    In.ProjectInfoRemarks[k].clear();
    if (H.Gauges) {
      In.GaugeChannelNo[k] = f.ChannelNo;
      In.GaugeCalibFunction[k] = f.CalibFunction;
      In.DistanceGauges1N[k].clear();
    }
  }
  F->ProjectReportRangeEnd = In.NoDataFiles;
  const bool many = In.NoDataFiles > 1;
  for (QPushButton* b : F->ScrollPanel->findChildren<QPushButton*>())
    if (b->text() == "Details") b->setVisible(many);
  F->ButtonDetails16->hide();
  F->ButtonDetails17->hide();
  const auto set = [](QLineEdit* e, const std::string& text) {
    e->setText(QString::fromStdString(text));
  };
  set(F->EditDataFiles, H.EditDataFiles);
  set(F->EditNoHeadlines, H.EditNoHeadlines);
  set(F->EditSampleFreq, H.EditSampleFreq);
  if (H.Gauges) {
    std::size_t gauges = 10;
    for (const TTimeSeriesHandOverFile& f : H.Files) gauges = std::min(gauges, f.ChannelNo.size());
    F->EditNoGauges->setText(QString::number(gauges));
    F->EditNoGaugesExit();
    const std::size_t shown = std::min<std::size_t>(F->ArrayEditGaugeCoulumnNo.size(),
                                                    static_cast<std::size_t>(In.NoGauges));
    for (std::size_t g = 0; g < shown; ++g)
      set(F->ArrayEditGaugeCoulumnNo[g],
          CommonGaugeText(In.GaugeChannelNo, g, [](std::int32_t v) { return IntToStr(v); }));
    if (shown > 0) F->EditGaugeCoulumnNoExit(0);
    for (std::size_t g = 0; g < shown; ++g)
      set(F->ArrayEditGaugeCalibCoef[g],
          CommonGaugeText(In.GaugeCalibFunction, g, [](const std::string& v) { return v; }));
  }
  set(F->EditWaterDepth, H.EditWaterDepth);
  if (H.Gauges && H.SetSeabedSlope) set(F->EditSeabedSlope, H.EditSeabedSlope);
  set(F->EditLengthScale, H.EditLengthScale);
  set(F->EditPointsToSkipStart, H.EditPointsToSkipStart);
  set(F->EditPointsToSkipEnd, H.EditPointsToSkipEnd);
  if (H.Gauges) {
    set(F->EditRegularWavePeriod1, H.EditRegularWavePeriod1);
    set(F->EditRegularWavePeriod2, H.EditRegularWavePeriod2);
  }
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
  CloseAfterFailedOpen();
}

void TReflectionComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

bool TReflectionComponent::CalculationRunning() const { return Form->Running(); }

std::string TReflectionComponent::ProjectStateKey() const {
  // Inputs, options and results; how the results are looked at (pages, sorting, series switched
  // off, the file shown) is saved with the project but is no change to ask about.
  try {
    TReflectionProject p = Form->MakeProject();
    TReflectionDisplayState view;
    // The target spectrum drawn is the shown file's: it follows the file picked, like the page.
    view.FreqShown = p.Display.FreqShown;
    view.TimeShown = p.Display.TimeShown;
    p.Display = view;
    TMyFileStream s;
    WriteReflectionSection(s, p, MarelogVersion);
    return std::to_string(std::hash<std::string>{}(s.Bytes()));
  } catch (const std::exception&) {
    return {};  // a state the writer refuses cannot be told apart: closing asks
  }
}

bool TReflectionComponent::ReportPreviewEnabled() const {
  return Form->MainMenuPreviewReport->isEnabled();
}

std::vector<QMenu*> TReflectionComponent::WindowMenus() const {
  return {Form->Run1, Form->Project1};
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
  OpenInReflectionAnalysisHook() = [](const TReflectionHandOver& HandOver) {
    TComponentWindow* w =
        FormMain ? FormMain->NewCalcExecute(TComponentKind::ReflectionAnalysis) : nullptr;
    if (auto* c = dynamic_cast<TReflectionComponent*>(w))
      TakeHandOver(c->Form, HandOver);
    else
      UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
  };
}

std::string TReflectionComponent::FirstDataFile() const {
  return Form->Inputs.NoDataFiles > 0 && !Form->Inputs.FileNames.empty() ? Form->Inputs.FileNames[0]
                                                                         : std::string();
}
