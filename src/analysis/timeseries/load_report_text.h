#pragma once
// The text outputs of the load reports: a short project head, then per report page its inputs
// and its time-domain results, every value as the page shows it. Files are Windows-1252 with
// CR LF line ends and no byte order mark, and replace the target only when complete: a failed
// write leaves the old file and raises EFileIOError.
#include <string>
#include <vector>

#include "analysis/timeseries/load_report_values.h"

// The lines of the file (UTF-8). The head shows the project texts of the first reported file
// (of file 0 for an empty range); an entry missing there raises EMarelogError.
std::vector<std::string> ForceReportLines(const TForceReportValues& Values,
                                          const TReportProjectInfo& Info);
std::vector<std::string> ForceMomentReportLines(const TForceMomentReportValues& Values,
                                                const TReportProjectInfo& Info);
std::vector<std::string> RunUpReportLines(const TRunUpReportValues& Values,
                                          const TReportProjectInfo& Info);

// Writes the lines above through WriteReportTextFile.
void SaveForceReportAsText(const std::string& FileName, const TForceReportValues& Values,
                           const TReportProjectInfo& Info);
void SaveForceMomentReportAsText(const std::string& FileName,
                                 const TForceMomentReportValues& Values,
                                 const TReportProjectInfo& Info);
void SaveRunUpReportAsText(const std::string& FileName, const TRunUpReportValues& Values,
                           const TReportProjectInfo& Info);
