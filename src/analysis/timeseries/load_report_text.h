#pragma once
// The text outputs of the load reports: a short project head, then per report page its inputs
// and its time-domain results, every value as the page shows it. Files are Windows-1252 with
// CR LF line ends and no byte order mark, and replace the target only when complete: a failed
// write leaves the old file and raises EFileIOError.
#include <string>

#include "analysis/timeseries/load_report_values.h"

// The file contents (UTF-8, CR LF). The head shows the project texts of the first reported file
// (of file 0 for an empty range); an entry missing there raises EMarelogError.
std::string ForceReportText(const TForceReportValues& Values, const TLoadReportProjectInfo& Info);
std::string ForceMomentReportText(const TForceMomentReportValues& Values,
                                  const TLoadReportProjectInfo& Info);
std::string RunUpReportText(const TRunUpReportValues& Values, const TLoadReportProjectInfo& Info);

// Writes the text above, converted to Windows-1252, atomically to FileName.
void SaveForceReportAsText(const std::string& FileName, const TForceReportValues& Values,
                           const TLoadReportProjectInfo& Info);
void SaveForceMomentReportAsText(const std::string& FileName,
                                 const TForceMomentReportValues& Values,
                                 const TLoadReportProjectInfo& Info);
void SaveRunUpReportAsText(const std::string& FileName, const TRunUpReportValues& Values,
                           const TLoadReportProjectInfo& Info);
