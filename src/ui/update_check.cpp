/*
 * Reduces a version text to digits and points, and ranks a version as one decimal number.
 */
#include "ui/update_check.h"

#include <cmath>

#include "types/number_text.h"

std::string KeepVersionCharacters(const std::string& text) {
  std::string kept;
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == '.') kept += c;
  return kept;
}

bool IsNewerVersion(const std::string& NewestVersionStr, double runningVersion) {
  const auto value = TryStrToFloat(NewestVersionStr);
  // The value is tested before it is read; infinity never counts as newer.
  return value && std::isfinite(*value) && *value > runningVersion;
}
