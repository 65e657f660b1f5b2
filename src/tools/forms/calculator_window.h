#pragma once
// TCalculatorWindow: the calculator and generator layer on TWindowBase (which gives Enter and
// Esc, the "&Calculation" menu with its start item on F5, the poll, the project state and the
// growth to show inputs). It adds
//  - input rows on Qt layouts (label, field, unit) in groups, with the numeric check of each edit
//    when it is left (and an accepted-value hook), rows that are shown, hidden, enabled together;
//  - the start control, the opening steps of a calculation (focus to the start control, the
//    empty-input check), the output group that an input change hides;
//  - the pop-up menu of result tables (copy all, copy selected, save as text);
//  - the project skeleton: header without a file name, binary (Format 0) or line form, the
//    older-version question, the temporary file, and on reading the format error or the newer-
//    version question.
// Windows derive from it, fill their rows and give their project payload.
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/calculator_project.h"
#include "ui/forms/window_base.h"

class QComboBox;
class TSortListView;

// The check of a numeric edit when it is left.
struct TEditBounds {
  enum class TKind { None, Float, Integer } Kind = TKind::Float;
  bool CheckMin = false, CheckMax = false, MinInclusive = false, MaxInclusive = false;
  double Min = 0, Max = 0;
  static TEditBounds AnyNumber() { return {}; }
  static TEditBounds GreaterThan(double lo) {
    return {TKind::Float, true, false, false, false, lo, 0};
  }
  static TEditBounds Between(double lo, double hi) {
    return {TKind::Float, true, true, true, true, lo, hi};
  }
  static TEditBounds IntegerGreaterThan(double lo) {
    return {TKind::Integer, true, false, false, false, lo, 0};
  }
  static TEditBounds NoCheck() { return {TKind::None}; }
};

// What a calculator window needs of the main window; the program installs it, tests may too.
struct TCalculatorServices {
  std::function<void(const std::string&)> AddRecentFile;
  std::function<std::string()> DefaultDataFilesDir, DefaultTableDir;
  std::function<void(const std::string&)> SetDefaultDataFilesDir, SetDefaultTableDir;
  // Opens the file in a new window of another component ("Show Signal", "Filtering", "Pressure
  // to Elevation", "Time Series Analysis", "Reflection Analysis", "3D Wave Analysis") and gives
  // it the sample frequency; CanOpenIn tells whether that component is part of the program.
  std::function<bool(const std::string& Target)> CanOpenIn;
  std::function<void(const std::string& Target, const std::string& FileName,
                     const std::string& SampleFreq)>
      OpenIn;
};
TCalculatorServices& CalculatorServices();

class TCalculatorWindow : public TWindowBase {
  Q_OBJECT
 public:
  TCalculatorWindow(std::string TypeString, std::int32_t HelpContext, QWidget* parent = nullptr);
  ~TCalculatorWindow() override;

  const std::string& TypeString() const { return FTypeString; }
  std::int32_t HelpContext() const { return FHelpContext; }

  // ---- project (ProjectState: see TWindowBase) ----
  // Nothing is written while a calculation runs or when the start control cannot take the focus
  // (an edit refused its value), or when the user declines the older-version question: false.
  // A write failure raises (the previous file stays).
  bool SaveProject(const std::string& FileName, std::int32_t Format);
  TOpenProjectResult OpenProject(const std::string& FileName, std::int32_t Format);
  // A key of the project payload the window would write now: equal keys, nothing to save.
  std::string ProjectPayloadKey();

  // ---- calculation (Run1, MainMenuStartCalculation and Running: see TWindowBase) ----
  QWidget* StartControl = nullptr;
  QGroupBox* GroupBoxOutput = nullptr;

  // The opening steps: the focused edit's check, then the start control takes the focus; false
  // when a check refused its edit (no further message).
  bool FocusStartControl();
  // The first of the edits that is empty (of those shown and enabled) gets the focus and the
  // message "One or more of the inputs are not valid"; false then.
  bool RequireInputs(const std::vector<QLineEdit*>& Edits);
  // Hides the output group, so results on screen belong to the inputs on screen.
  void EditChange();

  // While a calculation runs the start control and the start item are disabled, the item also
  // without its F5 unless KeepShortcut; all three come back when the guard ends, on every path.
  class TStartGuard {
   public:
    explicit TStartGuard(TCalculatorWindow* Window, bool KeepShortcut = false);
    ~TStartGuard();
    TStartGuard(const TStartGuard&) = delete;
    TStartGuard& operator=(const TStartGuard&) = delete;

   private:
    TCalculatorWindow* FWindow;
    bool FKeepShortcut;
  };
  // Runs Body under a TStartGuard. An error it raises (a number that does not convert, a
  // refused value) is shown as an error box; false then.
  bool RunGuarded(const std::function<void()>& Body, bool KeepShortcut = false);

  // ---- input rows ----
  // A group with a grid of rows (label, field, unit); Parent is where the group goes.
  QGroupBox* AddInputGroup(const std::string& ObjectName, const std::string& Title);
  QGridLayout* RowsOf(QWidget* Group) const;
  QLineEdit* AddEditRow(QWidget* Group, const std::string& ObjectName, const std::string& Label,
                        const std::string& Unit, const std::string& Text, TEditBounds Bounds,
                        std::function<void()> OnAccepted = {});
  QComboBox* AddComboRow(QWidget* Group, const std::string& ObjectName, const std::string& Label,
                         const std::vector<std::string>& Items, int Index);
  // A widget spanning the row's field and unit columns.
  void AddWidgetRow(QWidget* Group, const std::string& Label, QWidget* Field);
  QLabel* RowLabel(QWidget* Field) const;
  QLabel* RowUnit(QWidget* Field) const;
  void SetRowVisible(QWidget* Field, bool Visible);
  void SetRowEnabled(QWidget* Field, bool Enabled);
  // Runs the check of a registered edit as leaving it does; true when accepted.
  bool EditExit(QLineEdit* Edit);
  // The edit's check is accepted for its present text (no message).
  bool EditAccepts(QLineEdit* Edit) const;

  // ---- result tables ----
  void AttachResultTablePopup(TSortListView* Table);

  // The status text of windows with a status bar when they are created and between runs.
  static std::string IdleStatusText() { return "Ready"; }

  // A message box through the shared prompt (tests read it).
  static void Tell(const std::string& Text, TPromptKind Kind);
  static TPromptAnswer Ask(const std::string& Text, TPromptKind Kind, TPromptButtons Buttons);

 protected:
  virtual void WriteProjectBinary(TMyFileStream& s) = 0;
  virtual void WriteProjectText(TTextFile& F) = 0;
  // The file that SaveProject is writing (empty outside a save): for the windows whose text
  // form stores the project's own name.
  const std::string& SavingFileName() const { return FSavingFileName; }
  virtual void ReadProjectBinary(TMyFileStream& s, double Version) = 0;
  virtual void ReadProjectText(TTextFile& F, double Version) = 0;
  // After a read that kept the window open (fully or partly).
  virtual void ProjectRead() {}

  // Takes the focus out of the window and cuts its edits from its checks (DetachEditExits);
  // derived windows call it first in their destructor.
  void DisconnectEdits();

 private:
  struct TRow {
    QLabel* Label = nullptr;
    QLabel* Unit = nullptr;
  };
  struct TEditRule {
    TEditBounds Bounds;
    std::function<void()> OnAccepted;
  };
  std::string FTypeString;
  std::string FSavingFileName;
  std::int32_t FHelpContext;
  std::map<QWidget*, TRow> FRows;
  std::map<QLineEdit*, TEditRule> FEditRules;
};
