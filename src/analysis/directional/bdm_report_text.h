#pragma once
// The BDM report as a fixed-layout text: a header with the project and the number of files,
// then per page the input parameters and the BDM results, the values being the report's own
// captions.
#include <string>
#include <vector>

#include "analysis/directional/bdm_report_values.h"

// The lines of the text (without line ends). The header takes the first element of each project
// list; Title, DrawnBy and Date must hold one element at least (EMarelogError otherwise).
std::vector<std::string> BDMReportText(const TBDMReport& Report, const TReportProjectInfo& Info);
// Writes the lines in Windows-1252 with CR LF after each; raises EFileIOError.
void SaveBDMReportAsText(const std::string& FileName, const TBDMReport& Report,
                         const TReportProjectInfo& Info);
