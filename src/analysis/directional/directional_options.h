#pragma once
// The advanced options of the 3D Wave Analysis window without widgets: their values in the
// settings group "3DWaveAnalysis" (read at window creation, written by Save), and the options
// dialog's controls (fill, check, apply, save). Nothing is applied or written unless every
// control has been checked.
#include <array>
#include <cstdint>
#include <string>

#include "analysis/directional/directional_run.h"
#include "analysis/shared/options_store.h"

inline constexpr const char* kDirectionalSettingsGroup = "3DWaveAnalysis";

// Reads every option in the order of the options table: a missing value, or one that is not of
// its kind, takes the built-in value, which is written back; then the values that a run would
// refuse go back to their built-in values (and are written back). "MLM_Range00"/"01" are not
// read. Returns the names written.
std::vector<std::string> ReadDirectionalOptions(TOptionsStore& Store, TDirectionalOptions& O);

// The FFT block lengths of the dialog's list after "Automatic".
const std::array<std::int32_t, 13>& DirectionalFFTBlockLengths();

// What the dialog's controls hold.
struct TDirectionalOptionsControls {
  std::array<bool, 3> Tasks{};  // band-pass, BDM, MLM
  bool DownSample = false;
  std::string DownSampleFrequency, Density;
  bool BandpassAllowPointsToBeSkipped = false;
  bool HighPassfp = false, HighPassGenerel = false, LowPassfp = false, LowPassGenerel = false;
  std::string CutOffLowBoundLimitFactor, CutOffLowBoundLimit, CutOffTopBoundLimitFactor,
      CutOffTopBoundLimit;
  int HighPassScale = 0, LowPassScale = 0, HighpassMinMax = 0, LowpassMinMax = 0;
  int DataNoInFFTBlock = 0;         // item index: 0 automatic, k the k-th length
  std::string TaperWidth, Overlap;  // percent
  std::string DirNo, uinit;
  int MLMNumberOfParameters = 0;  // item index: value - 2
  std::string PerturbationValue;
  bool AutomaticRanges = false;
  std::string DirStart, DirEnd, SStart, SEnd, ReflStart, ReflEnd;  // direction in degrees
  int Weight = 0;                                                  // item index: value - 1
};

// SetMoreOptionsValues: the controls for the fields (automatic ranges show the incident range of
// the coordinate system in degrees, s 3 to 250, reflection 0 to 1). The FFT item stays as in
// `Current` when the block length is not one of the list.
TDirectionalOptionsControls DirectionalOptionsToControls(
    const TDirectionalOptions& O, const TDirectionalOptionsControls& Current = {});

enum class TDirectionalOptionsPage {
  General = 0,
  Bandpass = 1,
  CrossSpectral = 2,
  BDM = 3,
  MLM = 4,
  PostProcessing = 5
};
struct TDirectionalOptionsCheck {
  std::string Message;  // empty: every control can be applied
  TDirectionalOptionsPage Page = TDirectionalOptionsPage::General;
  std::string Control;  // the control that gets the focus ("" none)
  bool Accepted() const { return Message.empty(); }
};

// Every control: BDM or MLM chosen, taper 0 to 50 %, overlap 0 to below 100 %, every number
// edit a number in its range (the tests of leaving the edits).
TDirectionalOptionsCheck CheckDirectionalOptionsControls(const TDirectionalOptionsControls& C);
// Apply: checks first; when accepted, stores the controls into the fields and counts the options
// that changed (0 leaves the shown results valid). A refused check stores nothing.
TDirectionalOptionsCheck ApplyDirectionalOptionsControls(const TDirectionalOptionsControls& C,
                                                         TDirectionalOptions& O, int& Changes);
// Save: checks first; only then writes the values in the order of the dialog's Save (the
// down-sampling frequency only when ticked, the block length only when not automatic, the six
// MLM ranges only when not automatic) and applies them. A refused check writes nothing.
TDirectionalOptionsCheck SaveDirectionalOptionsControls(const TDirectionalOptionsControls& C,
                                                        TOptionsStore& Store,
                                                        TDirectionalOptions& O, int& Changes);
