/*
 * Keeps the edit texts of the signal window and the values parsed from them in step, and turns
 * them into plot settings. An accepted header supplies the channel table; leaving the channel edit
 * fills row 0 of the channel numbers and then takes offsets and calibration functions from that
 * table; the offset and calibration edits may overwrite those rows. PreparePlot comes last, checks
 * everything again and brings the rows to one entry per channel. It reads the channel numbers from
 * the row, not from the edit text, so the channel edit's exit must have run before it. Refusals
 * are returned with the edit to focus.
 */
#include "calibration/show_signal_model.h"

#include <algorithm>
#include <cmath>

#include "calibration/signal_pages.h"
#include "datafiles/zip_members.h"
#include "presentation/channel_hints.h"
#include "presentation/edit_rules.h"
#include "presentation/list_rules.h"
#include "presentation/per_file_values.h"
#include "types/number_text.h"

namespace {

constexpr const char* kChannelsBaseHint =
    "Channel numbers to plot. For multiple channels seperate each by semicolon. For all channels "
    "simply type all.";

// The message must not be empty, since an empty message means accepted.
TSignalCheck Refuse(std::string message, TSignalEdit focus,
                    TPromptKind kind = TPromptKind::Information) {
  return {std::move(message), kind, focus};
}

// The entries of the channel table that the file declares (the first TotalChanNo).
std::size_t DeclaredChannels(const TDataFileTestParameters& p) {
  // A negative TotalChanNo is raised to 0 before the cast, which would otherwise turn it into a
  // huge count. A table of 5 entries with TotalChanNo 3 gives 3; a cleared table gives 0 whatever
  // the header declared.
  return std::min<std::size_t>(p.Channel.size(),
                               static_cast<std::size_t>(std::max(p.TotalChanNo, 0)));
}

bool InChannelTable(const TDataFileTestParameters& p, std::int32_t no) {
  const std::size_t n = DeclaredChannels(p);
  for (std::size_t e = 0; e < n; ++e)
    if (p.Channel[e].ChannelNo == no) return true;
  return false;
}

// Creates row 0 when the matrix is empty, so callers can index it. The reference points into the
// matrix and is lost if the matrix reallocates its rows.
TDynamicVectorInteger& Row0(TDynamicMatrixInteger& m) {
  if (m.empty()) m.resize(1);
  return m[0];
}
TDynamicVector& Row0(TDynamicMatrix& m) {
  if (m.empty()) m.resize(1);
  return m[0];
}
TDynamicVectorString& Row0(TDynamicMatrixString& m) {
  if (m.empty()) m.resize(1);
  return m[0];
}

bool IsAsciiWithTimeColumn(const TShowSignalModel& M) {
  return M.FileTestParameters.FormatDataFile == "ASCII" && M.FileTestParameters.FirstColumnTime;
}

}  // namespace

bool IsKVXDataSet(const TShowSignalModel& M) {
  return IsKVXFormat(M.FileTestParameters.FormatDataFile);
}

// Format and TotalChanNo stay as they were, but DeclaredChannels is 0 once the table is empty, and
// PreparePlot refuses the empty file name first.
void ClearDataFile(TShowSignalModel& M) {
  M.FileName.clear();
  M.FileTestParameters.Channel.clear();
}

void AcceptDataFileHeader(TShowSignalModel& M, const std::string& Text,
                          const TDataFileTestParameters& Header) {
  M.FileName = Text;
  M.FileTestParameters = Header;
  M.HeadlineNo = Header.HeadLineNo;
  M.SampleFreq = Header.SampleFreq;
  M.In.EditNoHeadlines = IntToStr(M.HeadlineNo);
  if (M.SampleFreq != 0.0) {
    M.In.EditSampleFreq = FloatToStrGeneral(M.SampleFreq);
  } else {
    // A header without a sample frequency keeps the edit's text; the field follows the edit, so
    // that leaving the data file edit again does not leave a frequency of 0 behind it.
    double f = 0.0;
    // Text that does not parse, or is not positive, leaves the field at the header's 0.
    if (TryEntryToFloat(ReplaceCommas(M.In.EditSampleFreq), f) && f > 0.0) M.SampleFreq = f;
  }
  // Only the shown text changes; M.HeadlineNo keeps the number from the header.
  if (IsKVXDataSet(M)) M.In.EditNoHeadlines = "0";
}

TSignalCheck EditNoHeadlinesExit(const std::string& Text) {
  // An empty edit may be left; the plot command asks for it.
  if (Text.empty()) return {};
  const TEditCheck c = CheckIntegerEditText(Text, false, true, false, true, false, 0, 0);
  if (c.Accepted()) return {};
  return Refuse(c.Message, TSignalEdit::NoHeadlines, TPromptKind::Warning);
}

// The comma is replaced in the edit itself, so the changed text stays even when it is refused. An
// empty edit is accepted and leaves the stored frequency alone; PreparePlot refuses it later.
TSignalCheck EditSampleFreqExit(TShowSignalModel& M) {
  M.In.EditSampleFreq = ReplaceCommas(M.In.EditSampleFreq);
  if (M.In.EditSampleFreq.empty()) return {};
  double f = 0.0;
  if (!TryEntryToFloat(M.In.EditSampleFreq, f))
    return Refuse(kNotValidFloat, TSignalEdit::SampleFreq, TPromptKind::Warning);
  // Written as a negated comparison so that NaN is refused too.
  if (!(f > 0.0))
    return Refuse("Sample frequency must be greater than zero!", TSignalEdit::SampleFreq,
                  TPromptKind::Warning);
  M.SampleFreq = f;
  return {};
}

// The steps build on each other: parse the list, remove the time column, check KVX numbers, then
// take offsets and functions for the channels that remain. A list the parser refuses leaves the
// edit text as typed, while a KVX refusal comes after text and row have been updated.
TSignalCheck EditGauge1CoulumnNoExit(TShowSignalModel& M, TUserPrompt& Prompt) {
  const TDataFileTestParameters& p = M.FileTestParameters;
  TChannelListFile file;
  file.TotalChanNo = p.TotalChanNo;
  file.FormatDataFile = p.FormatDataFile;
  for (std::size_t e = 0; e < DeclaredChannels(p); ++e)
    file.TableChannelNos.push_back(p.Channel[e].ChannelNo);
  Row0(M.Gauge1ChannelNo);
  const TListEditResult r =
      ApplyChannelListText(M.In.EditGauge1CoulumnNo, 1, {file}, M.Gauge1ChannelNo);
  if (!r.Accepted()) return Refuse(r.Messages.front(), TSignalEdit::Channels);
  M.In.EditGauge1CoulumnNo = r.Text;
  TDynamicVectorInteger& ch = Row0(M.Gauge1ChannelNo);
  const bool all = UpperCaseAscii(RemoveBlanks(M.In.EditGauge1CoulumnNo)) == "ALL";
  // For "All" the first entry is dropped without a question and the edit still reads "All". The
  // loop below then asks only about a channel 1 that is still in the list.
  if (all && IsAsciiWithTimeColumn(M) && !ch.empty()) ch.erase(ch.begin());
  if (IsAsciiWithTimeColumn(M)) {
    // The index advances only past entries that stay. After an erase the next entry moves to
    // position i, so 1;1 asks twice.
    for (std::size_t i = 0; i < ch.size();) {
      if (ch[i] != 1) {
        ++i;
        continue;
      }
      const TPromptAnswer a = Prompt.Ask("You have selected channel 1 for the file: " + M.FileName +
                                             " which is autodetected to be time" + kTwoReturns +
                                             "Do you want to exclude this channel?",
                                         TPromptKind::Information, TPromptButtons::YesNo);
      if (a != TPromptAnswer::Yes) {
        ++i;
        continue;
      }
      ch.erase(ch.begin() + static_cast<std::ptrdiff_t>(i));
      // The text is rebuilt from the shortened row so that both agree: 1;2;3 becomes 2;3.
      M.In.EditGauge1CoulumnNo = ShowIntegerListsText(M.Gauge1ChannelNo);
    }
  }
  // Returning from here skips the last step, so the offset and calibration edits keep their former
  // texts although the row already holds the new list.
  if (IsKVXDataSet(M)) {
    for (std::int32_t no : ch)
      if (!InChannelTable(p, no))
        return Refuse("Channel " + IntToStr(no) + " is not a valid channel number.",
                      TSignalEdit::Channels);
  }
  TakeOffsetsAndCalibrationsFromFile(M);
  return {};
}

// Matches each selected channel to the file's channel table, fills both rows and shows them in the
// edits. A list of identical values is shown as one value.
void TakeOffsetsAndCalibrationsFromFile(TShowSignalModel& M) {
  const TDynamicVectorInteger& ch = Row0(M.Gauge1ChannelNo);
  // With no channel selected (also after the time column was excluded) both edits are empty.
  if (ch.empty()) {
    Row0(M.Offset).clear();
    Row0(M.Gauge1CalibFunction).clear();
    M.In.EditOffset.clear();
    M.In.EditGauge1CalibCoef.clear();
    return;
  }
  if (M.In.EditGauge1CoulumnNo.empty()) return;
  TDynamicVector& off = Row0(M.Offset);
  TDynamicVectorString& cal = Row0(M.Gauge1CalibFunction);
  // Resizing keeps existing entries, so a channel without a table entry retains what its slot
  // held; new slots start with 0 and an empty function.
  off.resize(ch.size(), 0.0);
  cal.resize(ch.size());
  const TDataFileTestParameters& p = M.FileTestParameters;
  for (std::size_t i = 0; i < ch.size(); ++i) {
    // The search does not stop at a match, so with duplicate channel numbers the last declared
    // entry wins, as in ChannelSkip.
    for (std::size_t e = 0; e < DeclaredChannels(p); ++e) {
      if (p.Channel[e].ChannelNo != ch[i]) continue;
      off[i] = p.Channel[e].ZeroVolt;
      cal[i] = p.Channel[e].CalibFunction;
    }
  }
  // Offsets 0.1 and 0.1 are shown as "0.1", while 0.1 and 0.2 are shown as "0.1;0.2". The row has
  // at least one entry here, because the empty list returned earlier.
  const bool offsetsEqual =
      std::all_of(off.begin(), off.end(), [&](double v) { return v == off[0]; });
  M.In.EditOffset = offsetsEqual ? FloatToStrGeneral(off[0]) : ShowFloatListsText(M.Offset);
  const bool calibEqual =
      std::all_of(cal.begin(), cal.end(), [&](const std::string& s) { return s == cal[0]; });
  // When the functions differ and one of them is empty, neither branch applies and the edit keeps
  // its text, while the row still holds the table's values.
  if (calibEqual) {
    M.In.EditGauge1CalibCoef = cal[0];
  } else if (std::none_of(cal.begin(), cal.end(), [](const std::string& s) { return s.empty(); })) {
    M.In.EditGauge1CalibCoef = ShowStringListsText(M.Gauge1CalibFunction);
  }
}

// The edit receives the returned text even on a refusal, unlike the calibration edit, which
// changes only once its list is accepted.
TSignalCheck EditOffsetExit(TShowSignalModel& M) {
  Row0(M.Offset);
  const TListEditResult r = ApplyFloatListText(M.In.EditOffset, 1, M.Offset);
  M.In.EditOffset = r.Text;
  if (!r.Accepted()) return Refuse(r.Messages.front(), TSignalEdit::Offset, TPromptKind::Warning);
  return {};
}

TSignalCheck EditGauge1CalibCoefExit(TShowSignalModel& M) {
  Row0(M.Gauge1CalibFunction);
  Row0(M.Gauge1ChannelNo);
  const TListEditResult r = ApplyCalibrationListText(M.In.EditGauge1CalibCoef, 1, M.Gauge1ChannelNo,
                                                     M.Gauge1CalibFunction);
  if (!r.Accepted())
    return Refuse(r.Messages.front(), TSignalEdit::CalibCoef, TPromptKind::Warning);
  M.In.EditGauge1CalibCoef = r.Text;
  return {};
}

// The whole channel table is passed on, not just the entries within TotalChanNo.
std::string ChannelsHint(const TShowSignalModel& M) {
  const std::vector<ChannelArray> files{M.FileTestParameters.Channel};
  return AvailableChannelsHintFromChannels(files, kChannelsBaseHint);
}

// Checks run in a fixed order and the first failure is returned, so the order decides which
// message the user sees: missing texts, functions, offsets, channel numbers, frequency, page size.
// NoDataPerPage is written only on success.
TSignalCheck PreparePlot(TShowSignalModel& M, std::int32_t& NoDataPerPage) {
  const TShowSignalInputs& in = M.In;
  const std::string& format = M.FileTestParameters.FormatDataFile;
  if (M.FileName.empty() || !FileOrZipMemberExists(M.FileName))
    return Refuse("You must enter a valid filename", TSignalEdit::DataFiles);
  if (format == "ASCII" && in.EditNoHeadlines.empty())
    return Refuse("You must specify number of headlines", TSignalEdit::NoHeadlines);
  if (in.EditSampleFreq.empty())
    return Refuse("You must specify the sample frequency", TSignalEdit::SampleFreq);
  if (in.CheckBoxCustomOffset && in.EditOffset.empty())
    return Refuse("You must specify the offset", TSignalEdit::Offset);
  if (in.CheckBoxIncludeCalib && in.EditGauge1CalibCoef.empty())
    return Refuse("You must specify the calibration function", TSignalEdit::CalibCoef);

  const std::size_t nch = SelectedChannelCount(M);
  TDynamicVectorString& cal = Row0(M.Gauge1CalibFunction);
  if (in.CheckBoxIncludeCalib) {
    const std::string text = RemoveBlanks(in.EditGauge1CalibCoef);
    // A single function is read from the edit again, so it counts even if the edit's exit has not
    // run. A list with semicolons is taken from the row that the exit filled. The row must end
    // with one function per channel: two functions for three channels are refused.
    if (text.find(';') == std::string::npos) {
      // One function for every channel (also when the row held none yet).
      cal.assign(std::max<std::size_t>(cal.size(), 1), text);
    }
    if (cal.size() == 1) cal.assign(nch, cal[0]);
    if (cal.size() != nch)
      return Refuse(
          "The number of calibration functions does not match the number of given "
          "channels",
          TSignalEdit::CalibCoef);
  } else {
    // "X" leaves the signal in volts and replaces the functions taken from the file.
    cal.assign(nch, "X");
  }
  // Runs for both cases above. The checker's own message serves only as a flag; the user sees the
  // offending function.
  for (const std::string& f : cal)
    if (!CheckCalibFunction(f).empty())
      return Refuse("Error in calibration function: " + f, TSignalEdit::CalibCoef);

  TDynamicVector& off = Row0(M.Offset);
  // Follows the same scheme as the functions: one value is read from the edit and goes to every
  // channel, a list comes from the row. Commas count as decimal points, so "0,1" is 0.1.
  if (in.CheckBoxCustomOffset) {
    const std::string text = RemoveBlanks(ReplaceCommas(in.EditOffset));
    if (text.find(';') == std::string::npos) {
      double v = 0.0;
      if (!TryEntryToFloat(text, v))
        return Refuse(FloatListItemMessage(text, false), TSignalEdit::Offset);
      off.assign(std::max<std::size_t>(off.size(), 1), v);
    }
    if (off.size() == 1) off.assign(nch, off[0]);
    if (off.size() != nch)
      return Refuse("The number of offsets does not match the number of given channels",
                    TSignalEdit::Offset);
  } else {
    off.assign(nch, 0.0);
  }

  const TDynamicVectorInteger& ch = Row0(M.Gauge1ChannelNo);
  for (std::int32_t no : ch) {
    if (format == "ASCII" && no > M.FileTestParameters.TotalChanNo)
      return Refuse("The given channel no. is greater than the total channel no.",
                    TSignalEdit::Channels);
    if (IsKVXDataSet(M) && !InChannelTable(M.FileTestParameters, no))
      return Refuse("The given channel no. is not valid.", TSignalEdit::Channels);
    // A channel below 1 reads nothing sound in any format.
    if (no < 1) return Refuse("The given channel no. is not valid.", TSignalEdit::Channels);
  }
  // An empty selection passes the size checks with empty rows and never enters the loop, so it
  // needs its own refusal.
  if (nch == 0) return Refuse("The given channel no. is not valid.", TSignalEdit::Channels);

  double f = 0.0;
  if (!TryEntryToFloat(ReplaceCommas(in.EditSampleFreq), f) || !(f > 0.0))
    return Refuse("Sample frequency must be greater than zero!", TSignalEdit::SampleFreq);
  M.SampleFreq = f;
  std::int32_t n = 0;
  // Text that is not an integer, such as the default "All", selects all data per page.
  if (!TryEntryToInt(RemoveBlanks(in.EditNoDataPerPage), n)) {
    n = kAllDataPerPage;
  } else if (n < 1) {
    // A page of no samples would page forever.
    return Refuse("Must be greater than or equal to 1", TSignalEdit::NoDataPerPage);
  }
  NoDataPerPage = n;
  return {};
}

// i is a position in the selected list, not a channel number: with channels 1, 2 and 5 selected, i
// = 2 looks up channel 5. An index past the list gives 0, and a negative skip in the table counts
// as 0.
std::int32_t ChannelSkip(const TShowSignalModel& M, std::size_t i) {
  if (i >= SelectedChannelCount(M)) return 0;
  const std::int32_t no = M.Gauge1ChannelNo[0][i];
  const TDataFileTestParameters& p = M.FileTestParameters;
  std::int32_t k = 0;
  for (std::size_t e = 0; e < DeclaredChannels(p); ++e)
    if (p.Channel[e].ChannelNo == no) k = std::max(p.Channel[e].SkipStoreXXPoints, 0);
  return k;
}
