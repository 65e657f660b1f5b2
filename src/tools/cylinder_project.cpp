/*
 * Moves the state of a cylinder calculation between memory, a settings store, and binary or text
 * projects, and formats its results as table rows. Project data passes through one pair of
 * templates, WriteItems and ReadItems, while small adapter structs choose the binary or text
 * calls. Reading ends with a range check that throws. In the binary form the results flag closes
 * the values and decides whether two records follow, so ReadCylinderPayload has to run before
 * ReadCylinderResults on the same stream. The project key reuses the binary writer on a stream in
 * memory.
 */
#include "tools/cylinder_project.h"

#include <cmath>
#include <numbers>

#include "tools/cylinder_streams.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// Only a missing value is written back. Text that is present but unusable gives the fallback and
// stays in the store: "10" for NodzSteps fails v > 10, so the field becomes 250 while the store
// still holds "10".
template <typename T>
void ReadOne(TOptionsStore& store, const char* name, T& field, T fallback, bool (*valid)(T)) {
  const auto text = store.Read(name);
  if (!text) {
    field = fallback;
    if constexpr (std::is_same_v<T, double>)
      store.Write(name, FloatToStrGeneral(fallback));
    else
      store.Write(name, IntToStr(fallback));
    return;
  }
  if constexpr (std::is_same_v<T, double>) {
    const auto v = TryStrToFloat(*text);
    // The order of the tests matters: *v may be read only once v is known to hold a number. The
    // isfinite test stops an infinity, which a check such as v > 0 alone would accept.
    field = v && std::isfinite(*v) && valid(*v) ? *v : fallback;
  } else {
    const auto v = TryStrToInt(*text);
    field = v && valid(*v) ? *v : fallback;
  }
}

}  // namespace

// These ranges repeat the lambdas in LoadCylinderOptions, so change both together; otherwise a
// value accepted from the settings could make a saved project unreadable through CheckChoices.
bool CylinderOptionsValid(const TCylinderOptions& o) {
  return o.Density > 0 && o.No_dz_Steps > 10 && o.Stoke1OrderProfilesType >= 0 &&
         o.Stoke1OrderProfilesType <= 3 && o.StreamFunctionTheoryOrder > 0 && o.AngleInterval > 0 &&
         o.AngleInterval <= 90 && o.DirNo > 0;
}

void LoadCylinderOptions(TOptionsStore& Store, TCylinderOptions& o) {
  // A default-constructed object supplies the fallbacks, so whatever the caller had in o is
  // overwritten and never serves as a default.
  const TCylinderOptions d;
  // The template argument is spelled out because T cannot be deduced from a lambda; once T is
  // fixed, the captureless lambda converts to the function pointer.
  ReadOne<double>(Store, "Density", o.Density, d.Density, [](double v) { return v > 0; });
  ReadOne<std::int32_t>(Store, "NodzSteps", o.No_dz_Steps, d.No_dz_Steps,
                        [](std::int32_t v) { return v > 10; });
  ReadOne<std::int32_t>(Store, "Stoke1OrderProfilesType", o.Stoke1OrderProfilesType,
                        d.Stoke1OrderProfilesType, [](std::int32_t v) { return v >= 0 && v <= 3; });
  ReadOne<std::int32_t>(Store, "StreamFunctionTheoryOrder", o.StreamFunctionTheoryOrder,
                        d.StreamFunctionTheoryOrder, [](std::int32_t v) { return v > 0; });
  ReadOne<double>(Store, "AngleInterval", o.AngleInterval, d.AngleInterval,
                  [](double v) { return v > 0 && v <= 90; });
  ReadOne<std::int32_t>(Store, "DirNo", o.DirNo, d.DirNo, [](std::int32_t v) { return v > 0; });
}

// Uses the same names as LoadCylinderOptions and checks nothing; a value out of range would be
// stored and replaced by its default at the next load.
void SaveCylinderOptions(TOptionsStore& Store, const TCylinderOptions& o) {
  Store.Write("Density", FloatToStrGeneral(o.Density));
  Store.Write("NodzSteps", IntToStr(o.No_dz_Steps));
  Store.Write("Stoke1OrderProfilesType", IntToStr(o.Stoke1OrderProfilesType));
  Store.Write("StreamFunctionTheoryOrder", IntToStr(o.StreamFunctionTheoryOrder));
  Store.Write("AngleInterval", FloatToStrGeneral(o.AngleInterval));
  Store.Write("DirNo", IntToStr(o.DirNo));
}

void FillCylinderRecordOptions(const TCylinderOptions& o, TCylinderInputRecord& in) {
  in.No_dz_Steps = o.No_dz_Steps;
  in.Density = o.Density;
  in.Stoke1OrderProfilesType = o.Stoke1OrderProfilesType;
  in.StreamFunctionTheoryOrder = o.StreamFunctionTheoryOrder;
  in.DirNo = o.DirNo;
  // Options hold degrees and the record holds radians: 45 / 180 * pi gives pi / 4, about 0.785.
  in.AngleInterval = o.AngleInterval / 180.0 * std::numbers::pi;
}

namespace {

// One writer for both forms: W has String, Bool, Int, Real.
template <typename W>
void WriteItems(W& w, const TCylinderState& s, bool results) {
  // The sequence of calls is the format: no field name goes with a value, so any reordering,
  // insertion or change of kind must be made identically in ReadItems.
  w.String(s.SampleFreq);
  w.String(s.SampleDuration);
  w.String(s.Diameter);
  w.String(s.CM);
  w.String(s.CD);
  w.Bool(s.Slamming);
  w.Int(s.WaveType);
  w.Int(s.CrestType);
  w.Int(s.SpecType);
  w.String(s.Fetch);
  w.String(s.WindSpeed);
  w.String(s.Hm0);
  w.String(s.Tp);
  w.String(s.Gamma);
  w.String(s.WaterDepthIrregular);
  w.Int(s.Spreading);
  w.String(s.SpreadingParameter);
  w.Int(s.RegularTheory);
  w.String(s.WaveHeight);
  w.String(s.WavePeriod);
  w.String(s.WaterDepthRegular);
  w.Int(s.CurrentOrDischarge);
  w.String(s.CurrentValue);
  w.Int(s.Options.No_dz_Steps);
  w.Real(s.Options.Density);
  w.Int(s.Options.Stoke1OrderProfilesType);
  w.Int(s.Options.StreamFunctionTheoryOrder);
  w.Real(s.Options.AngleInterval);
  w.Int(s.Options.DirNo);
  // Taken from the parameter and not from s.ResultsShown, so that the text form can write false
  // for a state whose results are shown.
  w.Bool(results);
}

// Fills s item by item in the order of WriteItems, so an exception on the way leaves it partly
// overwritten.
template <typename R>
void ReadItems(R& r, TCylinderState& s) {
  r.String(s.SampleFreq);
  r.String(s.SampleDuration);
  r.String(s.Diameter);
  r.String(s.CM);
  r.String(s.CD);
  r.Bool(s.Slamming);
  r.Int(s.WaveType);
  r.Int(s.CrestType);
  r.Int(s.SpecType);
  r.String(s.Fetch);
  r.String(s.WindSpeed);
  r.String(s.Hm0);
  r.String(s.Tp);
  r.String(s.Gamma);
  r.String(s.WaterDepthIrregular);
  r.Int(s.Spreading);
  r.String(s.SpreadingParameter);
  r.Int(s.RegularTheory);
  r.String(s.WaveHeight);
  r.String(s.WavePeriod);
  r.String(s.WaterDepthRegular);
  r.Int(s.CurrentOrDischarge);
  r.String(s.CurrentValue);
  r.Int(s.Options.No_dz_Steps);
  r.Real(s.Options.Density);
  r.Int(s.Options.Stoke1OrderProfilesType);
  r.Int(s.Options.StreamFunctionTheoryOrder);
  r.Real(s.Options.AngleInterval);
  r.Int(s.Options.DirNo);
  r.Bool(s.ResultsShown);
}

// The four adapters give the templates one set of method names. Each keeps a reference to its
// stream or file, which must outlive it.
struct TBinaryW {
  TMyFileStream& s;
  void String(const std::string& v) { s.WriteString(v); }
  void Bool(bool v) { s.WriteBoolean(v); }
  void Int(std::int32_t v) { s.WriteInteger(v); }
  void Real(double v) { s.WriteExtended(v); }
};
struct TTextW {
  TTextFile& F;
  void String(const std::string& v) { TextWriteString(F, v); }
  void Bool(bool v) { TextWriteBoolean(F, v); }
  void Int(std::int32_t v) { TextWriteInteger(F, v); }
  void Real(double v) { TextWriteExtended(F, v); }
};
// The version goes only to the string and real reads; the Boolean and integer calls take none.
struct TBinaryR {
  TMyFileStream& s;
  double Version;
  void String(std::string& v) { s.ReadString(v, Version); }
  void Bool(bool& v) { s.ReadBoolean(v); }
  void Int(std::int32_t& v) { s.ReadInteger(v); }
  void Real(double& v) { s.ReadExtended(v, Version); }
};
struct TTextR {
  TTextFile& F;
  void String(std::string& v) { TextReadString(F, v); }
  void Bool(bool& v) { TextReadBoolean(F, v); }
  void Int(std::int32_t& v) { TextReadInteger(F, v); }
  void Real(double& v) { TextReadExtended(F, v); }
};

// Runs after the whole state has been read, so a caller that catches the exception still has the
// rejected values in its state.
void CheckChoices(const TCylinderState& s) {
  const auto in = [](std::int32_t v, std::int32_t hi) { return v >= 0 && v <= hi; };
  if (!in(s.WaveType, 1) || !in(s.CrestType, 1) || !in(s.SpecType, 8) || !in(s.Spreading, 1) ||
      !in(s.RegularTheory, 2) || !in(s.CurrentOrDischarge, 1))
    throw EFileFormatError("Error in file format: a choice of the project is out of its range");
  // Stricter than the settings: an option out of range there falls back to its default, here it
  // rejects the project.
  if (!CylinderOptionsValid(s.Options))
    throw EFileFormatError("Error in file format: an option of the project is out of its range");
}

}  // namespace

void WriteCylinderPayload(TMyFileStream& s, const TCylinderState& State,
                          const TCylinderInputRecord& Input,
                          const TCylinderResultsOutputRecord& Output) {
  TBinaryW w{s};
  WriteItems(w, State, State.ResultsShown);
  // The flag just written tells the reader whether records follow, so both must depend on the same
  // State.ResultsShown.
  if (!State.ResultsShown) return;
  WriteTCylinderInputRecord(s, Input);
  WriteTCylinderOutputRecord(s, Output);
}

void TextWriteCylinderPayload(TTextFile& F, const TCylinderState& State) {
  TTextW w{F};
  WriteItems(w, State, false);
}

void ReadCylinderPayload(TMyFileStream& s, TCylinderState& State, double Version) {
  TBinaryR r{s, Version};
  ReadItems(r, State);
  CheckChoices(State);
}

// Expects the stream to stand right behind a results flag that was read as true, and Options to be
// those of the same project.
void ReadCylinderResults(TMyFileStream& s, const TCylinderOptions& Options,
                         TCylinderInputRecord& Input, TCylinderResultsOutputRecord& Output,
                         double Version) {
  ReadTCylinderInputRecord(s, Input, Version);
  ReadTCylinderOutputRecord(s, Output, Version);
  // Filled after the record has been read, so that the options have the last word on these fields.
  FillCylinderRecordOptions(Options, Input);
}

void TextReadCylinderPayload(TTextFile& F, TCylinderState& State, double) {
  TTextR r{F};
  ReadItems(r, State);
  CheckChoices(State);
  // ReadItems accepts either flag value, so the refusal has to be made here.
  if (State.ResultsShown)
    throw EFileFormatError("Error in file format: a text project cannot hold cylinder results");
}

// Output is not a parameter: ResultsGeneration stands in for its content, so a key costs the same
// however large the results are.
std::string CylinderProjectKey(const TCylinderState& State, const TCylinderInputRecord& Input,
                               std::uint64_t ResultsGeneration) {
  TMyFileStream s;
  TBinaryW w{s};
  WriteItems(w, State, State.ResultsShown);
  if (State.ResultsShown) {
    WriteTCylinderInputRecord(s, Input);
    // The input record's stream leaves out five option fields; the options above hold them.
    s.WriteInt64(static_cast<std::int64_t>(ResultsGeneration));
  }
  // std::hash is only required to give equal results within one run of the program, so keys are
  // for comparing during a run and not for storing.
  return std::to_string(std::hash<std::string>{}(s.Bytes()));
}

// The 17 captions match the cells of a row by position: name, count, 14 values, comments.
std::vector<std::string> CylinderTableColumns() {
  return {"Signal",           "No. Max Peaks",     "Max",
          "1/3 Max. Peaks",   "1/10 Max. Peaks",   "1/20 Max. Peaks",
          "1/50 Max. Peaks",  "1/100 Max. Peaks",  "1/250 Max. Peaks",
          "1/500 Max. Peaks", "1/1000 Max. Peaks", "10% Max. Peaks",
          "5% Max. Peaks",    "2% Max. Peaks",     "1% Max. Peaks",
          "0.1% Max. Peaks",  "Comments"};
}

std::vector<std::vector<std::string>> CylinderTableRows(const TCylinderResultsOutputRecord& R) {
  // The array fixes the number of values at 14. A longer list would not compile, but a shorter one
  // would be padded with zeros without notice.
  const auto row = [&](const char* name, std::int32_t count, std::array<double, 14> v) {
    std::vector<std::string> r{name, IntToStr(count)};
    // The 4 limits the significant digits: 1.23456 becomes "1.235" and 98765.4 becomes "9.877E4".
    for (double x : v) r.push_back(FloatToStrGeneral(x, 4));
    r.push_back(R.Comments);
    return r;
  };
  return {row("Eta", R.NumOfMaxPeaksEta,
              {R.EtaMax, R.Eta1_3, R.Eta1_10, R.Eta1_20, R.Eta1_50, R.Eta1_100, R.Eta1_250,
               R.Eta1_500, R.Eta1_1000, R.Eta10p, R.Eta5p, R.Eta2p, R.Eta1p, R.Eta01p}),
          row("Force", R.NumOfMaxPeaksF,
              {R.FMax, R.F1_3, R.F1_10, R.F1_20, R.F1_50, R.F1_100, R.F1_250, R.F1_500, R.F1_1000,
               R.F10p, R.F5p, R.F2p, R.F1p, R.F01p}),
          row("Moment", R.NumOfMaxPeaksM,
              {R.MMax, R.M1_3, R.M1_10, R.M1_20, R.M1_50, R.M1_100, R.M1_250, R.M1_500, R.M1_1000,
               R.M10p, R.M5p, R.M2p, R.M1p, R.M01p})};
}
