#pragma once
// The rules of the Add Standard Spectrum dialog without its widgets: which fields each spectrum
// type shows, the Pierson-Moskowitz coupling of wind speed, Hm0 and Tp, reading and checking
// the typed values, turning them into a target-spectrum entry at the file's scale, the prefill
// from a file's target, and the target commands of the windows (reset, remove).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "types/data_file_records.h"

// The input fields of the dialog, in the order the Add reads them.
enum class TSpecField {
  WindSpeed,
  Fetch,
  Gamma,
  Hm0,
  Tp,
  Depth,
  N,
  M,
  Sigma,
  Bandwidth,
  Scaling,
  FileName
};

inline constexpr std::int32_t kSpectrumTypeCount = 16;
// The captions of the type list, in type order.
extern const char* const kSpectrumTypeCaptions[kSpectrumTypeCount];

extern const char* const kSpecInputsNotValid;      // "One or more of the inputs are not valid"
extern const char* const kSpecTorsethaugenTooLow;  // the Hm0 < 0.5 m message of type 12
extern const char* const kSpecSigmaTooHigh;        // type 10: 2 sigma above the peak frequency
extern const char* const kSpecBandwidthTooHigh;    // type 11: half the bandwidth above it
extern const char* const kSpecFileDoesNotExist;    // "Specified file does not exist"

// True when spectrum type Type shows Field.
bool SpecFieldShown(std::int32_t Type, TSpecField Field);
// The labels that change with the type.
std::string SpecGammaCaption(std::int32_t Type);
std::string SpecHeightCaption(std::int32_t Type);
std::string SpecPeriodCaption(std::int32_t Type);

// Pierson-Moskowitz relations (g in m/s^2) between wind speed U, Hm0 and Tp.
void PmFromWindSpeed(double U, double g, double& Hm0, double& Tp);
void PmFromHm0(double Hm0, double g, double& U, double& Tp);
void PmFromTp(double Tp, double g, double& U, double& Hm0);

// The values typed for one entry, at the chart's scale; fields the type does not show are 0.
struct TSpecEntryValues {
  double WindSpeed = 0.0, Fetch = 0.0, Gamma = 0.0, Hm0 = 0.0, Tp = 0.0, Depth = 0.0, N = 0.0,
         M = 0.0, Sigma = 0.0, Bandwidth = 0.0, Scaling = 0.0;
};

// The outcome of reading the fields: Message empty when every field was read and accepted;
// otherwise Focus is the field to return to and Message the information to show.
struct TSpecReadResult {
  TSpecEntryValues Values;
  TSpecField Focus = TSpecField::WindSpeed;
  std::string Message;
  bool Ok() const { return Message.empty(); }
};

// Reads the fields that Type shows in the dialog's order. Read gives a field's value, or no
// value when its text is empty or not an accepted number; the first such field ends the reading.
// The checks of type 12 (Hm0 at least 0.5 m), 10 (2 sigma at most 1/Tp) and 11 (half the
// bandwidth at most 1/Tp) end it as well.
TSpecReadResult ReadSpecEntryFields(std::int32_t Type,
                                    const std::function<std::optional<double>(TSpecField)>& Read);

// The value a field accepts on leaving it (N and M at least 1, the others above 0).
bool SpecFieldValueAccepted(TSpecField Field, double Value);

// Makes sure the row of channel Ch exists and returns the entry an Add fills: the row's single
// cleared entry (Spectrum -1), or a new zeroed entry appended to the row.
TSpecParameters& SpecEntryForAdd(TDataFileTestParameters& P, std::int32_t Ch);
// Fills the entry from values at the chart's scale, converting them to the file's scale with
// Scale (Froude similarity). Table is the user table of type 15. Fields the type does not set
// keep their values.
void FillSpecEntry(std::int32_t Type, const TSpecEntryValues& Values, double Scale,
                   const TDynamicMatrix& Table, TSpecParameters& Entry);
// Sets the row of channel Ch to one entry with Spectrum -1 (the first entry's other fields stay).
void ClearSpecRow(TDataFileTestParameters& P, std::int32_t Ch);

// The dialog's prefill from entry SpecNo of channel Ch's target. Type -1 leaves the type list
// unchanged; an empty text leaves its edit unchanged.
struct TSpecPrefill {
  std::int32_t Type = -1;
  std::string Hm0, Tp, Gamma, Sigma, Bandwidth, Depth;
  bool AllSet = true;
};
TSpecPrefill SpecPrefill(double ModelScale, const TDataFileTestParameters& P, std::int32_t Ch,
                         std::int32_t SpecNo);

// The windows' target commands on one file: the file's own test parameters give the target
// again, or the file has no target (one channel, one entry, Spectrum -1).
void ResetTargetSpectrum(TDataFileTestParameters& P);
void RemoveTargetSpectrum(TDataFileTestParameters& P);
