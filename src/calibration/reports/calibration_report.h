#pragma once
// The printed calibration report: per gauge with at least two points one A4 page with the
// gauge's name and coordinates, its calibration function, offset and Ra², the table of the
// calibration points, the largest error of the calibration range and a chart of the points with
// the fitted curve; the dark header band with the title and the footer block on every page.
#include <memory>
#include <string>
#include <vector>

#include "calibration/calibration_report_values.h"
#include "ui/report/report_frame.h"

class TFormQReportCalibration : public TReportFrame {
 public:
  explicit TFormQReportCalibration(TReportSettings settings = {});

  struct TPage {
    TReportBand* Body = nullptr;
    TReportLabel *Name = nullptr, *XCoord = nullptr, *YCoord = nullptr, *Function = nullptr,
                 *Offset = nullptr, *Ra2 = nullptr;
    // The point table: cells [row][column], row 0 the captions, column 0 the positions.
    std::vector<std::vector<TReportLabel*>> Cells;
    TReportLabel* MaxErrorCaption = nullptr;
    TReportLabel* MaxError = nullptr;
    TReportChart* Chart = nullptr;
  };

  // NoPages gauges of at least two points; NoCalibPoints rows of the point table (at least the
  // largest number of points of a reported gauge, at most 65534).
  void MakeReportPages(int NoPages, int NoCalibPoints);
  void MakeReportValues(const TCalibFitData& CalibFitData, const std::string& ProjectInfoTitle,
                        const std::string& ProjectInfoDrawnBy, const std::string& ProjectInfoDate,
                        const std::string& ProjectInfoDateAcq,
                        const std::string& ProjectInfoRemarks);
  void MakeReportLayout(int NoPages) { (void)NoPages; }

  const std::vector<TPage>& PageItems() const { return pages_; }
  const std::vector<TCalibrationReportPage>& Values() const { return values_; }

 private:
  std::vector<TPage> pages_;
  std::vector<TCalibrationReportPage> values_;
  int noCalibPoints_ = 0;
};

// The report of a calibration: pages, values and layout, in that order.
std::unique_ptr<TFormQReportCalibration> BuildCalibrationReport(
    const TCalibFitData& Data, int NoCalibPoints, const std::string& ProjectTitle,
    const std::string& DrawnBy, const std::string& Remarks, const TReportSettings& Settings = {});
