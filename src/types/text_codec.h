#pragma once
// Windows-1252 on disk, UTF-8 in memory.
#include <string>
#include <string_view>

// Every byte maps to one character; the five bytes that Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, so any byte string
// round-trips.
std::string Cp1252ToUtf8(std::string_view bytes);
// Characters outside Windows-1252 become '?'. Invalid UTF-8 bytes become '?' too.
std::string Utf8ToCp1252(std::string_view utf8);

// UTF-8 <-> UTF-16 code units (for the project stream). Invalid input becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
