#include "app/forms/data_acquisition_component.h"

#include <QCloseEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>

#include "acquisition/forms/form_data_acquisition.h"

TDataAcquisitionComponent::TDataAcquisitionComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::DataAcquisition, parent),
      Form(new TFormDataAcquisition(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  // A new window holds nothing to save until the user changes something.
  MarkProjectSaved();
}

QSize TDataAcquisitionComponent::OpeningSize() const { return QSize(1100, 720); }

void TDataAcquisitionComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  if (Form->OpenProject(FileName, Format)) return;
  CloseAfterFailedOpen();
}

void TDataAcquisitionComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

std::string TDataAcquisitionComponent::ProjectStateKey() const {
  try {
    return std::to_string(std::hash<std::string>{}(Form->ProjectBytes()));
  } catch (const std::exception&) {
    return {};
  }
}

void TDataAcquisitionComponent::StartCalculation() { Form->ButtonStartSampleClick(); }

bool TDataAcquisitionComponent::CalculationRunning() const { return Form->TestRunning(); }

std::vector<QMenu*> TDataAcquisitionComponent::WindowMenus() const { return {Form->Run1}; }

void TDataAcquisitionComponent::closeEvent(QCloseEvent* event) {
  // The program's close (the main window closing its windows) that waits for the run or for
  // the post analyses is closed again once they are done.
  const QWidget* program = window();
  const bool closingProgram = program && program->property("marelogClosing").toBool();
  if (Form->TestRunning()) {
    if (!Form->AskAbortForClose(closingProgram) || Form->TestRunning()) {
      event->ignore();
      return;
    }
  }
  // Post analyses still to come: wait for them or stop them.
  if (!Form->AskPostAnalysesForClose(closingProgram)) {
    event->ignore();
    return;
  }
  TComponentWindow::closeEvent(event);
}

void RegisterDataAcquisitionComponent() {
  RegisterComponentFactory(TComponentKind::DataAcquisition,
                           [] { return new TDataAcquisitionComponent(); });
}
