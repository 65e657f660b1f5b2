#pragma once
// The Reflection Analysis window as owner of the "Export Data for All Files" dialog: the kinds
// its shown results offer, one entry per file of each chart's file selector, and the series its
// charts draw for an entry, computed with the window's current chart switches.
#include "analysis/reflection/forms/form_reflection_main.h"
#include "ui/forms/export_all_dialog.h"

// The kinds' suffixes; the individual waves get a name of their own so that the data file
// itself is never the target.
inline constexpr const char* kReflectionIndividualWavesSuffix = "IndividualWaves.dat";

class TReflectionExportAllOwner : public TExportAllOwner {
 public:
  explicit TReflectionExportAllOwner(TFormReflectionMain& Window);
  std::vector<TExportKind> ExportKinds() const override;
  std::int32_t EntryCount(std::int32_t Selector) const override;
  std::string EntryFileText(std::int32_t Selector, std::int32_t Entry) const override;
  std::string EntryDataFile(std::int32_t Selector, std::int32_t Entry) const override;
  std::vector<std::string> DataFiles() const override;
  bool WriteExport(std::int32_t Kind, std::int32_t Entry,
                   const std::filesystem::path& FileName) override;

 private:
  TFormReflectionMain& w_;
  std::vector<TExportKind> kinds_;
};
