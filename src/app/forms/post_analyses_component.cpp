/*
 * Wraps the post analyses form in a component window and passes open, save and state requests on
 * to it. The form holds the steps and reports failure by return value, which becomes a closed
 * window on opening and an exception on saving.
 */
#include "app/forms/post_analyses_component.h"

#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/forms/form_main.h"
#include "automation/forms/form_post_analyses.h"
#include "automation/post_analysis_project.h"
#include "types/project_stream.h"

TPostAnalysesComponent::TPostAnalysesComponent(QWidget* parent)
    : TComponentWindow(TComponentKind::PostAnalyses, parent), Form(new TFormPostAnalyses(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Form);
  // FormMain is looked up at each call, so the form also works without a main window: the folder
  // is then empty and a new one is dropped.
  Form->DefaultProjectsDir = [] {
    return FormMain ? FormMain->Settings.DefaultProjectsDir : std::string();
  };
  Form->SetDefaultProjectsDir = [](const std::string& folder) {
    if (FormMain) FormMain->Settings.DefaultProjectsDir = folder;
  };
  // Opens at the size its texts, list and export options need.
  resize(std::max(Form->sizeHint().width(), 860), std::max(Form->sizeHint().height(), 600));
}

void TPostAnalysesComponent::OpenProject(const std::string& FileName, std::int32_t Format) {
  bool error = false;
  // Every result but Opened falls through to the close.
  if (Form->OpenProject(FileName, Format, true, error) == TPostAnalysesOpenResult::Opened) return;
  CloseAfterFailedOpen();
}

void TPostAnalysesComponent::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (!Form->SaveProject(FileName, Format)) throw ESaveDeclined();
}

std::string TPostAnalysesComponent::ProjectStateKey() const {
  // Format 0 is fixed so that keys stay comparable whatever format was saved; std::hash values may
  // differ between program runs.
  return std::to_string(
      std::hash<std::string>{}(PostAnalysisProjectBytes(Form->PostAnalyses, 0, MarelogVersion)));
}

void RegisterPostAnalysesComponent() {
  RegisterComponentFactory(TComponentKind::PostAnalyses,
                           [] { return new TPostAnalysesComponent(); });
}
