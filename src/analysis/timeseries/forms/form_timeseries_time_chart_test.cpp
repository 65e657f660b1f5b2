#include "analysis/timeseries/forms/form_timeseries_time_chart.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "analysis/timeseries/forms/form_timeseries_main.h"
#include "analysis/timeseries/forms/form_timeseries_peak_papers.h"
#include "analysis/timeseries/forms/form_timeseries_tables_test_support.h"
#include "datafiles/forms/data_file_host.h"
#include "testing/qt_wait.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/forms/add_distribution_dialog.h"
#include "ui/forms/recording_prompt_test_support.h"

namespace {

using marelog::testing::TempDir;
using C = TTimeSeriesControl;

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The shared two-gauge irregular sea, 4096 samples at 20 Hz.
std::string WriteSea(const TempDir& dir, const std::string& name, double amplitude) {
  return timeseries_window_test::WriteSea(dir, name, amplitude, 4096);
}

struct TWindow {
  TempDir dir;
  TRecordingPrompt prompt;
  std::unique_ptr<TFormTimeSeriesMain> form;
  std::vector<std::filesystem::path> saved;  // answers of the save dialog, in order
  TWindow() {
    const std::string ini = (dir / "settings.ini").string();
    DataFileHost().OpenSettings = [ini] {
      return std::make_unique<QSettings>(QString::fromStdString(ini), QSettings::IniFormat);
    };
    form = std::make_unique<TFormTimeSeriesMain>();
    form->ExecDialog = [](QDialog*) {};
    Chart()->ChooseSaveFile = [this](const std::string&, const std::string&, const std::string&) {
      if (saved.empty()) return std::string();
      const std::string n = saved.front().string();
      saved.erase(saved.begin());
      return n;
    };
  }
  ~TWindow() {
    form.reset();
    DataFileHost() = TDataFileHost();
  }
  TFormTimeSeriesTimeChart* Chart() const { return form->TimeChart; }
  // Selects a graph type as the user does.
  void Graph(int item) {
    Chart()->ComboBoxTimeDomainGraphType->setCurrentIndex(item);
    emit Chart()->ComboBoxTimeDomainGraphType->activated(item);
  }
  // Puts result entries into the selector as a row writer does and lets the window draw.
  void Select(std::vector<std::string> items, int index) {
    auto& sel = form->Model.Tables.TimedomainSelectDataFile;
    sel.Items = std::move(items);
    sel.ItemIndex = index;
    sel.ChangeRequested = true;
    Chart()->SyncSelector();
    sel.ChangeRequested = false;
  }
};

void Type(QLineEdit* e, const char* text) {
  e->setText(text);
  emit e->editingFinished();
}

TEST(TimeSeriesTimeChart, RunOfTwoFilesDrawsEveryElevationGraph) {
  TWindow w;
  TFormTimeSeriesMain& form = *w.form;
  form.NumberOfProcessors = 2;
  form.TakeQueuedDataFiles({WriteSea(w.dir, "sea1.dat", 0.01), WriteSea(w.dir, "sea2.dat", 0.02)});
  ASSERT_EQ(form.Model.Inputs.NoDataFiles, 2);
  Type(form.Edit(C::EditNoHeadlines), "0");
  Type(form.Edit(C::EditSampleFreq), "20");
  Type(form.Edit(C::EditGauge1CoulumnNo), "1;2");
  Type(form.Edit(C::EditGauge1CalibCoef), "X");
  Type(form.Edit(C::EditWaterDepth), "0.5");
  Type(form.Edit(C::EditSeaBedSlope), "0");
  form.ButtonStartCalcClick();
  ASSERT_TRUE(
      marelog::testing::QtWaitUntil([&] { return !form.Running(); }, "the analysis to end"));
  TFormTimeSeriesTimeChart* ch = w.Chart();
  const auto& out = form.Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray;
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(ch->ComboBoxTimedomainSelectDataFile->count(), 4);
  EXPECT_EQ(ch->ComboBoxTimedomainSelectDataFile->currentIndex(), 0);
  ASSERT_EQ(ch->ComboBoxTimeDomainGraphType->count(), 3);

  // Wave height distribution: one measured and one Rayleigh point per wave.
  const auto& o = out[0][0];
  const std::size_t N = o.ArrayWaveDistribution.size();
  ASSERT_GT(N, 10u);
  EXPECT_EQ(ch->ChartTimeDomain->ChartTitle(), "Wave Height Distribution");
  // The legend sits below the plot: no point lies under it.
  EXPECT_TRUE(ch->ChartTimeDomain->legend->visible());
  EXPECT_EQ(ch->ChartTimeDomain->legend->layout(), ch->ChartTimeDomain->plotLayout());
  EXPECT_EQ(ch->SeriesTimeDomainIncidentProb->Count(), N);
  EXPECT_EQ(ch->SeriesTimeDomainRayleigh->Count(), N);
  EXPECT_TRUE(ch->SeriesTimeDomainIncidentProb->Active());
  EXPECT_NEAR(ch->SeriesTimeDomainIncidentProb->XValues()[0],
              std::pow(o.ArrayWaveDistribution[0][1] / o.Statistics.Hm, 2), 1e-12);
  EXPECT_NEAR(ch->ChartTimeDomain->LeftAxis()->range().lower, 100.0 / (N + 1) / 1.5, 1e-9);
  // The left axis carries the fixed exceedance labels.
  EXPECT_TRUE(ch->ChartTimeDomain->LeftAxis()->ticker().dynamicCast<QCPAxisTickerText>());
  // The mark of point k is the wave of row k.
  EXPECT_EQ(ch->MarkText(ch->SeriesTimeDomainIncidentProb, 0).rfind("H = ", 0), 0u);
  // The second x axis: (H/Hs)^2.
  ch->ComboBoxXAxisTimeDomain->setCurrentIndex(1);
  emit ch->ComboBoxXAxisTimeDomain->activated(1);
  EXPECT_NEAR(ch->SeriesTimeDomainIncidentProb->XValues()[0],
              std::pow(o.ArrayWaveDistribution[0][1] / o.Statistics.Hs, 2), 1e-12);
  EXPECT_EQ(ch->ChartTimeDomain->BottomAxis()->label(), "(H/Hs)\xC2\xB2");

  // Export of the measured points: one CR LF line per point, two 23-character fields.
  w.saved = {w.dir / "measured.txt"};
  emit ch->MeasuredExceedenceProbability1->triggered();
  const std::string text = ReadAll(w.dir / "measured.txt");
  std::size_t lines = 0;
  for (std::size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 2) ++lines;
  EXPECT_EQ(lines, N);
  EXPECT_EQ(text.find('\n'), 23u + 2u + 23u + 1u);
  EXPECT_EQ(ch->DefaultTableDir, (w.dir.path() / "").string());

  // Joint distribution: count boxes, increments written back.
  w.Graph(1);
  EXPECT_EQ(ch->ChartTimeDomain->ChartTitle(), "Joint Distribution of Wave Height and Period");
  EXPECT_GT(ch->ChartTimeDomain->SeriesCount(), 20);
  EXPECT_TRUE(ch->GroupBoxTimeDomainGridSize->isVisibleTo(ch));
  EXPECT_GT(ch->PeriodIncrement(), 0.0);
  EXPECT_EQ(ch->EditTimeDomainPeriodInc->text().toStdString(),
            FloatToStrGeneral(ch->PeriodIncrement()));
  EXPECT_EQ(ch->SeriesTimeDomainIncidentProb->Count(), 0u);  // only drawn under item 0

  // Groupiness: the elevation and the groupiness factor against prototype time.
  w.Graph(2);
  EXPECT_EQ(ch->ChartTimeDomain->ChartTitle(), "Groupiness factor");
  EXPECT_EQ(ch->SeriesTimeSeries->Count(), o.EtaArray.size());
  EXPECT_EQ(ch->SeriesTimeDomainGF->Count(), o.GFArray.size());
  EXPECT_TRUE(ch->SeriesTimeDomainGF->Active());
  EXPECT_FALSE(ch->SeriesTimeDomainRayleigh->ShowInLegend());

  // Another entry (second file, second channel).
  w.Graph(0);
  ch->ComboBoxTimedomainSelectDataFile->setCurrentIndex(3);
  emit ch->ComboBoxTimedomainSelectDataFile->activated(3);
  EXPECT_EQ(ch->SeriesTimeDomainIncidentProb->Count(), out[1][1].ArrayWaveDistribution.size());

  // The distribution dialog on the third entry: the second file's first channel; Add twice
  // leaves one curve of 10000 points.
  w.Graph(0);
  ch->ComboBoxTimedomainSelectDataFile->setCurrentIndex(2);
  emit ch->ComboBoxTimedomainSelectDataFile->activated(2);
  std::string file, depth;
  form.ExecDialog = [&](QDialog* d) {
    auto* dialog = qobject_cast<TFormAddWaveHeightDistributionFunction*>(d);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    file = dialog->FileName;
    depth = dialog->EditWaterDepth->text().toStdString();
    EXPECT_TRUE(dialog->ButtonAddClick());
    EXPECT_TRUE(dialog->ButtonAddClick());
    dialog->close();
  };
  ch->PopupMenuChartTimeDomainPopup();
  EXPECT_TRUE(ch->PopUpTimeChartAddDistributionFunction->isVisible());
  emit ch->PopUpTimeChartAddDistributionFunction->triggered();
  form.ExecDialog = [](QDialog*) {};
  EXPECT_EQ(NameWithoutFolder(file), "sea2.dat");
  EXPECT_EQ(
      depth,
      FloatToStrGeneral(
          out[1][0].WaterDepth *
          form.Model.Results.TimeSeriesAnalysisResultsInputWaveElevationArray[1].LengthScale));
  EXPECT_EQ(ch->SeriesTimeDomainGlukhovskiy->Count(), 10000u);
  EXPECT_TRUE(ch->SeriesTimeDomainGlukhovskiy->Active());
  EXPECT_TRUE(ch->SeriesTimeDomainGlukhovskiy->ShowInLegend());
  ch->PopupMenuChartTimeDomainPopup();
  EXPECT_TRUE(ch->GlukhovskiyExceedenceProbabillity1->isEnabled());
  EXPECT_FALSE(ch->BattjesGroenendijkExceedenceProbabillity1->isEnabled());
  // An x-axis change takes the added curves away.
  emit ch->ComboBoxXAxisTimeDomain->activated(1);
  EXPECT_EQ(ch->SeriesTimeDomainGlukhovskiy->Count(), 0u);

  // An entry outside the irregular output array draws nothing and reads nothing.
  form.Model.Results.TimeSeriesAnalysisIrregularResultsOutputWaveElevationArray[1].resize(1);
  ch->ComboBoxTimedomainSelectDataFile->setCurrentIndex(3);  // second file, second channel
  ch->ComboBoxXAxisTimeDomainChange();
  EXPECT_EQ(ch->SeriesTimeDomainIncidentProb->Count(), 0u);
  EXPECT_EQ(ch->SeriesTimeDomainRayleigh->Count(), 0u);
  ch->ComboBoxTimedomainSelectDataFile->addItem("beyond");  // entry 4: a third file
  ch->ComboBoxTimedomainSelectDataFile->setCurrentIndex(4);
  ch->ComboBoxXAxisTimeDomainChange();
  EXPECT_EQ(ch->SeriesTimeDomainIncidentProb->Count(), 0u);

#ifdef MARELOG_TEST_ARTEFACT_DIR
  ch->ComboBoxTimedomainSelectDataFile->setCurrentIndex(0);
  ch->ComboBoxTimeDomainSelectDataFileChange();
  ch->resize(900, 500);
  SaveChartToFile(ch->ChartTimeDomain,
                  std::string(MARELOG_TEST_ARTEFACT_DIR) + "/ts-time-chart.png", 800, 450);
#endif
}

// Forces and moments of one file: N samples of F = 2 + sin, M = F (1 + 0.1 cos) with peaks.
void FillForceMoment(TFormTimeSeriesMain& form, int N) {
  form.ComboBoxDataTypeToAnalyse->setCurrentIndex(kDataTypeForcesAndMoments);
  form.ComboBoxDataTypeToAnalyseChange();
  auto& R = form.Model.Results;
  R.TimeSeriesAnalysisResultsInputForceMomentArray.resize(1);
  auto& in = R.TimeSeriesAnalysisResultsInputForceMomentArray[0];
  in.SampleFreq = 10.0;
  in.LengthScale = 4.0;
  R.TimeSeriesAnalysisResultsOutputForceMomentArray.resize(1);
  auto& o = R.TimeSeriesAnalysisResultsOutputForceMomentArray[0];
  for (int i = 0; i < N; ++i) {
    const double F = i == 0 ? 0.0 : 2.0 + std::sin(0.1 * i);
    o.TimeSeriesForceArray.push_back(static_cast<float>(F));
    o.TimeSeriesMomentArray.push_back(static_cast<float>(F * (1.0 + 0.1 * std::cos(0.1 * i))));
  }
  o.MinForceArray = {{-3.0, 1.0}, {-2.0, 2.0}, {-1.0, 3.0}};
  o.MaxForceArray = {{1.0, 1.5}, {2.0, 2.5}, {4.0, 3.5}, {8.0, 4.5}};
  o.MinMomentArray = {{-1.0, 1.0}};
  o.MaxMomentArray = {{0.125, 1.0}, {0.5, 2.0}};
}

TEST(TimeSeriesTimeChart, ForcesAndMomentsFillInBulkAndRefillOnGraphChange) {
  TWindow w;
  const int N = 5000;
  FillForceMoment(*w.form, N);
  TFormTimeSeriesTimeChart* ch = w.Chart();
  w.Select({"a.dat"}, 0);
  ASSERT_EQ(ch->ComboBoxTimeDomainGraphType->count(), 5);
  EXPECT_TRUE(w.prompt.Messages.empty());
  struct Case {
    int graph;
    const char* title;
    TChartSeries* series;
    std::size_t count;
  } cases[] = {
      {0, "Force and Moment Time Series", ch->SeriesForceTimeSeries, std::size_t(N)},
      {1, "Force Distribution", ch->SeriesMaxForce, 4},
      {2, "Moment Distribution", ch->SeriesMaxMoment, 2},
      {3, "Moment vs. Force", ch->SeriesForceMoment, std::size_t(N)},
      {4, "Attack Point vs. Force", ch->SeriesForceArm, std::size_t(N - 1)},  // F = 0 left out
      {0, "Force and Moment Time Series", ch->SeriesMomentTimeSeries, std::size_t(N)},
  };
  for (const auto& c : cases) {
    w.Graph(c.graph);
    EXPECT_EQ(ch->ChartTimeDomain->ChartTitle(), c.title);
    EXPECT_TRUE(c.series->Active()) << c.title;
    EXPECT_EQ(c.series->Count(), c.count) << c.title;
  }
  // Time axis in prototype time: sample i at i sqrt(4) / 10 s.
  EXPECT_NEAR(ch->SeriesForceTimeSeries->XValues()[10], 10 * 2.0 / 10.0, 1e-12);
  // Attack point graph: two length scales around the arm at the first largest force.
  w.Graph(4);
  const QCPRange r = ch->ChartTimeDomain->LeftAxis()->range();
  EXPECT_NEAR(r.upper - r.lower, 8.0, 1e-6);
  EXPECT_FALSE(ch->SeriesForceArm->ShowInLegend());
  EXPECT_TRUE(ch->GroupBoxWaterLevelForcesAndMoments->isVisibleTo(ch));
  Type(ch->EditWLForceAndMoments, "0.25");
  ASSERT_EQ(ch->SeriesWL->Count(), 2u);
  EXPECT_DOUBLE_EQ(ch->SeriesWL->YValues()[0], 1.0);  // 0.25 m model x scale 4

  // Force peaks on exponential paper: P = j / (n + 1), point k is row k of the matrix.
  w.Graph(1);
  ASSERT_EQ(ch->SeriesMinForce->Count(), 3u);
  EXPECT_DOUBLE_EQ(ch->SeriesMaxForce->XValues()[3], 8.0);
  EXPECT_DOUBLE_EQ(ch->SeriesMaxForce->YValues()[3], 100.0 / 5.0);
  EXPECT_EQ(ch->MarkText(ch->SeriesMaxForce, 3), "F = 8\rt = 4.5");
  EXPECT_EQ(ch->MarkText(ch->SeriesMinForce, 0), "F = -3\rt = 1");
  // "Show Marks" puts one box on every force peak, at the point drawn; unchecked, none is left.
  EXPECT_TRUE(ch->ChartTimeDomain->MarkItems().empty());
  ch->CheckBoxGraphTimeDomainMarks->setChecked(true);
  ch->CheckBoxGraphTimeDomainMarksClick();
  const auto& marks = ch->ChartTimeDomain->MarkItems();
  ASSERT_EQ(marks.size(), ch->SeriesMaxForce->Count() + ch->SeriesMinForce->Count());
  const auto max3 = std::find_if(marks.begin(), marks.end(),
                                 [](QCPItemText* t) { return t->text() == "F = 8\nt = 4.5"; });
  ASSERT_NE(max3, marks.end());
  EXPECT_EQ((*max3)->position->coords(),
            QPointF(ch->SeriesMaxForce->XValues()[3], ch->SeriesMaxForce->YValues()[3]));
  ch->CheckBoxGraphTimeDomainMarks->setChecked(false);
  ch->CheckBoxGraphTimeDomainMarksClick();
  EXPECT_TRUE(ch->ChartTimeDomain->MarkItems().empty());

  // Matrix exports: values as stored, 23-character fields, one blank, CR LF.
  w.saved = {w.dir / "maxmoment.txt"};
  emit ch->IndividualMaximumMomentPeaks1->triggered();
  EXPECT_EQ(ReadAll(w.dir / "maxmoment.txt"),
            " 1.25000000000000E-0001  1.00000000000000E+0000\r\n"
            " 5.00000000000000E-0001  2.00000000000000E+0000\r\n");
  w.saved = {w.dir / "minforce.txt"};
  emit ch->IndividualMinimumForcePeaks1->triggered();
  EXPECT_EQ(ReadAll(w.dir / "minforce.txt").substr(0, 49),
            "-3.00000000000000E+0000  1.00000000000000E+0000\r\n");
  // A cancelled dialog writes nothing and keeps the folder.
  const std::string folder = ch->DefaultTableDir;
  emit ch->ArmvsForce1->triggered();
  EXPECT_EQ(ch->DefaultTableDir, folder);
  // Pop-up items follow the data type.
  ch->PopupMenuChartTimeDomainPopup();
  EXPECT_TRUE(ch->ArmvsForce1->isVisible());
  EXPECT_FALSE(ch->MeasuredExceedenceProbability1->isVisible());
  EXPECT_FALSE(ch->RunUpExceedenceProbability1->isVisible());
  EXPECT_TRUE(w.prompt.Messages.empty()) << w.prompt.Messages.front();
}

// Forces of one channel whose maxima follow a Weibull law exactly at the plotting positions:
// x_j = A (-ln P_j)^(1/k), P_j = j/(n+1), so the refit must find about k and A.
TEST(TimeSeriesTimeChart, PeaksOnWeibullPaperAndRefit) {
  TWindow w;
  TFormTimeSeriesMain& form = *w.form;
  form.ComboBoxDataTypeToAnalyse->setCurrentIndex(kDataTypeForces);
  form.ComboBoxDataTypeToAnalyseChange();
  auto& R = form.Model.Results;
  R.TimeSeriesAnalysisResultsInputForceArray.resize(1);
  R.TimeSeriesAnalysisResultsOutputForceArray.resize(1);
  R.TimeSeriesAnalysisResultsOutputForceArray[0].resize(1);
  auto& o = R.TimeSeriesAnalysisResultsOutputForceArray[0][0];
  const int n = 400;
  const double k = 2.0, A = 1.5;
  for (int j = n; j >= 1; --j) {
    const double x = A * std::pow(-std::log(j / (n + 1.0)), 1.0 / k);
    o.MaxForceArray.push_back({x, static_cast<double>(j)});
    o.MinForceArray.push_back({-x, static_cast<double>(j)});
  }
  // Stored fits deliberately off: the refit must replace them in the boxes.
  o.kWeibullBestFitForceMaxExtremes = o.kWeibullBestFitForceMinExtremes = 1.0;
  o.AWeibullBestFitForceMaxExtremes = 1.0;
  o.AWeibullBestFitForceMinExtremes = -1.0;
  w.Select({"f.dat Ch: 1"}, 0);
  TFormTimeSeriesTimeChart* ch = w.Chart();
  TFormTimeSeriesPeakPapers* pp = ch->PeakPapers;
  EXPECT_EQ(ch->ChartTimeDomain->ChartTitle(), "Force Distribution");
  EXPECT_EQ(ch->SeriesMaxForce->Count(), std::size_t(n));
  EXPECT_EQ(ch->SeriesMinForce->Count(), std::size_t(n));

  pp->ComboBoxPlottingPaper->setCurrentIndex(1);
  pp->ComboBoxShowDistribution->setCurrentIndex(1);
  emit pp->ComboBoxShowDistribution->activated(1);
  EXPECT_EQ(pp->EditKParametermaxPeaks->text(), "1");
  EXPECT_EQ(ch->ChartTimeDomain->LeftAxis()->label(), "-ln(1-F)");
  EXPECT_TRUE(TMarelogChart::AxisLogarithmic(ch->ChartTimeDomain->BottomAxis()));
  // On Weibull paper the point of the j-th largest peak sits at -ln P.
  EXPECT_NEAR(ch->SeriesMaxForce->YValues()[n - 1], -std::log(1.0 / (n + 1.0)), 1e-12);

  pp->ButtonRefitWeibull->click();
  const double kMax = pp->EditKParametermaxPeaks->text().toDouble();
  const double aMax = pp->EditAParametermaxPeaks->text().toDouble();
  EXPECT_NEAR(kMax, k, 0.05 * k);
  EXPECT_NEAR(aMax, A, 0.05 * A);
  EXPECT_NEAR(pp->EditKParameterminPeaks->text().toDouble(), kMax, 1e-9);
  EXPECT_NEAR(pp->EditAParameterminPeaks->text().toDouble(), -aMax, 1e-9);  // min side negated
  // The refitted curve is the straight line Y = (X / A)^k of the shown parameters.
  ASSERT_EQ(ch->Series2->Count(), std::size_t(n));
  for (std::size_t i = 0; i < ch->Series2->Count(); i += 37) {
    const double X = ch->Series2->XValues()[i];
    EXPECT_NEAR(ch->Series2->YValues()[i], std::pow(X / aMax, kMax), 1e-9);
  }
  EXPECT_TRUE(w.prompt.Messages.empty());
  // A threshold not below every magnitude: the refit failure, the graph left empty.
  pp->EditThresholdxmarkmaxPeaks->setText("0.5");
  pp->ButtonRefitWeibull->click();
  ASSERT_FALSE(w.prompt.Messages.empty());
  EXPECT_EQ(w.prompt.Messages.back(), kRefitWeibullFailed);
  EXPECT_EQ(ch->SeriesMaxForce->Count(), 0u);
  // Any other redraw shows the stored fit again.
  emit pp->ComboBoxPlottingPaper->activated(1);
  EXPECT_EQ(pp->EditKParametermaxPeaks->text(), "1");
  EXPECT_EQ(ch->SeriesMaxForce->Count(), std::size_t(n));
}

TEST(TimeSeriesTimeChart, RunUpEventsOnExponentialAndGumbelPaper) {
  TWindow w;
  TFormTimeSeriesMain& form = *w.form;
  form.ComboBoxDataTypeToAnalyse->setCurrentIndex(kDataTypeRunUpDown);
  form.ComboBoxDataTypeToAnalyseChange();
  auto& R = form.Model.Results;
  R.TimeSeriesAnalysisResultsInputRunUpDownArray.resize(1);
  R.TimeSeriesAnalysisResultsOutputRunUpDownArray.resize(1);
  R.TimeSeriesAnalysisResultsOutputRunUpDownArray[0].resize(1);
  auto& o = R.TimeSeriesAnalysisResultsOutputRunUpDownArray[0][0];
  o.LineRunUpArray = {{0.1, 1.0}, {0.2, 2.0}, {0.4, 3.0}};
  o.LineRunDownArray = {{0.05, 1.5}, {0.15, 2.5}};
  w.Select({"u.dat Ch: 1"}, 0);
  TFormTimeSeriesTimeChart* ch = w.Chart();
  EXPECT_EQ(ch->ChartTimeDomain->ChartTitle(), "Run-Up/Run-Down Distribution");
  ASSERT_EQ(ch->SeriesLineRunup->Count(), 3u);
  ASSERT_EQ(ch->SeriesLineRundown->Count(), 2u);
  EXPECT_DOUBLE_EQ(ch->SeriesLineRunup->YValues()[0], 75.0);  // smallest of 3: P = 3/4
  EXPECT_EQ(ch->MarkText(ch->SeriesLineRunup, 2), "Ru = 0.4\rt = 3");
  EXPECT_EQ(ch->MarkText(ch->SeriesLineRundown, 0), "Rd = 0.05\rt = 1.5");
  // Log-normal on Gumbel paper: mu and sigma of ln x, min side negated; one curve point per peak.
  TFormTimeSeriesPeakPapers* pp = ch->PeakPapers;
  pp->ComboBoxPlottingPaper->setCurrentIndex(2);
  pp->ComboBoxShowDistribution->setCurrentIndex(3);
  emit pp->ComboBoxShowDistribution->activated(3);
  const double mu = (std::log(0.1) + std::log(0.2) + std::log(0.4)) / 3.0;
  EXPECT_NEAR(pp->EditThresholdxmarkmaxPeaks->text().toDouble(), mu, 1e-4);
  EXPECT_NEAR(pp->EditThresholdxmarkminPeaks->text().toDouble(),
              -(std::log(0.05) + std::log(0.15)) / 2.0, 1e-4);
  EXPECT_EQ(ch->Series2->Count(), 3u);
  EXPECT_EQ(ch->Series1->Count(), 2u);
  EXPECT_EQ(ch->ChartTimeDomain->LeftAxis()->label(), "-ln(-ln(F))");
  EXPECT_TRUE(w.prompt.Messages.empty());
}

TEST(TimeSeriesTimeChart, DistributionDialogBeforeARunDrawsNothing) {
  TWindow w;
  TFormTimeSeriesTimeChart* ch = w.Chart();
  ch->ComboBoxTimedomainSelectDataFile->addItem("sea1.dat Ch: 1");
  ch->ComboBoxTimedomainSelectDataFile->setCurrentIndex(0);
  bool added = true;
  w.form->ExecDialog = [&](QDialog* d) {
    auto* dialog = qobject_cast<TFormAddWaveHeightDistributionFunction*>(d);
    ASSERT_NE(dialog, nullptr);
    dialog->show();
    dialog->EditWaterDepth->setText("0.5");
    added = dialog->ButtonAddClick();
  };
  ch->PopUpTimeChartAddDistributionFunctionClick();
  EXPECT_FALSE(added);
  ASSERT_FALSE(w.prompt.Messages.empty());
  EXPECT_EQ(w.prompt.Messages.back(), kNoIrregularWaveResults);
  EXPECT_EQ(ch->SeriesTimeDomainGlukhovskiy->Count(), 0u);
}

TEST(TimeSeriesTimeChart, RegularWaveDrawsTheMeasuredPeriodAndTheWaveModel) {
  TWindow w;
  TFormTimeSeriesMain& form = *w.form;
  form.ComboBoxWaveType->setCurrentIndex(kWaveTypeRegular);
  auto& R = form.Model.Results;
  R.TimeSeriesAnalysisResultsInputWaveElevationArray.resize(1);
  R.TimeSeriesAnalysisResultsInputWaveElevationArray[0].WaveType = kWaveTypeRegular;
  R.TimeSeriesAnalysisResultsInputWaveElevationArray[0].SampleFreq = 20;
  R.TimeSeriesAnalysisResultsInputWaveElevationArray[0].LengthScale = 1;
  R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray.resize(1);
  R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray[0].resize(1);
  auto& o = R.TimeSeriesAnalysisRegularResultsOutputWaveElevationArray[0][0];
  o.Succesfull = true;
  o.H = 0.05;
  o.WavePeriod = 2.0;
  o.WaterDepth = 0.6;
  for (int i = 0; i < 1000; ++i) o.EtaArray.push_back(0.025 * std::cos(2 * M_PI * i / 1000.0));
  w.Select({"r.dat Ch: 1"}, 0);
  TFormTimeSeriesTimeChart* ch = w.Chart();
  EXPECT_EQ(ch->ChartTimeDomain->ChartTitle(), "Time Series");
  ASSERT_EQ(ch->SeriesTimeSeries->Count(), 1000u);
  EXPECT_NEAR(ch->SeriesTimeSeries->XValues()[500], 1.0, 1e-12);  // i T / 1000
  EXPECT_EQ(ch->SeriesTimeDomainTimeSeriesWaveModel->Count(), 1000u);
  EXPECT_FALSE(ch->SeriesTimeDomainTimeSeriesWaveModel->Title().empty());
  EXPECT_FALSE(ch->ComboBoxTimeDomainGraphType->isVisibleTo(ch));
  // A failed entry shows the box while no run is going.
  o.EtaArray.clear();
  ch->ComboBoxTimeDomainSelectDataFileChange();
  ASSERT_EQ(w.prompt.Messages.size(), 1u);
  EXPECT_EQ(w.prompt.Messages[0].rfind("Time domain analysis not successfully performed", 0), 0u);
  EXPECT_EQ(ch->SeriesTimeSeries->Count(), 0u);
}

}  // namespace

namespace {

// Print on the chart's menu, to a PDF file: the words on paper are as tall as the chart's fonts
// are in points on screen, and the chart's title is among them.
TEST(TimeSeriesTimeChart, PrintKeepsTheScreenFontSizes) {
  const QString totext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  if (totext.isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  TWindow w;
  FillForceMoment(*w.form, 500);
  TFormTimeSeriesTimeChart* ch = w.Chart();
  w.Select({"a.dat"}, 0);
  w.Graph(0);
  ch->ChartTimeDomain->resize(900, 500);
  // Most words of the chart are its tick labels.
  const double ticks = ch->ChartTimeDomain->BottomAxis()->tickLabelFont().pointSizeF();
  ASSERT_GT(ticks, 0.0);
  const QString pdf = QString::fromStdString((w.dir / "printed.pdf").string());
  bool asked = false;
  w.form->ExecDialog = [&](QDialog* d) {
    auto* dialog = qobject_cast<QPrintDialog*>(d);
    ASSERT_NE(dialog, nullptr);
    asked = true;
    dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
    dialog->printer()->setOutputFileName(pdf);
    dialog->setResult(QDialog::Accepted);
  };
  ch->PopUpTimeChartPrintClick();
  ASSERT_TRUE(asked);
  EXPECT_TRUE(w.prompt.Messages.empty());

  QProcess p;
  p.start(totext, {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QString boxes = QString::fromUtf8(p.readAllStandardOutput());
  const QRegularExpression word(
      "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">"
      "([^<]*)</word>");
  std::vector<double> heights;
  QStringList texts;
  for (auto it = word.globalMatch(boxes); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    heights.push_back(m.captured(4).toDouble() - m.captured(2).toDouble());
    texts << m.captured(5);
  }
  ASSERT_GT(heights.size(), 10u);
  EXPECT_TRUE(texts.contains("Moment")) << texts.join(' ').toStdString();
  // A word's box is its font's ascent and descent: a little more than the size in points (the
  // median leaves out the axis titles, which stand on end).
  std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
  const double median = heights[heights.size() / 2];
  EXPECT_GT(median, 0.9 * ticks);
  EXPECT_LT(median, 1.6 * ticks) << "words " << median << " pt tall, tick labels of " << ticks
                                 << " pt";
  if (const char* look = std::getenv("MARELOG_LOOK_DIR"))
    QFile::copy(pdf, QString(look) + "/ts-time-chart-printed.pdf");
}

}  // namespace
