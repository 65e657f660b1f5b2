// The user-model file reader and the Curve Fitting project payload readers (binary and line form)
// over arbitrary bytes: each either gives a model / state or raises its format error; no
// out-of-range access, no unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/curve_fit.h"
#include "types/errors.h"
#include "types/project_stream.h"
#include "types/text_project.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    switch (data[0] % 3) {
      case 0:
        UserModelFromBytes(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        break;
      case 1: {
        TMyFileStream s(bytes);
        TCurveFitProject p;
        ReadCurveFitPayload(s, 3.863, 1, p);
        break;
      }
      default: {
        TTextFile f(bytes);
        TCurveFitProject p;
        ReadCurveFitPayloadText(f, 2, p);
        break;
      }
    }
  } catch (const EMarelogError&) {
  }
  return 0;
}
