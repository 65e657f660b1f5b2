/*
 * Lets the user edit report settings that live in the window, reached through the pointers in
 * fields_. Each showing loads the edits and switches afresh, and OK checks the test range before
 * it writes anything back. A project text is kept per file but edited on one line: files that
 * differ are shown as a marker, and OK recognises that marker and leaves their texts alone. A
 * change of the range does not wait for OK but reports to the window at once, so that a built
 * report is discarded.
 */
#include "analysis/reflection/forms/reflection_report_options_dialog.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QVBoxLayout>

#include "analysis/reflection/forms/form_show_details_reflection.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Both display text and sentinel: Summary returns it for files that differ and Store takes it to
// mean "unchanged", so the two must share this constant.
const char* const kSeeDetails = "See Details";

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }

// The edit's text for a per-file vector: the first entry when every file holds the same.
std::string Summary(const TDynamicVectorString& v, std::int32_t files) {
  // An entry missing from the vector counts as empty. With three files, {"A"} gives the marker
  // because "A" differs from "", while an empty vector gives an empty text.
  const std::string first = v.empty() ? std::string() : v[0];
  for (std::int32_t f = 1; f < files; ++f) {
    const std::string e =
        static_cast<std::size_t>(f) < v.size() ? v[static_cast<std::size_t>(f)] : "";
    if (e != first) return kSeeDetails;
  }
  return first;
}

// Gives every file the same text. The vector grows to the number of files when it is shorter but
// is never cut, so entries beyond that number stay as they are.
void Store(const std::string& text, TDynamicVectorString& v, std::int32_t files) {
  // The edit still shows the marker, so the differing texts of the files must survive.
  if (text == kSeeDetails) return;
  if (v.size() < static_cast<std::size_t>(files)) v.resize(static_cast<std::size_t>(files));
  for (std::int32_t f = 0; f < files; ++f) v[static_cast<std::size_t>(f)] = text;
}

}  // namespace

TFormQROptionsReflection::TFormQROptionsReflection(QWidget* Owner,
                                                   TReflectionReportOptionsFields Fields)
    : QDialog(Owner), fields_(std::move(Fields)) {
  setObjectName("FormQROptions");
  setWindowTitle("Report Options");
  AddHelpKey(this, "reflection.html#ReportOptions");
  setModal(true);
  auto* grid = new QGridLayout;
  // Builds one caption, edit and button line. The widget pointers are taken by reference because
  // the lambda creates the widgets and sets the dialog's members at once.
  auto row = [&](int r, const char* caption, QLineEdit*& edit, QLabel*& label,
                 QPushButton*& details, const char* detailsName) {
    label = new QLabel(caption, this);
    edit = new QLineEdit(this);
    details = new QPushButton("Details", this);
    details->setObjectName(detailsName);
    // Shown by the window only while it holds more than one data file.
    details->setProperty("Tag", 111);
    // Push buttons in a dialog are auto-default, so without this Enter in an edit could press
    // Details instead of OK.
    details->setAutoDefault(false);
    details->setVisible(false);
    grid->addWidget(label, r, 0);
    // Spans columns 1 to 3, which the test range row below uses for start, dash and end.
    grid->addWidget(edit, r, 1, 1, 3);
    grid->addWidget(details, r, 4);
  };
  row(0, "Project Title", EditQROptionsProjectTitle, LabelProjectTitle, ButtonDetails101,
      "ButtonDetails101");
  row(1, "Drawn by", EditQROptionsDrawnBy, LabelDrawnby, ButtonDetails102, "ButtonDetails102");
  row(2, "Date", EditQROptionsDate, LabelDate, ButtonDetails103, "ButtonDetails103");
  row(3, "Remarks", EditQROptionsRemarks, LabelRemarks, Button4, "Button4");
  EditQROptionsProjectTitle->setObjectName("EditQROptionsProjectTitle");
  EditQROptionsDrawnBy->setObjectName("EditQROptionsDrawnBy");
  EditQROptionsDate->setObjectName("EditQROptionsDate");
  EditQROptionsRemarks->setObjectName("EditQROptionsRemarks");
  LabelTestRange = new QLabel("Test Range:", this);
  EditTestRangeStart = new QLineEdit(this);
  EditTestRangeStart->setObjectName("EditTestRangeStart");
  EditTestRangeEnd = new QLineEdit(this);
  EditTestRangeEnd->setObjectName("EditTestRangeEnd");
  grid->addWidget(LabelTestRange, 4, 0);
  grid->addWidget(EditTestRangeStart, 4, 1);
  grid->addWidget(new QLabel("-", this), 4, 2);
  grid->addWidget(EditTestRangeEnd, 4, 3);
  CheckBoxShowExtraTimeSeriesPageInReports =
      new QCheckBox("Extended reports (2 page reports)", this);
  CheckBoxShowGlukhovskyDist = new QCheckBox("Show Glukhovsky wave height dist. ", this);
  CheckBoxShowBattjesDist = new QCheckBox("Show Battjes & Groenendijk wave height dist. ", this);
  grid->addWidget(CheckBoxShowExtraTimeSeriesPageInReports, 5, 0, 1, 5);
  grid->addWidget(CheckBoxShowGlukhovskyDist, 6, 0, 1, 5);
  grid->addWidget(CheckBoxShowBattjesDist, 7, 0, 1, 5);
  ButtonOK = new QPushButton("OK", this);
  ButtonOK->setObjectName("ButtonOK");
  ButtonOK->setDefault(true);
  grid->addWidget(ButtonOK, 8, 4);
  setLayout(grid);

  // FormCreate: the date defaults to today.
  EditQROptionsDate->setText(
      QLocale(QLocale::English).toString(QDate::currentDate(), "d. MMM yyyy"));

  // Set here so that a caller can replace it after construction.
  ExecDialog = [](QDialog* d) { d->exec(); };
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
  connect(ButtonDetails101, &QPushButton::clicked, this, [this] { ShowDetails(101); });
  connect(ButtonDetails102, &QPushButton::clicked, this, [this] { ShowDetails(102); });
  connect(ButtonDetails103, &QPushButton::clicked, this, [this] { ShowDetails(103); });
  connect(Button4, &QPushButton::clicked, this, [this] { ShowDetails(104); });
  // textChanged also fires for setText from code, which is why FormShow raises loading_ around its
  // own calls.
  connect(EditTestRangeStart, &QLineEdit::textChanged, this, [this] { EditTestRangeChange(); });
  connect(EditTestRangeEnd, &QLineEdit::textChanged, this, [this] { EditTestRangeChange(); });
  connect(EditTestRangeStart, &QLineEdit::editingFinished, this,
          [this] { EditTestRangeStartExit(); });
  connect(EditTestRangeEnd, &QLineEdit::editingFinished, this, [this] { EditTestRangeEndExit(); });
}

// Runs while the dialog is still complete. The child edits are deleted later, in the base class
// destructor, when a signal to this class's handlers would find their object already gone.
TFormQROptionsReflection::~TFormQROptionsReflection() { DetachEditExits(this); }

void TFormQROptionsReflection::showEvent(QShowEvent* event) {
  // Loaded before the base class handles the event, and on every show, since the same dialog
  // object is shown repeatedly.
  FormShow();
  QDialog::showEvent(event);
}

void TFormQROptionsReflection::FormShow() {
  // Filling the range edits would otherwise reach FreeReport through textChanged, and merely
  // opening the dialog would discard a built report.
  loading_ = true;
  EditTestRangeStart->setText(QString::fromStdString(IntToStr(*fields_.ProjectReportRangeStart)));
  EditTestRangeEnd->setText(QString::fromStdString(IntToStr(*fields_.ProjectReportRangeEnd)));
  loading_ = false;
  const TReflectionInputs& in = *fields_.Inputs;
  const std::int32_t n = in.NoDataFiles;
  EditQROptionsProjectTitle->setText(QString::fromStdString(Summary(in.ProjectInfoTitle, n)));
  EditQROptionsDrawnBy->setText(QString::fromStdString(Summary(in.ProjectInfoDrawnBy, n)));
  EditQROptionsDate->setText(QString::fromStdString(Summary(in.ProjectInfoDate, n)));
  EditQROptionsRemarks->setText(QString::fromStdString(Summary(in.ProjectInfoRemarks, n)));
  // All three switches come from the window, so that OK never stores a state left over from an
  // earlier showing over the project's values.
  CheckBoxShowExtraTimeSeriesPageInReports->setChecked(*fields_.ShowExtraTimeSeriesPageInReports);
  CheckBoxShowGlukhovskyDist->setChecked(*fields_.ShowGlukhovskyDistInReports);
  CheckBoxShowBattjesDist->setChecked(*fields_.ShowBattjesDistInReports);
}

// Accepts whole numbers from 1 to the number of files. The result is true only when the text
// parses and the edit no longer has the focus.
bool TFormQROptionsReflection::EditTestRangeStartExit() {
  ValidateIntegerEdit(EditTestRangeStart, false, true, true, true, true, 1,
                      fields_.Inputs->NoDataFiles);
  return TryStrToInt(Text(EditTestRangeStart)).has_value() && !EditTestRangeStart->hasFocus();
}

bool TFormQROptionsReflection::EditTestRangeEndExit() {
  ValidateIntegerEdit(EditTestRangeEnd, false, true, true, true, true, 1,
                      fields_.Inputs->NoDataFiles);
  return TryStrToInt(Text(EditTestRangeEnd)).has_value() && !EditTestRangeEnd->hasFocus();
}

// Called for each change of the text, not for the final value, so changing 1 to 2 and back
// discards twice.
void TFormQROptionsReflection::EditTestRangeChange() {
  if (!loading_ && fields_.FreeReport) fields_.FreeReport();
}

bool TFormQROptionsReflection::ButtonOKClick() {
  // The exit check of the range edits runs first; a refused entry keeps the dialog open.
  const std::int32_t files = fields_.Inputs->NoDataFiles;
  for (QLineEdit* e : {EditTestRangeStart, EditTestRangeEnd}) {
    // Tests the text silently first; only a refused entry goes on to ValidateIntegerEdit. The
    // first refused edit ends the click, and nothing has been stored by then.
    const TEditCheck c = CheckIntegerEditText(Text(e), false, true, true, true, true, 1, files);
    if (!c.Accepted()) {
      ValidateIntegerEdit(e, false, true, true, true, true, 1, files);
      return false;
    }
  }
  const auto start = TryStrToInt(Text(EditTestRangeStart));
  const auto end = TryStrToInt(Text(EditTestRangeEnd));
  // Keeps the dereferences below valid should a text pass the check and still not parse.
  if (!start || !end) return false;
  // Equal ends are allowed and mean a single file. On refusal the window keeps its old range,
  // because storing starts only after this test.
  if (*end < *start) {
    ShowErrorMessage("Invalid test range");
    return false;
  }
  *fields_.ProjectReportRangeStart = *start;
  *fields_.ProjectReportRangeEnd = *end;
  TReflectionInputs& in = *fields_.Inputs;
  Store(Text(EditQROptionsProjectTitle), in.ProjectInfoTitle, files);
  Store(Text(EditQROptionsDrawnBy), in.ProjectInfoDrawnBy, files);
  Store(Text(EditQROptionsDate), in.ProjectInfoDate, files);
  Store(Text(EditQROptionsRemarks), in.ProjectInfoRemarks, files);
  *fields_.ShowExtraTimeSeriesPageInReports = CheckBoxShowExtraTimeSeriesPageInReports->isChecked();
  *fields_.ShowGlukhovskyDistInReports = CheckBoxShowGlukhovskyDist->isChecked();
  *fields_.ShowBattjesDistInReports = CheckBoxShowBattjesDist->isChecked();
  // Closes the dialog without destroying it, so it can be shown again.
  accept();
  return true;
}

// The numbers 101 to 103 select title, drawn by and date; any other value, here 104 from Button4,
// means the remarks. The edit and the label must be chosen alike, since the label's text becomes
// the caption for the edit's values.
void TFormQROptionsReflection::ShowDetails(std::int32_t DetailsVar) {
  QLineEdit* edit = DetailsVar == 101   ? EditQROptionsProjectTitle
                    : DetailsVar == 102 ? EditQROptionsDrawnBy
                    : DetailsVar == 103 ? EditQROptionsDate
                                        : EditQROptionsRemarks;
  QLabel* label = DetailsVar == 101   ? LabelProjectTitle
                  : DetailsVar == 102 ? LabelDrawnby
                  : DetailsVar == 103 ? LabelDate
                                      : LabelRemarks;
  auto* dialog = new TFormShowDetailsReflection(
      this, *fields_.Inputs, DetailsVar, 0, label->text().toStdString(),
      [edit](const std::string& t) { edit->setText(QString::fromStdString(t)); },
      [this] {
        if (fields_.EditChange) fields_.EditChange();
      });
  // The dialog is deleted as soon as this returns, so a replacement for ExecDialog must be
  // finished with it by then.
  ExecDialog(dialog);
  delete dialog;
}
