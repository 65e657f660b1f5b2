/*
 * Builds the report options dialog, fills it from the caller's inputs and writes the edits back on
 * OK. The caller first sets the public pointers and callbacks, then calls FormShow, which loads
 * the widgets; nothing here calls it on its own. Range numbers are checked when an edit is left
 * and again in ButtonOKClick, both through EditTestRangeExit. The four texts live in per-file
 * vectors but are edited as a single line each, so CommonText folds a vector into one text and
 * ButtonOKClick spreads it out again.
 */
#include "analysis/timeseries/forms/form_qr_options_timeseries.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <string>
#include <utility>

#include "presentation/edit_rules.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The common text of a per-file field, or "See Details" when the files differ.
QString CommonText(const TDynamicVectorString& v) {
  // Must come before the loop's result is used: v[0] below needs at least one element. {"A", "A"}
  // gives "A", {"A", "B"} gives the marker text.
  if (v.empty()) return {};
  for (const std::string& s : v)
    if (s != v[0]) return kSeeDetails;
  return QString::fromStdString(v[0]);
}

// The range check of a test range text: an integer file number from 1 to Files; an empty text
// passes (the number is required at OK).
TEditCheck RangeCheck(const QLineEdit* e, std::int32_t Files) {
  return CheckIntegerEditText(e->text().toStdString(), false, true, true, true, true, 1, Files);
}

}  // namespace

TFormQROptionsTimeSeries::TFormQROptionsTimeSeries(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Report Options");
  AddHelpKey(this, "timeseries.html#ReportOptions");
  setObjectName("FormQROptionsTimeSeries");
  setProperty("HelpContext", 4060);
  auto* box = new QGroupBox(this);
  auto* form = new QFormLayout(box);
  auto edit = [&](const char* name) {
    auto* e = new QLineEdit(box);
    e->setObjectName(name);
    return e;
  };
  EditQROptionsProjectTitle = edit("EditQROptionsProjectTitle");
  EditQROptionsDrawnBy = edit("EditQROptionsDrawnBy");
  EditQROptionsDate = edit("EditQROptionsDate");
  EditQROptionsRemarks = edit("EditQROptionsRemarks");
  // Puts an edit and its Details button in one form row. The layout moves the edit from the box to
  // the row widget, and the button stays hidden until FormShow decides on it.
  auto withDetails = [&](const char* label, QLineEdit* e, const char* name, std::int32_t code) {
    auto* row = new QWidget(box);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(e, 1);
    auto* b = new QPushButton("Details", row);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so without this Enter in a text edit could press
    // a Details button instead of OK.
    b->setAutoDefault(false);
    b->hide();
    h->addWidget(b);
    // code and e are captured by value because they are parameters of this helper and gone by the
    // time of the click. ShowDetails is tested at the click, so it can be assigned after
    // construction.
    connect(b, &QPushButton::clicked, this, [this, code, e] {
      if (ShowDetails) ShowDetails(code, e);
    });
    form->addRow(label, row);
    return b;
  };
  ButtonDetails101 =
      withDetails("Project Title", EditQROptionsProjectTitle, "ButtonDetails101", 101);
  ButtonDetails102 = withDetails("Drawn by", EditQROptionsDrawnBy, "ButtonDetails102", 102);
  ButtonDetails103 = withDetails("Date", EditQROptionsDate, "ButtonDetails103", 103);
  Button4 = withDetails("Remarks", EditQROptionsRemarks, "Button4", 104);
  EditTestRangeStart = edit("EditTestRangeStart");
  EditTestRangeEnd = edit("EditTestRangeEnd");
  auto* range = new QWidget(box);
  auto* h = new QHBoxLayout(range);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(EditTestRangeStart);
  h->addWidget(new QLabel("-", range));
  h->addWidget(EditTestRangeEnd);
  form->addRow("Test Range:", range);
  CheckBoxShowExtraTimeSeriesPageInReports =
      new QCheckBox("Extended reports (2 page reports)", box);
  CheckBoxShowBattjesDist = new QCheckBox("Show Battjes & Groenendijk wave height dist. ", box);
  CheckBoxShowGlukhovskyDist = new QCheckBox("Show Glukhovsky wave height dist. ", box);
  form->addRow(CheckBoxShowExtraTimeSeriesPageInReports);
  form->addRow(CheckBoxShowBattjesDist);
  form->addRow(CheckBoxShowGlukhovskyDist);
  ButtonOK = new QPushButton("OK", this);
  auto* v = new QVBoxLayout(this);
  v->addWidget(box);
  v->addWidget(ButtonOK, 0, Qt::AlignRight);
  // A change of the range releases a built report: the next one covers the new range.
  for (QLineEdit* e : {EditTestRangeStart, EditTestRangeEnd})
    connect(e, &QLineEdit::textChanged, this, [this] {
      if (FreeReport) FreeReport();
    });
  // editingFinished comes with Enter as well as with loss of focus, so either one runs the exit
  // check.
  connect(EditTestRangeStart, &QLineEdit::editingFinished, this,
          [this] { EditTestRangeStartExit(); });
  connect(EditTestRangeEnd, &QLineEdit::editingFinished, this, [this] { EditTestRangeEndExit(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
}

// The edits are still alive here: the QWidget base destructor deletes them later, when the members
// their connected lambdas read are already destroyed.
TFormQROptionsTimeSeries::~TFormQROptionsTimeSeries() { DetachEditExits(this); }

// Gives 0 without Inputs and for a negative count, so the result can serve as an upper bound and
// as a vector size.
std::int32_t TFormQROptionsTimeSeries::DataFiles() const {
  return Inputs ? std::max<std::int32_t>(Inputs->NoDataFiles, 0) : 0;
}

// With no data files the bounds are 1 to 0, so every number is refused while an empty text still
// passes.
bool TFormQROptionsTimeSeries::EditTestRangeExit(QLineEdit* Edit) {
  const TEditCheck r = RangeCheck(Edit, DataFiles());
  if (r.Accepted()) return true;
  ShowWarningMessage(r.Message);
  Edit->setFocus();
  return false;
}

bool TFormQROptionsTimeSeries::EditTestRangeStartExit() {
  return EditTestRangeExit(EditTestRangeStart);
}

bool TFormQROptionsTimeSeries::EditTestRangeEndExit() {
  return EditTestRangeExit(EditTestRangeEnd);
}

// Inputs must be set first, otherwise the switches are not loaded either. Setting a range text
// that differs from the current one emits textChanged and so calls FreeReport.
void TFormQROptionsTimeSeries::FormShow() {
  if (!Inputs) return;
  EditTestRangeStart->setText(QString::number(Inputs->ProjectReportRangeStart));
  EditTestRangeEnd->setText(QString::number(Inputs->ProjectReportRangeEnd));
  EditQROptionsProjectTitle->setText(CommonText(Inputs->ProjectInfoTitle));
  EditQROptionsDrawnBy->setText(CommonText(Inputs->ProjectInfoDrawnBy));
  EditQROptionsDate->setText(CommonText(Inputs->ProjectInfoDate));
  EditQROptionsRemarks->setText(CommonText(Inputs->ProjectInfoRemarks));
  for (QPushButton* b : {ButtonDetails101, ButtonDetails102, ButtonDetails103, Button4})
    b->setVisible(Inputs->NoDataFiles > 1);
  // Switches is optional; without it the check boxes keep their state and OK stores none of them.
  if (Switches) {
    CheckBoxShowExtraTimeSeriesPageInReports->setChecked(
        Switches->ShowExtraTimeSeriesPageInReports);
    CheckBoxShowBattjesDist->setChecked(Switches->ShowBattjesDistInReports);
    CheckBoxShowGlukhovskyDist->setChecked(Switches->ShowGlukhovskyDistInReports);
  }
}

bool TFormQROptionsTimeSeries::ButtonOKClick() {
  if (!Inputs) return false;
  // OK takes the focus: the range edit being typed in is checked as when it is left, and a
  // refused number keeps the focus there.
  QWidget* focused = focusWidget();
  if (focused == EditTestRangeStart || focused == EditTestRangeEnd) {
    if (!EditTestRangeExit(static_cast<QLineEdit*>(focused))) return false;
    // Moving the focus to OK makes the edit emit editingFinished, which would repeat the check
    // just done. The blocker ends with this block, so later edits signal normally.
    const QSignalBlocker quiet(focused);  // checked already
    ButtonOK->setFocus();
  }
  const std::int32_t files = DataFiles();
  std::int32_t start = 0, end = 0;
  // Each edit is paired with the address of its local, so parsing fills start and end without
  // touching Inputs yet.
  for (auto [edit, value] : {std::pair{EditTestRangeStart, &start}, {EditTestRangeEnd, &end}}) {
    if (!TryEntryToInt(edit->text().toStdString(), *value)) {
      ShowWarningMessage(kMustBeInteger);
      edit->setFocus();
      return false;
    }
  }
  // Equal numbers pass, so 2 to 2 is accepted. With 3 files, 3 to 2 stops here, while 2 to 5
  // passes this test and is refused by the range check below.
  if (end < start) {
    UiPrompt().Tell(kInvalidTestRange, TPromptKind::Error);
    return false;
  }
  // Numbers that were never left in their edit get the same check: only files of the list can
  // be reported, so with no data file nothing is stored.
  for (QLineEdit* edit : {EditTestRangeStart, EditTestRangeEnd})
    if (!EditTestRangeExit(edit)) return false;
  // No refusal can follow from here on, which is why the first write to Inputs waits until this
  // point.
  Inputs->ProjectReportRangeStart = start;
  Inputs->ProjectReportRangeEnd = end;
  const std::size_t n = static_cast<std::size_t>(files);
  // Writes one text to all files: with 3 files, "Delta" becomes three copies, whatever size the
  // vector had. An edit still showing the marker is skipped, so the differing per-file texts
  // survive.
  auto store = [n](const QLineEdit* e, TDynamicVectorString& v) {
    if (e->text() == kSeeDetails) return;
    v.assign(n, e->text().toStdString());
  };
  store(EditQROptionsProjectTitle, Inputs->ProjectInfoTitle);
  store(EditQROptionsDrawnBy, Inputs->ProjectInfoDrawnBy);
  store(EditQROptionsDate, Inputs->ProjectInfoDate);
  store(EditQROptionsRemarks, Inputs->ProjectInfoRemarks);
  if (Switches) {
    Switches->ShowExtraTimeSeriesPageInReports =
        CheckBoxShowExtraTimeSeriesPageInReports->isChecked();
    Switches->ShowBattjesDistInReports = CheckBoxShowBattjesDist->isChecked();
    Switches->ShowGlukhovskyDistInReports = CheckBoxShowGlukhovskyDist->isChecked();
  }
  accept();
  return true;
}
