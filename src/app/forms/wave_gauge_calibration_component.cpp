/*
 * Puts the wave gauge calibrator form into a main window component and connects it to the rest of
 * the program. The component forwards project, calculation and data file requests to its form, and
 * turns the form's results into what the main window expects, such as an exception for a declined
 * save. Registration installs the acquisition hooks, the factory and the hand-over from other
 * components; these are process-wide and stay until replaced.
 */
#include "app/forms/wave_gauge_calibration_component.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "acquisition/forms/gauge_calibration_hook.h"
#include "acquisition/position_samplers.h"
#include "app/forms/form_main.h"
#include "app/main_services.h"
#include "calibration/forms/form_calibrate_wave_gauges.h"
#include "calibration/forms/form_wave_gauge_calibrator.h"
#include "datafiles/zip_members.h"
#include "types/main_settings.h"
#include "ui/forms/ui_prompt.h"

TWaveGaugeCalibrationComponent::TWaveGaugeCalibrationComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::WaveGaugeCalibration, parent),
      Form(new TFormWaveGaugeCalibrator(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  // Without a main window, as when the component is built on its own, the form keeps its own
  // settings and colours.
  if (FormMain) {
    Form->Model.Settings = MainSettings();
    Form->SeriesColor = MainSeriesColor();
  }
  // The size is taken after the form is in the layout, because OpeningSize also reads the
  // component's minimum size hint.
  resize(OpeningSize());
}

QSize TWaveGaugeCalibrationComponent::OpeningSize() const {
  return Form->OpeningSize().expandedTo(minimumSizeHint());
}

void TWaveGaugeCalibrationComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  // The rebase has to be in place before the project is read, since the form may need it to find
  // data files of a moved project.
  Form->RebaseFileName = MovedProjectRebase(FileName);
  if (Form->OpenProject(FileName, Format) != TOpenProjectResult::Failed) return;
  CloseAfterFailedOpen();
}

void TWaveGaugeCalibrationComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  // The form reports a declined save as false; the exception carries this to the caller, who could
  // otherwise take the project as saved.
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

// Serialises the current project in memory and hashes the bytes, so equal content gives equal
// keys. If the form's state cannot be written, the key is empty.
std::string TWaveGaugeCalibrationComponent::ProjectStateKey() const {
  try {
    TMyFileStream s;
    WriteWaveGaugeCalibrationContent(s, Form->ToProject());
    return std::to_string(std::hash<std::string>{}(s.Bytes()));
  } catch (const std::exception&) {
    return {};
  }
}

void TWaveGaugeCalibrationComponent::TakeQueuedDataFiles(const std::vector<std::string>& Files) {
  Form->TakeQueuedDataFiles(Files);
}

std::string TWaveGaugeCalibrationComponent::FirstDataFile() const {
  return Form->Model.DataFileNames.empty() ? std::string() : Form->Model.DataFileNames[0];
}

void TWaveGaugeCalibrationComponent::StartCalculation() { Form->ButtonCalcClick(); }

std::vector<QMenu*> TWaveGaugeCalibrationComponent::WindowMenus() const {
  return {Form->MainMenuCalculation};
}

void TWaveGaugeCalibrationComponent::closeEvent(QCloseEvent* event) {
  // The close waits for the measurement: its timer is stopped and joined before the board goes.
  if (Form->Measuring()) Form->AbortMeasurement();
  TComponentWindow::closeEvent(event);
}

void InstallGaugeCalibrationServices() {
  GaugeBoardServiceHook() = AcquisitionGaugeBoardService();
  GaugeCalibrationHook() = [](QWidget* Parent, TGaugeCalibrationRequest Request) -> QWidget* {
    if (!Request.Channels) return nullptr;
    auto* calib = new TFormDataAcqCalibrateWaveGauges(
        *Request.Channels, AcqCalibBoardSet(std::move(Request.Boards)), Request.DAQManufacturer,
        std::move(Request.RebuildRows), Parent);
    // The window frees itself when closed, so the returned pointer is valid only until then.
    calib->setAttribute(Qt::WA_DeleteOnClose);
    calib->DescriptionProjectTitle = Request.ProjectTitle;
    calib->DescriptionTestDescription = Request.TestDescription;
    calib->OnClosed = std::move(Request.OnClosed);
    calib->show();
    return calib;
  };
}

void RegisterWaveGaugeCalibrationComponent() {
  InstallGaugeCalibrationServices();
  RegisterComponentFactory(TComponentKind::WaveGaugeCalibration,
                           [] { return new TWaveGaugeCalibrationComponent(); });
  // A file handed over by another component opens in a new window.
  OpenInWaveGaugeCalibrationHook() = [](const TSignalHandOver& HandOver) {
    // A missing main window gives null, and dynamic_cast keeps null as null, so this case and a
    // window of another type both end in the message below.
    TComponentWindow* w =
        FormMain ? FormMain->NewCalcExecute(TComponentKind::WaveGaugeCalibration) : nullptr;
    if (auto* c = dynamic_cast<TWaveGaugeCalibrationComponent*>(w))
      c->Form->TakeHandOver(HandOver);
    else
      UiPrompt().Tell(kTargetNotAvailable, TPromptKind::Information);
  };
}
