#pragma once
// The binary component stream of the board components: the encoding the original class library
// uses for form files. Each value is one value-type byte followed by its payload, little-endian:
//   0 end of a list; 1 list begin; 2, 3, 4, 19 integers of 1, 2, 4, 8 bytes; 5 an 80-bit
//   extended real; 6 a string of at most 255 bytes (one length byte); 7 an identifier (one length
//   byte); 8 False; 9 True; 12 a string with a 4-byte length; 15 a 4-byte single; 18 a UTF-16
//   string (4-byte count of characters); 20 a UTF-8 string (4-byte length); 21 an 8-byte double.
// A component is its class name and its name (short strings), its properties (each a short
// string name and a value) up to an end-of-list byte, then its children up to an end-of-list
// byte. A root stream begins with the signature "TPF0".
//
// Reading past the end or a value of a kind that is not expected raises EComponentStreamError;
// nothing is read beyond the bytes given.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "types/errors.h"

class EComponentStreamError : public EMarelogError {
 public:
  using EMarelogError::EMarelogError;
};

enum class TValueType : std::uint8_t {
  vaNull = 0,
  vaList = 1,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaExtended = 5,
  vaString = 6,
  vaIdent = 7,
  vaFalse = 8,
  vaTrue = 9,
  vaBinary = 10,
  vaSet = 11,
  vaLString = 12,
  vaNil = 13,
  vaCollection = 14,
  vaSingle = 15,
  vaCurrency = 16,
  vaDate = 17,
  vaWString = 18,
  vaInt64 = 19,
  vaUTF8String = 20,
  vaDouble = 21
};

inline constexpr std::string_view kComponentStreamSignature = "TPF0";

class TComponentStreamWriter {
 public:
  const std::string& Bytes() const { return bytes_; }

  void WriteSignature() { bytes_.append(kComponentStreamSignature); }
  void WriteValue(TValueType Value) { bytes_.push_back(static_cast<char>(Value)); }
  void WriteListBegin() { WriteValue(TValueType::vaList); }
  void WriteListEnd() { WriteValue(TValueType::vaNull); }
  // A short string (names of classes, components and properties): at most 255 bytes.
  void WriteStr(std::string_view Value);
  void WritePropName(std::string_view Name) { WriteStr(Name); }
  // The smallest integer kind that holds the value.
  void WriteInteger(std::int64_t Value);
  // An 80-bit extended real, widened exactly from the double.
  void WriteFloat(double Value);
  void WriteBoolean(bool Value) { WriteValue(Value ? TValueType::vaTrue : TValueType::vaFalse); }
  void WriteIdent(std::string_view Ident);
  // ASCII text as a short or long string, any other text as UTF-8.
  void WriteString(std::string_view Utf8);

 private:
  void Raw(const void* Data, std::size_t Size) {
    bytes_.append(static_cast<const char*>(Data), Size);
  }
  std::string bytes_;
};

class TComponentStreamReader {
 public:
  // Keeps its own copy of the bytes.
  explicit TComponentStreamReader(std::string Bytes) : bytes_(std::move(Bytes)) {}

  std::size_t Position() const { return pos_; }
  bool AtEnd() const { return pos_ >= bytes_.size(); }

  // Raises unless the next four bytes are "TPF0".
  void ReadSignature();
  TValueType ReadValue();
  TValueType NextValue() const;
  // True (and nothing read) when the next value is the end of a list.
  bool EndOfList() const { return NextValue() == TValueType::vaNull; }
  void ReadListBegin() { Expect(TValueType::vaList); }
  void ReadListEnd() { Expect(TValueType::vaNull); }
  std::string ReadStr();
  std::int64_t ReadInteger();
  // An extended, double or single real, or an integer.
  double ReadFloat();
  bool ReadBoolean();
  std::string ReadIdent();
  // Any string kind, as UTF-8 (short and long strings are taken as Windows-1252).
  std::string ReadString();

 private:
  void Expect(TValueType Value);
  [[noreturn]] void Invalid() const;
  void Raw(void* Data, std::size_t Size);
  std::string RawText(std::size_t Size);

  std::string bytes_;
  std::size_t pos_ = 0;
};
