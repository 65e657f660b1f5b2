#pragma once
// Helpers every report window uses: a data file's path shortened to fit a label, the report
// logo, and a chart turned into a vector picture on its band before a PDF export.
#include <string>

#include "ui/report/report.h"

// The label shows Path, shortened folder by folder while it is wider than MaxWidth pixels.
void SetPathCaptionToFit(const std::string& Path, int MaxWidth, TReportLabel& Label);

// Loads the logo bitmap (BMP content, whatever the extension) into the image; any failure
// leaves the image as it was. The first form reads ReportLogoSettings().
void LoadReportLogo(TReportImage& Image);
void LoadReportLogo(TReportImage& Image, int ReportLogoNo, const std::string& ProgramDir,
                    const std::string& AppDataDir);

// A new image on the chart's band, at the chart's place and size, holding the chart as a vector
// picture; the chart itself is then not drawn. The band owns the image; free it with
// Band()->FreeItem after the export.
TReportImage* CopyQRChartToMetafileImage(const TReportChart& Chart);
