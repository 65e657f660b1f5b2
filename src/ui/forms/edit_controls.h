#pragma once
// The checked edits of every window: validators bound to exit events, per-file values applied
// from one edit, semicolon lists in edits and grid cells, channel hints. Each routine takes the
// rules from the core, shows the warning box and puts the focus back where the user was.
#include <QLineEdit>
#include <QWidget>
#include <cstdint>
#include <string>

#include "presentation/channel_hints.h"
#include "presentation/list_rules.h"
#include "types/dynamic_arrays.h"

class TVelmarStringGrid;

struct TEditCheck;

std::string EditText(const QLineEdit* Edit);
// Sets the edit's text unless it already shows it (no change signal, the cursor stays).
void SetEditText(QLineEdit* Edit, const std::string& Text);
// Shows a checked entry's text; a refused entry shows its warning and takes the focus back.
bool ShowEditCheck(QLineEdit* Edit, const TEditCheck& Check);
// Shows the warning and puts the focus back into the edit; false.
bool RefuseEdit(QLineEdit* Edit, const std::string& Message);
// Today's date as the report headers show it ("d. MMM yyyy", English month names).
std::string TodayText();

void ValidateFloatEdit(QLineEdit* Edit, bool AllowAutomatic, bool CheckMin, bool CheckMax,
                       bool MinInclusive, bool MaxInclusive, double Min, double Max);
void ValidateIntegerEdit(QLineEdit* Edit, bool AllowAutomatic, bool CheckMin, bool CheckMax,
                         bool MinInclusive, bool MaxInclusive, std::int32_t Min, std::int32_t Max);
void ValidateCalibrationEdit(QLineEdit* Edit);

void ApplyFloatEditToFiles(QLineEdit* Edit, std::int32_t FileCount, TDynamicVector& Values);
void ApplyFloatEditToFilesColumn(QLineEdit* Edit, std::int32_t FileCount, TDynamicMatrix& Values,
                                 std::int32_t Column);
void ApplyIntegerEditToFiles(QLineEdit* Edit, std::int32_t FileCount,
                             TDynamicVectorInteger& Values);
void ApplyIntegerEditToFilesColumn(QLineEdit* Edit, std::int32_t FileCount,
                                   TDynamicMatrixInteger& Values, std::int32_t Column);
void ApplyCalibrationEditToFiles(QLineEdit* Edit, std::int32_t FileCount,
                                 TDynamicVectorString& CalibFunctions);
void ApplyCalibrationEditToFilesColumn(QLineEdit* Edit, std::int32_t FileCount,
                                       TDynamicMatrixString& CalibFunctions, std::int32_t Column);

void ShowFloatListsInEdit(const TDynamicMatrix& Values, QLineEdit* Control);
void ShowIntegerListsInEdit(const TDynamicMatrixInteger& Values, QLineEdit* Control);
void ShowStringListsInEdit(const TDynamicMatrixString& Values, QLineEdit* Control);

void ApplyFloatListEditToFiles(QLineEdit* Edit, std::int32_t FileCount, TDynamicMatrix& Values);
void ReadFloatListFromGridCell(TVelmarStringGrid* Grid, std::int32_t ACol, std::int32_t ARow,
                               TDynamicVector& Values, bool& Error);
// The channel forms take the per-file description as the core's TChannelListFile.
void ApplyChannelListEditToFilesCore(QLineEdit* Edit, std::int32_t FileCount,
                                     const std::vector<TChannelListFile>& Files,
                                     TDynamicMatrixInteger& ChannelNos);
void ReadChannelListFromGridCellCore(TVelmarStringGrid* Grid, std::int32_t ACol, std::int32_t ARow,
                                     const TChannelListFile& File,
                                     TDynamicVectorInteger& ChannelNos, bool& Error);
void ApplyCalibrationListEditToFiles(QLineEdit* Edit, std::int32_t FileCount,
                                     const TDynamicMatrixInteger& ChannelNos,
                                     TDynamicMatrixString& CalibFunctions);
void ReadCalibrationListFromGridCell(TVelmarStringGrid* Grid, std::int32_t ACol, std::int32_t ARow,
                                     TDynamicVectorString& CalibFunctions, bool& Error);

void SetControlHint(QWidget* Control, const std::string& hint);

// Called first in the destructor of a form whose edits run checks when they lose the focus, and of
// a window that holds such forms. QWidget's destructor takes the focus from the focused edit only
// after the form's (or the window's) own part is gone; the edit's editingFinished would then run a
// check on a half-destroyed object (and may show a warning from it). This takes the focus out of
// the form (and out of the windows it owns) now, with no signal, and cuts every line edit and spin
// box of the form from the form's slots.
void DetachEditExits(QWidget* Form);

// ---- the forms that take the shared file records (any type with the fields named) ----

template <typename TChannels>
TDynamicVectorInteger TableChannelNumbers(const TChannels& Channels) {
  TDynamicVectorInteger out;
  out.reserve(Channels.size());
  for (const auto& ch : Channels) out.push_back(static_cast<std::int32_t>(ch.ChannelNo));
  return out;
}

// Files: one header per file with TotalChanNo, FormatDataFile and Channel.
template <typename TFiles>
void ApplyChannelListEditToFiles(QLineEdit* Edit, std::int32_t FileCount, const TFiles& Files,
                                 TDynamicMatrixInteger& ChannelNos) {
  std::vector<TChannelListFile> files;
  for (std::size_t i = 0; i < Files.size() && static_cast<std::int64_t>(i) < FileCount; ++i) {
    files.push_back({static_cast<std::int32_t>(Files[i].TotalChanNo),
                     std::string(Files[i].FormatDataFile), TableChannelNumbers(Files[i].Channel)});
  }
  ApplyChannelListEditToFilesCore(Edit, FileCount, files, ChannelNos);
}

template <typename TChannelsPerFile>
void ApplyChannelListEditToFilesByArrays(QLineEdit* Edit, std::int32_t FileCount,
                                         const TDynamicVectorInteger& TotalChanNos,
                                         const TDynamicVectorString& Formats,
                                         const TChannelsPerFile& ChannelsPerFile,
                                         TDynamicMatrixInteger& ChannelNos) {
  std::vector<TChannelListFile> files;
  for (std::int64_t i = 0; i < FileCount && static_cast<std::size_t>(i) < TotalChanNos.size() &&
                           static_cast<std::size_t>(i) < Formats.size() &&
                           static_cast<std::size_t>(i) < ChannelsPerFile.size();
       ++i) {
    files.push_back({TotalChanNos[i], Formats[i], TableChannelNumbers(ChannelsPerFile[i])});
  }
  ApplyChannelListEditToFilesCore(Edit, FileCount, files, ChannelNos);
}

template <typename TChannels>
void ReadChannelListFromGridCell(TVelmarStringGrid* Grid, std::int32_t ACol, std::int32_t ARow,
                                 std::int32_t TotalChanNo, const std::string& Format,
                                 const TChannels& Channels, TDynamicVectorInteger& ChannelNos,
                                 bool& Error) {
  ReadChannelListFromGridCellCore(
      Grid, ACol, ARow, {TotalChanNo, Format, TableChannelNumbers(Channels)}, ChannelNos, Error);
}

template <typename TChannelsPerFile>
void SetAvailableChannelsHintFromChannels(const TChannelsPerFile& ChannelsPerFile,
                                          const std::string& BaseHint, QWidget* Control) {
  SetControlHint(Control, AvailableChannelsHintFromChannels(ChannelsPerFile, BaseHint));
}

template <typename TFiles>
void SetAvailableChannelsHint(const TFiles& Files, const std::string& BaseHint, QWidget* Control) {
  SetControlHint(Control, AvailableChannelsHint(Files, BaseHint));
}
