#pragma once
// The Spreading Converter: from one spreading parameter (the Gaussian sigma in degrees, the
// cos-2s s, the cos^(2 s1) s1 or the normal circular A) the parameters of the other three
// families of equal circular standard deviation, and the four spreading functions to draw.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/calculator_project.h"

inline constexpr const char* kSpreadingConverterType = "Spreading Converter";

enum class TSpreadingGiven : std::int32_t { Sigma = 0, S = 1, S1 = 2, A = 3 };

// The captions of the given parameter's edit, by item of the choice.
extern const char* const kSpreadingInputCaptions[4];
extern const char* const kSpreadingSeriesTitles[4];

// The narrowest spread converted: the conversions integrate on a 1/16 degree grid.
inline constexpr double kNarrowestSpreadDeg = 0.5;

// sigma is the circular standard deviation (rms angle) sqrt(sum D theta^2 / sum D) of each
// family. A value outside what the families reach is refused (Refusal, nothing else set): sigma
// of at least the uniform distribution's 103.92 deg. or narrower than kNarrowestSpreadDeg. A
// spread wider than the cos^(2 s1) family reaches (51.96 deg.) has no s1: HasS1 false, its text
// "none", its curve empty and Warning says so.
struct TSpreadingConversion {
  std::string Refusal, Warning;
  bool HasS1 = true;
  double SigmaRad = 0, S = 0, S1 = 0, A = 0;
  // The four result edits: sigma in degrees, s, s1, A, each fixed with two decimals after
  // rounding to five significant digits.
  std::array<std::string, 4> Texts;
};
TSpreadingConversion ConvertSpreading(TSpreadingGiven Given, double Value);

// One drawn spreading function: points (angle in degrees, density) in ascending angle.
using TSpreadingCurve = std::vector<std::pair<float, float>>;
// Gaussian, s, s1, A: the first three and A over -180 .. 180 with zero end points, s1 over
// -90 .. 90.
std::array<TSpreadingCurve, 4> SpreadingCurves(const TSpreadingConversion& C);

struct TSpreadingSeriesState {
  bool Visible = true;
  TSpreadingCurve Points;
};

struct TSpreadingConverterState {
  std::int32_t Given = 0;
  std::string Input;
  bool OutputShown = false;
  std::array<std::string, 4> Outputs;
  std::array<TSpreadingSeriesState, 4> Series;
};

void WriteSpreadingConverterPayload(TMyFileStream& s, const TSpreadingConverterState& S);
void TextWriteSpreadingConverterPayload(TTextFile& F, const TSpreadingConverterState& S);
// Values read before a failure stay in S.
void ReadSpreadingConverterPayload(TMyFileStream& s, TSpreadingConverterState& S, double Version);
void TextReadSpreadingConverterPayload(TTextFile& F, TSpreadingConverterState& S, double Version);
