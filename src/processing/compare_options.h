#pragma once
// The advanced options of Compare Signals outside their dialog: the stored values (settings
// group "CompareSignals", one value per option name), what the dialog shows for them, and the
// check of the dialog's fields before anything is applied or stored.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/shared/options_store.h"
#include "analysis/shared/spectral_blocks.h"
#include "processing/compare_signals.h"

inline constexpr const char* kCompareSignalsSettingsGroup = "CompareSignals";

// The combo's items: "Automatic", then the 13 block lengths 16 ... 65536 of FFTBlockLengths (item
// i >= 1 is entry i - 1).
std::vector<std::string> FFTBlockLengthItems();

// Reads every option present in the store; a value missing, of the wrong form or out of range
// (block length not one of the 13, taper outside [0, 0.5], overlap outside [0, 1), smoothing
// below 1) takes its default and is written back; fixed lags whose minimum is not below the
// maximum take their defaults. Returns the names written.
std::vector<std::string> ReadCompareOptions(TOptionsStore& Store, TCompareSignalsOptions& O);
void WriteCompareOptions(TOptionsStore& Store, const TCompareSignalsOptions& O);

// The dialog's fields as texts.
struct TCompareOptionsFields {
  bool Tasks[3] = {true, true, true};
  std::int32_t BlockItem = 0;                     // combo item; -1 none
  std::string TaperWidth = "20", Overlap = "20";  // percent
  std::string FilterLength = "Automatic", MinLag = "Automatic", MaxLag = "Automatic";
  bool Use2OrderPol = true;
};
// SetMoreOptionsValues.
TCompareOptionsFields CompareOptionsToFields(const TCompareSignalsOptions& O);

// A refused field: its message, the dialog page and the control that takes the focus.
struct TCompareOptionsCheck {
  std::string Message;
  std::int32_t Page = 0;
  std::string Focus;
  bool Error() const { return !Message.empty(); }
};
// Checks every field (numbers, ranges, lag order) before anything is stored or applied.
TCompareOptionsCheck CheckCompareOptionsFields(const TCompareOptionsFields& F);
// The options the fields stand for, starting from Current (a fixed value stays when its
// automatic flag is chosen; no combo item keeps the block length). The fields must have passed
// the check. Changed is set when any option differs from Current.
TCompareSignalsOptions CompareOptionsFromFields(const TCompareOptionsFields& F,
                                                const TCompareSignalsOptions& Current,
                                                bool& Changed);
