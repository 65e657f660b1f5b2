/*
 * Stores the generator's inputs in a project file and reads them back, in a binary and a text
 * form. Small adapters give both forms the same calls, so one template writes the fields and
 * another reads them. The fields carry no names, which makes their order the format: both
 * templates must step through it alike. Writing uses one layout, while reading also converts older
 * ones by the file's version. The save and open functions pass these routines as callbacks to the
 * shared calculator project code.
 */
#include "tools/generator_project.h"

#include <limits>
#include <string>
#include <vector>

#include "types/errors.h"

namespace {

// One writer and one reader body for both forms.
struct TBinaryOut {
  TMyFileStream& s;
  void Str(const std::string& v) { s.WriteString(v); }
  void Int(std::int32_t v) { s.WriteInteger(v); }
  void Bool(bool v) { s.WriteBoolean(v); }
  void Dbl(double v) { s.WriteExtended(v); }
};
// Must offer the same calls as TBinaryOut, since WriteBody is compiled against both.
struct TTextOut {
  TTextFile& F;
  void Str(const std::string& v) { TextWriteString(F, v); }
  void Int(std::int32_t v) { TextWriteInteger(F, v); }
  void Bool(bool v) { TextWriteBoolean(F, v); }
  void Dbl(double v) { TextWriteExtended(F, v); }
};
// The stream needs the version to read strings and floating values; ReadBody also tests it to
// choose the layout.
struct TBinaryIn {
  TMyFileStream& s;
  double Version;
  void Str(std::string& v) { s.ReadString(v, Version); }
  void Int(std::int32_t& v) { s.ReadInteger(v); }
  void Bool(bool& v) { s.ReadBoolean(v); }
  void Dbl(double& v) { s.ReadExtended(v, Version); }
  void Check(std::int64_t count) { s.CheckCount(count, 8); }
  [[noreturn]] void Fail(const std::string& what) { s.FormatError(what); }
};
// The text readers take no version, so here it serves only the layout tests in ReadBody.
struct TTextIn {
  TTextFile& F;
  double Version;
  void Str(std::string& v) { TextReadString(F, v); }
  void Int(std::int32_t& v) { TextReadInteger(F, v); }
  void Bool(bool& v) { TextReadBoolean(F, v); }
  void Dbl(double& v) { TextReadExtended(F, v); }
  void Check(std::int64_t count) { F.CheckCount(count); }
  // ReadBody goes straight on after calling Fail, so it relies on this never returning.
  [[noreturn]] void Fail(const std::string& what) { F.FormatError(what); }
};

// A field added here needs its read at the same place in ReadBody, behind a version test so that
// older files still line up.
template <typename Out>
void WriteBody(Out& o, const TGeneratorState& S) {
  o.Str(S.DataFile);
  o.Str(S.SampleFreq);
  o.Str(S.SampleDuration);
  o.Int(S.WaveType);
  o.Int(S.Crest);
  o.Int(S.Method);
  o.Int(S.SpecType);
  o.Str(S.Fetch);
  o.Str(S.U);
  o.Str(S.Hm0);
  o.Str(S.Tp);
  o.Str(S.PeakEnhancement);
  o.Str(S.WaterDepthIrregular);
  o.Str(S.MeanDirectionIrregular);
  o.Int(S.Spreading);
  o.Str(S.SpreadingParameter);
  o.Int(S.RegularTheory);
  o.Str(S.WaveHeightRegular);
  o.Str(S.WavePeriodRegular);
  o.Str(S.WaterDepthRegular);
  o.Str(S.MeanDirectionRegular);
  o.Int(S.CalcType);
  o.Str(S.UQ);
  o.Str(S.ReflectionCoefficient);
  o.Str(S.ReflectionMeanDir);
  o.Str(S.ReflectionSpreading);
  const std::int32_t c = static_cast<std::int32_t>(S.Columns.size());
  o.Int(static_cast<std::int32_t>(S.Points.size()));
  o.Int(c);
  for (const auto& caption : S.Columns) o.Str(caption);
  // Each row gets exactly as many cells as there are captions, because the reader counts on it.
  // With 5 columns Z and Noise are left out; with 9 two empty cells are added.
  for (const auto& row : S.Points) {
    const std::string cells[7] = {row.Caption, row.DataType, row.IncRefl, row.X,
                                  row.Y,       row.Z,        row.Noise};
    for (std::int32_t i = 0; i < c; ++i) o.Str(i < 7 ? cells[i] : std::string());
  }
  o.Int(S.Page);
  const TGeneratorOptions& p = S.Options;
  o.Dbl(p.Density);
  // The profile type goes before the theory order, the reverse of their order in the struct; the
  // reader matches this.
  o.Int(p.Stoke1OrderProfilesType);
  o.Int(p.StreamFunctionTheoryOrder);
  o.Bool(p.AutomaticLongCrestedRandomPhaseFFTSize);
  o.Int(p.LongCrestedRandomPhaseFFTSizeDefault);
  o.Bool(p.AutomaticLongCrestedRandomComplexSpectrumFFTSize);
  o.Int(p.LongCrestedRandomComplexSpectrumFFTSizeDefault);
  o.Bool(p.AutomaticLongCrestedWhiteNoiseFilterLength);
  o.Int(p.LongCrestedWhiteNoiseFilterLengthDefault);
  o.Bool(p.AutomaticShortCrestedRandomPhaseFFTSize);
  o.Int(p.ShortCrestedRandomPhaseFFTSizeDefault);
  o.Bool(p.AutomaticShortCrestedRandomComplexSpectrumFFTSize);
  o.Int(p.ShortCrestedRandomComplexSpectrumFFTSizeDefault);
  o.Bool(p.AutomaticShortCrestedWhiteNoiseFilterLength);
  o.Int(p.ShortCrestedWhiteNoiseFilterLengthDefault);
  o.Dbl(p.AngleInterval);
  o.Int(p.DirNo);
}

// Missing cells become empty texts and cells past the seventh are ignored, so a table of any width
// gives a full row.
TGeneratorPointRow RowOfCells(const std::vector<std::string>& cells) {
  const auto at = [&](std::size_t i) { return i < cells.size() ? cells[i] : std::string(); };
  return {at(0), at(1), at(2), at(3), at(4), at(5), at(6)};
}

// Fills S field by field, so a read that stops midway leaves the earlier fields changed. Apart
// from the table size it checks no ranges; bad values are left for GenerationConfigOfState to
// refuse.
template <typename In>
void ReadBody(In& in, TGeneratorState& S) {
  const double v = in.Version;
  // The value has to be consumed even though it is not kept, or each later read would start at the
  // wrong place.
  if (v < 2.67) {
    std::int32_t dropped = 0;  // a header value of the oldest files
    in.Int(dropped);
  }
  in.Str(S.DataFile);
  in.Str(S.SampleFreq);
  in.Str(S.SampleDuration);
  in.Int(S.WaveType);
  in.Int(S.Crest);
  in.Int(S.Method);
  std::int32_t spectrum = 0;
  in.Int(spectrum);
  // Old files had no TMA spectrum at 4: the later codes move up one (a code that cannot move
  // up is no spectrum of any version and stays as it is, to be refused with the others).
  if (v < 3.67) {
    // Traced: 3 stays, 4 becomes 3, 5 becomes 6 and 7 becomes 8, so an old file never yields 4 or
    // 5.
    if (spectrum == 4)
      spectrum = 3;
    else if (spectrum > 4 && spectrum < std::numeric_limits<std::int32_t>::max())
      ++spectrum;
  }
  S.SpecType = spectrum;
  in.Str(S.Fetch);
  in.Str(S.U);
  in.Str(S.Hm0);
  in.Str(S.Tp);
  in.Str(S.PeakEnhancement);
  in.Str(S.WaterDepthIrregular);
  in.Str(S.MeanDirectionIrregular);
  in.Int(S.Spreading);
  in.Str(S.SpreadingParameter);
  std::int32_t theory = 0;
  in.Int(theory);
  // Older files held theory and profile type in one code: 0 and 1 are both theory 0 with profile
  // type 0 or 1, 2 becomes 1 and 3 becomes 2. For the other codes the profile type keeps the value
  // S came with.
  if (v < 3.664) {
    if (theory >= 0 && theory <= 1) S.Options.Stoke1OrderProfilesType = theory;
    theory = theory > 0 ? theory - 1 : 0;
  }
  S.RegularTheory = theory;
  in.Str(S.WaveHeightRegular);
  in.Str(S.WavePeriodRegular);
  in.Str(S.WaterDepthRegular);
  in.Str(S.MeanDirectionRegular);
  if (v >= 3.664) {
    in.Int(S.CalcType);
    in.Str(S.UQ);
  } else {
    // Set explicitly so that values already in S do not survive the load of an older file.
    S.CalcType = 0;
    S.UQ = "0.0";
  }
  in.Str(S.ReflectionCoefficient);
  in.Str(S.ReflectionMeanDir);
  in.Str(S.ReflectionSpreading);
  std::int32_t n = 0, c = 0;
  in.Int(n);
  in.Int(c);
  if (n < 0 || c < 1) in.Fail("invalid size of the point table");
  // Counts the caption group plus n rows, so 3 rows of 7 columns give 28 cells. The product is
  // formed in 64 bits because two 32-bit counts can overflow, and it is checked before c sizes a
  // vector.
  in.Check((static_cast<std::int64_t>(n) + 1) * c);
  std::vector<std::string> group(static_cast<std::size_t>(c));
  const bool withoutPart = v < 2.973;
  const auto readGroup = [&] {
    for (auto& cell : group) in.Str(cell);
    std::vector<std::string> cells = group;
    // Older tables lack the Inc./Refl. column. An empty cell at index 2 turns six cells into seven
    // and moves X to index 3, where RowOfCells expects it. The copy leaves group at c cells for
    // the next row.
    if (withoutPart) cells.insert(cells.begin() + std::min<std::size_t>(2, cells.size()), "");
    return cells;
  };
  std::vector<std::string> captions = readGroup();
  if (withoutPart) captions[std::min<std::size_t>(2, captions.size() - 1)] = "Inc./Refl.";
  S.Columns = captions;
  S.Points.clear();
  for (std::int32_t r = 0; r < n; ++r) {
    std::vector<std::string> cells = readGroup();
    // The index is limited just as in the insertion, so it hits the new cell even in a one-column
    // table, where that cell is at 1.
    if (withoutPart) cells[std::min<std::size_t>(2, cells.size() - 1)] = "Total";
    S.Points.push_back(RowOfCells(cells));
  }
  in.Int(S.Page);
  TGeneratorOptions& p = S.Options;
  in.Dbl(p.Density);
  if (v >= 3.664) {
    in.Int(p.Stoke1OrderProfilesType);
    in.Int(p.StreamFunctionTheoryOrder);
  } else {
    // Only the order needs a value here; the profile type was already taken from the old theory
    // code above.
    p.StreamFunctionTheoryOrder = 30;
  }
  in.Bool(p.AutomaticLongCrestedRandomPhaseFFTSize);
  in.Int(p.LongCrestedRandomPhaseFFTSizeDefault);
  in.Bool(p.AutomaticLongCrestedRandomComplexSpectrumFFTSize);
  in.Int(p.LongCrestedRandomComplexSpectrumFFTSizeDefault);
  in.Bool(p.AutomaticLongCrestedWhiteNoiseFilterLength);
  in.Int(p.LongCrestedWhiteNoiseFilterLengthDefault);
  in.Bool(p.AutomaticShortCrestedRandomPhaseFFTSize);
  in.Int(p.ShortCrestedRandomPhaseFFTSizeDefault);
  in.Bool(p.AutomaticShortCrestedRandomComplexSpectrumFFTSize);
  in.Int(p.ShortCrestedRandomComplexSpectrumFFTSizeDefault);
  in.Bool(p.AutomaticShortCrestedWhiteNoiseFilterLength);
  in.Int(p.ShortCrestedWhiteNoiseFilterLengthDefault);
  in.Dbl(p.AngleInterval);
  in.Int(p.DirNo);
}

}  // namespace

void WriteGeneratorPayload(TMyFileStream& s, const TGeneratorState& State) {
  TBinaryOut o{s};
  WriteBody(o, State);
}

void TextWriteGeneratorPayload(TTextFile& F, const TGeneratorState& State) {
  TTextOut o{F};
  WriteBody(o, State);
}

// Version must be that of the file being read, as it alone decides which fields are expected.
void ReadGeneratorPayload(TMyFileStream& s, TGeneratorState& State, double Version) {
  TBinaryIn in{s, Version};
  ReadBody(in, State);
}

void TextReadGeneratorPayload(TTextFile& F, TGeneratorState& State, double Version) {
  TTextIn in{F, Version};
  ReadBody(in, State);
}

bool SaveGeneratorProject(const std::filesystem::path& FileName, std::int32_t Format,
                          const TGeneratorState& State, TProjectFileState& FileState,
                          TUserPrompt& Prompt) {
  // Only the write callbacks are set. They hold references to State, which is valid because the
  // payload lives no longer than this call.
  TCalculatorPayload payload;
  payload.WriteBinary = [&](TMyFileStream& s) { WriteGeneratorPayload(s, State); };
  payload.WriteText = [&](TTextFile& F) { TextWriteGeneratorPayload(F, State); };
  return SaveCalculatorProject(FileName, Format, kGenerateTimeSeriesType, FileState, Prompt,
                               payload);
}

TOpenProjectResult OpenGeneratorProject(const std::filesystem::path& FileName, std::int32_t Format,
                                        TGeneratorState& State, TProjectFileState& FileState,
                                        TUserPrompt& Prompt) {
  TCalculatorPayload payload;
  // The version comes from the code that calls back, and the fields go directly into the caller's
  // State.
  payload.ReadBinary = [&](TMyFileStream& s, double v) { ReadGeneratorPayload(s, State, v); };
  payload.ReadText = [&](TTextFile& F, double v) { TextReadGeneratorPayload(F, State, v); };
  return OpenCalculatorProject(FileName, Format, FileState, Prompt, payload);
}
