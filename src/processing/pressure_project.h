#pragma once
// The "Convert Pressure to Elevation" project: the window's file list, per-file arrays, edits and
// options, the input records of the last run and the shown results (result items, the series'
// states, the target spectrum points and the converted elevations), in the binary project
// stream; the reader also takes projects of older versions and the old text form.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "processing/pressure_run.h"
#include "processing/processing_records.h"
#include "types/dynamic_arrays.h"
#include "types/project_section_reader.h"
#include "types/project_stream.h"

struct TPressureProject {
  TPressureModel Model;
  TPressureToElevationResultsInputArray Records;  // of the last run; stored with shown results
  bool ResultsVisible = false;
  TDynamicVectorString ResultItems;
  std::int32_t SelectedItem = -1;
  bool TransferFunctionActive = true, SurfaceSpectrumActive = true, TargetActive = false,
       EtaActive = true;
  std::vector<std::pair<float, float>> TargetPoints;
  TDynamicMatrixSingle EtaArray;
};

// An old coefficient list of the calibration edit as expressions ("2.5; 1.2" -> "2.5*X;1.2*X").
std::string OldCalibCoefficientsAsFunctions(const std::string& Text);

void WritePressureSection(TMyFileStream& s, const TPressureProject& P);
// The items of a file of version V through `src` (`binary` is the binary stream, null for the
// text form). Raises EFileFormatError on a damaged file.
void ReadPressureSection(TOldSectionSource& src, TMyFileStream* binary, double V,
                         TPressureProject& P,
                         const std::function<std::string(const std::string&)>& Rebase = {});

struct TPressureOpen {
  double Version = 0.0;
  std::int32_t Format = 0;
  std::string StoredProjectName;
  bool Newer() const { return Version > MarelogVersion + 1e-9; }
};
// A whole project file's bytes (Format 0 binary, else the text form). Raises EFileFormatError
// for a damaged file; `Open` then holds the version read (what was read stays in P).
void ReadPressureProject(const std::string& Bytes, std::int32_t Format, TPressureProject& P,
                         TPressureOpen& Open,
                         const std::function<std::string(const std::string& stored,
                                                         const std::string& name)>& Rebase = {});
std::string PressureProjectBytes(const TPressureProject& P, std::int32_t Format,
                                 const std::string& ProjectFileName);
