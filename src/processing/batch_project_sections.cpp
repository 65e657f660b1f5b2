/*
 * Turns the stored file list and per-file data of a batch project into arrays of matching length.
 * The names are read first, because their number decides how many headers FinishBatchFileHeaders
 * rebuilds and how long FitBatchFileLists makes the other lists. A bad count or an overlong list
 * is raised through src, while a short list is filled up.
 */
#include "processing/batch_project_sections.h"

#include "types/project_stream.h"

std::int32_t ReadBatchFileNames(TOldSectionSource& src, TBatchFileArrays& F, bool RebaseNames,
                                const std::function<std::string(const std::string&)>& Rebase) {
  const std::int32_t n = src.Int();
  if (n < 0) src.Fail("negative number of data files");
  // An impossible count from a damaged file is refused here, before the loop tries to read that
  // many names.
  src.CheckCount(n);
  F.FileNames.clear();
  for (std::int32_t i = 0; i < n; ++i) {
    std::string name = src.Str();
    if (RebaseNames && Rebase) name = Rebase(name);
    F.FileNames.push_back(name);
  }
  return n;
}

void FinishBatchFileHeaders(TBatchFileArrays& F, bool OldHeaders, const TOldFileHeaderLists& H,
                            const TDynamicMatrix& Depths, double V) {
  const std::size_t n = F.FileNames.size();
  if (OldHeaders) {
    F.FilesTestParameters.assign(n, TDataFileTestParameters{});
    for (std::size_t i = 0; i < n; ++i) {
      TDataFileTestParameters& t = F.FilesTestParameters[i];
      ClearDataFileTestParameters(t);
      t.FileName = F.FileNames[i];
      // Any of the lists can be shorter than the file list, so each access is guarded and a
      // missing entry leaves the cleared value.
      if (i < H.ChanCount.size()) t.TotalChanNo = H.ChanCount[i];
      if (i < H.Tables.size()) t.Channel = H.Tables[i];
      if (i < Depths.size() && !Depths[i].empty()) t.TestSpecPar.WaterDepth = Depths[i][0];
      if (i < H.FirstTime.size()) t.FirstColumnTime = H.FirstTime[i] != 0;
      if (i < H.Formats.size()) t.FormatDataFile = H.Formats[i];
      t.ExtendedFileFormatInfo = i < H.Extended.size() ? H.Extended[i] : std::string();
      // Without an extended format the plain one decides: "ASCII" stays "ASCII", and every other
      // text, even an empty one, gives "Binaer".
      if (t.ExtendedFileFormatInfo.empty())
        t.ExtendedFileFormatInfo = t.FormatDataFile == "ASCII" ? "ASCII" : "Binaer";
      if (i < F.HeadLineNo.size()) t.HeadLineNo = F.HeadLineNo[i];
      if (i < F.SampleFreq.size()) t.SampleFreq = F.SampleFreq[i];
    }
  } else if (V < MarelogVersion) {
    for (std::size_t i = 0; i < F.FilesTestParameters.size() && i < n; ++i)
      F.FilesTestParameters[i].FileName = F.FileNames[i];
  }
}

void FitBatchFileLists(TOldSectionSource& src, TBatchFileArrays& F) {
  const std::size_t n = F.FileNames.size();
  FitPerFileList(src, F.FilesTestParameters, n, "file headers");
  FitPerFileList(src, F.HeadLineNo, n, "head lines");
  FitPerFileList(src, F.SampleFreq, n, "sample frequencies");
  FitPerFileList(src, F.Gauge1ChannelNo, n, "channels");
  FitPerFileList(src, F.Offset, n, "offsets");
  FitPerFileList(src, F.Gauge1CalibFunction, n, "calibration functions");
}
