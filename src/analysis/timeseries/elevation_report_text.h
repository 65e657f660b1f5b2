#pragma once
// The text outputs of the wave elevation reports: a project header, then one block per report
// page with the captions of the built report's items. Windows-1252, CR LF, no byte order mark;
// the target is replaced only by a complete file (EFileIOError otherwise, the old file kept).
#include <string>
#include <vector>

#include "analysis/timeseries/elevation_report_values.h"

// The lines of each text output, for the report built from the same request.
std::vector<std::string> IrregularElevationReportText(const TIrregularElevationReport& report,
                                                      const TIrregularElevationReportRequest& r);
std::vector<std::string> RegularElevationReportText(const TRegularElevationReport& report,
                                                    const TRegularElevationReportRequest& r);
std::vector<std::string> BichromaticElevationReportText(
    const TBichromaticElevationReport& report, const TBichromaticElevationReportRequest& r);

void SaveIrregularElevationReportAsText(const std::string& FileName,
                                        const TIrregularElevationReport& report,
                                        const TIrregularElevationReportRequest& r);
void SaveRegularElevationReportAsText(const std::string& FileName,
                                      const TRegularElevationReport& report,
                                      const TRegularElevationReportRequest& r);
void SaveBichromaticElevationReportAsText(const std::string& FileName,
                                          const TBichromaticElevationReport& report,
                                          const TBichromaticElevationReportRequest& r);
