// The result charts and tables of the 3D Wave Analysis window on results made up here: how the
// spectra are drawn and exported in each spectra plot mode, the rose plot's extent, the
// overlays, the first view after a run, the table sort, the missing-file question, the recent
// files and the Esc key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTreeWidgetItem>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "analysis/directional/forms/directional_rose_plot.h"
#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "analysis/directional/forms/form_wave_analysis_3d_dialogs.h"
#include "datafiles/forms/data_file_host.h"
#include "datafiles/forms/form_specify_new_directory.h"
#include "presentation/main_window_values.h"
#include "testing/test_support.h"
#include "types/number_text.h"
#include "ui/charts/chart.h"
#include "ui/charts/surface_3d_plot.h"
#include "ui/forms/recording_prompt_test_support.h"
#include "ui/forms/sort_list_view.h"

namespace {

using marelog::testing::ReadFileBytes;
using marelog::testing::TempDir;

constexpr double kSampleFreq = 10.0;
constexpr std::int32_t kN = 1024;
constexpr double kDf = kSampleFreq / kN;

// A BDM result of N = 1024 at 10 Hz and 72 directions: unit incident density between 0.3 and
// 1.5 Hz, all of it at 87.5 degrees.
struct TMadeUpResult {
  T3DWaveAnalysisResultsInputRecord In;
  T3DWaveAnalysisResultsOutputRecord Out;
  explicit TMadeUpResult(double Hm0 = 0.1) {
    In.SampleFreq = kSampleFreq;
    In.LengthScale = 1.0;
    In.BDMDirNo = 72;
    Out.SuccesfullBDM = true;
    Out.BDM_Hm0_I = Hm0;
    Out.DataNoInFFTBlock = kN;
    Out.CutOffLowBound = 0.2;
    Out.CutOffTopBound = 2.0;
    const std::size_t half = kN / 2;
    Out.Series3DSpectraBDMArray.assign(half, TDynamicVectorSingle(72, 0.0f));
    Out.SeriesIncidentSpectraBDMArray.assign(half, 0.0f);
    Out.SeriesReflectedSpectraBDMArray.assign(half, 0.0f);
    Out.SeriesRefCoefBDMArray.assign(half, 0.1f);
    for (std::size_t i = 0; i < half; ++i) {
      const double f = static_cast<double>(i) * kDf;
      const float s = f > 0.3 && f < 1.5 ? 1.0f : 0.0f;
      Out.SeriesIncidentSpectraBDMArray[i] = s;
      Out.SeriesReflectedSpectraBDMArray[i] = 0.1f * s;
      Out.Series3DSpectraBDMArray[i][17] = 0.05f * s;
    }
    Out.SeriesNormalisedSpreadingFunctionBDMArray.assign(72, 0.25f);
  }
};

// The x values of a two-column series file.
std::vector<double> FirstColumn(const std::string& text) {
  std::vector<double> x;
  std::istringstream in(text);
  double a = 0, b = 0;
  while (in >> a >> b) x.push_back(a);
  return x;
}

TChartSeries* SeriesTitled(TMarelogChart* chart, const std::string& title) {
  for (int i = 0; i < chart->SeriesCount(); ++i)
    if (chart->Series(i)->Title() == title) return chart->Series(i);
  return nullptr;
}

class WaveAnalysis3DResults : public ::testing::Test {
 protected:
  TRecordingPrompt Prompt;
  std::int32_t PlotMode = 0;
  std::unique_ptr<TFormWaveAnalysis3D> W;
  TempDir Dir;

  void SetUp() override {
    MainWindowValues().SpectraPlotMode = [this] { return PlotMode; };
    const QString settings = QString::fromStdString((Dir / "Marelog3.conf").string());
    DataFileHost().OpenSettings = [settings] {
      return std::make_unique<QSettings>(settings, QSettings::IniFormat);
    };
    W = std::make_unique<TFormWaveAnalysis3D>();
    W->Options.DoBDMAnalysisDefault = true;
    W->Options.DoMLMAnalysisDefault = false;
  }
  void TearDown() override {
    W.reset();
    MainWindowValues().SpectraPlotMode = {};
    DataFileHost() = TDataFileHost();
  }
  // The results of the files as a run shows them.
  void ShowResults(const std::vector<TMadeUpResult>& Results) {
    TDirectionalInputs& in = W->Inputs;
    const std::size_t n = Results.size();
    in.NoDataFiles = static_cast<std::int32_t>(n);
    in.FileNames.clear();
    for (std::size_t i = 0; i < n; ++i)
      in.FileNames.push_back("/lab/f" + std::to_string(i) + ".dat");
    in.EditDataFiles = n == 1 ? in.FileNames[0] : std::to_string(n) + " files selected";
    in.FilesTestParameters.resize(n);
    W->WaveAnalysis3DResultsInputArray.clear();
    W->WaveAnalysis3DResultsOutputArray.clear();
    for (const TMadeUpResult& r : Results) {
      W->WaveAnalysis3DResultsInputArray.push_back(r.In);
      W->WaveAnalysis3DResultsOutputArray.push_back(r.Out);
    }
    W->ClearListViewsAndAddDefaultColumns();
    W->GroupBoxOutputBDM->show();
    for (std::size_t i = 0; i < n; ++i) {
      W->PrepareUserInterfaceForNewFile(static_cast<std::int32_t>(i));
      W->UpdateUserInterfaceFromOutputRecordArray(static_cast<std::int32_t>(i),
                                                  W->WaveAnalysis3DResultsOutputArray[i], true);
    }
  }
  void ShowGraph(int Type, int Level = 0) {
    W->ComboBoxBDMGraphType->setCurrentIndex(Type);
    W->ComboBoxGraphTypeChange(true);
    if (Type == 0 || Type == 2) {
      W->ComboBoxBDMLevel->setCurrentIndex(Level);
      W->ComboBoxLevelChange(true);
    }
  }
};

// The spectra exports and the WAF file place each value at its bin frequency by the plot mode
// the drawn series were built with, also after the main window's plot mode has changed.
TEST_F(WaveAnalysis3DResults, ExportsFollowTheModeOfTheDrawnSeries) {
  for (std::int32_t drawn = 0; drawn < 4; ++drawn) {
    for (std::int32_t now = 0; now < 4; ++now) {
      PlotMode = drawn;
      ShowResults({TMadeUpResult()});
      ShowGraph(1);
      PlotMode = now;  // changed in the Options dialog, the chart not redrawn
      const std::string file = (Dir / "inc.txt").string();
      W->ExportChartSeries(true, bdm_series::Incident, file);
      const std::vector<double> x = FirstColumn(ReadFileBytes(file));
      ASSERT_EQ(x.size(), kN / 2 - 1u) << drawn << " " << now;
      EXPECT_NEAR(x[0], kDf, 1e-12) << drawn << " " << now;
      EXPECT_NEAR(x.back(), (kN / 2 - 1) * kDf, 1e-9) << drawn << " " << now;
    }
  }
  // WAF against a JONSWAP target near the measured density: every line lies on a bin frequency
  // (length scale 1), not half a bin off.
  PlotMode = 0;
  ShowResults({TMadeUpResult()});
  ShowGraph(1);
  PlotMode = 2;
  TSpecParameters flat;
  flat.Spectrum = 3;
  flat.WaveHeight = 2.0;
  flat.WavePeriod = 1.0;
  flat.Gamma = 3.3;
  W->Inputs.FilesTestParameters[0].TestSpecPar = flat;
  const std::string waf = (Dir / "waf.txt").string();
  ASSERT_TRUE(W->ExportWAFFile(true, waf, ""));
  const std::vector<double> f = FirstColumn(ReadFileBytes(waf));
  ASSERT_FALSE(f.empty());
  for (double v : f) EXPECT_NEAR(v / kDf, std::round(v / kDf), 1e-6) << v;
}

// Incident and reflected spectra: areas (stairs in mode 0, piecewise linear in 1) without
// outline, 2 pixel lines in mode 2, crosses in mode 3; the target is not in the legend.
TEST_F(WaveAnalysis3DResults, SpectraAreDrawnByThePlotMode) {
  struct TCase {
    std::int32_t Mode;
    TSeriesKind Kind;
    QCPGraph::LineStyle Style;
    double FirstX;
  };
  const TCase cases[] = {{0, TSeriesKind::Area, QCPGraph::lsStepLeft, 0.5 * kDf},
                         {1, TSeriesKind::Area, QCPGraph::lsLine, kDf},
                         {2, TSeriesKind::Line, QCPGraph::lsLine, kDf},
                         {3, TSeriesKind::Points, QCPGraph::lsNone, kDf}};
  W->Inputs.FilesTestParameters.resize(1);
  for (const TCase& c : cases) {
    PlotMode = c.Mode;
    ShowResults({TMadeUpResult()});
    W->Inputs.FilesTestParameters[0].TestSpecPar.Spectrum = 3;
    W->Inputs.FilesTestParameters[0].TestSpecPar.WaveHeight = 0.1;
    W->Inputs.FilesTestParameters[0].TestSpecPar.WavePeriod = 1.0;
    W->Inputs.FilesTestParameters[0].TestSpecPar.Gamma = 3.3;
    ShowGraph(1);
    for (const char* title : {"Incident", "Reflected"}) {
      TChartSeries* s = SeriesTitled(W->ChartBDM, title);
      ASSERT_NE(s, nullptr) << title;
      EXPECT_EQ(s->Kind(), c.Kind) << c.Mode;
      QCPGraph* g = s->Graph();
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->lineStyle(), c.Style) << c.Mode;
      EXPECT_NEAR(s->XValues()[0], c.FirstX, 1e-12) << c.Mode;
      if (c.Mode <= 1) {
        EXPECT_EQ(g->pen().style(), Qt::NoPen) << c.Mode;
      }
      if (c.Mode == 2) {
        EXPECT_EQ(g->pen().width(), 2);
      }
      if (c.Mode == 3) {
        EXPECT_EQ(g->scatterStyle().shape(), QCPScatterStyle::ssCross);
      }
      EXPECT_TRUE(s->ShowInLegend());
    }
    TChartSeries* target = SeriesTitled(W->ChartBDM, "Target");
    ASSERT_NE(target, nullptr);
    EXPECT_GT(target->Count(), 1u);
    EXPECT_FALSE(target->ShowInLegend());
  }
}

// The 2D graphs label densities without exponent form and reflection coefficients with two
// decimals.
TEST_F(WaveAnalysis3DResults, AxisLabelFormsOfTheSpectralDensityGraph) {
  W->show();
  W->resize(1200, 800);
  ShowResults({TMadeUpResult()});
  W->PageControlBDM->setCurrentIndex(1);
  ShowGraph(1);
  W->ChartBDM->LeftAxis()->setRange(0, 2e-6);
  QApplication::processEvents();
  W->ChartBDM->replot();
  const QVector<QString> left = W->ChartBDM->LeftAxis()->tickVectorLabels();
  const QVector<QString> right = W->ChartBDM->RightAxis()->tickVectorLabels();
  ASSERT_FALSE(left.isEmpty());
  for (const QString& l : left) EXPECT_FALSE(l.contains('e')) << l.toStdString();
  EXPECT_TRUE(left.contains("0.000001")) << left.join(' ').toStdString();
  ASSERT_FALSE(right.isEmpty());
  for (const QString& r : right)
    EXPECT_TRUE(QRegularExpression("^\\d\\.\\d\\d$").match(r).hasMatch()) << r.toStdString();
  EXPECT_TRUE(right.contains("1.00")) << right.join(' ').toStdString();
}

// The rose spans +-1.2 Fmax on the shorter side of the plot, with one frequency unit taking the
// same pixels on both axes, after a resize and after a tab switch.
TEST_F(WaveAnalysis3DResults, RoseSpansTheFrequencyLimitAndStaysRound) {
  W->show();
  W->resize(1200, 800);
  ShowResults({TMadeUpResult()});
  W->PageControlBDM->setCurrentIndex(1);
  QApplication::processEvents();
  ASSERT_EQ(W->ComboBoxBDMLevel->currentText(), "Rose");
  const double fmax = W->ChartDataBDM.Fmax;
  ASSERT_GT(fmax, 0.0);
  auto expectRound = [&](const char* when) {
    QApplication::processEvents();
    QApplication::processEvents();
    const QCPRange x = W->ChartBDM->BottomAxis()->range(), y = W->ChartBDM->LeftAxis()->range();
    const double w = W->ChartBDM->axisRect()->width(), h = W->ChartBDM->axisRect()->height();
    ASSERT_GT(w, 0) << when;
    EXPECT_NEAR(std::min(x.upper, y.upper), 1.2 * fmax, 1e-9) << when;
    EXPECT_NEAR(x.lower, -x.upper, 1e-12) << when;
    EXPECT_NEAR(x.size() / w, y.size() / h, 1e-9 * x.size() / w) << when;
  };
  expectRound("first view");
  W->resize(700, 1000);
  expectRound("after a resize");
  W->PageControlBDM->setCurrentIndex(0);
  W->resize(1300, 700);
  QApplication::processEvents();
  W->PageControlBDM->setCurrentIndex(1);
  expectRound("after a tab switch");
  // Fmax 0.35 Hz: the shorter side spans +-0.42 Hz although the outer ring is at 0.3 Hz.
  W->ChartDataBDM.Fmax = 0.35;
  W->ChartBDMResize();
  const QCPRange x = W->ChartBDM->BottomAxis()->range(), y = W->ChartBDM->LeftAxis()->range();
  EXPECT_NEAR(std::min(x.upper, y.upper), 0.42, 1e-12);
}

// The spreading distribution stays on file changes, goes with results made invalid and with a
// series set rebuilt for another plot mode.
TEST_F(WaveAnalysis3DResults, SpreadingOverlayIsClearedWithItsSeriesSet) {
  ShowResults({TMadeUpResult(), TMadeUpResult()});
  ShowGraph(3);
  auto add = [&] {
    W->ExecDialog = [](QDialog* d) {
      auto* s = dynamic_cast<TFormAddStandardSpreadingDistribution*>(d);
      ASSERT_NE(s, nullptr);
      s->ComboBoxDistributionType->setCurrentIndex(0);
      s->EditMainDir->setText("30");
      s->EditSpreadingPar->setText("20");
      s->ButtonAddStandardSpreadingDistributionClick();
    };
    W->AddStandardDistributionClick(true);
    ASSERT_EQ(W->TargetSpreadingBDM.Count(), 183u);
  };
  add();
  EXPECT_NE(SeriesTitled(W->ChartBDM, "Target Spreading Fct."), nullptr);
  W->ComboBoxBDMSelectDataFile->setCurrentIndex(1);
  W->ComboBoxBDMSelectDataFileChange();
  EXPECT_EQ(W->TargetSpreadingBDM.Count(), 183u);  // another file, the same series set
  W->UpdateMenuStartStopCalc(false);
  EXPECT_EQ(W->TargetSpreadingBDM.Count(), 0u);
  TChartSeries* s = SeriesTitled(W->ChartBDM, "Target Spreading Fct.");
  EXPECT_TRUE(s == nullptr || s->Count() == 0u);
  add();
  PlotMode = 2;
  W->ComboBoxBDMSelectDataFileChange();
  EXPECT_EQ(W->TargetSpreadingBDM.Count(), 0u);
  EXPECT_EQ(SeriesTitled(W->ChartBDM, "Target Spreading Fct."), nullptr);
}

// The circular standard deviation (radians) of one side of a spreading function, by a Simpson
// rule of its own: D(theta) on 0 .. Half.
template <typename F>
double SpreadOf(F D, double Half) {
  const int n = 20000;
  const double h = Half / n;
  double m0 = 0, m2 = 0;
  for (int i = 0; i <= n; ++i) {
    const double t = i * h, w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
    m0 += w * D(t);
    m2 += w * D(t) * t * t;
  }
  return std::sqrt(m2 / m0);
}

// The spreading dialog starts from the results of the file its chart shows: the level-2 main
// direction, and by type the level-2 spreading, the fitted s, and s1 and A of that spreading.
TEST_F(WaveAnalysis3DResults, SpreadingDialogStartsFromTheShownFilesResults) {
  TMadeUpResult a, b;
  a.Out.BDM_teta_I2 = 30;
  a.Out.BDM_sigma_I2 = 25;
  a.Out.BDM_SI3 = 4.5;
  b.Out.BDM_teta_I2 = 120.456;
  b.Out.BDM_sigma_I2 = 18.3;
  b.Out.BDM_SI3 = 9.2;
  b.Out.SuccesfullMLM = true;
  b.Out.MLM_teta_I2 = 200.004;
  b.Out.MLM_sigma_I2 = 31.0;
  b.Out.MLM_SI3 = 2.5;
  W->Options.DoMLMAnalysisDefault = true;
  ShowResults({a, b});
  ASSERT_EQ(W->ComboBoxBDMSelectDataFile->count(), 2);
  W->ComboBoxBDMSelectDataFile->setCurrentIndex(1);
  struct TSeen {
    std::string Label, MainDir, Par;
  };
  std::vector<TSeen> seen;
  W->ExecDialog = [&](QDialog* d) {
    auto* s = dynamic_cast<TFormAddStandardSpreadingDistribution*>(d);
    ASSERT_NE(s, nullptr);
    seen.clear();
    // At the start "Longuet-Higgins - Spreading Parameter s:" is chosen and already filled in.
    seen.push_back({s->LabelSpreadingPar->text().toStdString(),
                    s->EditMainDir->text().toStdString(),
                    s->EditSpreadingPar->text().toStdString()});
    for (int type : {0, 1, 2, 3}) {
      s->ComboBoxDistributionType->setCurrentIndex(type);
      seen.push_back({s->LabelSpreadingPar->text().toStdString(),
                      s->EditMainDir->text().toStdString(),
                      s->EditSpreadingPar->text().toStdString()});
    }
  };
  W->AddStandardDistributionClick(true);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].Par, "9.20");
  EXPECT_EQ(seen[1].Label, "Sigma [Deg.]");
  EXPECT_EQ(seen[1].Par, "18.30");
  EXPECT_EQ(seen[2].Label, "Spreading Parameter s");
  EXPECT_EQ(seen[2].Par, "9.20");
  EXPECT_EQ(seen[3].Label, "Spreading Parameter s1");
  EXPECT_EQ(seen[4].Label, "Spreading Parameter A");
  for (const TSeen& t : seen) EXPECT_EQ(t.MainDir, "120.46");
  // s1 and A give back the file's spreading of 18.3 degrees (to the two decimals shown).
  const double sigma = 18.3 * M_PI / 180.0;
  const double s1 = StrToFloatPrefix(seen[3].Par), A = StrToFloatPrefix(seen[4].Par);
  EXPECT_EQ(seen[3].Par, FloatToStrFixed(s1, 2));
  EXPECT_NEAR(SpreadOf([s1](double t) { return std::pow(std::cos(t), 2 * s1); }, M_PI / 2), sigma,
              1e-3);
  EXPECT_NEAR(SpreadOf([A](double t) { return std::exp(A * (std::cos(t) - 1)); }, M_PI), sigma,
              1e-3);

  // The MLM chart takes the MLM results of the file its own selector shows.
  ASSERT_EQ(W->ComboBoxMLMSelectDataFile->count(), 2);
  W->ComboBoxMLMSelectDataFile->setCurrentIndex(1);
  W->AddStandardDistributionClick(false);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(W->AddStandardSpectrumChartNo, 1);
  EXPECT_EQ(seen[0].MainDir, "200.00");
  EXPECT_EQ(seen[0].Par, "2.50");
  EXPECT_EQ(seen[1].Par, "31.00");
  // The first file has no MLM result: nothing is filled in.
  W->ComboBoxMLMSelectDataFile->setCurrentIndex(0);
  W->AddStandardDistributionClick(false);
  EXPECT_EQ(seen[0].MainDir, "");
  EXPECT_EQ(seen[0].Par, "");

  // With one file the edits start empty.
  ShowResults({b});
  W->AddStandardDistributionClick(true);
  for (const TSeen& t : seen) {
    EXPECT_EQ(t.MainDir, "");
    EXPECT_EQ(t.Par, "");
  }
}

// The dialog as the user meets it: hints, the formula of each type, Enter moving on, Esc closing.
TEST_F(WaveAnalysis3DResults, SpreadingDialogKeysHintsAndFormulas) {
  bool ran = false;
  W->ExecDialog = [&](QDialog* d) {
    auto* s = dynamic_cast<TFormAddStandardSpreadingDistribution*>(d);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ComboBoxDistributionType->toolTip(), "Choose type of spectra");
    EXPECT_EQ(s->ButtonAddStandardSpreadingDistribution->toolTip(),
              "Click to add standard spectrum");
    EXPECT_EQ(s->Button1->toolTip(), "Click to remove standard spectra");
    EXPECT_EQ(s->ButtonCancel->toolTip(), "Click to close");
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(s->FormulaCaptions[k]->text(), s->ComboBoxDistributionType->itemText(k)) << k;
      EXPECT_TRUE(s->FormulaCaptions[k]->font().underline()) << k;
      EXPECT_TRUE(s->Formulas[k]->text().contains("D(f,&theta;)")) << k;
    }
    s->show();
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    // Enter moves on as Tab does, and never presses a button.
    s->EditMainDir->setFocus();
    s->EditMainDir->setText("30");
    QTest::keyClick(s->EditMainDir, Qt::Key_Return);
    EXPECT_TRUE(s->EditSpreadingPar->hasFocus());
    s->EditSpreadingPar->setText("20");
    QTest::keyClick(s->EditSpreadingPar, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(s->ButtonAddStandardSpreadingDistribution->hasFocus());
    EXPECT_EQ(W->TargetSpreadingBDM.Count(), 0u);
    EXPECT_TRUE(s->isVisible());
    QTest::keyClick(s->ButtonAddStandardSpreadingDistribution, Qt::Key_Escape);
    EXPECT_FALSE(s->isVisible());
    ran = true;
  };
  W->AddStandardDistributionClick(true);
  EXPECT_TRUE(ran);
}

// Leaving an edit of the spreading dialog checks it: a main direction from 0 to 360 degrees, a
// spreading parameter above 0; a refused text stays, with the warning, and the focus goes back.
TEST_F(WaveAnalysis3DResults, SpreadingDialogChecksItsEditsWhenLeft) {
  struct TCase {
    bool MainDir;
    const char* Typed;
    const char* Shown;
    const char* Warning;  // "" none
  };
  const TCase cases[] = {
      {true, "30", "30", ""},
      {true, "0", "0", ""},
      {true, "360", "360", ""},
      {true, "12,5", "12.5", ""},
      {true, "360.5", "360.5", "Main Direction [Deg.]: Must be lower than or equal to 360"},
      {true, "-1", "-1", "Main Direction [Deg.]: Must be greater than or equal to 0"},
      {true, "north", "north", "Main Direction [Deg.]: Not a valid floating point"},
      {true, "Automatic", "Automatic", "Main Direction [Deg.]: Not a valid floating point"},
      {false, "4", "4", ""},
      {false, "0,25", "0.25", ""},
      {false, "0", "0", "Spreading Parameter s: Must be greater than 0"},
      {false, "-3", "-3", "Spreading Parameter s: Must be greater than 0"},
      {false, "wide", "wide", "Spreading Parameter s: Not a valid floating point"},
      {false, "", "", ""},
  };
  bool ran = false;
  W->ExecDialog = [&](QDialog* d) {
    auto* s = dynamic_cast<TFormAddStandardSpreadingDistribution*>(d);
    ASSERT_NE(s, nullptr);
    s->show();
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    if (const char* dir = std::getenv("MARELOG_SCREENSHOT_DIR"))
      s->grab().save(QString("%1/spreading-distribution.png").arg(dir));
    for (const TCase& c : cases) {
      QLineEdit* e = c.MainDir ? s->EditMainDir : s->EditSpreadingPar;
      SCOPED_TRACE(std::string(c.MainDir ? "main direction " : "parameter ") + c.Typed);
      Prompt.Messages.clear();
      e->setFocus();
      e->setText(c.Typed);
      QTest::keyClick(e, Qt::Key_Tab);
      EXPECT_EQ(e->text().toStdString(), c.Shown);
      if (*c.Warning) {
        ASSERT_EQ(Prompt.Messages.size(), 1u);
        EXPECT_EQ(Prompt.Messages.back(), c.Warning);
        EXPECT_TRUE(e->hasFocus());
      } else {
        EXPECT_TRUE(Prompt.Messages.empty()) << Prompt.Messages.front();
        EXPECT_FALSE(e->hasFocus());
      }
    }
    // Checked values draw the curve: its peak 1 at the main direction.
    s->EditMainDir->setText("30");
    s->EditSpreadingPar->setText("4");
    s->ButtonAddStandardSpreadingDistributionClick();
    ran = true;
  };
  W->AddStandardDistributionClick(true);
  ASSERT_TRUE(ran);
  ASSERT_EQ(W->TargetSpreadingBDM.Count(), 183u);
  EXPECT_DOUBLE_EQ(W->TargetSpreadingBDM.X[91], 30.0);
  EXPECT_DOUBLE_EQ(W->TargetSpreadingBDM.Y[91], 1.0);
}

// After a run the BDM chart shows the rose of the first file, whatever view it showed before.
TEST_F(WaveAnalysis3DResults, ARunEndsOnTheRose) {
  ShowResults({TMadeUpResult()});
  for (int type : {1, 2, 3}) {
    ShowGraph(type);
    ShowResults({TMadeUpResult()});
    EXPECT_EQ(W->ComboBoxBDMGraphType->currentIndex(), 0) << type;
    EXPECT_EQ(W->ComboBoxBDMLevel->currentText(), "Rose") << type;
    EXPECT_GT(W->RoseBDM->CellCount(), 0u) << type;
    EXPECT_TRUE(W->RoseBDM->visible()) << type;
  }
}

// A rebuilt table keeps its sort; the middle columns are centred.
TEST_F(WaveAnalysis3DResults, RebuiltTablesKeepTheirSort) {
  ShowResults({TMadeUpResult(0.1), TMadeUpResult(0.3), TMadeUpResult(0.2)});
  TSortListView* t = W->ListViewBDM;
  const int hm0 = 3;  // "Hm0"
  ASSERT_EQ(t->headerItem()->text(hm0), "Hm0 [m]");
  t->ColumnClick(hm0);
  t->ColumnClick(hm0);  // descending
  auto firstColumnOfIncident = [&] {
    std::vector<std::string> names;
    for (int r = 0; r < t->topLevelItemCount(); ++r)
      if (t->topLevelItem(r)->text(1) == "Incident")
        names.push_back(t->topLevelItem(r)->text(0).toStdString());
    return names;
  };
  const std::vector<std::string> byHm0 = {"/lab/f1.dat", "/lab/f2.dat", "/lab/f0.dat"};
  EXPECT_EQ(firstColumnOfIncident(), byHm0);
  W->FillListViewFromTemp(true);
  EXPECT_EQ(firstColumnOfIncident(), byHm0);
  EXPECT_EQ(t->SortColumn, hm0);
  EXPECT_EQ(t->SortColumnAscDesc, -1);
  const int last = t->columnCount() - 1;
  QTreeWidgetItem* row = t->topLevelItem(0);
  EXPECT_EQ(row->textAlignment(1) & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_EQ(row->textAlignment(last - 1) & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_NE(row->textAlignment(0) & Qt::AlignHCenter, Qt::AlignHCenter);
  EXPECT_NE(row->textAlignment(last) & Qt::AlignHCenter, Qt::AlignHCenter);
  // Reset order: file order again, incident before reflected.
  t->SortColumn = -1;
  W->FillListViewFromTemp(true);
  EXPECT_EQ(firstColumnOfIncident(),
            (std::vector<std::string>{"/lab/f0.dat", "/lab/f1.dat", "/lab/f2.dat"}));
  EXPECT_EQ(t->topLevelItem(1)->text(1), "Reflected");
}

// A prompt that answers Yes to every question.

// Start with a file that was moved: Yes asks for its new folder, and the start goes on with the
// new name; a cancelled folder dialog abandons the start.
TEST_F(WaveAnalysis3DResults, AMissingFileIsLookedForInANewFolder) {
  TRecordingPrompt prompt{TPromptAnswer::Yes};
  std::filesystem::create_directories(Dir / "moved");
  marelog::testing::WriteFileBytes(Dir / "moved" / "a.dat", "1 2 3\n");
  const std::string gone = (Dir / "gone" / "a.dat").string();
  const std::string moved = (Dir / "moved" / "a.dat").string();
  for (bool accept : {false, true}) {
    W->Inputs.NoDataFiles = 1;
    W->Inputs.FileNames = {gone};
    W->Inputs.FilesTestParameters.assign(1, {});
    W->Inputs.FilesTestParameters[0].FileName = gone;
    W->EditDataFiles->setText(QString::fromStdString(gone));
    prompt.Messages.clear();
    bool asked = false;
    W->ExecDialog = [&](QDialog* d) {
      auto* dialog = dynamic_cast<TFormSpecifyNewDirectory*>(d);
      ASSERT_NE(dialog, nullptr);
      asked = true;
      EXPECT_EQ(dialog->OldStrList, (TDynamicVectorString{gone}));
      EXPECT_EQ(dialog->FileNo, 0);
      EXPECT_EQ(dialog->EditDir->text().toStdString(), (Dir / "gone").string() + "/");
      if (!accept) {
        dialog->reject();
        return;
      }
      dialog->EditDir->setText(QString::fromStdString((Dir / "moved").string()));
      dialog->Button1->click();
    };
    W->ButtonStartCalcClick();
    ASSERT_TRUE(asked);
    ASSERT_FALSE(prompt.Messages.empty());
    EXPECT_EQ(prompt.Messages[0],
              "The file: " + gone + " no longer exists\r\rSpecify new directory for file?");
    EXPECT_FALSE(W->Running());
    if (!accept) {
      EXPECT_EQ(W->Inputs.FileNames, (TDynamicVectorString{gone}));
      EXPECT_EQ(prompt.Messages.size(), 1u);
      continue;
    }
    EXPECT_EQ(W->Inputs.FileNames, (TDynamicVectorString{moved}));
    EXPECT_EQ(W->Inputs.FilesTestParameters[0].FileName, moved);
    EXPECT_EQ(W->EditDataFiles->text().toStdString(), moved);
    // The check went on past the file: the next refusal is of an empty input.
    ASSERT_EQ(prompt.Messages.size(), 2u);
    EXPECT_EQ(prompt.Messages[1],
              "One or more of the inputs are not valid\r\rSample Frequency [Hz] is empty");
  }
}

// Picking a recent file is an edit of the file name: the shown results become invalid.
TEST_F(WaveAnalysis3DResults, PickingARecentFileInvalidatesTheResults) {
  ShowResults({TMadeUpResult()});
  W->UpdateMenuStartStopCalc(true);
  W->GroupBoxOutputBDM->show();
  ASSERT_TRUE(W->MainMenuPreviewReport->isEnabled());
  const std::string recent = (Dir / "recent.dat").string();
  DataFileHost().RecentDataFiles = [recent] { return std::vector<std::string>{recent}; };
  W->PopupMenuRecentFilesPopup();
  ASSERT_EQ(W->PopupMenuRecentFiles->actions().size(), 1);
  W->PopupMenuRecentFiles->actions()[0]->trigger();
  EXPECT_EQ(W->EditDataFiles->text().toStdString(), recent);
  EXPECT_TRUE(W->GroupBoxOutputBDM->isHidden());
  EXPECT_FALSE(W->MainMenuPreviewReport->isEnabled());
}

// The main-direction graph lists its curves below the plot, where the legend covers none of
// them, and the rose (a plottable of its own) is no entry of it.
TEST_F(WaveAnalysis3DResults, MainDirectionLegendListsTheCurvesBelowThePlot) {
  W->resize(W->OpeningSize());
  W->show();
  ShowResults({TMadeUpResult()});
  W->PageControlBDM->setCurrentIndex(1);
  for (int level = 0; level < 3; ++level) {
    ShowGraph(2, level);
    QCoreApplication::processEvents();
    W->ChartBDM->replot();
    QCPLegend* legend = W->ChartBDM->legend;
    ASSERT_TRUE(legend->visible());
    EXPECT_EQ(legend->itemWithPlottable(W->RoseBDM), nullptr);
    ASSERT_EQ(legend->itemCount(), 4);
    for (int i = 0; i < legend->itemCount(); ++i) {
      auto* item = qobject_cast<QCPPlottableLegendItem*>(legend->item(i));
      ASSERT_NE(item, nullptr);
      EXPECT_FALSE(item->plottable()->name().isEmpty());
      EXPECT_TRUE(item->plottable()->name().startsWith("Main Dir.") ||
                  item->plottable()->name().startsWith("Spreading"));
    }
    EXPECT_FALSE(legend->outerRect().intersects(W->ChartBDM->axisRect()->rect()))
        << "legend over the plot at level " << level + 1;
  }
  if (const char* out = std::getenv("MARELOG_LOOK_DIR"))
    W->ChartBDM->grab().save(QString(out) + "/3d-main-directions.png");
}

// A spread sea: a peak at 0.6 Hz spreading cos^2 around 87.5 degrees, so that the views show
// a hill rather than a ridge.
TMadeUpResult SpreadSea() {
  TMadeUpResult r;
  for (std::size_t i = 0; i < r.Out.Series3DSpectraBDMArray.size(); ++i) {
    const double f = static_cast<double>(i) * kDf;
    for (int d = 0; d < 72; ++d) {
      const double a = (d - 17) * 5.0 * M_PI / 180.0;
      const double spread = std::abs(a) < M_PI / 2 ? std::pow(std::cos(a), 2) : 0.0;
      r.Out.Series3DSpectraBDMArray[i][static_cast<std::size_t>(d)] =
          static_cast<float>(0.05 * std::exp(-std::pow((f - 0.6) / 0.15, 2)) * spread);
    }
  }
  return r;
}

TSurface3DPlot* SurfaceOf(TMarelogChart* chart) {
  for (int i = 0; i < chart->plottableCount(); ++i)
    if (auto* s = qobject_cast<TSurface3DPlot*>(chart->plottable(i))) return s;
  return nullptr;
}

// "Surface" is a 3D view of the directional spectrum with the default view, its own axes and
// colour scale, turned by the rotate tool; "Color Grid" is the flat map with a colour scale
// beside it; Open GL is not offered (there is no hardware view) and says why.
TEST_F(WaveAnalysis3DResults, SurfaceTurnsAndColourGridHasItsScale) {
  W->show();
  W->resize(1200, 850);
  ShowResults({SpreadSea()});
  W->PageControlBDM->setCurrentIndex(1);
  ShowGraph(0, 0);
  QApplication::processEvents();
  TSurface3DPlot* s = SurfaceOf(W->ChartBDM);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->View().Zoom, 60);
  EXPECT_EQ(s->View().Rotation, 320);
  EXPECT_EQ(s->View().Elevation, 320);
  EXPECT_EQ(s->View().Perspective, 10);
  EXPECT_EQ(s->View().VerticalOffset, -20);
  EXPECT_EQ(s->View().TitleAngle, 330);
  EXPECT_TRUE(s->RotateToolActive());
  // The value drawn is the density per radian: the largest bin over dtheta.
  double peak = 0;
  for (int i = 0; i < kN / 2; ++i)
    peak = std::max(peak, 0.05 * std::exp(-std::pow((i * kDf - 0.6) / 0.15, 2)));
  const double densityPeak = peak / (2 * M_PI / 72);
  EXPECT_NEAR(s->MaxValue(), densityPeak, 1e-6 * densityPeak);
  EXPECT_EQ(W->ChartBDM->ColorScale(), nullptr);
  EXPECT_FALSE(W->CheckBoxBDMOpenGL->isEnabled());
  EXPECT_FALSE(W->CheckBoxBDMOpenGL->toolTip().isEmpty());
  const char* look = std::getenv("MARELOG_LOOK_DIR");
  std::vector<QImage> pictures;
  for (double rotation : {320.0, 20.0, 250.0}) {
    TSurfaceView v;
    v.Rotation = rotation;
    s->SetView(v);
    W->ChartBDM->replot();
    pictures.push_back(W->ChartBDM->grab().toImage());
    if (look)
      pictures.back().save(QString(look) + "/3d-surface-" + QString::number(rotation) + ".png");
  }
  EXPECT_NE(pictures[0], pictures[1]);
  EXPECT_NE(pictures[1], pictures[2]);
  EXPECT_NE(pictures[0], pictures[2]);
  // A drag with the left button turns it.
  s->SetView(TSurfaceView{});
  const QPoint at = W->ChartBDM->rect().center();
  QTest::mousePress(W->ChartBDM, Qt::LeftButton, {}, at);
  QTest::mouseMove(W->ChartBDM, at + QPoint(60, 0));
  QTest::mouseRelease(W->ChartBDM, Qt::LeftButton, {}, at + QPoint(60, 0));
  EXPECT_NEAR(s->View().Rotation, 350, 1e-9);
  // Color Grid: no surface, the map with its scale; a different picture.
  ShowGraph(0, 2);
  QApplication::processEvents();
  EXPECT_EQ(SurfaceOf(W->ChartBDM), nullptr);
  ASSERT_NE(W->ChartBDM->ColorScale(), nullptr);
  EXPECT_NEAR(W->ChartBDM->ColorScale()->dataRange().upper, densityPeak, 1e-6 * densityPeak);
  const QImage grid = W->ChartBDM->grab().toImage();
  EXPECT_NE(grid, pictures[0]);
  if (look) grid.save(QString(look) + "/3d-color-grid.png");
  // Back to the rose: the scale goes, the surface does not come back.
  ShowGraph(0, 1);
  EXPECT_EQ(W->ChartBDM->ColorScale(), nullptr);
  EXPECT_EQ(SurfaceOf(W->ChartBDM), nullptr);
  EXPECT_FALSE(W->CheckBoxBDMOpenGL->isChecked());
}

// The rose stands in the middle of the plot and fills its shorter side, whatever the axis
// ranges of the moment (a window shown maximised draws it whole at once).
TEST_F(WaveAnalysis3DResults, RoseIsCentredAndAsLargeAsThePlot) {
  W->resize(1080, 760);
  ShowResults({SpreadSea()});
  W->show();
  W->PageControlBDM->setCurrentIndex(1);
  ShowGraph(0, 1);
  QApplication::processEvents();
  W->ChartBDM->replot();
  const QRectF rect(W->ChartBDM->axisRect()->rect());
  // The plot takes the chart's width (the hidden, empty legend below it does not narrow it).
  EXPECT_GT(rect.width(), 0.8 * W->ChartBDM->width());
  W->ChartBDM->BottomAxis()->setRange(0, 1);  // stale ranges do not move the rose
  W->ChartBDM->LeftAxis()->setRange(5, 6);
  const QTransform t = W->RoseBDM->RoseTransform(rect, W->ChartBDM->font());
  const QPointF centre = t.map(QPointF(0, 0));
  EXPECT_NEAR(centre.x(), rect.center().x(), 1e-9);
  EXPECT_NEAR(centre.y(), rect.center().y(), 1e-9);
  // The frequency limit reaches at least a quarter of the shorter side from the centre, the
  // two axes share one scale, and the whole rose with its ray labels stays inside the plot and
  // clear of the colour scale in its corner.
  const double reach = t.map(QPointF(W->ChartDataBDM.Fmax, 0)).x() - centre.x();
  EXPECT_GT(reach, std::min(rect.width(), rect.height()) / 4.0);
  EXPECT_NEAR(t.map(QPointF(0, W->ChartDataBDM.Fmax)).y() - centre.y(), -reach, 1e-9);
  const double outer = 1.2 * reach + 20;  // rays and their labels
  EXPECT_LT(outer, std::min(rect.width(), rect.height()) / 2.0);
  double zmax = 0;
  for (const TRoseCell& c : W->ChartDataBDM.Rose) zmax = std::max(zmax, c.Z);
  const QRectF scale = RoseColourScaleBox(rect, W->ChartBDM->font(), zmax);
  EXPECT_GT(std::hypot(scale.left() - centre.x(), centre.y() - scale.bottom()), outer);
  if (const char* look = std::getenv("MARELOG_LOOK_DIR"))
    W->ChartBDM->grab().save(QString(look) + "/3d-rose.png");
}

// An empty data file typed into the data file edit is named with its reason; Start then names
// the first input to correct.
TEST_F(WaveAnalysis3DResults, AnEmptyDataFileIsNamedAndStartNamesTheFirstInvalidInput) {
  W->resize(W->OpeningSize());
  W->show();
  const std::string empty = (Dir / "empty.dat").string();
  std::fclose(std::fopen(empty.c_str(), "wb"));
  W->EditDataFiles->setText(QString::fromStdString(empty));
  W->EditDataFilesExit();
  ASSERT_FALSE(Prompt.Messages.empty());
  EXPECT_EQ(Prompt.Messages.front(), "The file: " + empty + " is empty");
  Prompt.Messages.clear();
  W->ButtonStartCalcClick();
  ASSERT_FALSE(Prompt.Messages.empty());
  EXPECT_EQ(Prompt.Messages.back(),
            std::string(kDirectionalInputsNotValid) + "\r\rData Files is empty");
}

// Esc closes the window's frame in the MDI area, not the main window.
TEST(WaveAnalysis3DWindow, EscClosesTheFrameNotTheMainWindow) {
  TRecordingPrompt prompt;
  QMainWindow main;
  auto* area = new QMdiArea;
  main.setCentralWidget(area);
  auto* component = new QWidget;  // the component window around the form
  auto* form = new TFormWaveAnalysis3D(component);
  (new QVBoxLayout(component))->addWidget(form);
  QPointer<QMdiSubWindow> sub = area->addSubWindow(component);
  main.show();
  sub->show();
  QApplication::processEvents();
  ASSERT_TRUE(sub->isVisible());
  QTest::keyClick(form, Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_TRUE(main.isVisible());
  EXPECT_TRUE(!sub || sub->isHidden());
}

}  // namespace
