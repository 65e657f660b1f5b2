#pragma once
// Curve fitting without windows: the options, the input table read into engine data, the fit
// of one model, the solved fits of a run with their ranking, the tables and plot points of a
// fit's details, the worker that fits the ticked models one after the other, and the user-model
// files (.meq).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "numeric/regression_engine.h"
#include "tools/curve_fit_records.h"
#include "types/worker_thread.h"

struct TCurveFitOptions {
  double RegressionTolerance = 1e-10;
  std::int32_t MaxNoIterations = 250;
  std::int32_t MaxNoUnchangedIterations = 10;
  // New windows rank by the standard error, which weighs the RSS by the degrees of freedom
  // left: by the RSS alone the model with the most parameters tends to come first. Stored
  // projects and saved settings keep their own order.
  std::int32_t SortOrder = 3;
};

inline const char* const kSortOrderCaptions[4] = {
    "Residual Sum of Squares (RSS)", "Coefficient of Multiple Determination (R^2)",
    "Adjusted Coefficient of Multiple Determination (Ra^2)", "Standard Error"};
// The caption of a rank order; the statistic of the key 0 for a value outside 0..3 (whose sort
// keys are all 0, leaving the fit order).
inline const char* RankOrderCaption(int SortOrder) {
  return SortOrder >= 0 && SortOrder <= 3 ? kSortOrderCaptions[SortOrder] : "fit order";
}

// Number texts of the ranking table ('.' as separator). General: Digits significant digits,
// fixed without trailing zeros when 0.0001 <= |v| and the integer digits fit, else one digit,
// point and further digits, "E", "-" for a negative exponent and the exponent padded with zeros
// to ExponentDigits.
std::string CurveFitGeneralText(double value, int digits, int exponentDigits);
// Rounded to 8 significant digits, written with exactly 7 decimals; more than 8 integer digits
// fall back to the general form.
std::string CurveFitFixedText(double value);
// The six statistic cells of a ranking row: Std. Error, Residual Sum, Residual Avg., RSS, R^2,
// Ra^2.
std::vector<std::string> RankingStatisticTexts(const TNonlinearRegression& fit);

// The data of a run read from the input table: Cells[r][c] with row 0 the header and column 0
// the row numbers.
struct TCurveFitInput {
  int N = 0;
  std::vector<std::vector<double>> X;  // n series of N values
  std::vector<double> Y;
  std::vector<double> SD;
  bool HasSD = false;
};

// Empty on success, else the message to show: "Number of x-values and y-values are not
// identical" for a ragged table, or a message naming the row and column of a cell that is not a
// finite number.
std::string ReadCurveFitInput(const std::vector<std::vector<std::string>>& Cells, int n,
                              bool ShowSD, TCurveFitInput& Out);
TRegressionDataCollection MakeCurveFitData(const TCurveFitInput& Input);

// One ticked model of the list.
struct TCurveFitJob {
  int ModelNumber = 0;  // 1-based row of the model list at run time
  int ModelID = 0;      // > 0 predefined, else minus the user model's position
  std::string Caption;
  std::string Equation;                             // catalogue or user equation
  std::vector<TFittingParameterRecord> Parameters;  // user models: initial estimates
};

// A fit attempt: the regression object (also when not solved, for its message). MemoryBudget:
// the bytes the fit may take (see TNonlinearRegression::MemoryBudget).
std::unique_ptr<TNonlinearRegression> FitCurveFitJob(
    const TCurveFitJob& Job, int n, const TCurveFitOptions& Options,
    const TRegressionDataCollection& Data, double MemoryBudget = RegressionMemoryBudget());
// The bytes the data of a collection take.
double CurveFitDataBytes(const TRegressionDataCollection& Data);

// The solved fits of one run, in fit order, and their ranking.
class TCurveFitResults {
 public:
  void Clear();
  void Add(std::unique_ptr<TNonlinearRegression> Fit, int ModelNumber, std::string Caption);
  int Count() const { return static_cast<int>(FFits.size()); }
  const TNonlinearRegression& Fit(int k) const { return *FFits[static_cast<std::size_t>(k)]; }
  int ModelNumber(int k) const { return FModelNumbers[static_cast<std::size_t>(k)]; }
  const std::string& Caption(int k) const { return FCaptions[static_cast<std::size_t>(k)]; }
  // Orders the fits by the sort key of SortOrder (0 RSS, 1 -R2, 2 -Ra2, 3 standard error, other
  // values 0) with the quicksort of matrix rows; RankedFit(r) is the fit at rank r + 1.
  void ReRank(int SortOrder);
  int RankedFitCount() const { return static_cast<int>(FRanked.size()); }
  int RankedFit(int r) const { return FRanked[static_cast<std::size_t>(r)]; }
  // 1-based rank of fit k, 0 when not ranked.
  int RankOf(int k) const;
  bool HadSD = false;
  int DataPoints = 0;

 private:
  std::vector<std::unique_ptr<TNonlinearRegression>> FFits;
  std::vector<int> FModelNumbers;
  std::vector<std::string> FCaptions;
  std::vector<int> FRanked;
};

struct TPlotPoint {
  double X = 0.0;
  double Y = 0.0;
};

// Everything the details tab shows of one fit.
struct TFitDetails {
  std::vector<std::string> VariableHeader;
  std::vector<std::vector<std::string>> VariableRows;
  std::vector<std::string> DataHeader;
  std::vector<std::vector<std::string>> DataRows;
  std::vector<TPlotPoint> InputData, PredictionCurve, Residuals, ResidualsZero, ResidualsProb,
      ResidualsProb45;
  // X values of the prediction curve at which the model could not be evaluated.
  std::vector<double> FailedCurveX;
};

// Filliben's uniform order statistic medians turned into standard normal medians, N >= 2.
std::vector<double> NormalOrderStatisticMedians(int N);
// n independent variables; RunHadSD: the run handed standard deviations to the engine.
TFitDetails BuildFitDetails(const TNonlinearRegression& Fit, int n, bool RunHadSD);

// Fits the jobs one after the other. The owner polls TakeEvents; a stop request is seen after
// the fit in progress, whose result is then dropped. Each fit may take what the regression's
// budget leaves after the worker's data and the fit data of the solved fits handed over; a job
// that runs out of memory all the same ends with that as its message.
class TCurveFitWorker : public TWorkerThread {
 public:
  struct TEvent {
    int Job = 0;
    bool Started = false;                       // false: finished
    std::unique_ptr<TNonlinearRegression> Fit;  // null when the model could not be defined
    std::string Message;                        // why the fit failed; empty when solved
  };
  TCurveFitWorker(std::vector<TCurveFitJob> Jobs, int n, TCurveFitOptions Options,
                  TRegressionDataCollection Data);
  std::vector<TEvent> TakeEvents();
  int JobCount() const { return static_cast<int>(FJobs.size()); }

 protected:
  void CalcSingleFile() override;

 private:
  std::vector<TCurveFitJob> FJobs;
  int FVariables;
  TCurveFitOptions FOptions;
  TRegressionDataCollection FData;
  std::mutex FMutex;
  std::vector<TEvent> FEvents;
};

// User-model files: one model, the fields of WriteUserDefinedModel, no header. Import refuses
// anything else with "Not a valid model file".
void ExportUserModel(const std::filesystem::path& FileName, const UserdefinedModelRecord& Model);
UserdefinedModelRecord ImportUserModel(const std::filesystem::path& FileName);
// The same on bytes (used by the fuzz target).
std::vector<std::uint8_t> UserModelBytes(const UserdefinedModelRecord& Model);
UserdefinedModelRecord UserModelFromBytes(const std::vector<std::uint8_t>& Bytes);

// ---- model list, options and project ----

// One row of the model list: caption, description, identifier (> 0 predefined ModelID, else
// minus the user model's position).
struct TCurveFitModelRow {
  std::string Caption;
  std::string Description;
  int ID = 0;
};
// The group menu of n independent variables: "User Defined Models", then the catalogue groups.
std::vector<std::string> CurveFitGroupMenu(int n);
// The offered models: the user models of dimension n + 1 when GroupChecks[0], then the catalogue
// rows of the checked groups (GroupChecks[i + 1] for group i), in catalogue order.
std::vector<TCurveFitModelRow> CurveFitModelList(
    int n, const TDynamicVectorUserdefinedModelRecord& UserModels,
    const std::vector<bool>& GroupChecks);

class TOptionsStore;
// Reads the four options; a missing or unreadable value gets its default, which is written.
TCurveFitOptions LoadCurveFitOptions(TOptionsStore& Store);
void SaveCurveFitOptions(TOptionsStore& Store, const TCurveFitOptions& Options);

// What a "Curve Fitting" project holds after its header's Format.
struct TCurveFitProject {
  std::string FileName;  // the name the project is saved under (not used on reading)
  std::string NumberText = "1";
  bool ShowSD = false;
  std::int32_t RowCount = 50;
  std::int32_t ColCount = 3;
  std::vector<std::vector<std::string>> Cells;  // rows 1..RowCount-1, columns 1..ColCount-1
  TDynamicVectorUserdefinedModelRecord UserModels;
  std::vector<bool> GroupChecks;
  std::vector<bool> Ticks;
  TCurveFitOptions Options;
};
class TMyFileStream;
class TTextFile;
// The binary payload starts at the number text: the binary project header already holds the
// file name. The text payload starts at the file name (line 5), after the four header lines.
void WriteCurveFitPayload(TMyFileStream& s, const TCurveFitProject& P);
void WriteCurveFitPayloadText(TTextFile& F, const TCurveFitProject& P);
// PreviousN: the dimension the window shows, used when the stored number text is not valid.
// The binary reader also opens the projects that this program wrote with an empty string
// between the header and the number text.
void ReadCurveFitPayload(TMyFileStream& s, double Version, int PreviousN, TCurveFitProject& P);
void ReadCurveFitPayloadText(TTextFile& F, int PreviousN, TCurveFitProject& P);
// The number of independent variables of a text: 1..50, else nothing.
std::optional<int> CurveFitVariableCount(const std::string& Text);
