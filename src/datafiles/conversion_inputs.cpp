/*
 * Prepares the inputs of a conversion: sorts the chosen names, resolves archives to a member and
 * stores each file's description in the per-file vectors of the state. FindConversionInputs drives
 * this and stops at the first file it cannot describe. Two small helpers derive the input text and
 * the output folder.
 */
#include "datafiles/conversion_inputs.h"

#include "datafiles/file_recognition.h"
#include "datafiles/file_utilities.h"
#include "datafiles/zip_members.h"
#include "types/number_text.h"

bool DescribeConversionInput(const std::string& FileName, TDataFileTestParameters& P,
                             std::int32_t& GammaDataType, const TMainSettings& Settings) {
  return FindFileFormat(FileName, P, GammaDataType, Settings);
}

TFindInputsResult FindConversionInputs(
    TDataFileConversionState& S, const TMainSettings& Settings, TUserPrompt& Prompt,
    const std::function<void(const std::string&)>& AddRecentFile,
    const std::function<bool(const std::string&, TDataFileTestParameters&, std::int32_t&)>&
        Describe) {
  // Must come first: the index i below ties each name to its entries in the per-file vectors.
  SortStringList(S.FileNames);
  S.NoDataFiles = static_cast<std::int32_t>(S.FileNames.size());
  // Every entry starts from the values before its header is read.
  const std::int32_t n = S.NoDataFiles;
  // SizeConversionVectors resets only entries it adds, so shrinking to 0 first makes it reset each
  // one.
  S.NoDataFiles = 0;
  SizeConversionVectors(S);
  S.NoDataFiles = n;
  SizeConversionVectors(S);
  // Empties the whole list, including files already described, so no half-usable selection
  // remains.
  const auto drop = [&](const std::string& message) {
    Prompt.Ask(message, TPromptKind::Error, TPromptButtons::OK);
    S.FileNames.clear();
    S.NoDataFiles = 0;
    S.EditDataFilesText.clear();
    SizeConversionVectors(S);
    return TFindInputsResult::Unsupported;
  };
  for (std::size_t i = 0; i < S.FileNames.size(); ++i) {
    std::string& name = S.FileNames[i];
    if (IsZipArchive(name)) {
      TDynamicVectorString members;
      ListDataFilesInZip(name, Settings.UsedFileMask, members, Settings);
      if (members.empty()) return drop("The zip archive " + name + " holds no data file");
      const std::string member = members.front();
      const std::size_t slash = member.find_last_of('/');
      // Only the member's base name is kept: "sub/a.dat" in "set.zip" becomes "set.zip\a.dat".
      name += "\\" + (slash == std::string::npos ? member : member.substr(slash + 1));
    }
    if (AddRecentFile) AddRecentFile(name);
    TDataFileTestParameters P;
    std::int32_t gammaType = -1;
    bool supported = false;
    try {
      supported = Describe ? Describe(name, P, gammaType)
                           : DescribeConversionInput(name, P, gammaType, Settings);
    } catch (const std::exception& e) {
      Prompt.Ask(e.what(), TPromptKind::Error, TPromptButtons::OK);
      // Unlike drop, this keeps the list; entry i and those after it hold their reset values.
      return TFindInputsResult::ReaderError;
    }
    if (!supported) return drop("File format not supported: " + name);
    SetConversionFileParameters(S, i, P, gammaType);
  }
  return TFindInputsResult::Described;
}

std::string InputEditText(const TDataFileConversionState& S, const std::string& DialogFileName) {
  if (S.NoDataFiles == 1) return DialogFileName;
  return IntToStr(S.NoDataFiles) + " files selected";
}

std::string DefaultOutputFolder(const std::string& FirstFileName) {
  const std::size_t pos = FirstFileName.find_last_of("/\\");
  // The folder of a zip member is that of its archive.
  std::string folder = pos == std::string::npos ? std::string() : FirstFileName.substr(0, pos + 1);
  // A trailing backslash marks a zip member, so the cut is repeated at the last slash:
  // "/d/set.zip\a.dat" gives "/d/set.zip\", then "/d/", and finally "/d/Output/".
  if (!folder.empty() && folder.back() == '\\') {
    const std::size_t slash = folder.find_last_of('/', folder.size() - 1);
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
  }
  return folder + "Output/";
}
