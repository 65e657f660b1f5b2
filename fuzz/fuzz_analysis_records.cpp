// Random bytes through the readers of the analysis, processing and cylinder records, in the
// layouts of the current and of older versions: every input must end in records or in
// EFileFormatError, never in a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/directional/directional_streams.h"
#include "analysis/reflection/reflection_streams.h"
#include "analysis/timeseries/load_streams.h"
#include "analysis/timeseries/timeseries_streams.h"
#include "processing/processing_streams.h"
#include "tools/cylinder_streams.h"
#include "types/errors.h"

namespace {

// Versions at and around the layout changes of these records.
constexpr double kVersions[] = {MarelogVersion, 3.855, 3.845, 3.826, 3.825, 3.8, 3.799,
                                3.703,          3.7,   3.69,  3.65,  3.6,   3.5, 3.4};

// Array is deduced from the reader's second parameter, so each case in ReadOne passes just the
// reader's name. The array starts empty and is thrown away on return: the stream position is all
// that carries over to the next reader. A format error passes straight through to the entry point.
template <class Array>
void ReadArray(TMyFileStream& s, double version, void (*reader)(TMyFileStream&, Array&, double)) {
  Array a;
  reader(s, a, version);
}

// Maps any non-negative number to one of 22 readers: cases 0 to 20 are spelled out and remainder
// 21 falls to default. A new case therefore needs the modulus raised with it, or it is never
// reached.
void ReadOne(TMyFileStream& s, double version, int which) {
  switch (which % 22) {
    case 0:
      return ReadArray(s, version, ReadTTimeSeriesAnalysisResultsInputWaveElevationArray);
    case 1:
      return ReadArray(s, version, ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArray);
    case 2:
      return ReadArray(s, version, ReadTTimeSeriesAnalysisRegularResultsOutputWaveElevationArray);
    case 3:
      return ReadArray(s, version,
                       ReadTTimeSeriesAnalysisBichromaticResultsOutputWaveElevationArray);
    case 4:
      return ReadArray(s, version, ReadTTimeSeriesAnalysisResultsInputForceArray);
    case 5:
      return ReadArray(s, version, ReadTTimeSeriesAnalysisResultsOutputForceArray);
    case 6:
      return ReadArray(s, version, ReadTTimeSeriesAnalysisResultsInputForceMomentArray);
    case 7:
      return ReadArray(s, version, ReadTTimeSeriesAnalysisResultsOutputForceMomentArray);
    case 8:
      return ReadArray(s, version, ReadTTimeSeriesAnalysisResultsInputRunUpDownArray);
    case 9:
      return ReadArray(s, version, ReadTTimeSeriesAnalysisResultsOutputRunUpDownArray);
    case 10:
      return ReadArray(s, version, ReadTReflectionAnalysisResultsInputArray);
    case 11:
      return ReadArray(s, version, ReadTReflectionAnalysisIrregularResultsOutputArray);
    case 12:
      return ReadArray(s, version, ReadTReflectionAnalysisRegularResultsOutputArray);
    case 13:
      return ReadArray(s, version, ReadTReflectionAnalysisBichromaticResultsOutputArray);
    case 14:
      return ReadArray(s, version, ReadT3DWaveAnalysisResultsInputArray);
    case 15:
      return ReadArray(s, version, ReadT3DWaveAnalysisResultsOutputArray);
    case 16:
      return ReadArray(s, version, ReadTModifySignalResultsInputArray);
    case 17:
      return ReadArray(s, version, ReadTFilteringResultsInputArray);
    case 18:
      return ReadArray(s, version, ReadTPressureToElevationResultsInputArray);
    // The two cylinder cases read a single record instead of an array, so they declare it here and
    // call the reader directly.
    case 19: {
      TCylinderInputRecord r;
      return ReadTCylinderInputRecord(s, r, version);
    }
    case 20: {
      TCylinderResultsOutputRecord r;
      return ReadTCylinderOutputRecord(s, r, version);
    }
    default: {
      TTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh a;
      return ReadTTimeSeriesAnalysisIrregularResultsOutputWaveElevationArrayCh(s, a, version);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two bytes select the reader and the version. An input of just those two gives an empty
  // payload.
  if (size < 2) return 0;
  // The first reader; later steps count up from it and wrap in ReadOne. With data[0] = 20 the
  // steps run cases 20, 21, 0 and 1.
  const int which = data[0];
  // The modulus follows the table's length, so versions can be added freely. With 14 entries,
  // data[1] = 16 gives index 2, version 3.845.
  const double version = kVersions[data[1] % (sizeof kVersions / sizeof kVersions[0])];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  // One try spans the whole run, so the first format error ends it: after a failed read the
  // position means nothing to the next reader. Other exceptions are not caught and stop the fuzzer
  // as a finding.
  try {
    TMyFileStream s(bytes);
    // A few readers in a row, so that each meets what its predecessor left.
    for (int step = 0; step < 4 && s.BytesLeft() > 0; ++step) ReadOne(s, version, which + step);
  } catch (const EFileFormatError&) {
  }
  return 0;
}
