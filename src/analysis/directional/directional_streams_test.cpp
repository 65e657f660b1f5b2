// Project streams of the 3D wave analysis records.
#include "analysis/directional/directional_streams.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "types/record_stream_tests.h"

// The gauge set-up, the one field of the settings in an encoding of this component: two gauges
// whose channel numbers follow the field's index; a change adds a gauge.
template <>
struct record_test_values::TComponentTestValues<T3DWaveAnalysisResultsInputRecord> {
  static void Fill(T3DWaveAnalysisResultsInputRecord& r, const std::string&, int k) {
    r.WaveGaugeSetup.assign(2, WaveGaugeRecord{});
    for (std::size_t i = 0; i < r.WaveGaugeSetup.size(); ++i) {
      WaveGaugeRecord& g = r.WaveGaugeSetup[i];
      g.ChannelNo = k + static_cast<int>(i);
      g.GaugeType = 1;
      g.XCoord = 3.25;
      g.YCoord = 4.5;
      g.ZCoord = -0.5;
      g.CalibFunction = "2*X";
    }
  }
  static void Change(T3DWaveAnalysisResultsInputRecord& r, const std::string&) {
    r.WaveGaugeSetup.push_back(WaveGaugeRecord{});
  }
};

namespace {

using namespace record_stream_tests;

using DirectionalRecords =
    ::testing::Types<T3DWaveAnalysisResultsInputRecord, T3DWaveAnalysisResultsOutputRecord>;
INSTANTIATE_TYPED_TEST_SUITE_P(Directional, RecordStreamTest, DirectionalRecords);

}  // namespace
