#pragma once
// The Filtering project: the window's inputs, file list, per-file arrays, loaded user filter,
// the input records of the last run and the shown results, in the binary project stream; the
// reader also takes projects of older versions and the old text form.
#include <cstdint>
#include <functional>
#include <string>

#include "processing/filtering_run.h"
#include "processing/processing_records.h"
#include "types/dynamic_arrays.h"
#include "types/project_section_reader.h"
#include "types/project_stream.h"

inline constexpr const char* kFilteringProjectType = "Filtering";
inline constexpr double kOldestFilteringProject = 2.73;
inline constexpr const char* kFilteringTooOld =
    "Filtering projects below version 2.73 no longer supported";

struct TFilteringProject {
  TFilteringModel Model;
  TFilteringResultsInputArray Records;  // of the last run; stored when the results are shown
  bool ResultsVisible = false;
  TDynamicVectorString PlotItems;  // the files of the result list
  std::int32_t PlotIndex = -1;
  TDynamic3DMatrix Data, FiltData;
};

// Items after the header (from the input records on).
void WriteFilteringSection(TMyFileStream& s, const TFilteringProject& P);

// The filter type index of a project of version V, renumbered for the types added since. A stored
// value outside 0..5 comes back unchanged (no type of any version), so the caller refuses it.
std::int32_t RenumberedFilterType(std::int32_t Stored, double V);

// The items of a file of version V through `src`; `binary` is the stream of a binary file (items
// that exist only there), null for the text form. `Rebase` gives the name of a data file of a
// project that moved (identity when empty). Raises EFileFormatError on a damaged file.
void ReadFilteringSection(TOldSectionSource& src, TMyFileStream* binary, double V,
                          const std::string& StoredProjectName, TFilteringProject& P,
                          const std::function<std::string(const std::string&)>& Rebase = {});

struct TFilteringOpen {
  double Version = 0.0;
  std::int32_t Format = 0;
  std::string StoredProjectName;
  bool TooOld = false;  // below 2.73: nothing read
};
// A whole project file's bytes (Format 0 binary, else the text form). Raises EFileFormatError
// for a damaged file (what was read stays in P).
TFilteringOpen ReadFilteringProject(
    const std::string& Bytes, std::int32_t Format, TFilteringProject& P,
    const std::function<std::string(const std::string& stored, const std::string& name)>& Rebase =
        {});
// The whole binary file's bytes.
std::string FilteringProjectBytes(const TFilteringProject& P, std::int32_t Format,
                                  const std::string& ProjectFileName);
