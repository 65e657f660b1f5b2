/*
 * Lays out labelled input fields in grids, checks numbers as fields are left, guards runs, and
 * saves and opens projects. Two maps keyed by the field pointer tie this together: FRows finds the
 * labels that follow a field, FEditRules the bounds and hook of an edit. Leaving an edit calls
 * EditExit, and so does FocusStartControl, which SaveProject runs before it writes. The derived
 * window's payload methods are passed as callbacks to the shared project routines. Rows need a
 * group that has a grid layout.
 */
#include "tools/forms/calculator_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <filesystem>

#include "datafiles/forms/save_file_dialog.h"
#include "presentation/edit_rules.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

// The functions start out empty, and calling an empty std::function throws, so test one before
// use, as the Save As command does.
TCalculatorServices& CalculatorServices() {
  static TCalculatorServices services;
  return services;
}

TCalculatorWindow::TCalculatorWindow(std::string TypeString, std::int32_t HelpContext,
                                     QWidget* parent)
    : TWindowBase(parent), FTypeString(std::move(TypeString)), FHelpContext(HelpContext) {
  BuildRunMenu();
}

// Child edits are deleted later, in the QWidget destructor, when the two maps are gone, so they
// are cut off here. Derived destructors must do it earlier, while the members their hooks use
// still exist.
TCalculatorWindow::~TCalculatorWindow() { DisconnectEdits(); }

void TCalculatorWindow::DisconnectEdits() { DetachEditExits(this); }

void TCalculatorWindow::Tell(const std::string& Text, TPromptKind Kind) {
  UiPrompt().Tell(Text, Kind);
}

TPromptAnswer TCalculatorWindow::Ask(const std::string& Text, TPromptKind Kind,
                                     TPromptButtons Buttons) {
  return UiPrompt().Ask(Text, Kind, Buttons);
}

// ---- calculation ------------------------------------------------------------------------------

bool TCalculatorWindow::FocusStartControl() {
  // Called directly because the editingFinished handler drops the result of EditExit, and a
  // refusal must stop the caller here. Edits without the focus are not checked.
  if (auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
      edit && FEditRules.count(edit) && isAncestorOf(edit)) {
    if (!EditExit(edit)) return false;
  }
  if (StartControl) StartControl->setFocus();
  return true;
}

// Only emptiness counts, so a single space passes; bounds are left to EditExit. isHidden looks at
// the edit's own state, so an empty edit inside a hidden group is still reported.
bool TCalculatorWindow::RequireInputs(const std::vector<QLineEdit*>& Edits) {
  for (QLineEdit* e : Edits) {
    if (!e || e->isHidden() || !e->isEnabled()) continue;
    if (!e->text().isEmpty()) continue;
    e->setFocus();
    Tell("One or more of the inputs are not valid", TPromptKind::Information);
    return false;
  }
  return true;
}

void TCalculatorWindow::EditChange() {
  if (GroupBoxOutput) GroupBoxOutput->hide();
}

// Guards must not be nested: the inner one would enable the controls while the outer run goes on.
// The destructor sets F5 itself, not the shortcut found here, so a window with another one needs
// KeepShortcut.
TCalculatorWindow::TStartGuard::TStartGuard(TCalculatorWindow* Window, bool KeepShortcut)
    : FWindow(Window), FKeepShortcut(KeepShortcut) {
  if (FWindow->StartControl) FWindow->StartControl->setEnabled(false);
  FWindow->MainMenuStartCalculation->setEnabled(false);
  if (!FKeepShortcut) FWindow->MainMenuStartCalculation->setShortcut(QKeySequence());
}

TCalculatorWindow::TStartGuard::~TStartGuard() {
  if (!FKeepShortcut) FWindow->MainMenuStartCalculation->setShortcut(QKeySequence("F5"));
  FWindow->MainMenuStartCalculation->setEnabled(true);
  if (FWindow->StartControl) FWindow->StartControl->setEnabled(true);
}

// The guard stands outside the try block, so the start control stays disabled while the error box
// is open. Exceptions not derived from std::exception go on to the caller.
bool TCalculatorWindow::RunGuarded(const std::function<void()>& Body, bool KeepShortcut) {
  TStartGuard guard(this, KeepShortcut);
  try {
    Body();
    return true;
  } catch (const std::exception& e) {
    Tell(e.what(), TPromptKind::Error);
    return false;
  }
}

// ---- input rows -------------------------------------------------------------------------------

QGroupBox* TCalculatorWindow::AddInputGroup(const std::string& ObjectName,
                                            const std::string& Title) {
  auto* group = new QGroupBox(QString::fromStdString(Title));
  group->setObjectName(QString::fromStdString(ObjectName));
  auto* grid = new QGridLayout(group);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(3);
  grid->setColumnStretch(1, 1);
  return group;
}

QGridLayout* TCalculatorWindow::RowsOf(QWidget* Group) const {
  return qobject_cast<QGridLayout*>(Group->layout());
}

QLineEdit* TCalculatorWindow::AddEditRow(QWidget* Group, const std::string& ObjectName,
                                         const std::string& Label, const std::string& Unit,
                                         const std::string& Text, TEditBounds Bounds,
                                         std::function<void()> OnAccepted) {
  QGridLayout* grid = RowsOf(Group);
  // An empty QGridLayout already reports one row, so the first field lands in row 1, the next in
  // row 2.
  const int row = grid->rowCount();
  auto* label = new QLabel(QString::fromStdString(Label));
  auto* edit = new QLineEdit(QString::fromStdString(Text));
  edit->setObjectName(QString::fromStdString(ObjectName));
  edit->setMinimumWidth(80);
  edit->setMaximumWidth(160);
  auto* unit = new QLabel(QString::fromStdString(Unit));
  label->setBuddy(edit);
  grid->addWidget(label, row, 0);
  grid->addWidget(edit, row, 1);
  grid->addWidget(unit, row, 2);
  // Entries are not removed from the maps, so a field must not be deleted while the window is
  // still in use.
  FRows[edit] = {label, unit};
  FEditRules[edit] = {Bounds, std::move(OnAccepted)};
  connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
    // The warning box of a refused value takes the focus; that must not check the edit again.
    static bool checking = false;
    // The flag is static and so shared by the edits of all calculator windows: while one check is
    // open, leaving another edit is not checked.
    if (checking) return;
    checking = true;
    EditExit(edit);
    checking = false;
  });
  return edit;
}

QComboBox* TCalculatorWindow::AddComboRow(QWidget* Group, const std::string& ObjectName,
                                          const std::string& Label,
                                          const std::vector<std::string>& Items, int Index) {
  QGridLayout* grid = RowsOf(Group);
  const int row = grid->rowCount();
  auto* label = new QLabel(QString::fromStdString(Label));
  auto* combo = new QComboBox;
  combo->setObjectName(QString::fromStdString(ObjectName));
  // Items go in first: an index set on an empty box has no effect, and the widths below are
  // measured from the items.
  for (const auto& item : Items) combo->addItem(QString::fromStdString(item));
  combo->setCurrentIndex(Index);
  // The box is as wide as its longest item, so no choice is shown cut; the open list too.
  combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  combo->view()->setMinimumWidth(combo->view()->sizeHintForColumn(0) + 24);
  label->setBuddy(combo);
  grid->addWidget(label, row, 0);
  grid->addWidget(combo, row, 1, 1, 2);
  FRows[combo] = {label, nullptr};
  return combo;
}

void TCalculatorWindow::AddWidgetRow(QWidget* Group, const std::string& Label, QWidget* Field) {
  QGridLayout* grid = RowsOf(Group);
  const int row = grid->rowCount();
  QLabel* label = Label.empty() ? nullptr : new QLabel(QString::fromStdString(Label));
  if (label) grid->addWidget(label, row, 0);
  // With a label the field starts in column 1 and spans 2 columns; without one it starts in column
  // 0 and spans all 3. No edit rule is stored, so EditExit accepts an edit added this way.
  grid->addWidget(Field, row, label ? 1 : 0, 1, label ? 2 : 3);
  FRows[Field] = {label, nullptr};
}

QLabel* TCalculatorWindow::RowLabel(QWidget* Field) const {
  const auto it = FRows.find(Field);
  return it == FRows.end() ? nullptr : it->second.Label;
}

QLabel* TCalculatorWindow::RowUnit(QWidget* Field) const {
  const auto it = FRows.find(Field);
  return it == FRows.end() ? nullptr : it->second.Unit;
}

void TCalculatorWindow::SetRowVisible(QWidget* Field, bool Visible) {
  Field->setVisible(Visible);
  if (QLabel* l = RowLabel(Field)) l->setVisible(Visible);
  if (QLabel* u = RowUnit(Field)) u->setVisible(Visible);
}

void TCalculatorWindow::SetRowEnabled(QWidget* Field, bool Enabled) {
  Field->setEnabled(Enabled);
  if (QLabel* l = RowLabel(Field)) l->setEnabled(Enabled);
  if (QLabel* u = RowUnit(Field)) u->setEnabled(Enabled);
}

bool TCalculatorWindow::EditAccepts(QLineEdit* Edit) const {
  const auto it = FEditRules.find(Edit);
  if (it == FEditRules.end()) return true;
  // A limit counts only with its flag: GreaterThan(5) stores Min 5 and Max 0, but CheckMax is
  // false, so that 0 is no upper limit.
  const TEditBounds& b = it->second.Bounds;
  const std::string text = Edit->text().toStdString();
  switch (b.Kind) {
    case TEditBounds::TKind::None:
      return true;
    case TEditBounds::TKind::Float:
      return CheckFloatEditText(text, false, b.CheckMin, b.CheckMax, b.MinInclusive, b.MaxInclusive,
                                b.Min, b.Max)
          .Accepted();
    // Limits are stored as double and the cast drops a fraction, 2.5 becoming 2, so give whole
    // numbers in the int32 range.
    case TEditBounds::TKind::Integer:
      return CheckIntegerEditText(text, false, b.CheckMin, b.CheckMax, b.MinInclusive,
                                  b.MaxInclusive, static_cast<std::int32_t>(b.Min),
                                  static_cast<std::int32_t>(b.Max))
          .Accepted();
  }
  return true;
}

bool TCalculatorWindow::EditExit(QLineEdit* Edit) {
  const auto it = FEditRules.find(Edit);
  if (it == FEditRules.end()) return true;
  const TEditBounds b = it->second.Bounds;
  switch (b.Kind) {
    case TEditBounds::TKind::None:
      break;
    case TEditBounds::TKind::Float:
      ValidateFloatEdit(Edit, false, b.CheckMin, b.CheckMax, b.MinInclusive, b.MaxInclusive, b.Min,
                        b.Max);
      break;
    case TEditBounds::TKind::Integer:
      ValidateIntegerEdit(Edit, false, b.CheckMin, b.CheckMax, b.MinInclusive, b.MaxInclusive,
                          static_cast<std::int32_t>(b.Min), static_cast<std::int32_t>(b.Max));
      break;
  }
  // The validators' own results are not used; the verdict comes from the text as they leave it. On
  // refusal the focus returns to the edit and the hook does not run.
  if (!EditAccepts(Edit)) {
    Edit->setFocus();
    return false;
  }
  // Runs after each accepted check, even when the text is unchanged, so a hook must bear being
  // repeated.
  if (it->second.OnAccepted) it->second.OnAccepted();
  return true;
}

// ---- result tables ----------------------------------------------------------------------------

void TCalculatorWindow::AttachResultTablePopup(TSortListView* Table) {
  auto* menu = new QMenu(Table);
  QAction* copyAll = menu->addAction("Copy All");
  QAction* copySelected = menu->addAction("Copy Selected");
  QAction* saveAs = menu->addAction("Save As...");
  Table->setContextMenuPolicy(Qt::CustomContextMenu);
  Table->setToolTip("Click right mouse button for more options.");
  // Item views report the click in viewport coordinates, so the viewport, not the table, maps it
  // to the screen.
  connect(Table, &QWidget::customContextMenuRequested, menu,
          [menu, Table](const QPoint& p) { menu->popup(Table->viewport()->mapToGlobal(p)); });
  connect(copyAll, &QAction::triggered, Table, [Table] { Table->CopyAllToClipBoard(true); });
  connect(copySelected, &QAction::triggered, Table,
          [Table] { Table->CopySelctedToClipBoard(false); });
  connect(saveAs, &QAction::triggered, this, [this, Table] {
    TSaveFileRequest request;
    request.Caption = "Save As";
    request.Filter = "Text Document|*.txt|All Files|*.*";
    request.DefaultExt = "txt";
    if (CalculatorServices().DefaultTableDir)
      request.Folder = CalculatorServices().DefaultTableDir();
    const TSaveFileChoice choice = ChooseSaveFileWithFilterIndex(this, request);
    if (choice.FileName.empty()) return;
    // The folder is stored before the write, so it is remembered even if writing fails:
    // "/data/run1.txt" gives "/data/". A cancelled dialog has returned already and changes
    // nothing.
    if (CalculatorServices().SetDefaultTableDir)
      CalculatorServices().SetDefaultTableDir(
          std::filesystem::path(choice.FileName).parent_path().string() + "/");
    try {
      Table->WriteListViewToFile(choice.FileName, true);
    } catch (const std::exception& e) {
      Tell(e.what(), TPromptKind::Error);
    }
  });
}

// ---- project ----------------------------------------------------------------------------------

bool TCalculatorWindow::SaveProject(const std::string& FileName, std::int32_t Format) {
  if (Running() || (StartControl && !StartControl->isEnabled())) return false;
  if (!FocusStartControl()) return false;
  TCalculatorPayload payload;
  payload.WriteBinary = [this](TMyFileStream& s) { WriteProjectBinary(s); };
  payload.WriteText = [this](TTextFile& F) { WriteProjectText(F); };
  // Clears the name on return and on an exception alike, so SavingFileName is empty outside a
  // save. The name is set before the writers run, since they may ask for it.
  struct TSaving {
    std::string& Name;
    ~TSaving() { Name.clear(); }
  } saving{FSavingFileName};
  FSavingFileName = FileName;
  return SaveCalculatorProject(FileName, Format, FTypeString, ProjectState, UiPrompt(), payload);
}

// Writes to a memory stream and hashes the bytes. std::hash is only sure to repeat within one
// program run, so compare keys then and do not store them.
std::string TCalculatorWindow::ProjectPayloadKey() {
  TMyFileStream s;
  WriteProjectBinary(s);
  return std::to_string(std::hash<std::string>{}(s.Bytes()));
}

TOpenProjectResult TCalculatorWindow::OpenProject(const std::string& FileName,
                                                  std::int32_t Format) {
  TCalculatorPayload payload;
  payload.ReadBinary = [this](TMyFileStream& s, double v) { ReadProjectBinary(s, v); };
  payload.ReadText = [this](TTextFile& F, double v) { ReadProjectText(F, v); };
  const TOpenProjectResult result =
      OpenCalculatorProject(FileName, Format, ProjectState, UiPrompt(), payload);
  // Runs after the payload readers, so a derived window can bring its controls in line with the
  // values read.
  if (result != TOpenProjectResult::Failed) ProjectRead();
  return result;
}
