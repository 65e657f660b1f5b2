// The 3D Wave Analysis project readers over arbitrary bytes: the current binary body, and the
// reader of old projects in both forms. Each either fills a state or raises its format error;
// no count from the file sizes anything before it is checked against the bytes left.
#include <cstddef>
#include <cstdint>
#include <string>

#include "analysis/directional/directional_project.h"
#include "types/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const TRebaseFileName rebase = [](const std::string&, const std::string&, std::string&) {};
  try {
    TMyFileStream s(bytes);
    TDirectionalProject p;
    ReadDirectionalProjectBody(s, MarelogVersion, "", "", rebase, 0, p);
  } catch (const EMarelogError&) {
  }
  for (std::int32_t format : {0, 1}) {
    try {
      TDirectionalProject p;
      TProjectFileState state;
      ReadOldDirectionalProject(bytes, format, "p.mgp", rebase, 0, p, state);
    } catch (const EMarelogError&) {
    }
  }
  return 0;
}
