#pragma once
// What every report window shares that needs no drawing: which data file and channel each report
// page shows (checked against the records before anything is built), the page numbers of the
// footer blocks (".a"/".b" with an extra sheet per page), the footer texts of a page, the values
// of the progress gauge while pages are made, the labels of an exceedance-probability axis, the
// band heights of two sections that share a sheet, and the text output file writer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "types/dynamic_arrays.h"

// One report page: the data file (index into the input, output and project information arrays)
// and the position of the analysed channel within that file.
struct TReportPageRef {
  int File = 0;
  int Channel = 0;
  bool operator==(const TReportPageRef&) const = default;
};

// The pages StartPageIndex .. StartPageIndex + NoPages - 1 of the pairs (file, channel), files
// outermost, channelsPerFile[f] channels in file f. Raises EMarelogError when the range is
// negative or reaches beyond the pairs, before any page is built.
std::vector<TReportPageRef> WalkReportPages(const std::vector<int>& channelsPerFile,
                                            int StartPageIndex, int NoPages);
// The same walk with one page per data file (reports of one page per file).
std::vector<TReportPageRef> WalkReportFiles(int fileCount, int StartPageIndex, int NoPages);

// The project texts handed to a report, one element per data file. DateAcq may be empty or
// shorter than the file list (no acquisition time then).
struct TReportProjectInfo {
  TDynamicVectorString Title, DrawnBy, Date, DateAcq, Remarks;
};
// Raises EMarelogError when Title, DrawnBy, Date or Remarks holds no element for a page's file.
void CheckReportProjectInfo(const std::vector<TReportPageRef>& pages,
                            const TReportProjectInfo& info);

// Which sheet of a page a footer block stands on.
enum class TReportSheet { Single, First, Second };
// "3 of 12"; with an extra sheet "3.a of 12" and "3.b of 12". page counts from 0.
std::string ReportPageNumberText(int page, int NoPages, TReportSheet sheet);

struct TReportFooterTexts {
  std::string ProjectTitle, DrawnBy, Date, Remarks, PageNo;
};
// The footer values of report page `page` (0-based) showing data file `file`: the date is
// followed by " (Acq: <time>)" when the file has a non-empty acquisition time.
TReportFooterTexts ReportFooterTexts(const TReportProjectInfo& info, int file, int page,
                                     int NoPages, TReportSheet sheet);

// The progress gauge (-100 empty .. 0 full) before page `page` of NoPages is made:
// page / NoPages x 100 - 100, rounded half to even.
int ReportProgressValue(int page, int NoPages);

// The title that marks an exceedance-probability axis.
inline constexpr const char* kExceedanceAxisTitle = "Exceedance prob. [%]";
// The fixed labels of such an axis, from the first not above max + 1, as long as they lie inside
// min .. max (tolerance 1e-7). Nothing (the axis keeps its automatic labels) unless the axis is
// logarithmic, its minimum above 0 and its title kExceedanceAxisTitle.
std::optional<std::vector<double>> ExceedanceAxisLabels(bool logarithmic, double min, double max,
                                                        std::string_view title);

// Heights of two section bands that share a sheet: both shown take firstBoth and secondBoth, one
// alone takes `alone`, a hidden one 0.
struct TSectionHeights {
  int First = 0, Second = 0;
};
TSectionHeights SplitSectionHeights(bool firstShown, bool secondShown, int firstBoth,
                                    int secondBoth, int alone);

// Text output files of reports: lines given in UTF-8 are written in Windows-1252, each ended by
// CR LF, no byte order mark. The target is replaced only by a complete file; a failure raises
// EFileIOError and leaves an existing file as it was.
void WriteReportTextFile(const std::string& fileName, const std::vector<std::string>& lines);
// A value line of the text outputs: the label padded with dots and one blank to `width`
// characters ("Freq. upper bound.......... "), then the value.
std::string DotPaddedLine(const std::string& label, std::size_t width, const std::string& value);
// A caption with a unit: " " + unit is appended only when the caption starts with a number (its
// first word is one: "0.3", "0.6123 (Auto)"), so that texts ("Offset not modified", "0.05*X",
// "ERR") are written as they stand.
std::string CaptionWithUnit(const std::string& caption, const std::string& unit);
// A channel's calibration as entered (a number, an expression in X, or several joined by " , ")
// with " m/V" behind it, as every text report writes it. Without a calibration (an empty text,
// or only the separators of several empty ones) the text is empty: no unit stands alone.
std::string CalibrationWithUnit(const std::string& calibration);

// The settings of the main window that reports print or obey.
struct TReportSettings {
  std::string ReportHeader1 = "Department of Coastal Engineering";
  std::string ReportHeader2 = "Hydraulic Laboratory";
  // How spectra are drawn: 0 area piecewise constant, 1 area piecewise linear, 2 line, 3 points.
  int SpectraPlotMode = 0;
};

// The texts of one report page by item name, in the order they were first set: the values a
// report builds before any layout, read again by its text output. An item not printed keeps its
// caption and is marked disabled.
class TReportCaptions {
 public:
  void Set(const std::string& name, const std::string& caption);
  void SetEnabled(const std::string& name, bool enabled);
  bool Has(const std::string& name) const;
  // Raises EMarelogError for a name that was never set.
  const std::string& Caption(const std::string& name) const;
  bool Enabled(const std::string& name) const;
  const std::vector<std::string>& Names() const { return order_; }

 private:
  struct TEntry {
    std::string Caption;
    bool Enabled = true;
  };
  const TEntry& Find(const std::string& name) const;
  std::vector<std::string> order_;
  std::vector<TEntry> entries_;
};

// A chart as a report builds it, before it is drawn: series with their points and styles, axis
// titles and ranges. Colours are 0xRRGGBB.
enum class TReportSeriesKind { Line, Points, Area };
struct TReportSeriesModel {
  TReportSeriesKind Kind = TReportSeriesKind::Line;
  std::string Title;
  std::uint32_t Color = 0x000000;
  bool Active = true;
  bool ShowInLegend = true;
  bool Stairs = false;  // areas: piecewise constant from each point to the next
  int PenWidth = 1;
  bool SmallDots = false;  // dotted line
  bool OnRightAxis = false;
  TDynamicVector X, Y;
};
struct TReportAxisModel {
  std::string Title;
  bool Logarithmic = false;
  bool Inverted = false;
  bool Automatic = true;  // otherwise Min .. Max
  double Min = 0, Max = 0;
  bool MinOnly = false;  // automatic maximum, fixed minimum
  int TitleAngle = 0;    // degrees
  int LabelAngle = 0;
  void SetRange(double min, double max) {
    Automatic = false;
    MinOnly = false;
    Min = min;
    Max = max;
  }
};
struct TReportChartModel {
  std::vector<TReportSeriesModel> Series;
  TReportAxisModel Left, Bottom, Right;
  bool LegendVisible = false;
  int LegendColorWidth = 15;
  std::string TextBox;  // a text box in the upper right corner when not empty
  // Points (column 0 x, column 1 y) drawn as count boxes of a joint distribution.
  const TDynamicMatrix* JointCounts = nullptr;
};

// The page range of a report over the project's files RangeStart .. RangeEnd (counted from 1,
// the end held to the file count): StartPageIndex counts the analysed channels of the files
// before the range, NoPages those in it.
struct TReportPageRange {
  int StartPageIndex = 0;
  int NoPages = 0;
};
TReportPageRange ReportPageRange(const std::vector<int>& channelsPerFile, int RangeStart,
                                 int RangeEnd);
