/*
 * Moves single field values between memory and a project stream and compares them, as the leaf
 * level under the templates that walk a record's field table. Those templates visit a field's
 * member, and its C++ type picks the overload here; the encoding passed along changes the result
 * only for doubles. No name or tag is written with a value, so each read or skip must consume
 * exactly the bytes that the file's version used, in table order, or every later field shifts. The
 * size functions serve the array templates, which check a count before they allocate or write
 * records.
 */
#include "types/record_fields.h"

#include <cmath>
#include <stdexcept>

#include "types/errors.h"
#include "types/shared_record_streams.h"

namespace record_fields {

namespace {

// A record array whose records take no byte in the file (a record that the file's version does
// not hold) cannot be bounded by the bytes left; no file list is longer than this.
constexpr std::int64_t kMaxRecordsWithoutBytes = 100000;

}  // namespace

// The writers take no version because new files are written in the running version's layout only;
// older layouts exist just on the reading side.
void WriteValue(TMyFileStream& s, TFieldEncoding, const bool& v) { s.WriteBoolean(v); }
void WriteValue(TMyFileStream& s, TFieldEncoding, const std::int32_t& v) { s.WriteInteger(v); }
void WriteValue(TMyFileStream& s, TFieldEncoding, const std::int64_t& v) { s.WriteInt64(v); }
void WriteValue(TMyFileStream& s, TFieldEncoding e, const double& v) {
  // The type double stands for two stored forms, so the encoding set by MakeTimeField or MakeField
  // has to decide here.
  if (e == TFieldEncoding::DateTime) {
    s.WriteTDateTime(v);
  } else {
    s.WriteExtended(v);
  }
}
void WriteValue(TMyFileStream& s, TFieldEncoding, const std::string& v) { s.WriteString(v); }
void WriteValue(TMyFileStream& s, TFieldEncoding, const TDynamicVector& v) {
  s.WriteArrayOfExtended(v);
}
void WriteValue(TMyFileStream& s, TFieldEncoding, const TDynamicVectorSingle& v) {
  s.WriteArrayOfSingle(v);
}
void WriteValue(TMyFileStream& s, TFieldEncoding, const TDynamicVectorInteger& v) {
  s.WriteArrayOfInteger(v);
}
void WriteValue(TMyFileStream& s, TFieldEncoding, const TDynamicVectorString& v) {
  s.WriteArrayOfString(v);
}
void WriteValue(TMyFileStream& s, TFieldEncoding, const TDynamicMatrix& v) {
  s.WriteArrayOfArrayOfExtended(v);
}
void WriteValue(TMyFileStream& s, TFieldEncoding, const TDynamicMatrixSingle& v) {
  s.WriteArrayOfArrayOfSingle(v);
}
void WriteValue(TMyFileStream& s, TFieldEncoding, const TSingleMatrixBlock& v) {
  s.WriteArrayOfArrayOfSingle(v);
}
void WriteValue(TMyFileStream& s, TFieldEncoding, const ChannelArray& v) {
  WriteChannelArray(s, v);
}

// The version is handed on only where the stored form depends on it; the overloads that leave it
// unnamed read the same layout from every file.
void ReadValue(TMyFileStream& s, TFieldEncoding, double, bool& v) { s.ReadBoolean(v); }
void ReadValue(TMyFileStream& s, TFieldEncoding, double, std::int32_t& v) { s.ReadInteger(v); }
void ReadValue(TMyFileStream& s, TFieldEncoding, double, std::int64_t& v) { s.ReadInt64(v); }
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, double& v) {
  // A date takes 8 bytes in every version. Sent through ReadExtended, it would be read as 10 bytes
  // from an old file and misplace all that follows.
  if (e == TFieldEncoding::DateTime) {
    s.ReadTDateTime(v);
  } else {
    s.ReadExtended(v, version);
  }
}
void ReadValue(TMyFileStream& s, TFieldEncoding, double version, std::string& v) {
  s.ReadString(v, version);
}
void ReadValue(TMyFileStream& s, TFieldEncoding, double version, TDynamicVector& v) {
  s.ReadArrayOfExtended(v, version);
}
void ReadValue(TMyFileStream& s, TFieldEncoding, double, TDynamicVectorSingle& v) {
  s.ReadArrayOfSingle(v);
}
void ReadValue(TMyFileStream& s, TFieldEncoding, double, TDynamicVectorInteger& v) {
  s.ReadArrayOfInteger(v);
}
void ReadValue(TMyFileStream& s, TFieldEncoding, double version, TDynamicVectorString& v) {
  s.ReadArrayOfString(v, version);
}
void ReadValue(TMyFileStream& s, TFieldEncoding, double version, TDynamicMatrix& v) {
  s.ReadArrayOfArrayOfExtended(v, version);
}
void ReadValue(TMyFileStream& s, TFieldEncoding, double, TDynamicMatrixSingle& v) {
  s.ReadArrayOfArrayOfSingle(v);
}
void ReadValue(TMyFileStream& s, TFieldEncoding, double, TSingleMatrixBlock& v) {
  s.ReadArrayOfArrayOfSingle(v);
}
void ReadValue(TMyFileStream& s, TFieldEncoding, double version, ChannelArray& v) {
  ReadChannelArray(s, v, version);
}

// Moves the stream past an item by reading it into a temporary, since the length of strings and
// arrays is known only from the counts stored in them. Going through ReadValue keeps the bytes
// consumed the same as for a field that is kept.
void SkipValue(TMyFileStream& s, TFieldEncoding e, double version) {
  switch (e) {
    case TFieldEncoding::Boolean: {
      bool v = false;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::Integer: {
      std::int32_t v = 0;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::Int64: {
      std::int64_t v = 0;
      ReadValue(s, e, version, v);
      return;
    }
    // One double serves both cases because e is passed on and ReadValue chooses the form from it.
    case TFieldEncoding::Double:
    case TFieldEncoding::DateTime: {
      double v = 0.0;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::String: {
      std::string v;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::Vector: {
      TDynamicVector v;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::VectorSingle: {
      TDynamicVectorSingle v;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::VectorInteger: {
      TDynamicVectorInteger v;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::VectorString: {
      TDynamicVectorString v;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::Matrix: {
      TDynamicMatrix v;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::MatrixSingle: {
      TDynamicMatrixSingle v;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::ChannelTable: {
      ChannelArray v;
      ReadValue(s, e, version, v);
      return;
    }
    case TFieldEncoding::Component:
      // Only the field's own member reads such a value; a table cannot drop one.
      throw std::logic_error("a dropped item in a component's encoding");
  }
  // Reached only when e holds a number outside the enumerators, as every named case returns or
  // throws.
  s.FormatError("unknown field encoding");
}

// RecordMinBytes adds these up to bound a record count, so each must be a true lower bound: too
// high a value would reject valid files. For an Integer, a Double and a String the sum is 4 + 10 +
// 8 = 22 before kDoubleAndUnicodeVersion and 4 + 8 + 8 = 20 from it on.
std::size_t MinBytes(TFieldEncoding e, double version) {
  switch (e) {
    case TFieldEncoding::Boolean:
      return 1;
    case TFieldEncoding::Integer:
      return 4;
    case TFieldEncoding::Int64:
    case TFieldEncoding::DateTime:
      return 8;
    case TFieldEncoding::Double:
      return version < kDoubleAndUnicodeVersion ? 10 : 8;
    case TFieldEncoding::String:
    case TFieldEncoding::Vector:
    case TFieldEncoding::VectorSingle:
    case TFieldEncoding::VectorInteger:
    case TFieldEncoding::VectorString:
    case TFieldEncoding::Matrix:
    case TFieldEncoding::MatrixSingle:
    case TFieldEncoding::ChannelTable:  // Int64 counts
      return 8;
    case TFieldEncoding::Component:  // the field's own member tells
      return 0;
  }
  return 0;
}

bool ValuesEqual(const bool& a, const bool& b) { return a == b; }
bool ValuesEqual(const std::int32_t& a, const std::int32_t& b) { return a == b; }
bool ValuesEqual(const std::int64_t& a, const std::int64_t& b) { return a == b; }
// Exact comparison without tolerance: a NaN makes a record differ even from its own copy, while
// 0.0 and -0.0 count as equal.
bool ValuesEqual(const double& a, const double& b) { return a == b; }
bool ValuesEqual(const std::string& a, const std::string& b) { return a == b; }
bool ValuesEqual(const TDynamicVector& a, const TDynamicVector& b) {
  return CompareDynamicVector(a, b);
}
bool ValuesEqual(const TDynamicVectorSingle& a, const TDynamicVectorSingle& b) {
  // Comparing lengths first keeps b[i] in range below; two empty arrays are equal.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!(a[i] == b[i])) return false;
  }
  return true;
}
bool ValuesEqual(const TDynamicVectorInteger& a, const TDynamicVectorInteger& b) {
  return CompareDynamicVectorInteger(a, b);
}
bool ValuesEqual(const TDynamicVectorString& a, const TDynamicVectorString& b) {
  return CompareDynamicVectorString(a, b);
}
bool ValuesEqual(const TDynamicMatrix& a, const TDynamicMatrix& b) {
  return CompareDynamicMatrix(a, b);
}
bool ValuesEqual(const TDynamicMatrixSingle& a, const TDynamicMatrixSingle& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Each row goes through the vector overload, so rows of unequal length also make the matrices
    // differ.
    if (!ValuesEqual(a[i], b[i])) return false;
  }
  return true;
}
bool ValuesEqual(const TSingleMatrixBlock& a, const TSingleMatrixBlock& b) { return a == b; }
bool ValuesEqual(const ChannelArray& a, const ChannelArray& b) { return CompareChannelArray(a, b); }

void CheckRecordCount(TMyFileStream& s, std::int64_t count, std::size_t minBytesEach) {
  // With a minimum of zero bytes, the remaining length says nothing about the count, so the fixed
  // limit applies: 100000 passes, while 100001 and -1 are refused. ReadRecordArray relies on this
  // check before it sizes its vector from the count.
  if (minBytesEach == 0) {
    if (count < 0 || count > kMaxRecordsWithoutBytes) s.FormatError("impossible record count");
    return;
  }
  s.CheckCount(count, static_cast<std::int64_t>(minBytesEach));
}

std::int32_t CountForWriting(std::size_t size) {
  // The comparison is made in size_t, before the cast, which could otherwise turn a large size
  // into a negative count. 2147483647 records still pass and one more throws, before the array's
  // count reaches the stream.
  if (size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
    throw EMarelogError("Too many records for one project array");
  }
  return static_cast<std::int32_t>(size);
}

}  // namespace record_fields
