#pragma once
// The Standard Spectra calculator: which inputs each of the 17 spectrum types reads and checks,
// the spectrum on its frequency grid (20000 points up to 6/Tp, or the bar of a monochromatic
// wave), its spectral parameters and table row, and the window's project payload.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/calculator_project.h"
#include "types/dynamic_arrays.h"
#include "types/user_prompt.h"

inline constexpr const char* kStandardSpectraType = "Standard Spectra";
inline constexpr std::int32_t kStandardSpectraTypeCount = 17;
inline constexpr std::int32_t kStandardSpectraPoints = 20000;
// The items of the type list, also the names in the table's "Type" column.
extern const char* const kStandardSpectraTypeNames[kStandardSpectraTypeCount];
extern const char* const kStandardSpectraColumns[19];
// The unit of a column of the table ("" for none): heights m, periods s, wave power W/m, the
// moments m_n = sum f^n S df in m^2/s^n.
std::string StandardSpectraColumnUnit(const std::string& Caption);

enum class TSpectraEdit {
  Hm0,
  U,
  Tp,
  Fetch,
  PeakEnhancement,
  SwellSigma,
  TopHatBandwidth,
  N,
  M,
  FileName,
  Scaling,
  WaterDepth,
  CutOffLow,
  CutOffTop,
  Density
};
// True when spectrum type Type shows the edit (with its labels).
bool SpectraEditShown(std::int32_t Type, TSpectraEdit Edit);
std::string SpectraHeightCaption(std::int32_t Type);
std::string SpectraPeriodCaption(std::int32_t Type);
std::string SpectraGammaCaption(std::int32_t Type);

// The window's input texts as typed.
struct TSpectraInputTexts {
  std::int32_t Type = 0;
  std::string Hm0, U, Tp, Fetch, PeakEnhancement = "3.3", SwellSigma, TopHatBandwidth, N, M,
                                 FileName, Scaling = "1.00", WaterDepth, CutOffLow = "0.3333",
                                 CutOffTop = "3", Density = "1000";
  bool CutOffLowChecked = true, CutOffTopChecked = true;
};

// The working values of one spectrum.
struct TSpectrumValues {
  std::int32_t Type = 0;
  double h = 0, Rho = 0, CutLow = 0, CutTop = 1e99;
  double Height = 0, Tp = 0, Ts = 0, U = 0, Fetch = 0, Gamma = 0, N = 0, M = 0, Sigma = 0,
         Bandwidth = 0, Scale = 0;
  TDynamicMatrix Table;
  std::string PeakEnhancementText;
};

// The outcome of the input checks: Message empty when Values may be computed; otherwise the edit
// that gets the focus (none for the file warnings: FocusEdit false) and the box to show.
struct TSpectrumCheck {
  TSpectrumValues Values;
  std::string Message;
  TPromptKind Kind = TPromptKind::Information;
  TSpectraEdit Focus = TSpectraEdit::WaterDepth;
  bool FocusEdit = true;
  bool Ok() const { return Message.empty(); }
};
TSpectrumCheck CheckSpectrumInputs(const TSpectraInputTexts& Texts);

// Reads a user spectrum file and its peak period (1/f of the first largest density). A file that
// is not two numeric columns gets the reader's message, a file without any positive density
// "No positive spectral density in file"; Table is then empty.
bool LoadUserSpectrum(const std::string& FileName, TDynamicMatrix& Table, double& Tp,
                      std::string& Message);

struct TSpectrumResult {
  // Not empty when a parameter is not finite: nothing of the spectrum may be shown.
  std::string Refusal;
  std::int32_t Kind = 1;  // 0 the stair-step bar of a monochromatic wave, 1 a line
  std::vector<double> F, S;
  double Hm0 = 0, Tp = 0, Tm10 = 0, Tm01 = 0, Tm02 = 0, Eps4 = 0, Eps2 = 0, WavePower = 0;
  double M[7] = {0, 0, 0, 0, 0, 0, 0};  // m-2 .. m4
  std::vector<std::string> Row;         // the 19 cells of the table row
};
// The spectrum numbered Number ("No. " + Number in the chart) of the checked values.
TSpectrumResult ComputeStandardSpectrum(const TSpectrumValues& V, std::int32_t Number);

// Maps a stored spectrum type of a project older than 3.8 to the present list.
std::int32_t SpectraTypeOfOldProject(std::int32_t Stored);

struct TSpectrumSeriesState {
  std::int32_t Kind = 1;
  std::string Title;
  bool Visible = true;
  std::vector<std::pair<float, float>> Points;
};

struct TStandardSpectraState {
  TSpectraInputTexts Inputs;
  std::int32_t SpecNo = 0;
  bool OutputShown = false;
  std::vector<std::string> Columns;
  std::vector<std::vector<std::string>> Rows;  // caption then sub-items
  std::vector<TSpectrumSeriesState> Series;
};

void WriteStandardSpectraPayload(TMyFileStream& s, const TStandardSpectraState& S);
void TextWriteStandardSpectraPayload(TTextFile& F, const TStandardSpectraState& S);
// Items a version lacks keep their values in S; values read before a failure stay.
void ReadStandardSpectraPayload(TMyFileStream& s, TStandardSpectraState& S, double Version);
void TextReadStandardSpectraPayload(TTextFile& F, TStandardSpectraState& S, double Version);
