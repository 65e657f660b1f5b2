#pragma once
// Test helpers over field tables: fill every stored field of a record with a value of its own,
// and change one field at a time. Used by the tests of the record streams only.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "types/record_fields.h"

namespace record_test_values {

inline void Fill(bool& v, int) { v = true; }
inline void Fill(std::int32_t& v, int k) { v = 1000 + k; }
inline void Fill(std::int64_t& v, int k) { v = 10000000000LL + k; }
inline void Fill(double& v, int k) { v = 0.25 + k; }
inline void Fill(std::string& v, int k) { v = "f" + std::to_string(k) + " \xC3\xA9"; }
inline void Fill(TDynamicVector& v, int k) { v = {0.5 + k, -1.0 * k, 1e-300}; }
inline void Fill(TDynamicVectorSingle& v, int k) { v = {0.5f + static_cast<float>(k), -3.0f}; }
inline void Fill(TDynamicVectorInteger& v, int k) { v = {k, -k, 7}; }
inline void Fill(TDynamicVectorString& v, int k) { v = {"s" + std::to_string(k), ""}; }
inline void Fill(TDynamicMatrix& v, int k) { v = {{1.0 * k}, {}, {2.5, -0.125}}; }
inline void Fill(TDynamicMatrixSingle& v, int k) { v = {{1.0f * k, 2.0f}, {}}; }
inline void Fill(TSingleMatrixBlock& v, int k) { v = {{1.0f * k, 2.0f}, {-0.5f, 4.0f}}; }
inline void Fill(ChannelArray& v, int k) {
  v.assign(2, ChannelRecord{});
  for (std::size_t i = 0; i < v.size(); ++i) {
    ChannelRecord& c = v[i];
    c.ChannelNo = k + static_cast<int>(i);
    c.ChannelName = "Ch" + std::to_string(k);
    c.Range = 2048;
    c.RangeVolt = 5.0;
    c.CalibFunction = "0.01*X";
    c.ZeroVolt = 0.125;
    c.XCoord = 1.5;
    c.YCoord = -2.5;
    c.ZCoord = 0.75;
    c.SkipStoreXXPoints = 3;
  }
}

inline void Change(bool& v) { v = !v; }
inline void Change(std::int32_t& v) { v += 1; }
inline void Change(std::int64_t& v) { v += 1; }
inline void Change(double& v) { v += 1.0; }
inline void Change(std::string& v) { v += "x"; }
inline void Change(TSingleMatrixBlock& v) { v.assign(v.size() + 1, v.Columns() + 1, 0.5f); }
template <class T>
void Change(std::vector<T>& v) {
  v.push_back(T{});
}

// The test values of the fields of Rec in its component's encodings, which only the component
// knows: the component's stream tests specialise it for such a record before they use the helpers
// below on it.
template <class Rec>
struct TComponentTestValues {
  static void Fill(Rec&, const std::string& field, int) {
    throw std::logic_error("no test value for the field in a component's encoding: " + field);
  }
  static void Change(Rec&, const std::string& field) {
    throw std::logic_error("no test value for the field in a component's encoding: " + field);
  }
};

// Every field that the record's project form holds gets a value of its own.
template <class Rec>
void FillAllFields(Rec& record) {
  int k = 1;
  for (const TRecordField<Rec>& f : RecordFields<Rec>().Fields) {
    if (!f.IsWritten()) continue;
    std::visit(
        [&](const auto& member) {
          using M = std::remove_cvref_t<decltype(member)>;
          if constexpr (std::is_same_v<M, TComponentMember<Rec>>) {
            TComponentTestValues<Rec>::Fill(record, f.Name, k);
          } else if constexpr (!std::is_same_v<M, std::monostate>) {
            Fill(record_fields::Ref(record, member), k);
          }
        },
        f.Member);
    ++k;
  }
}

// Changes the field of table entry `index` (which must be a written field).
template <class Rec>
void ChangeField(Rec& record, std::size_t index) {
  const TRecordField<Rec>& f = RecordFields<Rec>().Fields.at(index);
  std::visit(
      [&](const auto& member) {
        using M = std::remove_cvref_t<decltype(member)>;
        if constexpr (std::is_same_v<M, TComponentMember<Rec>>) {
          TComponentTestValues<Rec>::Change(record, f.Name);
        } else if constexpr (!std::is_same_v<M, std::monostate>) {
          Change(record_fields::Ref(record, member));
        }
      },
      f.Member);
}

}  // namespace record_test_values
