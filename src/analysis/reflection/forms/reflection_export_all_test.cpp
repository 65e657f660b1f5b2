/*
 * Runs a whole reflection analysis on two synthetic wave files and then exports every offered kind
 * for both files through the real dialog. Small helpers write the fixture files and read the
 * results back. The single test fills in the window's edits as a user would, starts the
 * calculation, waits for it to end, and only then asks for kinds and exports, because these work
 * on the finished results. It checks the captions, the messages, the layout of each exported file,
 * and that the data files keep their bytes.
 */
#include "analysis/reflection/forms/reflection_export_all.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

#include "analysis/reflection/reflection_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/comma_locale.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

namespace fs = std::filesystem;
using marelog::testing::TempDir;

// Writes one three-gauge record as a text file and returns its path. The sea is a sum of 21
// components, bins 60 to 120 in steps of 3, that differ only in bin and phase. The seed fixes the
// phases, so the same seed gives the same file. The folder must already exist.
std::string WriteSea(const TempDir& dir, const std::string& name, unsigned seed) {
  reflection_test::TWaveField w;
  w.BinBlock = 2048;
  w.Kr = 0.4;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> phase(-3.0, 3.0);
  for (int bin = 60; bin <= 120; bin += 3) w.Components.push_back({bin, 0.01, phase(rng)});
  const TDynamicMatrix rows = w.Records({0.3, 0.7}, 2048);
  const std::string path = (dir / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
  // Records returns one row per gauge, but the file needs one line per sample, so gauge values
  // become the tab-separated columns 1 to 3 that the test assigns below.
  for (std::size_t j = 0; j < rows[0].size(); ++j)
    std::fprintf(f, "%.6f\t%.6f\t%.6f\r\n", rows[0][j], rows[1][j], rows[2][j]);
  std::fclose(f);
  return path;
}

// Binary mode keeps every '\r', so the result can be compared byte for byte.
std::string Read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Splits at '\n' only, so each line of a CRLF file still ends in '\r'; the length checks count
// that character.
std::vector<std::string> Lines(const fs::path& p) {
  std::istringstream s(Read(p));
  std::vector<std::string> out;
  for (std::string l; std::getline(s, l);) out.push_back(l);
  return out;
}

// setText does not emit editingFinished, so the signal is sent by hand to run the window's exit
// handling for the edit.
void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->editingFinished();
}

TEST(ReflectionExportAll, RunOfTwoFilesExportsEveryKindAndNeverTheDataFile) {
  TempDir dir;
  TRecordingPrompt prompt;
  const QString settings = QString::fromStdString((dir / "Marelog3.conf").string());
  // Settings opened through the host go to a file in the temporary folder, which keeps the test
  // away from the user's own settings.
  DataFileHost().OpenSettings = [settings] {
    return std::make_unique<QSettings>(settings, QSettings::IniFormat);
  };
  {
    TFormReflectionMain w;
    w.NumberOfProcessors = 2;
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "b");
    // Separate folders show that each export lands beside its own data file, and different seeds
    // make the two records differ.
    const std::string a = WriteSea(dir, "a/sea0.dat", 1), b = WriteSea(dir, "b/sea1.dat", 2);
    w.TakeQueuedDataFiles({a, b});
    ASSERT_EQ(w.Inputs.NoDataFiles, 2);
    Type(w.EditSampleFreq, "20");
    Type(w.EditWaterDepth, "0.5");
    for (int g = 0; g < 3; ++g) {
      w.ArrayEditGaugeCoulumnNo[g]->setText(QString::number(g + 1));
      w.EditGaugeCoulumnNoExit(g);
      w.ArrayEditGaugeCalibCoef[g]->setText("X");
      w.EditGaugeCalibCoefExit(g);
    }
    // These must equal the gauge positions 0.3 and 0.7 that WriteSea passed to Records.
    Type(w.ArrayEditDistGauge1ToGaugeN[0], "0.3");
    Type(w.ArrayEditDistGauge1ToGaugeN[1], "0.7");
    w.ButtonStartCalcClick();
    ASSERT_TRUE(w.Running()) << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return !w.Running(); }, "the analysis to end"));
    // Taken before the first export, to be compared with the files afterwards.
    const std::string dataA = Read(a), dataB = Read(b);
    ASSERT_EQ(w.ComboBoxSpectraSelectDataFile->count(), 2);
    const int shown = w.ComboBoxTimedomainSelectDataFile->currentIndex();

    // Kinds with and without the cross-mode separation of three gauges.
    std::vector<std::string> kinds;
    // ExportKinds returns its list by value, so the loop's list outlives the temporary owner that
    // built it.
    for (const TExportKind& k : TReflectionExportAllOwner(w).ExportKinds())
      kinds.push_back(k.Caption);
    EXPECT_EQ(kinds,
              (std::vector<std::string>{"Incident Spectrum", "Reflected Spectrum", "Error Spectrum",
                                        "Reflection Coefficient per Frequency",
                                        "Incident Time Series", "Reflection Time Series",
                                        "Total Time Series", "Reflection Coefficient Time Series",
                                        "Individual Waves", "Wave Height Distribution H/Hm",
                                        "Wave Height Distribution H/Hs", "Groupiness Factor"}));
    w.CheckBoxCrossModeSeparation->setChecked(true);
    kinds.clear();
    for (const TExportKind& k : TReflectionExportAllOwner(w).ExportKinds())
      kinds.push_back(k.Caption);
    EXPECT_EQ(kinds[2], "Cross Modes Spectrum");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Error Spectrum"), 0);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "Cross Modes Time Series"), 1);
    // Back to the list of twelve kinds, on which the message count and the file names below rely.
    w.CheckBoxCrossModeSeparation->setChecked(false);

    // Every kind beside its data file, through the dialog.
    std::vector<std::string> suffixes;
    // Replaces the modal call, which would wait for a user: the lambda operates the dialog itself,
    // with one click and so one message per kind.
    w.ExecDialog = [&](QDialog* d) {
      auto* e = static_cast<TFormExportDataAllFiles*>(d);
      e->ComboBoxFolder->setCurrentIndex(1);
      for (int k = 0; k < e->ComboBoxDataToExport->count(); ++k) {
        e->ComboBoxDataToExport->setCurrentIndex(k);
        QTest::mouseClick(e->ButtonExportData, Qt::LeftButton);
      }
    };
    prompt.Messages.clear();
    w.ExportDataforAllFilesClick();
    ASSERT_EQ(prompt.Messages.size(), 12u);
    for (const std::string& m : prompt.Messages)
      EXPECT_EQ(m, "Export to 2 files has been performed");
    EXPECT_EQ(Read(a), dataA);
    EXPECT_EQ(Read(b), dataB);
    const char* names[] = {"IncidentSpectrum.dat",
                           "ReflectedSpectrum.dat",
                           "ErrorSpectrum.dat",
                           "ReflectionCoefficientSpectrum.dat",
                           "IncidentWaveElevations.dat",
                           "ReflectedWaveElevations.dat",
                           "TotalWaveElevations.dat",
                           "ReflectionCoefficientTimeSeries.dat",
                           kReflectionIndividualWavesSuffix,
                           "IncidentWaveHeightDistHm.dat",
                           "IncidentWaveHeightDistHs.dat",
                           "IncidentGroupinessFactor.dat"};
    for (const char* n : names) {
      // An export's name is the full data file name plus the suffix, so sea0.dat gives
      // sea0.datIncidentSpectrum.dat.
      for (const fs::path& p :
           {dir / "a" / (std::string("sea0.dat") + n), dir / "b" / (std::string("sea1.dat") + n)}) {
        const auto l = Lines(p);
        ASSERT_FALSE(l.empty()) << p;
        // Selects the expected line length: 6 * 23 + 5 + 1 = 144 for a wave row, otherwise 2 * 23
        // + 2 + 1 = 49. The last 1 is the '\r'.
        const bool waves = std::string(n) == kReflectionIndividualWavesSuffix;
        // Two 23-character fields and two blanks; a wave row: six fields and single blanks.
        EXPECT_EQ(l[0].size(), waves ? 6 * 23 + 5 + 1 : 2 * 23 + 2 + 1) << p;
        EXPECT_EQ(l[0].back(), '\r');
      }
    }
    // Spectra at the bin frequencies: the first two lines one bin apart from a whole bin.
    const auto s = Lines(dir / "a/sea0.datIncidentSpectrum.dat");
    const double x0 = StrToFloatPrefix(s[0].substr(0, 23)),
                 x1 = StrToFloatPrefix(s[1].substr(0, 23));
    // x1 - x0 is the bin width, so x0 divided by it must be whole: bins 60 and 61 give 60, while a
    // shift by half a bin would give 60.5 and fail.
    EXPECT_NEAR(x0 / (x1 - x0), std::round(x0 / (x1 - x0)), 1e-9);
    // The window still shows what it showed.
    EXPECT_EQ(w.ComboBoxTimedomainSelectDataFile->currentIndex(), shown);
  }
  // Reset only after the inner block has destroyed the window, so that whatever it opens through
  // the host until then still uses the temporary settings.
  DataFileHost() = TDataFileHost();
}

}  // namespace
