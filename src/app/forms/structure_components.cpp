/*
 * Puts a calculator window inside a component window and registers a factory for each of the four
 * kinds. Calls about projects and calculations pass straight through to the inner window. The
 * state key and the start differ per form type, so they arrive as callbacks, which Make binds to
 * the concrete form.
 */
#include "app/forms/structure_components.h"

#include <QTimer>
#include <QVBoxLayout>

#include "tools/forms/form_cylinder.h"
#include "tools/forms/form_structures.h"

TStructureComponent::TStructureComponent(TComponentKind Kind, TCalculatorWindow* form,
                                         std::function<std::string()> StateKey,
                                         std::function<void()> Start)
    : TComponentWindow(Kind), Form(form), stateKey_(std::move(StateKey)), start_(std::move(Start)) {
  Form->setParent(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  resize(Form->sizeHint().expandedTo(layout->sizeHint()));
}

void TStructureComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  // Any result other than Failed leaves the window open, so a new result value would count as a
  // success here.
  if (Form->OpenProject(FileName, Format) != TOpenProjectResult::Failed) return;
  CloseAfterFailedOpen();
}

void TStructureComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

// Without a callback the key is empty, hence the same at each call.
std::string TStructureComponent::ProjectStateKey() const { return stateKey_ ? stateKey_() : ""; }

void TStructureComponent::StartCalculation() {
  if (start_) start_();
}

bool TStructureComponent::CalculationRunning() const { return Form->Running(); }

std::vector<QMenu*> TStructureComponent::WindowMenus() const { return {Form->Run1}; }

namespace {

template <typename Form>
TComponentWindow* Make(TComponentKind kind) {
  auto* form = new Form;
  // The callbacks hold the bare form pointer. It stays valid for them because the component that
  // stores them is also the form's parent.
  return new TStructureComponent(
      kind, form, [form] { return form->StateKey(); }, [form] { form->ButtonStartCalcClick(); });
}

}  // namespace

void RegisterStructureComponents() {
  RegisterComponentFactory(TComponentKind::ArmourStability, [] {
    return Make<TFormArmourStability>(TComponentKind::ArmourStability);
  });
  RegisterComponentFactory(TComponentKind::CaissonStability, [] {
    return Make<TFormCaissonStability>(TComponentKind::CaissonStability);
  });
  RegisterComponentFactory(TComponentKind::CoreScaling,
                           [] { return Make<TFormCoreScaling>(TComponentKind::CoreScaling); });
  RegisterComponentFactory(TComponentKind::Cylinder,
                           [] { return Make<TFormCylinder>(TComponentKind::Cylinder); });
}
