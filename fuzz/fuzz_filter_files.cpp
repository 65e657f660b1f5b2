// Feeds arbitrary bytes to the two filter-file parsers: they must either load a filter or raise
// the file-format error, never crash or leave a half-loaded filter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "numeric/filter_files.h"
#include "types/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  int loaded = 0, length = 0;
  TDynamicVector kernel;
  try {
    ParseFIRFilterText(text, "fuzz.filt1", loaded, length, kernel);
    if (loaded != flFIRCoefficients || length < 3 ||
        kernel.size() != static_cast<std::size_t>(length))
      std::abort();
  } catch (const EFileFormatError&) {
    if (loaded != flNothing || !kernel.empty()) std::abort();
  }
  TDynamicMatrix table;
  try {
    ParseFrequencyResponseText(text, "fuzz.filt2", loaded, table);
    if (loaded != flFrequencyResponse) std::abort();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i].size() != 3 || (i > 0 && table[i - 1][0] > table[i][0])) std::abort();
    }
  } catch (const EFileFormatError&) {
    if (loaded != flNothing || !table.empty()) std::abort();
  }
  return 0;
}
