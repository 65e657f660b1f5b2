#pragma once
// The advanced options of the Reflection Analysis window: their fields with built-in defaults,
// their stored form under the settings group "Reflection", and the rules of the options dialog
// (what the controls show, what Apply checks and stores).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/shared/options_store.h"
#include "analysis/shared/spectral_blocks.h"
#include "types/band_pass_fields.h"

inline constexpr const char* kReflectionSettingsGroup = "Reflection";

struct TReflectionOptions {
  bool DoBandPassFiltDefault = true;
  bool DoFreqDomainAnalysisDefault = true;
  bool DoTimeDomainAnalysisDefault = true;
  bool EnableDownSamplingDefault = true;
  double DownSamplingFrequencyDefault = 100.0;
  double DensityDefault = 1000.0;
  bool ForceUniformWeightsDefault = false;
  bool BandpassAllowPointsToBeSkippedDefault = true;
  bool BandpassOnlyForPeriodCalcDefault = true;
  std::int32_t HighpassMinMaxDefault = 0;
  std::int32_t LowpassMinMaxDefault = 1;
  bool DoHighPassFiltfpDependentDefault = true;
  bool DoHighPassFiltfpIndependentDefault = false;
  bool DoLowPassFiltfpDependentDefault = true;
  bool DoLowPassFiltfpIndependentDefault = false;
  double CutOffLowBoundLimitFactorDefault = 0.3333;
  double CutOffLowBoundLimitDefault = 0.05;
  double CutOffTopBoundLimitFactorDefault = 3.0;
  double CutOffTopBoundLimitDefault = 0.5;
  std::int32_t LowPassFiltfpIndependentScaleDefault = 1;
  std::int32_t HighPassFiltfpIndependentScaleDefault = 1;
  std::int32_t DataNoInFFTBlockDefault = 1024;
  bool AutomaticDataNoInFFTBlockDefault = true;
  double TaperWidthDefault = 0.2;
  double OverlapDefault = 0.2;
  std::int32_t TimeDomainCustomXCoordTypeDefault = 1;
  double TimeDomainCustomXCoordDefault = 0.0;
  std::int32_t FilterConstDefault = 3;
  bool AutomaticFilterConstDefault = true;
  std::int32_t RefCoefTimeDomainWindowSizeDefault = 128;
  bool AutomaticRefCoefTimeDomainWindowSizeDefault = true;
  std::int32_t RegularAnalysisOrderDefault = 0;
  std::int32_t RegularUOrQ_ZeroDefault = 0;
  std::int32_t HilbertFilterLengthDefault = 128;
  bool AutomaticHilbertFilterLengthDefault = true;
  std::int32_t GFWindowSizeDefault = 128;
  bool AutomaticGFWindowSizeDefault = true;

  bool operator==(const TReflectionOptions&) const = default;
};

// Where the options keep the band-pass defaults.
inline constexpr TBandPassFields<TReflectionOptions> kReflectionDefaultBandPassFields{
    &TReflectionOptions::DoHighPassFiltfpDependentDefault,
    &TReflectionOptions::DoHighPassFiltfpIndependentDefault,
    &TReflectionOptions::DoLowPassFiltfpDependentDefault,
    &TReflectionOptions::DoLowPassFiltfpIndependentDefault,
    &TReflectionOptions::CutOffLowBoundLimitDefault,
    &TReflectionOptions::CutOffTopBoundLimitDefault,
    &TReflectionOptions::CutOffLowBoundLimitFactorDefault,
    &TReflectionOptions::CutOffTopBoundLimitFactorDefault,
    &TReflectionOptions::LowPassFiltfpIndependentScaleDefault,
    &TReflectionOptions::HighPassFiltfpIndependentScaleDefault,
    &TReflectionOptions::LowpassMinMaxDefault,
    &TReflectionOptions::HighpassMinMaxDefault,
};

// Every field to its built-in default.
void DefaultMoreOptions(TReflectionOptions& Options);

// The stored names in the order the window reads them (37 values).
const std::array<const char*, 37>& ReflectionOptionNames();

// Reads every value: one that is missing, or that cannot be read as its kind (truth values 0/1,
// whole 32-bit integers, finite reals), takes the field's current value, which is written back.
// Returns the number of values written.
int ReadReflectionOptions(TOptionsStore& Store, TReflectionOptions& Options);
// Writes every value of the fields.
void WriteReflectionOptions(TOptionsStore& Store, const TReflectionOptions& Options);

// ---- the options dialog ----

// What the dialog's controls hold: check states, item indices and edit texts.
struct TReflectionOptionsControls {
  std::array<bool, 3> Tasks{};  // band-pass, frequency domain, time domain
  bool DownSample = false;
  std::string DownSampleFrequency, Density;
  bool ForceUniformWeights = false, BandpassAllowPointsToBeSkipped = false,
       BandpassPeriodCalcOnly = false;
  int HighpassMinMax = 0, LowpassMinMax = 0;
  bool HighPassfp = false, HighPassGenerel = false, LowPassfp = false, LowPassGenerel = false;
  int HighPassScale = 0, LowPassScale = 0;
  int DataNoInFFTBlock = 0;  // item index: 0 automatic, k the k-th length
  int OrderRegularWaves = 0, RegularUOrQ_Zero = 0, TimeDomainXCoord = 0;
  std::string CustomXCoord;
  std::string CutOffLowBoundLimitFactor, CutOffLowBoundLimit, CutOffTopBoundLimitFactor,
      CutOffTopBoundLimit;
  std::string TaperWidth, Overlap;  // percent
  std::string FilterConst, HilbertFilterLength, TimeWindowGF, TimeWindowRefCoef;
};

// SetMoreOptionsValues: the controls for the fields. The FFT item stays as in `Current` when the
// block length is not one of the list.
TReflectionOptionsControls OptionsToControls(const TReflectionOptions& Options,
                                             const TReflectionOptionsControls& Current = {});

// Where a refused Apply sends the user.
enum class TOptionsTab { General = 0, Bandpass = 1, FrequencyDomain = 2, TimeDomain = 3 };
struct TOptionsCheck {
  std::string Message;  // empty: every control can be applied
  TOptionsTab Tab = TOptionsTab::General;
  std::string Control;  // name of the control that gets the focus ("" none)
  bool Accepted() const { return Message.empty(); }
};

// Checks every control before anything is stored: one task of the two analyses, taper width
// 0 to 50 %, overlap 0 to below 100 %, and every number edit convertible (the window and filter
// edits "Automatic" or a whole number, the Hilbert filter 16 or more).
TOptionsCheck CheckOptionsControls(const TReflectionOptionsControls& Controls);
// Apply: checks first; when accepted, stores every control into the fields and returns the number
// of options that changed (0 leaves shown results valid). A refused check stores nothing.
TOptionsCheck ApplyOptionsControls(const TReflectionOptionsControls& Controls,
                                   TReflectionOptions& Options, int& Changes);
// The fields the controls stand for (for Save: the values taken from the controls). Controls must
// have passed CheckOptionsControls.
TReflectionOptions OptionsFromControls(const TReflectionOptionsControls& Controls,
                                       const TReflectionOptions& Base);
