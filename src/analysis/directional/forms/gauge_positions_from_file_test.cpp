// The gauge positions a KVX data set carries: taken into the 3D window with the set, they fill the
// Add Gauge dialog's position and calibration when the user types a channel.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <memory>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "analysis/directional/forms/gauge_dialog.h"
#include "analysis/directional/forms/gauge_setup_window.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/kvx_channel_files.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::TempDir;

ChannelRecord KvxChannel(std::int32_t No, double X, double Y, const std::string& Calib) {
  ChannelRecord c;
  c.ChannelNo = No;
  c.ChannelName = "Gauge " + std::to_string(No);
  c.RangeVolt = 10.0;
  c.CalibFunction = Calib;
  c.XCoord = X;
  c.YCoord = Y;
  return c;
}

// One gauge as the set's header gives it, and the type the user picks for it.
struct TGaugeOfSet {
  int Channel;
  int Type;  // 0 eta, 1 pd
  const char* X;
  const char* Y;
  const char* Calib;
};

// Opens DataFile in a 3D window, adds one gauge per entry of Gauges through Gauge Array Setup by
// typing its channel and type only (and z+h for a pressure), checks what the dialog filled in
// and what the window keeps after OK.
void AddGaugesByChannel(const std::string& DataFile, const std::vector<TGaugeOfSet>& Gauges) {
  TRecordingPrompt prompt;
  auto w = std::make_unique<TFormWaveAnalysis3D>();
  w->TakeQueuedDataFiles({DataFile});
  ASSERT_EQ(w->Inputs.NoDataFiles, 1);
  ASSERT_TRUE(prompt.Messages.empty()) << prompt.Messages.front();
  std::size_t added = 0;
  w->ExecDialog = [&](QDialog* d) {
    if (auto* setup = qobject_cast<TFormWaveGaugeSetUp*>(d)) {
      for (std::size_t k = 0; k < Gauges.size(); ++k) setup->ButtonAddGauge->click();
      setup->ButtonOk->click();
      return;
    }
    auto* g = qobject_cast<TFormWaveGaugeSetupAddGauge*>(d);
    ASSERT_NE(g, nullptr);
    ASSERT_LT(added, Gauges.size());
    const TGaugeOfSet& c = Gauges[added];
    SCOPED_TRACE(c.Channel);
    g->show();
    g->ComboBoxGaugeType->setCurrentIndex(c.Type);
    g->EditChannelNo->setFocus();
    QTest::keyClicks(g->EditChannelNo, QString::number(c.Channel));
    QTest::keyClick(g->EditChannelNo, Qt::Key_Return);  // leaves the edit
    EXPECT_EQ(g->EditXCoord->text().toStdString(), c.X);
    EXPECT_EQ(g->EditYCoord->text().toStdString(), c.Y);
    EXPECT_EQ(g->EditCalibCoef->text().toStdString(), c.Calib);
    if (c.Type > 0) g->EditZCoord->setText("0.4");
    ++added;
    g->ButtonAddGauge->click();
  };
  w->ButtonWaveGaugeSetupClick();
  EXPECT_EQ(added, Gauges.size());
  EXPECT_TRUE(prompt.Messages.empty()) << prompt.Messages.front();
  ASSERT_EQ(w->Inputs.WaveGaugeSetup.size(), 1u);
  const WaveGaugeRecordArray& kept = w->Inputs.WaveGaugeSetup[0];
  ASSERT_EQ(kept.size(), Gauges.size());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    EXPECT_EQ(kept[k].ChannelNo, Gauges[k].Channel);
    EXPECT_EQ(FloatToStrGeneral(kept[k].XCoord), Gauges[k].X);
    EXPECT_EQ(FloatToStrGeneral(kept[k].YCoord), Gauges[k].Y);
    EXPECT_EQ(kept[k].CalibFunction, Gauges[k].Calib);
    EXPECT_EQ(kept[k].ZCoord, Gauges[k].Type > 0 ? 0.4 : 0.0);
  }
}

class GaugePositionsFromFile : public ::testing::Test {
 protected:
  TempDir Dir;
  void SetUp() override {
    const QString settings = QString::fromStdString((Dir / "Marelog3.conf").string());
    DataFileHost().OpenSettings = [settings] {
      return std::make_unique<QSettings>(settings, QSettings::IniFormat);
    };
  }
  void TearDown() override { DataFileHost() = TDataFileHost(); }
};

// A set this program wrote, three gauges of a small array with their positions.
TEST_F(GaugePositionsFromFile, AKvxSetOfThisProgram) {
  const ChannelArray channels = {KvxChannel(1, 1.5, -2.25, "0.05*X"),
                                 KvxChannel(2, 3.125, 0.5, "0.04*X+0.001"),
                                 KvxChannel(3, -0.75, 4, "0.05*X")};
  TDynamicMatrix rows(3, TDynamicVector(256));
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t i = 0; i < rows[r].size(); ++i)
      rows[r][i] = 0.1 * static_cast<double>((i * (r + 3)) % 17) - 0.8;
  const std::string kvx = (Dir / "array.kvx").string();
  bool clipped = false;
  std::atomic<double> progress{0.0};
  WriteKVXDataFile(kvx, "recorded", 20.0, {}, channels, rows, clipped, progress);
  ASSERT_FALSE(clipped);
  AddGaugesByChannel(kvx, {{1, 0, "1.5", "-2.25", "0.05*X"},
                           {2, 1, "3.125", "0.5", "0.04*X+0.001"},
                           {3, 0, "-0.75", "4", "0.05*X"}});
}

// A set of the other acquisition system (German keywords): a bare factor is a factor of X.
TEST_F(GaugePositionsFromFile, ADtxSetOfTheOtherSystem) {
  for (const char* name : {"messung.dtx", "messung.d01", "messung.d02"})
    std::filesystem::copy_file(marelog::testing::TestDataDir() / "kvx" / name, Dir / name);
  AddGaugesByChannel((Dir / "messung.dtx").string(),
                     {{1, 0, "1.5", "-0.25", "0.02*X"}, {2, 1, "3", "0", "2*X+1"}});
}

}  // namespace
