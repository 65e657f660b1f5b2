#pragma once
// Text for a terminal and for the logs. A file name or a received project's text may hold
// control characters: ESC, BEL or CSI sequences that clear the terminal, retitle it or erase the
// lines that report a failure. What the console and the logs print shows every control character
// escaped: C0 and DEL as "\t", "\n", "\r" or "\x1b", C1 (U+0080 to U+009F), the line and
// paragraph separators and the direction marks, embeddings and isolates as "\u009b", and a byte
// that is no part of UTF-8 as "\xNN" (an 8-bit terminal takes the bytes 0x80 to 0x9F as C1).
// Printable UTF-8 (umlauts and every other letter) and backslashes stay as they are.
//
// Messages carry their paragraph breaks as carriage returns ("\r\r"), which a message box shows
// as line breaks. On a console a carriage return sends the cursor back over the line, and in a
// log it shows as nothing, so "is 0.\r\rThe file" would read "is 0.The file": for the console
// each run of line-end characters becomes one blank.
#include <cstddef>
#include <string>
#include <string_view>

// With Backslashes a backslash is written as two, and with Quotes too a double quote as \", so
// that a program line of the post analyses reads back unambiguously.
inline void AppendControlCharactersEscaped(std::string& out, std::string_view text,
                                           bool Backslashes = false, bool Quotes = false) {
  static constexpr const char* kHex = "0123456789abcdef";
  const auto byte = [&](unsigned char c) {
    out += "\\x";
    out += kHex[c >> 4];
    out += kHex[c & 15];
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      if (c == '\n')
        out += "\\n";
      else if (c == '\r')
        out += "\\r";
      else if (c == '\t')
        out += "\\t";
      else if (c < 0x20 || c == 0x7f)
        byte(c);
      else if (Backslashes && (c == '\\' || (Quotes && c == '"')))
        out += {'\\', static_cast<char>(c)};
      else
        out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A UTF-8 sequence: its length and smallest code point by the lead byte.
    std::size_t length = 0;
    char32_t cp = 0, least = 0;
    if (c >= 0xc2 && c <= 0xdf) {
      length = 2, cp = c & 0x1f, least = 0x80;
    } else if (c >= 0xe0 && c <= 0xef) {
      length = 3, cp = c & 0x0f, least = 0x800;
    } else if (c >= 0xf0 && c <= 0xf4) {
      length = 4, cp = c & 0x07, least = 0x10000;
    }
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      valid = (next & 0xc0) == 0x80;
      cp = (cp << 6) | (next & 0x3f);
    }
    valid = valid && cp >= least && cp <= 0x10ffff && (cp < 0xd800 || cp > 0xdfff);
    if (!valid) {
      byte(c);
      ++i;
      continue;
    }
    const bool hidden = (cp >= 0x80 && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029 ||
                        cp == 0x061c || cp == 0x200e || cp == 0x200f ||
                        (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069);
    if (hidden) {
      out += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(cp >> shift) & 15];
    } else {
      out.append(text.substr(i, length));
    }
    i += length;
  }
}

// Text with every control character escaped, line breaks included (a file name, as it is).
inline std::string ControlCharactersEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendControlCharactersEscaped(out, text);
  return out;
}

// A message on one line: each run of line-end characters one blank, every other control
// character escaped.
inline std::string MessageOnOneLine(const std::string& message) {
  std::string out;
  out.reserve(message.size());
  bool pendingBreak = false;
  std::size_t from = 0;  // start of the text not yet copied
  const auto flush = [&](std::size_t to) {
    AppendControlCharactersEscaped(out, std::string_view(message).substr(from, to - from));
  };
  for (std::size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if (c == '\r' || c == '\n') {
      flush(i);
      from = i + 1;
      pendingBreak = true;
      continue;
    }
    if (pendingBreak && !out.empty() && out.back() != ' ' && c != ' ') out += ' ';
    pendingBreak = false;
  }
  flush(message.size());
  return out;
}
