/*
 * Keeps the per-file arrays in step with the file list when files are added, and condenses them
 * into the short texts of the edit fields. MergeAddedFiles returns the position of the first file
 * kept from before, which SampleFreqEditText and KeptListsEditText take as FirstKept and use as
 * their reference. A non-negative OldPosition entry marks a kept file, a negative one a new file.
 * Where files disagree, the texts fall back to kSeeDetails.
 */
#include "processing/batch_file_arrays.h"

#include "presentation/list_rules.h"
#include "types/number_text.h"

std::vector<TChannelListFile> TBatchFileArrays::ChannelListFiles() const {
  std::vector<TChannelListFile> files;
  files.reserve(FilesTestParameters.size());
  for (const TDataFileTestParameters& p : FilesTestParameters) {
    TChannelListFile f;
    f.TotalChanNo = p.TotalChanNo;
    f.FormatDataFile = p.FormatDataFile;
    for (const ChannelRecord& c : p.Channel) f.TableChannelNos.push_back(c.ChannelNo);
    files.push_back(std::move(f));
  }
  return files;
}

std::int32_t MergeAddedFiles(TBatchFileArrays& A, const TDataFileList& List,
                             std::vector<TDynamicMatrix*> Extra) {
  const TDynamicVectorInteger& old = List.OldPosition;
  A.FileNames.clear();
  for (const TDataFileTestParameters& p : List.FileTestParameters)
    A.FileNames.push_back(p.FileName);
  A.FilesTestParameters = List.FileTestParameters;
  // The reordering has to precede the loop below, which indexes these arrays by new position. The
  // matrices in Extra are changed in place through their pointers, so none may be null.
  A.Gauge1ChannelNo = ReorderByOldPosition(A.Gauge1ChannelNo, old, {});
  A.Gauge1CalibFunction = ReorderByOldPosition(A.Gauge1CalibFunction, old, {});
  A.Offset = ReorderByOldPosition(A.Offset, old, {});
  for (TDynamicMatrix* m : Extra) *m = ReorderByOldPosition(*m, old, {});
  A.HeadLineNo = ReorderByOldPosition(A.HeadLineNo, old, 0);
  A.SampleFreq = ReorderByOldPosition(A.SampleFreq, old, 0.0);
  std::int32_t firstKept = -1;
  for (std::size_t m = 0; m < old.size(); ++m) {
    if (old[m] >= 0) {
      if (firstKept < 0) firstKept = static_cast<std::int32_t>(m);
      continue;
    }
    // Only new files take the values from List; kept files retain those already in A. With old =
    // {-1, 0, 1}, position 0 is filled here and 1 is returned.
    A.HeadLineNo[m] = List.FileTestParameters[m].HeadLineNo;
    A.SampleFreq[m] = List.FileTestParameters[m].SampleFreq;
  }
  return firstKept;
}

std::string DataFilesEditText(const TDynamicVectorString& FileNames) {
  if (FileNames.empty()) return {};
  if (FileNames.size() == 1) return FileNames[0];
  return IntToStr(static_cast<std::int64_t>(FileNames.size())) + " files selected";
}

std::string HeadLinesEditText(const TDynamicVectorInteger& HeadLineNo) {
  if (HeadLineNo.empty()) return {};
  for (const std::int32_t h : HeadLineNo)
    if (h != HeadLineNo[0]) return kSeeDetails;
  return IntToStr(HeadLineNo[0]);
}

std::string SampleFreqEditText(const TDynamicVector& SampleFreq,
                               const TDynamicVectorInteger& OldPosition, std::int32_t FirstKept) {
  if (SampleFreq.empty()) return {};
  const std::size_t base = FirstKept >= 0 ? static_cast<std::size_t>(FirstKept) : 0;
  for (std::size_t i = 0; i < SampleFreq.size(); ++i) {
    if (SampleFreq[i] == SampleFreq[base]) continue;
    const bool kept = i < OldPosition.size() && OldPosition[i] >= 0;
    // A new file without a positive frequency does not count as a difference, but a kept file
    // does, even at 0. With {0, 50, 50}, old positions {-1, 0, 1} and FirstKept 1, the text is 50.
    if (kept || SampleFreq[i] > 0.0) return kSeeDetails;
  }
  return SampleFreq[base] == 0.0 ? std::string() : FloatToStrGeneral(SampleFreq[base]);
}

std::string KeptListsEditText(const std::vector<std::string>& JoinedLists,
                              const TDynamicVectorInteger& OldPosition, std::int32_t FirstKept,
                              const std::string& None) {
  // New files are left out of the comparison, so with no kept file there is nothing to compare and
  // None is shown.
  if (FirstKept < 0) return None;
  const std::string& ref = JoinedLists[static_cast<std::size_t>(FirstKept)];
  for (std::size_t i = 0; i < JoinedLists.size() && i < OldPosition.size(); ++i)
    if (OldPosition[i] >= 0 && JoinedLists[i] != ref) return kSeeDetails;
  return ref;
}

std::string JoinIntegers(const TDynamicVectorInteger& V) {
  std::string s;
  for (std::size_t i = 0; i < V.size(); ++i) s += (i ? ";" : "") + IntToStr(V[i]);
  return s;
}

std::string JoinFloats(const TDynamicVector& V) {
  std::string s;
  for (std::size_t i = 0; i < V.size(); ++i) s += (i ? ";" : "") + FloatToStrGeneral(V[i]);
  return s;
}

std::string JoinStrings(const TDynamicVectorString& V) {
  std::string s;
  for (std::size_t i = 0; i < V.size(); ++i) s += (i ? ";" : "") + V[i];
  return s;
}

std::string FilePartOfName(const std::string& FileName) {
  // Both separators are searched, so data\run/a.dat gives a.dat; a name ending in a separator
  // gives an empty text.
  const std::size_t p = FileName.find_last_of("/\\");
  return p == std::string::npos ? FileName : FileName.substr(p + 1);
}
