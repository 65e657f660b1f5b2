/*
 * Keeps the state of a data file conversion as parallel vectors with one entry per input file, and
 * stores it as a project in a binary or a text form. Save and Open choose the form by Format and
 * hand a body writer or reader to the shared project frame code. Both forms hold the same values
 * in the same order, so a change to one body must be made in its reader and in the other form too.
 * Writers check the vector lengths before the first value, readers after the last.
 */
#include "datafiles/conversion_project.h"

#include <algorithm>

#include "types/errors.h"
#include "types/shared_record_streams.h"

namespace {

// The per-file vectors of the state, for size checks.
template <typename State, typename F>
void ForEachPerFileVector(State& S, F f) {
  // FileNames and ProjectInfoSampleTime are not visited: the names follow a looser rule in
  // CheckVectorSizes, and the sample times are not stored in a project. A new stored per-file
  // vector has to be added here or its length goes unchecked.
  f(S.FormatDataFile.size());
  f(S.HeadLineNo.size());
  f(S.TotalChanNo.size());
  f(S.FirstColumnTime.size());
  f(S.SampleFreq.size());
  f(S.Channel.size());
  f(S.Spectrum.size());
  f(S.SpreadingDist.size());
  f(S.GammaDataType.size());
  f(S.Gamma.size());
  f(S.WaveHeight.size());
  f(S.WavePeriod.size());
  f(S.Direction.size());
  f(S.Spreading.size());
  f(S.WaterDepth.size());
  f(S.WaterDepthRef.size());
  f(S.WAF.size());
  f(S.ModelScale.size());
  f(S.ProjectTitle.size());
  f(S.TestDescription.size());
}

// Guards the writers against a state whose lists are out of step. With fewer than 2 files
// FileNames may be empty, because StoredFileName then takes the edit text; with 3 files and 2
// names this throws. A negative count counts as 0 for the comparison but still fails.
void CheckVectorSizes(const TDataFileConversionState& S) {
  const auto n = static_cast<std::size_t>(S.NoDataFiles < 0 ? 0 : S.NoDataFiles);
  bool ok = S.NoDataFiles >= 0 && S.FileNames.size() >= (n < 2 ? 0 : n);
  // The flag is combined with its earlier value, so one wrong length is enough to fail.
  ForEachPerFileVector(S, [&](std::size_t size) { ok = ok && size == n; });
  if (!ok) throw EMarelogError("The file lists of the conversion do not match the file count");
}

// The name stored for file i: with fewer than 2 files the text of the input edit.
std::string StoredFileName(const TDataFileConversionState& S, std::size_t i) {
  // Indexing FileNames for a single file could run past its end, as CheckVectorSizes lets the list
  // be empty in that case.
  if (S.NoDataFiles < 2) return S.EditDataFilesText;
  return S.FileNames[i];
}

// Defaults of the rows that projects before 3.67 lack; the header values read stay.
void SetOldTestDescriptionDefaults(TDataFileConversionState& S) {
  const auto n = static_cast<std::size_t>(S.NoDataFiles);
  S.Spectrum.assign(n, -1);
  S.SpreadingDist.assign(n, -1);
  // 0 here, whereas ResetConversionFile uses -1 for a file whose header has not been read.
  S.GammaDataType.assign(n, 0);
  S.Gamma.assign(n, 0.0);
  S.WaveHeight.assign(n, 0.0);
  S.WavePeriod.assign(n, 0.0);
  S.Direction.assign(n, 0.0);
  S.Spreading.assign(n, 0.0);
  S.WaterDepthRef.assign(n, 0.0);
  S.WAF.assign(n, 0.0);
  // A scale of 1 rather than 0, the same default as in ResetConversionFile.
  S.ModelScale.assign(n, 1.0);
  S.ProjectTitle.assign(n, std::string());
  S.TestDescription.assign(n, std::string());
}

[[noreturn]] void SizeError() {
  throw EFileFormatError("Error in file format: per-file list does not match the file count");
}

// The array readers are not told the file count, so a damaged project could yield lists of other
// lengths. Later code indexes these vectors by file number without a check, so a mismatch is
// refused here.
void CheckReadSizes(TDataFileConversionState& S) {
  const auto n = static_cast<std::size_t>(S.NoDataFiles);
  ForEachPerFileVector(S, [&](std::size_t size) {
    if (size != n) SizeError();
  });
}

// A channel count the run would size a channel table to; false when it is out of range.
bool ChannelCountsInRange(const TDynamicVectorInteger& counts) {
  // Both limits are allowed: 0 and kMaxDataFileChannels pass, -1 does not.
  return std::all_of(counts.begin(), counts.end(),
                     [](std::int32_t c) { return c >= 0 && c <= kMaxDataFileChannels; });
}

}  // namespace

// Puts entry i back to its state before a header is read. The vectors must already be longer than
// i, as nothing is checked. The name in FileNames is left alone.
void ResetConversionFile(TDataFileConversionState& S, std::size_t i) {
  S.FormatDataFile[i].clear();
  S.HeadLineNo[i] = 0;
  S.TotalChanNo[i] = 0;
  S.FirstColumnTime[i] = false;
  S.SampleFreq[i] = 0.0;
  S.Channel[i].clear();
  // -1 stands for no value in the three selection fields, since 0 is a value they can hold.
  S.Spectrum[i] = -1;
  S.SpreadingDist[i] = -1;
  S.GammaDataType[i] = -1;
  S.Gamma[i] = 0.0;
  S.WaveHeight[i] = 0.0;
  S.WavePeriod[i] = 0.0;
  S.Direction[i] = 0.0;
  S.Spreading[i] = 0.0;
  S.WaterDepth[i] = 0.0;
  S.WaterDepthRef[i] = 0.0;
  S.WAF[i] = 0.0;
  S.ModelScale[i] = 1.0;
  S.ProjectTitle[i].clear();
  S.TestDescription[i].clear();
  S.ProjectInfoSampleTime[i].clear();
}

// Fits the per-file vectors to NoDataFiles. Entries that remain keep their values and only added
// ones are reset: growing from 2 to 5 resets entries 2, 3 and 4, and shrinking from 5 to 2 leaves
// the first two untouched. FileNames is not resized.
void SizeConversionVectors(TDataFileConversionState& S) {
  const auto n = static_cast<std::size_t>(S.NoDataFiles < 0 ? 0 : S.NoDataFiles);
  // Taken before the resize, and from this one vector on behalf of the others, so they must have
  // equal lengths on entry.
  const std::size_t old = S.FormatDataFile.size();
  S.FormatDataFile.resize(n);
  S.HeadLineNo.resize(n);
  S.TotalChanNo.resize(n);
  S.FirstColumnTime.resize(n);
  S.SampleFreq.resize(n);
  S.Channel.resize(n);
  S.Spectrum.resize(n);
  S.SpreadingDist.resize(n);
  S.GammaDataType.resize(n);
  S.Gamma.resize(n);
  S.WaveHeight.resize(n);
  S.WavePeriod.resize(n);
  S.Direction.resize(n);
  S.Spreading.resize(n);
  S.WaterDepth.resize(n);
  S.WaterDepthRef.resize(n);
  S.WAF.resize(n);
  S.ModelScale.resize(n);
  S.ProjectTitle.resize(n);
  S.TestDescription.resize(n);
  S.ProjectInfoSampleTime.resize(n);
  // resize alone would leave zeros, but some fields start at -1 or 1.
  for (std::size_t i = old; i < n; ++i) ResetConversionFile(S, i);
}

// Gathers the entries of file i into one record, the reverse of SetConversionFileParameters.
// GammaDataType is not part of the result; a caller that needs it must take it from the state. The
// index must be below the size of the per-file vectors.
TDataFileTestParameters ConversionFileParameters(const TDataFileConversionState& S, std::size_t i) {
  TDataFileTestParameters P;
  // The list of names may be shorter than the other vectors, so the name alone is checked and
  // falls back to an empty one.
  P.FileName = i < S.FileNames.size() ? S.FileNames[i] : std::string();
  P.FormatDataFile = S.FormatDataFile[i];
  P.SampleTimeStr = S.ProjectInfoSampleTime[i];
  P.HeadLineNo = S.HeadLineNo[i];
  P.TotalChanNo = S.TotalChanNo[i];
  P.FirstColumnTime = S.FirstColumnTime[i];
  P.TestSpecPar.Spectrum = S.Spectrum[i];
  P.TestSpecPar.Gamma = S.Gamma[i];
  P.TestSpecPar.WaveHeight = S.WaveHeight[i];
  P.TestSpecPar.WavePeriod = S.WavePeriod[i];
  P.TestSpecPar.WaterDepth = S.WaterDepth[i];
  P.WaterDepthRef = S.WaterDepthRef[i];
  P.SpreadingDist = S.SpreadingDist[i];
  P.Direction = S.Direction[i];
  P.Spreading = S.Spreading[i];
  P.WAF = S.WAF[i];
  P.SampleFreq = S.SampleFreq[i];
  // ModelScale in the state and LengthScale in the record are the same value under two names.
  P.LengthScale = S.ModelScale[i];
  P.ProjectTitle = S.ProjectTitle[i];
  P.TestDescription = S.TestDescription[i];
  P.Channel = S.Channel[i];
  return P;
}

// Overwrites the entries of file i with a header's values. P.FileName is not copied back: the name
// in S.FileNames stays as the caller set it. GammaDataType comes as a separate argument.
void SetConversionFileParameters(TDataFileConversionState& S, std::size_t i,
                                 const TDataFileTestParameters& P, std::int32_t GammaDataType) {
  S.FormatDataFile[i] = P.FormatDataFile;
  S.ProjectInfoSampleTime[i] = P.SampleTimeStr;
  S.HeadLineNo[i] = P.HeadLineNo;
  S.TotalChanNo[i] = P.TotalChanNo;
  S.FirstColumnTime[i] = P.FirstColumnTime;
  S.Spectrum[i] = P.TestSpecPar.Spectrum;
  S.Gamma[i] = P.TestSpecPar.Gamma;
  S.WaveHeight[i] = P.TestSpecPar.WaveHeight;
  S.WavePeriod[i] = P.TestSpecPar.WavePeriod;
  S.WaterDepth[i] = P.TestSpecPar.WaterDepth;
  S.WaterDepthRef[i] = P.WaterDepthRef;
  S.SpreadingDist[i] = P.SpreadingDist;
  S.GammaDataType[i] = GammaDataType;
  S.Direction[i] = P.Direction;
  S.Spreading[i] = P.Spreading;
  S.WAF[i] = P.WAF;
  S.SampleFreq[i] = P.SampleFreq;
  S.ModelScale[i] = P.LengthScale;
  S.ProjectTitle[i] = P.ProjectTitle;
  S.TestDescription[i] = P.TestDescription;
  S.Channel[i] = P.Channel;
}

// ---- Binary form ----------------------------------------------------------------------------

void WriteDataFileConversionBody(TMyFileStream& s, const TDataFileConversionState& S) {
  // Checked before anything is written, because the reader rejects a project whose lists differ
  // from the file count.
  CheckVectorSizes(S);
  s.WriteInteger(S.ParameterToConvertIndex);
  // The count goes before the names and channel tables, which carry no count of files of their
  // own; the reader uses it to know how many follow.
  s.WriteInteger(S.NoDataFiles);
  for (std::size_t i = 0; i < static_cast<std::size_t>(S.NoDataFiles); ++i) {
    s.WriteString(StoredFileName(S, i));
  }
  s.WriteInteger(S.DataFileFormatOutIndex);
  s.WriteString(S.EditDataFilesText);
  s.WriteString(S.EditOutputFolderText);
  s.WriteArrayOfString(S.FormatDataFile);
  s.WriteArrayOfInteger(S.HeadLineNo);
  s.WriteArrayOfBoolean(S.FirstColumnTime);
  for (const auto& channels : S.Channel) WriteChannelArray(s, channels);
  s.WriteArrayOfExtended(S.SampleFreq);
  // Stays ahead of the test description block, since the reader expects it in projects of each
  // version while that block is present only from a certain version on.
  s.WriteArrayOfExtended(S.WaterDepth);
  s.WriteArrayOfInteger(S.Spectrum);
  s.WriteArrayOfInteger(S.SpreadingDist);
  s.WriteArrayOfInteger(S.GammaDataType);
  s.WriteArrayOfExtended(S.Gamma);
  s.WriteArrayOfExtended(S.WaveHeight);
  s.WriteArrayOfExtended(S.WavePeriod);
  s.WriteArrayOfExtended(S.Direction);
  s.WriteArrayOfExtended(S.Spreading);
  s.WriteArrayOfExtended(S.WaterDepthRef);
  s.WriteArrayOfExtended(S.WAF);
  s.WriteArrayOfExtended(S.ModelScale);
  s.WriteArrayOfString(S.ProjectTitle);
  s.WriteArrayOfString(S.TestDescription);
  // Written last, after the block that depends on the version, and read back from the same place.
  s.WriteArrayOfInteger(S.TotalChanNo);
}

void ReadDataFileConversionBody(TMyFileStream& s, TDataFileConversionState& S, double Version) {
  // Starts from a fresh state so nothing of an earlier project survives. When a later read throws,
  // S is left partly filled.
  S = TDataFileConversionState();
  s.ReadInteger(S.ParameterToConvertIndex);
  // Each stored name takes at least its 8-byte count.
  S.NoDataFiles = s.ReadCount32(8);
  const auto n = static_cast<std::size_t>(S.NoDataFiles);
  S.FileNames.resize(n);
  for (auto& name : S.FileNames) s.ReadString(name, Version);
  s.ReadInteger(S.DataFileFormatOutIndex);
  s.ReadString(S.EditDataFilesText, Version);
  s.ReadString(S.EditOutputFolderText, Version);
  s.ReadArrayOfString(S.FormatDataFile, Version);
  s.ReadArrayOfInteger(S.HeadLineNo);
  s.ReadArrayOfBoolean(S.FirstColumnTime);
  // Stored bytes may hold other nonzero values; they are reduced to 0 or 1.
  for (auto& b : S.FirstColumnTime) b = b ? 1 : 0;
  S.Channel.resize(n);
  for (auto& channels : S.Channel) {
    // Projects below this version hold the channel tables in an older layout, which needs its own
    // reader.
    if (Version < kCurrentChannelTableVersion) {
      ReadOldChannelArray(s, channels, Version);
    } else {
      ReadChannelArray(s, channels, Version);
    }
  }
  s.ReadArrayOfExtended(S.SampleFreq, Version);
  s.ReadArrayOfExtended(S.WaterDepth, Version);
  // Older projects go from the water depths directly to the channel counts, so reading the block
  // there would take the wrong bytes.
  if (Version >= kConversionTestDescriptionVersion) {
    s.ReadArrayOfInteger(S.Spectrum);
    s.ReadArrayOfInteger(S.SpreadingDist);
    // Strictly greater, unlike the test above: the version named by the constant itself still
    // lacks this list. Such projects have the rest of the block, and the list is filled with 0
    // instead.
    if (Version > kConversionGammaDataTypeAfter) {
      s.ReadArrayOfInteger(S.GammaDataType);
    } else {
      S.GammaDataType.assign(n, 0);
    }
    s.ReadArrayOfExtended(S.Gamma, Version);
    s.ReadArrayOfExtended(S.WaveHeight, Version);
    s.ReadArrayOfExtended(S.WavePeriod, Version);
    s.ReadArrayOfExtended(S.Direction, Version);
    s.ReadArrayOfExtended(S.Spreading, Version);
    s.ReadArrayOfExtended(S.WaterDepthRef, Version);
    s.ReadArrayOfExtended(S.WAF, Version);
    s.ReadArrayOfExtended(S.ModelScale, Version);
    s.ReadArrayOfString(S.ProjectTitle, Version);
    s.ReadArrayOfString(S.TestDescription, Version);
  } else {
    SetOldTestDescriptionDefaults(S);
  }
  s.ReadArrayOfInteger(S.TotalChanNo);
  // Refused here, before a conversion can size a channel table to the number.
  if (!ChannelCountsInRange(S.TotalChanNo)) s.FormatError("channel count out of range");
  // Not stored in the project, but ConversionFileParameters indexes it, so it needs an entry per
  // file.
  S.ProjectInfoSampleTime.assign(n, std::string());
  // Has to come last, when each list has been read or given its defaults.
  CheckReadSizes(S);
}

// ---- Text form ------------------------------------------------------------------------------

void TextWriteDataFileConversionBody(TTextFile& F, const TDataFileConversionState& S) {
  // The same guard and the same order of values as in the binary form.
  CheckVectorSizes(S);
  TextWriteInteger(F, S.ParameterToConvertIndex);
  TextWriteInteger(F, S.NoDataFiles);
  for (std::size_t i = 0; i < static_cast<std::size_t>(S.NoDataFiles); ++i) {
    // For a single file this repeats the edit text, which is written once more below.
    TextWriteString(F, StoredFileName(S, i));
  }
  TextWriteInteger(F, S.DataFileFormatOutIndex);
  TextWriteString(F, S.EditDataFilesText);
  TextWriteString(F, S.EditOutputFolderText);
  TextWriteArrayOfString(F, S.FormatDataFile);
  TextWriteArrayOfInteger(F, S.HeadLineNo);
  TextWriteArrayOfBoolean(F, S.FirstColumnTime);
  for (const auto& channels : S.Channel) TextWriteChannelArray(F, channels);
  TextWriteArrayOfExtended(F, S.SampleFreq);
  TextWriteArrayOfExtended(F, S.WaterDepth);
  TextWriteArrayOfInteger(F, S.Spectrum);
  TextWriteArrayOfInteger(F, S.SpreadingDist);
  TextWriteArrayOfInteger(F, S.GammaDataType);
  TextWriteArrayOfExtended(F, S.Gamma);
  TextWriteArrayOfExtended(F, S.WaveHeight);
  TextWriteArrayOfExtended(F, S.WavePeriod);
  TextWriteArrayOfExtended(F, S.Direction);
  TextWriteArrayOfExtended(F, S.Spreading);
  TextWriteArrayOfExtended(F, S.WaterDepthRef);
  TextWriteArrayOfExtended(F, S.WAF);
  TextWriteArrayOfExtended(F, S.ModelScale);
  TextWriteArrayOfString(F, S.ProjectTitle);
  TextWriteArrayOfString(F, S.TestDescription);
  TextWriteArrayOfInteger(F, S.TotalChanNo);
}

void TextReadDataFileConversionBody(TTextFile& F, TDataFileConversionState& S, double Version) {
  // As in the binary reader, old values are cleared first and a failure leaves a partly filled
  // state.
  S = TDataFileConversionState();
  TextReadInteger(F, S.ParameterToConvertIndex);
  TextReadInteger(F, S.NoDataFiles);
  // Tested before the conversion to size_t, where -1 would become a huge number.
  if (S.NoDataFiles < 0) F.FormatError("negative file count");
  // The count is checked before it sizes the list of names.
  F.CheckCount(S.NoDataFiles);
  const auto n = static_cast<std::size_t>(S.NoDataFiles);
  S.FileNames.resize(n);
  for (auto& name : S.FileNames) TextReadString(F, name);
  TextReadInteger(F, S.DataFileFormatOutIndex);
  TextReadString(F, S.EditDataFilesText);
  TextReadString(F, S.EditOutputFolderText);
  TextReadArrayOfString(F, S.FormatDataFile);
  TextReadArrayOfInteger(F, S.HeadLineNo);
  TextReadArrayOfBoolean(F, S.FirstColumnTime);
  S.Channel.resize(n);
  for (auto& channels : S.Channel) {
    // The version limits match those of the binary reader; a change to one has to be made in both.
    if (Version < kCurrentChannelTableVersion) {
      TextReadOldChannelArray(F, channels);
    } else {
      TextReadChannelArray(F, channels, Version);
    }
  }
  TextReadArrayOfExtended(F, S.SampleFreq);
  TextReadArrayOfExtended(F, S.WaterDepth);
  if (Version >= kConversionTestDescriptionVersion) {
    TextReadArrayOfInteger(F, S.Spectrum);
    TextReadArrayOfInteger(F, S.SpreadingDist);
    // A project can have the test description without this list, so the two conditions must stay
    // separate.
    if (Version > kConversionGammaDataTypeAfter) {
      TextReadArrayOfInteger(F, S.GammaDataType);
    } else {
      S.GammaDataType.assign(n, 0);
    }
    TextReadArrayOfExtended(F, S.Gamma);
    TextReadArrayOfExtended(F, S.WaveHeight);
    TextReadArrayOfExtended(F, S.WavePeriod);
    TextReadArrayOfExtended(F, S.Direction);
    TextReadArrayOfExtended(F, S.Spreading);
    TextReadArrayOfExtended(F, S.WaterDepthRef);
    TextReadArrayOfExtended(F, S.WAF);
    TextReadArrayOfExtended(F, S.ModelScale);
    TextReadArrayOfString(F, S.ProjectTitle);
    TextReadArrayOfString(F, S.TestDescription);
  } else {
    // Fills the block's vectors to length n, without which CheckReadSizes would reject each older
    // project that has files.
    SetOldTestDescriptionDefaults(S);
  }
  TextReadArrayOfInteger(F, S.TotalChanNo);
  if (!ChannelCountsInRange(S.TotalChanNo)) F.FormatError("channel count out of range");
  S.ProjectInfoSampleTime.assign(n, std::string());
  CheckReadSizes(S);
}

// ---- Frames ---------------------------------------------------------------------------------

bool SaveDataFileConversionProject(const std::filesystem::path& FileName, std::int32_t Format,
                                   const TDataFileConversionState& S, TProjectFileState& State,
                                   TUserPrompt& Prompt) {
  // Runs before the frame is started, so inconsistent lists throw before saving begins.
  CheckVectorSizes(S);
  // Format 0 is the binary form; other values are written as text.
  if (Format == 0) {
    return SaveProjectFrame(FileName, Format, kDataFileConversionName, State, Prompt,
                            [&](TMyFileStream& s) { WriteDataFileConversionBody(s, S); });
  }
  const bool saved =
      SaveTextProjectFrame(FileName, kDataFileConversionName, State, Prompt, [&](TTextFile& F) {
        // The text body is preceded by the project's own name, a line that opening has to skip
        // again.
        TextWriteString(F, FileName.string());
        TextWriteDataFileConversionBody(F, S);
      });
  // The text frame is not given Format, so it is recorded here, and only after a successful save;
  // a failed one leaves the previous format in place.
  if (saved) State.ProjectFormat = Format;
  return saved;
}

// Reads the form named by Format. In the text branch a failure while reading becomes a result
// through ProjectReadFailed, whereas an exception from opening the file passes to the caller, as F
// is created outside the try.
TOpenProjectResult OpenDataFileConversionProject(const std::filesystem::path& FileName,
                                                 std::int32_t Format, TDataFileConversionState& S,
                                                 TProjectFileState& State, TUserPrompt& Prompt) {
  if (Format == 0) {
    return OpenProjectFrame(FileName, State, Prompt, [&](TMyFileStream& s, double version) {
      ReadDataFileConversionBody(s, S, version);
    });
  }
  TTextFile F(FileName, TTextFile::fmOpenRead);
  // Declared outside the try so that the handler can see it.
  bool newer = false;
  try {
    const TTextProjectHeader header = TextReadProjectHeader(F);
    // Stored before the body is read, so a failed read still leaves the header's version and
    // format in State.
    State.ProjectVersion = header.Version;
    State.ProjectFormat = header.Format;
    // Set before the body is read: a newer project may well fail there, and the handler passes
    // this on with the failure.
    newer = header.Version > MarelogVersion;
    if (header.Version >= 2.67) F.ReadLine();  // the stored project file name, not used
    TextReadDataFileConversionBody(F, S, header.Version);
    return TOpenProjectResult::Opened;
  } catch (const std::exception&) {
    return ProjectReadFailed(newer, State, Prompt);
  }
}
