// The wave calculator project payload readers (Wave Kinematics, Standard Spectra, Spreading
// Converter, SPM Hindcast, Surf Similarity, Shoaling, Wave Height Distribution; binary and line
// form, at a version taken from the input) and the user spectrum file reader over arbitrary bytes:
// each fills its state or raises its format error (the spectrum reader gives a table with a
// positive peak or a message), with no out-of-range access and no unbounded allocation.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/spm_hindcast.h"
#include "tools/spreading_converter.h"
#include "tools/standard_spectra_calc.h"
#include "tools/wave_kinematics_calc.h"
#include "tools/wave_transformation_calc.h"
#include "types/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const double versions[] = {2.4, 2.5, 2.6, 2.95, 3.5, 3.8, 3.85, 3.863, 4.0};
  const double version = versions[data[1] % 9];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  const int which = data[0] % 15;
  try {
    if (which == 6) {
      static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                                ("fuzz_wave_spectrum_" + std::to_string(getpid()));
      std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
      TDynamicMatrix table;
      double tp = 0;
      std::string message;
      if (LoadUserSpectrum(file.string(), table, tp, message)) {
        if (!(tp > 0) || table.empty() || !message.empty()) __builtin_trap();
      } else if (!table.empty() || message.empty()) {
        __builtin_trap();
      }
      return 0;
    }
    TMyFileStream s(bytes);
    TTextFile f(bytes);
    if (which > 6) {
      const bool text = which % 2 == 1;
      switch ((which - 7) / 2) {
        case 0: {
          TSPMHindcastState st;
          text ? TextReadSPMHindcastPayload(f, st, version)
               : ReadSPMHindcastPayload(s, st, version);
          break;
        }
        case 1: {
          TSurfSimilarityState st;
          text ? TextReadSurfSimilarityPayload(f, st, version)
               : ReadSurfSimilarityPayload(s, st, version);
          break;
        }
        case 2: {
          TShoalingState st;
          text ? TextReadShoalingPayload(f, st, version) : ReadShoalingPayload(s, st, version);
          break;
        }
        default: {
          TDistributionState st;
          text ? TextReadDistributionPayload(f, st, version)
               : ReadDistributionPayload(s, st, version);
          break;
        }
      }
      return 0;
    }
    const bool text = which % 2 == 1;
    switch (which / 2) {
      case 0: {
        TWaveKinematicsState st;
        text ? TextReadWaveKinematicsPayload(f, st, version)
             : ReadWaveKinematicsPayload(s, st, version);
        break;
      }
      case 1: {
        TStandardSpectraState st;
        text ? TextReadStandardSpectraPayload(f, st, version)
             : ReadStandardSpectraPayload(s, st, version);
        break;
      }
      default: {
        TSpreadingConverterState st;
        text ? TextReadSpreadingConverterPayload(f, st, version)
             : ReadSpreadingConverterPayload(s, st, version);
        break;
      }
    }
  } catch (const EMarelogError&) {
  }
  return 0;
}
