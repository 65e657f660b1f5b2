// The curve fit of a run (FitCurveFitJob with the default options, the window's path) against
// the certified values of the NIST Statistical Reference Datasets kept in testdata/nist: the
// nonlinear problems from both published start points and the linear ones, scored by the log
// relative error (LRE) of the parameters and of the residual sum of squares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/test_support.h"
#include "tools/curve_fit.h"

namespace {

struct TNistSet {
  std::string Name;
  std::string Model;
  std::vector<double> Start1, Start2, Certified;
  double CertifiedRss = 0.0;
  int Variables = 1;
  bool LogResponse = false;  // the model is fitted to ln y
  int FirstIndex = 1;        // the parameters are b1, b2, ... (b0, b1, ... in the linear sets)
  std::string ParameterName(std::size_t k) const {
    return "b" + std::to_string(k + static_cast<std::size_t>(FirstIndex));
  }
  std::vector<double> Y;
  std::vector<std::vector<double>> X;  // per variable
};

std::vector<double> Numbers(std::istringstream& in) {
  std::vector<double> v;
  double d;
  while (in >> d) v.push_back(d);
  return v;
}

TNistSet ReadSet(const std::filesystem::path& file) {
  TNistSet s;
  s.Name = file.stem().string();
  std::ifstream f(file);
  std::string line;
  bool data = false;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    if (data) {
      const auto v = Numbers(in);
      if (v.empty()) continue;
      if (s.X.empty()) {
        s.Variables = static_cast<int>(v.size()) - 1;
        s.X.resize(static_cast<std::size_t>(s.Variables));
      }
      s.Y.push_back(s.LogResponse ? std::log(v[0]) : v[0]);
      for (int k = 0; k < s.Variables; ++k)
        s.X[static_cast<std::size_t>(k)].push_back(v[static_cast<std::size_t>(k) + 1]);
      continue;
    }
    std::string key;
    in >> key;
    if (key == "data") {
      data = true;
    } else if (key == "model") {
      std::getline(in, s.Model);
      s.Model.erase(0, s.Model.find_first_not_of(' '));
      if (s.Model.find("b0") != std::string::npos) s.FirstIndex = 0;
    } else if (key == "response") {
      std::string how;
      in >> how;
      s.LogResponse = how == "log";
    } else if (key == "start1") {
      s.Start1 = Numbers(in);
    } else if (key == "start2") {
      s.Start2 = Numbers(in);
    } else if (key == "certified") {
      s.Certified = Numbers(in);
    } else if (key == "rss") {
      in >> s.CertifiedRss;
    }
  }
  return s;
}

std::vector<TNistSet> ReadSets(bool linear) {
  std::vector<TNistSet> sets;
  const auto dir = marelog::testing::TestDataDir() / "nist";
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".txt") continue;
    TNistSet s = ReadSet(e.path());
    if (s.Start1.empty() == linear) sets.push_back(std::move(s));
  }
  std::sort(sets.begin(), sets.end(),
            [](const TNistSet& a, const TNistSet& b) { return a.Name < b.Name; });
  return sets;
}

TRegressionDataCollection DataOf(const TNistSet& s, bool unitSD = false) {
  TCurveFitInput in;
  in.N = static_cast<int>(s.Y.size());
  in.X = s.X;
  in.Y = s.Y;
  if (unitSD) {
    in.HasSD = true;
    in.SD.assign(s.Y.size(), 1.0);
  }
  return MakeCurveFitData(in);
}

// Log relative error of a value against a certified one: the number of agreeing digits, at most
// Digits (the certified values carry 11 significant digits in the nonlinear sets, 15 in the
// linear ones); against a certified 0 the absolute error counts.
double Lre(double value, double certified, double digits) {
  if (!std::isfinite(value)) return 0.0;
  const double err =
      certified != 0.0 ? std::fabs(value - certified) / std::fabs(certified) : std::fabs(value);
  if (err == 0.0) return digits;
  return std::clamp(-std::log10(err), 0.0, digits);
}

struct TScore {
  bool Solved = false;
  double ParamLre = 0.0, RssLre = 0.0;
  std::string Message;
  double Min() const { return std::min(ParamLre, RssLre); }
};

// The job as the window hands it over: a user model with its initial estimates, or a catalogue
// model by its number.
TScore Fit(const TNistSet& s, const std::vector<double>* start, int modelID,
           const std::vector<int>& order, bool unitSD, double digits) {
  TCurveFitJob job;
  job.ModelID = modelID;
  job.Equation = s.Model;
  job.Caption = s.Name;
  if (start)
    for (std::size_t k = 0; k < start->size(); ++k) {
      TFittingParameterRecord p;
      p.Name = s.ParameterName(k);
      p.InitialEstimates = (*start)[k];
      job.Parameters.push_back(p);
    }
  const auto fit = FitCurveFitJob(job, s.Variables, TCurveFitOptions{}, DataOf(s, unitSD));
  TScore score;
  score.Solved = fit->Solved();
  score.Message = fit->ErrorMessage();
  if (!score.Solved) return score;
  score.ParamLre = digits;
  for (std::size_t k = 0; k < s.Certified.size(); ++k) {
    const double value = order.empty() ? fit->Parameters().Item(s.ParameterName(k)).Value
                                       : fit->Parameters().Item(order[k]).Value;
    score.ParamLre = std::min(score.ParamLre, Lre(value, s.Certified[k], digits));
  }
  score.RssLre = s.CertifiedRss > 1e-20 ? Lre(fit->RSS(), s.CertifiedRss, digits)
                                        : (fit->RSS() <= 1e-18 ? digits : 0.0);
  return score;
}

}  // namespace

// Every set holds what its certified values say (ln y where the model is fitted to it): the RSS at
// the certified parameters reproduces the certified RSS (where that RSS is above the rounding of
// the data), which a mistyped value would spoil.
TEST(NistReferenceData, CertifiedParametersReproduceTheCertifiedRss) {
  for (bool linear : {false, true}) {
    for (const auto& s : ReadSets(linear)) {
      SCOPED_TRACE(s.Name);
      TNonlinearRegression model(s.Variables);
      model.SetModelDefinition(s.Model);
      ASSERT_EQ(model.Parameters().Count(), static_cast<int>(s.Certified.size()));
      for (std::size_t k = 0; k < s.Certified.size(); ++k)
        model.Parameters().Item(s.ParameterName(k)).Value = s.Certified[k];
      long double rss = 0.0L;
      for (std::size_t i = 0; i < s.Y.size(); ++i) {
        std::vector<double> x;
        for (const auto& column : s.X) x.push_back(column[i]);
        const long double r = s.Y[i] - model.Evaluate(x);
        rss += r * r;
      }
      if (s.CertifiedRss > 1e-20) {
        EXPECT_NEAR(static_cast<double>(rss) / s.CertifiedRss, 1.0, 1e-8);
      } else {
        EXPECT_LT(static_cast<double>(rss), 1e-18);
      }
    }
  }
}

// All 27 nonlinear problems from both certified starts: from start 2 every one is solved to at
// least 4 digits of every parameter and of the RSS; from start 1 at least 25 are; and no fit is
// ever reported solved with fewer than 2 correct digits.
TEST(NistReferenceData, NonlinearProblemsFromBothStarts) {
  const auto sets = ReadSets(false);
  // The lower, average and higher difficulty problems of the collection, every one present.
  const std::vector<std::string> names = {
      "Misra1a", "Chwirut2", "Chwirut1", "Lanczos3", "Gauss1", "Gauss2",   "DanWood",
      "Misra1b", "Kirby2",   "Hahn1",    "Nelson",   "MGH17",  "Lanczos1", "Lanczos2",
      "Gauss3",  "Misra1c",  "Misra1d",  "Roszman1", "ENSO",   "MGH09",    "Thurber",
      "BoxBOD",  "Rat42",    "MGH10",    "Eckerle4", "Rat43",  "Bennett5"};
  for (const auto& name : names)
    EXPECT_TRUE(
        std::any_of(sets.begin(), sets.end(), [&](const TNistSet& s) { return s.Name == name; }))
        << name << " missing from testdata/nist";
  ASSERT_EQ(sets.size(), names.size());
  int shortFromStart1 = 0;
  std::printf("%-10s %24s %24s\n", "problem", "start 1: LRE param / RSS",
              "start 2: LRE param / RSS");
  for (const auto& s : sets) {
    SCOPED_TRACE(s.Name);
    const TScore one = Fit(s, &s.Start1, 0, {}, false, 11.0);
    const TScore two = Fit(s, &s.Start2, 0, {}, false, 11.0);
    auto text = [](const TScore& t) {
      char b[64];
      if (t.Solved)
        std::snprintf(b, sizeof b, "%5.1f / %5.1f", t.ParamLre, t.RssLre);
      else
        std::snprintf(b, sizeof b, "not solved");
      return std::string(b);
    };
    std::printf("%-10s %24s %24s\n", s.Name.c_str(), text(one).c_str(), text(two).c_str());
    EXPECT_TRUE(two.Solved) << two.Message;
    EXPECT_GE(two.Min(), 4.0);
    if (!(one.Solved && one.Min() >= 4.0)) ++shortFromStart1;
    for (const TScore* t : {&one, &two})
      if (t->Solved) {
        EXPECT_GE(t->Min(), 2.0) << "a wrong fit reported as solved";
      }
  }
  EXPECT_LE(shortFromStart1, 2);
}

// The same problems without initial values (the engine's own starts): a fit reported solved at a
// minimum whose RSS lies above the certified one is a wrong answer presented as right. At most one
// such problem is tolerated; the table shows every RSS against the certified one.
TEST(NistReferenceData, NonlinearProblemsWithoutInitialValues) {
  const auto sets = ReadSets(false);
  ASSERT_EQ(sets.size(), 27u);
  int wrong = 0;
  std::printf("%-10s %12s %22s\n", "problem", "no start", "RSS / certified RSS");
  for (const auto& s : sets) {
    SCOPED_TRACE(s.Name);
    TCurveFitJob job;
    job.Equation = s.Model;
    job.Caption = s.Name;
    const auto fit = FitCurveFitJob(job, s.Variables, TCurveFitOptions{}, DataOf(s));
    const double ratio = fit->Solved() ? fit->RSS() / s.CertifiedRss : 0.0;
    const bool isWrong = fit->Solved() && ratio > 1.0001;
    wrong += isWrong ? 1 : 0;
    std::printf("%-10s %12s %22.6g%s\n", s.Name.c_str(), fit->Solved() ? "solved" : "not solved",
                ratio, isWrong ? "  wrong minimum" : "");
  }
  EXPECT_LE(wrong, 1);
}

// The linear sets, typed as the user's equation (parameters b0, b1, ...), and the polynomials
// among them also as catalogue polynomials (highest power first) with and without a standard
// deviation column of ones (the weighted solver, same certified values): at least 7 digits,
// Filip at least 6.
TEST(NistReferenceData, LinearProblems) {
  const auto sets = ReadSets(true);
  ASSERT_FALSE(sets.empty());
  for (const auto& s : sets) {
    SCOPED_TRACE(s.Name);
    const double need = s.Name == "Filip" ? 6.0 : 7.0;
    const TScore user = Fit(s, nullptr, 0, {}, false, 15.0);
    std::printf("%-10s user equation: %s LRE %.1f / %.1f\n", s.Name.c_str(),
                user.Solved ? "solved" : "not solved", user.ParamLre, user.RssLre);
    EXPECT_TRUE(user.Solved) << user.Message;
    EXPECT_GE(user.Min(), need);
    if (s.Variables != 1) continue;
    const int degree = static_cast<int>(s.Certified.size()) - 1;
    std::vector<int> order;  // catalogue parameter of b_k: a is the highest power
    for (int k = 0; k <= degree; ++k) order.push_back(degree - k + 1);
    TNistSet catalogue = s;
    std::string equation = "Y = ";
    for (int m = degree; m >= 0; --m) {
      equation += std::string(1, static_cast<char>('a' + degree - m));
      if (m >= 2) equation += "*x^" + std::to_string(m);
      if (m == 1) equation += "*x";
      if (m > 0) equation += "+";
    }
    catalogue.Model = equation;
    for (bool sd : {false, true}) {
      SCOPED_TRACE(sd ? "catalogue, SD column" : "catalogue");
      const TScore c = Fit(catalogue, nullptr, degree, order, sd, 15.0);
      EXPECT_TRUE(c.Solved) << c.Message;
      EXPECT_GE(c.Min(), need);
    }
  }
}
