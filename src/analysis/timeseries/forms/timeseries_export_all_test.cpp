/*
 * Checks the export of every entry's chart data in two ways. The first test runs the real window
 * on two small files and drives the export dialog through the ExecDialog hook; the second fills a
 * run model by hand and calls RunExportAll on the owner directly. Both read the written files back
 * as raw lines, so that file names, column widths, line ends and numbers are all compared. The
 * first test also replaces the shared DataFileHost and has to put it back when the window is gone.
 */
#include "analysis/timeseries/forms/timeseries_export_all.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "analysis/timeseries/forms/form_timeseries_freq_chart.h"
#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_tables_test_support.h"
#include "analysis/timeseries/forms/form_timeseries_time_chart.h"
#include "datafiles/forms/data_file_host.h"
#include "presentation/series_text.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

namespace fs = std::filesystem;
using marelog::testing::TempDir;
using C = TTimeSeriesControl;

// The shared two-gauge irregular sea, 4096 samples at 20 Hz.
std::string WriteSea(const TempDir& dir, const std::string& name, double amplitude) {
  return timeseries_window_test::WriteSea(dir, name, amplitude, 4096);
}

// Binary mode keeps the '\r' of each line end on every platform, which the width and text checks
// count on. A file that can't be opened gives an empty vector, so a size check belongs before
// indexing.
std::vector<std::string> Lines(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(f, line)) out.push_back(line);
  return out;
}

// QLineEdit's setText does not emit editingFinished, so it is emitted by hand to run whatever the
// window has tied to the end of an edit.
void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->editingFinished();
}

// Two files of two channels run in the window; every kind of the irregular elevation window is
// exported through the dialog into a temporary folder.
TEST(TimeSeriesExportAll, WindowExportsEveryKindOfEachEntryUnderItsName) {
  TempDir dir;
  TRecordingPrompt prompt;
  const QString settings = QString::fromStdString((dir / "Marelog3.conf").string());
  // Settings go to an ini file in the temporary folder, so that the run neither depends on nor
  // changes the user's own. The path is captured by value because the function outlives this
  // statement.
  DataFileHost().OpenSettings = [settings] {
    return std::make_unique<QSettings>(settings, QSettings::IniFormat);
  };
  {
    // The inner scope destroys the window before DataFileHost is reset at the end of the test.
    TFormTimeSeriesMain w;
    w.NumberOfProcessors = 2;
    w.TakeQueuedDataFiles({WriteSea(dir, "sea1.dat", 0.01), WriteSea(dir, "sea2.dat", 0.02)});
    Type(w.Edit(C::EditNoHeadlines), "0");
    Type(w.Edit(C::EditSampleFreq), "20");
    // Two channels in each of two files give four entries, ordered by file and then by channel:
    // index 3 is channel 2 of the second file.
    Type(w.Edit(C::EditGauge1CoulumnNo), "1;2");
    Type(w.Edit(C::EditGauge1CalibCoef), "X");
    Type(w.Edit(C::EditWaterDepth), "0.5");
    Type(w.Edit(C::EditSeaBedSlope), "0");
    w.ButtonStartCalcClick();
    ASSERT_TRUE(marelog::testing::QtWaitUntil([&] { return !w.Running(); }, "the analysis to end"));
    ASSERT_FALSE(w.GroupBoxOutputFreqDomainAnalysis->isHidden());
    ASSERT_EQ(w.Model.Tables.SpectraSelectDataFile.Items.size(), 4u);
    EXPECT_EQ(w.Model.Tables.SpectraSelectDataFile.Items[3], "sea2.dat Ch: 2");
    // Kept to show after the export that the input was not overwritten; the individual waves file
    // "sea1.dat Ch- 1" has no suffix and differs from the input only by its channel text and
    // folder.
    const std::string before = Lines(dir / "sea1.dat")[0];

    const fs::path out = dir / "out";
    std::vector<std::string> kinds;
    // Stands in for showing the modal dialog: it selects each kind in turn and clicks the export
    // button, so each kind should leave one message.
    w.ExecDialog = [&](QDialog* d) {
      auto* e = static_cast<TFormExportDataAllFiles*>(d);
      e->EditOutputFolder->setText(QString::fromStdString(out.string()));
      for (int k = 0; k < e->ComboBoxDataToExport->count(); ++k) {
        kinds.push_back(e->ComboBoxDataToExport->itemText(k).toStdString());
        e->ComboBoxDataToExport->setCurrentIndex(k);
        QTest::mouseClick(e->ButtonExportData, Qt::LeftButton);
      }
    };
    // Drops the messages of the analysis run, so that the count of five below covers the exports
    // alone.
    prompt.Messages.clear();
    // Reached from the pop-up menus of both charts.
    ASSERT_TRUE(w.FreqChart->PopUpFreqChartExportDataForAllFiles->isEnabled());
    {
      // The hook is swapped for one that only notes the dialog's type, so the time chart's menu is
      // tested without exporting; the exporting hook is put back for the frequency chart.
      auto exportAll = w.ExecDialog;
      bool opened = false;
      w.ExecDialog = [&](QDialog* d) { opened = dynamic_cast<TFormExportDataAllFiles*>(d); };
      w.TimeChart->PopUpTimeChartExportDataForAllFiles->trigger();
      EXPECT_TRUE(opened);
      w.ExecDialog = exportAll;
    }
    w.FreqChart->PopUpFreqChartExportDataForAllFiles->trigger();
    EXPECT_EQ(kinds, (std::vector<std::string>{
                         "Spectrum", "Individual Waves", "Wave Height Distribution H/Hm",
                         "Wave Height Distribution H/Hs", "Groupiness Factor"}));
    ASSERT_EQ(prompt.Messages.size(), 5u);
    for (const std::string& m : prompt.Messages)
      EXPECT_EQ(m, "Export to 4 files has been performed");

    struct TFile {
      const char* Name;
      std::size_t Fields;  // 23-character values on a line
    } files[] = {
        {"sea1.dat Ch- 1Spectrum.dat", 2},
        {"sea2.dat Ch- 2Spectrum.dat", 2},
        {"sea1.dat Ch- 2", 6},
        {"sea2.dat Ch- 1WaveHeightDistHm.dat", 2},
        {"sea1.dat Ch- 1WaveHeightDistHs.dat", 2},
        {"sea2.dat Ch- 2GroupinessFactor.dat", 2},
    };
    for (const TFile& f : files) {
      const std::vector<std::string> l = Lines(out / f.Name);
      ASSERT_GT(l.size(), 2u) << f.Name;
      EXPECT_EQ(l[0].back(), '\r') << f.Name;
      // x, two blanks, y; a table row: values separated by one blank.
      const std::size_t sep = f.Fields == 2 ? 2 : 1;
      // The final 1 is the '\r'. Two fields make 2 * 23 + 2 + 1 = 49 characters, six make 6 * 23 +
      // 5 + 1 = 144.
      EXPECT_EQ(l[0].size(), f.Fields * 23 + (f.Fields - 1) * sep + 1) << f.Name;
    }
    // The spectrum lies at the bin frequencies k * fs / N (the chart's half-bin shift undone).
    const auto spec = Lines(out / "sea1.dat Ch- 1Spectrum.dat");
    const double x0 = StrToFloatPrefix(spec[0].substr(0, 23)),
                 x1 = StrToFloatPrefix(spec[1].substr(0, 23));
    // The bin width comes from the first two rows, so x0 / df must be a whole number. With the
    // half-bin shift left in, it would be off by 0.5.
    const double df = x1 - x0;
    EXPECT_GT(df, 0.0);
    EXPECT_NEAR(x0 / df, std::round(x0 / df), 1e-9);
    // Measured exceedance: the largest probability is 100 N / (N + 1) of the first wave.
    const auto hm = Lines(out / "sea2.dat Ch- 1WaveHeightDistHm.dat");
    // The second value starts at 25, after 23 characters and two blanks. Each line is one wave, so
    // the line count serves as N: 99 waves would give 99 %.
    const double p0 = StrToFloatPrefix(hm[0].substr(25, 23));
    const double n = static_cast<double>(hm.size());
    EXPECT_NEAR(p0, 100.0 * n / (n + 1.0), 1e-9);
    EXPECT_EQ(Lines(dir / "sea1.dat")[0], before);

    // The owner's kinds by data type and wave type.
    TTimeSeriesRunModel m;
    struct TCase {
      std::int32_t DataType, WaveType;
      bool Freq, Time;
      std::vector<std::string> Kinds;
    } cases[] = {
        {0, 1, true, true, {"Spectrum", "Error Spectrum", "Time Series"}},
        {1,
         0,
         false,
         true,
         {"Individual Waves", "Wave Height Distribution H/Hm", "Wave Height Distribution H/Hs",
          "Groupiness Factor"}},
        {2,
         0,
         false,
         false,
         {"Minimum Peak Force", "Maximum Peak Force", "Individual Minimum Force Peaks",
          "Individual Maximum Force Peaks"}},
        {4,
         0,
         true,
         true,
         {"Run-Up Distribution", "Run-Down Distribution", "Individual Run-Up Events",
          "Individual Run-Down Events"}},
    };
    // The model is changed in place and a new owner is made for each case, as the shown groups
    // enter through the constructor. The forces case shows neither group and still expects four
    // kinds.
    for (const TCase& c : cases) {
      m.Choices.DataType = c.DataType;
      m.Choices.WaveType = c.WaveType;
      TTimeSeriesExportAllOwner o(m, c.Freq, c.Time, {});
      std::vector<std::string> got;
      for (const TExportKind& k : o.ExportKinds()) {
        got.push_back(k.Caption);
        // Individual waves are the one kind allowed an empty suffix; for the others the suffix
        // tells the files of one entry apart.
        if (k.Caption != "Individual Waves") {
          EXPECT_FALSE(k.Suffix.empty()) << k.Caption;
        }
      }
      EXPECT_EQ(got, c.Kinds) << c.DataType;
    }
    // WaveType is still 0 here, left by the last case.
    m.Choices.DataType = 3;
    EXPECT_EQ(TTimeSeriesExportAllOwner(m, true, true, {}).ExportKinds().size(), 12u);
  }
  DataFileHost() = TDataFileHost();
}

// Forces: the peak distributions follow the plotting paper; an entry without peaks is skipped.
TEST(TimeSeriesExportAll, ForcePeaksOnExponentialPaperAndEntriesWithoutPeaks) {
  TempDir dir;
  TTimeSeriesRunModel m;
  m.Choices.DataType = kDataTypeForces;
  m.Inputs.NoDataFiles = 2;
  m.Inputs.Files = {(dir / "f1.dat").string(), (dir / "f2.dat").string()};
  m.Inputs.Gauge1ChannelNo = {{1}, {1}};
  m.Tables.TimedomainSelectDataFile.Items = {"f1.dat Ch: 1", "f2.dat Ch: 1"};
  // Indexed by file, then by channel. The second file gets a channel without peaks, which is the
  // entry to be skipped.
  auto& out = m.Results.TimeSeriesAnalysisResultsOutputForceArray;
  out.resize(2);
  out[0].resize(1);
  out[1].resize(1);
  // Maxima ascending: 1, 2, 4 at times 0.5, 1.5, 2.5.
  out[0][0].MaxForceArray = {{1.0, 0.5}, {2.0, 1.5}, {4.0, 2.5}};
  out[0][0].MinForceArray = {{-0.5, 0.1}};
  TTimeSeriesExportAllOwner o(m, false, true, {});
  // Pins the order of the kinds, since RunExportAll below picks them by index.
  ASSERT_EQ(o.ExportKinds()[1].Caption, "Maximum Peak Force");
  const TExportAllResult r = RunExportAll(o, 1, false, dir.path(), {});
  ASSERT_EQ(r.Written.size(), 1u);
  EXPECT_EQ(r.NoResults, (std::vector<std::string>{"f2.dat Ch- 1"}));
  // Plotting position j / (n + 1) of the j-th largest, by ascending force.
  const auto l = Lines(dir / "f1.dat Ch- 1MaximumPeakForceDist.dat");
  ASSERT_EQ(l.size(), 3u);
  // With n = 3 the smallest force is the third largest, 3 / 4 = 75 %; the next is 2 / 4 = 50 % and
  // the largest 1 / 4 = 25 %.
  const double expected[3][2] = {{1.0, 75.0}, {2.0, 50.0}, {4.0, 25.0}};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(l[static_cast<std::size_t>(i)],
              FloatToStrReal23(expected[i][0]) + "  " + FloatToStrReal23(expected[i][1]) + "\r");
  // The individual peaks as stored, one row a line.
  RunExportAll(o, 2, false, dir.path(), {});
  EXPECT_EQ(
      Lines(dir / "f1.dat Ch- 1IndividualMinPeakForces.dat"),
      (std::vector<std::string>{FloatToStrReal23(-0.5) + " " + FloatToStrReal23(0.1) + "\r"}));
  // With one channel per file, entry 1 belongs to the second file.
  EXPECT_EQ(o.EntryDataFile(1, 1), (dir / "f2.dat").string());
}

}  // namespace
