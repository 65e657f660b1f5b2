// The band-pass maps of the time series options against the stored options: every entry of a
// group's map is the field stored under its option's name with the group's suffix.
#include "analysis/timeseries/forms/timeseries_options_store.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "types/band_pass_fields_test_support.h"

namespace {

// The name an option is stored under, without the group's suffix: the min/max choices are
// stored as "...PassFiltMinMax".
std::string StoredName(std::string Name) {
  const std::string minMax = "MinMax";
  if (Name.ends_with("Pass" + minMax)) Name.insert(Name.size() - minMax.size(), "Filt");
  return Name;
}

// The options whose entry of Map is not the field stored in Group under the option's stored
// name with Suffix.
std::string Mismatches(const TBandPassFields<TTimeSeriesOptions>& Map, const std::string& Group,
                       const std::string& Suffix) {
  return BandPassMismatches(Map, [&](auto member, const std::string& option) {
    using T = std::remove_cvref_t<decltype(TTimeSeriesOptions().*member)>;
    for (const TStoredOption& o : StoredTimeSeriesOptions()) {
      if (o.Group != Group || o.Name != StoredName(option) + Suffix) continue;
      if constexpr (std::is_same_v<T, bool>)
        return o.BoolField == member;
      else if constexpr (std::is_same_v<T, double>)
        return o.DoubleField == member;
      else
        return o.IntField == member;
    }
    return false;
  });
}

TEST(TimeSeriesOptionsStore, EveryBandPassMapNamesTheStoredFieldsOfItsGroup) {
  const TBandPassMapCheck checks[] = {
      {"elevation",
       Mismatches(kElevationDefaultBandPassFields, "TimeSeries/Elevation", "Elevation")},
      {"forces", Mismatches(kForcesDefaultBandPassFields, "TimeSeries/Forces", "Forces")},
      {"run-up", Mismatches(kRunUpDownDefaultBandPassFields, "TimeSeries/RunUpDown", "RunUpDown")},
  };
  for (const TBandPassMapCheck& c : checks) EXPECT_EQ(c.Wrong, "") << c.Map;
}

}  // namespace
