#pragma once
// The split line between incident and reflected waves: the bounds of the direction ranges of the
// coordinate system. Where it runs through the main wave energy, part of the incident waves
// counts as reflected (an invented reflection) and the incident spreading is cut; the check below
// finds that in a directional spectrum, says so in the method's comments and names the system
// that fits the sea.
#include <cstdint>
#include <string>

#include "types/dynamic_arrays.h"

// The share of the energy within one spreading width of the split line above which a result is
// marked (level 2).
inline constexpr double kSplitLineShareLimit = 0.10;

// "System 1".."System 4" or "Custom".
std::string DirectionalSystemName(std::int32_t System);
// The system and its ranges in degrees, e.g. "System 1 (incident 0° to 180°, reflected 180° to
// 360°)".
std::string DirectionalSystemText(std::int32_t System, double CustomIncLowerBound,
                                  double CustomIncUpperBound, double CustomReflLowerBound,
                                  double CustomReflUpperBound);

// The short form for narrow places: "System 1: incident 0° to 180°".
std::string DirectionalIncidentRangeText(std::int32_t System, double CustomIncLowerBound,
                                         double CustomIncUpperBound, double CustomReflLowerBound,
                                         double CustomReflUpperBound);

struct TSplitLineCheck {
  bool Valid = false;          // the spectrum holds energy and the system has a split line
  double MainDirection = 0.0;  // degrees in [0, 360): circular mean over the half circle about
                               // the peak of the spectrum summed over frequency
  double Width = 0.0;          // degrees: the spreading about it over that half circle
  double Share = 0.0;          // of all energy, within Width of a bound of the ranges
  // The system whose split line keeps the energy clear: 1 to 4, or 5 when neither pair of
  // half circles does (then a custom incident range of MainDirection +- 90 degrees).
  std::int32_t Suggested = 0;
  double SuggestedShare = 0.0;
};

// DSF: N/2 rows of K directions theta_n = (n + 1/2) 2 pi / K (radians anticlockwise from x).
TSplitLineCheck CheckSplitLine(std::int32_t System, double CustomIncLowerBound,
                               double CustomIncUpperBound, double CustomReflLowerBound,
                               double CustomReflUpperBound, std::int32_t K,
                               const TDynamicMatrix& DSF);

// Appends the warning sentence and raises the reliability to at least 2 when more than
// kSplitLineShareLimit of the energy lies within one spreading width of the split line.
void DirectionalSplitLineCheck(std::int32_t System, double CustomIncLowerBound,
                               double CustomIncUpperBound, double CustomReflLowerBound,
                               double CustomReflUpperBound, std::int32_t K,
                               const TDynamicMatrix& DSF, std::int32_t& Reliability,
                               std::string& Comments);
