// Random expression texts: compiling and evaluating either succeeds or raises one of the
// program's errors; it never crashes, hangs or allocates without bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "numeric/expression_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 20000) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  double x = 1.25;
  double y = -3.0;
  std::string s = "'abc'";
  try {
    TExpressionParser parser;
    parser.DefineVariable("x", &x);
    parser.DefineVariable("y", &y);
    parser.DefineStringVariable("s", &s);
    const int index = parser.AddExpression(text);
    parser.GetResults(index);
    parser.GetResults(index);
    parser.GetAsString(index);
    // Re-binding after compiling re-links the compiled list.
    double z = 7.0;
    parser.DefineVariable("z", &z);
    parser.GetResults(index);
  } catch (const EMarelogError&) {
  }
  return 0;
}
