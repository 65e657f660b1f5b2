#pragma once
// Field tables of the analysis records.
//
// Each stored record has one table that lists its fields in file order: name, encoding, the
// member it lives in and the program versions whose files hold it. The same table drives the
// record's project writer, its project reader and its field-by-field equality, so the three cannot
// drift apart. Items of older file layouts that have no field of their own (values that old
// versions wrote and the program no longer uses) are table entries without a member: the reader
// consumes and drops them, the writer never writes them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"
#include "types/project_stream.h"

enum class TFieldEncoding : std::uint8_t {
  Boolean,        // one byte
  Integer,        // Int32
  Int64,          // Int64
  Double,         // 8 bytes, 10-byte extended in files older than 3.8
  DateTime,       // 8 bytes in files of every version
  String,         // string (8-bit string in files older than 3.8)
  Vector,         // TDynamicVector
  VectorSingle,   // TDynamicVectorSingle
  VectorInteger,  // TDynamicVectorInteger
  VectorString,   // TDynamicVectorString
  Matrix,         // TDynamicMatrix
  MatrixSingle,   // TDynamicMatrixSingle (and TSingleMatrixBlock, in the same bytes)
  ChannelTable,   // ChannelArray
  Component,      // defined by the component that owns the field (TComponentMember)
};

// The program versions whose files hold an item: from Lower (or only above it) and below Upper
// (or up to and including it).
struct TVersionGate {
  double Lower = 0.0;
  bool LowerStrict = false;
  double Upper = std::numeric_limits<double>::infinity();
  bool UpperInclusive = false;

  bool Holds(double version) const {
    const bool lowerOk = LowerStrict ? version > Lower : version >= Lower;
    const bool upperOk = UpperInclusive ? version <= Upper : version < Upper;
    return lowerOk && upperOk;
  }
};

// A field that lives in a part of the record: a member whose record type the record holds more
// than once (the statistics of the incident and of the reflected waves) or shares with other
// records (the block that identifies the data file).
template <class Rec, class T>
struct TPartMember {
  std::function<T&(Rec&)> Get;
  std::function<const T&(const Rec&)> GetConst;
};

// How a component writes, reads and compares a value of a type of its own, and the fewest bytes
// such a value takes in a file. The field tables hold such a field without naming its type.
template <class T>
struct TComponentEncoding {
  void (*Write)(TMyFileStream& stream, const T& value) = nullptr;
  void (*Read)(TMyFileStream& stream, T& value, double version) = nullptr;
  bool (*Equal)(const T& a, const T& b) = nullptr;
  std::size_t MinBytes = 0;
};

// A field in an encoding that its component defines: the member bound to that encoding, with its
// type erased.
template <class Rec>
struct TComponentMember {
  std::function<void(TMyFileStream&, const Rec&)> Write;
  std::function<void(TMyFileStream&, Rec&, double)> Read;
  std::function<bool(const Rec&, const Rec&)> Equal;
  std::size_t MinBytes = 0;
};

// The member of a field: a plain member of the record or one inside a part of it, of one of the
// stored types, or a member in an encoding of its component.
template <class Rec, class... T>
using TFieldMemberOf =
    std::variant<std::monostate, T Rec::*..., TPartMember<Rec, T>..., TComponentMember<Rec>>;
template <class Rec>
using TFieldMember =
    TFieldMemberOf<Rec, bool, std::int32_t, std::int64_t, double, std::string, TDynamicVector,
                   TDynamicVectorSingle, TDynamicVectorInteger, TDynamicVectorString,
                   TDynamicMatrix, TDynamicMatrixSingle, TSingleMatrixBlock, ChannelArray>;

template <class Rec>
struct TRecordField {
  std::string Name;
  TFieldEncoding Encoding = TFieldEncoding::Integer;
  TFieldMember<Rec> Member;  // empty: an item of old layouts that is read and dropped
  TVersionGate Gate;
  // What a file that lacks the item gives the field: nothing (the field keeps its value), a
  // plain value, or the work of a hook.
  bool HasAbsentValue = false;
  double AbsentValue = 0.0;
  void (*AbsentHook)(Rec& record, double version) = nullptr;
  // An older arrangement read in place of the plain encoding (never written).
  void (*ReadHook)(TMyFileStream& stream, Rec& record, double version) = nullptr;
  std::size_t ReadHookMinBytes = 0;

  TRecordField From(double version) const {
    TRecordField f = *this;
    f.Gate.Lower = version;
    f.Gate.LowerStrict = false;
    return f;
  }
  TRecordField Above(double version) const {
    TRecordField f = *this;
    f.Gate.Lower = version;
    f.Gate.LowerStrict = true;
    return f;
  }
  TRecordField Before(double version) const {
    TRecordField f = *this;
    f.Gate.Upper = version;
    f.Gate.UpperInclusive = false;
    return f;
  }
  TRecordField UpTo(double version) const {
    TRecordField f = *this;
    f.Gate.Upper = version;
    f.Gate.UpperInclusive = true;
    return f;
  }
  TRecordField WhenAbsent(double value) const {
    TRecordField f = *this;
    f.HasAbsentValue = true;
    f.AbsentValue = value;
    return f;
  }
  TRecordField WhenAbsentDo(void (*hook)(Rec&, double)) const {
    TRecordField f = *this;
    f.AbsentHook = hook;
    return f;
  }

  bool HasMember() const { return Member.index() != 0; }
  // Written by the writer (and compared by the equality): a field of the record in its plain
  // encoding that files of the running version hold.
  bool IsWritten() const {
    return HasMember() && ReadHook == nullptr && Gate.Holds(MarelogVersion);
  }
};

template <class Rec>
struct TRecordFieldTable {
  const char* RecordName = "";
  TVersionGate RecordGate;  // files outside it hold no byte of the record
  std::vector<TRecordField<Rec>> Fields;
};

// The table of a record type; each stored record specialises it in its stream unit.
template <class Rec>
const TRecordFieldTable<Rec>& RecordFields();

namespace record_fields {

// A member that names its value's place in the record (a plain member or one in a part), as
// opposed to no member or a member in a component's encoding.
template <class M>
inline constexpr bool kIsPlainMember = true;
template <>
inline constexpr bool kIsPlainMember<std::monostate> = false;
template <class Rec>
inline constexpr bool kIsPlainMember<TComponentMember<Rec>> = false;

template <class T>
constexpr TFieldEncoding EncodingOf() {
  if constexpr (std::is_same_v<T, bool>)
    return TFieldEncoding::Boolean;
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return TFieldEncoding::Integer;
  else if constexpr (std::is_same_v<T, std::int64_t>)
    return TFieldEncoding::Int64;
  else if constexpr (std::is_same_v<T, double>)
    return TFieldEncoding::Double;
  else if constexpr (std::is_same_v<T, std::string>)
    return TFieldEncoding::String;
  else if constexpr (std::is_same_v<T, TDynamicVector>)
    return TFieldEncoding::Vector;
  else if constexpr (std::is_same_v<T, TDynamicVectorSingle>)
    return TFieldEncoding::VectorSingle;
  else if constexpr (std::is_same_v<T, TDynamicVectorInteger>)
    return TFieldEncoding::VectorInteger;
  else if constexpr (std::is_same_v<T, TDynamicVectorString>)
    return TFieldEncoding::VectorString;
  else if constexpr (std::is_same_v<T, TDynamicMatrix>)
    return TFieldEncoding::Matrix;
  else if constexpr (std::is_same_v<T, TDynamicMatrixSingle> ||
                     std::is_same_v<T, TSingleMatrixBlock>)
    return TFieldEncoding::MatrixSingle;
  else if constexpr (std::is_same_v<T, ChannelArray>)
    return TFieldEncoding::ChannelTable;
  else
    static_assert(sizeof(T) == 0, "no stream encoding for this field type");
}

// One value in its encoding. The stream raises its format error on a short read or an
// impossible count.
void WriteValue(TMyFileStream& s, TFieldEncoding e, const bool& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const std::int32_t& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const std::int64_t& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const double& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const std::string& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const TDynamicVector& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const TDynamicVectorSingle& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const TDynamicVectorInteger& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const TDynamicVectorString& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const TDynamicMatrix& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const TDynamicMatrixSingle& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const TSingleMatrixBlock& v);
void WriteValue(TMyFileStream& s, TFieldEncoding e, const ChannelArray& v);

void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, bool& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, std::int32_t& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, std::int64_t& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, double& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, std::string& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, TDynamicVector& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, TDynamicVectorSingle& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, TDynamicVectorInteger& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, TDynamicVectorString& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, TDynamicMatrix& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, TDynamicMatrixSingle& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, TSingleMatrixBlock& v);
void ReadValue(TMyFileStream& s, TFieldEncoding e, double version, ChannelArray& v);

// Reads and drops one value of the encoding (not of a component's encoding, whose values only
// its fields read).
void SkipValue(TMyFileStream& s, TFieldEncoding e, double version);

// The fewest bytes a value of the encoding takes in a file of the version (0 for a component's
// encoding: its field tells).
std::size_t MinBytes(TFieldEncoding e, double version);

// Equality of field values: Doubles with ==, arrays by length then element by element.
bool ValuesEqual(const bool& a, const bool& b);
bool ValuesEqual(const std::int32_t& a, const std::int32_t& b);
bool ValuesEqual(const std::int64_t& a, const std::int64_t& b);
bool ValuesEqual(const double& a, const double& b);
bool ValuesEqual(const std::string& a, const std::string& b);
bool ValuesEqual(const TDynamicVector& a, const TDynamicVector& b);
bool ValuesEqual(const TDynamicVectorSingle& a, const TDynamicVectorSingle& b);
bool ValuesEqual(const TDynamicVectorInteger& a, const TDynamicVectorInteger& b);
bool ValuesEqual(const TDynamicVectorString& a, const TDynamicVectorString& b);
bool ValuesEqual(const TDynamicMatrix& a, const TDynamicMatrix& b);
bool ValuesEqual(const TDynamicMatrixSingle& a, const TDynamicMatrixSingle& b);
bool ValuesEqual(const TSingleMatrixBlock& a, const TSingleMatrixBlock& b);
bool ValuesEqual(const ChannelArray& a, const ChannelArray& b);

// Raises the stream's format error unless `count` records of at least `minBytesEach` bytes fit
// in what is left of the stream. Records that take no bytes at all are bounded by a fixed limit.
void CheckRecordCount(TMyFileStream& s, std::int64_t count, std::size_t minBytesEach);

// Raises the format error for a record array too long for its Int32 count.
std::int32_t CountForWriting(std::size_t size);

// The value of a field's member in a record.
template <class Rec, class T>
T& Ref(Rec& record, T Rec::*member) {
  return record.*member;
}
template <class Rec, class T>
const T& Ref(const Rec& record, T Rec::*member) {
  return record.*member;
}
template <class Rec, class T>
T& Ref(Rec& record, const TPartMember<Rec, T>& member) {
  return member.Get(record);
}
template <class Rec, class T>
const T& Ref(const Rec& record, const TPartMember<Rec, T>& member) {
  return member.GetConst(record);
}

template <class Rec>
void ApplyAbsent(const TRecordField<Rec>& f, Rec& record, double version) {
  if (f.HasAbsentValue) {
    std::visit(
        [&](const auto& member) {
          using M = std::remove_cvref_t<decltype(member)>;
          if constexpr (kIsPlainMember<M>) {
            auto& value = Ref(record, member);
            using T = std::remove_reference_t<decltype(value)>;
            if constexpr (std::is_same_v<T, bool>) {
              value = f.AbsentValue != 0.0;
            } else if constexpr (std::is_arithmetic_v<T>) {
              value = static_cast<T>(f.AbsentValue);
            }
          }
        },
        f.Member);
  }
  if (f.AbsentHook != nullptr) f.AbsentHook(record, version);
}

}  // namespace record_fields

// A field of a record in the encoding of its type (TIME for a TDateTime field, which shares the
// type of a Double).
template <class Rec, class T>
TRecordField<Rec> MakeField(const char* name, T Rec::*member) {
  TRecordField<Rec> f;
  f.Name = name;
  f.Encoding = record_fields::EncodingOf<T>();
  f.Member = member;
  return f;
}
template <class Rec>
TRecordField<Rec> MakeTimeField(const char* name, double Rec::*member) {
  TRecordField<Rec> f = MakeField<Rec, double>(name, member);
  f.Encoding = TFieldEncoding::DateTime;
  return f;
}
// A field of a record in an encoding that the component of its type defines.
template <class Rec, class T>
TRecordField<Rec> MakeComponentField(const char* name, T Rec::*member,
                                     const TComponentEncoding<T>& encoding) {
  TRecordField<Rec> f;
  f.Name = name;
  f.Encoding = TFieldEncoding::Component;
  f.Member = TComponentMember<Rec>{
      [member, write = encoding.Write](TMyFileStream& s, const Rec& r) { write(s, r.*member); },
      [member, read = encoding.Read](TMyFileStream& s, Rec& r, double version) {
        read(s, r.*member, version);
      },
      [member, equal = encoding.Equal](const Rec& a, const Rec& b) {
        return equal(a.*member, b.*member);
      },
      encoding.MinBytes};
  return f;
}
// An item of old layouts that the reader consumes and drops.
template <class Rec>
TRecordField<Rec> DroppedItem(TFieldEncoding encoding) {
  TRecordField<Rec> f;
  f.Name = "(dropped)";
  f.Encoding = encoding;
  return f;
}
// An older arrangement read by a hook; `minBytes` is the least it takes in a file.
template <class Rec>
TRecordField<Rec> LegacyItem(const char* name, void (*hook)(TMyFileStream&, Rec&, double),
                             std::size_t minBytes) {
  TRecordField<Rec> f;
  f.Name = name;
  f.ReadHook = hook;
  f.ReadHookMinBytes = minBytes;
  return f;
}
// Work done at a place of the layout without reading (for files of the gated versions).
template <class Rec>
TRecordField<Rec> LegacyStep(const char* name, void (*hook)(Rec&, double)) {
  TRecordField<Rec> f;
  f.Name = name;
  f.Gate.Upper = -std::numeric_limits<double>::infinity();  // never present: runs as "absent"
  f.AbsentHook = hook;
  return f;
}

namespace record_fields {

// The fields of Part's list as fields of Rec: each named as in the list followed by Suffix, with
// its gate and absent value, its member given by MemberOf. Such lists keep plain fields and
// dropped items only; what a hook or a component's encoding does belongs to the record's own
// table.
template <class Rec, class Part, class MemberOf>
std::vector<TRecordField<Rec>> RebasedFields(const std::vector<TRecordField<Part>>& fields,
                                             const std::string& Suffix, MemberOf&& Member) {
  std::vector<TRecordField<Rec>> out;
  out.reserve(fields.size());
  for (const TRecordField<Part>& f : fields) {
    if (f.ReadHook != nullptr || f.AbsentHook != nullptr) {
      throw std::logic_error("a field list of a part holds a hook: " + f.Name);
    }
    if (f.Encoding == TFieldEncoding::Component) {
      throw std::logic_error("a field list of a part holds a component's encoding: " + f.Name);
    }
    TRecordField<Rec> g;
    g.Name = f.Name + Suffix;
    g.Encoding = f.Encoding;
    g.Gate = f.Gate;
    g.HasAbsentValue = f.HasAbsentValue;
    g.AbsentValue = f.AbsentValue;
    std::visit(
        [&](const auto& inner) {
          if constexpr (kIsPlainMember<std::remove_cvref_t<decltype(inner)>>) {
            g.Member = Member(inner);
          }
        },
        f.Member);
    out.push_back(std::move(g));
  }
  return out;
}

}  // namespace record_fields

// The fields of a part of the record, its member `part` of type Part (a record type that it holds
// more than once), from the part's own field list in file order: each is stored under its name
// in that list followed by Suffix.
template <class Rec, class Part>
std::vector<TRecordField<Rec>> PartFields(Part Rec::*part,
                                          const std::vector<TRecordField<Part>>& fields,
                                          const std::string& Suffix) {
  return record_fields::RebasedFields<Rec>(fields, Suffix, [part](const auto& inner) {
    using T = std::remove_cvref_t<decltype(record_fields::Ref(std::declval<const Part&>(), inner))>;
    return TPartMember<Rec, T>{
        [part, inner](Rec& r) -> T& { return record_fields::Ref(r.*part, inner); },
        [part, inner](const Rec& r) -> const T& { return record_fields::Ref(r.*part, inner); }};
  });
}

// The fields of a base of the record (a block of fields that several records share) from the
// base's own field list in file order, under the names in that list.
template <class Rec, class Base>
std::vector<TRecordField<Rec>> BaseFields(const std::vector<TRecordField<Base>>& fields) {
  static_assert(std::is_base_of_v<Base, Rec>);
  return record_fields::RebasedFields<Rec>(fields, "", [](const auto& inner) -> TFieldMember<Rec> {
    using M = std::remove_cvref_t<decltype(inner)>;
    using T = std::remove_cvref_t<decltype(record_fields::Ref(std::declval<const Base&>(), inner))>;
    if constexpr (std::is_member_object_pointer_v<M>) {
      return static_cast<T Rec::*>(inner);
    } else {
      return TPartMember<Rec, T>{
          [inner](Rec& r) -> T& { return record_fields::Ref<Base>(r, inner); },
          [inner](const Rec& r) -> const T& { return record_fields::Ref<Base>(r, inner); }};
    }
  });
}

// One entry of a table being written down: a field, or a run of fields (a part's fields).
template <class Rec>
struct TFieldRun {
  TFieldRun(TRecordField<Rec> field) : Fields{std::move(field)} {}  // NOLINT: implicit by intent
  TFieldRun(std::vector<TRecordField<Rec>> fields)                  // NOLINT: implicit by intent
      : Fields(std::move(fields)) {}
  std::vector<TRecordField<Rec>> Fields;
};
// The fields of the runs one after the other, for a table that holds parts.
template <class Rec>
std::vector<TRecordField<Rec>> JoinFields(std::initializer_list<TFieldRun<Rec>> runs) {
  std::vector<TRecordField<Rec>> out;
  for (const TFieldRun<Rec>& run : runs)
    out.insert(out.end(), run.Fields.begin(), run.Fields.end());
  return out;
}

template <class Rec>
void WriteRecordFields(TMyFileStream& s, const Rec& record, const TRecordFieldTable<Rec>& table) {
  for (const TRecordField<Rec>& f : table.Fields) {
    if (!f.IsWritten()) continue;
    std::visit(
        [&](const auto& member) {
          using M = std::remove_cvref_t<decltype(member)>;
          if constexpr (std::is_same_v<M, TComponentMember<Rec>>) {
            member.Write(s, record);
          } else if constexpr (!std::is_same_v<M, std::monostate>) {
            record_fields::WriteValue(s, f.Encoding, record_fields::Ref(record, member));
          }
        },
        f.Member);
  }
}

template <class Rec>
void ReadRecordFields(TMyFileStream& s, Rec& record, double version,
                      const TRecordFieldTable<Rec>& table) {
  if (!table.RecordGate.Holds(version)) return;
  for (const TRecordField<Rec>& f : table.Fields) {
    if (!f.Gate.Holds(version)) {
      record_fields::ApplyAbsent(f, record, version);
      continue;
    }
    if (f.ReadHook != nullptr) {
      f.ReadHook(s, record, version);
      continue;
    }
    std::visit(
        [&](const auto& member) {
          using M = std::remove_cvref_t<decltype(member)>;
          if constexpr (std::is_same_v<M, std::monostate>) {
            record_fields::SkipValue(s, f.Encoding, version);
          } else if constexpr (std::is_same_v<M, TComponentMember<Rec>>) {
            member.Read(s, record, version);
          } else {
            record_fields::ReadValue(s, f.Encoding, version, record_fields::Ref(record, member));
          }
        },
        f.Member);
  }
}

// Field-by-field equality over every field that the record's project form holds.
template <class Rec>
bool RecordFieldsEqual(const Rec& a, const Rec& b, const TRecordFieldTable<Rec>& table) {
  for (const TRecordField<Rec>& f : table.Fields) {
    if (!f.IsWritten()) continue;
    const bool equal = std::visit(
        [&](const auto& member) {
          using M = std::remove_cvref_t<decltype(member)>;
          if constexpr (std::is_same_v<M, std::monostate>) {
            return true;
          } else if constexpr (std::is_same_v<M, TComponentMember<Rec>>) {
            return member.Equal(a, b);
          } else {
            return record_fields::ValuesEqual(record_fields::Ref(a, member),
                                              record_fields::Ref(b, member));
          }
        },
        f.Member);
    if (!equal) return false;
  }
  return true;
}
template <class Rec>
bool RecordFieldsEqual(const Rec& a, const Rec& b) {
  return RecordFieldsEqual(a, b, RecordFields<Rec>());
}

// The fewest bytes one record takes in a file of the version.
template <class Rec>
std::size_t RecordMinBytes(const TRecordFieldTable<Rec>& table, double version) {
  if (!table.RecordGate.Holds(version)) return 0;
  std::size_t n = 0;
  for (const TRecordField<Rec>& f : table.Fields) {
    if (!f.Gate.Holds(version)) continue;
    if (f.ReadHook != nullptr) {
      n += f.ReadHookMinBytes;
    } else if (const auto* component = std::get_if<TComponentMember<Rec>>(&f.Member)) {
      n += component->MinBytes;
    } else {
      n += record_fields::MinBytes(f.Encoding, version);
    }
  }
  return n;
}

// Record arrays: an Int32 count, then the records. A writer given CalcPerformed false writes the
// count 0 alone.
template <class Rec>
void WriteRecordArray(TMyFileStream& s, bool CalcPerformed, const std::vector<Rec>& records) {
  if (!CalcPerformed) {
    s.WriteInteger(0);
    return;
  }
  s.WriteInteger(record_fields::CountForWriting(records.size()));
  for (const Rec& r : records) WriteRecordFields(s, r, RecordFields<Rec>());
}

template <class Rec>
void ReadRecordArray(TMyFileStream& s, std::vector<Rec>& records, double version) {
  std::int32_t count = 0;
  s.ReadInteger(count);
  record_fields::CheckRecordCount(s, count, RecordMinBytes(RecordFields<Rec>(), version));
  records.assign(static_cast<std::size_t>(count), Rec{});
  for (Rec& r : records) ReadRecordFields(s, r, version, RecordFields<Rec>());
}

// Results kept per file and channel: an Int32 file count, then per file an Int32 channel count
// and that file's records.
template <class Rec>
void WritePerChannelArray(TMyFileStream& s, const std::vector<Rec>& records) {
  WriteRecordArray(s, true, records);
}
template <class Rec>
void ReadPerChannelArray(TMyFileStream& s, std::vector<Rec>& records, double version) {
  ReadRecordArray(s, records, version);
}
template <class Rec>
void WritePerFileArray(TMyFileStream& s, bool CalcPerformed,
                       const std::vector<std::vector<Rec>>& files) {
  if (!CalcPerformed) {
    s.WriteInteger(0);
    return;
  }
  s.WriteInteger(record_fields::CountForWriting(files.size()));
  for (const std::vector<Rec>& channels : files) WritePerChannelArray(s, channels);
}
template <class Rec>
void ReadPerFileArray(TMyFileStream& s, std::vector<std::vector<Rec>>& files, double version) {
  std::int32_t count = 0;
  s.ReadInteger(count);
  record_fields::CheckRecordCount(s, count, 4);  // each file has at least its channel count
  files.assign(static_cast<std::size_t>(count), std::vector<Rec>{});
  for (std::vector<Rec>& channels : files) ReadPerChannelArray(s, channels, version);
}

// The named project writers and readers of the stored records, spelt once for both their
// declarations (HOW = MARELOG_STREAM_DECLARATION, in the headers) and their definitions
// (HOW = MARELOG_STREAM_DEFINITION, in the stream units, after the record's field table).
//   MARELOG_RECORD_STREAM(HOW, Name, Rec): WriteName(stream, record), ReadName(stream, record,
//     Version) for the record type Rec, and the declaration of its RecordFields<Rec>().
//   MARELOG_RECORD_ARRAY_STREAMS(HOW, Base): those of Base##Record, and WriteBase##Array(stream,
//     CalcPerformed, records), ReadBase##Array(stream, records, Version).
//   MARELOG_PER_FILE_RECORD_STREAMS(HOW, Base): those of Base##Record, the per-channel
//     WriteBase##ArrayCh / ReadBase##ArrayCh and the per-file WriteBase##Array / ReadBase##Array.
// clang-format off
#define MARELOG_STREAM_DECLARATION(...) ;
#define MARELOG_STREAM_DEFINITION(...) { __VA_ARGS__; }

#define MARELOG_RECORD_STREAM(HOW, Name, Rec)                                                   \
  template <>                                                                                   \
  const TRecordFieldTable<Rec>& RecordFields<Rec>();                                            \
  void Write##Name(TMyFileStream& stream, const Rec& record)                                    \
      HOW(WriteRecordFields(stream, record, RecordFields<Rec>()))                               \
  void Read##Name(TMyFileStream& stream, Rec& record, double Version)                           \
      HOW(ReadRecordFields(stream, record, Version, RecordFields<Rec>()))

#define MARELOG_RECORD_ARRAY_STREAMS(HOW, Base)                                                 \
  MARELOG_RECORD_STREAM(HOW, Base##Record, Base##Record)                                        \
  void Write##Base##Array(TMyFileStream& stream, bool CalcPerformed, const Base##Array& records)\
      HOW(WriteRecordArray(stream, CalcPerformed, records))                                     \
  void Read##Base##Array(TMyFileStream& stream, Base##Array& records, double Version)           \
      HOW(ReadRecordArray(stream, records, Version))

#define MARELOG_PER_FILE_RECORD_STREAMS(HOW, Base)                                              \
  MARELOG_RECORD_STREAM(HOW, Base##Record, Base##Record)                                        \
  void Write##Base##ArrayCh(TMyFileStream& stream, const Base##ArrayCh& records)                \
      HOW(WritePerChannelArray(stream, records))                                                \
  void Read##Base##ArrayCh(TMyFileStream& stream, Base##ArrayCh& records, double Version)       \
      HOW(ReadPerChannelArray(stream, records, Version))                                        \
  void Write##Base##Array(TMyFileStream& stream, bool CalcPerformed, const Base##Array& files)  \
      HOW(WritePerFileArray(stream, CalcPerformed, files))                                      \
  void Read##Base##Array(TMyFileStream& stream, Base##Array& files, double Version)             \
      HOW(ReadPerFileArray(stream, files, Version))
// clang-format on
