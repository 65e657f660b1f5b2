#pragma once
// The wave calculator windows (Wave Kinematics, Standard Spectra, Spreading Converter, Surf
// Similarity, Shoaling, Wave Height Distribution, SPM Hindcast) as components of the main window,
// and their registration.
#include <functional>

#include "app/forms/component_window.h"

class TCalculatorWindow;
class QMdiSubWindow;

class TWaveCalculatorComponent : public TComponentWindow {
  Q_OBJECT
 public:
  TWaveCalculatorComponent(TComponentKind Kind, TCalculatorWindow* Form,
                           std::function<void()> Start, QWidget* parent = nullptr);

  TCalculatorWindow* Form;
  // Called when the window stops being the active one (the kinematics animation stops there).
  std::function<void()> OnDeactivate;

  // A project that cannot be read closes the window without the save question; a save that the
  // window declines raises ESaveDeclined, a failed write its error (the previous file stays).
  void OpenProject(const std::string& FileName, std::int32_t Format) override;
  void SaveProject(const std::string& FileName, std::int32_t Format) override;
  void StartCalculation() override;
  // The project payload the window would write: closing asks to save only when it differs from
  // the one last saved or opened.
  std::string ProjectStateKey() const override;
  std::vector<QMenu*> WindowMenus() const override;
  // Room for the inputs and for the output group that a calculation shows.
  QSize OpeningSize() const override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void()> FStart;
  QMdiSubWindow* FWatched = nullptr;
};

void RegisterWaveCalculatorComponents();
