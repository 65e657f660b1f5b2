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

// The window's inputs as its project holds them. The two result records stay the window's own:
// they are passed beside the state, so that neither a key, a save nor an open copies them (the
// force distribution alone may take half of the physical memory).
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
  bool operator==(const TCylinderState&) const = default;
};

// The five fields of the input record that its stream form does not hold, from the options (the
// angle in radians).
void FillCylinderRecordOptions(const TCylinderOptions& Options, TCylinderInputRecord& Input);

// Binary: the two records follow when results are shown. Text: the results flag is written
// "FALSE" and no records (the line form cannot hold them).
void WriteCylinderPayload(TMyFileStream& s, const TCylinderState& State,
                          const TCylinderInputRecord& Input,
                          const TCylinderResultsOutputRecord& Output);
void TextWriteCylinderPayload(TTextFile& F, const TCylinderState& State);
// The values up to the results flag; when State.ResultsShown comes back true the two records
// follow in the stream (ReadCylinderResults).
void ReadCylinderPayload(TMyFileStream& s, TCylinderState& State, double Version);
// The two records after a results flag read true, straight into the caller's records; the five
// fields of Input that the stream does not hold come from the project's Options.
void ReadCylinderResults(TMyFileStream& s, const TCylinderOptions& Options,
                         TCylinderInputRecord& Input, TCylinderResultsOutputRecord& Output,
                         double Version);
// A text project whose results flag reads "TRUE" is a format error.
void TextReadCylinderPayload(TTextFile& F, TCylinderState& State, double Version);

// A key of the project the window would write now, without reading the results: the values, the
// input record when results are shown, and the generation of those results (a count the window
// advances whenever it takes new results, from a run or a project). Equal keys: nothing to save.
std::string CylinderProjectKey(const TCylinderState& State, const TCylinderInputRecord& Input,
                               std::uint64_t ResultsGeneration);

// The result table: column captions and the rows "Eta", "Force", "Moment".
std::vector<std::string> CylinderTableColumns();
std::vector<std::vector<std::string>> CylinderTableRows(const TCylinderResultsOutputRecord& R);
