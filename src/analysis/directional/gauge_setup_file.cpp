/*
 * Converts gauge rows to text and back, and spreads the gauges that were read over the arrays of
 * the chosen data files. Saving builds the whole text first and hands it to the atomic writer.
 * Loading reads all bytes, parses them into gauges, then fits these to each chosen file on a copy
 * of the arrays, which replaces the caller's arrays as the last step. Parsing knows nothing of
 * data files; whether a file can carry a channel is decided only when the gauges are applied.
 */
#include "analysis/directional/gauge_setup_file.h"

#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_text.h"

namespace {

// A field of 7 or more characters is not cut and still gets its blank, so neighbouring fields stay
// apart: "3" takes 8 characters, "123456789" takes 10.
std::string Padded(const std::string& field) {
  std::string out = field;
  if (out.size() < 7) out.append(7 - out.size(), ' ');
  return out + ' ';
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The next blank-delimited word starting at pos (after skipping blanks and line breaks).
std::string NextWord(const std::string& t, std::size_t& pos) {
  while (pos < t.size() && IsSpace(t[pos])) ++pos;
  const std::size_t start = pos;
  while (pos < t.size() && !IsSpace(t[pos])) ++pos;
  // At the end of the text start equals the size, which substr accepts, and the word is empty.
  // Line breaks count as blanks here, so the five numbers of a gauge may stand on several lines.
  return t.substr(start, pos - start);
}

[[noreturn]] void FormatError() { throw EFileFormatError(kGaugeSetupFormatError); }

std::int32_t WholeNumber(const std::string& w) {
  const auto v = TryStrToInt(w);
  if (!v) FormatError();
  return *v;
}

double RealNumber(const std::string& w) {
  const auto v = TryStrToFloat(w);
  // The finite test keeps infinities and NaN out of the coordinates even if the conversion yields
  // them.
  if (!v || !std::isfinite(*v)) FormatError();
  return *v;
}

}  // namespace

std::string GaugeSetupFileText(const std::vector<TGaugeSetupCells>& Rows) {
  std::string out;
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const TGaugeSetupCells& r = Rows[i];
    // Only the number of a type cell such as "01 pd" may be written: the blank inside the cell
    // would make "pd" a word of its own, which the reader would take for x.
    out += Padded(r.Channel) + Padded(r.Type.substr(0, 2)) + Padded(r.X) + Padded(r.Y) +
           Padded(r.Z) + r.CalibFunction;
    if (i + 1 < Rows.size()) out += "\r\n";
  }
  return out;
}

void WriteGaugeSetupFile(const std::string& FileName, const std::vector<TGaugeSetupCells>& Rows) {
  WriteFileAtomically(FileName, GaugeSetupFileText(Rows));
}

WaveGaugeRecordArray ParseGaugeSetupText(const std::string& Text) {
  WaveGaugeRecordArray gauges;
  std::size_t pos = 0;
  while (true) {
    while (pos < Text.size() && IsSpace(Text[pos])) ++pos;
    // Tested after the blanks are skipped and before a gauge is begun, so that trailing blank
    // lines end the loop instead of raising a format error.
    if (pos >= Text.size()) break;
    WaveGaugeRecord g;
    g.ChannelNo = WholeNumber(NextWord(Text, pos));
    g.GaugeType = WholeNumber(NextWord(Text, pos));
    g.XCoord = RealNumber(NextWord(Text, pos));
    g.YCoord = RealNumber(NextWord(Text, pos));
    g.ZCoord = RealNumber(NextWord(Text, pos));
    std::string calib;
    // The calibration function may hold blanks, so it runs to the end of the line and not to the
    // next blank: "0, 98 * X" becomes "0.98*X".
    while (pos < Text.size() && Text[pos] != '\r' && Text[pos] != '\n') {
      const char c = Text[pos++];
      if (c == ' ' || c == '\t') continue;
      calib += c == ',' ? '.' : c;
    }
    if (calib.find_first_of("xX") == std::string::npos) calib += "*X";
    g.CalibFunction = calib;
    gauges.push_back(g);
  }
  return gauges;
}

TGaugeSetupLoadResult ApplyGaugeSetup(const WaveGaugeRecordArray& Gauges,
                                      const std::vector<TGaugeSetupTarget>& Targets,
                                      const std::vector<std::size_t>& Chosen, bool CalibFromFile,
                                      WaveGaugeArray& Arrays) {
  TGaugeSetupLoadResult result;
  // A bad index can raise after earlier arrays were cleared; LoadGaugeSetupFile protects its
  // caller by passing a copy.
  for (std::size_t k : Chosen) {
    if (k >= Targets.size() || k >= Arrays.size())
      throw EMarelogError("The chosen data file does not exist.");
    Arrays[k].clear();
  }
  std::size_t count = 0;  // the gauge count of the last file that took a gauge
  for (const WaveGaugeRecord& gauge : Gauges) {
    for (std::size_t k : Chosen) {
      const TGaugeSetupTarget& t = Targets[k];
      const std::int32_t ch = gauge.ChannelNo;
      // With 8 channels and a time column, channels 2 to 8 pass; without a time column channel 1
      // passes too.
      const bool accepted = (ch > 1 && ch <= t.TotalChanNo) || (ch == 1 && !t.FirstColumnTime);
      if (accepted) {
        WaveGaugeRecord g = gauge;
        if (!CalibFromFile) {
          if (!t.Channel.empty()) {
            g.CalibFunction.clear();
            // Entries past TotalChanNo are ignored, and max keeps a negative count from turning
            // into a huge unsigned limit. The last matching entry wins; a channel that the table
            // lacks keeps an empty function.
            const std::size_t limit =
                std::min<std::size_t>(t.Channel.size(), std::max(t.TotalChanNo, 0));
            for (std::size_t c = 0; c < limit; ++c)
              if (t.Channel[c].ChannelNo == ch) g.CalibFunction = t.Channel[c].CalibFunction;
          } else {
            g.CalibFunction = "1.0*X";
            result.MissingCalibration = true;
          }
        }
        Arrays[k].push_back(g);
        count = Arrays[k].size();
      } else {
        if (!result.SkipReport.empty()) result.SkipReport += "\r";
        const std::size_t position = Chosen.size() == 1 ? Arrays[k].size() + 1 : count + 1;
        result.SkipReport +=
            "Gauge " + IntToStr(static_cast<std::int64_t>(position)) + " skipped due to ";
        if (ch > t.TotalChanNo)
          result.SkipReport +=
              "channel number is larger than total channel number in file " + t.FileName;
        if (ch == 1 && t.FirstColumnTime)
          result.SkipReport += "channel number is detected as time for file " + t.FileName;
      }
    }
  }
  return result;
}

TGaugeSetupLoadResult LoadGaugeSetupFile(const std::string& FileName,
                                         const std::vector<TGaugeSetupTarget>& Targets,
                                         const std::vector<std::size_t>& Chosen, bool CalibFromFile,
                                         WaveGaugeArray& Arrays) {
  std::ifstream in(FileName, std::ios::binary);
  if (!in) throw EFileIOError("Cannot open file " + FileName);
  std::ostringstream text;
  // An empty file sets the fail state of text, not of in, so it passes the check below and loads
  // as zero gauges.
  text << in.rdbuf();
  if (in.bad()) throw EFileIOError("Cannot read file " + FileName);
  const WaveGaugeRecordArray gauges = ParseGaugeSetupText(text.str());
  WaveGaugeArray copy = Arrays;
  TGaugeSetupLoadResult result = ApplyGaugeSetup(gauges, Targets, Chosen, CalibFromFile, copy);
  Arrays = std::move(copy);
  return result;
}
