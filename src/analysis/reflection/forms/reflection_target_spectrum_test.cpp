/*
 * Checks how the reflection window draws, changes, removes and resets the target spectrum of its
 * data files. SetUp writes two synthetic seas to a temporary folder, runs a real analysis on them
 * and selects file 0, so each test starts from a drawn frequency chart. The tests call the
 * window's click handlers directly, with ExecDialog replaced by a function that fills or closes
 * the dialog. They then compare the override lists in Inputs.FilesTestParameters with the target
 * series and text box on the chart.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <random>

#include "analysis/reflection/forms/form_reflection_main.h"
#include "analysis/reflection/reflection_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/comma_locale.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "ui/charts/chart.h"
#include "ui/forms/add_standard_spectrum_dialog.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::TempDir;

// The value 3 must equal the dialog's type index, because the prefill test compares the two.
TSpecParameters Jonswap(double hm0, double tp) {
  TSpecParameters e;
  e.Spectrum = 3;
  e.WaveHeight = hm0;
  e.WavePeriod = tp;
  e.Gamma = 3.3;
  return e;
}

// A window that has run two small irregular-wave files at three gauges.
class ReflectionTargetSpectrumTest : public ::testing::Test {
 protected:
  TempDir Dir;
  TRecordingPrompt Prompt;
  std::unique_ptr<TFormReflectionMain> W;

  // Sums 21 components (bins 60, 63 and so on to 120) whose phases come from a seeded generator,
  // so a seed repeats its sea from run to run while seeds 1 and 2 differ. The two distances give
  // three columns, gauge 1 being at distance 0.
  std::string WriteSea(const std::string& name, unsigned seed) {
    reflection_test::TWaveField w;
    w.BinBlock = 2048;
    w.Kr = 0.4;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> phase(-3.0, 3.0);
    for (int bin = 60; bin <= 120; bin += 3) w.Components.push_back({bin, 0.01, phase(rng)});
    const TDynamicMatrix rows = w.Records({0.3, 0.7}, 2048);
    const std::string path = (Dir / name).string();
    // Binary mode keeps the explicit "\r\n" as written; text mode on Windows would turn it into
    // "\r\r\n".
    std::FILE* f = std::fopen(path.c_str(), "wb");
    const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
    for (std::size_t j = 0; j < rows[0].size(); ++j)
      std::fprintf(f, "%.6f\t%.6f\t%.6f\r\n", rows[0][j], rows[1][j], rows[2][j]);
    std::fclose(f);
    return path;
  }
  // QLineEdit::setText does not emit editingFinished, so the signal is sent by hand to make the
  // window take the value.
  static void Type(QLineEdit* e, const char* text) {
    e->setText(text);
    emit e->editingFinished();
  }

  void SetUp() override {
    const QString file = QString::fromStdString((Dir / "Marelog3.conf").string());
    // The hook must be in place before the window is constructed, so that settings opened through
    // it land in the temporary folder. The path is captured by value because the function outlives
    // SetUp.
    DataFileHost().OpenSettings = [file] {
      return std::make_unique<QSettings>(file, QSettings::IniFormat);
    };
    W = std::make_unique<TFormReflectionMain>();
    W->NumberOfProcessors = 2;
    W->TakeQueuedDataFiles({WriteSea("a.dat", 1), WriteSea("b.dat", 2)});
    ASSERT_EQ(W->Inputs.NoDataFiles, 2);
    Type(W->EditSampleFreq, "20");
    Type(W->EditWaterDepth, "0.5");
    for (int g = 0; g < 3; ++g) {
      // Setting the text runs no exit handler, so each field's handler is called right after it.
      W->ArrayEditGaugeCoulumnNo[g]->setText(QString::number(g + 1));
      W->EditGaugeCoulumnNoExit(g);
      W->ArrayEditGaugeCalibCoef[g]->setText("X");
      W->EditGaugeCalibCoefExit(g);
    }
    Type(W->ArrayEditDistGauge1ToGaugeN[0], "0.3");
    Type(W->ArrayEditDistGauge1ToGaugeN[1], "0.7");
    QSignalSpy finished(W.get(), &TFormReflectionMain::CalculationFinished);
    W->ButtonStartCalcClick();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a window
    // without results. The last prompt text is added to tell why the start was refused.
    ASSERT_TRUE(W->Running()) << (Prompt.Messages.empty() ? "" : Prompt.Messages.back());
    ASSERT_TRUE(
        marelog::testing::QtWaitUntil([&] { return !W->Running(); }, "the analysis to end"));
    ASSERT_EQ(W->ReflectionAnalysisIrregularResultsOutputArray.size(), 2u);
    // File 0 gets the test's own target; file 1 a target of its own.
    for (auto& p : W->Inputs.FilesTestParameters) p.ChannelSpecParOverride.clear();
    // With an empty override list the chart falls back to TestSpecPar; a filled list, indexed by
    // channel and then by component, takes its place.
    W->Inputs.FilesTestParameters[0].TestSpecPar = Jonswap(0.02, 1.0);
    W->Inputs.FilesTestParameters[1].ChannelSpecParOverride = {{Jonswap(0.03, 1.2)}};
    W->ComboBoxSpectraSelectDataFile->setCurrentIndex(0);
    // Called explicitly because setCurrentIndex emits no change signal when the index is already
    // current, and the chart must pick up the targets just assigned.
    W->ComboBoxSpectraSelectDataFileChange();
  }
  // The host is shared by the whole process: the window goes first, while the hook still stands,
  // and then the defaults return for other tests.
  void TearDown() override {
    W.reset();
    DataFileHost() = TDataFileHost();
  }
  TChartSeries* Target() const { return W->ChartFreqDomain->Series(5); }
  bool BoxShown() const { return W->ChartFreqDomainTargetSpectrumTextBox->visible(); }
  // The dialog as the user drives it: Set a parameterised Pierson-Moskowitz sea, or only close.
  void DriveDialog(bool set) {
    // The function stays installed until ExecDialog is assigned again, so one call serves several
    // commands. The closing BCancelClick does not undo a spectrum that was set before it.
    W->ExecDialog = [set](QDialog* d) {
      auto* dialog = dynamic_cast<TFormAddStandardSpectrum*>(d);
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

TEST_F(ReflectionTargetSpectrumTest, TheFileTargetIsDrawnAndTheDialogIsPrefilledFromIt) {
  EXPECT_TRUE(Target()->Active());
  EXPECT_EQ(Target()->Count(), 4097u);
  EXPECT_TRUE(BoxShown());
  EXPECT_TRUE(W->ChartFreqDomainTargetSpectrumTextBox->text().startsWith("Target Spectrum:\nJS"));
  // The axis must leave 10 % of headroom above the target's peak; 1e-12 absorbs rounding.
  EXPECT_GE(W->ChartFreqDomain->LeftAxis()->range().upper, 1.1 * Target()->MaxYValue() - 1e-12);
  // The expectations below sit inside the callback, so without this flag the test would pass even
  // if no dialog opened.
  bool prefilled = false;
  W->ExecDialog = [&](QDialog* d) {
    auto* dialog = static_cast<TFormAddStandardSpectrum*>(d);
    EXPECT_EQ(dialog->ComboBoxSpecType->currentIndex(), 3);
    EXPECT_EQ(dialog->EditHm0->text(), "0.02");
    EXPECT_EQ(dialog->EditTp->text(), "1");
    prefilled = true;
    dialog->BCancelClick();
  };
  W->TargetSpecChangeThisFileClick();
  EXPECT_TRUE(prefilled);
  // The target sub-menu shows for irregular waves.
  emit W->PopupMenuChartFreqDomain->aboutToShow();
  // The action's visible property can be read without opening the menu; the aboutToShow signal
  // sent above is what updates it.
  EXPECT_TRUE(W->PopUpFreqChartTargetSpectrum->menuAction()->isVisible());
}

TEST_F(ReflectionTargetSpectrumTest, ChangeThisFileOrAllFilesKeepsTheTargetOnlyWhenSet) {
  // This copy lets the end of the test show that file 1 kept its own name.
  const auto before = W->Inputs.FilesTestParameters;
  // Only closed: neither command changes a file.
  DriveDialog(false);
  W->TargetSpecChangeThisFileClick();
  W->TargetSpecChangeAllFilesClick();
  EXPECT_TRUE(W->Inputs.FilesTestParameters[0].ChannelSpecParOverride.empty());
  ASSERT_EQ(W->Inputs.FilesTestParameters[1].ChannelSpecParOverride.size(), 1u);
  EXPECT_EQ(W->Inputs.FilesTestParameters[1].ChannelSpecParOverride[0][0].WaveHeight, 0.03);

  // Set on this file: the chart shows it at once; the other file keeps its own.
  DriveDialog(true);
  W->TargetSpecChangeThisFileClick();
  ASSERT_EQ(W->Inputs.FilesTestParameters[0].ChannelSpecParOverride.size(), 1u);
  EXPECT_EQ(W->Inputs.FilesTestParameters[0].ChannelSpecParOverride[0][0].Spectrum, 1);
  EXPECT_TRUE(W->ChartFreqDomainTargetSpectrumTextBox->text().contains("PM"));
  EXPECT_EQ(W->Inputs.FilesTestParameters[1].ChannelSpecParOverride[0][0].Spectrum, 3);

  // Set for all files: every file takes the override; their other parameters stay their own.
  W->Inputs.FilesTestParameters[1].WAF = 1.25;
  // File 0 is selected, and only file 1 was given 1.25, so copying the whole record of file 0 over
  // file 1 would show up in the WAF and FileName checks below.
  W->TargetSpecChangeAllFilesClick();
  for (const auto& p : W->Inputs.FilesTestParameters) {
    ASSERT_EQ(p.ChannelSpecParOverride.size(), 1u);
    ASSERT_EQ(p.ChannelSpecParOverride[0].size(), 1u);
    EXPECT_EQ(p.ChannelSpecParOverride[0][0].Spectrum, 1);
    EXPECT_DOUBLE_EQ(p.ChannelSpecParOverride[0][0].WaveHeight, 0.04);
  }
  EXPECT_EQ(W->Inputs.FilesTestParameters[1].WAF, 1.25);
  EXPECT_EQ(W->Inputs.FilesTestParameters[1].FileName, before[1].FileName);
}

// Removing differs from resetting: an entry with Spectrum -1 means no target, whereas an empty
// list brings back the file's own TestSpecPar.
TEST_F(ReflectionTargetSpectrumTest, RemoveAndResetClearAndRestoreTheTarget) {
  W->TargetSpecRemoveThisFileClick();
  EXPECT_FALSE(Target()->Active());
  EXPECT_FALSE(BoxShown());
  EXPECT_EQ(W->Inputs.FilesTestParameters[0].ChannelSpecParOverride.at(0).at(0).Spectrum, -1);
  W->TargetSpecResetToFileTestParametersThisFileClick();
  EXPECT_TRUE(W->Inputs.FilesTestParameters[0].ChannelSpecParOverride.empty());
  EXPECT_TRUE(Target()->Active());
  EXPECT_TRUE(BoxShown());

  // Remove for all files: a combined sea state keeps one entry, marked as none.
  W->Inputs.FilesTestParameters[1].ChannelSpecParOverride = {
      {Jonswap(0.03, 1.2), Jonswap(0.01, 2.0), Jonswap(0.01, 3.0)}};
  W->TargetSpecRemoveAllFilesClick();
  for (const auto& p : W->Inputs.FilesTestParameters) {
    ASSERT_EQ(p.ChannelSpecParOverride.size(), 1u);
    ASSERT_EQ(p.ChannelSpecParOverride[0].size(), 1u);
    EXPECT_EQ(p.ChannelSpecParOverride[0][0].Spectrum, -1);
  }
  // The surviving entry is the first of the three (0.03, 0.01, 0.01); only its type changed.
  EXPECT_DOUBLE_EQ(W->Inputs.FilesTestParameters[1].ChannelSpecParOverride[0][0].WaveHeight, 0.03);
  EXPECT_FALSE(Target()->Active());
  W->TargetSpecResetToFileTestParametersAllFilesClick();
  for (const auto& p : W->Inputs.FilesTestParameters) EXPECT_TRUE(p.ChannelSpecParOverride.empty());
  EXPECT_TRUE(Target()->Active());
  // No file selected: the commands act on nothing and show no dialog.
  W->ComboBoxSpectraSelectDataFile->setCurrentIndex(-1);
  bool shown = false;
  W->ExecDialog = [&](QDialog*) { shown = true; };
  W->TargetSpecChangeAllFilesClick();
  W->TargetSpecRemoveThisFileClick();
  EXPECT_FALSE(shown);
  // Still empty proves that the remove command did nothing, since it would have left an entry
  // marked -1.
  EXPECT_TRUE(W->Inputs.FilesTestParameters[0].ChannelSpecParOverride.empty());
}

}  // namespace
