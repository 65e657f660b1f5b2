#pragma once
// The file list of the 3D Wave Analysis window without its widgets: the per-file inputs, the
// take-over of a list chosen in the add-files dialog (every old file keeps its own values at its
// new place, a new file takes them from its header), the texts of the summary edits and the
// per-file values of a Details grid.
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/directional/wave_gauge_record.h"
#include "datafiles/file_list.h"
#include "types/data_file_records.h"
#include "types/dynamic_arrays.h"

struct TDirectionalInputs {
  std::int32_t NoDataFiles = 0;
  TDynamicVectorString FileNames;  // the open dialog's file list, in list order
  // Texts of the seven input edits.
  std::string EditDataFiles, EditNoHeadlines, EditSampleFreq, EditWaterDepth, EditLengthScale,
      EditPointsToSkipStart, EditPointsToSkipEnd;
  TDynamicVectorDataFileTestParameters FilesTestParameters;
  TDynamicVectorInteger HeadLineNo;
  TDynamicVector SampleFreq, WaterDepth, LengthScale;
  TDynamicVectorInteger PointsToSkipStart, PointsToSkipEnd;
  WaveGaugeArray WaveGaugeSetup;
  TDynamicVectorString ProjectInfoTitle, ProjectInfoDrawnBy, ProjectInfoDate, ProjectInfoRemarks,
      ProjectInfoSampleTime;
  std::int32_t ProjectReportRangeEnd = 0;

  // The name of file i as the run and the tables use it: the edit's text with fewer than two
  // files, else entry i of the list (the edit's text when the list has no such entry).
  std::string FileName(std::size_t i) const;
};

// ButtonAddFilesOKClick's data part, steps 1 to 10: the list becomes the window's list, each old
// file's values move with it by OldPosition, new files take theirs from their headers, a gauge
// array shared by every old file that has one is given to all files, and the summary texts of the
// six input edits are set. Today is the report date of every file. An empty list keeps the
// per-file arrays. The caller then runs the exit handlers of the enabled input edits.
void TakeOverDirectionalFileList(TDirectionalInputs& In, const TDataFileList& List,
                                 const std::string& Today);

// The name without its folder (both '/' and '\' separate).
std::string FileNameWithoutFolder(const std::string& Name);

// ---- Details grid ----

// Which per-file value a Details button edits.
enum class TDirectionalDetail {
  HeadLines,
  SampleFreq,
  LengthScale,
  WaterDepth,
  PointsToSkipStart,
  PointsToSkipEnd,
  ProjectTitle,  // report texts: stored as typed, never a change of the inputs
  DrawnBy,
  Date,
  Remarks,
};

// The stored values as grid texts, one per file.
std::vector<std::string> DirectionalDetailCells(const TDirectionalInputs& In,
                                                TDirectionalDetail Detail);

struct TDirectionalDetailsApply {
  std::int32_t BadRow = -1;  // the first cell that is no number (-1: all converted)
  std::string Message;       // the validator's message for that cell
  bool Changed = false;      // some file's value changed: the shown results are invalid
  std::string EditText;      // the common value, or "See Details"
};

// Takes the grid's cells row by row. A cell that does not convert stops the take-over with its
// message; the rows before it keep their new values, and Changed says whether any value changed,
// so the window invalidates its results whether or not the grid was complete.
TDirectionalDetailsApply ApplyDirectionalDetailCells(TDirectionalInputs& In,
                                                     TDirectionalDetail Detail,
                                                     const std::vector<std::string>& Cells);
