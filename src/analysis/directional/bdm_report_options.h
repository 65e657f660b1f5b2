#pragma once
// The rules of the BDM report options (test range and footer texts of the 3D window), without
// widgets: the text an edit shows for a per-file list, and the checks and writes of OK.
#include <string>

#include "types/dynamic_arrays.h"

// The owner's fields the options edit.
struct TBDMReportOptions {
  int NoDataFiles = 0;
  int ProjectReportRangeStart = 1, ProjectReportRangeEnd = 0;
  TDynamicVectorString ProjectInfoTitle, ProjectInfoDrawnBy, ProjectInfoDate, ProjectInfoRemarks;
};

// Element 0 when elements 1 .. NoDataFiles - 1 all equal it (exact), else "See Details"; an
// empty list shows an empty text.
std::string CommonReportText(const TDynamicVectorString& Texts, int NoDataFiles);

// The edits' texts at OK.
struct TBDMReportOptionsEntry {
  std::string RangeStart, RangeEnd;
  std::string Title, DrawnBy, Date, Remarks;
};

// Checks the range (whole numbers, end not below start) and writes it and every text that is
// not "See Details" into all NoDataFiles elements of its list. Returns the error text
// ("Invalid test range", or the conversion's message) and writes nothing on an error.
std::string ApplyBDMReportOptions(const TBDMReportOptionsEntry& Entry, TBDMReportOptions& Options);

// Today's date as the options show it: "15. Dec 2026".
std::string ReportDateText(int Year, int Month, int Day);
