#pragma once
// The 3D Wave Analysis window as owner of the "Export Data for All Files" dialog: the BDM kinds
// (when the BDM output is shown) and the MLM kinds (when the MLM output is shown), one entry per
// file of each chart's file selector, and the chart series of an entry as the chart builds them.
#include "analysis/directional/forms/form_wave_analysis_3d.h"
#include "ui/forms/export_all_dialog.h"

class TWaveAnalysis3DExportAllOwner : public TExportAllOwner {
 public:
  explicit TWaveAnalysis3DExportAllOwner(TFormWaveAnalysis3D& Window);
  std::vector<TExportKind> ExportKinds() const override;
  std::int32_t EntryCount(std::int32_t Selector) const override;
  std::string EntryFileText(std::int32_t Selector, std::int32_t Entry) const override;
  std::string EntryDataFile(std::int32_t Selector, std::int32_t Entry) const override;
  std::vector<std::string> DataFiles() const override;
  bool WriteExport(std::int32_t Kind, std::int32_t Entry,
                   const std::filesystem::path& FileName) override;

 private:
  TFormWaveAnalysis3D& w_;
  std::vector<TExportKind> kinds_;
  std::vector<int> positions_;  // the chart series position of each kind
};
