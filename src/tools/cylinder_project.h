#pragma once
// The Cylinder component without its window: the advanced options (defaults, checks and the
// settings group "Cylinder"), the input record of a calculation, the project payload and the
// rows of the result table.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/shared/options_store.h"
#include "tools/cylinder_records.h"
#include "types/project_stream.h"
#include "types/text_project.h"

inline constexpr const char* kCylinderType = "Cylinder";
inline constexpr const char* kCylinderSettingsGroup = "Cylinder";

struct TCylinderOptions {
  double Density = 1020.0;                      // kg/m^3, > 0
  std::int32_t No_dz_Steps = 250;               // > 10
  std::int32_t Stoke1OrderProfilesType = 1;     // 0 .. 3 (Wheeler stretch)
  std::int32_t StreamFunctionTheoryOrder = 20;  // > 0
  double AngleInterval = 90.0;                  // degrees, > 0 and <= 90
  std::int32_t DirNo = 90;                      // > 0
  bool operator==(const TCylinderOptions&) const = default;
};

// Each value present and valid is read; a missing one is written with its default; one out of
// its range or of another kind takes its default.
void LoadCylinderOptions(TOptionsStore& Store, TCylinderOptions& Options);
void SaveCylinderOptions(TOptionsStore& Store, const TCylinderOptions& Options);
// True when every option lies in its range.
bool CylinderOptionsValid(const TCylinderOptions& Options);

inline constexpr std::array<const char*, 4> kCylinderProfileItems{
    "Use linear expressions also for z>0", "Wheeler stretch", "Constant value above MVL",
    "Extrapolation from z=0"};

// The window's inputs as its project holds them.
struct TCylinderState {
  std::string SampleFreq, SampleDuration, Diameter, CM, CD;
  bool Slamming = false;
  std::int32_t WaveType = 0, CrestType = 0, SpecType = 0;
  std::string Fetch, WindSpeed, Hm0, Tp, Gamma, WaterDepthIrregular;
  std::int32_t Spreading = 0;
  std::string SpreadingParameter;
  std::int32_t RegularTheory = 0;
  std::string WaveHeight, WavePeriod, WaterDepthRegular;
  std::int32_t CurrentOrDischarge = 0;
  std::string CurrentValue;
  TCylinderOptions Options;
  bool ResultsShown = false;
  TCylinderInputRecord Input;
  TCylinderResultsOutputRecord Output;
};

// The five fields of the input record that its stream form does not hold, from the options (the
// angle in radians).
void FillCylinderRecordOptions(const TCylinderOptions& Options, TCylinderInputRecord& Input);

// Binary: the records follow when results are shown. Text: the results flag is written "FALSE"
// and no records (the line form cannot hold them); a text project whose flag reads "TRUE" is a
// format error.
void WriteCylinderPayload(TMyFileStream& s, const TCylinderState& State);
void TextWriteCylinderPayload(TTextFile& F, const TCylinderState& State);
void ReadCylinderPayload(TMyFileStream& s, TCylinderState& State, double Version);
void TextReadCylinderPayload(TTextFile& F, TCylinderState& State, double Version);

// The result table: column captions and the rows "Eta", "Force", "Moment".
std::vector<std::string> CylinderTableColumns();
std::vector<std::vector<std::string>> CylinderTableRows(const TCylinderResultsOutputRecord& R);
