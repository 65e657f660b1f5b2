// The per-worker progress labels of a processing window: each names the data file its worker
// converts, shortened in the middle when the name is long, with the full path in its tool tip, and
// keeps a width that shows the name (an elided text no longer shrinks its label).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <cstdlib>

#include "processing/forms/form_pressure_to_elevation.h"

namespace {

class TProbe : public TFormConvertPressureToElevation {
 public:
  using TAnalysisWindow::BeginWorkerProgress;
  using TAnalysisWindow::ShowWorkerProgress;
};

TEST(WorkerProgressLabels, NameTheFileAndKeepTheirWidthOverManyUpdates) {
  TProbe w;
  w.resize(1100, 700);
  w.show();
  QApplication::processEvents();
  w.BeginWorkerProgress(2);
  struct Case {
    const char* Path;
    const char* Start;  // what the label must show of the name: its start and its end (a long
    const char* End;    // name loses its middle)
  };
  const Case cases[] = {
      {"/lab/flume/2026/run07.dat", "(run07", "run07.dat)"},
      {"/lab/flume/2026/wave_gauges_irregular_sea_state_long_name_0042.dat", "(wave_", "42.dat)"},
  };
  // Many polls in a row, as a run gives them: the text must not wear down to "File ...".
  for (int pass = 0; pass < 20; ++pass) {
    for (std::size_t k = 0; k < 2; ++k)
      w.ShowWorkerProgress(
          k, QString("File %1: Ch 1/2: Converting Pressure to Surface Elevation").arg(k + 1),
          0.05 * pass, cases[k].Path);
    QApplication::processEvents();
  }
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(cases[k].Path);
    const QLabel* label = w.EachCalcJobLabel[k];
    const QString text = label->text();
    EXPECT_TRUE(text.startsWith(QString("File %1 (").arg(k + 1))) << text.toStdString();
    EXPECT_TRUE(text.contains(cases[k].Start)) << text.toStdString();
    EXPECT_TRUE(text.contains(cases[k].End)) << text.toStdString();
    EXPECT_TRUE(label->toolTip().startsWith(cases[k].Path)) << label->toolTip().toStdString();
    EXPECT_TRUE(label->toolTip().contains("Converting Pressure")) << label->toolTip().toStdString();
    EXPECT_GE(label->width(), label->minimumWidth());
  }
  // Without a file name the job text is shown as given.
  w.ShowWorkerProgress(0, "File 1: Reading Data", 0.5);
  EXPECT_EQ(w.EachCalcJobLabel[0]->text(), "File 1: Reading Data");
  if (const char* dir = std::getenv("MARELOG_GRAB_DIR"))
    w.grab().save(QString(dir) + "/worker-progress-labels.png");
}

}  // namespace
