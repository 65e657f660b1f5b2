/*
 * Stores the content of a wave gauge calibration project and reads it back from binary or text
 * files. Saving writes one layout, the current one. Reading goes through a common source for both
 * file forms, and the version in the header decides which fields are present, which are skipped
 * and which get defaults. After the last field the reader checks that the lists fit each other. An
 * exception while a project is parsed ends in ProjectReadFailed, and the project record then keeps
 * whatever had been read so far. Writer and reader must keep the same order of fields.
 */
#include "calibration/calibration_project.h"

#include <algorithm>

#include "types/errors.h"
#include "types/number_text.h"
#include "types/project_section_reader.h"
#include "types/shared_record_streams.h"
#include "types/text_project.h"

namespace {

// Versions at which items of the project appeared or changed.
constexpr double kWithProjectFileName = 2.67;
constexpr double kWithAllInputCounts = 2.97;  // counts 26 and 28 stored above this version
constexpr double kWithPositionEdits = 3.834;  // positions, means and results above this version
constexpr double kWithHeaderBlock = 3.855;    // the file headers stored above this version
constexpr double kWithCurrentNames = 3.863;   // header file names replaced below this version

// Together with the minimum of 2 this bounds the number of positions that ReadContent accepts, and
// so the size of its lists.
constexpr std::int32_t kMaxPositions = 10;

}  // namespace

// Nothing here depends on a version, so a new field also needs a version limit in ReadContent. The
// two count checks come after some fields were written; when one throws, the stream holds an
// incomplete project.
void WriteWaveGaugeCalibrationContent(TMyFileStream& s, const TWaveGaugeCalibrationProject& P) {
  s.WriteInteger(P.Source);
  s.WriteInteger(P.NoDataFiles);
  // The reader takes exactly NoDataFiles names, so another number of names would shift every field
  // after them. Three files with two names raise the error.
  if (P.DataFileNames.size() != static_cast<std::size_t>(std::max(P.NoDataFiles, 0)))
    throw EMarelogError("The data file names differ from the number of data files");
  for (const std::string& n : P.DataFileNames) s.WriteString(n);
  s.WriteInteger(static_cast<std::int32_t>(P.BoardItems.size()));
  for (const std::string& n : P.BoardItems) s.WriteString(n);
  s.WriteInteger(P.BoardIndex);
  s.WriteInteger(static_cast<std::int32_t>(P.InputTypeItems.size()));
  for (const std::string& n : P.InputTypeItems) s.WriteString(n);
  s.WriteInteger(P.InputTypeIndex);
  s.WriteString(P.EditDataFiles);
  s.WriteString(P.EditNoHeadlines);
  s.WriteString(P.EditSampleFreq);
  s.WriteString(P.EditGaugeChannelNo);
  s.WriteString(P.EditNoPoints);
  s.WriteString(P.EditPolyOrder);
  // This number is not written by itself. ReadContent takes it from EditNoPoints, so that text
  // must give the same number.
  const std::size_t N = P.PositionTexts.size();
  if (P.TimeStartTexts.size() != N || P.TimeEndTexts.size() != N)
    throw EMarelogError("The position and time edits differ in number");
  // Times are stored in pairs and the positions follow as a block. Two positions give start 0, end
  // 0, start 1, end 1, position 0, position 1.
  for (std::size_t p = 0; p < N; ++p) {
    s.WriteString(P.TimeStartTexts[p]);
    s.WriteString(P.TimeEndTexts[p]);
  }
  for (const std::string& t : P.PositionTexts) s.WriteString(t);
  WriteFilesTestParameters(s, P.FilesTestParameters);
  s.WriteArrayOfInteger(P.HeadLineNo);
  s.WriteArrayOfExtended(P.SampleFreq);
  s.WriteArrayOfArrayOfInteger(P.GaugeChannelNo);
  s.WriteArrayOfArrayOfExtended(P.PosTimeStart);
  s.WriteArrayOfArrayOfExtended(P.PosTimeEnd);
  for (std::int32_t c : P.NoInputChannels) s.WriteInteger(c);
  s.WriteInteger(P.NumberOfChannels);
  s.WriteArrayOfInteger(P.Reliabillity);
  s.WriteArrayOfArrayOfExtended(P.MeanPos);
  s.WriteArrayOfArrayOfExtended(P.VarPos);
  s.WriteArrayOfString(P.FileNameVector);
  s.WriteArrayOfInteger(P.ChannelNoVec);
  s.WriteBoolean(P.OutputVisible);
  s.WriteString(P.DescriptionProjectTitle);
  s.WriteString(P.DescriptionDrawnBy);
  s.WriteString(P.DescriptionTestDescription);
}

namespace {

// Reads a count and then that many texts, the counterpart of the BoardItems and InputTypeItems
// loops of the writer. The count comes from the file, so it is checked before the list is sized.
TDynamicVectorString NamesOf(TOldSectionSource& src) {
  const std::int32_t n = src.Int();
  if (n < 0) src.Fail("item count out of range");
  src.CheckCount(n);
  TDynamicVectorString names(static_cast<std::size_t>(n));
  for (std::string& s : names) s = src.Str();
  return names;
}

// Each call on src consumes the next stored field, so the order of the reads is the file format,
// even where a value is only used further down. Binary is the stream under src, or null for a text
// project. V is the version of the file, not of the program.
void ReadContent(TOldSectionSource& src, TMyFileStream* Binary, double V,
                 TWaveGaugeCalibrationProject& P, const TRebaseFileName& Rebase) {
  P.Source = src.Int();
  if (P.Source < 0 || P.Source > 2) src.Fail("source out of range");
  P.NoDataFiles = src.Int();
  if (P.NoDataFiles < 0) src.Fail("number of data files out of range");
  src.CheckCount(P.NoDataFiles);
  const std::size_t F = static_cast<std::size_t>(P.NoDataFiles);
  P.DataFileNames.assign(F, {});
  for (std::string& name : P.DataFileNames) {
    name = src.Str();
    // Names are changed only from version 2.67 on and only if the caller gave a Rebase function;
    // otherwise they stay as stored.
    if (V >= kWithProjectFileName && Rebase) name = Rebase(P.StoredProjectFileName, name);
  }
  P.BoardItems = NamesOf(src);
  P.BoardIndex = src.Int();
  P.InputTypeItems = NamesOf(src);
  P.InputTypeIndex = src.Int();
  P.EditDataFiles = src.Str();
  // With a single file the edit follows its name, which may just have been rebased; the stored
  // text would still show the old place.
  if (F == 1) P.EditDataFiles = P.DataFileNames[0];
  P.EditNoHeadlines = src.Str();
  P.EditSampleFreq = src.Str();

  P.HasPositionEdits = V > kWithPositionEdits;
  // Projects up to version 3.834 have two positions and store no number of them.
  std::int32_t N = 2;
  if (P.HasPositionEdits) {
    P.EditGaugeChannelNo = src.Str();
    P.EditNoPoints = src.Str();
    P.EditPolyOrder = src.Str();
    const std::optional<std::int32_t> n = TryStrToInt(P.EditNoPoints);
    // The text must be a whole number from 2 to 10: "1", "11" and "abc" all fail. The number
    // decides how many texts are read next, so it is checked first.
    if (!n || *n < 2 || *n > kMaxPositions) src.Fail("number of positions out of range");
    N = *n;
  }
  const std::size_t NP = static_cast<std::size_t>(N);
  P.TimeStartTexts.assign(NP, {});
  P.TimeEndTexts.assign(NP, {});
  for (std::size_t p = 0; p < NP; ++p) {
    P.TimeStartTexts[p] = src.Str();
    P.TimeEndTexts[p] = src.Str();
  }
  if (P.HasPositionEdits) {
    P.PositionTexts.assign(NP, {});
    for (std::string& t : P.PositionTexts) t = src.Str();
  } else {
    // Older projects store only the text of the second position; the first is fixed at 0.0.
    P.PositionTexts = {"0.0", src.Str()};
  }

  // The limit itself is excluded: a project of exactly version 3.855 still has the separate lists.
  const bool headerBlock = V > kWithHeaderBlock;
  TDynamicVectorString formats, extended;
  if (headerBlock) {
    // The header block is read from the stream itself and not through src, which a text project
    // cannot offer.
    if (!Binary) src.Fail("text project with data file header blocks");
    // This read continues where src stopped, and src continues after it, so both must work on the
    // same stream position.
    ReadFilesTestParameters(*Binary, P.FilesTestParameters, V);
    if (P.FilesTestParameters.size() != F) src.Fail("file headers without one per data file");
    // Here the names inside the headers are replaced by those read above, which are already
    // rebased.
    if (V < kWithCurrentNames)
      for (std::size_t f = 0; f < F; ++f) P.FilesTestParameters[f].FileName = P.DataFileNames[f];
  } else {
    // Read at their place in the file but kept aside, since the headers they belong to are only
    // built after the last of these lists.
    formats = src.Strs();
    extended = src.Strs();
  }
  P.HeadLineNo = src.Ints();
  TDynamicVectorBoolean firstColumnTime;
  std::vector<ChannelArray> channels;
  if (!headerBlock) {
    firstColumnTime = src.Bools();
    // There is one channel array per data file, with no count of its own at this level.
    channels.resize(F);
    for (ChannelArray& c : channels) c = src.Channels(V);
  }
  P.SampleFreq = src.Reals();
  if (P.HasPositionEdits) P.GaugeChannelNo = src.IntMatrix();
  if (!headerBlock) {
    const TDynamicVector depth = src.Reals();
    const TDynamicVectorInteger counts = src.Ints();
    P.FilesTestParameters.assign(F, {});
    // Gathers the separate lists into one header per file. A list that is too short leaves the
    // cleared value: with three files and two depths, the third file keeps the depth set by
    // ClearDataFileTestParameters.
    for (std::size_t f = 0; f < F; ++f) {
      TDataFileTestParameters& fp = P.FilesTestParameters[f];
      ClearDataFileTestParameters(fp);
      fp.FileName = P.DataFileNames[f];
      if (f < counts.size()) fp.TotalChanNo = counts[f];
      if (f < channels.size()) fp.Channel = channels[f];
      if (f < depth.size()) fp.TestSpecPar.WaterDepth = depth[f];
      if (f < firstColumnTime.size()) fp.FirstColumnTime = firstColumnTime[f];
      if (f < formats.size()) fp.FormatDataFile = formats[f];
      if (f < extended.size()) fp.ExtendedFileFormatInfo = extended[f];
      // Without stored format information it is derived from the data format: "ASCII" stays
      // "ASCII", and every other text, an empty one included, becomes "Binaer".
      if (fp.ExtendedFileFormatInfo.empty())
        fp.ExtendedFileFormatInfo = fp.FormatDataFile == "ASCII" ? "ASCII" : "Binaer";
      if (f < P.HeadLineNo.size()) fp.HeadLineNo = P.HeadLineNo[f];
      if (f < P.SampleFreq.size()) fp.SampleFreq = P.SampleFreq[f];
    }
  }
  if (!P.HasPositionEdits) {
    P.PosTimeStart.assign(NP, TDynamicVector(F, -1.0));
    P.PosTimeEnd.assign(NP, TDynamicVector(F, -1.0));
    // The older layout has a list over the files for the start and the end of each of the two
    // positions. One more list follows them; it is read and dropped so that the next read starts
    // at the input counts.
    P.PosTimeStart[0] = src.Reals();
    P.PosTimeEnd[0] = src.Reals();
    P.PosTimeStart[1] = src.Reals();
    P.PosTimeEnd[1] = src.Reals();
    (void)src.Reals();
  } else {
    P.PosTimeStart = src.RealMatrix();
    P.PosTimeEnd = src.RealMatrix();
  }
  // Up to version 2.97 only the first and third counts are stored. Stored values 8 and 16 then
  // give 8, 0, 16, 0.
  P.NoInputChannels[0] = src.Int();
  P.NoInputChannels[1] = V > kWithAllInputCounts ? src.Int() : 0;
  P.NoInputChannels[2] = src.Int();
  P.NoInputChannels[3] = V > kWithAllInputCounts ? src.Int() : 0;
  P.NumberOfChannels = src.Int();

  P.HasResults = V > kWithPositionEdits;
  if (P.HasResults) {
    P.Reliabillity = src.Ints();
    P.MeanPos = src.RealMatrix();
    P.VarPos = src.RealMatrix();
    P.FileNameVector = src.Strs();
    P.ChannelNoVec = src.Ints();
    P.OutputVisible = src.Bool();
    P.DescriptionProjectTitle = src.Str();
    P.DescriptionDrawnBy = src.Str();
    P.DescriptionTestDescription = src.Str();
  } else {
    // A project without results gets an empty row per position, which passes the shape checks
    // below.
    P.MeanPos.assign(NP, {});
    P.VarPos.assign(NP, {});
  }

  // The shapes the window relies on: one row per position, the measured rows alike, per-file
  // lists of one entry per file (times of boards keep one element; they are refitted).
  if (P.MeanPos.size() != NP || P.VarPos.size() != NP)
    src.Fail("means without one row per position");
  // The first row sets the length. Rows of 3 and 0 values pass, as an empty row is allowed, but 3
  // and 2 fail, and so do 0 and 2. Each row of variances must be as long as its row of means.
  const std::size_t rows = P.MeanPos[0].size();
  for (std::size_t p = 0; p < NP; ++p) {
    if (!P.MeanPos[p].empty() && P.MeanPos[p].size() != rows) src.Fail("means of unequal rows");
    if (P.VarPos[p].size() != P.MeanPos[p].size()) src.Fail("variances unlike the means");
  }
  // Every result row needs a file name and a channel number at its own index; longer lists are
  // accepted.
  if (rows > 0 && (P.FileNameVector.size() < rows || P.ChannelNoVec.size() < rows))
    src.Fail("result rows without their source");
  if (P.PosTimeStart.size() != NP || P.PosTimeEnd.size() != NP)
    src.Fail("times without one row per position");
  if (P.HeadLineNo.size() != F || P.SampleFreq.size() != F)
    src.Fail("per-file lists without one entry per file");
  for (std::size_t p = 0; p < NP; ++p) {
    // Fits each row to the number of files: the single time 5 with three files becomes 5, -1, -1,
    // and a longer row is cut.
    P.PosTimeStart[p].resize(F, -1.0);
    P.PosTimeEnd[p].resize(F, -1.0);
  }
  // Gives one row of channels per file, adding empty rows or dropping surplus ones. With a Source
  // above 0 there is at least one row, even without data files.
  P.GaugeChannelNo.resize(std::max<std::size_t>(F, P.Source > 0 ? 1 : 0));
}

// State and newer are set before the content is read, so a failure further on can still be
// reported with the version known. If the header itself cannot be read, newer stays false.
TOpenProjectResult OpenBinary(TMyFileStream& s, TWaveGaugeCalibrationProject& P,
                              TProjectFileState& State, TUserPrompt& Prompt,
                              const TRebaseFileName& Rebase) {
  bool newer = false;
  try {
    s.SetPosition(0);
    const TProjectHeader h = ReadProjectHeader(s);
    State.ProjectVersion = h.Version;
    State.ProjectFormat = h.Format;
    newer = h.Version > MarelogVersion;
    P.StoredProjectFileName = h.ProjectFileName;
    TBinaryOldSectionSource src(s, h.Version);
    ReadContent(src, &s, h.Version, P, Rebase);
    return TOpenProjectResult::Opened;
  } catch (const std::exception&) {
    return ProjectReadFailed(newer, State, Prompt);
  }
}

TOpenProjectResult OpenText(TTextFile& f, TWaveGaugeCalibrationProject& P, TProjectFileState& State,
                            TUserPrompt& Prompt, const TRebaseFileName& Rebase) {
  bool newer = false;
  try {
    const TTextProjectHeader h = TextReadProjectHeader(f);
    State.ProjectVersion = h.Version;
    State.ProjectFormat = h.Format;
    newer = h.Version > MarelogVersion;
    TTextOldSectionSource src(f);
    // Refused before any content is read, since the header block exists only in binary form.
    if (h.Version > kWithHeaderBlock) src.Fail("text project of a version with header blocks");
    // In a text project the stored project file name follows the header as a field of its own,
    // while a binary header carries it. It must be read before ReadContent, which rebases the data
    // file names with it.
    if (h.Version >= kWithProjectFileName) P.StoredProjectFileName = src.Str();
    ReadContent(src, nullptr, h.Version, P, Rebase);
    return TOpenProjectResult::Opened;
  } catch (const std::exception&) {
    return ProjectReadFailed(newer, State, Prompt);
  }
}

}  // namespace

// The frame calls the function to write the content into its stream; P is held by reference and
// must stay unchanged until the save returns.
bool SaveWaveGaugeCalibrationProject(const std::filesystem::path& FileName, std::int32_t Format,
                                     const TWaveGaugeCalibrationProject& P,
                                     TProjectFileState& State, TUserPrompt& Prompt) {
  return SaveProjectFrame(FileName, Format, kWaveGaugeCalibrationProjectType, State, Prompt,
                          [&P](TMyFileStream& s) { WriteWaveGaugeCalibrationContent(s, P); });
}

TOpenProjectResult OpenWaveGaugeCalibrationProjectBytes(
    const std::string& Bytes, std::int32_t Format, TWaveGaugeCalibrationProject& P,
    TProjectFileState& State, TUserPrompt& Prompt, const TRebaseFileName& Rebase) {
  // Format 0 is binary; every other value is read as text.
  if (Format == 0) {
    TMyFileStream s(Bytes);
    return OpenBinary(s, P, State, Prompt, Rebase);
  }
  TTextFile f(Bytes);
  return OpenText(f, P, State, Prompt, Rebase);
}

TOpenProjectResult OpenWaveGaugeCalibrationProject(const std::filesystem::path& FileName,
                                                   std::int32_t Format,
                                                   TWaveGaugeCalibrationProject& P,
                                                   TProjectFileState& State, TUserPrompt& Prompt,
                                                   const TRebaseFileName& Rebase) {
  if (Format == 0) {
    // The file is opened outside the try block of OpenBinary, so an exception raised by opening it
    // goes to the caller and not to ProjectReadFailed. The same holds for the text file below.
    TMyFileStream s(FileName, TMyFileStream::fmOpenRead);
    return OpenBinary(s, P, State, Prompt, Rebase);
  }
  TTextFile f(FileName, TTextFile::fmOpenRead);
  return OpenText(f, P, State, Prompt, Rebase);
}
