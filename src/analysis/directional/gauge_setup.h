#pragma once
// Logic of the wave gauge set-up window and its gauge dialog that needs no widgets: list rows,
// the gauges all files share, the plan chart, the checks of a new gauge and of OK, the lines
// between gauge pairs and the incident and reflected direction ranges of a coordinate system.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/directional/wave_gauge_record.h"
#include "types/data_file_records.h"
#include "types/user_prompt.h"

struct TPairDirection {
  double Degrees = 0.0;  // in ]-90, 90]
  std::int32_t Count = 0;
};

// For every pair of gauges l < m the direction arctan((y_m - y_l) / (x_m - x_l)) in degrees;
// equal directions are counted together, in order of first occurrence. A pair with equal x is
// at 90 degrees; two gauges at the same position give no direction.
std::vector<TPairDirection> GaugePairDirections(const WaveGaugeRecordArray& Gauges);

struct TDirectionRanges {
  double IncLower = 0, IncUpper = 0, ReflLower = 0, ReflUpper = 0;  // radians
};

// The ranges of System 1 to 4; System 5 takes the custom bounds (degrees); any other gives 0.
TDirectionRanges SystemDirectionRanges(std::int32_t System, double IncLowerDeg, double IncUpperDeg,
                                       double ReflLowerDeg, double ReflUpperDeg);

// ---- the set-up window's lists ----

// The seven cells of a gauge's list row: "Gauge No." (GaugeNo), "Column No.", "Gauge type"
// ("00: eta"), "x [m]", "y [m]", "z+h [m]" in the general number format, "Calib. Fct.".
std::vector<std::string> GaugeRowCells(const WaveGaugeRecord& Gauge, std::int32_t GaugeNo);
extern const std::vector<std::string> kGaugeListColumns;

// The gauges of data file 1 that every data file holds with equal channel, type, coordinates
// (exact) and calibration function, as indexes into data file 1's array.
std::vector<std::size_t> CommonGauges(const WaveGaugeArray& Setup);

// ---- the plan chart ----

struct TPlanPoint {
  double X = 0, Y = 0;
};
struct TPlanArrow {
  TPlanPoint From, To;
};
struct TPlanLayout {
  double XMin = 0, XMax = 0, YMin = 0, YMax = 0;            // axis ranges
  std::vector<TPlanArrow> IncidentArrows, ReflectedArrows;  // six each
  // Fan cells (four corners each): 26 sectors x 11 rings per range, incident fan first.
  std::vector<std::vector<TPlanPoint>> IncidentCells, ReflectedCells;
};

// Axis ranges round the gauge points (the extra room below holds the direction symbols), and
// the arrows and fans of the direction ranges about a point below the gauges.
TPlanLayout GaugePlanLayout(const std::vector<TPlanPoint>& Gauges, const TDirectionRanges& Ranges);

// The gauge array that a data file's channel table describes, as a generated record names its
// channels: every channel whose description names a surface elevation "(eta)", a dynamic
// pressure "(p+)" or a particle velocity "(u)", "(v)", "(w)", with its position and
// calibration, in channel order. Empty when no channel names one of these quantities.
WaveGaugeRecordArray GaugeSetupFromChannelTable(const TDataFileTestParameters& File);

// ---- the gauge dialog's rules ----

// What the channel tables of the chosen files say about a typed channel.
struct TChannelLookUp {
  bool FirstHasChannel = false;  // the first chosen file's table holds the channel
  std::string CalibFunction;
  double XCoord = 0, YCoord = 0, ZCoord = 0;
  bool CalibAgrees = true, XAgrees = true, YAgrees = true, ZAgrees = true;
};
TChannelLookUp LookUpGaugeChannel(const TDynamicVectorDataFileTestParameters& Files,
                                  const std::vector<std::size_t>& Chosen, std::int32_t Channel);

enum class TGaugeEntryField { None, Channel, X, Calibration };
struct TGaugeEntryCheck {
  std::string Message;  // empty: accepted
  TPromptKind Kind = TPromptKind::Warning;
  TGaugeEntryField Focus = TGaugeEntryField::None;
};

// Checks a gauge to store in the chosen files (channel count, time column, calibration,
// duplicate channel, duplicate position of the same type; EditGaugeNo: per file the index of the
// gauge being changed, -1 or empty in add mode). CalibError is the calibration checker's
// verdict (empty: valid). CompareZ: the z+h edit is shown.
TGaugeEntryCheck CheckGaugeEntry(const TDynamicVectorDataFileTestParameters& Files,
                                 const WaveGaugeArray& Setup,
                                 const std::vector<std::size_t>& Chosen,
                                 const std::vector<std::int32_t>& EditGaugeNo,
                                 const WaveGaugeRecord& Gauge, bool CompareZ,
                                 const std::string& CalibError);

// ---- the set-up window's OK ----

// Empty when the set-up may be applied, otherwise the error text. PageCaptions: one per data
// file.
std::string CheckGaugeSetupForOk(const WaveGaugeArray& Setup,
                                 const std::vector<std::string>& PageCaptions, double X1, double Y1,
                                 double X2, double Y2);

// Remove Selected on the page "All": every gauge of the given channels leaves every file.
void RemoveGaugesOfChannels(WaveGaugeArray& Setup, const std::vector<std::int32_t>& Channels);
