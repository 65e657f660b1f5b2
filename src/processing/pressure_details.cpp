/*
 * Fills, tidies and stores the per-file cells of the pressure grid. Water depths and transducer
 * elevations are handled here as lists in the model, while other codes pass on to the shared
 * details functions working on M.Files. Storing parses the rows into a scratch matrix first, so a
 * bad row leaves the model as it was. The last two functions map a code to the names of its edit
 * and label.
 */
#include "processing/pressure_details.h"

#include "presentation/edit_rules.h"
#include "presentation/list_rules.h"

namespace {
// The result points into M, so writing through it changes the model; null means the code belongs
// to the shared details functions.
TDynamicMatrix* ListOf(TPressureModel& M, std::int32_t v) {
  return v == dvWaterDepth          ? &M.WaterDepth
         : v == dvElevationPressure ? &M.ElevationPressure
                                    : nullptr;
}
}  // namespace

std::vector<std::string> PressureDetailsCells(const TPressureModel& M, std::int32_t v) {
  const TDynamicMatrix* list = v == dvWaterDepth          ? &M.WaterDepth
                               : v == dvElevationPressure ? &M.ElevationPressure
                                                          : nullptr;
  if (!list) return DetailsCells(M.Files, v);
  std::vector<std::string> cells(M.Files.FileNames.size());
  // A list shorter than the file names leaves the remaining cells empty, and surplus rows are not
  // shown.
  for (std::size_t i = 0; i < cells.size() && i < list->size(); ++i)
    cells[i] = JoinFloats((*list)[i]);
  return cells;
}

std::string NormalisePressureDetailsCell(std::int32_t v, const std::string& Cell) {
  return v == dvWaterDepth || v == dvElevationPressure ? ReplaceCommas(Cell)
                                                       : NormaliseDetailsCell(v, Cell);
}

TBatchDetailsApply ApplyPressureDetails(TPressureModel& M, std::int32_t v,
                                        const std::vector<std::string>& Cells) {
  TDynamicMatrix* list = ListOf(M, v);
  if (!list) return ApplyDetails(M.Files, v, Cells);
  TBatchDetailsApply r;
  const std::size_t n = M.Files.FileNames.size();
  std::vector<std::string> cells(n);
  // Cells beyond the number of files are ignored, and missing ones are read as empty text.
  for (std::size_t i = 0; i < n && i < Cells.size(); ++i) cells[i] = ReplaceCommas(Cells[i]);
  TDynamicMatrix read(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TListCellResult c = ReadFloatListCell(cells[i], read[i]);
    if (c.Error()) {
      r.Message = c.Message;
      // BadRow counts from 0, and returning here leaves Changed unset and the list untouched.
      r.BadRow = static_cast<std::int32_t>(i);
      return r;
    }
  }
  *list = std::move(read);
  r.Changed = true;
  bool same = true;
  for (std::size_t i = 1; i < n; ++i) same = same && cells[i] == cells[0];
  // The comparison is on text, not on values: rows "5" and "5" give "5", while "5" and "5.0" give
  // kSeeDetails.
  r.EditText = same ? (cells.empty() ? std::string() : cells[0]) : kSeeDetails;
  return r;
}

const char* PressureDetailsEdit(std::int32_t v) {
  switch (v) {
    case dvHeadLines:
      return "EditNoHeadlines";
    case dvChannels:
      return "EditGauge1CoulumnNo";
    case dvSampleFreq:
      return "EditSampleFreq";
    case dvCalibFunctions:
      return "EditGauge1CalibCoef";
    case dvOffsets:
      return "EditOffset";
    case dvWaterDepth:
      return "EditWaterDepth";
    case dvElevationPressure:
      return "EditElevationPressureTransducer";
    default:
      return "";
  }
}

const char* PressureDetailsLabel(std::int32_t v) {
  switch (v) {
    case dvHeadLines:
      return "LabelNumberOfHeadLines";
    case dvChannels:
      return "LabelGauge1ColumnNumber";
    case dvSampleFreq:
      return "LabelSampleFreq";
    case dvCalibFunctions:
      return "LabelCalib1";
    case dvOffsets:
      return "LabelOffset";
    case dvWaterDepth:
      return "LabelWaterDepth";
    case dvElevationPressure:
      return "LabelElevationPressureTransducer";
    default:
      return "";
  }
}
