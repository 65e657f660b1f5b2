/*
 * Sends texts, reals, lists and tables either to the stream's own writers or, for an old file
 * version, element by element. On the old path a table calls the list method per row and a list
 * calls the single-value method per entry, so the old encoding itself sits in Str and Real alone.
 */
#include "types/versioned_writer.h"

#include "types/errors.h"
#include "types/extended80.h"

void TVersionedWriter::Str(const std::string& t) {
  if (Old()) {
    s.WriteAnsiString(t);
  } else {
    s.WriteString(t);
  }
}

void TVersionedWriter::Real(double d) {
  if (Old()) {
    s.WriteExtended80(DoubleToExtended80(d));
  } else {
    s.WriteExtended(d);
  }
}

void TVersionedWriter::Reals(const TDynamicVector& a) {
  if (!Old()) return s.WriteArrayOfExtended(a);
  s.WriteInt64(static_cast<std::int64_t>(a.size()));
  for (double d : a) Real(d);
}

void TVersionedWriter::Strs(const TDynamicVectorString& a) {
  if (!Old()) return s.WriteArrayOfString(a);
  s.WriteInt64(static_cast<std::int64_t>(a.size()));
  for (const auto& t : a) Str(t);
}

void TVersionedWriter::RealMatrix(const TDynamicMatrix& m) {
  if (!Old()) return s.WriteArrayOfArrayOfExtended(m);
  s.WriteInt64(static_cast<std::int64_t>(m.size()));
  // Each row carries its own count, so rows may differ in length: a 2 by 3 table gives a count of
  // 2, then twice a count of 3 with three reals.
  for (const auto& row : m) Reals(row);
}

void TVersionedWriter::StrMatrix(const TDynamicMatrixString& m) {
  if (!Old()) return s.WriteArrayOfArrayOfString(m);
  s.WriteInt64(static_cast<std::int64_t>(m.size()));
  for (const auto& row : m) Strs(row);
}

void WritePointList(TMyFileStream& s, const std::vector<std::pair<float, float>>& p) {
  s.WriteInteger(static_cast<std::int32_t>(p.size()));
  for (const auto& [x, y] : p) {
    s.WriteSingle(x);
    s.WriteSingle(y);
  }
}

void RequireOnePerFile(std::size_t Entries, std::int32_t Files, const char* What) {
  if (Entries != static_cast<std::size_t>(Files))
    throw EMarelogError(std::string("The list ") + What +
                        " does not hold one entry per data file.");
}
