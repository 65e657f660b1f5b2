#pragma once
// The Time Series Analysis window as owner of the "Export Data for All Files" dialog: the kinds
// its data type, wave type and shown outputs offer, the entries of its two chart file selectors
// (one per file and channel; one per file for forces and moments), and the series its charts
// draw for an entry, computed from the results with the chart's current choices.
#include <cstdint>

#include "analysis/timeseries/timeseries_peak_papers.h"
#include "analysis/timeseries/timeseries_run_model.h"
#include "ui/forms/export_all_dialog.h"

// The chart choices the exported series follow: the spectra plot mode (0 stairs) and the
// plotting paper and fitted distribution of the peak graphs.
struct TTimeSeriesExportChartState {
  std::int32_t SpectraPlotMode = 0;
  TPlotPaper Paper = TPlotPaper::Exponential;
  TShownDistribution Distribution = TShownDistribution::None;
};

class TTimeSeriesExportAllOwner : public TExportAllOwner {
 public:
  // FreqShown, TimeShown: the window's two output groups are shown.
  TTimeSeriesExportAllOwner(const TTimeSeriesRunModel& Model, bool FreqShown, bool TimeShown,
                            const TTimeSeriesExportChartState& Chart);
  std::vector<TExportKind> ExportKinds() const override;
  std::int32_t EntryCount(std::int32_t Selector) const override;
  // The selector's text with every "Ch:" as "Ch-".
  std::string EntryFileText(std::int32_t Selector, std::int32_t Entry) const override;
  std::string EntryDataFile(std::int32_t Selector, std::int32_t Entry) const override;
  std::vector<std::string> DataFiles() const override;
  bool WriteExport(std::int32_t Kind, std::int32_t Entry,
                   const std::filesystem::path& FileName) override;

 private:
  const TTimeSeriesRunModel& m_;
  TTimeSeriesExportChartState chart_;
  std::vector<TExportKind> kinds_;
};
