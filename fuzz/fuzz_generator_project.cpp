// The Generate Time Series project payload readers (binary and line form, at a version taken from
// the input) over arbitrary bytes: each either fills the state or raises its format error; no
// out-of-range access, no unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/generator_project.h"
#include "types/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const double versions[] = {2.6, 2.9, 3.6, 3.66, 3.7, 3.863, 4.0};
  const double version = versions[data[1] % 7];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  TGeneratorState state;
  try {
    if (data[0] % 2 == 0) {
      TMyFileStream s(bytes);
      ReadGeneratorPayload(s, state, version);
    } else {
      TTextFile f(bytes);
      TextReadGeneratorPayload(f, state, version);
    }
  } catch (const EMarelogError&) {
  }
  return 0;
}
