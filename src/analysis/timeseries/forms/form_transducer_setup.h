#pragma once
// TFormPositiveDirectionsForceAndMoments: the transducer set-up of forces and moments from two
// moment measurements - the coordinates of the two moment gauges and of the result point (model
// scale) and the positive direction of moments, with a sketch of the structure.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointF>
#include <QPushButton>
#include <vector>

#include "analysis/timeseries/timeseries_run_model.h"

class QCustomPlot;

inline constexpr const char* kGaugesIdentical = "Coordinate of Gauge 1 and 2 cannot be identical";

// The outline of the structure with a waist at each gauge (21 points, closed).
std::vector<QPointF> TransducerOutline(double Pos1, double Pos2);
// The moment arc at a gauge (41 points) and its arrow head (3 points); D is -1 when gauge 1 lies
// above gauge 2, else +1.
std::vector<QPointF> MomentArc(double X, double Y, double D);
std::vector<QPointF> MomentArcHead(double X, double Y, double D);

class TFormPositiveDirectionsForceAndMoments : public QDialog {
  Q_OBJECT
 public:
  explicit TFormPositiveDirectionsForceAndMoments(QWidget* parent = nullptr);
  ~TFormPositiveDirectionsForceAndMoments() override;

  QLineEdit *EditPos1, *EditPos2, *EditPosResults;
  QComboBox* ComboBoxPosDirMoments;
  QPushButton *Button1, *Button2;
  QCustomPlot* Chart1;

  // Fills the controls from the set-up when one was given (Pos1 differs from Pos2).
  void SetFrom(const TTimeSeriesChoices& Choices);
  // OK: stores the set-up and closes; false (nothing stored) when the coordinates are refused.
  bool Button1Click(TTimeSeriesChoices& Choices);
  void DrawTransducerSketch();
  // The exit check of a coordinate edit: a number ("," is taken as "."), written back as read;
  // false after the message, with the focus back in the edit.
  bool EditPosExit(QLineEdit* Edit);

 protected:
  // The dialog previews the keys of its controls: Enter moves to the next control (it does not
  // press OK), Escape closes without storing.
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  bool PreviewKey(QKeyEvent* Event);
};
