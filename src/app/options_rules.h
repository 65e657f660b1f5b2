#pragma once
// What the options dialog takes over on OK. Every field is checked first; only when all of them
// are valid is anything applied, so a bad field never leaves the settings half changed.
#include <cstdint>
#include <string>
#include <vector>

#include "app/main_window_settings.h"

// The dialog's controls as texts, indices and lists.
struct TOptionsFields {
  std::string GravityText;
  std::string ReportHeader1;
  std::string ReportHeader2;
  std::int32_t ReportLogoIndex = 0;
  std::int32_t ShowRecentOpenedFiles = 4;
  std::int32_t CalcBarAutoHideIndex = 2;
  std::int32_t SpectraPlotModeIndex = 0;
  std::string MaxHeadLinesText;
  std::string MaxFooterSizeText;
  std::int32_t KVXFormatIndex = 0;
  // The filter list: every caption in list order with its check mark.
  std::vector<std::pair<std::string, bool>> Filters;
};

struct TMainOptionsCheck {
  bool Accepted = false;
  std::string Message;    // why not, naming the field
  std::string FieldName;  // "Gravity", "ASCIIMaxHeadLines", "ASCIIMaxFooterSizeBytes"
};

// Checks every field: gravity a finite number > 0 (',' read as '.'), the two ASCII fields whole
// numbers >= 0, indices inside their lists, the recent count 0..9.
TMainOptionsCheck CheckOptionFields(const TOptionsFields& fields);

// Applies every field to `settings` (call only after an accepted check); returns false and changes
// nothing when the fields do not pass the check.
bool ApplyOptionFields(const TOptionsFields& fields, TMainWindowSettings& settings);

// The filter list that the dialog shows: every token of AllFileMask in order, ticked when it is a
// token of UsedFileMask.
std::vector<std::pair<std::string, bool>> FilterListOf(const std::string& AllFileMask,
                                                       const std::string& UsedFileMask);
// The association list: one item per filter caption, ticked when it is a token of
// AssociateFileMask.
std::vector<std::pair<std::string, bool>> AssociationListOf(
    const std::vector<std::pair<std::string, bool>>& filters, const std::string& AssociateFileMask);
// The captions of the ticked items joined by single blanks.
std::string TickedCaptions(const std::vector<std::pair<std::string, bool>>& items);
