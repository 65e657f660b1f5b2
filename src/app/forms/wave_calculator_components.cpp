/*
 * Hosts a calculator form inside a component window of the main window and registers one factory
 * for each kind of calculator. Open, save, state key and menu requests go to the form, and its
 * return values become what the window expects: a close or an exception. The start action arrives
 * as a closure, so the wrapper needs no knowledge of the concrete form type. Registration also
 * fills in folder services that are still empty.
 */
#include "app/forms/wave_calculator_components.h"

#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>

#include "app/forms/form_main.h"
#include "tools/forms/form_spm_hindcast.h"
#include "tools/forms/form_spreading_converter.h"
#include "tools/forms/form_standard_spectra.h"
#include "tools/forms/form_wave_length.h"
#include "tools/forms/form_wave_transformation.h"

// The form must not be null, since it is used at once. Parenting it to this window makes Qt delete
// it with the window, which keeps the raw form pointers captured by the start and deactivate
// closures valid for the window's lifetime.
TWaveCalculatorComponent::TWaveCalculatorComponent(TComponentKind Kind, TCalculatorWindow* F,
                                                   std::function<void()> Start, QWidget* parent)
    : TComponentWindow(Kind, parent), Form(F), FStart(std::move(Start)) {
  Form->setParent(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->sizeHint());
}

// Only Failed closes the window; every other result leaves it open.
void TWaveCalculatorComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  if (Form->OpenProject(FileName, Format) != TOpenProjectResult::Failed) return;
  CloseAfterFailedOpen();
}

// A false return becomes an exception, so the caller cannot mistake a declined save for a finished
// one.
void TWaveCalculatorComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

std::string TWaveCalculatorComponent::ProjectStateKey() const { return Form->ProjectPayloadKey(); }

void TWaveCalculatorComponent::StartCalculation() {
  if (FStart) FStart();
}

std::vector<QMenu*> TWaveCalculatorComponent::WindowMenus() const { return {Form->Run1}; }

QSize TWaveCalculatorComponent::OpeningSize() const {
  QSize size = TComponentWindow::OpeningSize();
  // Without a child of this object name, or without an output group, the base size is returned
  // unchanged.
  if (QWidget* input = Form->findChild<QWidget*>("GroupBoxInput"); input && Form->GroupBoxOutput) {
    const QSize in = input->sizeHint().expandedTo(input->minimumSizeHint());
    const QSize out =
        Form->GroupBoxOutput->sizeHint().expandedTo(Form->GroupBoxOutput->minimumSizeHint());
    // Widths add up and the taller group sets the height: input 300x400 and output 500x350 ask for
    // 824x416. expandedTo takes the larger value per dimension, so the result never falls below
    // the base size.
    size = size.expandedTo(
        QSize(in.width() + out.width() + 24, std::max(in.height(), out.height()) + 16));
  }
  return size;
}

// The subwindow is looked up on show because it is found through the parent, which need not be set
// at construction. FWatched prevents a second connection when the same subwindow is shown again.
void TWaveCalculatorComponent::showEvent(QShowEvent* event) {
  TComponentWindow::showEvent(event);
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  if (!sub || sub == FWatched) return;
  FWatched = sub;
  connect(sub, &QMdiSubWindow::windowStateChanged, this,
          [this](Qt::WindowStates before, Qt::WindowStates now) {
            // Fires only on the change from active to inactive, so maximizing an active window
            // does not trigger it. OnDeactivate is tested at call time and can therefore be
            // assigned after construction.
            if ((before & Qt::WindowActive) && !(now & Qt::WindowActive) && OnDeactivate)
              OnDeactivate();
          });
}

void RegisterWaveCalculatorComponents() {
  RegisterComponentFactory(TComponentKind::WaveKinematics, [] {
    auto* form = new TFormWaveLength;
    auto* c = new TWaveCalculatorComponent(TComponentKind::WaveKinematics, form,
                                           [form] { form->ButtonWaveLengthClick(); });
    c->OnDeactivate = [form] { form->FormDeactivate(); };
    return c;
  });
  RegisterComponentFactory(TComponentKind::StandardSpectra, [] {
    auto* form = new TFormStandardSpectra;
    return new TWaveCalculatorComponent(TComponentKind::StandardSpectra, form,
                                        [form] { form->ButtonStartCalcClick(); });
  });
  RegisterComponentFactory(TComponentKind::SpreadingConverter, [] {
    auto* form = new TFormSpreadingConverter;
    return new TWaveCalculatorComponent(TComponentKind::SpreadingConverter, form,
                                        [form] { form->ButtonStartCalcClick(); });
  });
  RegisterComponentFactory(TComponentKind::SurfSimilarity, [] {
    auto* form = new TFormSurfSimilarity;
    return new TWaveCalculatorComponent(TComponentKind::SurfSimilarity, form,
                                        [form] { form->ButtonStartCalcClick(); });
  });
  RegisterComponentFactory(TComponentKind::Shoaling, [] {
    auto* form = new TFormShoaling;
    return new TWaveCalculatorComponent(TComponentKind::Shoaling, form,
                                        [form] { form->ButtonStartCalcClick(); });
  });
  RegisterComponentFactory(TComponentKind::WaveHeightDistribution, [] {
    auto* form = new TFormWaveHeightDistribution;
    return new TWaveCalculatorComponent(TComponentKind::WaveHeightDistribution, form,
                                        [form] { form->ButtonStartCalcClick(); });
  });
  RegisterComponentFactory(TComponentKind::SPMHindcast, [] {
    auto* form = new TFormSPMHindcast;
    return new TWaveCalculatorComponent(TComponentKind::SPMHindcast, form,
                                        [form] { form->ButtonStartCalcClick(); });
  });
  // The services the calculator frame uses are installed by the generator's registration; the
  // wave calculators need the table folder only.
  TCalculatorServices& services = CalculatorServices();
  // A service that is already set is kept, so whichever registration runs first decides it.
  if (!services.DefaultTableDir)
    services.DefaultTableDir = [] {
      // FormMain is read at each call, not at registration, so the main window may be created
      // later; until then the folder is empty.
      return FormMain ? FormMain->Settings.DefaultTableDir : std::string();
    };
  if (!services.SetDefaultTableDir)
    services.SetDefaultTableDir = [](const std::string& folder) {
      if (FormMain) FormMain->Settings.DefaultTableDir = folder;
    };
  if (!services.DefaultDataFilesDir)
    services.DefaultDataFilesDir = [] {
      return FormMain ? FormMain->Settings.DefaultDataFilesDir : std::string();
    };
}
