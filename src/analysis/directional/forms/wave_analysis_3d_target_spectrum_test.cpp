/*
 * Drives the target spectrum commands of a real 3D Wave Analysis window and checks their effect on
 * its BDM chart. The fixture fills the window by hand with two files and a small result, so no
 * analysis has to run. Tests call the click handlers directly, with ExecDialog replaced by a
 * lambda that operates the dialog in place of a user. The outcome is read from two places, the
 * files' test parameters and the chart's series and text box.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>

#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/add_standard_spectrum_dialog.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

// Spectrum type 3 is the one whose text box begins with "JS"; height and period differ between
// calls so that a test can tell whose target it sees.
TSpecParameters Jonswap(double hm0, double tp) {
  TSpecParameters e;
  e.Spectrum = 3;
  e.WaveHeight = hm0;
  e.WavePeriod = tp;
  e.Gamma = 3.3;
  return e;
}

// A window with two files and the BDM chart data of a shown file, as a run leaves them.
class WaveAnalysis3DTargetTest : public ::testing::Test {
 protected:
  marelog::testing::TempDir Dir;
  TRecordingPrompt Prompt;
  std::unique_ptr<TFormWaveAnalysis3D> W;
  // The settings hook is set before the window is constructed, so settings the window opens
  // through it lie in the temporary directory.
  void SetUp() override {
    const QString file = QString::fromStdString((Dir / "Marelog3.conf").string());
    DataFileHost().OpenSettings = [file] {
      return std::make_unique<QSettings>(file, QSettings::IniFormat);
    };
    W = std::make_unique<TFormWaveAnalysis3D>();
    W->Inputs.NoDataFiles = 2;
    W->Inputs.FilesTestParameters.resize(2);
    // File 0 has a target from its test spectrum and no override, file 1 has an override of its
    // own. The tests can therefore distinguish a fallback from a stored target.
    W->Inputs.FilesTestParameters[0].TestSpecPar = Jonswap(0.02, 1.0);
    W->Inputs.FilesTestParameters[1].ChannelSpecParOverride = {{Jonswap(0.03, 1.2)}};
    // Must match the number of files, since the click handlers reject a selected index that lies
    // beyond this array.
    W->WaveAnalysis3DResultsInputArray.resize(2);
    for (auto& in : W->WaveAnalysis3DResultsInputArray) in.LengthScale = 1.0;
    TDirectionalChartData& d = W->ChartDataBDM;
    d.Failed = false;
    d.Fmax = 2.0;
    d.Smax = 1e-6;
    d.Series.resize(3);
    for (TSeriesPoints& s : d.Series) {
      s.Add(0.5, 1e-6);
      s.Add(1.0, 0.5e-6);
    }
    W->ComboBoxBDMSelectDataFile->clear();
    W->ComboBoxBDMSelectDataFile->addItems({"a.dat", "b.dat"});
    W->ComboBoxBDMSelectDataFile->setCurrentIndex(0);
    // Index 1 is the spectral density view, the one that carries the target. The selections are
    // made first, and the explicit level change then redraws with everything in place.
    W->ComboBoxBDMGraphType->setCurrentIndex(1);
    W->ComboBoxLevelChange(true);
  }
  // The window goes first, while the settings hook is still in force; the default host is then
  // restored so that the next test does not inherit this one's path.
  void TearDown() override {
    W.reset();
    DataFileHost() = TDataFileHost();
  }
  TChartSeries* Target() const {
    for (int i = 0; i < W->ChartBDM->SeriesCount(); ++i)
      if (W->ChartBDM->Series(i)->Title() == "Target") return W->ChartBDM->Series(i);
    return nullptr;
  }
  // A series that was drawn earlier but has been switched off does not count, and the exact number
  // of points rules out an empty or partly filled curve.
  bool Drawn() const { return Target() && Target()->Active() && Target()->Count() == 4097; }
  // The pointer is tested first, since the box may not exist.
  bool BoxShown() const {
    return W->ChartBDMTargetSpectrumTextBox && W->ChartBDMTargetSpectrumTextBox->visible();
  }
  // Both variants end with Cancel. The change is thus accepted because Set was pressed before, not
  // because of how the dialog was closed.
  void DriveDialog(bool set) {
    W->ExecDialog = [set](QDialog* d) {
      auto* dialog = dynamic_cast<TFormAddStandardSpectrum*>(d);
      // A failed ASSERT leaves just this lambda, not the test that called it.
      ASSERT_NE(dialog, nullptr);
      if (set) {
        dialog->ComboBoxSpecType->setCurrentIndex(1);
        dialog->ComboBoxSpecTypeChange();
        dialog->EditHm0->setText("0.04");
        dialog->EditTp->setText("1.1");
        dialog->BSetStandardSpectrumClick();
      }
      dialog->BCancelClick();
    };
  }
};

TEST_F(WaveAnalysis3DTargetTest, TargetIsDrawnInTheTopRightBoxAndRaisesTheDensityAxis) {
  ASSERT_TRUE(Drawn());
  EXPECT_TRUE(BoxShown());
  EXPECT_TRUE(W->ChartBDMTargetSpectrumTextBox->text().startsWith("Target Spectrum:\nJS"));
  // The fixture's densities peak at 1e-6. Equality with 1.1 times the target's peak shows that the
  // target set the range, not those densities.
  EXPECT_DOUBLE_EQ(W->ChartBDM->LeftAxis()->range().upper, 1.1 * Target()->MaxYValue());
  EXPECT_EQ(W->ChartBDMTargetSpectrumTextBox->positionAlignment(), Qt::AlignRight | Qt::AlignTop);
  // The menu's target commands are enabled on this view only, the standard distribution on the
  // spreading function's view only.
  QMenu* sub = W->PopupMenuChartBDM->findChild<QMenu*>("PopUpBDMChartAddStandardSpectrum");
  ASSERT_NE(sub, nullptr);
  QAction* distribution = nullptr;
  for (QAction* a : W->PopupMenuChartBDM->actions())
    if (a->objectName() == "PopUpBDMChartAddStandardDistribution") distribution = a;
  ASSERT_NE(distribution, nullptr);
  for (int t = 0; t < W->ComboBoxBDMGraphType->count(); ++t) {
    SCOPED_TRACE(t);
    W->ComboBoxBDMGraphType->setCurrentIndex(t);
    // The enabled state is refreshed in the aboutToShow handler, so the signal is emitted by hand
    // instead of opening a menu.
    emit W->PopupMenuChartBDM->aboutToShow();
    EXPECT_EQ(sub->menuAction()->isEnabled(), t == 1);
    EXPECT_EQ(distribution->isEnabled(), t == 3);
  }
}

TEST_F(WaveAnalysis3DTargetTest, ChangeAllFilesAppliesOnlyWhenTheDialogSetATarget) {
  // Closed at once: no file changes (file 1 keeps its own target).
  DriveDialog(false);
  W->TargetSpecChangeClick(true, true);
  W->TargetSpecChangeClick(true, false);
  EXPECT_TRUE(W->Inputs.FilesTestParameters[0].ChannelSpecParOverride.empty());
  ASSERT_EQ(W->Inputs.FilesTestParameters[1].ChannelSpecParOverride.size(), 1u);
  EXPECT_EQ(W->Inputs.FilesTestParameters[1].ChannelSpecParOverride[0][0].WaveHeight, 0.03);
  // Set on this file only.
  DriveDialog(true);
  W->TargetSpecChangeClick(true, false);
  EXPECT_EQ(W->AddStandardSpectrumChartNo, 0);
  // The dialog chose entry 1 while file 1 still has type 3, so the pair of checks shows that the
  // change reached the selected file alone.
  EXPECT_EQ(W->Inputs.FilesTestParameters[0].ChannelSpecParOverride.at(0).at(0).Spectrum, 1);
  EXPECT_EQ(W->Inputs.FilesTestParameters[1].ChannelSpecParOverride[0][0].Spectrum, 3);
  EXPECT_TRUE(W->ChartBDMTargetSpectrumTextBox->text().contains("PM"));
  // Set for all files.
  W->TargetSpecChangeClick(true, true);
  for (const auto& p : W->Inputs.FilesTestParameters) {
    ASSERT_EQ(p.ChannelSpecParOverride.size(), 1u);
    ASSERT_EQ(p.ChannelSpecParOverride[0].size(), 1u);
    EXPECT_DOUBLE_EQ(p.ChannelSpecParOverride[0][0].WaveHeight, 0.04);
  }
  // No file selected: no dialog.
  W->ComboBoxBDMSelectDataFile->setCurrentIndex(-1);
  bool shown = false;
  // With index -1 the handler must return before it reaches ExecDialog, so the flag stays false.
  W->ExecDialog = [&](QDialog*) { shown = true; };
  W->TargetSpecChangeClick(true, true);
  EXPECT_FALSE(shown);
}

TEST_F(WaveAnalysis3DTargetTest, RemoveAndResetClearAndRestoreTheTarget) {
  W->TargetSpectrumRemoveClick(true, false);
  EXPECT_FALSE(Drawn());
  EXPECT_FALSE(BoxShown());
  W->TargetSpectrumResetToTestParClick(true, false);
  EXPECT_TRUE(Drawn());
  EXPECT_TRUE(BoxShown());
  // Three spectra in one row, so that the size checks below prove removal replaces the whole
  // override by a single entry rather than marking the existing ones.
  W->Inputs.FilesTestParameters[1].ChannelSpecParOverride = {
      {Jonswap(0.03, 1.2), Jonswap(0.01, 2.0), Jonswap(0.01, 3.0)}};
  W->TargetSpectrumRemoveClick(true, true);
  for (const auto& p : W->Inputs.FilesTestParameters) {
    ASSERT_EQ(p.ChannelSpecParOverride.size(), 1u);
    ASSERT_EQ(p.ChannelSpecParOverride[0].size(), 1u);
    // An explicit -1 means no target. An empty override would not do, since it lets file 0 fall
    // back to its test spectrum, as the reset below shows.
    EXPECT_EQ(p.ChannelSpecParOverride[0][0].Spectrum, -1);
  }
  EXPECT_FALSE(Drawn());
  W->TargetSpectrumResetToTestParClick(true, true);
  for (const auto& p : W->Inputs.FilesTestParameters) EXPECT_TRUE(p.ChannelSpecParOverride.empty());
  EXPECT_TRUE(Drawn());
}

}  // namespace
