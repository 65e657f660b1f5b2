// The band-pass field maps of the input records against the names their stream tables give the
// fields: every entry of a map is the field named after its option with the record's suffix.
#include "types/band_pass_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <variant>

#include "analysis/directional/directional_streams.h"
#include "analysis/reflection/reflection_streams.h"
#include "analysis/timeseries/load_streams.h"
#include "analysis/timeseries/timeseries_streams.h"
#include "types/band_pass_fields_test_support.h"

namespace {

// Every entry of M against the stream table of Rec: the options whose entry is not the field
// named after the option with Suffix.
template <class Rec, class Map>
std::string Mismatches(const Map& M, const std::string& Suffix) {
  const auto& fields = RecordFields<Rec>().Fields;
  return BandPassMismatches(M, [&](auto member, const std::string& option) {
    const auto it = std::find_if(fields.begin(), fields.end(),
                                 [&](const auto& f) { return f.Name == option + Suffix; });
    const auto* stored = it == fields.end() ? nullptr : std::get_if<decltype(member)>(&it->Member);
    return stored != nullptr && *stored == member;
  });
}

TEST(BandPassFields, EveryRecordMapNamesTheFieldsOfItsOptions) {
  const TBandPassMapCheck checks[] = {
      {"elevation", Mismatches<TTimeSeriesAnalysisResultsInputWaveElevationRecord>(
                        kElevationBandPassFields, "Elevation")},
      {"force", Mismatches<TTimeSeriesAnalysisResultsInputForceRecord>(
                    kForcesBandPassFields<TTimeSeriesAnalysisResultsInputForceRecord>, "Forces")},
      {"force and moment",
       Mismatches<TTimeSeriesAnalysisResultsInputForceMomentRecord>(
           kForcesBandPassFields<TTimeSeriesAnalysisResultsInputForceMomentRecord>, "Forces")},
      {"run-up", Mismatches<TTimeSeriesAnalysisResultsInputRunUpDownRecord>(
                     kRunUpDownBandPassFields, "RunUpDown")},
      {"directional", Mismatches<T3DWaveAnalysisResultsInputRecord>(
                          kPlainBandPassFields<T3DWaveAnalysisResultsInputRecord>, "")},
      {"reflection", Mismatches<TReflectionAnalysisResultsInputRecord>(
                         kPlainBandPassFields<TReflectionAnalysisResultsInputRecord>, "")},
  };
  for (const TBandPassMapCheck& c : checks) EXPECT_EQ(c.Wrong, "") << c.Map;
}

// Copying between two maps moves each option to the field of the same option; a value that
// changes its type goes through the conversion.
TEST(BandPassFields, CopyMovesEachOptionToItsOwnField) {
  using E = TTimeSeriesAnalysisResultsInputWaveElevationRecord;
  using R = TReflectionAnalysisResultsInputRecord;
  E from;  // the switches alternate from true, the other values count up from 11
  int k = 0;
  ForEachBandPassField(
      [&](auto member) {
        using T = std::remove_cvref_t<decltype(from.*member)>;
        ++k;
        if constexpr (std::is_same_v<T, bool>)
          from.*member = k % 2 == 1;
        else
          from.*member = static_cast<T>(6 + k);
      },
      kElevationBandPassFields);
  R to;
  CopyBandPassFields(to, kPlainBandPassFields<R>, from, kElevationBandPassFields);
  ForEachBandPassField([&](auto t, auto f) { EXPECT_EQ(to.*t, from.*f); }, kPlainBandPassFields<R>,
                       kElevationBandPassFields);

  struct TTexts {
    bool HighPassfp = false, HighPassGenerel = false, LowPassfp = false, LowPassGenerel = false;
    std::string CutOffLowBoundLimit, CutOffTopBoundLimit, CutOffLowBoundLimitFactor,
        CutOffTopBoundLimitFactor;
    int LowPassScale = 0, HighPassScale = 0, LowpassMinMax = 0, HighpassMinMax = 0;
  } texts;
  CopyBandPassFields(texts, kBandPassControlFields<TTexts>, from, kElevationBandPassFields,
                     [](double v, std::string& t) { t = std::to_string(static_cast<int>(v)); });
  EXPECT_EQ(texts.CutOffLowBoundLimit, "11");
  EXPECT_EQ(texts.CutOffTopBoundLimit, "12");
  EXPECT_EQ(texts.CutOffLowBoundLimitFactor, "13");
  EXPECT_EQ(texts.CutOffTopBoundLimitFactor, "14");
  EXPECT_EQ(texts.LowPassScale, 15);
  EXPECT_EQ(texts.HighpassMinMax, 18);
  EXPECT_TRUE(texts.HighPassfp);
  EXPECT_FALSE(texts.HighPassGenerel);
}

}  // namespace
