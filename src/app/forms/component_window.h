#pragma once
// The base of every component window (the MDI children of the main window) and the registry of
// the factories that create them. A component's window library registers its factory; the main
// window creates windows only through the registry, so a component that is not built is listed
// but disabled.
#include <QWidget>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/component_table.h"

// Raised by a component's SaveProject when its user declined to save (nothing was written); the
// main window then treats the save as not done, without a message.
struct ESaveDeclined : std::exception {
  const char* what() const noexcept override { return "The project was not saved"; }
};

class QMenu;
class QMdiSubWindow;

class TComponentWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TComponentWindow(TComponentKind kind, QWidget* parent = nullptr);
  // The component's form inside outlives this part of the window: its focused edit loses the
  // focus here, without running its check.
  ~TComponentWindow() override;

  TComponentKind Kind() const { return FKind; }
  // The project file name exactly as it was given ("Noname" for a new window); the caption is
  // the component's prefix followed by it.
  const std::string& ProjectFileName() const { return FProjectFileName; }
  void SetProjectFileName(const std::string& FileName);

  // Reads the project (Format 0 binary, 1 text form). On a file it cannot read the component
  // shows its message, sets CloseWithoutSave and closes itself.
  virtual void OpenProject(const std::string& FileName, std::int32_t Format) = 0;
  // Writes the binary project; raises on failure (the previous file stays as it was).
  virtual void SaveProject(const std::string& FileName, std::int32_t Format) = 0;
  // Data files handed over from the select-type-of-analysis dialog, as the component takes files
  // from its own file dialog.
  virtual void TakeQueuedDataFiles(const std::vector<std::string>& Files) {}
  // The first data file of the window's list ("" without one): its folder is where the file
  // dialogs open while the user has chosen no folder of their own.
  virtual std::string FirstDataFile() const { return {}; }
  // The report preview of the window's project command (analysis components only).
  virtual bool ReportPreviewEnabled() const { return false; }
  virtual void PreviewReport() {}
  virtual void StartCalculation() {}
  // A text that changes whenever the part of the window's state that its project keeps changes;
  // empty when the component cannot tell (closing then always asks to save).
  virtual std::string ProjectStateKey() const { return {}; }
  // The main window calls it after the project was written or read: the state shown is saved.
  void MarkProjectSaved();
  // True unless the state is the one last saved or read (as far as ProjectStateKey tells).
  bool HasUnsavedChanges() const;
  // True while the window's calculation runs; the window then refuses to close.
  virtual bool CalculationRunning() const { return false; }
  // The window's own menus ("&Calculation", "&Report"): they join the main window's menu bar,
  // before "&Window", while this window is the active one.
  virtual std::vector<QMenu*> WindowMenus() const { return {}; }

  // The size the window wants when it opens: an analysis window's inputs and usable outputs;
  // otherwise its size hint (never below the layout's minimum).
  virtual QSize OpeningSize() const;
  // The size the user last gave a window of this kind (by dragging its frame), if any.
  static std::optional<QSize> RememberedSize(TComponentKind Kind);
  static void RememberSize(TComponentKind Kind, const QSize& Size);

  // True: close without the save question.
  bool CloseWithoutSave = false;
  // True once a close was accepted (the window is about to be deleted).
  bool IsClosed() const { return FClosed; }

 protected:
  // FormClose: refused with a message while a calculation runs (whatever CloseWithoutSave says);
  // otherwise, unless CloseWithoutSave or nothing changed since the last save, asks "Do you want to
  // save changes to the project?": Yes saves through the main window and closes only when the
  // project was saved; No closes; Cancel keeps the window.
  void closeEvent(QCloseEvent* event) override;
  // The MDI frame never gets narrower than the window's minimum width (its own or its layout's,
  // followed as the controls change), so a small main window or a drag of the frame does not
  // squeeze the window's controls into each other.
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

  // After a project that could not be read: the window closes without the save question once
  // the open has returned.
  void CloseAfterFailedOpen();
  // How the data-file names of a project opened from FileName are found when the project was
  // moved since it was saved: a stored name that no longer exists is looked for beside it.
  static std::function<std::string(const std::string& Stored, const std::string& Name)>
  MovedProjectRebase(const std::string& FileName);
  // The main window's series colours as opaque 0xAARRGGBB values, cycling (black without a
  // main window).
  static std::function<std::uint32_t(int)> MainSeriesColor();

 private:
  void FollowFrameMinimumWidth();
  TComponentKind FKind;
  std::string FProjectFileName = kNonameProject;
  bool FClosed = false;
  std::optional<std::string> FSavedStateKey;
};

// Sizes a newly shown sub-window for its component window: the size the user last gave a window
// of its kind, else the window's opening size; at least the layout's minimum, at most the MDI
// area's viewport (Area), and moved so that it lies fully inside it.
void FitSubWindow(QMdiSubWindow* Sub, TComponentWindow* Window, const QSize& Area);
// The one placement rule of every component window's frame once it is shown: at most as large as
// the area (never below its minimum) and moved so that it lies fully inside it, else from the
// area's top left corner. Maximised and minimised frames are left alone.
void KeepSubWindowInArea(QMdiSubWindow* Sub, const QSize& Area);

using TComponentFactory = std::function<TComponentWindow*()>;

// Registers (or with an empty factory removes) the factory of a component.
void RegisterComponentFactory(TComponentKind kind, TComponentFactory factory);
bool ComponentAvailable(TComponentKind kind);
// A new window of that component, or nullptr when its factory is not registered.
TComponentWindow* CreateComponentWindow(TComponentKind kind);
