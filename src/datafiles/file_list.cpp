/*
 * Edits a list of data files held as two parallel vectors and builds the texts shown around it:
 * row cells, captions, dialog filters and scan progress. The list starts from an existing set of
 * files, whose old positions are 0 and up, while later additions get negative ones. Removing,
 * moving and reordering carry each old position along with its file, so origins can still be told
 * apart after editing. The selection flags belong to the caller and are resized here to fit the
 * list.
 */
#include "datafiles/file_list.h"

#include <algorithm>
#include <cmath>

#include "types/errors.h"
#include "types/number_text.h"

std::vector<std::string> DataFileRowCells(const TDataFileTestParameters& P) {
  const bool ascii = P.FormatDataFile == "ASCII";
  std::vector<std::string> cells;
  cells.reserve(7);
  cells.push_back(P.FileName);
  cells.push_back(P.ExtendedFileFormatInfo);
  cells.push_back(IntToStr(P.TotalChanNo));
  // Only an exact zero is blanked here, so a negative frequency is still printed, unlike a
  // negative water depth below.
  cells.push_back(P.SampleFreq == 0.0 ? std::string(" ") : FloatToStrGeneral(P.SampleFreq, 6));
  cells.push_back(P.TestSpecPar.WaterDepth > 0.0 ? FloatToStrGeneral(P.TestSpecPar.WaterDepth, 6)
                                                 : std::string(" "));
  cells.push_back(ascii ? IntToStr(P.HeadLineNo) : std::string(" "));
  cells.push_back(ascii ? std::string(P.FirstColumnTime ? "Yes" : "No") : std::string(" "));
  return cells;
}

const std::vector<std::string>& DataFileListColumns() {
  // The captions stand in the order in which DataFileRowCells pushes its cells, so a new column
  // has to be added at the same place in both.
  static const std::vector<std::string> columns = {
      "File Name",   "Format",           "Number of Channels", "Sample Freq.",
      "Water Depth", "No. Header Lines", "First Column Time"};
  return columns;
}

void InitDataFileList(TDataFileList& List, const TDynamicVectorDataFileTestParameters& Files) {
  List.FileTestParameters = Files;
  List.OldPosition.resize(Files.size());
  for (std::size_t i = 0; i < Files.size(); ++i) {
    List.OldPosition[i] = static_cast<std::int32_t>(i);
  }
}

std::int32_t FindDataFileRow(const TDataFileList& List, const std::string& FileName) {
  for (std::size_t i = 0; i < List.FileTestParameters.size(); ++i) {
    if (List.FileTestParameters[i].FileName == FileName) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void AppendDataFileWithPosition(TDataFileList& List, const TDataFileTestParameters& P,
                                std::int32_t OldPosition, bool& AllReadyInList) {
  // The flag is written on both paths, so the caller need not preset it. Names are compared
  // exactly, including upper and lower case.
  AllReadyInList = FindDataFileRow(List, P.FileName) >= 0;
  if (AllReadyInList) return;
  List.FileTestParameters.push_back(P);
  List.OldPosition.push_back(OldPosition);
}

void AppendDataFile(TDataFileList& List, const TDataFileTestParameters& P, bool& AllReadyInList) {
  // The count is taken before the append. The extra 1 keeps the first row apart from index 0: an
  // empty list gives -1, three rows give -4.
  const auto k = static_cast<std::int32_t>(List.Count());
  AppendDataFileWithPosition(List, P, -(k + 1), AllReadyInList);
}

void RemoveSelectedDataFiles(TDataFileList& List, std::vector<bool>& Selected) {
  TDataFileList kept;
  for (std::size_t i = 0; i < List.Count(); ++i) {
    if (i < Selected.size() && Selected[i]) continue;
    kept.FileTestParameters.push_back(std::move(List.FileTestParameters[i]));
    kept.OldPosition.push_back(List.OldPosition[i]);
  }
  List = std::move(kept);
  // The remaining rows have shifted, so the old flags would point at the wrong files.
  Selected.assign(List.Count(), false);
}

void RemoveAllDataFiles(TDataFileList& List) {
  List.FileTestParameters.clear();
  List.OldPosition.clear();
}

namespace {

void SwapEntries(TDataFileList& List, std::vector<bool>& Selected, std::size_t a, std::size_t b) {
  std::swap(List.FileTestParameters[a], List.FileTestParameters[b]);
  std::swap(List.OldPosition[a], List.OldPosition[b]);
  // Elements of vector<bool> are proxies, not real bool references, so the flags are exchanged
  // through a plain bool.
  const bool s = Selected[a];
  Selected[a] = Selected[b];
  Selected[b] = s;
}

}  // namespace

void MoveSelectedDataFilesUp(TDataFileList& List, std::vector<bool>& Selected) {
  Selected.resize(List.Count(), false);
  // Ascending order keeps a block together: flags 0,1,1 become 1,0,1 and then 1,1,0. Descending,
  // the last row would be held back by its selected neighbour and the block would split.
  for (std::size_t i = 1; i < List.Count(); ++i) {
    if (Selected[i] && !Selected[i - 1]) SwapEntries(List, Selected, i, i - 1);
  }
}

void MoveSelectedDataFilesDown(TDataFileList& List, std::vector<bool>& Selected) {
  Selected.resize(List.Count(), false);
  // With no rows, the unsigned Count() - 1 below would wrap to a huge index.
  if (List.Count() < 2) return;
  // The decrement happens inside the test, so three rows visit 1 and then 0, and the loop ends
  // without going below zero.
  for (std::size_t i = List.Count() - 1; i-- > 0;) {
    if (Selected[i] && !Selected[i + 1]) SwapEntries(List, Selected, i, i + 1);
  }
}

void ReorderDataFiles(TDataFileList& List, const std::vector<std::int32_t>& Order) {
  const std::size_t n = List.Count();
  if (Order.size() != n) throw EMarelogError("Row order does not match the file list");
  std::vector<bool> seen(n, false);
  // Matching length, valid range and no repeats together prove a permutation. Checking finishes
  // before anything is moved, so a throw leaves the list unchanged.
  for (const std::int32_t index : Order) {
    if (index < 0 || static_cast<std::size_t>(index) >= n ||
        seen[static_cast<std::size_t>(index)]) {
      throw EMarelogError("Row order does not match the file list");
    }
    seen[static_cast<std::size_t>(index)] = true;
  }
  TDataFileList ordered;
  ordered.FileTestParameters.reserve(n);
  ordered.OldPosition.reserve(n);
  for (const std::int32_t index : Order) {
    // Moving is possible because each index occurs once. Order 2,0,1 turns A,B,C into C,A,B.
    ordered.FileTestParameters.push_back(
        std::move(List.FileTestParameters[static_cast<std::size_t>(index)]));
    ordered.OldPosition.push_back(List.OldPosition[static_cast<std::size_t>(index)]);
  }
  List = std::move(ordered);
}

TDynamicVectorString SplitFileMasks(const std::string& Masks) {
  TDynamicVectorString result;
  // Text before the first '*' is dropped, and a list without one gives an empty result.
  std::size_t start = Masks.find('*');
  while (start != std::string::npos) {
    const std::size_t next = Masks.find('*', start + 1);
    std::string mask =
        Masks.substr(start, next == std::string::npos ? std::string::npos : next - start);
    // In "*.a *.b" the first piece is "*.a " with the separating blank, which is cut here; just
    // one blank is removed.
    if (!mask.empty() && mask.back() == ' ') mask.pop_back();
    result.push_back(mask);
    start = next;
  }
  return result;
}

std::string DataFileOpenDialogFilter(const std::string& UsedFileMask,
                                     const std::string& AllFileMask) {
  std::string joined;
  for (const char c : UsedFileMask) {
    if (c == ' ') {
      joined += "; ";
    } else {
      joined += c;
    }
  }
  // The filter is a chain of caption|pattern pairs, so each single mask below is added twice, once
  // in each role.
  std::string filter = "All Files (*.*)|*.*|All Data File Types (" + UsedFileMask + ")|" + joined;
  for (const auto& mask : SplitFileMasks(AllFileMask)) filter += "|" + mask + "|" + mask;
  return filter;
}

std::string AddDirectoryProgressText(const std::string& FileName, std::int32_t k,
                                     std::int32_t Total, std::int32_t Invalid,
                                     std::int32_t AlreadyInList) {
  // The added count is derived, so k must already include the current file: k 10 with 2 invalid
  // and 3 listed shows 5.
  return "Adding file: " + FileName + "\r" + "- Scanned: " + IntToStr(k) + "/" + IntToStr(Total) +
         " files" + "\r" + "- Added: " + IntToStr(k - Invalid - AlreadyInList) + " files" + "\r" +
         "- Invalid: " + IntToStr(Invalid) + " files" + "\r" +
         "- Already in list: " + IntToStr(AlreadyInList) + " files";
}

bool NeedsKVXDTXInfo(const std::string& FormatDataFile) {
  return FormatDataFile == "BinaerGWK16Bit";
}
