// Project streams of the 3D wave analysis records.
#include "analysis/directional/directional_streams.h"

#include <gtest/gtest.h>

#include <string>

#include "types/record_stream_tests.h"

namespace {

using namespace record_stream_tests;

using DirectionalRecords =
    ::testing::Types<T3DWaveAnalysisResultsInputRecord, T3DWaveAnalysisResultsOutputRecord>;
INSTANTIATE_TYPED_TEST_SUITE_P(Directional, RecordStreamTest, DirectionalRecords);

}  // namespace
