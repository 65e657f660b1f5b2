#pragma once
// Semicolon lists of one value per selected channel: numbers, channel numbers (or ALL) and
// calibration functions, in the edit form (one text for every file) and the grid form (one cell
// for one file). The widgets show the messages returned here.
#include <cstdint>
#include <string>
#include <vector>

#include "presentation/edit_rules.h"
#include "types/dynamic_arrays.h"

// What the channel rules need of one data file.
struct TChannelListFile {
  std::int32_t TotalChanNo = 0;
  std::string FormatDataFile;
  // The ChannelNo of each entry of the file's channel table, in table order.
  TDynamicVectorInteger TableChannelNos;
};

// True for a KVX data set (format name beginning "BinaerGWK16Bit").
bool IsKVXFormat(const std::string& FormatDataFile);
// Every channel of a file: the table's numbers for a KVX data set, else 1..TotalChanNo.
TDynamicVectorInteger AllChannelsOfFile(const TChannelListFile& file);

// Result of an edit form: the edit's new text and every warning, in order.
struct TListEditResult {
  std::string Text;
  std::vector<std::string> Messages;
  bool Accepted() const { return Messages.empty(); }
};

// Result of a grid form: the cell's new text and the one warning that ended the reading.
struct TListCellResult {
  std::string Text;
  std::string Message;
  bool Error() const { return !Message.empty(); }
};

// Edit forms. `Values` / `ChannelNos` / `CalibFunctions` must hold at least FileCount rows
// (EMarelogError otherwise, before anything changes). A refused single entry leaves every row as
// it was; otherwise the rows are rebuilt from the text (bad list items are reported and left out
// of number and channel lists; calibration lists stop at the first bad item).
TListEditResult ApplyFloatListText(const std::string& text, std::int32_t FileCount,
                                   TDynamicMatrix& Values);
TListEditResult ApplyChannelListText(const std::string& text, std::int32_t FileCount,
                                     const std::vector<TChannelListFile>& Files,
                                     TDynamicMatrixInteger& ChannelNos);
TListEditResult ApplyCalibrationListText(const std::string& text, std::int32_t FileCount,
                                         const TDynamicMatrixInteger& ChannelNos,
                                         TDynamicMatrixString& CalibFunctions,
                                         const TCalibFunctionCheck& check = {});

// Grid forms: the row is emptied and read from the cell text; reading stops at the first bad
// entry, keeping the entries read before it.
TListCellResult ReadFloatListCell(const std::string& cellText, TDynamicVector& Values);
TListCellResult ReadChannelListCell(const std::string& cellText, const TChannelListFile& file,
                                    TDynamicVectorInteger& ChannelNos);
TListCellResult ReadCalibrationListCell(const std::string& cellText,
                                        TDynamicVectorString& CalibFunctions,
                                        const TCalibFunctionCheck& check = {});

// The message texts.
std::string FloatListItemMessage(const std::string& item, bool gridForm);
std::string ChannelListItemMessage(const std::string& item);
std::string CalibListItemMessage(const std::string& item, const std::string& error);
std::string CalibListEmptyItemMessage();
