#pragma once
// SHA-256 of a byte string, as lowercase hex: the fingerprint of a file's content where a
// remembered answer must not carry over to different content.
#include <string>
#include <string_view>

std::string Sha256Hex(std::string_view Bytes);
