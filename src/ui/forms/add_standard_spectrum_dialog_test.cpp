/*
 * Exercises the dialog headless: a test sets texts in the edits, calls the click handlers
 * directly, then reads the stored parameters, the recorded messages and the series of a real
 * chart. The fixture joins the three parts, with the chart's owner plugged into the dialog, so an
 * Add can be followed from typed text to drawn density. Set, Add and Clear work on the same
 * parameter copy, so later steps of a test depend on the entries left by earlier ones. The last
 * test calls the entry functions without a dialog.
 */
#include "ui/forms/add_standard_spectrum_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cstdio>

#include "numeric/standard_spectra.h"
#include "testing/test_support.h"
#include "types/main_settings.h"
#include "ui/charts/chart.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

// An owner as the windows have it: a chart with the charted spectrum (series 0), the target
// series and a text box.
class TTestOwner : public TChartTargetSpectrumOwner {
 public:
  TMarelogChart Chart;
  TChartSeries* Spectrum;
  TChartSeries* Target;
  QCPItemText* Box;
  // Counts layout passes, so a test can tell that each Add redraws the chart once.
  int Resized = 0;
  TTestOwner() {
    Spectrum = Chart.AddSeries(TSeriesKind::Line, "Incident");
    // The peak of 2e-4 is what the density axis falls back to after Clear: 1.1 * 2e-4.
    Spectrum->SetData(TDynamicVector{0.0, 0.5, 1.0}, TDynamicVector{0.0, 2e-4, 0.0});
    Target = Chart.AddSeries(TSeriesKind::Line, "Target");
    Box = AddTargetSpectrumTextBox(&Chart, 5);
    // The upper end of this axis is where the target grid stops, so grid point k lies at k * 2 /
    // 4096 Hz.
    Chart.BottomAxis()->setRange(0.0, 2.0);
    // Starts far below the peak of the targets used here, so that drawing one has to raise the
    // axis.
    Chart.LeftAxis()->setRange(0.0, 1e-6);
  }

 protected:
  // The accessor is const but hands out a chart to be changed; as Chart is held by value, the
  // const has to be cast away.
  TMarelogChart* TargetChart() const override { return const_cast<TMarelogChart*>(&Chart); }
  TChartSeries* TargetSeries() override { return Target; }
  const TChartSeries* ChartedSpectrumSeries() const override { return Spectrum; }
  QCPItemText* TargetTextBox() override { return Box; }
  void TargetChartResize() override {
    ++Resized;
    TChartTargetSpectrumOwner::TargetChartResize();
  }
};

class AddStandardSpectrumTest : public ::testing::Test {
 protected:
  TRecordingPrompt Prompt;
  TTestOwner Owner;
  // Declared after Owner, so it is destroyed first and its FormToAddSpectrum pointer does not
  // outlive the chart.
  TFormAddStandardSpectrum Dialog{nullptr};
  void SetUp() override {
    // The expected wind speed, height and period figures depend on gravity, so it is set before
    // each test rather than left to an earlier one.
    SetGravityAcc(9.816);
    Dialog.FormToAddSpectrum = &Owner;
  }
  void Choose(int type) {
    Dialog.ComboBoxSpecType->setCurrentIndex(type);
    // Called explicitly because Qt reports no index change when the type was already selected.
    Dialog.ComboBoxSpecTypeChange();
  }
  // Types into an edit and leaves it: its exit check runs.
  void Type(QLineEdit* e, const char* text) {
    e->setText(text);
    // setText does not emit editingFinished, so without this line the exit check would not run.
    emit e->editingFinished();
  }
  // Row 0 belongs to channel 0, the dialog's default. The at() throws when no row exists yet, so
  // call this only after an Add, Set or Clear has made one.
  const TSpecParametersArray& Row() const {
    return Dialog.UserTestPar.ChannelSpecParOverride.at(0);
  }
};

TEST_F(AddStandardSpectrumTest, PiersonMoskowitzFieldsFollowEachOther) {
  Choose(0);
  Type(Dialog.EditU, "20");
  EXPECT_EQ(Dialog.EditHm0->text(), "8.527");
  EXPECT_EQ(Dialog.EditTp->text(), "14.595");
  // From Hm0 and from Tp the wind speed comes back (type 1 couples as well).
  Choose(1);
  Type(Dialog.EditHm0, "8.527");
  EXPECT_EQ(Dialog.EditU->text(), "20.000");
  Type(Dialog.EditTp, "14.595");
  EXPECT_EQ(Dialog.EditU->text(), "20.000");
  EXPECT_EQ(Dialog.EditHm0->text(), "8.527");
  // Other types do not couple; a refused entry does not either.
  Choose(3);
  Type(Dialog.EditHm0, "1");
  EXPECT_EQ(Dialog.EditU->text(), "20.000");
  Choose(0);
  Type(Dialog.EditU, "-3");
  // Hm0 still holds the text typed under type 3: the refused wind speed did not overwrite it.
  EXPECT_EQ(Dialog.EditHm0->text(), "1");
  ASSERT_FALSE(Prompt.Messages.empty());
  EXPECT_FALSE(Dialog.InternalUpdate);
}

TEST_F(AddStandardSpectrumTest, TypedValuesAreStoredAtTheFileScaleAndShownAgain) {
  TDataFileTestParameters p;
  // Starts as true so that the false below must come from the call.
  bool allSet = true;
  Dialog.SetAddSpectrumParameters(25.0, p, 0, 0, allSet);
  EXPECT_FALSE(allSet);  // the file has no target
  Choose(3);
  Type(Dialog.EditHm0, "5");
  Type(Dialog.EditTp, "10");
  ASSERT_TRUE(Dialog.BAddStandardSpectrumClick());
  ASSERT_EQ(Row().size(), 1u);
  EXPECT_EQ(Row()[0].Spectrum, 3);
  // Lengths are divided by the scale: 5 / 25 = 0.2.
  EXPECT_DOUBLE_EQ(Row()[0].WaveHeight, 0.2);
  // Times are divided by the root of the scale: 10 / sqrt(25) = 2.
  EXPECT_DOUBLE_EQ(Row()[0].WavePeriod, 2.0);
  // Gamma was not typed; 3.3 is what the edit already held, and it is stored unscaled.
  EXPECT_DOUBLE_EQ(Row()[0].Gamma, 3.3);
  TFormAddStandardSpectrum again(nullptr);
  allSet = true;
  again.SetAddSpectrumParameters(25.0, Dialog.UserTestPar, 0, 0, allSet);
  EXPECT_TRUE(allSet);
  EXPECT_EQ(again.ComboBoxSpecType->currentIndex(), 3);
  EXPECT_EQ(again.EditHm0->text(), "5");
  EXPECT_EQ(again.EditTp->text(), "10");
  EXPECT_EQ(again.EditPeakEnhancement->text(), "3.3");
  EXPECT_FALSE(again.EditHm0->isHidden());
  EXPECT_TRUE(again.EditU->isHidden());
}

TEST_F(AddStandardSpectrumTest, ChecksWhileReadingRefuseOrAccept) {
  struct TCase {
    int type;
    const char* hm0;
    const char* tp;
    // A pointer to member, because each case builds its own dialog; null when the case fills no
    // third field.
    QLineEdit* TFormAddStandardSpectrum::*extra;
    const char* extraText;
    const char* message;  // empty: accepted
  } cases[] = {
      {12, "0.4", "8", nullptr, "", kSpecTorsethaugenTooLow},
      {12, "0.5", "8", nullptr, "", ""},
      {10, "1", "2", &TFormAddStandardSpectrum::EditSwellSigma, "0.25", ""},
      {10, "1", "2", &TFormAddStandardSpectrum::EditSwellSigma, "0.26", kSpecSigmaTooHigh},
      {11, "1", "2", &TFormAddStandardSpectrum::EditTopHatBandwidth, "1.0", ""},
      {11, "1", "2", &TFormAddStandardSpectrum::EditTopHatBandwidth, "1.01", kSpecBandwidthTooHigh},
      {1, "", "2", nullptr, "", kSpecInputsNotValid},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.extraText);
    // A fresh dialog has no rows, so a refused Add must leave the list empty. It also has no
    // owner, so Add has to work without a chart.
    TFormAddStandardSpectrum d(nullptr);
    Prompt.Messages.clear();
    d.ComboBoxSpecType->setCurrentIndex(c.type);
    d.ComboBoxSpecTypeChange();
    // Plain setText skips the exit checks, so a refusal here comes from Add itself.
    d.EditHm0->setText(c.hm0);
    d.EditTp->setText(c.tp);
    if (c.extra) (d.*c.extra)->setText(c.extraText);
    const bool added = d.BAddStandardSpectrumClick();
    EXPECT_EQ(added, c.message[0] == '\0');
    if (added) {
      EXPECT_TRUE(Prompt.Messages.empty());
      ASSERT_EQ(d.UserTestPar.ChannelSpecParOverride.size(), 1u);
      EXPECT_EQ(d.UserTestPar.ChannelSpecParOverride[0].size(), 1u);
    } else {
      ASSERT_EQ(Prompt.Messages.size(), 1u);
      EXPECT_EQ(Prompt.Messages[0], c.message);
      EXPECT_EQ(Prompt.Kinds[0], TPromptKind::Information);
      EXPECT_TRUE(d.UserTestPar.ChannelSpecParOverride.empty());
    }
  }
  // Jonswap from wind needs wind speed, fetch and gamma only.
  TFormAddStandardSpectrum d(nullptr);
  d.ComboBoxSpecType->setCurrentIndex(2);
  d.ComboBoxSpecTypeChange();
  d.EditU->setText("15");
  d.EditFetch->setText("100");
  EXPECT_TRUE(d.BAddStandardSpectrumClick());
  EXPECT_TRUE(d.EditHm0->isHidden());
  // For this type the fetch is kept in WavePeriod, here unchanged at scale 1.
  EXPECT_DOUBLE_EQ(d.UserTestPar.ChannelSpecParOverride[0][0].WavePeriod, 100.0);
}

TEST_F(AddStandardSpectrumTest, AddTwiceDrawsTheSumAndHidesTheTextBox) {
  Choose(3);
  Type(Dialog.EditHm0, "0.1");
  Type(Dialog.EditTp, "1.5");
  ASSERT_TRUE(Dialog.BAddStandardSpectrumClick());
  EXPECT_TRUE(Owner.Box->visible());
  EXPECT_TRUE(Owner.Box->text().startsWith("Target Spectrum:\nJS"));
  EXPECT_TRUE(Owner.Target->Active());
  // 4096 steps from 0 to 2 Hz, both ends included.
  ASSERT_EQ(Owner.Target->Count(), 4097u);
  // The density axis was raised to the target's peak.
  EXPECT_DOUBLE_EQ(Owner.Chart.LeftAxis()->range().upper, 1.1 * Owner.Target->MaxYValue());

  Type(Dialog.EditHm0, "0.05");
  Type(Dialog.EditTp, "0.8");
  ASSERT_TRUE(Dialog.BAddStandardSpectrumClick());
  EXPECT_EQ(Row().size(), 2u);
  // With two entries the description is empty, which hides the box.
  EXPECT_FALSE(Owner.Box->visible());
  const std::size_t k = 1000;  // 1000 * 2 Hz / 4096
  const double f = Owner.Target->XValues()[k];
  EXPECT_DOUBLE_EQ(f, 1000.0 * 2.0 / 4096.0);
  EXPECT_NEAR(Owner.Target->YValues()[k],
              JonswapSpectrum(0.1, 1.5, 3.3, f) + JonswapSpectrum(0.05, 0.8, 3.3, f), 1e-15);
  EXPECT_EQ(Owner.Resized, 2);

  // Clear: one cleared entry, nothing drawn, the axis follows the charted spectrum.
  Dialog.BClearStandardSpectraClick();
  ASSERT_EQ(Row().size(), 1u);
  // -1 marks a cleared entry; the row stays instead of being removed.
  EXPECT_EQ(Row()[0].Spectrum, -1);
  EXPECT_EQ(Owner.Target->Count(), 0u);
  EXPECT_FALSE(Owner.Target->Active());
  EXPECT_FALSE(Owner.Box->visible());
  EXPECT_DOUBLE_EQ(Owner.Chart.LeftAxis()->range().upper, 1.1 * 2e-4);
  // Add after Clear reuses the cleared entry; Set on a combined sea state leaves one entry.
  ASSERT_TRUE(Dialog.BAddStandardSpectrumClick());
  EXPECT_EQ(Row().size(), 1u);
  EXPECT_EQ(Row()[0].Spectrum, 3);
  ASSERT_TRUE(Dialog.BAddStandardSpectrumClick());
  EXPECT_EQ(Row().size(), 2u);
  Dialog.BSetStandardSpectrumClick();
  EXPECT_EQ(Row().size(), 1u);
  EXPECT_TRUE(Owner.Box->visible());
  // A Set whose Add is refused leaves the row cleared.
  Dialog.EditHm0->clear();
  // Set clears the row before it adds, so the empty Hm0 stops only the second half.
  Dialog.BSetStandardSpectrumClick();
  ASSERT_EQ(Row().size(), 1u);
  EXPECT_EQ(Row()[0].Spectrum, -1);
  EXPECT_FALSE(Owner.Target->Active());
}

TEST_F(AddStandardSpectrumTest, UserDefinedSpectrumScalesTheFileDensities) {
  marelog::testing::TempDir dir;
  const std::string file = (dir / "spec.txt").string();
  // Binary mode keeps the \r\n endings as written on every platform, so the reader is tested with
  // them.
  std::FILE* out = std::fopen(file.c_str(), "wb");
  std::fprintf(out, "0.0 0.0\r\n0.5 0.01\r\n1.0 0.03\r\n1.5 0.0\r\n");
  std::fclose(out);
  Choose(15);
  EXPECT_FALSE(Dialog.EditFileName->isHidden());
  EXPECT_TRUE(Dialog.EditHm0->isHidden());
  Dialog.EditFileName->setText(QString::fromStdString((dir / "missing.txt").string()));
  EXPECT_FALSE(Dialog.BAddStandardSpectrumClick());
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  EXPECT_EQ(Prompt.Messages[0], kSpecFileDoesNotExist);
  // Browse puts the chosen file into the edit.
  Dialog.ChooseSpectrumFile = [&](const std::string&) { return file; };
  Dialog.ButtonBrowseFilesClick();
  EXPECT_EQ(Dialog.EditFileName->text().toStdString(), file);
  Type(Dialog.EditScalingUserDefSpec, "2");
  ASSERT_TRUE(Dialog.BAddStandardSpectrumClick());
  // 1 Hz is point 2048 of the 0 .. 2 Hz grid.
  EXPECT_DOUBLE_EQ(Owner.Target->XValues()[2048], 1.0);
  // The scaling factor applies to wave height, so densities grow with its square: 2 * 2 * 0.03 =
  // 0.12.
  EXPECT_NEAR(Owner.Target->YValues()[2048], 4.0 * 0.03, 1e-12);
}

TEST_F(AddStandardSpectrumTest, ExitChecksRefuseBadTextsAndClosingTellsWhetherAnythingChanged) {
  Choose(9);
  Type(Dialog.EditN, "0.5");
  ASSERT_EQ(Prompt.Messages.size(), 1u);
  Type(Dialog.EditN, "1");
  // The count stays at 1, so an N of exactly 1 is accepted.
  EXPECT_EQ(Prompt.Messages.size(), 1u);
  Type(Dialog.EditTp, "abc");
  ASSERT_EQ(Prompt.Messages.size(), 2u);
  EXPECT_NE(Prompt.Messages[1].find("Not a valid floating point"), std::string::npos);
  EXPECT_EQ(Prompt.Kinds[1], TPromptKind::Warning);

  // Only closed: rejected. After a Clear (or Set, Add): accepted.
  Dialog.BCancelClick();
  EXPECT_EQ(Dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(Dialog.TargetChanged());
  Dialog.BClearStandardSpectraClick();
  Dialog.BCancelClick();
  EXPECT_EQ(Dialog.result(), QDialog::Accepted);
  EXPECT_EQ(Dialog.windowTitle(), "Add Standard Spectrum");
  // Types run from 0 to 15.
  EXPECT_EQ(Dialog.ComboBoxSpecType->count(), 16);
}

TEST(StandardSpectrumEntry, PrefillAllSetAndTheWindowCommands) {
  struct TCase {
    std::int32_t type;
    double height, period, gamma;
    bool allSet;
  } cases[] = {{3, 0.1, 1.5, 3.3, true},   {3, 0.1, 1.5, 0.0, false},  {14, 0.1, 0.0, 0.0, true},
               {1, 0.1, 0.0, 0.0, false},  {0, 20.0, 0.0, 0.0, false}, {9, 0.1, 1.5, 3.3, false},
               {15, 0.0, 0.0, 1.0, false}, {16, 0.1, 1.5, 3.3, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.type);
    TDataFileTestParameters p;
    p.TestSpecPar.Spectrum = c.type;
    p.TestSpecPar.WaveHeight = c.height;
    p.TestSpecPar.WavePeriod = c.period;
    p.TestSpecPar.Gamma = c.gamma;
    EXPECT_EQ(SpecPrefill(1.0, p, 0, 0).AllSet, c.allSet);
  }
  // Sigma and bandwidth are frequencies: at scale 4 they are shown halved; the reference depth
  // replaces the header's.
  TDataFileTestParameters p;
  p.TestSpecPar.Spectrum = 10;
  // Type 10 keeps its sigma in Gamma: 0.2 / sqrt(4) gives the 0.1 shown, and the gamma text stays
  // empty.
  p.TestSpecPar.Gamma = 0.2;
  p.TestSpecPar.WaterDepth = 0.5;
  p.WaterDepthRef = 0.6;
  const TSpecPrefill f = SpecPrefill(4.0, p, 0, 0);
  EXPECT_EQ(f.Sigma, "0.1");
  EXPECT_EQ(f.Gamma, "");
  // 0.6 * 4 = 2.4; the header's depth would have given 2.
  EXPECT_EQ(f.Depth, "2.4");

  // Remove keeps one entry of a combined sea state, with its other values; Reset empties.
  p.ChannelSpecParOverride = {{p.TestSpecPar, p.TestSpecPar, p.TestSpecPar}, {p.TestSpecPar}};
  // The second channel's row goes as well, leaving one row with one entry.
  RemoveTargetSpectrum(p);
  ASSERT_EQ(p.ChannelSpecParOverride.size(), 1u);
  ASSERT_EQ(p.ChannelSpecParOverride[0].size(), 1u);
  EXPECT_EQ(p.ChannelSpecParOverride[0][0].Spectrum, -1);
  EXPECT_DOUBLE_EQ(p.ChannelSpecParOverride[0][0].Gamma, 0.2);
  ResetTargetSpectrum(p);
  EXPECT_TRUE(p.ChannelSpecParOverride.empty());
  // On an empty list Remove creates the cleared entry, whereas Reset leaves no row at all.
  RemoveTargetSpectrum(p);
  EXPECT_EQ(p.ChannelSpecParOverride.at(0).at(0).Spectrum, -1);
  // A channel beyond the rows gets its row; the rows before it stay empty.
  TDataFileTestParameters q;
  // The call returns a reference into the rows, so the assignment changes the stored entry;
  // channel 2 needs three rows.
  SpecEntryForAdd(q, 2).Spectrum = 1;
  ASSERT_EQ(q.ChannelSpecParOverride.size(), 3u);
  EXPECT_TRUE(q.ChannelSpecParOverride[0].empty());
  EXPECT_EQ(q.ChannelSpecParOverride[2].size(), 1u);
}

}  // namespace
