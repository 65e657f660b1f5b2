/*
 * Carries text between input widgets and the rules that check it. The text of an edit or grid cell
 * is read and handed to a rule function, which returns the text to show and any messages; a
 * finishing helper then writes that text back and warns the user. DetachEditExits stands apart: a
 * form calls it at the start of its destruction, while its own members still exist, so that losing
 * the focus runs no check on a half-destroyed form.
 */
#include "ui/forms/edit_controls.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDate>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QSignalBlocker>
#include <vector>

#include "presentation/edit_rules.h"
#include "presentation/per_file_values.h"
#include "ui/forms/ui_prompt.h"
#include "ui/forms/velmar_string_grid.h"

std::string EditText(const QLineEdit* Edit) { return Edit->text().toStdString(); }

void SetEditText(QLineEdit* Edit, const std::string& Text) {
  const QString q = QString::fromStdString(Text);
  // Setting an equal text again would still move the cursor, drop the selection and clear the undo
  // history.
  if (Edit->text() != q) Edit->setText(q);
}

bool ShowEditCheck(QLineEdit* Edit, const TEditCheck& Check) {
  // The text is written back before the verdict is looked at, so a refused edit also shows what
  // the rule returned.
  SetEditText(Edit, Check.Text);
  if (Check.Accepted()) return true;
  ShowWarningMessage(Check.Message);
  Edit->setFocus();
  return false;
}

// The result is always false, so a caller can return the refusal directly.
bool RefuseEdit(QLineEdit* Edit, const std::string& Message) {
  ShowWarningMessage(Message);
  Edit->setFocus();
  return false;
}

std::string TodayText() {
  // The fixed English locale keeps the month name the same whatever the system's language; the day
  // has no leading zero.
  return QLocale(QLocale::English).toString(QDate::currentDate(), "d. MMM yyyy").toStdString();
}

namespace {

// The caption of the field as the user sees it: the edit's accessible name, the label that names
// it as its buddy, the label of its form row, or the label left of it in a grid; empty when none.
QString FieldCaption(QLineEdit* Edit) {
  QString caption = Edit->accessibleName();
  if (caption.isEmpty()) {
    // The whole window is searched because a buddy label need not share the edit's parent.
    for (QLabel* label : Edit->window()->findChildren<QLabel*>())
      if (label->buddy() == Edit) {
        caption = label->text();
        break;
      }
  }
  QLayout* layout = Edit->parentWidget() ? Edit->parentWidget()->layout() : nullptr;
  if (caption.isEmpty() && layout) {
    // The edit may sit in a nested layout of the parent's layout.
    std::vector<QLayout*> pending{layout};
    // Layouts nested in this one are appended below while the loop runs, so outer layouts are
    // tried before inner ones. The walk stops after 64 layouts; an edit not found by then has no
    // caption.
    for (std::size_t k = 0; k < pending.size() && k < 64 && caption.isEmpty(); ++k) {
      QLayout* l = pending[k];
      if (auto* form = qobject_cast<QFormLayout*>(l)) {
        if (auto* label = qobject_cast<QLabel*>(form->labelForField(Edit))) caption = label->text();
      } else if (auto* grid = qobject_cast<QGridLayout*>(l)) {
        const int index = grid->indexOf(Edit);
        if (index >= 0) {
          int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
          grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
          // An edit in column 0 has nothing to its left. One at row 2, column 3 takes the label
          // that covers row 2, column 2.
          if (column > 0)
            if (QLayoutItem* item = grid->itemAtPosition(row, column - 1))
              if (auto* label = qobject_cast<QLabel*>(item->widget())) caption = label->text();
        }
      }
      for (int i = 0; i < l->count(); ++i)
        if (QLayout* child = l->itemAt(i)->layout()) pending.push_back(child);
    }
  }
  // The mnemonic mark and closing colons go: "&Window length :" becomes "Window length". The last
  // trim removes the space that stood before the colon.
  caption.remove('&');
  caption = caption.trimmed();
  while (caption.endsWith(':')) caption.chop(1);
  return caption.trimmed();
}

// Shows the warnings, each naming the field, and returns the user to the edit.
void Report(QLineEdit* Edit, const std::vector<std::string>& messages) {
  const std::string caption = FieldCaption(Edit).toStdString();
  // Each message gets its own warning, and the focus is set again after it. An empty list shows
  // nothing, which FinishList relies on when the text was accepted.
  for (const std::string& m : messages) {
    ShowWarningMessage(caption.empty() ? m : caption + ": " + m);
    Edit->setFocus();
  }
}

void Finish(QLineEdit* Edit, const TEditCheck& r) {
  SetEditText(Edit, r.Text);
  if (!r.Accepted()) Report(Edit, {r.Message});
}

void FinishList(QLineEdit* Edit, const TListEditResult& r) {
  SetEditText(Edit, r.Text);
  Report(Edit, r.Messages);
}

void FinishCell(TVelmarStringGrid* Grid, std::int32_t ACol, std::int32_t ARow,
                const TListCellResult& r, bool& Error, bool focusGrid) {
  if (Grid->Cells(ACol, ARow) != r.Text) Grid->SetCells(ACol, ARow, r.Text);
  // Written on success too, so a true left from an earlier cell does not linger in the caller's
  // flag.
  Error = r.Error();
  if (Error) {
    ShowWarningMessage(r.Message);
    if (focusGrid) Grid->setFocus();
  }
}

}  // namespace

// Nothing is stored here: unlike the Apply functions below, the rule gets just the text and its
// limits.
void ValidateFloatEdit(QLineEdit* Edit, bool AllowAutomatic, bool CheckMin, bool CheckMax,
                       bool MinInclusive, bool MaxInclusive, double Min, double Max) {
  Finish(Edit, CheckFloatEditText(EditText(Edit), AllowAutomatic, CheckMin, CheckMax, MinInclusive,
                                  MaxInclusive, Min, Max));
}

void ValidateIntegerEdit(QLineEdit* Edit, bool AllowAutomatic, bool CheckMin, bool CheckMax,
                         bool MinInclusive, bool MaxInclusive, std::int32_t Min, std::int32_t Max) {
  Finish(Edit, CheckIntegerEditText(EditText(Edit), AllowAutomatic, CheckMin, CheckMax,
                                    MinInclusive, MaxInclusive, Min, Max));
}

void ValidateCalibrationEdit(QLineEdit* Edit) {
  Finish(Edit, CheckCalibrationEditText(EditText(Edit), {}));
}

void ApplyFloatEditToFiles(QLineEdit* Edit, std::int32_t FileCount, TDynamicVector& Values) {
  // The rule runs as an argument of Finish, so its work on Values is done before the edit is
  // rewritten or a warning opens. The other Apply functions keep the same order.
  Finish(Edit, ApplyFloatTextToFiles(EditText(Edit), FileCount, Values));
}

void ApplyFloatEditToFilesColumn(QLineEdit* Edit, std::int32_t FileCount, TDynamicMatrix& Values,
                                 std::int32_t Column) {
  Finish(Edit, ApplyFloatTextToFilesColumn(EditText(Edit), FileCount, Values, Column));
}

void ApplyIntegerEditToFiles(QLineEdit* Edit, std::int32_t FileCount,
                             TDynamicVectorInteger& Values) {
  Finish(Edit, ApplyIntegerTextToFiles(EditText(Edit), FileCount, Values));
}

void ApplyIntegerEditToFilesColumn(QLineEdit* Edit, std::int32_t FileCount,
                                   TDynamicMatrixInteger& Values, std::int32_t Column) {
  Finish(Edit, ApplyIntegerTextToFilesColumn(EditText(Edit), FileCount, Values, Column));
}

void ApplyCalibrationEditToFiles(QLineEdit* Edit, std::int32_t FileCount,
                                 TDynamicVectorString& CalibFunctions) {
  Finish(Edit, ApplyCalibrationTextToFiles(EditText(Edit), FileCount, CalibFunctions));
}

void ApplyCalibrationEditToFilesColumn(QLineEdit* Edit, std::int32_t FileCount,
                                       TDynamicMatrixString& CalibFunctions, std::int32_t Column) {
  Finish(Edit,
         ApplyCalibrationTextToFilesColumn(EditText(Edit), FileCount, CalibFunctions, Column));
}

void ShowFloatListsInEdit(const TDynamicMatrix& Values, QLineEdit* Control) {
  // The lists are only read. Going through SetEditText leaves the cursor and undo history alone
  // when the text has not changed.
  SetEditText(Control, ShowFloatListsText(Values));
}

void ShowIntegerListsInEdit(const TDynamicMatrixInteger& Values, QLineEdit* Control) {
  SetEditText(Control, ShowIntegerListsText(Values));
}

void ShowStringListsInEdit(const TDynamicMatrixString& Values, QLineEdit* Control) {
  SetEditText(Control, ShowStringListsText(Values));
}

void ApplyFloatListEditToFiles(QLineEdit* Edit, std::int32_t FileCount, TDynamicMatrix& Values) {
  // A list can give several messages at once, hence FinishList instead of Finish.
  FinishList(Edit, ApplyFloatListText(EditText(Edit), FileCount, Values));
}

void ReadFloatListFromGridCell(TVelmarStringGrid* Grid, std::int32_t ACol, std::int32_t ARow,
                               TDynamicVector& Values, bool& Error) {
  FinishCell(Grid, ACol, ARow, ReadFloatListCell(Grid->Cells(ACol, ARow), Values), Error, false);
}

void ApplyChannelListEditToFilesCore(QLineEdit* Edit, std::int32_t FileCount,
                                     const std::vector<TChannelListFile>& Files,
                                     TDynamicMatrixInteger& ChannelNos) {
  FinishList(Edit, ApplyChannelListText(EditText(Edit), FileCount, Files, ChannelNos));
}

void ReadChannelListFromGridCellCore(TVelmarStringGrid* Grid, std::int32_t ACol, std::int32_t ARow,
                                     const TChannelListFile& File,
                                     TDynamicVectorInteger& ChannelNos, bool& Error) {
  FinishCell(Grid, ACol, ARow, ReadChannelListCell(Grid->Cells(ACol, ARow), File, ChannelNos),
             Error, false);
}

void ApplyCalibrationListEditToFiles(QLineEdit* Edit, std::int32_t FileCount,
                                     const TDynamicMatrixInteger& ChannelNos,
                                     TDynamicMatrixString& CalibFunctions) {
  FinishList(Edit, ApplyCalibrationListText(EditText(Edit), FileCount, ChannelNos, CalibFunctions));
}

void ReadCalibrationListFromGridCell(TVelmarStringGrid* Grid, std::int32_t ACol, std::int32_t ARow,
                                     TDynamicVectorString& CalibFunctions, bool& Error) {
  // The true brings the focus back to the grid after a warning; the float and channel list readers
  // pass false and leave the focus where it is.
  FinishCell(Grid, ACol, ARow, ReadCalibrationListCell(Grid->Cells(ACol, ARow), CalibFunctions),
             Error, true);
}

void SetControlHint(QWidget* Control, const std::string& hint) {
  Control->setToolTip(DisplayText(hint));
}

void DetachEditExits(QWidget* Form) {
  if (QWidget* focus = QApplication::focusWidget()) {
    // Its parent chain, across window boundaries: a dialog the form owns goes with it too.
    for (const QWidget* w = focus; w; w = w->parentWidget()) {
      if (w != Form) continue;
      // An edit that loses the focus emits editingFinished, which would start its exit check; the
      // blocker mutes it for this one call. Clearing the focus now also means that the later
      // destruction finds no focused edit to take it from.
      const QSignalBlocker quiet(focus);
      focus->clearFocus();
      break;
    }
  }
  // A focus that comes back while the form goes runs nothing of it either.
  for (QLineEdit* e : Form->findChildren<QLineEdit*>())
    QObject::disconnect(e, nullptr, Form, nullptr);
  // Spin boxes emit an editingFinished of their own and need the same cut. Only connections that
  // have Form as receiver or context end here; those to other objects stay.
  for (QAbstractSpinBox* s : Form->findChildren<QAbstractSpinBox*>())
    QObject::disconnect(s, nullptr, Form, nullptr);
}
