// The Cylinder project payload readers (binary with its result records, and the line form, at a
// version taken from the input) over arbitrary bytes: each either fills the state or raises its
// format error; no out-of-range access, no unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/cylinder_project.h"
#include "types/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const double versions[] = {3.6, 3.8, 3.81, 3.863, 4.0};
  const double version = versions[data[1] % 5];
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
  TCylinderState state;
  TCylinderInputRecord input;
  TCylinderResultsOutputRecord output;
  try {
    if (data[0] % 2 == 0) {
      TMyFileStream s(bytes);
      ReadCylinderPayload(s, state, version);
      if (state.ResultsShown) ReadCylinderResults(s, state.Options, input, output, version);
    } else {
      TTextFile f(bytes);
      TextReadCylinderPayload(f, state, version);
    }
  } catch (const EMarelogError&) {
  }
  return 0;
}
