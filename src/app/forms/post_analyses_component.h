#pragma once
// The Post Analyses window as a component of the main window, and its registration.
#include "app/forms/component_window.h"

class TFormPostAnalyses;

class TPostAnalysesComponent : public TComponentWindow {
  Q_OBJECT
 public:
  explicit TPostAnalysesComponent(QWidget* parent = nullptr);

  TFormPostAnalyses* Form;

  // A project that cannot be read closes the window without the save question; a save that the
  // window refuses (file names, input order, No to overwriting) raises ESaveDeclined, so that
  // the window stays open with its steps; a failed write raises its error (the old file stays).
  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  std::string ProjectStateKey() const override;
};

void RegisterPostAnalysesComponent();
