/*
 * Prepares the parts of a report that need no drawing: page lists, footer texts, axis labels, text
 * lines and captions kept by name. ReportPageRange turns a range of files into a start page and a
 * page count, which WalkReportPages expands into file and channel pairs. CheckReportProjectInfo
 * takes those pairs, so it runs after the walk, and the footer then picks its texts by file index.
 * Apart from the captions object, nothing here keeps state between calls.
 */
#include "presentation/report_pages.h"

#include <algorithm>
#include <cmath>

#include "types/atomic_file.h"
#include "types/errors.h"
#include "types/number_text.h"
#include "types/rounding.h"
#include "types/text_codec.h"

namespace {

// Takes a 0-based start and names pages from 1: start 2 with count 3 reads "3 to 5".
[[noreturn]] void RangeError(int start, int count, long long available) {
  throw EMarelogError("The report pages " + IntToStr(start + 1) + " to " +
                      IntToStr(static_cast<long long>(start) + count) + " are not among the " +
                      IntToStr(available) + " analysed pages of the results");
}

}  // namespace

std::vector<TReportPageRef> WalkReportPages(const std::vector<int>& channelsPerFile,
                                            int StartPageIndex, int NoPages) {
  long long total = 0;
  for (int n : channelsPerFile) {
    if (n < 0) throw EMarelogError("A data file of the report has a negative channel count");
    total += n;
  }
  // The sum is formed in 64 bits so that a large start plus count cannot overflow. Once this
  // passes, the walk below finds exactly NoPages pairs.
  if (StartPageIndex < 0 || NoPages < 0 ||
      static_cast<long long>(StartPageIndex) + NoPages > total) {
    RangeError(StartPageIndex, NoPages, total);
  }
  std::vector<TReportPageRef> pages;
  pages.reserve(static_cast<std::size_t>(NoPages));
  // Numbers the pairs across all files. With channels {2, 0, 3}, start 1 and 3 pages, pair 0 is
  // skipped and the result is (0,1), (2,0), (2,1); the file without channels adds no page.
  long long global = 0;
  for (int f = 0;
       f < static_cast<int>(channelsPerFile.size()) && static_cast<int>(pages.size()) < NoPages;
       ++f) {
    for (int c = 0; c < channelsPerFile[f] && static_cast<int>(pages.size()) < NoPages;
         ++c, ++global) {
      if (global >= StartPageIndex) pages.push_back({f, c});
    }
  }
  return pages;
}

std::vector<TReportPageRef> WalkReportFiles(int fileCount, int StartPageIndex, int NoPages) {
  if (fileCount < 0 || StartPageIndex < 0 || NoPages < 0 ||
      static_cast<long long>(StartPageIndex) + NoPages > fileCount) {
    RangeError(StartPageIndex, NoPages, fileCount);
  }
  std::vector<TReportPageRef> pages;
  for (int p = 0; p < NoPages; ++p) pages.push_back({StartPageIndex + p, 0});
  return pages;
}

void CheckReportProjectInfo(const std::vector<TReportPageRef>& pages,
                            const TReportProjectInfo& info) {
  // DateAcq is left out because a missing acquisition time is allowed; the footer then prints the
  // date alone.
  const struct {
    const char* name;
    const TDynamicVectorString* texts;
  } required[] = {{"project title", &info.Title},
                  {"drawn by", &info.DrawnBy},
                  {"date", &info.Date},
                  {"remarks", &info.Remarks}};
  for (const TReportPageRef& page : pages) {
    for (const auto& r : required) {
      if (page.File < 0 || static_cast<std::size_t>(page.File) >= r.texts->size()) {
        throw EMarelogError("The project information holds no " + std::string(r.name) +
                            " for data file " + IntToStr(page.File + 1) + " of the report");
      }
    }
  }
}

std::string ReportPageNumberText(int page, int NoPages, TReportSheet sheet) {
  std::string text = IntToStr(static_cast<long long>(page) + 1);
  if (sheet == TReportSheet::First) text += ".a";
  if (sheet == TReportSheet::Second) text += ".b";
  return text + " of " + IntToStr(NoPages);
}

TReportFooterTexts ReportFooterTexts(const TReportProjectInfo& info, int file, int page,
                                     int NoPages, TReportSheet sheet) {
  // Gives an empty text for an index outside the list, which is what lets DateAcq be shorter than
  // the others.
  const auto at = [&](const TDynamicVectorString& v) -> std::string {
    return file >= 0 && static_cast<std::size_t>(file) < v.size() ? v[file] : std::string();
  };
  TReportFooterTexts t;
  t.ProjectTitle = at(info.Title);
  t.DrawnBy = at(info.DrawnBy);
  t.Date = at(info.Date);
  const std::string acq = at(info.DateAcq);
  if (!acq.empty()) t.Date += " (Acq: " + acq + ")";
  t.Remarks = at(info.Remarks);
  t.PageNo = ReportPageNumberText(page, NoPages, sheet);
  return t;
}

// Page 3 of 12 gives 25 - 100 = -75. Without pages the gauge reads full, which also avoids
// dividing by zero.
int ReportProgressValue(int page, int NoPages) {
  if (NoPages <= 0) return 0;
  return RoundToInt(static_cast<double>(page) / NoPages * 100.0 - 100.0);
}

std::optional<std::vector<double>> ExceedanceAxisLabels(bool logarithmic, double min, double max,
                                                        std::string_view title) {
  static constexpr double kLabels[] = {90, 50, 20, 10, 5, 2, 1, 0.5, 0.1, 0.01, 0.001};
  // Written as !(min > 0) so that a NaN minimum is turned away as well.
  if (!logarithmic || !(min > 0) || title != kExceedanceAxisTitle || !std::isfinite(max)) {
    return std::nullopt;
  }
  constexpr double kTolerance = 1e-7;
  std::vector<double> labels;
  bool started = false;
  // The labels fall, so the first one below the range ends the loop. For 0.1 to 20, 90 and 50 are
  // skipped, 20 down to 0.1 are taken and 0.01 stops it. The list can be empty, which differs from
  // nullopt: the axis then has fixed labels, but none of them.
  for (double v : kLabels) {
    if (!started && v > max + 1) continue;
    started = true;
    if (v < min - kTolerance || v > max + kTolerance) break;
    labels.push_back(v);
  }
  return labels;
}

TSectionHeights SplitSectionHeights(bool firstShown, bool secondShown, int firstBoth,
                                    int secondBoth, int alone) {
  if (firstShown && secondShown) return {firstBoth, secondBoth};
  return {firstShown ? alone : 0, secondShown ? alone : 0};
}

// The whole content is built in memory first, so an exception while converting a line leaves the
// target untouched.
void WriteReportTextFile(const std::string& fileName, const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += Utf8ToCp1252(line);
    bytes += "\r\n";
  }
  WriteFileAtomically(fileName, bytes);
}

// With width 8, "Freq" gets 3 dots and the blank, so the value starts at the ninth character. The
// test for width 0 keeps width - 1 from wrapping around. A longer label is not cut, and length is
// counted in bytes.
std::string DotPaddedLine(const std::string& label, std::size_t width, const std::string& value) {
  std::string line = label;
  if (width > 0 && line.size() < width - 1) line.append(width - 1 - line.size(), '.');
  return line + " " + value;
}

std::string CaptionWithUnit(const std::string& caption, const std::string& unit) {
  // Without a blank, find gives npos and substr takes the whole caption.
  if (!TryStrToFloat(caption.substr(0, caption.find(' ')))) return caption;
  return caption + " " + unit;
}

std::string CalibrationWithUnit(const std::string& calibration) {
  // A text of separators and blanks alone (" , ": two channels without a calibration) holds none.
  if (calibration.find_first_not_of(" ,") == std::string::npos) return "";
  return calibration + " m/V";
}

// order_ and entries_ run in parallel and must grow together. Setting a known name again replaces
// its caption but keeps its position and enabled flag; a new name starts enabled.
void TReportCaptions::Set(const std::string& name, const std::string& caption) {
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (order_[i] == name) {
      entries_[i].Caption = caption;
      return;
    }
  }
  order_.push_back(name);
  entries_.push_back({caption, true});
}

void TReportCaptions::SetEnabled(const std::string& name, bool enabled) {
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (order_[i] == name) {
      entries_[i].Enabled = enabled;
      return;
    }
  }
  throw EMarelogError("The report has no item " + name);
}

bool TReportCaptions::Has(const std::string& name) const {
  for (const std::string& n : order_) {
    if (n == name) return true;
  }
  return false;
}

// The reference points into entries_, so a later Set of a new name may invalidate it, as it may
// the one returned by Caption.
const TReportCaptions::TEntry& TReportCaptions::Find(const std::string& name) const {
  for (std::size_t i = 0; i < order_.size(); ++i) {
    if (order_[i] == name) return entries_[i];
  }
  throw EMarelogError("The report has no item " + name);
}

const std::string& TReportCaptions::Caption(const std::string& name) const {
  return Find(name).Caption;
}

bool TReportCaptions::Enabled(const std::string& name) const { return Find(name).Enabled; }

// Channels {2, 3, 1} with files 2 to 3 give start page 2 and 4 pages. A start below 1 counts as 1,
// and an end before the start gives 0 pages. Negative channel counts add nothing here, whereas
// WalkReportPages throws on them.
TReportPageRange ReportPageRange(const std::vector<int>& channelsPerFile, int RangeStart,
                                 int RangeEnd) {
  TReportPageRange r;
  const int files = static_cast<int>(channelsPerFile.size());
  const int first = std::max(1, RangeStart);
  const int last = std::min(RangeEnd, files);
  for (int f = 1; f <= files; ++f) {
    const int n = std::max(0, channelsPerFile[static_cast<std::size_t>(f - 1)]);
    if (f < first)
      r.StartPageIndex += n;
    else if (f <= last)
      r.NoPages += n;
  }
  return r;
}
