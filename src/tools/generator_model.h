#pragma once
// The Generate Time Series component without its window: the inputs as the window shows them
// (texts and item indexes, also the project payload), the seventeen advanced settings, the output
// point table, and the rules that turn them into a generation configuration.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "types/dynamic_arrays.h"

class TOptionsStore;

inline constexpr const char* kGenerateTimeSeriesType = "Generate Time Series";
inline constexpr const char* kGenerateTimeSeriesSettingsGroup = "GenerateTimeSeries";

// The data type texts of the point table, in QuantityCode order.
inline constexpr std::array<const char*, 9> kGeneratorDataTypes{
    "Wave Elevations (eta)",
    "Particle Velocities in x direction (u)",
    "Particle Velocities in y direction (v)",
    "Particle Velocities in z direction (w)",
    "Particle Accelerations in x direction (ax)",
    "Particle Accelerations in y direction (ay)",
    "Particle Accelerations in z direction (az)",
    "Pressure (p)",
    "Dynamic Pressure (p+)"};
inline constexpr std::array<const char*, 3> kGeneratorPointParts{"Incident", "Reflected", "Total"};
inline constexpr std::array<const char*, 7> kGeneratorColumns{
    "Ch. No.",      "Data Type",    "Inc./Refl.", "X-Coord. [m]",
    "Y-Coord. [m]", "Z-Coord. [m]", "Noise Level"};
inline constexpr std::array<const char*, 9> kGeneratorSpectra{"Pierson-Moskowitz",
                                                              "Pierson-Moskowitz parameterised",
                                                              "Jonswap",
                                                              "Jonswap parameterised",
                                                              "TMA",
                                                              "FRF",
                                                              "Bretschneider",
                                                              "Bretschneider-Mitsuyasi",
                                                              "Modified Bretschneider-Mitsuyasi"};
inline constexpr std::array<const char*, 3> kGeneratorRegularTheories{
    "Stokes 1. Order", "Stokes 5. Order", "Stream Function"};
inline constexpr std::array<const char*, 3> kGeneratorMethods{
    "Inverse FFT - Random Phase", "Inverse FFT - Random Complex Spectrum", "White Noise Filtering"};

// The code of a data type text (exact comparison); 0 for a text that matches none.
std::int32_t QuantityCode(const std::string& DataTypeText);

enum class TPointPart { Incident, Reflected, Total };
// "Incident", "Reflected" or anything else as "Total".
TPointPart PointPartOfText(const std::string& Text);

// The advanced settings (group "GenerateTimeSeries", one value per field name).
struct TGeneratorOptions {
  double Density = 1000.0;
  std::int32_t StreamFunctionTheoryOrder = 30;
  std::int32_t Stoke1OrderProfilesType = 3;
  bool AutomaticLongCrestedRandomPhaseFFTSize = true;
  std::int32_t LongCrestedRandomPhaseFFTSizeDefault = 32768;
  bool AutomaticLongCrestedRandomComplexSpectrumFFTSize = true;
  std::int32_t LongCrestedRandomComplexSpectrumFFTSizeDefault = 32768;
  bool AutomaticLongCrestedWhiteNoiseFilterLength = true;
  std::int32_t LongCrestedWhiteNoiseFilterLengthDefault = 4096;
  bool AutomaticShortCrestedRandomPhaseFFTSize = true;
  std::int32_t ShortCrestedRandomPhaseFFTSizeDefault = 32768;
  bool AutomaticShortCrestedRandomComplexSpectrumFFTSize = true;
  std::int32_t ShortCrestedRandomComplexSpectrumFFTSizeDefault = 32768;
  bool AutomaticShortCrestedWhiteNoiseFilterLength = true;
  std::int32_t ShortCrestedWhiteNoiseFilterLengthDefault = 2048;
  double AngleInterval = 90.0;
  std::int32_t DirNo = 90;
  bool operator==(const TGeneratorOptions&) const = default;
};

// The sizes of the size lists after "Automatic": 16, 32, ... 65536 (2^(k+3), k = 1 .. 13).
bool IsListedBlockSize(std::int32_t Size);
// Reads every setting from the store; a missing value is written with the field's present value;
// a value of the wrong type or out of its range (density and angle interval > 0, the angle
// interval at most 90, order 1 to 100, profile type 0 to 3, sizes in the list, DirNo 1 to 3600)
// keeps the field's present value.
void LoadGeneratorOptions(TOptionsStore& Store, TGeneratorOptions& Options);
void SaveGeneratorOption(TOptionsStore& Store, const char* Name, const TGeneratorOptions& Options);
// The value names in store order.
const std::vector<const char*>& GeneratorOptionNames();

// One output point as the table holds it: caption and the six cells.
struct TGeneratorPointRow {
  std::string Caption, DataType, IncRefl, X, Y, Z, Noise;
  bool operator==(const TGeneratorPointRow&) const = default;
};

// Everything the window shows and its project keeps.
struct TGeneratorState {
  std::string DataFile, SampleFreq, SampleDuration;
  std::int32_t WaveType = 0;  // 0 regular, 1 irregular
  std::int32_t Crest = 0;     // 0 long-crested, 1 short-crested
  std::int32_t Method = 1;
  std::int32_t SpecType = 0;
  std::string Fetch, U, Hm0, Tp, PeakEnhancement = "3.3", WaterDepthIrregular,
                                 MeanDirectionIrregular = "90";
  std::int32_t Spreading = 0;  // 0 cosine, 1 normal circular
  std::string SpreadingParameter = "10";
  std::int32_t RegularTheory = 0;
  std::string WaveHeightRegular, WavePeriodRegular, WaterDepthRegular, MeanDirectionRegular = "90";
  std::int32_t CalcType = 0;  // 0 current given, 1 discharge given
  std::string UQ = "0";
  std::string ReflectionCoefficient = "0", ReflectionMeanDir = "270", ReflectionSpreading = "10";
  std::vector<std::string> Columns{kGeneratorColumns.begin(), kGeneratorColumns.end()};
  std::vector<TGeneratorPointRow> Points;
  std::int32_t Page = 0;  // 0 table, 1 graph
  TGeneratorOptions Options;
  bool operator==(const TGeneratorState&) const = default;
};

// ---- rules of the window --------------------------------------------------------------------

// The reflected direction of an incident direction in degrees: d + 180 brought below 360 and
// above -360 ("270" for 90, "0" for 180, "-180" for -360).
double ReflectedDirection(double IncidentDegrees);
// The general number format with at most `Digits` significant digits.
std::string GeneralNumberText(double Value, int Digits = 15);

// The graph of the points: axis ranges, the incident arrow and three crest strokes.
struct TGeneratorGraph {
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
  bool HasArrow = false;
  std::array<double, 4> Arrow{};                   // x0, y0, x1, y1
  std::array<std::array<double, 4>, 3> Strokes{};  // each x0, y0, x1, y1
  std::vector<std::array<double, 2>> Points;       // (x, y) of each row that reads as numbers
};
// DirectionText: the regular or irregular direction edit (empty: no arrow).
TGeneratorGraph GeneratorGraph(const std::vector<TGeneratorPointRow>& Rows,
                               const std::string& DirectionText);
// The mark text of the graph point (x, y): the first row whose coordinates, read as numbers,
// equal x and y formatted and read back; "" when no row matches.
std::string GeneratorMarkText(const std::vector<TGeneratorPointRow>& Rows, double x, double y);

// N := round(duration fs), halves to even; raises EMarelogError when it is not a positive 32-bit
// count.
std::int32_t GenerationSampleCount(double Duration, double SampleFreq);
// 4096 doubled while below N.
std::int32_t AutomaticBlockSize(std::int32_t N);
// The FFT block size (methods 0, 1) or filter length (method 2) of a run.
std::int32_t GenerationBlockSize(const TGeneratorOptions& Options, std::int32_t Crest,
                                 std::int32_t Method, std::int32_t N);

// ---- the configuration of one run -----------------------------------------------------------

struct TGenerationPoint {
  std::int32_t Quantity = 0;
  TPointPart Part = TPointPart::Total;
  double x = 0, y = 0, z = 0, NoiseLevel = 0;
  TGeneratorPointRow Row;  // the texts, for the file header
};

struct TGenerationConfig {
  std::string DataFile, SampleFreqText, SampleDurationText;
  double SampleFreq = 0, Duration = 0;
  std::int32_t N = 0;
  std::int32_t WaveType = 0;
  // regular waves
  std::int32_t RegularTheory = 0;
  double H = 0, T = 0, hRegular = 0, DirectionRegular = 0;
  std::int32_t CalcType = 0;
  double UQ = 0;
  // irregular waves
  std::int32_t Crest = 0, Method = 0, SpecType = 0, Spreading = 0;
  double Hm0 = 0, Tp = 0, Gamma = 0, U = 0, Fetch = 0, hIrregular = 0, DirectionIrregular = 0,
         SpreadingParameter = 0;
  // reflection
  double r = 0, ReflectionDirection = 0, ReflectionSpreading = 0;
  std::vector<TGenerationPoint> Points;
  TGeneratorOptions Options;
  double RhoG = 0;
  double Depth() const { return WaveType == 0 ? hRegular : hIrregular; }
};

// The configuration of the state's inputs (the table copied). Raises EMarelogError with the text
// the window shows when an input is missing or out of its range.
TGenerationConfig GenerationConfigOfState(const TGeneratorState& State, double Gravity);
