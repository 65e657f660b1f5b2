// The Data Acquisition window's online spectrum as drawn: the demo board's sine of 2/3 Hz, sampled
// at 100 Hz in blocks of 512 values (bins 0.195 Hz apart, the sine between bins 3 and 4), must
// peak on the chart where its frequency is.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <memory>

#include "acquisition/boards/open_layers_backend.h"
#include "acquisition/boards/simulated_open_layers.h"
#include "acquisition/forms/form_data_acquisition.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

// The frequency range the chart fills for point k of a graph: where its value is drawn.
struct TExtent {
  double From = 0, To = 0;
};

TExtent DrawnExtent(const QCPGraph& g, int k) {
  const auto& d = *g.data();
  const int n = d.size();
  const double x = d.at(k)->key;
  const double before = k > 0 ? d.at(k - 1)->key : x;
  const double after = k + 1 < n ? d.at(k + 1)->key : x;
  switch (g.lineStyle()) {
    case QCPGraph::lsStepLeft:  // the value holds from its point to the next
      return {x, after};
    case QCPGraph::lsStepRight:  // from the point before to its own
      return {before, x};
    case QCPGraph::lsStepCenter:
      return {(before + x) / 2, (x + after) / 2};
    default:  // lines and points: the value stands at its point only
      return {x, x};
  }
}

}  // namespace

TEST(DataAcquisitionOnlineSpectrum, APeakIsDrawnOverItsFrequency) {
  marelog::testing::TempDir dir;
  TRecordingPrompt prompt;
  TSimulatedOpenLayers noBoards{""};
  SetDefaultOpenLayersBackend(&noBoards);
  const QString ini = QString::fromStdString((dir / "Marelog3.ini").string());
  DataFileHost().OpenSettings = [ini] {
    return std::make_unique<QSettings>(ini, QSettings::IniFormat);
  };
  struct TRestore {
    ~TRestore() {
      SetDefaultOpenLayersBackend(nullptr);
      DataFileHost() = TDataFileHost();
    }
  } restore;
  auto form = std::make_unique<TFormDataAcquisition>();
  form->ForcedSoftwareTrigger = "Manual";
  form->resize(1200, 800);
  form->show();

  constexpr double kSampleFreq = 100.0, kSine = 2.0 / 3.0;
  constexpr int kBlock = 512;
  TAcquisitionOptions& o = form->Setup.Options;
  o.EnableFileStoring = false;
  o.EnablegraphicalSpectraOutput = true;
  o.SpectraMaximumUpdateFreq = kSampleFreq;
  o.SpectraDataNoInFFTBlockAutomatic = false;
  o.SpectraDataNoInFFTBlock = kBlock;
  o.SpectraOverlap = 0.2;
  o.SpectraTaperWidth = 0.2;
  form->Setup.Channels[0].InterfacePoint = 1;  // the demo board's sine of 2/3 Hz
  form->EditSampleFreq->setText("100");
  form->EditSampleDuration->setText("20");
  form->EditNumberOfChannels->setText("1");
  form->ButtonStartSample->click();
  ASSERT_TRUE(form->TestRunning()) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
  QCoreApplication::processEvents();
  // Three blocks: 512 values, then 410 new ones each.
  while (form->Display().NumOfSubSeries() < 3) {
    form->SampleScans(50);
    form->TimerUpdateGraphicsTimer();
  }
  ASSERT_FALSE(form->ChartSpektra->isHidden());
  const QCPGraph* g = form->ChartSpektra->Series(0)->Graph();
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(g->data()->size(), kBlock / 2);
  // The largest value above 0 Hz (bin 0 holds the sine's mean).
  int peak = -1;
  for (int k = 0; k < g->data()->size(); ++k) {
    if (g->data()->at(k)->key <= 0) continue;
    if (peak < 0 || g->data()->at(k)->value > g->data()->at(peak)->value) peak = k;
  }
  ASSERT_GE(peak, 0);
  const TExtent e = DrawnExtent(*g, peak);
  EXPECT_LE(e.From, kSine) << "peak drawn from " << e.From << " to " << e.To << " Hz";
  EXPECT_GE(e.To, kSine) << "peak drawn from " << e.From << " to " << e.To << " Hz";
  // One bin wide: the stair is the bin, not a wider band that happens to hold the frequency.
  EXPECT_NEAR(e.To - e.From, kSampleFreq / kBlock, 1e-9);
  form.reset();
}
