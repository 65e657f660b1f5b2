#pragma once
// Test support of the record readers: values written as a file of an older version holds them.
#include <cstdint>
#include <string>

#include "types/extended80.h"
#include "types/project_stream.h"

namespace record_stream_tests {

// Writes values as a file of the given version holds them: 10-byte reals and 8-bit strings
// below 3.8. Built from the primitive writers only, so the record readers are checked against
// the file layout, not against their own writers.
struct TOldFile {
  double version;
  TMyFileStream s;
  explicit TOldFile(double v) : version(v) {}
  void Int(std::int32_t x) { s.WriteInteger(x); }
  void Real(double x) {
    if (version >= 3.8) {
      s.WriteExtended(x);
    } else {
      s.WriteExtended80(DoubleToExtended80(x));
    }
  }
  void Str(const std::string& x) {
    if (version >= 3.8) {
      s.WriteString(x);
    } else {
      s.WriteAnsiString(x);
    }
  }
  TMyFileStream& Reread() {
    s.SetPosition(0);
    return s;
  }
};

}  // namespace record_stream_tests
