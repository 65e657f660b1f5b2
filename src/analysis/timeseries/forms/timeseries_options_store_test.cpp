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

// The stored names, with Suffix, whose entry of Map is not the field stored under that name.
std::string Mismatches(const TBandPassFields<TTimeSeriesOptions>& Map, const std::string& Group,
                       const std::string& Suffix) {
  std::string wrong;
  std::size_t k = 0;
  ForEachBandPassField(
      [&](auto member) {
        const std::string name = StoredName(kBandPassOptionNames[k++]) + Suffix;
        bool found = false;
        for (const TStoredOption& o : StoredTimeSeriesOptions()) {
          if (o.Group != Group || o.Name != name) continue;
          using T = std::remove_cvref_t<decltype(TTimeSeriesOptions().*member)>;
          if constexpr (std::is_same_v<T, bool>)
            found = o.BoolField == member;
          else if constexpr (std::is_same_v<T, double>)
            found = o.DoubleField == member;
          else
            found = o.IntField == member;
        }
        if (!found) wrong += name + " ";
      },
      Map);
  return wrong;
}

TEST(TimeSeriesOptionsStore, EveryBandPassMapNamesTheStoredFieldsOfItsGroup) {
  struct TCase {
    const char* Group;
    std::string Wrong;
  };
  const TCase cases[] = {
      {"elevation",
       Mismatches(kElevationDefaultBandPassFields, "TimeSeries/Elevation", "Elevation")},
      {"forces", Mismatches(kForcesDefaultBandPassFields, "TimeSeries/Forces", "Forces")},
      {"run-up", Mismatches(kRunUpDownDefaultBandPassFields, "TimeSeries/RunUpDown", "RunUpDown")},
  };
  for (const TCase& c : cases) EXPECT_EQ(c.Wrong, "") << c.Group;
}

}  // namespace
