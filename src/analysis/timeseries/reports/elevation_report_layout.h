#pragma once
// What the printed wave elevation reports share on top of the report frame: the labels of a page
// made from its captions (fonts by item kind), placing rows and subscripts, centred headings,
// charts drawn from their models, the rotated caption of the extra time series sheet, and the
// entry points that build, output and write the text of a report.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/timeseries/elevation_report_values.h"
#include "ui/report/report_frame.h"

// The font of an item of the elevation reports, by its name: headings Arial 12, group headings
// 8 bold, subscripts 5 italic, "Number of waves" 8 regular, everything else 8 italic.
QFont ElevationItemFont(const std::string& name);

// Draws a chart model into a report chart: series, colours, styles, axes, legend, text box and
// joint distribution boxes. The model's points are copied.
void ApplyReportChartModel(TReportChart& chart, const TReportChartModel& model);

class TElevationReportWindow : public TReportFrame {
 public:
  using TReportFrame::TReportFrame;
  // Builds values, pages and layout, in this order; range errors are raised before any band.
  virtual void Build() = 0;
  // The text output of the built report (EFileIOError when it cannot be written; the old file
  // is kept then).
  virtual void SaveReportAsText(const std::string& FileName) const = 0;

  // The label of item `name` on page p (EMarelogError when there is none).
  TReportLabel* Label(int page, const std::string& name) const;
  bool HasLabel(int page, const std::string& name) const;

 protected:
  // The bands of one page.
  struct TPageBands {
    TReportBand* Input = nullptr;
    TReportBand* Freq = nullptr;
    TReportBand* Time = nullptr;
  };
  // Creates the labels of page p from its captions, on the band its name belongs to.
  void MakeLabels(int page, const TReportCaptions& captions, const TPageBands& bands);
  // The bands of page p: its input band of height inputHeight, and below it the frequency and
  // time sections (each present by its flag, heights by SplitSectionHeights with freqBoth,
  // timeBoth and alone), each with its separator line; then the page's labels.
  TPageBands AddPageSections(int page, const TElevationReportPage& values, int inputHeight,
                             int freqBoth, int timeBoth, int alone);
  void Place(int page, const std::string& name, int left, int top);
  // A subscript after the measured width of `measure` in the caption's font.
  void PlaceIndex(int page, const std::string& index, const std::string& caption, int base,
                  const std::string& measure, int top);
  void CentreHeading(int page, const std::string& name);
  // Row and column placing of the rows in order: each row's caption and value at one top.
  void PlaceRow(int page, const std::string& caption, const std::string& value, int captionLeft,
                int valueLeft, int top);
  std::vector<std::map<std::string, TReportLabel*>> labels_;
};

// A vertical caption reading upwards (the extra time series sheet), drawn as a vector picture
// so that PDF readers still find its text. Returns its length along the page.
int AddVerticalCaption(TReportBand* band, int left, int top, const std::string& text,
                       const QFont& font, TReportImage** image = nullptr);
