/*
 * Carries a curve fitting run from the window's table to its results. ReadCurveFitInput turns
 * cells into numbers, MakeCurveFitData arranges them as series, and TCurveFitWorker fits one model
 * after another, queuing events the window collects with TakeEvents. TCurveFitResults keeps and
 * ranks the fits, and BuildFitDetails derives the tables and plots of one. The rest lists the
 * models, stores options and reads and writes projects. Two orders must be kept: that of the data
 * series, which are found by position, and that of the project fields.
 */
#include "tools/curve_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>

#include "numeric/statistics.h"
#include "tools/curve_fit_streams.h"
#include "types/number_text.h"
#include "types/project_stream.h"
#include "types/shared_record_streams.h"

// ---------------------------------------------------------------------------------------------
// Number texts

std::string CurveFitGeneralText(double value, int digits, int exponentDigits) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0.0) return "0";
  // Mantissa digits and exponent after rounding to `digits` significant digits.
  const std::string sci = FloatToStrScientific(value, digits - 1);
  // The exponent is taken from the rounded text, not from the value. With 6 digits 999999.7 rounds
  // to 1.00000e6, so it is written in scientific form as 1E0006 when exponentDigits is 4.
  const std::size_t e = sci.find('e');
  const int exponent = std::atoi(sci.c_str() + e + 1);
  const double a = std::fabs(value);
  // Fixed notation keeps the same number of significant digits: 1234.5 with 6 digits has exponent
  // 3, gets 2 decimals as 1234.50 and loses its trailing zero.
  if (a >= 0.0001 && exponent < digits) {
    std::string s = FloatToStrFixed(value, std::max(0, digits - 1 - exponent));
    // Zeros are stripped only behind a decimal point; without this test 1200 would become 12.
    if (s.find('.') != std::string::npos) {
      while (s.back() == '0') s.pop_back();
      if (s.back() == '.') s.pop_back();
    }
    return s;
  }
  std::string mant = sci.substr(0, e);
  if (mant.find('.') != std::string::npos) {
    while (mant.back() == '0') mant.pop_back();
    if (mant.back() == '.') mant.pop_back();
  }
  // The sign is written separately and a positive exponent gets none, so 0.00001234 with 6 digits
  // and 4 exponent digits reads 1.234E-0005.
  std::string exp = std::to_string(std::abs(exponent));
  while (static_cast<int>(exp.size()) < exponentDigits) exp = "0" + exp;
  return mant + "E" + (exponent < 0 ? "-" : "") + exp;
}

std::string CurveFitFixedText(double value) {
  if (!std::isfinite(value)) return CurveFitGeneralText(value, 8, 0);
  // From here on 8 significant digits no longer reach past the decimal point, so the general form
  // takes over.
  if (std::fabs(value) >= 1e8) return CurveFitGeneralText(value, 8, 0);
  // Round to 8 significant digits first, then write 7 decimals.
  const double rounded = StrToFloat(FloatToStrScientific(value, 7));
  // Digits beyond the eighth show as zeros: 123.456789012 is first rounded to 123.45679 and then
  // written as 123.4567900.
  return FloatToStrFixed(rounded, 7);
}

std::vector<std::string> RankingStatisticTexts(const TNonlinearRegression& fit) {
  return {CurveFitGeneralText(fit.StandardError(), 6, 4),
          CurveFitGeneralText(fit.ResidualSum(), 6, 4),
          CurveFitGeneralText(fit.ResidualAverage(), 6, 4),
          CurveFitGeneralText(fit.RSS(), 8, 0),
          CurveFitFixedText(fit.R2()),
          CurveFitFixedText(fit.Ra2())};
}

// ---------------------------------------------------------------------------------------------
// Input

namespace {
bool Blank(const std::string& s) {
  // An empty string counts as blank too, because all_of is true for an empty range.
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}
}  // namespace

// Returns an empty string on success and otherwise the message to show. Row 0 and column 0 of the
// table are not read as data. Out is reset first and may be partly filled when a message is
// returned, so it should be used only after success.
std::string ReadCurveFitInput(const std::vector<std::vector<std::string>>& Cells, int n,
                              bool ShowSD, TCurveFitInput& Out) {
  Out = TCurveFitInput{};
  const char* const kRagged = "Number of x-values and y-values are not identical";
  const int cols = n + (ShowSD ? 3 : 2);
  // A cell outside the table or beyond a short row reads as empty, so rows of different lengths
  // need no special case.
  auto cell = [&](int r, int c) -> const std::string& {
    static const std::string empty;
    if (r < 0 || r >= static_cast<int>(Cells.size())) return empty;
    const auto& row = Cells[static_cast<std::size_t>(r)];
    return c < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(c)] : empty;
  };
  int last = static_cast<int>(Cells.size()) - 1;
  // Searches upwards for the last row with a first X value. A row below it that has any other
  // value means the columns differ in length, for instance four X values beside five Y values.
  for (; last >= 1; --last) {
    if (!Blank(cell(last, 1))) break;
    for (int c = 2; c < cols; ++c)
      if (!Blank(cell(last, c))) return kRagged;
  }
  // An empty table gives last = -1, hence no points and no message.
  const int N = std::max(0, last);
  // Rows inside the data must be filled completely; a gap is refused, not skipped.
  for (int r = 1; r <= N; ++r)
    for (int c = 1; c < cols; ++c)
      if (Blank(cell(r, c))) return kRagged;
  Out.N = N;
  Out.HasSD = ShowSD;
  Out.X.assign(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(N)));
  Out.Y.resize(static_cast<std::size_t>(N));
  if (ShowSD) Out.SD.resize(static_cast<std::size_t>(N));
  for (int r = 1; r <= N; ++r) {
    for (int c = 1; c < cols; ++c) {
      // Parsing starts after the whole table has passed the gap check, so a missing value is
      // reported before a malformed one.
      const auto v = TryTypedStrToFloat(cell(r, c), false);
      if (!v || !std::isfinite(*v)) {
        const std::string column =
            c <= n ? (n == 1 ? "X" : "X" + std::to_string(c)) : (c == n + 1 ? "Y" : "Std. Dev.");
        return "The value '" + cell(r, c) + "' in row " + std::to_string(r) + ", column " + column +
               " is not a valid number";
      }
      const std::size_t i = static_cast<std::size_t>(r - 1);
      // With two variables and standard deviations, columns 1 and 2 go to X, 3 to Y and 4 to SD.
      if (c <= n)
        Out.X[static_cast<std::size_t>(c - 1)][i] = *v;
      else if (c == n + 1)
        Out.Y[i] = *v;
      else
        Out.SD[i] = *v;
    }
  }
  return {};
}

// The series order is the X variables, Y, then the standard deviations if present. BuildFitDetails
// finds its columns by that order, so a new series cannot be inserted without changing it there.
TRegressionDataCollection MakeCurveFitData(const TCurveFitInput& Input) {
  TRegressionDataCollection d;
  const int n = static_cast<int>(Input.X.size());
  for (int k = 0; k < n; ++k) {
    auto& s = d.AddSeries(n == 1 ? "XValues" : "XValues" + std::to_string(k + 1), Input.N);
    s.Label = n == 1 ? "X" : "X" + std::to_string(k + 1);
    s.Values = Input.X[static_cast<std::size_t>(k)];
  }
  auto& y = d.AddSeries("YValues", Input.N);
  y.Label = "Y";
  y.Values = Input.Y;
  if (Input.HasSD) {
    auto& s = d.AddSeries("StdDevValues", Input.N);
    s.Label = "SD";
    s.Values = Input.SD;
  }
  return d;
}

// Counts the capacity rather than the size, as that is what the vectors have allocated. The sum is
// a double, so it can be subtracted directly from the memory budget.
double CurveFitDataBytes(const TRegressionDataCollection& Data) {
  double bytes = 0.0;
  for (int k = 1; k <= Data.Count(); ++k)
    bytes += static_cast<double>(Data.Item(k).Values.capacity()) * sizeof(double);
  return bytes;
}

// A job with a ModelID above 0 takes a predefined model; any other uses its own equation and
// starting values. The budget and limits are set before Solve so that they apply to the run. A
// returned fit need not have converged: the caller has to ask Solved().
std::unique_ptr<TNonlinearRegression> FitCurveFitJob(const TCurveFitJob& Job, int n,
                                                     const TCurveFitOptions& Options,
                                                     const TRegressionDataCollection& Data,
                                                     double MemoryBudget) {
  auto fit = std::make_unique<TNonlinearRegression>(n);
  fit->MemoryBudget = MemoryBudget;
  if (Job.ModelID > 0) {
    fit->SetPredefinedModel(Job.ModelID, Job.Equation);
  } else {
    // The definition comes first, so that the job's parameters can then be looked up by name.
    fit->SetModelDefinition(Job.Equation);
    for (const auto& p : Job.Parameters)
      fit->Parameters().Item(p.Name).SetInitialValue(p.InitialEstimates);
  }
  fit->MaxIterations = Options.MaxNoIterations;
  fit->MaxUnchangedIterations = Options.MaxNoUnchangedIterations;
  fit->Tolerance = Options.RegressionTolerance;
  fit->Solve(Data);
  return fit;
}

// ---------------------------------------------------------------------------------------------
// Results and ranking

void TCurveFitResults::Clear() {
  // The fits, model numbers and captions are parallel vectors, and FRanked holds indices into
  // them, so they are emptied together.
  FFits.clear();
  FModelNumbers.clear();
  FCaptions.clear();
  FRanked.clear();
  HadSD = false;
  DataPoints = 0;
}

void TCurveFitResults::Add(std::unique_ptr<TNonlinearRegression> Fit, int ModelNumber,
                           std::string Caption) {
  // The first fit sets the number of points for the run, which is why this is tested before the
  // push. Fit must not be null. The ranking does not include the new fit until ReRank is called.
  if (FFits.empty()) DataPoints = Fit->DataPointCount();
  FFits.push_back(std::move(Fit));
  FModelNumbers.push_back(ModelNumber);
  FCaptions.push_back(std::move(Caption));
}

// Sorts pairs of key and fit index in ascending order, so a smaller key ranks better. R2 and Ra2
// are negated because larger is better there: values 0.90 and 0.99 give keys -0.90 and -0.99, and
// FRanked becomes {1, 0}. The fits themselves do not move, so their indices stay valid.
void TCurveFitResults::ReRank(int SortOrder) {
  if (FFits.empty()) return;
  TDynamicMatrix m(FFits.size(), TDynamicVector(2, 0.0));
  for (std::size_t k = 0; k < FFits.size(); ++k) {
    const auto& f = *FFits[k];
    double key = 0.0;
    switch (SortOrder) {
      case 0:
        key = f.RSS();
        break;
      case 1:
        key = -f.R2();
        break;
      case 2:
        key = -f.Ra2();
        break;
      case 3:
        key = f.StandardError();
        break;
      default:
        break;
    }
    // A key that is no number would stop the quicksort's comparisons: it ranks last.
    if (std::isnan(key)) key = std::numeric_limits<double>::infinity();
    m[k][0] = key;
    m[k][1] = static_cast<double>(k);
  }
  QuickSortMatrixRows(m, 0, static_cast<int>(m.size()) - 1, 2, 0, 1);
  FRanked.clear();
  for (const auto& row : m) FRanked.push_back(static_cast<int>(row[1]));
}

// Ranks count from 1. The result is 0 for a fit that is not in the current ranking, for instance
// one added since the last ReRank.
int TCurveFitResults::RankOf(int k) const {
  for (std::size_t r = 0; r < FRanked.size(); ++r)
    if (FRanked[r] == k) return static_cast<int>(r) + 1;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Details

std::vector<double> NormalOrderStatisticMedians(int N) {
  std::vector<double> m(static_cast<std::size_t>(std::max(N, 0)));
  // Fewer than two points have no spread to plot; the zeros are returned as they are.
  if (N < 2) return m;
  // The two ends use the exact median of the extreme order statistic, the others an approximation.
  // For N = 10 the last position is 0.933, the first 0.067 and the second 1.6825 / 10.365 = 0.162.
  const double uN = std::pow(0.5, 1.0 / N);
  m[static_cast<std::size_t>(N - 1)] = uN;
  m[0] = 1.0 - uN;
  for (int i = 2; i <= N - 1; ++i) m[static_cast<std::size_t>(i - 1)] = (i - 0.3175) / (N + 0.365);
  for (double& v : m) v = ilnor(v);
  return m;
}

namespace {
std::string Num(double v) { return FloatToStrGeneral(v, 15); }
}  // namespace

// Both n and RunHadSD must describe the run that produced the fit, not the window's present
// settings, because they decide which series is read as what. The rows, the plots and the
// probability plot are built from the same pass over the points.
TFitDetails BuildFitDetails(const TNonlinearRegression& Fit, int n, bool RunHadSD) {
  TFitDetails d;
  d.VariableHeader = {"Variable",  "Value",     "Standard Error", "t-Ratio",  "Prob(t)",
                      "68% (+/-)", "90% (+/-)", "95% (+/-)",      "99% (+/-)"};
  for (int i = 1; i <= Fit.Parameters().Count(); ++i) {
    const auto& p = Fit.Parameters().Item(i);
    // The t-ratio of a parameter without standard error stays empty.
    d.VariableRows.push_back(
        {p.Name, Num(p.Value), Num(p.StandardError),
         p.StandardError != 0.0 ? Num(p.Value / p.StandardError) : std::string(),
         Num(p.Probability), Num(p.ConfidenceHalfWidth(68)), Num(p.ConfidenceHalfWidth(90)),
         Num(p.ConfidenceHalfWidth(95)), Num(p.ConfidenceHalfWidth(99))});
  }
  d.DataHeader.push_back("");
  if (n == 1) {
    d.DataHeader.push_back("X Value");
  } else {
    for (int k = 1; k <= n; ++k) d.DataHeader.push_back("X" + std::to_string(k) + " Value");
  }
  for (const char* h : {"Y Value", "Y Calc", "Residual", "% Error", "Abs Residual"})
    d.DataHeader.push_back(h);

  const auto& fd = Fit.FitData();
  const int N = Fit.DataPointCount();
  // The calculated values follow the input series and the residuals come right after them. For one
  // variable they are series 3 and 4, or 4 and 5 when the run had standard deviations.
  const int calcSeries = n + (RunHadSD ? 3 : 2);
  std::vector<double> residuals(static_cast<std::size_t>(N));
  std::vector<double> xs(static_cast<std::size_t>(n));
  for (int i = 1; i <= N; ++i) {
    // Series are numbered from 1 but the values within them from 0.
    for (int k = 0; k < n; ++k) xs[static_cast<std::size_t>(k)] = fd.Item(k + 1).Value(i - 1);
    const double yObs = fd.Item(n + 1).Value(i - 1);
    const double yCalc = fd.Item(calcSeries).Value(i - 1);
    const double r = fd.Item(calcSeries + 1).Value(i - 1);
    residuals[static_cast<std::size_t>(i - 1)] = r;
    std::vector<std::string> row{std::to_string(i)};
    for (double x : xs) row.push_back(Num(x));
    row.push_back(Num(yObs));
    row.push_back(Num(yCalc));
    row.push_back(Num(r));
    // The percentage error of an observed Y of 0 stays empty.
    row.push_back(yObs != 0.0 ? Num(r / yObs * 100.0) : std::string());
    row.push_back(Num(std::fabs(r)));
    d.DataRows.push_back(std::move(row));
    // One variable can be plotted against X. With several, the plot shows calculated against
    // observed Y, and the residuals are placed by point number from 0.
    if (n == 1) {
      d.InputData.push_back({xs[0], yObs});
      d.Residuals.push_back({xs[0], r});
    } else {
      d.InputData.push_back({yObs, yCalc});
      d.Residuals.push_back({static_cast<double>(i - 1), r});
    }
  }
  if (!d.InputData.empty()) {
    if (n == 1) {
      double a = d.InputData[0].X, b = a;
      for (const auto& p : d.InputData) {
        a = std::min(a, p.X);
        b = std::max(b, p.X);
      }
      // 1000 steps across the observed X range give 1001 points. If all X are equal, h is 0 and
      // the points coincide.
      const double h = (b - a) / 1000.0;
      d.PredictionCurve.reserve(1001);
      for (int j = 0; j <= 1000; ++j) {
        const double x = a + j * h;
        // A model may have no value at some X, such as a logarithm at 0. That point is left out of
        // the curve and its X noted, and the rest is still drawn.
        try {
          d.PredictionCurve.push_back({x, Fit.Evaluate(x)});
        } catch (const EMarelogError&) {
          d.FailedCurveX.push_back(x);
        }
      }
    } else {
      // The line of perfect agreement, Y = X, spans the joint range of observed and calculated
      // values.
      double lo = d.InputData[0].X, hi = lo;
      for (const auto& p : d.InputData) {
        lo = std::min({lo, p.X, p.Y});
        hi = std::max({hi, p.X, p.Y});
      }
      d.PredictionCurve = {{lo, lo}, {hi, hi}};
    }
    double rlo = d.Residuals[0].X, rhi = rlo;
    for (const auto& p : d.Residuals) {
      rlo = std::min(rlo, p.X);
      rhi = std::max(rhi, p.X);
    }
    d.ResidualsZero = {{rlo, 0.0}, {rhi, 0.0}};
  }
  // The probability plot needs two points and residuals that are not all zero.
  if (N >= 2) {
    // Sorting pairs the i-th smallest residual with the i-th median. The table rows above were
    // already built in point order and are not affected.
    std::sort(residuals.begin(), residuals.end());
    double ss = 0.0;
    for (double r : residuals) ss += r * r;
    // The spread is taken about 0, not about the mean of the residuals. N - 1 is at least 1 here.
    const double s = std::sqrt(ss / (N - 1));
    if (s > 0.0) {
      const auto m = NormalOrderStatisticMedians(N);
      for (int i = 0; i < N; ++i)
        d.ResidualsProb.push_back(
            {m[static_cast<std::size_t>(i)], residuals[static_cast<std::size_t>(i)] / s});
      double lo = d.ResidualsProb[0].X, hi = lo;
      for (const auto& p : d.ResidualsProb) {
        lo = std::min({lo, p.X, p.Y});
        hi = std::max({hi, p.X, p.Y});
      }
      // The 45 degree line is symmetric about 0 and reaches 5% past the largest magnitude on
      // either axis: for values from -2.1 to 1.8, A is 2.1 and the line runs from -2.205 to 2.205.
      const double A = std::max(-lo, hi);
      d.ResidualsProb45 = {{-1.05 * A, -1.05 * A}, {1.05 * A, 1.05 * A}};
    }
  }
  return d;
}

// ---------------------------------------------------------------------------------------------
// Worker

TCurveFitWorker::TCurveFitWorker(std::vector<TCurveFitJob> Jobs, int n, TCurveFitOptions Options,
                                 TRegressionDataCollection Data)
    : FJobs(std::move(Jobs)), FVariables(n), FOptions(Options), FData(std::move(Data)) {}

// Swapping the queue out keeps the lock short, so the worker is hardly held up. The events come in
// the order they were queued, and ownership of the fits in them passes to the caller.
std::vector<TCurveFitWorker::TEvent> TCurveFitWorker::TakeEvents() {
  std::lock_guard<std::mutex> lock(FMutex);
  std::vector<TEvent> out;
  out.swap(FEvents);
  return out;
}

// Queues a start event for a job, fits it without holding the lock, then queues the event with its
// outcome. A model that fails leaves a message and the run goes on with the next one. After a stop
// the job in progress has a start event but no outcome, so the receiver must not wait for one.
void TCurveFitWorker::CalcSingleFile() {
  // The memory the fits may take: the regression's budget less the worker's data and the fit
  // data of the fits handed over so far (they stay with the window until the next run).
  double left = RegressionMemoryBudget() - CurveFitDataBytes(FData);
  for (std::size_t j = 0; j < FJobs.size(); ++j) {
    if (StopRequested()) break;
    {
      // The inner block releases the lock before the fit starts; otherwise TakeEvents would block
      // for as long as the fit takes.
      std::lock_guard<std::mutex> lock(FMutex);
      FEvents.push_back(TEvent{static_cast<int>(j), true, nullptr, {}});
    }
    SetJob("Fitting Model: " + FJobs[j].Caption);
    TEvent done{static_cast<int>(j), false, nullptr, {}};
    try {
      done.Fit = FitCurveFitJob(FJobs[j], FVariables, FOptions, FData, std::max(left, 0.0));
      // An unsolved fit is still handed over, together with its message. After an exception Fit is
      // null and the message is all there is.
      if (!done.Fit->Solved()) done.Message = done.Fit->ErrorMessage();
    } catch (const EMarelogError& e) {
      done.Fit.reset();
      done.Message = e.what();
    } catch (const std::bad_alloc&) {
      done.Fit.reset();
      done.Message = "Not enough memory for this fit. Fit fewer points or fewer models.";
    }
    if (done.Fit && done.Fit->Solved()) left -= CurveFitDataBytes(done.Fit->FitData());
    // A stop asked while this model was fitted: its result is dropped.
    if (StopRequested()) break;
    std::lock_guard<std::mutex> lock(FMutex);
    FEvents.push_back(std::move(done));
  }
  // A stop requested at any time before this point marks the run as not successful, even if the
  // last model had been fitted.
  CalcSuccesFull.store(!StopRequested());
}

// ---------------------------------------------------------------------------------------------
// User-model files

std::vector<std::uint8_t> UserModelBytes(const UserdefinedModelRecord& Model) {
  // A stream without a file name collects the bytes in memory, in the same layout ExportUserModel
  // writes to a file.
  TMyFileStream s;
  WriteUserDefinedModel(s, Model);
  const std::string& b = s.Bytes();
  return std::vector<std::uint8_t>(b.begin(), b.end());
}

UserdefinedModelRecord UserModelFromBytes(const std::vector<std::uint8_t>& Bytes) {
  UserdefinedModelRecord m;
  try {
    TMyFileStream s(std::string(Bytes.begin(), Bytes.end()));
    ReadUserDefinedModel(s, m);
    // Leftover bytes show that the data is more than one model, so it is refused although the
    // record itself could be read.
    if (s.BytesLeft() != 0) throw EFileFormatError("trailing bytes");
  } catch (const EMarelogError&) {
    throw EFileFormatError("Not a valid model file");
  }
  return m;
}

void ExportUserModel(const std::filesystem::path& FileName, const UserdefinedModelRecord& Model) {
  TMyFileStream s(FileName, TMyFileStream::fmCreate);
  WriteUserDefinedModel(s, Model);
  // Reached only when the whole model was written without an exception.
  s.Commit();
}

// The file's content goes through the same check as bytes from elsewhere, so both give the same
// message for a bad model.
UserdefinedModelRecord ImportUserModel(const std::filesystem::path& FileName) {
  TMyFileStream s(FileName, TMyFileStream::fmOpenRead);
  const std::string& b = s.Bytes();
  return UserModelFromBytes(std::vector<std::uint8_t>(b.begin(), b.end()));
}

// ---------------------------------------------------------------------------------------------
// Model list, options, project

#include "analysis/shared/options_store.h"
#include "tools/predefined_models.h"
#include "types/text_project.h"

std::vector<std::string> CurveFitGroupMenu(int n) {
  // Entry 0 is the user's own models, and the predefined groups follow from 1. The dimension is n
  // + 1 because it counts Y along with the X variables.
  std::vector<std::string> menu{"User Defined Models"};
  for (auto& g : PredefinedModelGroups(PredefinedModelsOfDimension(n + 1))) menu.push_back(g);
  return menu;
}

// Lists the user models first and then the catalogue, leaving out unchecked groups. A project
// stores its ticks by position in this list, so the order and the filter decide which model a
// saved tick belongs to.
std::vector<TCurveFitModelRow> CurveFitModelList(
    int n, const TDynamicVectorUserdefinedModelRecord& UserModels,
    const std::vector<bool>& GroupChecks) {
  std::vector<TCurveFitModelRow> rows;
  // A group without an entry in GroupChecks counts as unchecked.
  auto checked = [&](std::size_t i) { return i < GroupChecks.size() && GroupChecks[i]; };
  if (checked(0)) {
    // User models carry their identifier negated, so the one at position 3 becomes -3 and the
    // first stays 0. FitCurveFitJob likewise takes only a value above 0 as predefined.
    for (const auto& u : UserModels)
      if (u.ModelDim == n + 1)
        rows.push_back({u.ModelName + " (Y = " + u.Equation + ")", u.Description, -u.ModelID});
  }
  const auto catalogue = PredefinedModelsOfDimension(n + 1);
  const auto groups = PredefinedModelGroups(catalogue);
  for (const auto& r : catalogue) {
    std::size_t g = 0;
    while (g < groups.size() && groups[g] != r.Group) ++g;
    // The shift by one skips the user models' entry at the head of the menu.
    if (checked(g + 1)) rows.push_back({r.Equation, r.Description, r.ModelID});
  }
  return rows;
}

// A missing, unreadable or out-of-range setting takes its default, which is also written back, so
// the store holds usable values afterwards.
TCurveFitOptions LoadCurveFitOptions(TOptionsStore& Store) {
  TCurveFitOptions o;
  const TCurveFitOptions d;
  if (auto v = Store.Read("RegressionTolerance");
      v && TryStrToFloat(*v) && *TryStrToFloat(*v) > 0 && std::isfinite(*TryStrToFloat(*v)))
    o.RegressionTolerance = *TryStrToFloat(*v);
  else
    Store.Write("RegressionTolerance", FloatToStrGeneral(d.RegressionTolerance));
  auto readInt = [&](const char* name, std::int32_t& field, std::int32_t def, int lo, int hi) {
    if (auto v = Store.Read(name);
        v && TryStrToInt(*v) && *TryStrToInt(*v) >= lo && *TryStrToInt(*v) <= hi) {
      field = *TryStrToInt(*v);
    } else {
      field = def;
      Store.Write(name, IntToStr(def));
    }
  };
  readInt("MaxNoIterations", o.MaxNoIterations, d.MaxNoIterations, 1, 1 << 30);
  readInt("MaxNoUnchangedIterations", o.MaxNoUnchangedIterations, d.MaxNoUnchangedIterations, 1,
          1 << 30);
  // The range 0 to 3 covers the sort orders ReRank knows.
  readInt("SortOrder", o.SortOrder, d.SortOrder, 0, 3);
  return o;
}

void SaveCurveFitOptions(TOptionsStore& Store, const TCurveFitOptions& Options) {
  Store.Write("RegressionTolerance", FloatToStrGeneral(Options.RegressionTolerance));
  Store.Write("MaxNoIterations", IntToStr(Options.MaxNoIterations));
  Store.Write("MaxNoUnchangedIterations", IntToStr(Options.MaxNoUnchangedIterations));
  Store.Write("SortOrder", IntToStr(Options.SortOrder));
}

std::optional<int> CurveFitVariableCount(const std::string& Text) {
  const auto v = TryStrToInt(Text);
  // Text that is not a whole number from 1 to 50 gives no count, and the caller decides what to
  // use instead.
  if (!v || *v < 1 || *v > 50) return std::nullopt;
  return *v;
}

namespace {
// Bounds of what a project may hold before anything is allocated for it.
constexpr std::int32_t kMaxGridRows = 10'000'000;
constexpr std::int32_t kMaxGridCols = 54;

// One row is the heading alone and two columns leave one of data, so the reader's RowCount - 1 and
// ColCount - 1 cannot be negative.
void CheckGridSize(std::int32_t rows, std::int32_t cols) {
  if (rows < 1 || rows > kMaxGridRows || cols < 2 || cols > kMaxGridCols)
    throw EFileFormatError("Invalid size of the input table");
}

// Counts of the Booleans that follow the user models: the rebuilt group menu, the refilled list.
int DimensionForCounts(const std::string& text, int previousN) {
  const auto n = CurveFitVariableCount(text);
  // When the stored text gives no valid count, the number of variables used before the project was
  // opened stands in for it.
  return n ? *n : previousN;
}
}  // namespace

// ReadPayload reads these fields back in this order, so a change here needs the same change there
// and in the text form. The counts include the heading row and column, which are not stored:
// Cells[0][0] is table row 1, column 1. Cells must hold RowCount - 1 rows.
void WriteCurveFitPayload(TMyFileStream& s, const TCurveFitProject& P) {
  s.WriteString(P.NumberText);
  s.WriteBoolean(P.ShowSD);
  s.WriteInteger(P.RowCount);
  s.WriteInteger(P.ColCount);
  for (int r = 1; r < P.RowCount; ++r)
    for (int c = 1; c < P.ColCount; ++c) {
      const auto& row = P.Cells[static_cast<std::size_t>(r - 1)];
      // A short row is padded with empty strings, because the reader expects ColCount - 1 cells in
      // every row.
      s.WriteString(static_cast<std::size_t>(c - 1) < row.size()
                        ? row[static_cast<std::size_t>(c - 1)]
                        : std::string());
    }
  s.WriteInteger(static_cast<std::int32_t>(P.UserModels.size()));
  for (const auto& m : P.UserModels) WriteUserDefinedModel(s, m);
  // No counts are written for the checks and ticks. The reader works them out from the menu and
  // the model list, so these vectors must have exactly those lengths, or the options after them
  // would be read from the wrong place.
  for (bool b : P.GroupChecks) s.WriteBoolean(b);
  for (bool b : P.Ticks) s.WriteBoolean(b);
  s.WriteExtended(P.Options.RegressionTolerance);
  s.WriteInteger(P.Options.MaxNoIterations);
  s.WriteInteger(P.Options.MaxNoUnchangedIterations);
  s.WriteInteger(P.Options.SortOrder);
}

// Unlike the binary payload, this one starts with the file name. From the number text on the
// fields are the same.
void WriteCurveFitPayloadText(TTextFile& F, const TCurveFitProject& P) {
  TextWriteString(F, P.FileName);
  TextWriteString(F, P.NumberText);
  TextWriteBoolean(F, P.ShowSD);
  TextWriteInteger(F, P.RowCount);
  TextWriteInteger(F, P.ColCount);
  for (int r = 1; r < P.RowCount; ++r)
    for (int c = 1; c < P.ColCount; ++c) {
      const auto& row = P.Cells[static_cast<std::size_t>(r - 1)];
      TextWriteString(F, static_cast<std::size_t>(c - 1) < row.size()
                             ? row[static_cast<std::size_t>(c - 1)]
                             : std::string());
    }
  TextWriteInteger(F, static_cast<std::int32_t>(P.UserModels.size()));
  for (const auto& m : P.UserModels) TextWriteUserDefinedModel(F, m);
  // As in the binary form, the lengths are not stored and must agree with the menu and the list.
  for (bool b : P.GroupChecks) TextWriteBoolean(F, b);
  for (bool b : P.Ticks) TextWriteBoolean(F, b);
  TextWriteExtended(F, P.Options.RegressionTolerance);
  TextWriteInteger(F, P.Options.MaxNoIterations);
  TextWriteInteger(F, P.Options.MaxNoUnchangedIterations);
  TextWriteInteger(F, P.Options.SortOrder);
}

namespace {
// From the number text on; P.FileName and P.NumberText are read by the caller.
template <class ReadStr, class ReadBool, class ReadInt, class ReadModel, class ReadReal>
void ReadPayload(TCurveFitProject& P, int PreviousN, ReadStr readStr, ReadBool readBool,
                 ReadInt readInt, ReadModel readModel, ReadReal readReal,
                 const std::function<void(std::int64_t)>& checkCells) {
  // Both project forms share this reader; the callbacks hide how a value is stored. The order
  // matters beyond the layout, since earlier fields fix how many later ones there are.
  readBool(P.ShowSD);
  readInt(P.RowCount);
  readInt(P.ColCount);
  CheckGridSize(P.RowCount, P.ColCount);
  // Checked before anything is stored. A table of 1001 rows and 4 columns claims 3000 cells, which
  // in the binary form need at least 12000 bytes.
  checkCells(static_cast<std::int64_t>(P.RowCount - 1) * (P.ColCount - 1));
  // Row by row, so that a file that ends early fails before the whole table is allocated.
  for (std::int32_t r = 1; r < P.RowCount; ++r) {
    std::vector<std::string> row(static_cast<std::size_t>(P.ColCount - 1));
    for (auto& cell : row) readStr(cell);
    P.Cells.push_back(std::move(row));
  }
  std::int32_t count = 0;
  readInt(count);
  if (count < 0 || count > 100000) throw EFileFormatError("Invalid number of user models");
  for (std::int32_t i = 0; i < count; ++i) {
    UserdefinedModelRecord m;
    readModel(m);
    m.ModelID = i;  // the position is the model's identifier
    P.UserModels.push_back(std::move(m));
  }
  // The number of variables selects the menu, whose length is the number of group checks. These
  // and the user models then determine the list, whose length is the number of ticks. None of
  // these steps can be moved ahead of another.
  const int n = DimensionForCounts(P.NumberText, PreviousN);
  const std::size_t groups = CurveFitGroupMenu(n).size();
  for (std::size_t g = 0; g < groups; ++g) {
    bool b = false;
    readBool(b);
    P.GroupChecks.push_back(b);
  }
  const std::size_t rows = CurveFitModelList(n, P.UserModels, P.GroupChecks).size();
  for (std::size_t r = 0; r < rows; ++r) {
    bool b = false;
    readBool(b);
    P.Ticks.push_back(b);
  }
  readReal(P.Options.RegressionTolerance);
  readInt(P.Options.MaxNoIterations);
  readInt(P.Options.MaxNoUnchangedIterations);
  readInt(P.Options.SortOrder);
  // An unusable tolerance or iteration limit is replaced rather than made a reason to refuse the
  // project.
  if (!(P.Options.RegressionTolerance > 0.0) || !std::isfinite(P.Options.RegressionTolerance))
    P.Options.RegressionTolerance = TCurveFitOptions{}.RegressionTolerance;
  if (P.Options.MaxNoIterations < 1) P.Options.MaxNoIterations = TCurveFitOptions{}.MaxNoIterations;
  if (P.Options.MaxNoUnchangedIterations < 1) P.Options.MaxNoUnchangedIterations = 10;
}
}  // namespace

namespace {
// Whether the bytes at the stream's position can follow the number text: the Boolean of the
// standard deviation column (0 or 1) and a row count the table allows. The stream is left where
// it was.
bool LooksLikeShowSDAndRowCount(TMyFileStream& s) {
  // The Boolean takes one byte and the row count four; with fewer left the test cannot succeed.
  if (s.BytesLeft() < 5) return false;
  const std::int64_t at = s.Position();
  std::uint8_t shown = 0;
  std::int32_t rows = 0;
  s.ReadByte(shown);
  s.ReadInteger(rows);
  s.SetPosition(at);
  return shown <= 1 && rows >= 1 && rows <= kMaxGridRows;
}
}  // namespace

void ReadCurveFitPayload(TMyFileStream& s, double Version, int PreviousN, TCurveFitProject& P) {
  // The reset matters because ReadPayload appends to the vectors, and data of an earlier project
  // would otherwise remain in front.
  P = TCurveFitProject{};
  s.ReadString(P.NumberText, Version);
  // Projects saved by this program before its layout was mended hold one more, always empty,
  // string between the header's file name and the number text. An empty string followed by
  // something other than the Boolean and a row count is that string: the number text follows.
  if (P.NumberText.empty() && !LooksLikeShowSDAndRowCount(s)) s.ReadString(P.NumberText, Version);
  // A cell takes at least its 4-byte length: the table may not claim more cells than bytes left.
  ReadPayload(
      P, PreviousN, [&](std::string& v) { s.ReadString(v, Version); },
      [&](bool& b) { s.ReadBoolean(b); }, [&](std::int32_t& v) { s.ReadInteger(v); },
      [&](UserdefinedModelRecord& m) { ReadUserDefinedModel(s, m); },
      [&](double& v) { s.ReadExtended(v, Version); },
      [&](std::int64_t cells) { s.CheckCount(cells, 4); });
}

void ReadCurveFitPayloadText(TTextFile& F, int PreviousN, TCurveFitProject& P) {
  P = TCurveFitProject{};
  TextReadString(F, P.FileName);
  TextReadString(F, P.NumberText);
  // The cell check does nothing here, as text lines have no fixed size to compare with. A table
  // that claims too many cells fails when the lines run out.
  ReadPayload(
      P, PreviousN, [&](std::string& v) { TextReadString(F, v); },
      [&](bool& b) { TextReadBoolean(F, b); }, [&](std::int32_t& v) { TextReadInteger(F, v); },
      [&](UserdefinedModelRecord& m) { TextReadUserDefinedModel(F, m); },
      [&](double& v) { TextReadExtended(F, v); }, [](std::int64_t) {});
}
