/*
 * Lets the user set the test range and footer texts of a report, and writes them to the host's
 * options when OK is pressed. Each show refills the edits from those options, so they are the
 * state shared with the caller, reached through host_ together with its callbacks. Range edits are
 * checked when left and again on OK; Details hands one text list to the host and then rereads it.
 * Typing a range or an accepted OK makes the host free the built report.
 */
#include "analysis/directional/reports/bdm_report_options_dialog.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "presentation/edit_rules.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/ui_prompt.h"

TFormQROptions3DWaveAnalysis::TFormQROptions3DWaveAnalysis(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("Report Options");
  AddHelpKey(this, "wave3d.html#ReportOptions");
  setWindowFlags((windowFlags() | Qt::WindowSystemMenuHint) & ~Qt::WindowContextHelpButtonHint &
                 ~Qt::WindowMaximizeButtonHint & ~Qt::WindowMinimizeButtonHint);
  auto* group = new QGroupBox(this);
  auto* grid = new QGridLayout(group);
  EditTestRangeStart = new QLineEdit(group);
  EditTestRangeEnd = new QLineEdit(group);
  EditQROptionsProjectTitle = new QLineEdit(group);
  EditQROptionsDrawnBy = new QLineEdit(group);
  EditQROptionsDate = new QLineEdit(group);
  EditQROptionsRemarks = new QLineEdit(group);
  auto details = [group](int var) {
    auto* b = new QPushButton("Details", group);
    b->setProperty("tag", 111);
    // Keeps Enter in a line edit from pressing this button, which QDialog would otherwise do for
    // an auto-default one.
    b->setAutoDefault(false);
    b->setVisible(false);
    // The number travels with the button as a property, and the click handler reads it back to
    // choose the text.
    b->setProperty("DetailsVar", var);
    return b;
  };
  ButtonDetails101 = details(101);
  ButtonDetails102 = details(102);
  ButtonDetails103 = details(103);
  Button4 = details(104);
  auto* range = new QHBoxLayout;
  range->addWidget(EditTestRangeStart);
  range->addWidget(new QLabel("-"));
  range->addWidget(EditTestRangeEnd);
  grid->addWidget(new QLabel("Test range:"), 0, 0);
  grid->addLayout(range, 0, 1);
  const std::pair<const char*, QLineEdit*> rows[] = {{"Project title", EditQROptionsProjectTitle},
                                                     {"Drawn by", EditQROptionsDrawnBy},
                                                     {"Date", EditQROptionsDate},
                                                     {"Remarks", EditQROptionsRemarks}};
  // Row, button and number must stay in step: i = 2 pairs "Date" with ButtonDetails103, whose 103
  // leads DetailsEdit to the date edit and lists[2] to ProjectInfoDate.
  QPushButton* buttons[] = {ButtonDetails101, ButtonDetails102, ButtonDetails103, Button4};
  for (int i = 0; i < 4; ++i) {
    grid->addWidget(new QLabel(rows[i].first), i + 1, 0);
    grid->addWidget(rows[i].second, i + 1, 1);
    grid->addWidget(buttons[i], i + 1, 2);
    QPushButton* b = buttons[i];
    connect(b, &QPushButton::clicked, this,
            [this, b] { ButtonDetailsClick(b->property("DetailsVar").toInt()); });
  }
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setAutoDefault(false);
  auto* all = new QVBoxLayout(this);
  all->addWidget(group);
  all->addWidget(ButtonOK, 0, Qt::AlignHCenter);
  // Tab order: the texts, the Details buttons, the range, then OK.
  QWidget* order[] = {
      EditQROptionsProjectTitle, EditQROptionsDrawnBy, EditQROptionsDate, EditQROptionsRemarks,
      ButtonDetails101,          ButtonDetails102,     ButtonDetails103,  Button4,
      EditTestRangeStart,        EditTestRangeEnd,     ButtonOK};
  // The 11 is the length of order, giving 10 links; a widget added to the array needs this bound
  // raised too.
  for (int i = 0; i + 1 < 11; ++i) setTabOrder(order[i], order[i + 1]);

  // A range typed by the user discards the built report at once.
  for (QLineEdit* e : {EditTestRangeStart, EditTestRangeEnd})
    connect(e, &QLineEdit::textEdited, this, [this] {
      // Hangs on textEdited, which setText does not emit, so refilling the edits in FormShow
      // leaves a built report alone.
      if (host_.FreeReport) host_.FreeReport();
    });
  connect(EditTestRangeStart, &QLineEdit::editingFinished, this,
          [this] { EditTestRangeStartExit(); });
  connect(EditTestRangeEnd, &QLineEdit::editingFinished, this, [this] { EditTestRangeEndExit(); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  const QDate today = QDate::currentDate();
  // Stays visible only when the host supplies no options; otherwise FormShow overwrites it.
  EditQROptionsDate->setText(
      QString::fromStdString(ReportDateText(today.year(), today.month(), today.day())));
}

// Runs while the edits still exist, since QWidget deletes its children after this body.
TFormQROptions3DWaveAnalysis::~TFormQROptions3DWaveAnalysis() { DetachEditExits(this); }

void TFormQROptions3DWaveAnalysis::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs at every show, so text typed earlier but not accepted with OK is replaced by the stored
// options.
void TFormQROptions3DWaveAnalysis::FormShow() {
  if (!host_.Options) return;
  const TBDMReportOptions& o = *host_.Options;
  EditTestRangeStart->setText(QString::number(o.ProjectReportRangeStart));
  EditTestRangeEnd->setText(QString::number(o.ProjectReportRangeEnd));
  // Reduces a per-file list to the single text an edit can hold, looking at NoDataFiles files.
  const auto q = [&o](const TDynamicVectorString& v) {
    return QString::fromStdString(CommonReportText(v, o.NoDataFiles));
  };
  EditQROptionsProjectTitle->setText(q(o.ProjectInfoTitle));
  EditQROptionsDrawnBy->setText(q(o.ProjectInfoDrawnBy));
  EditQROptionsDate->setText(q(o.ProjectInfoDate));
  EditQROptionsRemarks->setText(q(o.ProjectInfoRemarks));
  for (QPushButton* b : {ButtonDetails101, ButtonDetails102, ButtonDetails103, Button4})
    b->setVisible(o.NoDataFiles > 1);
}

// Tests one edit against 1 to the number of files, for example 1 to 5 with five files. Both calls
// must keep the same arguments, or the verdict and the user's feedback could differ.
bool TFormQROptions3DWaveAnalysis::CheckRangeEdit(QLineEdit* Edit) {
  const int n = host_.Options ? host_.Options->NoDataFiles : 0;
  const TEditCheck check =
      CheckIntegerEditText(EditText(Edit), false, true, true, true, true, 1, n);
  if (check.Accepted()) return true;
  // Lets ButtonOKClick see whether a refusal has already been reported while the focus was moving.
  ++refusals_;
  ValidateIntegerEdit(Edit, false, true, true, true, true, 1, n);
  return false;
}

void TFormQROptions3DWaveAnalysis::EditTestRangeStartExit() { CheckRangeEdit(EditTestRangeStart); }
void TFormQROptions3DWaveAnalysis::EditTestRangeEndExit() { CheckRangeEdit(EditTestRangeEnd); }

QLineEdit* TFormQROptions3DWaveAnalysis::DetailsEdit(int DetailsVar) const {
  switch (DetailsVar) {
    case 101:
      return EditQROptionsProjectTitle;
    case 102:
      return EditQROptionsDrawnBy;
    case 103:
      return EditQROptionsDate;
    default:
      return EditQROptionsRemarks;
  }
}

// Reads the list only after ShowDetails returns, so changes made by then appear in the edit.
void TFormQROptions3DWaveAnalysis::ButtonDetailsClick(int DetailsVar) {
  if (!host_.ShowDetails || !host_.Options) return;
  host_.ShowDetails(DetailsVar);
  const TBDMReportOptions& o = *host_.Options;
  const TDynamicVectorString* lists[] = {&o.ProjectInfoTitle, &o.ProjectInfoDrawnBy,
                                         &o.ProjectInfoDate, &o.ProjectInfoRemarks};
  // Maps 101 to 104 onto indexes 0 to 3, in the order of lists.
  const int k = std::clamp(DetailsVar - 101, 0, 3);
  DetailsEdit(DetailsVar)
      ->setText(QString::fromStdString(CommonReportText(*lists[k], o.NoDataFiles)));
}

void TFormQROptions3DWaveAnalysis::ButtonOKClick() {
  if (!host_.Options) return;
  // The focus moves to OK, so the range edit being left is checked by its exit handler; a text
  // it refused (or one never checked, when no edit had the focus) keeps the dialog open, with
  // one message only.
  const int before = refusals_;
  ButtonOK->setFocus();
  for (QLineEdit* e : {EditTestRangeStart, EditTestRangeEnd}) {
    const int n = host_.Options->NoDataFiles;
    if (CheckIntegerEditText(EditText(e), false, true, true, true, true, 1, n).Accepted()) continue;
    // An unchanged count means no exit handler has refused a text since the click began, so the
    // message is still due.
    if (refusals_ == before) CheckRangeEdit(e);
    // Returns the user to the first refused edit; the end of the range is not looked at until the
    // start passes.
    e->setFocus();
    return;
  }
  const TBDMReportOptionsEntry entry{
      EditText(EditTestRangeStart),        EditText(EditTestRangeEnd),
      EditText(EditQROptionsProjectTitle), EditText(EditQROptionsDrawnBy),
      EditText(EditQROptionsDate),         EditText(EditQROptionsRemarks)};
  // An empty result means success; on an error text the dialog stays open and the built report is
  // kept.
  const std::string error = ApplyBDMReportOptions(entry, *host_.Options);
  if (!error.empty()) {
    ShowErrorMessage(error);
    return;
  }
  // New footer texts reach the next report only through a new build.
  if (host_.FreeReport) host_.FreeReport();
  accept();
}
