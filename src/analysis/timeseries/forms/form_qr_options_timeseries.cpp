#include "analysis/timeseries/forms/form_qr_options_timeseries.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <string>

#include "ui/forms/ui_prompt.h"

namespace {

// The common text of a per-file field, or "See Details" when the files differ.
QString CommonText(const TDynamicVectorString& v) {
  if (v.empty()) return {};
  for (const std::string& s : v)
    if (s != v[0]) return kSeeDetails;
  return QString::fromStdString(v[0]);
}

bool RangeValue(const QLineEdit* e, std::int32_t Files, std::int32_t& Value, std::string& Error) {
  bool ok = false;
  const QString t = e->text().trimmed();
  Value = t.toInt(&ok);
  if (!ok) {
    Error = "Must be an integer";
    return false;
  }
  if (Value < 1) {
    Error = "Must be greater than or equal to 1";
    return false;
  }
  if (Value > Files) {
    Error = "Must be lower than or equal to " + std::to_string(Files);
    return false;
  }
  return true;
}

}  // namespace

TFormQROptionsTimeSeries::TFormQROptionsTimeSeries(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Report Options");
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
  auto withDetails = [&](const char* label, QLineEdit* e, const char* name, std::int32_t code) {
    auto* row = new QWidget(box);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(e, 1);
    auto* b = new QPushButton("Details", row);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->hide();
    h->addWidget(b);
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
  connect(ButtonOK, &QPushButton::clicked, this, [this] { ButtonOKClick(); });
}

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
  if (Switches) {
    CheckBoxShowExtraTimeSeriesPageInReports->setChecked(
        Switches->ShowExtraTimeSeriesPageInReports);
    CheckBoxShowBattjesDist->setChecked(Switches->ShowBattjesDistInReports);
    CheckBoxShowGlukhovskyDist->setChecked(Switches->ShowGlukhovskyDistInReports);
  }
}

bool TFormQROptionsTimeSeries::ButtonOKClick() {
  if (!Inputs) return false;
  // Both range values are checked before anything is stored.
  std::int32_t start = 0, end = 0;
  std::string error;
  const std::int32_t files = std::max<std::int32_t>(1, Inputs->NoDataFiles);
  if (!RangeValue(EditTestRangeStart, files, start, error)) {
    ShowWarningMessage(error);
    EditTestRangeStart->setFocus();
    return false;
  }
  if (!RangeValue(EditTestRangeEnd, files, end, error)) {
    ShowWarningMessage(error);
    EditTestRangeEnd->setFocus();
    return false;
  }
  if (end < start) {
    UiPrompt().Tell(kInvalidTestRange, TPromptKind::Error);
    return false;
  }
  Inputs->ProjectReportRangeStart = start;
  Inputs->ProjectReportRangeEnd = end;
  const std::size_t n = static_cast<std::size_t>(files);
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
