/*
 * Writes a signal plot project to a binary stream and reads it back from the binary or the older
 * text form. Opening reads the header first, then runs one content reader whose steps depend on
 * the stored version. That reader works through a section source shared in shape by both forms,
 * and takes the binary stream as well for the header and chart blocks. Items are told apart by
 * position alone, so writer and reader must keep the same order. A failed read throws up to the
 * open routine, which turns it into a result and leaves what was already read in the project.
 */
#include "calibration/show_signal_project.h"

#include <cmath>
#include <cstring>

#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_section_reader.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"

namespace {

// Versions at which items of the project appeared or changed.
constexpr double kWithProjectFileName = 2.67;
// From here on calibration is stored as functions and the offset box has its own item; older
// projects hold plain factors and one box for both.
constexpr double kWithCalibFunctions = 2.78;
constexpr double kWithoutSkippedItems = 3.53;
constexpr double kWithChartBlock = 3.731;
// From here on the samples follow all visibility flags as one matrix, with the page number and
// page size after them.
constexpr double kWithPages = 3.8;
constexpr double kWithHeaderBlock = 3.855;  // the header block is stored above this version

void WriteAxis(TMyFileStream& s, const TSignalAxisSettings& a) {
  s.WriteString(a.Title);
  s.WriteBoolean(a.Automatic);
  s.WriteExtended(a.Minimum);
  s.WriteExtended(a.Maximum);
  s.WriteBoolean(a.Logarithmic);
}

// NaN and infinity are refused here, so the range test on the series width need not deal with a
// NaN, for which both of its comparisons would be false.
double FiniteReal(TMyFileStream& s, const char* what) {
  double v = 0.0;
  s.ReadExtended(v, MarelogVersion);
  if (!std::isfinite(v)) s.FormatError(std::string("chart block: ") + what + " not finite");
  return v;
}

void ReadAxis(TMyFileStream& s, TSignalAxisSettings& a) {
  s.ReadString(a.Title, MarelogVersion);
  s.ReadBoolean(a.Automatic);
  a.Minimum = FiniteReal(s, "axis minimum");
  a.Maximum = FiniteReal(s, "axis maximum");
  s.ReadBoolean(a.Logarithmic);
}

// Series settings take 4 + 4 + 8 + 1 bytes each.
constexpr std::int64_t kSeriesBytes = 17;

}  // namespace

void WriteSignalChartBlock(TMyFileStream& s, const TSignalChartSettings& Chart) {
  // The body is built in a stream of its own because its byte length has to be written in front of
  // it.
  TMyFileStream body;
  body.WriteInteger(kChartBlockVersion);
  body.WriteString(Chart.Title);
  WriteAxis(body, Chart.Bottom);
  WriteAxis(body, Chart.Left);
  body.WriteInteger(static_cast<std::int32_t>(Chart.Series.size()));
  for (const TSignalSeriesSettings& ser : Chart.Series) {
    body.WriteInteger(static_cast<std::int32_t>(ser.Kind));
    std::int32_t color = 0;
    // Copies the bits instead of converting the value: an opaque colour such as 0xFF000000 is
    // above the largest 32-bit signed integer.
    std::memcpy(&color, &ser.Color, sizeof color);
    body.WriteInteger(color);
    body.WriteExtended(ser.Width);
    body.WriteBoolean(ser.Visible);
  }
  s.WriteInteger(static_cast<std::int32_t>(kChartBlockMagic));
  s.WriteInt64(static_cast<std::int64_t>(body.Bytes().size()));
  s.Write(body.Bytes().data(), body.Bytes().size());
}

bool ReadSignalChartBlock(TMyFileStream& s, TSignalChartSettings& Chart) {
  const std::int64_t start = s.Position();
  if (s.BytesLeft() < 4) return false;
  std::int32_t magic = 0;
  s.ReadInteger(magic);
  // The magic alone decides between "not our block" and "our block, but bad". Up to here the
  // result is false with the position put back; after it every fault raises.
  if (static_cast<std::uint32_t>(magic) != kChartBlockMagic) {
    s.SetPosition(start);
    return false;
  }
  std::int64_t length = 0;
  s.ReadInt64(length);
  // Checked before the buffer is allocated, so a damaged length cannot ask for more than the
  // stream holds. The minimum of 4 is the version integer.
  if (length < 4 || length > s.BytesLeft()) s.FormatError("chart block length out of range");
  std::string bytes(static_cast<std::size_t>(length), '\0');
  s.ReadBuffer(bytes.data(), bytes.size());
  // Reading from a copy keeps the values inside the stated length, and leaves s just after the
  // block even if a later version appended values that are not read.
  TMyFileStream body(std::move(bytes));
  std::int32_t version = 0;
  body.ReadInteger(version);
  if (version < 1) body.FormatError("chart block version out of range");
  // Filled apart from Chart, which therefore keeps its old contents if a later value is refused.
  TSignalChartSettings c;
  body.ReadString(c.Title, MarelogVersion);
  ReadAxis(body, c.Bottom);
  ReadAxis(body, c.Left);
  std::int32_t count = 0;
  body.ReadInteger(count);
  // The product is formed in 64 bits so that it cannot overflow. With 1000000 series the block
  // would need 17000000 more bytes, so such a count is refused before the resize.
  if (count < 0 || static_cast<std::int64_t>(count) * kSeriesBytes > body.BytesLeft())
    body.FormatError("chart block series count out of range");
  c.Series.resize(static_cast<std::size_t>(count));
  for (TSignalSeriesSettings& ser : c.Series) {
    std::int32_t kind = 0;
    body.ReadInteger(kind);
    if (kind != 0 && kind != 1) body.FormatError("chart block series type out of range");
    ser.Kind = static_cast<TSignalSeriesKind>(kind);
    std::int32_t color = 0;
    body.ReadInteger(color);
    std::memcpy(&ser.Color, &color, sizeof color);
    ser.Width = FiniteReal(body, "series width");
    if (ser.Width < 0.0 || ser.Width > 100.0)
      body.FormatError("chart block series width out of range");
    body.ReadBoolean(ser.Visible);
  }
  // Later versions may append values; this version's block ends here.
  if (version == kChartBlockVersion && body.BytesLeft() != 0)
    body.FormatError("chart block length does not match its values");
  Chart = std::move(c);
  return true;
}

// Works character by character: a semicolon closes one factor, spaces are dropped, and the last
// factor is closed after the loop. "0.5 ; 0.3" gives "0.5*X;" and then "0.3*X".
std::string OldCalibrationFactorsAsFunctions(const std::string& Text) {
  if (Text == "See Details") return Text;
  std::string out;
  for (char c : Text) {
    if (c == ';')
      out += "*X;";
    else if (c != ' ')
      out += c;
  }
  return out + "*X";
}

void WriteShowSignalContent(TMyFileStream& s, const TShowSignalProject& P) {
  const TShowSignalModel& M = P.Model;
  const TShowSignalInputs& in = M.In;
  s.WriteString(M.FileName);
  s.WriteString(in.EditDataFiles);
  s.WriteString(in.EditNoHeadlines);
  s.WriteString(in.EditGauge1CoulumnNo);
  s.WriteString(in.EditSampleFreq);
  s.WriteBoolean(in.CheckBoxIncludeCalib);
  s.WriteBoolean(in.CheckBoxCustomOffset);
  s.WriteString(in.EditOffset);
  s.WriteString(in.EditGauge1CalibCoef);
  s.WriteString(in.EditNoDataPerPage);
  WriteFileTestParameters(s, M.FileTestParameters);
  s.WriteInteger(M.HeadlineNo);
  // Only the first list of channels, functions and offsets is stored; an empty outer list is
  // written as an empty inner one, so the item is still there for the reader.
  s.WriteArrayOfInteger(M.Gauge1ChannelNo.empty() ? TDynamicVectorInteger{} : M.Gauge1ChannelNo[0]);
  s.WriteExtended(M.SampleFreq);
  s.WriteArrayOfString(M.Gauge1CalibFunction.empty() ? TDynamicVectorString{}
                                                     : M.Gauge1CalibFunction[0]);
  s.WriteArrayOfExtended(M.Offset.empty() ? TDynamicVector{} : M.Offset[0]);
  s.WriteBoolean(P.OutputVisible);
  if (!P.OutputVisible) return;
  // The reader takes one flag and one sample row per series and refuses more series than the chart
  // block holds, so unequal counts are stopped before any plot item is written.
  if (P.SeriesVisible.size() != P.Data.size() || P.Chart.Series.size() != P.Data.size())
    throw EMarelogError("The plot's series, settings and samples differ in number");
  WriteSignalChartBlock(s, P.Chart);
  s.WriteInteger(static_cast<std::int32_t>(P.SeriesVisible.size()));
  for (bool v : P.SeriesVisible) s.WriteBoolean(v);
  s.WriteArrayOfArrayOfSingle(P.Data);
  s.WriteInteger(P.PlotPageNo);
  s.WriteInteger(P.NoDataPerPage);
}

namespace {

// Items 6 onward. Binary is the stream of the binary form (null for the text form, which holds
// neither the header block nor a chart block).
void ReadContent(TOldSectionSource& src, TMyFileStream* Binary, double V, TShowSignalProject& P) {
  // P is filled in place, item by item, so a failure keeps the earlier items. In the binary form
  // src and Binary stand on the same stream, and a block read through one moves the other along.
  TShowSignalModel& M = P.Model;
  TShowSignalInputs& in = M.In;
  M.FileName = src.Str();
  in.EditDataFiles = src.Str();
  in.EditNoHeadlines = src.Str();
  in.EditGauge1CoulumnNo = src.Str();
  in.EditSampleFreq = src.Str();
  if (V < kWithoutSkippedItems) (void)src.Str();
  in.CheckBoxIncludeCalib = src.Bool();
  in.CheckBoxCustomOffset = V >= kWithCalibFunctions ? src.Bool() : in.CheckBoxIncludeCalib;
  in.EditOffset = src.Str();
  in.EditGauge1CalibCoef = src.Str();
  if (V < kWithCalibFunctions)
    in.EditGauge1CalibCoef = OldCalibrationFactorsAsFunctions(in.EditGauge1CalibCoef);
  if (V >= kWithPages) in.EditNoDataPerPage = src.Str();

  TDataFileTestParameters& fp = M.FileTestParameters;
  // Strictly above, unlike the other version tests: a project of exactly 3.855 still has the
  // header values as single items.
  const bool headerBlock = V > kWithHeaderBlock;
  if (headerBlock) {
    if (!Binary) src.Fail("text project with a data file header block");
    ReadFileTestParameters(*Binary, fp, V);
  } else {
    // The single items below set just some of the header's fields, so the rest are cleared first.
    ClearDataFileTestParameters(fp);
    fp.FormatDataFile = src.Str();
    fp.ExtendedFileFormatInfo = src.Str();
    // An empty description is filled in from the format: "ASCII" stays "ASCII", anything else
    // becomes "Binaer".
    if (fp.ExtendedFileFormatInfo.empty())
      fp.ExtendedFileFormatInfo = fp.FormatDataFile == "ASCII" ? "ASCII" : "Binaer";
    fp.FileName = M.FileName;
  }
  M.HeadlineNo = src.Int();
  // In the old layout the header values lie scattered among the model's items, which is why this
  // condition comes back further down.
  if (!headerBlock) {
    fp.FirstColumnTime = src.Bool();
    fp.Channel = src.Channels(V);
  }
  M.Gauge1ChannelNo.assign(1, src.Ints());
  M.SampleFreq = src.Real();
  if (V >= kWithCalibFunctions) {
    M.Gauge1CalibFunction.assign(1, src.Strs());
  } else {
    TDynamicVectorString functions;
    // Turns each stored number into a function text, so 0.5 becomes "0.5*X", the same form newer
    // projects store.
    for (double f : src.Reals()) functions.push_back(FloatToStrGeneral(f) + "*X");
    M.Gauge1CalibFunction.assign(1, functions);
  }
  M.Offset.assign(1, src.Reals());
  if (!headerBlock) {
    fp.TotalChanNo = src.Int();
    if (fp.TotalChanNo < 0 || fp.TotalChanNo > kMaxDataFileChannels)
      src.Fail("channel count out of range");
    // These two have no items of their own in the old layout and are copied from the values read
    // above.
    fp.HeadLineNo = M.HeadlineNo;
    fp.SampleFreq = M.SampleFreq;
  }
  if (V < kWithoutSkippedItems)
    for (int k = 0; k < 3; ++k) (void)src.Int();

  P.OutputVisible = src.Bool();
  if (!P.OutputVisible) return;
  P.ChartRead = false;
  if (V >= kWithChartBlock) {
    if (!Binary) src.Fail("text project with a chart block");
    if (!ReadSignalChartBlock(*Binary, P.Chart)) {
      // The chart of an earlier program: what follows cannot be found.
      P.PlotLost = true;
      // Clearing the flag keeps callers from showing a plot without samples. The return is a
      // normal one, so the project still counts as opened, with its inputs filled.
      P.OutputVisible = false;
      return;
    }
    P.ChartRead = true;
  }
  // The series count sizes two arrays below, so it is checked first against the chart block, if
  // one was read, and against the selected channels.
  const std::int32_t S = src.Int();
  if (S < 0) src.Fail("series count out of range");
  src.CheckCount(S);
  if (P.ChartRead && static_cast<std::size_t>(S) > P.Chart.Series.size())
    src.Fail("more series than the chart block holds");
  if (static_cast<std::size_t>(S) > SelectedChannelCount(M))
    src.Fail("more series than selected channels");
  P.SeriesVisible.assign(static_cast<std::size_t>(S), true);
  P.Data.assign(static_cast<std::size_t>(S), {});
  for (std::int32_t i = 0; i < S; ++i) {
    P.SeriesVisible[static_cast<std::size_t>(i)] = src.Bool();
    // Before 3.8 each flag is followed at once by its own sample count and samples; later versions
    // store only the flags in this loop.
    if (V < kWithPages) {
      const std::int32_t n = src.Int();
      if (n < 0) src.Fail("sample count out of range");
      src.CheckCount(n);
      TDynamicVectorSingle& row = P.Data[static_cast<std::size_t>(i)];
      row.resize(static_cast<std::size_t>(n));
      for (float& x : row) x = src.Single();
    }
  }
  if (V >= kWithPages) {
    P.Data = src.SingleMatrix();
    if (P.Data.size() != static_cast<std::size_t>(S))
      src.Fail("sample rows without one per series");
    P.PlotPageNo = src.Int();
    P.NoDataPerPage = src.Int();
    // Page numbers start at 0, and a page holds at least one sample.
    if (P.PlotPageNo < 0 || P.NoDataPerPage < 1) src.Fail("page out of range");
  } else {
    P.PlotPageNo = 0;
    P.NoDataPerPage = kAllDataPerPage;
  }
  // The block may hold more series than the plot; the surplus settings are dropped so that
  // settings, flags and rows agree in number, as saving demands.
  if (P.ChartRead) P.Chart.Series.resize(static_cast<std::size_t>(S));
}

TOpenProjectResult OpenBinary(TMyFileStream& s, TShowSignalProject& P, TProjectFileState& State,
                              TUserPrompt& Prompt) {
  // Declared outside the try so that the handler can see it. It stays false if the header itself
  // cannot be read.
  bool newer = false;
  try {
    s.SetPosition(0);
    const TProjectHeader h = ReadProjectHeader(s);
    State.ProjectVersion = h.Version;
    State.ProjectFormat = h.Format;
    newer = h.Version > MarelogVersion;
    P.StoredProjectFileName = h.ProjectFileName;
    TBinaryOldSectionSource src(s, h.Version);
    ReadContent(src, &s, h.Version, P);
    return TOpenProjectResult::Opened;
  } catch (const std::exception&) {
    return ProjectReadFailed(newer, State, Prompt);
  }
}

TOpenProjectResult OpenText(TTextFile& f, TShowSignalProject& P, TProjectFileState& State,
                            TUserPrompt& Prompt) {
  bool newer = false;
  try {
    const TTextProjectHeader h = TextReadProjectHeader(f);
    State.ProjectVersion = h.Version;
    State.ProjectFormat = h.Format;
    newer = h.Version > MarelogVersion;
    TTextOldSectionSource src(f);
    // The text header does not deliver the project file name, so it is read here as the first
    // item, and only for versions that have it.
    if (h.Version >= kWithProjectFileName) P.StoredProjectFileName = src.Str();
    ReadContent(src, nullptr, h.Version, P);
    return TOpenProjectResult::Opened;
  } catch (const std::exception&) {
    return ProjectReadFailed(newer, State, Prompt);
  }
}

}  // namespace

bool SaveShowSignalProject(const std::filesystem::path& FileName, std::int32_t Format,
                           const TShowSignalProject& P, TProjectFileState& State,
                           TUserPrompt& Prompt) {
  return SaveProjectFrame(FileName, Format, kShowSignalProjectType, State, Prompt,
                          [&P](TMyFileStream& s) { WriteShowSignalContent(s, P); });
}

TOpenProjectResult OpenShowSignalProjectBytes(const std::string& Bytes, std::int32_t Format,
                                              TShowSignalProject& P, TProjectFileState& State,
                                              TUserPrompt& Prompt) {
  if (Format == 0) {
    TMyFileStream s(Bytes);
    return OpenBinary(s, P, State, Prompt);
  }
  TTextFile f(Bytes);
  return OpenText(f, P, State, Prompt);
}

TOpenProjectResult OpenShowSignalProject(const std::filesystem::path& FileName, std::int32_t Format,
                                         TShowSignalProject& P, TProjectFileState& State,
                                         TUserPrompt& Prompt) {
  if (Format == 0) {
    // The stream is made outside the try in OpenBinary, so an exception from opening the file
    // reaches the caller instead of becoming a result.
    TMyFileStream s(FileName, TMyFileStream::fmOpenRead);
    return OpenBinary(s, P, State, Prompt);
  }
  TTextFile f(FileName, TTextFile::fmOpenRead);
  return OpenText(f, P, State, Prompt);
}
