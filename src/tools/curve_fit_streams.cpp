/*
 * Stores a user model as an untagged sequence of fields, in binary or as text. Each reader takes
 * the fields in exactly the order its writer puts them, so a change to one side must be made to
 * the other, and files already saved would no longer match. The parameter count comes before the
 * parameters because the readers size the vector from it.
 */
#include "tools/curve_fit_streams.h"

#include "types/extended80.h"
#include "types/shared_record_streams.h"

namespace {
// Lower bound of the bytes one fitting parameter takes on disk (its name at least its count).
constexpr std::int64_t kMinFittingParameter = 8 + 10;
}  // namespace

void WriteUserDefinedModel(TMyFileStream& s, const UserdefinedModelRecord& v) {
  s.WriteInteger(v.ModelDim);
  s.WriteAnsiString(v.ModelName);
  s.WriteInteger(v.ModelID);
  s.WriteAnsiString(v.Description);
  s.WriteAnsiString(v.Equation);
  s.WriteInt64(static_cast<std::int64_t>(v.FittingParameters.size()));
  for (const auto& p : v.FittingParameters) {
    s.WriteAnsiString(p.Name);
    // Widening a double to the 10-byte format is exact, so an estimate such as 0.1 loses nothing
    // on disk.
    s.WriteExtended80(DoubleToExtended80(p.InitialEstimates));
  }
}

void ReadUserDefinedModel(TMyFileStream& s, UserdefinedModelRecord& v) {
  s.ReadInteger(v.ModelDim);
  s.ReadAnsiString(v.ModelName);
  s.ReadInteger(v.ModelID);
  s.ReadAnsiString(v.Description);
  s.ReadAnsiString(v.Equation);
  // The 18 bytes passed here are an empty name's 8-byte length plus the 10-byte estimate.
  ReadRecordCount64(s, v.FittingParameters, kMinFittingParameter);
  for (auto& p : v.FittingParameters) {
    s.ReadAnsiString(p.Name);
    s.ReadExtended(p.InitialEstimates, 0.0);
  }
}

void TextWriteUserDefinedModel(TTextFile& F, const UserdefinedModelRecord& v) {
  TextWriteInteger(F, v.ModelDim);
  TextWriteAnsiString(F, v.ModelName);
  TextWriteInteger(F, v.ModelID);
  TextWriteAnsiString(F, v.Description);
  TextWriteAnsiString(F, v.Equation);
  TextWriteInteger(F, static_cast<std::int32_t>(v.FittingParameters.size()));
  for (const auto& p : v.FittingParameters) {
    TextWriteAnsiString(F, p.Name);
    TextWriteExtended(F, p.InitialEstimates);
  }
}

void TextReadUserDefinedModel(TTextFile& F, UserdefinedModelRecord& v) {
  TextReadInteger(F, v.ModelDim);
  TextReadAnsiString(F, v.ModelName);
  TextReadInteger(F, v.ModelID);
  TextReadAnsiString(F, v.Description);
  TextReadAnsiString(F, v.Equation);
  // Replaces parameters already in v with blank records, so none survive from earlier use.
  v.FittingParameters.assign(static_cast<std::size_t>(TextReadCount(F)), {});
  for (auto& p : v.FittingParameters) {
    TextReadAnsiString(F, p.Name);
    TextReadExtended(F, p.InitialEstimates);
  }
}
