/*
 * Finds captions by index, testing the sign before the unsigned cast; code 16 lies past the table.
 */
#include "types/spectrum_names.h"

std::string SpectrumCaption(std::int32_t code) {
  if (code >= 0 && static_cast<std::size_t>(code) < SpectrumDisplayNames.size()) {
    return std::string(SpectrumDisplayNames[static_cast<std::size_t>(code)]);
  }
  if (code == 16) return "Custom Time Series";
  return "";
}
