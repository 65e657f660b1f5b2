// The three readers of Reflection projects over arbitrary bytes: each either fills a project or
// raises its format error; no out-of-range access, no unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/reflection/reflection_project.h"
#include "analysis/reflection/reflection_project_old.h"
#include "types/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int reader = data[0] % 4;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  TReflectionProject P;
  try {
    switch (reader) {
      case 0: {
        TMyFileStream s(bytes);
        ReadReflectionSection(s, P, MarelogVersion, "", {});
        break;
      }
      case 1:
        ReadReflectionProject320AndBelow(bytes, 0, P, "p.MGP", {});
        break;
      case 2:
        ReadReflectionProject320AndBelow(bytes, 1, P, "p.MGP", {});
        break;
      default:
        ReadReflectionProject255AndBelow(bytes, P, "p.MGP");
        break;
    }
  } catch (const EMarelogError&) {
  }
  return 0;
}
