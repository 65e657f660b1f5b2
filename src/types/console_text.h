#pragma once
// Messages carry their paragraph breaks as carriage returns ("\r\r"), which a message box shows
// as line breaks. On a console a carriage return sends the cursor back over the line, and in a
// log it shows as nothing, so "is 0.\r\rThe file" would read "is 0.The file": for the console
// each run of line-end characters becomes one blank.
#include <string>

inline std::string MessageOnOneLine(const std::string& message) {
  std::string out;
  out.reserve(message.size());
  bool pendingBreak = false;
  for (const char c : message) {
    if (c == '\r' || c == '\n') {
      pendingBreak = true;
      continue;
    }
    if (pendingBreak && !out.empty() && out.back() != ' ' && c != ' ') out += ' ';
    pendingBreak = false;
    out += c;
  }
  return out;
}
