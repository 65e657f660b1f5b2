// Random bytes through the project stream readers: every input must end in a value or in
// EFileFormatError, never in a crash, a hang or a huge allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "acquisition/acquisition_record_streams.h"
#include "analysis/directional/wave_gauge_record.h"
#include "tools/curve_fit_streams.h"
#include "types/errors.h"
#include "types/project_stream.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"

namespace {

// Runs up to sixteen readers one after another over a single stream, each starting where the one
// before stopped, until no bytes are left. A format error is not caught here: it ends the whole
// walk and reaches the caller's handler.
void ReadEverything(TMyFileStream& s, double version, std::uint8_t order) {
  // The first byte picks the order of the readers so that each meets arbitrary bytes.
  for (int step = 0; step < 16 && s.BytesLeft() > 0; ++step) {
    // The sum is computed as int, so it does not wrap at 255, and sixteen steps visit sixteen
    // different cases. With order 250 the walk starts at case 10, runs to 15, then goes on from 0
    // to 9.
    switch ((order + step) % 16) {
      case 0: {
        TDynamicVector v;
        s.ReadArrayOfExtended(v, version);
        break;
      }
      case 1: {
        TDynamicMatrix v;
        s.ReadArrayOfArrayOfExtended(v, version);
        break;
      }
      case 2: {
        TDynamic3DMatrix v;
        s.ReadArrayOfArrayOfArrayOfExtended(v, version);
        break;
      }
      case 3: {
        TDynamicVectorString v;
        s.ReadArrayOfString(v, version);
        break;
      }
      case 4: {
        TDynamicMatrixString v;
        s.ReadArrayOfArrayOfString(v, version);
        break;
      }
      case 5: {
        TDynamicMatrixAnsiString v;
        s.ReadArrayOfArrayOfAnsiString(v);
        break;
      }
      case 6: {
        TDynamic3DMatrixSingle v;
        s.ReadArrayOfArrayOfArrayOfSingle(v);
        break;
      }
      case 7: {
        TDynamicMatrixInteger v;
        s.ReadArrayOfArrayOfInteger(v);
        break;
      }
      case 8: {
        TDynamicVectorInt64 v;
        s.ReadArrayOfInt64(v);
        break;
      }
      case 9: {
        TDynamicVectorBoolean v;
        s.ReadArrayOfBoolean(v);
        break;
      }
      case 10: {
        TDynamicVectorByte v;
        s.ReadArrayOfByte(v);
        break;
      }
      case 11: {
        std::string v;
        s.ReadString(v, version);
        break;
      }
      case 12: {
        std::string v;
        s.ReadAnsiString(v);
        break;
      }
      case 13: {
        double v;
        s.ReadExtended(v, version);
        break;
      }
      case 14: {
        std::int32_t n = s.ReadCount32(4);
        // The skip counts from the position after the count itself, since ReadCount32 has already
        // moved the stream.
        s.SetPosition(s.Position() + n);
        break;
      }
      case 15: {
        // The shared records, chosen by the next byte.
        std::uint8_t which = 0;
        // This byte is taken from the stream, so the record starts just after it. A value of 17
        // gives 17 % 6 = 5, which lands in the default branch.
        s.ReadByte(which);
        switch (which % 6) {
          case 0: {
            TDynamicVectorDataFileTestParameters v;
            ReadFilesTestParameters(s, v, version);
            break;
          }
          case 1: {
            ChannelArray v;
            ReadOldChannelArray(s, v, version);
            break;
          }
          case 2: {
            UserdefinedModelRecord v;
            ReadUserDefinedModel(s, v);
            break;
          }
          case 3: {
            DataAcqBatchArray v;
            ReadDataAcqBatchArray(s, v, version);
            break;
          }
          case 4: {
            WaveGaugeArray v;
            ReadWaveGaugeArray(s, v, version);
            break;
          }
          default: {
            TSpecParameters2DArray v;
            ReadChannelSpecParOverride(s, v, version);
            break;
          }
        }
        break;
      }
      default:
        break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The emptiness check must come first, as this byte is read unconditionally. Its low bit also
  // decides how the text pass gets its version.
  const std::uint8_t order = data[0];
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  (void)DetectProjectFormatAndTypeOfBytes(bytes);
  // The try block sits inside the loop, so a format error under the first version does not skip
  // 3.7. Each pass builds a new stream and so starts at the first byte again.
  for (double version : {MarelogVersion, 3.7}) {
    try {
      TMyFileStream s(bytes);
      ReadEverything(s, version, order);
    } catch (const EFileFormatError&) {
    }
  }
  try {
    // Here the version comes from the input's own header, and the readers start after it. A
    // rejected header skips them.
    TMyFileStream s(bytes);
    const TProjectHeader h = ReadProjectHeader(s);
    ReadEverything(s, h.Version, order);
  } catch (const EFileFormatError&) {
  }
  // The text form over the same bytes.
  try {
    TTextFile f(bytes);
    // An odd order, such as 7, consumes a header and uses its version; an even one, such as 6,
    // leaves the text at its start and assumes 3.5. The readers below share this file, and the
    // first format error ends the sequence.
    const double version = (order & 1) != 0 ? TextReadProjectHeader(f).Version : 3.5;
    ChannelArray channels;
    TextReadChannelArray(f, channels, version);
    UserdefinedModelRecord model;
    TextReadUserDefinedModel(f, model);
    DataAcqBatchArray batch;
    TextReadDataAcqBatchArray(f, batch);
    TDynamic3DMatrix cube;
    TextReadArrayOfArrayOfArrayOfExtended(f, cube);
    TDynamicMatrixString strings;
    TextReadArrayOfArrayOfString(f, strings);
  } catch (const EFileFormatError&) {
  }
  return 0;
}
