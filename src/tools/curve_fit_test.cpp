#include "tools/curve_fit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <random>
#include <thread>

#include "testing/scripted_prompt.h"
#include "testing/test_support.h"
#include "tools/calculator_project.h"
#include "tools/predefined_models.h"
#include "types/number_text.h"

TEST(CurveFit, RankingNumberTexts) {
  struct Case {
    double Value;
    int Digits, ExpDigits;
    const char* Text;
  };
  const Case cases[] = {
      {0.0, 6, 4, "0"},
      {1.5, 6, 4, "1.5"},
      {123456, 6, 4, "123456"},
      {1234567, 6, 4, "1.23457E0006"},
      {0.0001, 6, 4, "0.0001"},
      {0.00001234, 6, 4, "1.234E-0005"},
      {-2.5e-7, 8, 0, "-2.5E-7"},
      {12345678.9, 8, 0, "12345679"},
      {123456789, 8, 0, "1.2345679E8"},
      {-0.125, 6, 4, "-0.125"},
      {1e20, 8, 0, "1E20"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CurveFitGeneralText(c.Value, c.Digits, c.ExpDigits), c.Text) << c.Value;
  EXPECT_EQ(CurveFitFixedText(0.98765432123), "0.9876543");
  EXPECT_EQ(CurveFitFixedText(1.0), "1.0000000");
  EXPECT_EQ(CurveFitFixedText(123.456789012), "123.4567900");
  EXPECT_EQ(CurveFitFixedText(-0.5), "-0.5000000");
  EXPECT_EQ(CurveFitFixedText(123456789.0), "1.2345679E8");
}

TEST(CurveFit, InputTableChecks) {
  using Rows = std::vector<std::vector<std::string>>;
  struct Case {
    const char* Name;
    int n;
    bool SD;
    Rows Cells;
    std::string Message;  // empty: accepted
    int N;
  };
  const std::string ragged = "Number of x-values and y-values are not identical";
  const std::vector<Case> cases = {
      {"plain",
       1,
       false,
       {{"", "X", "Y"}, {"1", "1", "2"}, {"2", "2", "4.5"}, {"3", "", ""}},
       "",
       2},
      {"trailing Y without X",
       1,
       false,
       {{"", "X", "Y"}, {"1", "1", "2"}, {"2", "", "4"}},
       ragged,
       0},
      {"gap",
       2,
       false,
       {{"", "X1", "X2", "Y"}, {"1", "1", "", "2"}, {"2", "2", "3", "4"}},
       ragged,
       0},
      {"no data", 1, false, {{"", "X", "Y"}, {"1", "", ""}}, "", 0},
      {"missing SD", 1, true, {{"", "X", "Y", "Std. Dev."}, {"1", "1", "2", ""}}, ragged, 0},
      {"text",
       1,
       false,
       {{"", "X", "Y"}, {"1", "1", "2"}, {"2", "2", "abc"}},
       "The value 'abc' in row 2, column Y is not a valid number",
       0},
      {"nan",
       2,
       false,
       {{"", "X1", "X2", "Y"}, {"1", "1", "NAN", "2"}},
       "The value 'NAN' in row 1, column X2 is not a valid number",
       0},
      {"inf sd",
       1,
       true,
       {{"", "X", "Y", "Std. Dev."}, {"1", "1", "2", "INF"}},
       "The value 'INF' in row 1, column Std. Dev. is not a valid number",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TCurveFitInput in;
    EXPECT_EQ(ReadCurveFitInput(c.Cells, c.n, c.SD, in), c.Message);
    if (c.Message.empty()) {
      EXPECT_EQ(in.N, c.N);
    }
  }
  TCurveFitInput in;
  ASSERT_EQ(ReadCurveFitInput(
                {{"", "X", "Y", "Std. Dev."}, {"1", "1.5", "2", "0.1"}, {"2", "2.5", "3", "0.2"}},
                1, true, in),
            "");
  const auto d = MakeCurveFitData(in);
  ASSERT_EQ(d.Count(), 3);
  EXPECT_EQ(d.Item(1).Label, "X");
  EXPECT_EQ(d.Item(3).Label, "SD");
  EXPECT_EQ(d.Item(1).Value(1), 2.5);
  EXPECT_EQ(d.Item(3).Value(0), 0.1);
}

namespace {

TRegressionDataCollection LineData() {
  TCurveFitInput in;
  in.N = 8;
  in.X = {{1, 2, 3, 4, 5, 6, 7, 8}};
  in.Y = {1.1, 3.9, 9.2, 15.8, 25.3, 35.9, 49.1, 64.2};
  return MakeCurveFitData(in);
}

TCurveFitJob Job(int number, int id, const std::string& eq) {
  TCurveFitJob j;
  j.ModelNumber = number;
  j.ModelID = id;
  j.Caption = eq;
  j.Equation = eq;
  return j;
}

}  // namespace

// Three models on almost quadratic data: the ranking by each sort key, with R^2 and Ra^2
// ranking the largest first.
TEST(CurveFit, RankingBySortOrder) {
  const auto data = LineData();
  TCurveFitResults res;
  const TCurveFitOptions opt;
  res.Add(FitCurveFitJob(Job(1, 1, "Y = a*x+b"), 1, opt, data), 1, "line");
  res.Add(FitCurveFitJob(Job(2, 2, "Y = a*x^2+b*x+c"), 1, opt, data), 2, "quadratic");
  res.Add(FitCurveFitJob(Job(5, 34, "Y = a*x^b"), 1, opt, data), 5, "power");
  for (int k = 0; k < 3; ++k) ASSERT_TRUE(res.Fit(k).Solved()) << k;
  for (int order = 0; order < 4; ++order) {
    SCOPED_TRACE(order);
    res.ReRank(order);
    ASSERT_EQ(res.RankedFitCount(), 3);
    auto key = [&](int k) {
      const auto& f = res.Fit(k);
      return order == 0   ? f.RSS()
             : order == 1 ? -f.R2()
             : order == 2 ? -f.Ra2()
                          : f.StandardError();
    };
    for (int r = 1; r < 3; ++r) EXPECT_LE(key(res.RankedFit(r - 1)), key(res.RankedFit(r)));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(res.RankedFit(res.RankOf(k) - 1), k);
  }
  // Any other order leaves every key 0.
  res.ReRank(7);
  EXPECT_EQ(res.RankedFitCount(), 3);
  const auto texts = RankingStatisticTexts(res.Fit(0));
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[4].size() - texts[4].find('.'), 8u);  // 7 decimals
}

// Data made from y = 2.5 e^(0.3 x) with 1 % noise, fitted by every one-variable catalogue model
// and ranked by the default order, the standard error. The exponential (a*exp(b*x) or one of
// its equivalent forms a*b^x and exp(a+b*x)) ranks first among the models of up to two
// parameters, and whatever ranks above it draws the same curve to within the noise (a model
// that contains it, such
// as exp(a+b*x+c*x^2), may gain on the standard error by fitting the noise: with one parameter
// more it does so about one time in three). Ranked by the RSS, a model with more parameters
// always comes first.
TEST(CurveFit, KnownExponentialRanksFirstByDefault) {
  std::mt19937_64 gen(2024);
  std::normal_distribution<double> noise(0.0, 1.0);
  TCurveFitInput in;
  in.N = 60;
  in.X.assign(1, {});
  for (int i = 0; i < in.N; ++i) {
    const double x = 0.25 * (i + 1);
    in.X[0].push_back(x);
    in.Y.push_back(2.5 * std::exp(0.3 * x) * (1 + 0.01 * noise(gen)));
  }
  const auto data = MakeCurveFitData(in);
  const TCurveFitOptions options;
  TCurveFitResults results;
  for (const auto& m : PredefinedModelsOfDimension(2)) {
    auto fit = FitCurveFitJob(Job(m.ModelID, m.ModelID, m.Equation), 1, options, data);
    if (fit->Solved()) results.Add(std::move(fit), m.ModelID, m.Equation);
  }
  auto exponential = [&](int k) {
    const int id = results.ModelNumber(k);
    return id == 35 || id == 36 || id == 38;
  };
  results.ReRank(options.SortOrder);
  int first = -1;  // the best exponential
  for (int r = 0; r < results.RankedFitCount() && first < 0; ++r)
    if (exponential(results.RankedFit(r))) first = results.RankedFit(r);
  ASSERT_GE(first, 0);
  const auto& fit = results.Fit(first);
  double a = fit.Parameters().Item(1).Value, b = fit.Parameters().Item(2).Value;
  if (results.ModelNumber(first) == 35) b = std::log(b);
  if (results.ModelNumber(first) == 38) a = std::exp(a);
  EXPECT_NEAR(a, 2.5, 0.05);
  EXPECT_NEAR(b, 0.3, 0.003);
  for (int r = 0; results.RankedFit(r) != first; ++r) {
    const auto& above = results.Fit(results.RankedFit(r));
    SCOPED_TRACE(results.Caption(results.RankedFit(r)));
    EXPECT_GT(above.Parameters().Count(), 2);
    for (int i = 0; i < in.N; ++i) {
      const double x = in.X[0][static_cast<std::size_t>(i)];
      EXPECT_NEAR(above.Evaluate(x), fit.Evaluate(x), 2 * fit.StandardError());
    }
  }
  results.ReRank(0);
  EXPECT_GT(results.Fit(results.RankedFit(0)).Parameters().Count(), 2);
}

TEST(CurveFit, FitDetails) {
  // Two variables, with standard deviations: 8 data columns, calculated Y and residual after SD.
  TCurveFitInput in;
  in.N = 6;
  in.X = {{1, 2, 3, 4, 5, 6}, {2, 1, 4, 3, 6, 5}};
  in.Y = {0, 5.2, 9.9, 10.1, 17.2, 16.8};
  in.SD = {1, 1, 1, 2, 2, 2};
  in.HasSD = true;
  const auto data = MakeCurveFitData(in);
  auto fit = FitCurveFitJob(Job(1, 4, "Y = a+b*x1+c*x2"), 2, TCurveFitOptions{}, data);
  ASSERT_TRUE(fit->Solved()) << fit->ErrorMessage();
  const auto d = BuildFitDetails(*fit, 2, true);
  EXPECT_EQ(d.DataHeader, (std::vector<std::string>{"", "X1 Value", "X2 Value", "Y Value", "Y Calc",
                                                    "Residual", "% Error", "Abs Residual"}));
  ASSERT_EQ(d.DataRows.size(), 6u);
  ASSERT_EQ(d.VariableRows.size(), 3u);
  EXPECT_EQ(d.VariableRows[0].size(), 9u);
  for (const auto& row : d.VariableRows)
    EXPECT_NEAR(StrToFloatPrefix(row[3]), StrToFloatPrefix(row[1]) / StrToFloatPrefix(row[2]),
                1e-12 * std::fabs(StrToFloatPrefix(row[3])));
  // Observed Y of 0: no percentage error.
  EXPECT_EQ(d.DataRows[0][6], "");
  for (std::size_t i = 0; i < 6; ++i) {
    const double yc = fit->FitData().Item(5).Value(static_cast<int>(i));
    EXPECT_NEAR(StrToFloatPrefix(d.DataRows[i][4]), yc, 1e-13 * std::fabs(yc));
    EXPECT_NEAR(StrToFloatPrefix(d.DataRows[i][5]), in.Y[i] - yc, 1e-12);
    EXPECT_EQ(d.Residuals[i].X, static_cast<double>(i));  // numbered from 0
    EXPECT_EQ(d.InputData[i].X, in.Y[i]);
  }
  ASSERT_EQ(d.PredictionCurve.size(), 2u);
  EXPECT_EQ(d.PredictionCurve[0].X, d.PredictionCurve[0].Y);
  // Probability plot: ascending residuals over ascending medians, s not centred, symmetric line.
  ASSERT_EQ(d.ResidualsProb.size(), 6u);
  std::vector<double> r(6);
  double ss = 0;
  for (int i = 0; i < 6; ++i) {
    r[i] = fit->FitData().Item(6).Value(i);
    ss += r[i] * r[i];
  }
  std::sort(r.begin(), r.end());
  const double s = std::sqrt(ss / 5);
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(d.ResidualsProb[i].Y, r[i] / s, 1e-12);
  for (int i = 1; i < 6; ++i) EXPECT_LT(d.ResidualsProb[i - 1].X, d.ResidualsProb[i].X);
  EXPECT_EQ(d.ResidualsProb45[0].X, -d.ResidualsProb45[1].X);

  // One variable: 1001 prediction points over the X range; a model undefined on part of it
  // leaves those points out.
  TCurveFitInput one;
  one.N = 5;
  one.X = {{-2, -1, 1, 2, 3}};
  one.Y = {4.1, 0.9, 1.2, 3.9, 9.1};
  auto quad =
      FitCurveFitJob(Job(1, 2, "Y = a*x^2+b*x+c"), 1, TCurveFitOptions{}, MakeCurveFitData(one));
  ASSERT_TRUE(quad->Solved());
  const auto dq = BuildFitDetails(*quad, 1, false);
  ASSERT_EQ(dq.PredictionCurve.size(), 1001u);
  EXPECT_EQ(dq.PredictionCurve.front().X, -2.0);
  EXPECT_NEAR(dq.PredictionCurve.back().X, 3.0, 1e-12);
  TNonlinearRegression logFit(1);
  logFit.SetModelDefinition("Y = a+b/x");
  TCurveFitInput inv;
  inv.N = 4;
  inv.X = {{-1, -0.5, 0.5, 1}};
  inv.Y = {-1, -3, 5, 3};
  logFit.Solve(MakeCurveFitData(inv));
  ASSERT_TRUE(logFit.Solved());
  const auto di = BuildFitDetails(logFit, 1, false);
  EXPECT_EQ(di.FailedCurveX.size(), 1u);  // x = 0
  EXPECT_EQ(di.PredictionCurve.size(), 1000u);
}

TEST(CurveFit, FillibenMedians) {
  const auto m2 = NormalOrderStatisticMedians(2);
  ASSERT_EQ(m2.size(), 2u);
  EXPECT_NEAR(m2[0], -m2[1], 1e-12);
  // u(2) = 0.5^(1/2) = 0.70711: its normal quantile is 0.5449 (normal table).
  EXPECT_NEAR(m2[1], 0.5449, 2e-4);
  const auto m5 = NormalOrderStatisticMedians(5);
  // u(3) = (3 - 0.3175) / 5.365 = 0.5: the middle median is 0.
  EXPECT_NEAR(m5[2], 0.0, 1e-9);
  EXPECT_NEAR(m5[0], -m5[4], 1e-4);
  EXPECT_TRUE(NormalOrderStatisticMedians(1).size() == 1u);
}

TEST(CurveFit, UserModelFiles) {
  UserdefinedModelRecord m;
  m.ModelDim = 2;
  m.ModelName = "abc";
  m.ModelID = 5;
  m.Equation = "a+b*x";
  m.FittingParameters = {{"a", 1.0}, {"b", -2.75}};
  const auto bytes = UserModelBytes(m);
  ASSERT_EQ(bytes.size(), 86u);
  // The first parameter's estimate: after dim, name, id, description, equation, count, name "a".
  const std::size_t at = 4 + 11 + 4 + 8 + 13 + 8 + 9;
  const std::uint8_t one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(bytes[at + i], one[i]) << i;
  const auto back = UserModelFromBytes(bytes);
  EXPECT_EQ(back.ModelName, "abc");
  EXPECT_EQ(back.Equation, "a+b*x");
  ASSERT_EQ(back.FittingParameters.size(), 2u);
  EXPECT_EQ(back.FittingParameters[1].InitialEstimates, -2.75);
  // Every truncation and a huge count are refused.
  for (std::size_t len = 0; len < bytes.size(); ++len) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(len));
    EXPECT_THROW(UserModelFromBytes(cut), EFileFormatError) << len;
  }
  auto huge = bytes;
  huge[4] = 0xFF;  // name length
  huge[10] = 0x7F;
  try {
    UserModelFromBytes(huge);
    ADD_FAILURE();
  } catch (const EFileFormatError& e) {
    EXPECT_EQ(std::string(e.what()), "Not a valid model file");
  }
  auto longer = bytes;
  longer.push_back(0);
  EXPECT_THROW(UserModelFromBytes(longer), EFileFormatError);

  const auto dir =
      std::filesystem::temp_directory_path() / ("curvefit_meq_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ExportUserModel(dir / "m.meq", m);
  EXPECT_EQ(std::filesystem::file_size(dir / "m.meq"), 86u);
  const auto imported = ImportUserModel(dir / "m.meq");
  EXPECT_EQ(imported.Equation, m.Equation);
  EXPECT_EQ(imported.FittingParameters[0].InitialEstimates, 1.0);
}

// The worker fits every job in order; a stop drops the fit in progress and fits nothing more.
TEST(CurveFit, WorkerRunsAndStops) {
  std::vector<TCurveFitJob> jobs;
  const auto models = PredefinedModelsOfDimension(2);
  for (int i = 0; i < 12; ++i)
    jobs.push_back(Job(i + 1, models[static_cast<std::size_t>(i)].ModelID,
                       models[static_cast<std::size_t>(i)].Equation));
  jobs.push_back(Job(13, 0, "Y = a*b"));  // refused by the engine: logged with its message
  {
    auto w = MakeWorker<TCurveFitWorker>(jobs, 1, TCurveFitOptions{}, LineData());
    auto* cw = w.get();
    cw->Start();
    ASSERT_TRUE(
        marelog::testing::WaitUntil([&] { return cw->IsFinished(); }, "the fits to finish"));
    auto events = cw->TakeEvents();
    cw->MarkResultsPicked();
    ASSERT_EQ(events.size(), 26u);
    int solved = 0;
    for (const auto& e : events)
      if (!e.Started && e.Fit && e.Fit->Solved()) ++solved;
    EXPECT_EQ(solved, 8);  // orders 7 to 10 have more parameters than the 8 points allow
    EXPECT_FALSE(events.back().Started);
    EXPECT_EQ(events.back().Fit, nullptr);
    EXPECT_EQ(events.back().Message,
              "Model definition error, no independent variables detected in model");
  }
  {
    auto w = MakeWorker<TCurveFitWorker>(jobs, 1, TCurveFitOptions{}, LineData());
    auto* cw = w.get();
    cw->StopWhenPossible.store(true);
    cw->Start();
    ASSERT_TRUE(
        marelog::testing::WaitUntil([&] { return cw->IsFinished(); }, "the fits to finish"));
    EXPECT_TRUE(cw->TakeEvents().empty());
    cw->MarkResultsPicked();
  }
}

#include "analysis/shared/options_store.h"
#include "types/project_stream.h"
#include "types/text_project.h"

namespace {
struct TMapStore : TOptionsStore {
  std::map<std::string, std::string> Values;
  std::optional<std::string> Read(const std::string& name) override {
    auto it = Values.find(name);
    if (it == Values.end()) return std::nullopt;
    return it->second;
  }
  void Write(const std::string& name, const std::string& text) override { Values[name] = text; }
};
}  // namespace

TEST(CurveFit, OptionsInSettings) {
  TMapStore empty;
  const auto o = LoadCurveFitOptions(empty);
  EXPECT_EQ(o.RegressionTolerance, 1e-10);
  EXPECT_EQ(o.MaxNoIterations, 250);
  EXPECT_EQ(o.MaxNoUnchangedIterations, 10);
  EXPECT_EQ(o.SortOrder, 3);  // new settings rank by the standard error
  EXPECT_EQ(empty.Values.at("RegressionTolerance"), "1E-10");
  EXPECT_EQ(empty.Values.at("MaxNoIterations"), "250");
  EXPECT_EQ(empty.Values.at("MaxNoUnchangedIterations"), "10");
  EXPECT_EQ(empty.Values.at("SortOrder"), "3");
  TMapStore stored;
  stored.Values = {{"RegressionTolerance", "1E-8"},
                   {"MaxNoIterations", "40"},
                   {"MaxNoUnchangedIterations", "0"},
                   {"SortOrder", "2"}};
  const auto s = LoadCurveFitOptions(stored);
  EXPECT_EQ(s.RegressionTolerance, 1e-8);
  EXPECT_EQ(s.MaxNoIterations, 40);
  EXPECT_EQ(s.MaxNoUnchangedIterations, 10);
  EXPECT_EQ(s.SortOrder, 2);
  // The options dialog compares texts: a typed 1e-10 differs from the stored form 1E-10.
  EXPECT_EQ(FloatToStrGeneral(1e-10), "1E-10");
  EXPECT_NE(FloatToStrGeneral(1e-10), "1e-10");
}

TEST(CurveFit, ProjectRoundTrip) {
  for (const int n : {1, 2}) {
    SCOPED_TRACE(n);
    TCurveFitProject p;
    p.FileName = "/tmp/x.mdf";
    p.NumberText = std::to_string(n);
    p.ShowSD = n == 2;
    p.RowCount = 4;
    p.ColCount = n + (p.ShowSD ? 3 : 2) + 1;
    for (int r = 1; r < p.RowCount; ++r) {
      std::vector<std::string> row;
      for (int c = 1; c < p.ColCount; ++c) row.push_back(r == 3 ? "" : std::to_string(r * 10 + c));
      p.Cells.push_back(row);
    }
    UserdefinedModelRecord u;
    u.ModelDim = n + 1;
    u.ModelName = "mine";
    u.Equation = n == 1 ? "a*x^b" : "a*x1+b*x2";
    u.FittingParameters = {{"a", 1.5}, {"b", 0.1}};
    p.UserModels = {u, u};
    p.GroupChecks = std::vector<bool>(CurveFitGroupMenu(n).size(), true);
    p.GroupChecks[1] = false;
    const auto rows = CurveFitModelList(n, p.UserModels, p.GroupChecks);
    EXPECT_EQ(rows[0].ID, 0);
    EXPECT_EQ(rows[0].Caption, "mine (Y = " + u.Equation + ")");
    p.Ticks.assign(rows.size(), false);
    p.Ticks[1] = p.Ticks[5] = true;
    p.Options = {1e-8, 77, 0, 3};
    for (const bool text : {false, true}) {
      TCurveFitProject back;
      if (text) {
        TTextFile f;
        WriteCurveFitPayloadText(f, p);
        TTextFile in(f.Bytes());
        ReadCurveFitPayloadText(in, 1, back);
      } else {
        TMyFileStream s;
        WriteCurveFitPayload(s, p);
        TMyFileStream in(s.Bytes());
        ReadCurveFitPayload(in, 3.863, 1, back);
        EXPECT_EQ(in.BytesLeft(), 0);
      }
      EXPECT_EQ(back.NumberText, p.NumberText);
      EXPECT_EQ(back.ShowSD, p.ShowSD);
      EXPECT_EQ(back.Cells, p.Cells);
      ASSERT_EQ(back.UserModels.size(), 2u);
      EXPECT_EQ(back.UserModels[1].ModelID, 1);
      EXPECT_EQ(back.UserModels[1].FittingParameters[0].InitialEstimates, 1.5);
      EXPECT_EQ(back.GroupChecks, p.GroupChecks);
      EXPECT_EQ(back.Ticks, p.Ticks);
      EXPECT_EQ(back.Options.RegressionTolerance, 1e-8);
      EXPECT_EQ(back.Options.MaxNoIterations, 77);
      EXPECT_EQ(back.Options.MaxNoUnchangedIterations, 10);  // a stored 0 opens as 10
      EXPECT_EQ(back.Options.SortOrder, 3);
    }
    // A table larger than the file is refused before it is allocated.
    TMyFileStream s;
    p.RowCount = 5'000'000;
    p.Cells.clear();
    s.WriteString(p.NumberText);
    s.WriteBoolean(false);
    s.WriteInteger(p.RowCount);
    s.WriteInteger(p.ColCount);
    TMyFileStream in(s.Bytes());
    TCurveFitProject back;
    EXPECT_THROW(ReadCurveFitPayload(in, 3.863, 1, back), EFileFormatError);
  }
}

namespace {

// Project bytes built by hand, value by value, in the documented encoding: little-endian
// integers, strings as an Int64 count of UTF-16 code units (8-bit characters for files below
// version 3.8), Booleans as one byte, reals as 8-byte doubles (10-byte x87 values below 3.8).
struct THandBytes {
  bool Old = false;  // a file below version 3.8
  std::string Bytes;
  void Raw(std::initializer_list<int> b) {
    for (const int x : b) Bytes.push_back(static_cast<char>(x));
  }
  void Le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) Bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
  void Int(std::int32_t v) { Le(static_cast<std::uint32_t>(v), 4); }
  void Bool(bool b) { Bytes.push_back(b ? '\1' : '\0'); }
  void Ansi(const std::string& t) {
    Le(t.size(), 8);
    Bytes += t;
  }
  void Str(const std::string& t) {  // ASCII texts only
    if (Old) return Ansi(t);
    Le(t.size(), 8);
    for (const char c : t) Le(static_cast<unsigned char>(c), 2);
  }
};

// One small project of one variable: two data rows, no user models, the first catalogue group
// shown, its second model ticked.
struct TFixtureProject {
  std::vector<bool> Groups;
  std::vector<bool> Ticks;
  TFixtureProject() {
    Groups.assign(CurveFitGroupMenu(1).size(), false);
    Groups[0] = Groups[1] = true;
    Ticks.assign(CurveFitModelList(1, {}, Groups).size(), false);
    Ticks.at(1) = true;
  }
};

// The binary project of the fixture, from the header on, at version 3.863 or 3.7.
std::string HandBinaryProject(bool old, const std::string& projectName, bool ownOldLayout) {
  const TFixtureProject f;
  THandBytes b;
  b.Old = old;
  b.Ansi("Marelog3 Project");
  if (old)
    b.Raw({0x00, 0xD0, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xEC, 0x00, 0x40});  // 3.7
  else
    b.Raw({0x00, 0x08, 0xAC, 0x1C, 0x5A, 0x64, 0x3B, 0xF7, 0x00, 0x40});  // 3.863
  b.Str("Curve Fitting");
  b.Int(0);                     // Format
  b.Str(projectName);           // item 5, the file name
  if (ownOldLayout) b.Str("");  // the extra empty string of this program's earlier saves
  b.Str("1");                   // number of independent variables
  b.Bool(false);                // standard deviation column
  b.Int(3);                     // RowCount
  b.Int(3);                     // ColCount
  for (const char* cell : {"1", "2.5", "2", "4.5"}) b.Str(cell);
  b.Int(0);  // user models
  for (const bool g : f.Groups) b.Bool(g);
  for (const bool t : f.Ticks) b.Bool(t);
  if (old)
    b.Raw({0x00, 0xD0, 0x61, 0x84, 0x11, 0x77, 0xCC, 0xAB, 0xE4, 0x3F});  // 1e-8, 10 bytes
  else
    b.Raw({0x3A, 0x8C, 0x30, 0xE2, 0x8E, 0x79, 0x45, 0x3E});  // 1e-8
  b.Int(77);
  b.Int(5);
  b.Int(2);
  return b.Bytes;
}

std::string HandTextProject(const std::string& version, const std::string& projectName) {
  const TFixtureProject f;
  std::string t;
  const auto line = [&](const std::string& l) { t += l + "\r\n"; };
  line("Marelog3 Project");
  line("Version: " + version);
  line("Curve Fitting");
  line("1");  // Format
  line(projectName);
  line("1");
  line("FALSE");
  line("3");
  line("3");
  for (const char* cell : {"1", "2.5", "2", "4.5"}) line(cell);
  line("0");
  for (const bool g : f.Groups) line(g ? "TRUE" : "FALSE");
  for (const bool tick : f.Ticks) line(tick ? "TRUE" : "FALSE");
  line(" 1.00000000000000E-0008");
  line("77");
  line("5");
  line("2");
  return t;
}

void ExpectFixture(const TCurveFitProject& p) {
  const TFixtureProject f;
  EXPECT_EQ(p.NumberText, "1");
  EXPECT_FALSE(p.ShowSD);
  EXPECT_EQ(p.RowCount, 3);
  EXPECT_EQ(p.ColCount, 3);
  EXPECT_EQ(p.Cells, (std::vector<std::vector<std::string>>{{"1", "2.5"}, {"2", "4.5"}}));
  EXPECT_TRUE(p.UserModels.empty());
  EXPECT_EQ(p.GroupChecks, f.Groups);
  EXPECT_EQ(p.Ticks, f.Ticks);
  EXPECT_EQ(p.Options.RegressionTolerance, 1e-8);
  EXPECT_EQ(p.Options.MaxNoIterations, 77);
  EXPECT_EQ(p.Options.MaxNoUnchangedIterations, 5);
  EXPECT_EQ(p.Options.SortOrder, 2);
}

TCurveFitProject FixtureState() {
  const TFixtureProject f;
  TCurveFitProject p;
  p.RowCount = 3;
  p.ColCount = 3;
  p.Cells = {{"1", "2.5"}, {"2", "4.5"}};
  p.GroupChecks = f.Groups;
  p.Ticks = f.Ticks;
  p.Options = {1e-8, 77, 5, 2};
  return p;
}

// Opens a project file the way the window does: header frame, then the payload.
TOpenProjectResult OpenFixture(const std::filesystem::path& file, std::int32_t format,
                               TCurveFitProject& back, TScriptedPrompt& prompt) {
  TProjectFileState state;
  TCalculatorPayload payload;
  payload.ReadBinary = [&](TMyFileStream& s, double v) {
    ReadCurveFitPayload(s, v, 1, back);
    EXPECT_EQ(s.BytesLeft(), 0);
  };
  payload.ReadText = [&](TTextFile& F, double) {
    ReadCurveFitPayloadText(F, 1, back);
    EXPECT_TRUE(F.Eof());
  };
  return OpenCalculatorProject(file, format, state, prompt, payload);
}

}  // namespace

// Projects written by hand from the documented layout open in both forms, also at version 3.7
// (8-bit strings, 10-byte reals); what the program saves is that layout byte for byte.
TEST(CurveFit, ProjectFilesFollowTheDocumentedLayout) {
  const marelog::testing::TempDir dir;
  const std::string name = (dir / "fit.mgp").string();

  for (const bool old : {false, true}) {
    SCOPED_TRACE(old ? "3.7 binary" : "3.863 binary");
    marelog::testing::WriteFileBytes(name, HandBinaryProject(old, name, false));
    TScriptedPrompt prompt;
    TCurveFitProject back;
    ASSERT_EQ(OpenFixture(name, 0, back, prompt), TOpenProjectResult::Opened)
        << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    ExpectFixture(back);
  }
  for (const std::string version : {"3.863", "3.7"}) {
    SCOPED_TRACE(version + " text");
    marelog::testing::WriteFileBytes(name, HandTextProject(version, name));
    TScriptedPrompt prompt;
    TCurveFitProject back;
    ASSERT_EQ(OpenFixture(name, 1, back, prompt), TOpenProjectResult::Opened)
        << (prompt.Messages.empty() ? "" : prompt.Messages.back());
    ExpectFixture(back);
    EXPECT_EQ(back.FileName, name);
  }

  // Saving gives the same bytes: the file name once, in the header (binary) or on line 5 (text).
  std::filesystem::remove(name);
  TScriptedPrompt prompt;
  TProjectFileState state;
  TCalculatorPayload payload;
  payload.WriteBinary = [](TMyFileStream& s) { WriteCurveFitPayload(s, FixtureState()); };
  payload.WriteText = [&](TTextFile& F) {
    TCurveFitProject p = FixtureState();
    p.FileName = name;
    WriteCurveFitPayloadText(F, p);
  };
  ASSERT_TRUE(SaveCalculatorProject(name, 0, "Curve Fitting", state, prompt, payload));
  EXPECT_EQ(marelog::testing::ReadFileBytes(name), HandBinaryProject(false, name, false));
  ASSERT_TRUE(SaveCalculatorProject(name, 1, "Curve Fitting", state, prompt, payload));
  EXPECT_EQ(marelog::testing::ReadFileBytes(name), HandTextProject("3.863", name));
}

// A project that this program saved with an empty string between the header and the number
// text opens without a message, also when its number text is empty.
TEST(CurveFit, OwnEarlierProjectLayoutStillOpens) {
  const marelog::testing::TempDir dir;
  const std::string name = (dir / "fit.mgp").string();
  for (const bool old : {false, true}) {
    SCOPED_TRACE(old);
    marelog::testing::WriteFileBytes(name, HandBinaryProject(old, name, true));
    TScriptedPrompt prompt;
    TCurveFitProject back;
    ASSERT_EQ(OpenFixture(name, 0, back, prompt), TOpenProjectResult::Opened);
    EXPECT_TRUE(prompt.Messages.empty());
    ExpectFixture(back);
  }
  // An empty number text in either layout: what follows it tells them apart.
  for (const bool ownOld : {false, true}) {
    SCOPED_TRACE(ownOld);
    TMyFileStream s;
    if (ownOld) s.WriteString("");
    s.WriteString("");
    s.WriteBoolean(true);
    s.WriteInteger(2);
    s.WriteInteger(3);
    s.WriteString("7");
    s.WriteString("8");
    s.WriteInteger(0);
    for (std::size_t i = 0; i < CurveFitGroupMenu(1).size(); ++i) s.WriteBoolean(false);
    s.WriteExtended(1e-9);
    for (const std::int32_t v : {10, 10, 0}) s.WriteInteger(v);
    TMyFileStream in(s.Bytes());
    TCurveFitProject back;
    ReadCurveFitPayload(in, 3.863, 1, back);
    EXPECT_EQ(in.BytesLeft(), 0);
    EXPECT_EQ(back.NumberText, "");
    EXPECT_TRUE(back.ShowSD);
    EXPECT_EQ(back.Cells, (std::vector<std::vector<std::string>>{{"7", "8"}}));
  }
}
