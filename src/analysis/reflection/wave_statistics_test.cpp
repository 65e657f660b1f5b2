/*
 * Checks the field tables of the reflection result records against name lists written out here.
 * One test compares the order of the names, incident block before reflected block; the other
 * changes fields by table index and looks at which part of the record received the value. Both get
 * the names through Names, so they follow the table itself and not the struct declarations.
 */
#include "types/wave_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analysis/reflection/reflection_records.h"
#include "analysis/reflection/reflection_streams.h"
#include "types/record_test_values.h"

namespace {

// Stems without direction suffix. Order and spelling both count, because the vectors are compared
// element by element.
const std::vector<std::string> kSpectral = {
    "Hm0", "Tp", "T_10", "T01", "T02", "SpectrumWidth4", "SpectrumWidth2", "WavePower", "Te"};
// Shared by the irregular and the bichromatic test, so a change here has to hold for both tables.
const std::vector<std::string> kStatistics = {"Hm",
                                              "Tm",
                                              "Hs",
                                              "T_H13",
                                              "Ts",
                                              "Hmax",
                                              "THmax",
                                              "H_1_10",
                                              "H_1_20",
                                              "H_1_50",
                                              "H_1_100",
                                              "H_1_250",
                                              "H_1_500",
                                              "H_1_1000",
                                              "H_0_1procent",
                                              "H_1procent",
                                              "H_2procent",
                                              "H_5procent",
                                              "H_10procent",
                                              "GFTimeDomain",
                                              "eta_RMS",
                                              "Skewness_beta1",
                                              "Kutosis_beta2",
                                              "Atiltness_beta3",
                                              "EtaMin",
                                              "EtaMax",
                                              "NumOfWaves"};
const std::vector<std::string> kRegular = {"Htotal",         "Hbound",        "Hfree",
                                           "Skewness_beta1", "Kutosis_beta2", "Atiltness_beta3",
                                           "EtaMin",         "EtaMax"};

template <class Rec>
std::vector<std::string> Names() {
  std::vector<std::string> names;
  for (const auto& f : RecordFields<Rec>().Fields) names.push_back(f.Name);
  return names;
}

// The names that follow the entry `after` in the table: each stem with _I, then each with _R.
std::vector<std::string> Suffixed(const std::vector<std::string>& stems) {
  std::vector<std::string> out;
  // The suffix is the outer loop, which keeps each direction together: stems Hm, Tm give Hm_I,
  // Tm_I, Hm_R, Tm_R.
  for (const char* s : {"_I", "_R"})
    for (const std::string& stem : stems) out.push_back(stem + s);
  return out;
}
// Returns exactly n names or none. The expected lists are not empty, so a missing anchor or a
// table that is too short shows up as a failed comparison instead of a read past the end.
template <class Rec>
std::vector<std::string> NamesAfter(const std::string& after, std::size_t n) {
  const std::vector<std::string> names = Names<Rec>();
  const auto it = std::find(names.begin(), names.end(), after);
  // The end test must come first: for a missing name the distance is -1, which as an unsigned
  // value is huge and would pass the length test. With 5 names and the anchor at index 2, two
  // names follow, so n = 3 gives an empty result.
  if (it == names.end() || static_cast<std::size_t>(names.end() - it - 1) < n) return {};
  return {it + 1, it + 1 + static_cast<std::ptrdiff_t>(n)};
}

// Each part of a wave direction stands in the tables under the names the file layouts spell, in
// their order, the incident part before the reflected one.
TEST(ReflectionRecordParts, TablesNameEachPartsFieldsWithTheirSuffix) {
  using Irregular = TReflectionAnalysisIrregularResultsOutputRecord;
  // Nine stems in two directions: the 18 names right after the anchor have to match. Fields
  // further on are not looked at, so the table may grow behind the block.
  EXPECT_EQ(NamesAfter<Irregular>("TotalReflectionCoef", 2 * kSpectral.size()),
            Suffixed(kSpectral));
  EXPECT_EQ(NamesAfter<Irregular>("ReflectionCoefTimeDomain", 2 * kStatistics.size()),
            Suffixed(kStatistics));
  EXPECT_EQ(NamesAfter<TReflectionAnalysisBichromaticResultsOutputRecord>("WavePeriod2",
                                                                          2 * kStatistics.size()),
            Suffixed(kStatistics));
  EXPECT_EQ(
      NamesAfter<TReflectionAnalysisRegularResultsOutputRecord>("WavePeriod", 2 * kRegular.size()),
      Suffixed(kRegular));
}

// A field of one direction reaches that direction's part and nothing of the other.
TEST(ReflectionRecordParts, EachSuffixReachesItsOwnPart) {
  using Rec = TReflectionAnalysisIrregularResultsOutputRecord;
  const auto names = Names<Rec>();
  // An unknown name yields names.size(), one past the last valid index, so the names used below
  // must exist in the table.
  const auto index = [&](const std::string& n) {
    return static_cast<std::size_t>(std::find(names.begin(), names.end(), n) - names.begin());
  };
  Rec r;
  // The three changes cover both directions, both the statistics and the spectral part, and an
  // integer count beside the floating-point values.
  record_test_values::ChangeField(r, index("Hm_R"));
  record_test_values::ChangeField(r, index("Tp_I"));
  record_test_values::ChangeField(r, index("NumOfWaves_I"));
  // Each changed field is paired with its twin in the other direction, which must still hold 0; a
  // table entry bound to the wrong part would fail both checks of its pair.
  EXPECT_EQ(r.StatisticsR.Hm, 1.0);
  EXPECT_EQ(r.StatisticsI.Hm, 0.0);
  EXPECT_EQ(r.SpectralI.Tp, 1.0);
  EXPECT_EQ(r.SpectralR.Tp, 0.0);
  EXPECT_EQ(r.StatisticsI.NumOfWaves, 1);
  EXPECT_EQ(r.StatisticsR.NumOfWaves, 0);
}

}  // namespace
