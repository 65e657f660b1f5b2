#pragma once
// Surf Similarity, Shoaling and Wave Height Distribution without their widgets: the
// calculations, the texts the windows show, and the three project payloads.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/calculator_project.h"
#include "types/dynamic_arrays.h"
#include "types/input_ranges.h"

inline constexpr const char* kSurfSimilarityType = "Surf Similarity";
inline constexpr const char* kShoalingType = "Shoaling";
inline constexpr const char* kWaveHeightDistributionType = "Wave Height Distribution";

// ---- surf similarity ----
// The linear wave length by the window's own iteration: start T sqrt(g h), L = L0 tanh(2 pi h/L)
// until the relative change is at most 1e-4.
double SurfSimilarityWaveLength(double T, double h);
// xi = tan(beta) / sqrt(H / L) with L the deep-water or the iterated wave length.
double SurfSimilarity(double H, double T, bool DeepWater, double h, double CotSlope);
std::string SurfSimilarityText(double Xi);  // three significant digits
// The first input outside its range (0 H, 1 T, 2 h (not in deep water), 3 cot(beta)).
TInputRefusal CheckSurfSimilarity(double H, double T, bool DeepWater, double h, double CotSlope);
// Not empty when the wave breaks (steeper than Miche's limit, or higher than 0.78 h).
std::string SurfSimilarityWarning(double H, double T, bool DeepWater, double h);
// The breaking note of a wave of height H and length L in depth h (h <= 0: deep water).
std::string BreakingWarning(double H, double L, double h);

struct TSurfSimilarityState {
  bool NotDeepWater = true;
  std::string WaveHeight, WavePeriod, WaterDepth, Slope;
  bool OutputShown = false;
  std::string Result;
};
void WriteSurfSimilarityPayload(TMyFileStream& s, const TSurfSimilarityState& S);
void TextWriteSurfSimilarityPayload(TTextFile& F, const TSurfSimilarityState& S);
void ReadSurfSimilarityPayload(TMyFileStream& s, TSurfSimilarityState& S, double Version);
void TextReadSurfSimilarityPayload(TTextFile& F, TSurfSimilarityState& S, double Version);

// ---- shoaling ----
struct TShoalingInputs {
  bool Nonlinear = false, DeepWater = false;
  double H1 = 0, T = 0, h1 = 0, AngleDeg = 0, h2 = 0;
  std::string H1Text;
};
// The output texts: K, H1 (as typed), H2, L1, L2, steepness 1 and 2, angle 1 and 2, and the
// breaking note; Failed when the nonlinear solution did not converge (texts then empty).
struct TShoalingOutputs {
  // An input outside its range (0 H1, 1 T, 2 angle, 3 h1, 4 h2), or no finite solution.
  TInputRefusal Refusal;
  bool Failed = false;
  double K = 0, H2 = 0, L1 = 0, L2 = 0, Angle2Deg = 0;
  std::array<std::string, 9> Texts;  // ShoalingCoef, H1, H2, L1, L2, S1, S2, Angle1, Angle2
  std::string BreakingNote;          // empty when the wave does not break at B
};
TShoalingOutputs ComputeShoaling(const TShoalingInputs& In);

struct TShoalingState {
  bool NotDeepWater = true, Nonlinear = false;
  std::string WaveHeight1, WavePeriod1, WaterDepth1, WaveAngle1 = "", WaterDepth2;
  bool OutputShown = false;
  std::array<std::string, 9> Outputs;
  std::string BreakingCaption;
  bool BreakingVisible = false;
};
void WriteShoalingPayload(TMyFileStream& s, const TShoalingState& S);
void TextWriteShoalingPayload(TTextFile& F, const TShoalingState& S);
void ReadShoalingPayload(TMyFileStream& s, TShoalingState& S, double Version);
void TextReadShoalingPayload(TTextFile& F, TShoalingState& S, double Version);

// ---- wave height distribution ----
enum : std::int32_t { kRayleigh = 0, kGlukhovsky = 1, kBattjesGroenendijk = 2 };
inline constexpr int kDistributionPoints = 10000;
extern const char* const kDistributionModels[3];      // the model list
extern const char* const kDistributionModelNames[3];  // the table's model column
extern const char* const kDistributionColumns[8];
// The unit of a column of the table: every height column is in m.
std::string DistributionColumnUnit(const std::string& Caption);
extern const char* const kDistributionBottomAxes[4];  // "H", "H/Hm", "H²", "(H/Hm)²"
extern const char* const kDistributionBottomTitles[4];

struct TDistributionInputs {
  std::int32_t Model = kRayleigh;
  double Hm = 0, Hm0 = 0, Depth = 0, CotSlope = 0;
};
struct TDistributionResult {
  std::string Refusal;            // not empty: nothing is added
  std::int32_t RefusalField = 0;  // the input refused: 0 Hm, 1 Hm0, 2 depth, 3 slope
  std::string Warning;            // not empty: added, with this note
  // Not empty: added, with what the model did (the rule it followed for these inputs), shown
  // in the status bar; no doubt on the result.
  std::string Note;
  double Hm = 0;                   // the mean height of the distribution
  std::array<double, 6> Values{};  // Hm, H1/3, H1/10, H2%, H1%, H0.1%
  std::vector<std::string> Row;    // caption and cells, caption = Number
  TDynamicVectorSingle Heights;    // element k is exceeded with probability (k + 1)/10000
};
TDistributionResult ComputeDistribution(const TDistributionInputs& In, std::int32_t Number);
// The x of a stored height on the bottom axis choice (0 H, 1 H/Hm, 2 H², 3 (H/Hm)²).
double DistributionAxisValue(std::int32_t Axis, double H, double Hm);
// The labels of the probability axis for its maximum.
std::vector<double> ProbabilityAxisLabels(double AxisMaximum);
// The label step of a linear axis over Range, from 1: coarsened by 10, 5 or 2 while there are
// more than 10 labels, refined by 10, 5 or 2 while there are fewer than 5 (a refinement by 5 may
// leave up to 12.5); 0 for an empty range.
double DistributionLabelStep(double Range);

struct TDistributionState {
  std::int32_t Model = 0;
  std::string Hm, Hm0, WaterDepth, Slope;
  bool OutputShown = false;
  std::int32_t BottomAxis = 0;
  std::vector<bool> SeriesShown;
  std::vector<std::string> Columns;
  std::vector<std::vector<std::string>> Rows;
  std::int32_t SortColumn = -1, SortDirection = 0;
  TDynamicVector ArrayHm;
  TDynamicMatrixSingle ArrayWaveHeight;
};
void WriteDistributionPayload(TMyFileStream& s, const TDistributionState& S);
void TextWriteDistributionPayload(TTextFile& F, const TDistributionState& S);
void ReadDistributionPayload(TMyFileStream& s, TDistributionState& S, double Version);
void TextReadDistributionPayload(TTextFile& F, TDistributionState& S, double Version);
