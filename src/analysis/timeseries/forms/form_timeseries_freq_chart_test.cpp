#include "analysis/timeseries/forms/form_timeseries_freq_chart.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QSettings>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_tables_test_support.h"
#include "analysis/timeseries/timeseries_exports.h"
#include "datafiles/forms/data_file_host.h"
#include "presentation/main_window_values.h"
#include "testing/comma_locale.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"
#include "ui/forms/ui_prompt.h"

namespace {

// The main window's spectra plot mode as the charts read it; the test's guard restores it.
void SetSpectraPlotMode(int Mode) {
  MainWindowValues().SpectraPlotMode = [Mode] { return Mode; };
}
struct TPlotModeGuard {
  ~TPlotModeGuard() { MainWindowValues().SpectraPlotMode = {}; }
};

using marelog::testing::TempDir;
using C = TTimeSeriesControl;

// The shared two-gauge irregular sea, 4096 samples at 20 Hz.
std::string WriteSea(const TempDir& dir, const std::string& name, double amplitude) {
  return timeseries_window_test::WriteSea(dir, name, amplitude, 4096);
}

// A regular wave of amplitude a and period 2 s at one gauge, 20 Hz, 100 periods.
std::string WriteRegular(const TempDir& dir, const std::string& name, double a) {
  const std::string path = (dir / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  const marelog::testing::TCNumbersInThisThread cNumbers;  // the fixture's numbers with '.'
  for (int j = 0; j < 4000; ++j) std::fprintf(f, "%.6f\r\n", a * std::sin(M_PI * j / 20.0));
  std::fclose(f);
  return path;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The lines of a series file, each checked to end with CR LF, as (x, y).
std::vector<std::pair<double, double>> SeriesLines(const std::string& path) {
  const std::string text = ReadAll(path);
  std::vector<std::pair<double, double>> out;
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t e = text.find("\r\n", p);
    EXPECT_NE(e, std::string::npos) << "line without CR LF";
    if (e == std::string::npos) break;
    const std::string line = text.substr(p, e - p);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.size(), 48u) << line;
    out.emplace_back(StrToFloatPrefix(line.substr(0, 23)), StrToFloatPrefix(line.substr(25)));
    p = e + 2;
  }
  return out;
}

void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->editingFinished();
}

struct TWindow {
  TempDir dir;
  TRecordingPrompt prompt;
  std::unique_ptr<TFormTimeSeriesMain> form;
  // Class and title of every dialog the window opened.
  std::vector<std::pair<std::string, std::string>> dialogs;
  std::vector<std::string> saveNames;      // answers of the save dialog, in order ("" cancels)
  std::string openName;                    // answer of the previous-WAF dialog
  std::function<void(QDialog*)> onDialog;  // drives a dialog while it is "open"
  TWindow() {
    const std::string ini = (dir / "settings.ini").string();
    DataFileHost().OpenSettings = [ini] {
      return std::make_unique<QSettings>(QString::fromStdString(ini), QSettings::IniFormat);
    };
    form = std::make_unique<TFormTimeSeriesMain>();
    form->ExecDialog = [this](QDialog* d) {
      dialogs.emplace_back(d->metaObject()->className(), d->windowTitle().toStdString());
      if (onDialog) onDialog(d);
    };
    Chart()->ChooseSaveFile = [this](const std::string&, const std::string&, const std::string&) {
      if (saveNames.empty()) return std::string();
      const std::string n = saveNames.front();
      saveNames.erase(saveNames.begin());
      return n;
    };
    Chart()->ChooseOpenFile = [this](const std::string&, const std::string&, const std::string&) {
      return openName;
    };
    form->resize(1100, 760);
    form->show();
  }
  ~TWindow() {
    form.reset();
    DataFileHost() = TDataFileHost();
  }
  TTimeSeriesFreqChart* Chart() const { return form->FreqChart; }
  TChartSeries* Series(int k) const { return Chart()->ChartFreqDomain->Series(k); }
  ::testing::AssertionResult Run() {
    form->ButtonStartCalcClick();
    return marelog::testing::QtWaitUntil([&] { return !form->Running(); }, "the analysis to end");
  }
  void Select(int entry) { Chart()->ComboBoxSpectraSelectDataFile->setCurrentIndex(entry); }
};

double AreaOf(const TChartSeries* s) {
  const auto& x = s->XValues();
  const auto& y = s->YValues();
  double sum = 0.0;
  for (double v : y) sum += v;
  return sum * (x[1] - x[0]);
}

TEST(TimeSeriesFreqChart, IrregularRunDrawsSpectraTargetsAndExports) {
  TPlotModeGuard guard;
  TWindow w;
  TFormTimeSeriesMain& form = *w.form;
  form.TakeQueuedDataFiles({WriteSea(w.dir, "sea1.dat", 0.01), WriteSea(w.dir, "sea2.dat", 0.02)});
  ASSERT_EQ(form.Model.Inputs.NoDataFiles, 2);
  Type(form.Edit(C::EditNoHeadlines), "0");
  Type(form.Edit(C::EditSampleFreq), "20");
  Type(form.Edit(C::EditGauge1CoulumnNo), "1;2");
  Type(form.Edit(C::EditGauge1CalibCoef), "X");
  Type(form.Edit(C::EditWaterDepth), "0.5");
  Type(form.Edit(C::EditSeaBedSlope), "0");
  ASSERT_TRUE(w.Run());
  TTimeSeriesFreqChart* chart = w.Chart();
  QComboBox* box = chart->ComboBoxSpectraSelectDataFile;
  ASSERT_EQ(box->count(), 4);
  EXPECT_EQ(box->itemText(0), "sea1.dat Ch: 1");
  EXPECT_EQ(box->itemText(3), "sea2.dat Ch: 2");
  EXPECT_EQ(box->currentIndex(), 0);
  const auto& out = form.Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  ASSERT_EQ(out.size(), 2u);
  const int N = out[0][0].DataNoInFFTBlock;
  ASSERT_GT(N, 8);

  // Entry 0 in stairs mode: N/2 bins of 20/N Hz, each stair centred on its bin; the area is the
  // variance of the sea (12 a^2 / 2).
  ASSERT_EQ(chart->ChartFreqDomain->SeriesCount(), 3);
  EXPECT_EQ(w.Series(0)->Kind(), TSeriesKind::Area);
  EXPECT_EQ(w.Series(0)->Graph()->lineStyle(), QCPGraph::lsStepLeft);
  ASSERT_EQ(w.Series(0)->Count(), static_cast<std::size_t>(N / 2));
  const double df = 20.0 / N;
  EXPECT_NEAR(w.Series(0)->XValues()[1] - w.Series(0)->XValues()[0], df, 1e-12);
  EXPECT_NEAR(w.Series(0)->XValues()[0], -df / 2, 1e-12);
  EXPECT_NEAR(AreaOf(w.Series(0)), 12 * 0.01 * 0.01 / 2, 0.1 * 12 * 0.01 * 0.01 / 2);
  // The bottom axis ends at 3 fp (fp within the band, f99 just above it lies below 3 fp).
  const QCPRange bottom = chart->ChartFreqDomain->BottomAxis()->range();
  EXPECT_EQ(bottom.lower, 0.0);
  EXPECT_GE(bottom.upper, 3 * 0.38);
  EXPECT_LE(bottom.upper, 3 * 0.64);
  // Irregular waves: no error series, no legend; the target runs over the axis in 4097 points.
  EXPECT_FALSE(w.Series(1)->Active());
  EXPECT_FALSE(chart->ChartFreqDomain->legend->visible());
  ASSERT_EQ(w.Series(2)->Count(), 4097u);
  EXPECT_NEAR(w.Series(2)->XValues().back(), bottom.upper, 1e-12);

  // The fourth entry is file 2, channel 2: four times the variance.
  w.Select(3);
  EXPECT_NEAR(AreaOf(w.Series(0)), 12 * 0.02 * 0.02 / 2, 0.1 * 12 * 0.02 * 0.02 / 2);

  // A target for channel 1 of file 1: drawn, described in the box in the top right corner, and
  // the left axis takes the larger of the two peaks.
  TSpecParameters jonswap;
  jonswap.Spectrum = 3;
  jonswap.WaveHeight = 0.2;
  jonswap.WavePeriod = 2.0;
  jonswap.Gamma = 3.3;
  form.Model.Inputs.FilesTestParameters[0].ChannelSpecParOverride = {{jonswap}};
  w.Select(0);
  EXPECT_TRUE(w.Series(2)->Active());
  QCPItemText* text = chart->ChartFreqDomainTargetSpectrumTextBox;
  EXPECT_TRUE(text->visible());
  EXPECT_TRUE(text->text().contains("Hm0 = 0.2 m")) << text->text().toStdString();
  const double peak = std::max(w.Series(0)->MaxYValue(), w.Series(2)->MaxYValue());
  EXPECT_NEAR(chart->ChartFreqDomain->LeftAxis()->range().upper, 1.1 * peak, 1e-12 * peak);
  // Hm0 0.2 m has 16 times the variance of Hm0 0.05 m; the measured sea has Hm0 ~0.098 m.
  EXPECT_GT(w.Series(2)->MaxYValue(), w.Series(0)->MaxYValue() / 10);
  form.PageControl1->setCurrentIndex(1);
  QCoreApplication::processEvents();
  const QRect plot = chart->ChartFreqDomain->axisRect()->rect();
  EXPECT_NEAR(text->position->pixelPosition().x(), plot.right() + 1 - form.ScaleDimension(5), 1.5);
  EXPECT_NEAR(text->position->pixelPosition().y(), plot.top() + form.ScaleDimension(5), 1.5);
  const std::string png = "/tmp/hF_freq_chart.png";
  std::filesystem::remove(png);
  w.saveNames = {png};
  chart->PopUpFreqChartSaveAsClick();
  EXPECT_TRUE(std::filesystem::file_size(png) > 1000);
  EXPECT_EQ(chart->DefaultGraphDir, "/tmp/");

  // Spectrum export: the bin frequencies (0, df, ...), not the stair edges; CR LF lines.
  const std::string spec = (w.dir / "spectrum.txt").string();
  w.saveNames = {spec};
  chart->PopUpFreqChartExportIncidentSpectraClick();
  auto lines = SeriesLines(spec);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(N / 2));
  EXPECT_EQ(lines[0].first, 0.0);
  EXPECT_NEAR(lines[1].first, df, 1e-13);
  EXPECT_NEAR(lines[5].second, w.Series(0)->YValues()[5], 1e-14);
  EXPECT_EQ(chart->DefaultTableDir, w.dir.path().string() + "/");
  // A cancelled dialog writes nothing and keeps the folder.
  chart->DefaultTableDir = "/somewhere/";
  w.saveNames = {""};
  chart->PopUpFreqChartExportIncidentSpectraClick();
  EXPECT_EQ(chart->DefaultTableDir, "/somewhere/");

  // WAF file without a previous file: model frequencies above 0 up to the target's end, each
  // factor sqrt(target / measured) within (sqrt 0.05, sqrt 20).
  const std::string waf = (w.dir / "waf.txt").string();
  w.saveNames = {waf};
  w.openName = "";
  chart->PopUpFreqChartExportWAFFileForSorvexClick();
  lines = SeriesLines(waf);
  ASSERT_FALSE(lines.empty());
  for (const auto& [f, factor] : lines) {
    EXPECT_GT(f, 0.0);
    EXPECT_LE(f, bottom.upper + 1e-12);
    EXPECT_GT(factor, std::sqrt(0.05));
    EXPECT_LT(factor, std::sqrt(20.0));
  }
  // Compounded with itself as the previous file: every factor squared, same frequencies.
  w.saveNames = {waf};
  w.openName = waf;
  chart->PopUpFreqChartExportWAFFileForSorvexClick();
  const auto twice = SeriesLines(waf);
  ASSERT_EQ(twice.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NEAR(twice[i].first, lines[i].first, 1e-13);
    EXPECT_NEAR(twice[i].second, lines[i].second * lines[i].second, 1e-9);
  }
  // An empty previous file writes nothing and says so.
  const std::string empty = (w.dir / "empty.txt").string();
  std::ofstream(empty).close();
  const std::string none = (w.dir / "none.txt").string();
  w.saveNames = {none};
  w.openName = empty;
  chart->PopUpFreqChartExportWAFFileForSorvexClick();
  EXPECT_FALSE(std::filesystem::exists(none));
  EXPECT_EQ(w.prompt.Messages.back(), kEmptyPreviousWAFFile);

  // Remove This Channel: no target drawn, no box; the left axis follows the measured peak.
  chart->TargetSpecActions[2][0]->trigger();
  const auto& overrides = form.Model.Inputs.FilesTestParameters[0].ChannelSpecParOverride;
  ASSERT_EQ(overrides.size(), 1u);
  EXPECT_EQ(overrides[0][0].Spectrum, -1);
  EXPECT_FALSE(w.Series(2)->Active());
  EXPECT_FALSE(text->visible());
  EXPECT_NEAR(chart->ChartFreqDomain->LeftAxis()->range().upper, 1.1 * w.Series(0)->MaxYValue(),
              1e-15);
  // With the target removed every ratio is 0: an empty WAF file.
  w.saveNames = {waf};
  w.openName = "";
  chart->PopUpFreqChartExportWAFFileForSorvexClick();
  EXPECT_EQ(std::filesystem::file_size(waf), 0u);
  // Reset All Channels in All Files empties every override list.
  form.Model.Inputs.FilesTestParameters[1].ChannelSpecParOverride = {{jonswap}, {jonswap}};
  chart->TargetSpecActions[1][3]->trigger();
  EXPECT_TRUE(form.Model.Inputs.FilesTestParameters[0].ChannelSpecParOverride.empty());
  EXPECT_TRUE(form.Model.Inputs.FilesTestParameters[1].ChannelSpecParOverride.empty());

  // Change > This Channel: two Adds in the dialog draw the sum of both sea states and hide the
  // box; when it closes file 1 keeps the dialog's parameters.
  double single = 0.0;
  std::size_t at1Hz = 0;
  double firstAt1Hz = 0.0;
  w.onDialog = [&](QDialog* d) {
    auto* s = qobject_cast<TFormAddStandardSpectrum*>(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FormToAddSpectrum, chart);
    s->ComboBoxSpecType->setCurrentIndex(3);
    s->ComboBoxSpecTypeChange();
    s->EditHm0->setText("0.1");
    s->EditTp->setText("2");
    ASSERT_TRUE(s->BAddStandardSpectrumClick());
    EXPECT_TRUE(text->visible());
    ASSERT_EQ(w.Series(2)->Count(), 4097u);
    single = w.Series(2)->MaxYValue();
    const auto& x = w.Series(2)->XValues();
    at1Hz = std::lower_bound(x.begin(), x.end(), 1.0) - x.begin();
    firstAt1Hz = w.Series(2)->YValues()[at1Hz];
    s->EditHm0->setText("0.05");
    s->EditTp->setText("1");
    ASSERT_TRUE(s->BAddStandardSpectrumClick());
    EXPECT_FALSE(text->visible());
  };
  chart->TargetSpecActions[0][0]->trigger();
  w.onDialog = nullptr;
  {
    const auto& o = form.Model.Inputs.FilesTestParameters[0].ChannelSpecParOverride;
    ASSERT_GE(o.size(), 1u);
    ASSERT_EQ(o[0].size(), 2u);
    EXPECT_DOUBLE_EQ(o[0][0].WaveHeight, 0.1);
    EXPECT_DOUBLE_EQ(o[0][1].WaveHeight, 0.05);
  }
  EXPECT_TRUE(w.Series(2)->Active());
  EXPECT_GE(w.Series(2)->MaxYValue(), single);
  // The second sea state (Tp 1 s) adds most near 1 Hz.
  EXPECT_GT(w.Series(2)->YValues()[at1Hz], firstAt1Hz * 1.5);
  // Change > All Channels in All Files closed at once: the channel's two sea states go to every
  // channel of every file.
  chart->TargetSpecActions[0][3]->trigger();
  const auto& o2 = form.Model.Inputs.FilesTestParameters[1].ChannelSpecParOverride;
  ASSERT_EQ(o2.size(), 2u);
  EXPECT_EQ(o2[1].size(), 2u);
  w.Select(3);
  EXPECT_TRUE(w.Series(2)->Active());
  EXPECT_FALSE(text->visible());
  w.Select(0);

  // The plot modes of the main window's setting.
  struct TModeCase {
    int Mode;
    TSeriesKind Kind;
    QCPGraph::LineStyle Style;
    double FirstX;
  };
  for (const TModeCase& m : {TModeCase{1, TSeriesKind::Area, QCPGraph::lsLine, 0.0},
                             TModeCase{2, TSeriesKind::Line, QCPGraph::lsLine, 0.0},
                             TModeCase{3, TSeriesKind::Points, QCPGraph::lsNone, 0.0},
                             TModeCase{0, TSeriesKind::Area, QCPGraph::lsStepLeft, -df / 2}}) {
    SetSpectraPlotMode(m.Mode);
    chart->ComboBoxSpectraSelectDataFileChange();
    EXPECT_EQ(chart->OldSpectraPlotMode, m.Mode);
    EXPECT_EQ(w.Series(0)->Kind(), m.Kind) << m.Mode;
    EXPECT_EQ(w.Series(0)->Graph()->lineStyle(), m.Style) << m.Mode;
    EXPECT_NEAR(w.Series(0)->XValues()[0], m.FirstX, 1e-12) << m.Mode;
    EXPECT_EQ(w.Series(0)->Count(), static_cast<std::size_t>(N / 2));
  }
  // In line mode the export writes the points as drawn.
  SetSpectraPlotMode(2);
  chart->ComboBoxSpectraSelectDataFileChange();
  w.saveNames = {spec};
  chart->PopUpFreqChartExportIncidentSpectraClick();
  EXPECT_NEAR(SeriesLines(spec)[1].first, w.Series(0)->XValues()[1], 1e-13);

  // The pop-up follows the wave type selector: target commands for irregular waves only.
  chart->PopupMenuChartFreqDomainPopup();
  EXPECT_TRUE(chart->PopUpFreqChartTargetSpectrum->menuAction()->isVisible());
  EXPECT_FALSE(chart->PopUpFreqChartExportErrorSpectrum->isVisible());

  // Properties and Print open their dialogs through the window.
  w.dialogs.clear();
  chart->Properties2->trigger();
  ASSERT_EQ(w.dialogs.size(), 1u);
  EXPECT_EQ(w.dialogs[0].first, "TFormChartProperties");
  EXPECT_EQ(w.dialogs[0].second, "Editing Chart...");
  chart->PopUpFreqChartPrint->trigger();
  ASSERT_EQ(w.dialogs.size(), 2u);
  EXPECT_EQ(w.dialogs[1].first, "QPrintDialog");

  // A channel without results: the message of its wave type, nothing drawn.
  form.Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[1].clear();
  w.prompt.Messages.clear();
  w.Select(2);
  EXPECT_EQ(w.Series(0)->Count(), 0u);
  ASSERT_EQ(w.prompt.Messages.size(), 1u);
  EXPECT_EQ(w.prompt.Messages[0], FreqDomainNotPerformedMessage(kWaveTypeIrregular));

  // Reset order (no sorting) brings back calculation order after a sort by a column.
  TSortListView* table = form.ListViewFreqDomain;
  const int hm0 = 2;  // a result column: the second file's larger values sort first descending
  table->Sorted = true;
  table->ColumnClick(hm0);
  table->ColumnClick(hm0);
  EXPECT_EQ(NameWithoutFolder(table->topLevelItem(0)->text(0).toStdString()), "sea2.dat");
  form.Nosorting1Click();
  EXPECT_EQ(table->SortColumn, -1);
  EXPECT_EQ(NameWithoutFolder(table->topLevelItem(0)->text(0).toStdString()), "sea1.dat");
  EXPECT_EQ(table->topLevelItem(0)->text(1), "1");
  EXPECT_EQ(NameWithoutFolder(table->topLevelItem(3)->text(0).toStdString()), "sea2.dat");

  // Stale results: the target series is emptied, the box hidden.
  form.Edit(C::EditWaterDepth)->setText("0.6");
  emit form.Edit(C::EditWaterDepth)->textEdited("0.6");
  EXPECT_EQ(w.Series(2)->Count(), 0u);
  EXPECT_FALSE(text->visible());
}

TEST(TimeSeriesFreqChart, RegularRunDrawsBarsAndErrorSpectrum) {
  TPlotModeGuard guard;
  TWindow w;
  TFormTimeSeriesMain& form = *w.form;
  form.ComboBoxWaveType->setCurrentIndex(1);
  form.TakeQueuedDataFiles({WriteRegular(w.dir, "reg.dat", 0.02)});
  Type(form.Edit(C::EditNoHeadlines), "0");
  Type(form.Edit(C::EditSampleFreq), "20");
  Type(form.Edit(C::EditGauge1CoulumnNo), "1");
  Type(form.Edit(C::EditGauge1CalibCoef), "X");
  Type(form.Edit(C::EditWaterDepth), "0.5");
  Type(form.Edit(C::EditRegularWavePeriod1), "2");
  TTimeSeriesFreqChart* chart = w.Chart();
  SetSpectraPlotMode(2);  // regular waves are drawn as stairs whatever the setting
  ASSERT_TRUE(w.Run()) << (w.prompt.Messages.empty() ? "" : w.prompt.Messages.back());
  const auto& out = form.Model.Results.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray;
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].size(), 1u);
  ASSERT_FALSE(out[0][0].AmpFreqDomain.empty()) << out[0][0].ErrorStr;
  EXPECT_EQ(chart->OldSpectraPlotMode, 0);
  EXPECT_EQ(w.Series(0)->Kind(), TSeriesKind::Area);
  EXPECT_EQ(w.Series(0)->Graph()->lineStyle(), QCPGraph::lsStepLeft);
  // The first harmonic is a bar of area a^2/2 centred on 0.5 Hz.
  const auto& x = w.Series(0)->XValues();
  const auto& y = w.Series(0)->YValues();
  ASSERT_GT(x.size(), 2u);
  const std::size_t top = std::max_element(y.begin(), y.end()) - y.begin();
  ASSERT_GT(top + 1, 1u);
  const double width = x[1] - x[0];
  EXPECT_NEAR(x[top] + width / 2, 0.5, 1e-9);
  EXPECT_NEAR(y[top] * width, 0.02 * 0.02 / 2, 0.03 * 0.02 * 0.02 / 2);
  const double H = static_cast<double>(out[0][0].AmpFreqDomain.size());
  EXPECT_NEAR(chart->ChartFreqDomain->BottomAxis()->range().upper, (H + 0.5) / 2.0, 1e-12);
  // The error spectrum is shown with the legend; its export writes the bin frequencies n de.
  EXPECT_TRUE(w.Series(1)->Active());
  EXPECT_TRUE(chart->ChartFreqDomain->legend->visible());
  chart->ChartFreqDomain->savePng("/tmp/hF_freq_chart_regular.png", 700, 400);
  const std::size_t M = out[0][0].ErrorSpectrum.size();
  ASSERT_EQ(w.Series(1)->Count(), M - 1);
  chart->PopupMenuChartFreqDomainPopup();
  EXPECT_FALSE(chart->PopUpFreqChartTargetSpectrum->menuAction()->isVisible());
  EXPECT_TRUE(chart->PopUpFreqChartExportErrorSpectrum->isVisible());
  const std::string err = (w.dir / "error.txt").string();
  w.saveNames = {err};
  chart->PopUpFreqChartExportErrorSpectrumClick();
  const auto lines = SeriesLines(err);
  ASSERT_EQ(lines.size(), M - 1);
  const double de = 10.0 / static_cast<double>(M);
  EXPECT_NEAR(lines[0].first, de, 1e-12);
  EXPECT_NEAR(lines[1].first, 2 * de, 1e-12);
  // No target for regular waves: the WAF command writes nothing.
  const std::string waf = (w.dir / "waf.txt").string();
  w.saveNames = {waf};
  chart->PopUpFreqChartExportWAFFileForSorvexClick();
  EXPECT_FALSE(std::filesystem::exists(waf));
}

TEST(TimeSeriesFreqChart, ForcesAndMomentsKeepTheFrequencyPageOnItsTable) {
  TWindow w;
  TFormTimeSeriesMain& form = *w.form;
  QTabBar* tabs = form.PageControl1->tabBar();
  auto clickGraph = [&] {
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    QCoreApplication::processEvents();
  };
  form.GroupBoxOutputFreqDomainAnalysis->show();
  clickGraph();
  EXPECT_EQ(form.PageControl1->currentIndex(), 1);
  form.PageControl1->setCurrentIndex(0);
  form.ComboBoxDataTypeToAnalyse->setCurrentIndex(kDataTypeForcesAndMoments);
  form.GroupBoxOutputFreqDomainAnalysis->show();
  form.GroupBoxOutputTimeDomainAnalysis->show();
  form.PageControl2->setCurrentIndex(0);
  clickGraph();
  EXPECT_EQ(form.PageControl1->currentIndex(), 0);
  EXPECT_EQ(form.PageControl2->tabText(form.PageControl2->currentIndex()), "Graph");
  // The keyboard and the wheel are refused too.
  struct TSwitch {
    QWidget* target;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  };
  for (const TSwitch& k : {TSwitch{tabs, Qt::Key_Right, {}}, TSwitch{tabs, Qt::Key_End, {}},
                           TSwitch{form.PageControl1, Qt::Key_Tab, Qt::ControlModifier},
                           TSwitch{form.PageControl1, Qt::Key_PageDown, Qt::ControlModifier}}) {
    form.PageControl2->setCurrentIndex(0);
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
    QCoreApplication::sendEvent(k.target, &press);
    EXPECT_EQ(form.PageControl1->currentIndex(), 0) << k.key;
    EXPECT_EQ(form.PageControl2->tabText(form.PageControl2->currentIndex()), "Graph") << k.key;
  }
  QWheelEvent wheel(tabs->rect().center(), tabs->mapToGlobal(tabs->rect().center()), {}, {0, -120},
                    Qt::NoButton, {}, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(tabs, &wheel);
  EXPECT_EQ(form.PageControl1->currentIndex(), 0);
  // Other keys pass, and leave the time page alone.
  form.PageControl2->setCurrentIndex(0);
  QKeyEvent other(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QCoreApplication::sendEvent(form.PageControl1, &other);
  EXPECT_EQ(form.PageControl2->currentIndex(), 0);
  // Elevations: the keyboard switches pages as usual.
  form.ComboBoxDataTypeToAnalyse->setCurrentIndex(0);
  QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, {});
  QCoreApplication::sendEvent(tabs, &right);
  EXPECT_EQ(form.PageControl1->currentIndex(), 1);
}

}  // namespace
