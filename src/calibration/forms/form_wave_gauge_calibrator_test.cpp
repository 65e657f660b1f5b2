// The Wave Gauge Calibration window reaches the boards only through the board service: what a
// service lists and measures is what the window shows and stores, and a window without one (or
// without the National Instruments driver) finds no boards.
#include "calibration/forms/form_wave_gauge_calibrator.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <chrono>
#include <thread>

#include "testing/test_support.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"

namespace {

// Channel number n reads 0.25 n + Offset volts at every scan.
class TLinearSampler : public TPositionSampler {
 public:
  // The offset is copied, so a later change of TFakeBoards::offset reaches only samplers made
  // after it.
  TLinearSampler(TDynamicVectorInteger Channels, double Offset)
      : channels_(std::move(Channels)), offset_(Offset) {}
  void Start() override {}
  void ReadScan(double* Values) override {
    // Channels hold the numbers as typed, not zero-based indices: channels 1 and 2 with offset 0.2
    // read 0.45 and 0.7.
    for (std::size_t k = 0; k < channels_.size(); ++k) Values[k] = 0.25 * channels_[k] + offset_;
  }
  std::string Release() override { return {}; }

 private:
  TDynamicVectorInteger channels_;
  double offset_;
};

// The lambdas of Service() capture the address of this object, so it has to outlive the installed
// service and each window that uses it. The tests declare it before both.
struct TFakeBoards {
  int loads = 0, unloads = 0;
  bool differential = false;
  std::int32_t boardChannels = 0;
  double offset = 0.0;
  TGaugeBoardService Service() {
    TGaugeBoardService s;
    s.LoadDrivers = [this] { ++loads; };
    s.UnloadDrivers = [this] { ++unloads; };
    s.DetectBoards = [](std::int32_t Source) {
      TGaugeBoardList l;
      if (Source == kManufacturerDT) l.Names = {"Fake-1", "Fake-2"};
      if (Source == kManufacturerNI) l.DriverMissing = true;
      return l;
    };
    s.BoardInputs = [](std::int32_t, const std::string& Board) {
      TGaugeBoardInputs in;
      in.InputTypes = {0, 2};
      // The counts are looked up by input type, and only types 0 and 2 are offered: Fake-2 has 8
      // channels for type 0 and 2 for type 2, so the differential choice must reach the sampler as
      // 2.
      in.NoInputChannels = {Board == "Fake-2" ? 8 : 4, 0, 2, 0};
      return in;
    };
    s.MakeDTSampler = [this](const std::string&, bool Differential,
                             const TDynamicVectorInteger& Channels, std::int32_t BoardChannels) {
      differential = Differential;
      boardChannels = BoardChannels;
      return std::make_unique<TLinearSampler>(Channels, offset);
    };
    return s;
  }
};

// Swaps the global hook for its own lifetime: the earlier service is copied before the constructor
// body overwrites it, and the destructor puts it back. A window has to be created after this
// object, since it loads the drivers while it is being constructed.
struct TServiceInstalled {
  explicit TServiceInstalled(TGaugeBoardService S) : previous(GaugeBoardServiceHook()) {
    GaugeBoardServiceHook() = std::move(S);
  }
  ~TServiceInstalled() { GaugeBoardServiceHook() = previous; }
  TGaugeBoardService previous;
};

// setText does not emit editingFinished, so the signal is sent by hand, as if the user had left
// the edit.
void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->editingFinished();
}

// Waits for every sample with a generous deadline, then lets the display tick end it.
::testing::AssertionResult MeasureToTheEnd(TFormWaveGaugeCalibrator& w) {
  ::testing::AssertionResult sampled = marelog::testing::WaitUntil(
      [&] {
        // A failed or already ended measurement stops the wait too, rather than running into the
        // deadline. Measuring() is tested first because Model.Measurement is null once the
        // measurement is over.
        return !w.Measuring() || w.Model.Measurement->SampleNo() >= kPositionSamples ||
               w.Model.Measurement->Failed();
      },
      "every sample of the measurement");
  if (!sampled) return sampled;
  // Calling the tick directly ends the measurement here, without depending on when the display
  // timer fires.
  w.TimerGraphicsTimer();
  if (w.Measuring()) return ::testing::AssertionFailure() << "the display tick did not end it";
  return sampled;
}

TEST(WaveGaugeCalibratorBoards, TheServiceListsTheBoardsAndMeasuresThePositions) {
  TRecordingPrompt prompt;
  TFakeBoards fake;
  {
    TServiceInstalled installed(fake.Service());
    TFormWaveGaugeCalibrator w;
    EXPECT_EQ(fake.loads, 1);
    auto* source = w.findChild<QComboBox*>("ComboBoxSource");
    auto* board = w.findChild<QComboBox*>("ComboBoxBoard");
    auto* type = w.findChild<QComboBox*>("ComboBoxDTInputType");
    ASSERT_TRUE(source && board && type);
    source->setCurrentIndex(kManufacturerDT);
    w.ComboBoxSourceChange();
    ASSERT_EQ(board->count(), 2);
    EXPECT_EQ(board->itemText(1), "Fake-2");
    ASSERT_EQ(type->count(), 2);
    EXPECT_EQ(type->itemText(0), "Referenced Single-Ended");
    EXPECT_EQ(type->itemText(1), "Differential");
    board->setCurrentIndex(1);
    w.ComboBoxBoardChange();
    type->setCurrentIndex(1);

    Type(w.findChild<QLineEdit*>("EditGaugeChannelNo"), "1;2");
    Type(w.findChild<QLineEdit*>("EditPosition1"), "0");
    Type(w.findChild<QLineEdit*>("EditPosition2"), "0.1");
    fake.offset = 0.0;
    QTest::mouseClick(w.findChild<QPushButton*>("ButtonMeasurePos1"), Qt::LeftButton);
    ASSERT_TRUE(w.Measuring()) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    EXPECT_TRUE(fake.differential);
    EXPECT_EQ(fake.boardChannels, 2) << "the differential channels of the board";
    ASSERT_TRUE(MeasureToTheEnd(w));
    ASSERT_EQ(w.Model.MeanPos[0].size(), 2u);
    EXPECT_DOUBLE_EQ(w.Model.MeanPos[0][0], 0.25);
    EXPECT_DOUBLE_EQ(w.Model.MeanPos[0][1], 0.5);
    EXPECT_DOUBLE_EQ(w.Model.VarPos[0][1], 0.0);

    // The second position reads 0.2 V more: every gauge moves 0.1 m per 0.2 V.
    fake.offset = 0.2;
    QTest::mouseClick(w.findChild<QPushButton*>("ButtonMeasurePos2"), Qt::LeftButton);
    ASSERT_TRUE(w.Measuring());
    ASSERT_TRUE(MeasureToTheEnd(w));
    // Channel 1 reads 0.25 + 0.2 = 0.45 V. The mean over the scans may carry a rounding error,
    // hence the tolerance.
    EXPECT_NEAR(w.Model.MeanPos[1][0], 0.45, 1e-12);
    // The list has one row per channel, not per position: channels 1 and 2 give two rows.
    ASSERT_EQ(w.ListViewCalib->topLevelItemCount(), 2);
    EXPECT_EQ(w.ListViewCalib->topLevelItem(0)->text(0), "Fake-2");
    EXPECT_TRUE(prompt.Messages.empty()) << prompt.Messages.front();
  }
  // Checked outside the block, because the drivers are released when the window is destroyed.
  EXPECT_EQ(fake.unloads, 1) << "the drivers are released with the window";
}

TEST(WaveGaugeCalibratorBoards, NoServiceOrNoDriverFindsNoBoards) {
  TRecordingPrompt prompt;
  {
    TServiceInstalled none{TGaugeBoardService{}};
    TFormWaveGaugeCalibrator w;
    w.ComboBoxSource->setCurrentIndex(kManufacturerDT);
    w.ComboBoxSourceChange();
    EXPECT_EQ(w.ComboBoxBoard->currentText(), "No Boards Found");
    EXPECT_FALSE(w.ComboBoxBoard->isEnabled());
    ASSERT_FALSE(prompt.Messages.empty());
    // rfind with position 0 tests for a prefix, so the rest of the message is left open.
    EXPECT_EQ(prompt.Messages.back().rfind("No Data Translation boards found.", 0), 0u);
  }
  {
    TFakeBoards fake;
    TServiceInstalled installed(fake.Service());
    TFormWaveGaugeCalibrator w;
    // Both blocks share the prompt. Emptying it here drops the first window's messages and
    // whatever the constructor showed, so the count below covers just the change of source.
    prompt.Messages.clear();
    w.ComboBoxSource->setCurrentIndex(kManufacturerNI);
    w.ComboBoxSourceChange();
    EXPECT_EQ(w.ComboBoxBoard->currentText(), "No Boards Found");
    ASSERT_EQ(prompt.Messages.size(), 1u);
    EXPECT_EQ(prompt.Messages[0].rfind("National instruments driver not installed.", 0), 0u);
  }
}

}  // namespace
