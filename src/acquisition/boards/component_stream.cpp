/*
 * Turns typed values into bytes and back, one value at a time. The writer appends a type byte and
 * its payload to one growing string, while names written by WriteStr carry only their length. The
 * reader walks its copy with the cursor pos_: it peeks at the type through NextValue, steps over
 * it and fetches the payload through Raw or RawText, which check the bytes left before copying.
 * Values must be read in the order they were written, since nothing else marks where one begins. A
 * read that raises may already have passed the type byte.
 */
#include "acquisition/boards/component_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "types/extended80.h"
#include "types/text_codec.h"

namespace {

// Shifts bytes out of an unsigned copy, lowest first, so the result depends neither on the host's
// byte order nor on the sign: 1024 gives 00 04.
template <typename T>
void PutLittleEndian(std::string& out, T value) {
  using U = std::make_unsigned_t<T>;
  U u = static_cast<U>(value);
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    out.push_back(static_cast<char>(u & 0xFFu));
    // Narrow types are promoted to int for the shift, hence the cast back to U.
    u = static_cast<U>(u >> 8);
  }
}

bool IsAscii(std::string_view s) {
  // Where char is signed, bytes from 0x80 up are negative and would pass the comparison without
  // the cast.
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 128; });
}

}  // namespace

// ---------------------------------------------------------------- writing

void TComponentStreamWriter::WriteStr(std::string_view Value) {
  // One byte holds the length. A size of 256 would be stored as 0 and the reader would take the
  // text for the next values.
  if (Value.size() > 255)
    throw EComponentStreamError("A name of more than 255 characters cannot be streamed");
  bytes_.push_back(static_cast<char>(Value.size()));
  bytes_.append(Value);
}

void TComponentStreamWriter::WriteInteger(std::int64_t Value) {
  // The ranges are tried from the narrowest up and are signed: 127 takes one byte, 128 two and
  // 32768 four.
  if (Value >= -128 && Value <= 127) {
    WriteValue(TValueType::vaInt8);
    PutLittleEndian(bytes_, static_cast<std::int8_t>(Value));
  } else if (Value >= -32768 && Value <= 32767) {
    WriteValue(TValueType::vaInt16);
    PutLittleEndian(bytes_, static_cast<std::int16_t>(Value));
  } else if (Value >= std::numeric_limits<std::int32_t>::min() &&
             Value <= std::numeric_limits<std::int32_t>::max()) {
    WriteValue(TValueType::vaInt32);
    PutLittleEndian(bytes_, static_cast<std::int32_t>(Value));
  } else {
    WriteValue(TValueType::vaInt64);
    PutLittleEndian(bytes_, Value);
  }
}

void TComponentStreamWriter::WriteFloat(double Value) {
  WriteValue(TValueType::vaExtended);
  const TExtended80 e = DoubleToExtended80(Value);
  Raw(e.Bytes.data(), e.Bytes.size());
}

void TComponentStreamWriter::WriteIdent(std::string_view Ident) {
  WriteValue(TValueType::vaIdent);
  WriteStr(Ident);
}

void TComponentStreamWriter::WriteString(std::string_view Utf8) {
  // Tested before the length, because ReadString decodes the short and long kinds as Windows-1252
  // and would garble UTF-8 bytes stored in them. ASCII reads the same either way.
  if (!IsAscii(Utf8)) {
    WriteValue(TValueType::vaUTF8String);
    // Counts bytes, not characters: the two bytes C3 A6 form one letter and give length 2.
    PutLittleEndian(bytes_, static_cast<std::int32_t>(Utf8.size()));
    bytes_.append(Utf8);
  } else if (Utf8.size() <= 255) {
    WriteValue(TValueType::vaString);
    WriteStr(Utf8);
  } else {
    WriteValue(TValueType::vaLString);
    PutLittleEndian(bytes_, static_cast<std::int32_t>(Utf8.size()));
    bytes_.append(Utf8);
  }
}

// ---------------------------------------------------------------- reading

void TComponentStreamReader::Invalid() const {
  throw EComponentStreamError("Invalid property value at byte " + std::to_string(pos_) +
                              " of the component stream");
}

void TComponentStreamReader::Raw(void* Data, std::size_t Size) {
  // Compares with the bytes left instead of adding Size to pos_, so a huge Size cannot wrap
  // around. The cursor stays put on failure.
  if (Size > bytes_.size() - std::min(pos_, bytes_.size()))
    throw EComponentStreamError("The component stream ends before its last value");
  std::memcpy(Data, bytes_.data() + pos_, Size);
  pos_ += Size;
}

std::string TComponentStreamReader::RawText(std::size_t Size) {
  // Needed before substr, which would quietly return a shorter text. A false length is also
  // refused before memory is taken for it.
  if (Size > bytes_.size() - std::min(pos_, bytes_.size()))
    throw EComponentStreamError("The component stream ends before its last value");
  std::string s(bytes_.substr(pos_, Size));
  pos_ += Size;
  return s;
}

void TComponentStreamReader::ReadSignature() {
  if (RawText(kComponentStreamSignature.size()) != kComponentStreamSignature)
    throw EComponentStreamError("The bytes are no component stream (no \"TPF0\" signature)");
}

TValueType TComponentStreamReader::NextValue() const {
  if (pos_ >= bytes_.size())
    throw EComponentStreamError("The component stream ends before its last value");
  const auto v = static_cast<std::uint8_t>(bytes_[pos_]);
  // Relies on the enumeration running from 0 to vaDouble without gaps; a kind added after it needs
  // a new bound here.
  if (v > static_cast<std::uint8_t>(TValueType::vaDouble))
    throw EComponentStreamError("Unknown value type " + std::to_string(v) + " at byte " +
                                std::to_string(pos_) + " of the component stream");
  return static_cast<TValueType>(v);
}

TValueType TComponentStreamReader::ReadValue() {
  const TValueType v = NextValue();
  ++pos_;
  return v;
}

void TComponentStreamReader::Expect(TValueType Value) {
  // Raises before moving, so the position in the message is that of the unexpected type byte.
  if (NextValue() != Value) Invalid();
  ++pos_;
}

std::string TComponentStreamReader::ReadStr() {
  std::uint8_t n = 0;
  Raw(&n, 1);
  return RawText(n);
}

std::int64_t TComponentStreamReader::ReadInteger() {
  switch (NextValue()) {
    case TValueType::vaInt8: {
      ++pos_;
      std::int8_t v = 0;
      Raw(&v, 1);
      return v;
    }
    case TValueType::vaInt16: {
      ++pos_;
      std::uint8_t b[2];
      Raw(b, 2);
      // The cast restores the sign: FF FF combines to 65535 and becomes -1.
      return static_cast<std::int16_t>(b[0] | (b[1] << 8));
    }
    case TValueType::vaInt32: {
      ++pos_;
      std::uint8_t b[4];
      Raw(b, 4);
      std::uint32_t u = 0;
      // Starts at the most significant byte: 90 EE FE FF builds 0xFFFEEE90, which the cast turns
      // into -70000.
      for (int i = 3; i >= 0; --i) u = (u << 8) | b[i];
      return static_cast<std::int32_t>(u);
    }
    case TValueType::vaInt64: {
      ++pos_;
      std::uint8_t b[8];
      Raw(b, 8);
      std::uint64_t u = 0;
      for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
      return static_cast<std::int64_t>(u);
    }
    default:
      Invalid();
  }
}

double TComponentStreamReader::ReadFloat() {
  switch (NextValue()) {
    case TValueType::vaExtended: {
      ++pos_;
      TExtended80 e;
      Raw(e.Bytes.data(), e.Bytes.size());
      return Extended80ToDouble(e);
    }
    case TValueType::vaDouble: {
      ++pos_;
      std::uint8_t b[8];
      Raw(b, 8);
      std::uint64_t u = 0;
      for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
      double d = 0;
      // Copies the bit pattern; a cast would convert the integer's numeric value instead.
      std::memcpy(&d, &u, sizeof d);
      return d;
    }
    case TValueType::vaSingle: {
      ++pos_;
      std::uint8_t b[4];
      Raw(b, 4);
      std::uint32_t u = 0;
      for (int i = 3; i >= 0; --i) u = (u << 8) | b[i];
      float f = 0;
      std::memcpy(&f, &u, sizeof f);
      return f;
    }
    case TValueType::vaInt8:
    case TValueType::vaInt16:
    case TValueType::vaInt32:
    case TValueType::vaInt64:
      // The type byte has not been consumed yet, so ReadInteger can dispatch on it again. Integers
      // beyond 2^53 may be rounded.
      return static_cast<double>(ReadInteger());
    default:
      Invalid();
  }
}

bool TComponentStreamReader::ReadBoolean() {
  const TValueType v = NextValue();
  // The type byte is itself the value, with no payload; an integer 1 is not taken for True.
  if (v != TValueType::vaTrue && v != TValueType::vaFalse) Invalid();
  ++pos_;
  return v == TValueType::vaTrue;
}

std::string TComponentStreamReader::ReadIdent() {
  switch (NextValue()) {
    case TValueType::vaIdent:
      ++pos_;
      return ReadStr();
    // False, True and nil have type bytes of their own without text, so their names are supplied
    // here.
    case TValueType::vaFalse:
      ++pos_;
      return "False";
    case TValueType::vaTrue:
      ++pos_;
      return "True";
    case TValueType::vaNil:
      ++pos_;
      return "nil";
    default:
      Invalid();
  }
}

std::string TComponentStreamReader::ReadString() {
  const auto length32 = [this] {
    std::uint8_t b[4];
    Raw(b, 4);
    std::uint32_t u = 0;
    for (int i = 3; i >= 0; --i) u = (u << 8) | b[i];
    // The length is taken as unsigned: a negative one becomes a huge size that the length checks
    // refuse.
    return static_cast<std::size_t>(u);
  };
  switch (NextValue()) {
    case TValueType::vaString:
      ++pos_;
      return Cp1252ToUtf8(ReadStr());
    case TValueType::vaLString: {
      ++pos_;
      return Cp1252ToUtf8(RawText(length32()));
    }
    case TValueType::vaUTF8String: {
      ++pos_;
      return RawText(length32());
    }
    case TValueType::vaWString: {
      ++pos_;
      const std::size_t n = length32();
      // n counts 16-bit units, so it is held against half the bytes left. Dividing avoids an
      // overflow of n * 2, and the check comes before the string of n units is allocated.
      if (n > (bytes_.size() - std::min(pos_, bytes_.size())) / 2)
        throw EComponentStreamError("The component stream ends before its last value");
      std::u16string s(n, u'\0');
      for (std::size_t i = 0; i < n; ++i) {
        std::uint8_t b[2];
        Raw(b, 2);
        s[i] = static_cast<char16_t>(b[0] | (b[1] << 8));
      }
      return Utf16ToUtf8(s);
    }
    default:
      Invalid();
  }
}
