/*
 * Looks up the unit and, for two period columns, an explanation by the caption of a wave result
 * column. Both lookups compare the whole caption exactly, so a change to a column's caption must
 * be repeated here or its unit silently becomes empty.
 */
#include "presentation/result_units.h"

std::string WaveResultColumnUnit(const std::string& Caption) {
  static const char* const kMetres[] = {
      "Hm0",     "Hm",      "Hs",      "Hmax",     "H_1/10",   "H_1/20",     "H_1/50",
      "H_1/100", "H_1/250", "H_1/500", "H_1/1000", "H_10%",    "H_5%",       "H_2%",
      "H_1%",    "H_0.1%",  "H",       "Min. Eta", "Max. Eta", "Water Depth"};
  static const char* const kSeconds[] = {"Tp",     "T-1,0", "T0,1",  "T0,2", "Tm",
                                         "T_H1/3", "T1/3",  "THmax", "T"};
  // These captions must match to the blank and the hyphen: "Dir. - L1" gets "Deg.", "Dir.-L1" gets
  // "".
  static const char* const kDegrees[] = {"Dir. - L1",      "Dir. - L2",      "Dir. - L3",
                                         "Spreading - L1", "Spreading - L2", "Spreading - L3"};
  for (const char* c : kMetres)
    if (Caption == c) return "m";
  for (const char* c : kSeconds)
    if (Caption == c) return "s";
  for (const char* c : kDegrees)
    if (Caption == c) return "Deg.";
  if (Caption == "Wave power") return "W/m";
  return {};
}

// Both captions handled here are in seconds, so the unit alone cannot tell them apart.
std::string WaveResultColumnMeaning(const std::string& Caption) {
  if (Caption == "T1/3")
    return "Ts: the mean of the longest third of the zero-down-crossing periods (not the periods "
           "of the highest waves: their mean is T_H1/3)";
  if (Caption == "T_H1/3") return "The mean period of the highest third of the waves";
  return {};
}
