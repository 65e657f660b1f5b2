/*
 * Asks for two gauge coordinates, a result coordinate and a moment direction, and redraws a sketch
 * from the same controls. The control texts are the working state: SetFrom writes them, while
 * DrawTransducerSketch and Button1Click parse them anew through ToReal. An edit is checked when it
 * is left, and a refused text leads to no redraw. Values reach the caller's TTimeSeriesChoices
 * only in Button1Click, after its checks have passed, so Cancel and Escape leave that set-up as it
 * was.
 */
#include "analysis/timeseries/forms/form_transducer_setup.h"

#include <qcustomplot.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "presentation/edit_rules.h"
#include "types/number_text.h"
#include "ui/forms/edit_controls.h"
#include "ui/forms/help_host.h"
#include "ui/forms/ui_prompt.h"

namespace {

// Leaves v untouched when the text does not parse, so the result must be tested before v is used.
bool ToReal(const QLineEdit* e, double& v) {
  const auto typed = TryTypedStrToFloat(e->text().toStdString());
  if (typed) v = *typed;
  return typed.has_value();
}

void AddCurve(QCustomPlot* plot, const std::vector<QPointF>& points, const QPen& pen) {
  // QCPCurve joins the points in the order given, where a QCPGraph would sort them by x; closed
  // outlines and vertical edges need that order. The plot owns the curve.
  auto* curve = new QCPCurve(plot->xAxis, plot->yAxis);
  QVector<double> x, y;
  for (const QPointF& p : points) {
    x.push_back(p.x());
    y.push_back(p.y());
  }
  curve->setData(x, y);
  curve->setPen(pen);
}

void AddText(QCustomPlot* plot, const QString& text, double x, double y) {
  auto* t = new QCPItemText(plot);
  t->position->setCoords(x, y);
  t->setText(text);
}

}  // namespace

std::vector<QPointF> TransducerOutline(double p1, double p2) {
  // Sorting first makes the outline the same whichever gauge is higher. For gauges at 0 and -0.15
  // the body runs from 0.05 down to -0.2, and the upper waist is at its narrowest from 0.015 to
  // -0.015, with tapers ending at 0.0225 and -0.0225.
  const double hi = std::max(p1, p2), lo = std::min(p1, p2);
  return {{-0.015, hi + 0.05},   {-0.015, hi + 0.0225}, {-0.0075, hi + 0.015},
          {-0.0075, hi - 0.015}, {-0.015, hi - 0.0225}, {-0.015, lo + 0.0225},
          {-0.0075, lo + 0.015}, {-0.0075, lo - 0.015}, {-0.015, lo - 0.0225},
          {-0.015, lo - 0.05},   {0.015, lo - 0.05},    {0.015, lo - 0.0225},
          {0.0075, lo - 0.015},  {0.0075, lo + 0.015},  {0.015, lo + 0.0225},
          {0.015, hi - 0.0225},  {0.0075, hi - 0.015},  {0.0075, hi + 0.015},
          {0.015, hi + 0.0225},  {0.015, hi + 0.05},    {-0.015, hi + 0.05}};
}

std::vector<QPointF> MomentArc(double X, double Y, double D) {
  std::vector<QPointF> out;
  const double e = 0.03 * D;
  // th runs from -90 to 90 degrees in steps of 4.5. The middle point is (X, Y) and both ends lie
  // at Y - e, so D = 1 puts the ends 0.03 below Y and D = -1 puts them 0.03 above.
  for (int i = -20; i <= 20; ++i) {
    const double th = i * M_PI / 40.0;
    out.emplace_back(X + 0.03 * std::sin(th), Y - e * (1.0 - std::cos(th)));
  }
  return out;
}

std::vector<QPointF> MomentArcHead(double X, double Y, double D) {
  const double e = 0.03 * D;
  // The middle point is the tip and equals the last point of MomentArc for the same arguments, so
  // the radius 0.03 must stay equal in both.
  return {{X + 0.03 - 0.006, Y - e + 0.006 * D},
          {X + 0.03, Y - e},
          {X + 0.03 + 0.006, Y - e + 0.006 * D}};
}

TFormPositiveDirectionsForceAndMoments::TFormPositiveDirectionsForceAndMoments(QWidget* parent)
    : QDialog(parent) {
  setWindowTitle("Define Transducer Setup...");
  setObjectName("FormPositiveDirectionsForceAndMoments");
  setProperty("HelpContext", 7332);
  AddHelpKey(this, "timeseries.html#ButtonDefinePosDir");
  Chart1 = new QCustomPlot(this);
  Chart1->setMinimumSize(300, 260);
  Chart1->xAxis->setVisible(false);
  auto* panel = new QWidget(this);
  auto* form = new QFormLayout(panel);
  form->addRow(new QLabel("Give values in model scale", panel));
  EditPos1 = new QLineEdit("0", panel);
  EditPos2 = new QLineEdit("-0.15", panel);
  EditPosResults = new QLineEdit("-0.5", panel);
  ComboBoxPosDirMoments = new QComboBox(panel);
  ComboBoxPosDirMoments->addItems({"Clockwise", "Counter-Clockwise"});
  form->addRow("Coordinate Gauge 1 [m]", EditPos1);
  form->addRow("Coordinate Gauge 2 [m]", EditPos2);
  form->addRow("Coordinate to Give Results [m]", EditPosResults);
  form->addRow("Positive Direction for Moments", ComboBoxPosDirMoments);
  auto* note = new QLabel(
      "NOTE: Calibration coefficients for transducer M1 & M2 must be given so positive values of "
      "the force F gives positive moments at M1 and M2",
      panel);
  note->setWordWrap(true);
  form->addRow(note);
  Button1 = new QPushButton("OK", this);
  Button2 = new QPushButton("Cancel", this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* v = new QVBoxLayout(this);
  v->addWidget(Chart1, 1);
  v->addWidget(panel);
  v->addLayout(buttons);
  // setText does not emit editingFinished, so texts written by SetFrom and EditPosExit do not come
  // back through this check.
  for (QLineEdit* e : {EditPos1, EditPos2, EditPosResults})
    connect(e, &QLineEdit::editingFinished, this, [this, e] {
      if (EditPosExit(e)) DrawTransducerSketch();
    });
  for (QWidget* w : std::initializer_list<QWidget*>{EditPos1, EditPos2, EditPosResults,
                                                    ComboBoxPosDirMoments, Button1, Button2})
    w->installEventFilter(this);
  connect(ComboBoxPosDirMoments, &QComboBox::currentIndexChanged, this,
          &TFormPositiveDirectionsForceAndMoments::DrawTransducerSketch);
  connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
  DrawTransducerSketch();
}

TFormPositiveDirectionsForceAndMoments::~TFormPositiveDirectionsForceAndMoments() {
  // Done in the destructor body because the edits still exist here; the QWidget base destructor
  // deletes them afterwards.
  DetachEditExits(this);
}

bool TFormPositiveDirectionsForceAndMoments::EditPosExit(QLineEdit* Edit) {
  const TEditCheck r =
      CheckFloatEditText(Edit->text().toStdString(), false, false, false, false, false, 0.0, 0.0);
  const QString shown = QString::fromStdString(r.Text);
  // Comes before the verdict, so a refused text is replaced too. Skipping an equal text leaves the
  // cursor where it is.
  if (Edit->text() != shown) Edit->setText(shown);
  if (r.Accepted()) return true;
  ShowWarningMessage(r.Message);
  Edit->setFocus();
  return false;
}

bool TFormPositiveDirectionsForceAndMoments::PreviewKey(QKeyEvent* Event) {
  switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Moving the focus out of an edit makes it emit editingFinished, which runs EditPosExit; the
      // edit itself does not see the Enter key.
      focusNextChild();
      return true;
    case Qt::Key_Escape:
      reject();
      return true;
    default:
      return false;
  }
}

bool TFormPositiveDirectionsForceAndMoments::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress && PreviewKey(static_cast<QKeyEvent*>(Event))) return true;
  return QDialog::eventFilter(Watched, Event);
}

void TFormPositiveDirectionsForceAndMoments::keyPressEvent(QKeyEvent* Event) {
  if (PreviewKey(Event)) return;
  QDialog::keyPressEvent(Event);
}

void TFormPositiveDirectionsForceAndMoments::SetFrom(const TTimeSeriesChoices& c) {
  if (c.Pos1 != c.Pos2) {
    EditPos1->setText(QString::fromStdString(FloatToStrGeneral(c.Pos1)));
    EditPos2->setText(QString::fromStdString(FloatToStrGeneral(c.Pos2)));
    EditPosResults->setText(QString::fromStdString(FloatToStrGeneral(c.PosResults)));
    // Maps direction -1 to index 0 (Clockwise) and 1 to index 1; Button1Click applies the inverse,
    // 2 * index - 1.
    ComboBoxPosDirMoments->setCurrentIndex((c.MomentPosDirection + 1) / 2);
  }
  // Needed even after the index is set: setText triggers no redraw, and an unchanged index emits
  // no signal.
  DrawTransducerSketch();
}

bool TFormPositiveDirectionsForceAndMoments::Button1Click(TTimeSeriesChoices& c) {
  double p1 = 0.0, p2 = 0.0, pr = 0.0;
  // All three texts are parsed before anything is stored, so a bad third value cannot leave c half
  // changed.
  for (QLineEdit* e : {EditPos1, EditPos2, EditPosResults}) {
    double x = 0.0;
    if (!ToReal(e, x)) {
      ShowWarningMessage("Not a valid floating point");
      e->setFocus();
      return false;
    }
  }
  ToReal(EditPos1, p1);
  ToReal(EditPos2, p2);
  ToReal(EditPosResults, pr);
  if (p1 == p2) {
    UiPrompt().Tell(kGaugesIdentical, TPromptKind::Error);
    return false;
  }
  c.Pos1 = p1;
  c.Pos2 = p2;
  c.PosResults = pr;
  c.MomentPosDirection = 2 * ComboBoxPosDirMoments->currentIndex() - 1;
  accept();
  return true;
}

void TFormPositiveDirectionsForceAndMoments::DrawTransducerSketch() {
  double p1 = 0.0, p2 = 0.0, pr = 0.0;
  // Returns before the clearing below, so a text that does not parse keeps the previous sketch on
  // screen.
  if (!ToReal(EditPos1, p1) || !ToReal(EditPos2, p2) || !ToReal(EditPosResults, pr)) return;
  const double t = 2.0 * ComboBoxPosDirMoments->currentIndex() - 1.0;
  Chart1->clearPlottables();
  Chart1->clearItems();
  AddCurve(Chart1, TransducerOutline(p1, p2), QPen(Qt::black));
  const double d = p1 > p2 ? -1.0 : 1.0;
  for (double y : {p1, p2}) {
    AddCurve(Chart1, MomentArc(0.0, y, d), QPen(Qt::black));
    AddCurve(Chart1, MomentArcHead(0.0, y, d), QPen(Qt::black));
  }
  AddText(Chart1, "M1", 0.0, p1 + 0.015);
  AddText(Chart1, "M2", 0.0, p2 + 0.015);
  // The fixed support beyond gauge 1, on the side away from gauge 2.
  const double s0 = p1 > p2 ? p1 + 0.05 : p1 - 0.05, s1 = p1 > p2 ? p1 + 0.15 : p1 - 0.15;
  AddCurve(Chart1, {{-0.1, s0}, {0.1, s0}, {0.1, s1}, {-0.1, s1}, {-0.1, s0}}, QPen(Qt::gray));
  AddText(Chart1, "Fixed Support for\nTransducer", 0.0, (s0 + s1) / 2.0);
  AddCurve(Chart1, {{-0.05, pr}, {0.05, pr}}, QPen(Qt::red, 2));
  AddText(Chart1, "F", 0.07, pr);
  // The half circle bulges to the right and t mirrors it vertically. Its first point, (-0.015, pr
  // + 0.03 * t), carries the arrow head: t = 1 puts the head at the top, which reads
  // counter-clockwise, and t = -1 at the bottom, clockwise.
  std::vector<QPointF> arc;
  for (int i = -20; i <= 20; ++i) {
    const double th = i * M_PI / 40.0;
    arc.emplace_back(0.03 * std::cos(th) - 0.015, pr - 0.03 * t * std::sin(th));
  }
  AddCurve(Chart1, arc, QPen(Qt::red));
  AddCurve(Chart1,
           {{-0.006, pr + 0.03 * t - 0.009 * t},
            {-0.015, pr + 0.03 * t},
            {-0.006, pr + 0.03 * t + 0.009 * t}},
           QPen(Qt::red));
  AddText(Chart1, "M", -0.015, pr + 0.06 * t);
  const double hi = std::max(p1, p2), lo = std::min(p1, p2);
  const double a = hi > lo ? hi + 0.15 : hi - 0.1;
  const double lower = std::min({a, lo, pr}), upper = std::max({a, lo, pr});
  const double m = 0.1 * (upper - lower);
  Chart1->xAxis->setRange(-0.2, 0.2);
  // With gauges at 0 and -0.15 and the result at -0.5, lower is -0.5, upper 0.15 and m 0.065, so
  // the axis runs from -0.615 to 0.265.
  Chart1->yAxis->setRange(lower - m - 0.05, upper + m + 0.05);
  Chart1->replot();
}
