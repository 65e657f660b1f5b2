#pragma once
// Damages a well-formed file by the fuzzer's input, so that the readers are driven deep past their
// headers: from input byte First on, each pair (a, b) xors b into the file's byte at
// (a * 31 + k) mod size (k the pair's offset); with the top bit of data[0] set, the file is then
// cut to (data[0] << 8 | data[1]) mod (size + 1) bytes. Needs size >= 2 and a non-empty file.
#include <cstddef>
#include <cstdint>
#include <string>

inline void DamageBytes(std::string& bytes, const std::uint8_t* data, std::size_t size,
                        std::size_t First = 2) {
  for (std::size_t k = First; k + 1 < size; k += 2) {
    const std::size_t at = (static_cast<std::size_t>(data[k]) * 31 + k) % bytes.size();
    bytes[at] = static_cast<char>(bytes[at] ^ data[k + 1]);
  }
  if (data[0] & 0x80)
    bytes.resize((static_cast<std::size_t>(data[0]) << 8 | data[1]) % (bytes.size() + 1));
}
