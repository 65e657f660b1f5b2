#pragma once
// The text files of the reflection reports: the values of the built report's pages, captions as
// the pages show them, one string per line (UTF-8; WriteReportTextFile of ui/report_pages.h
// writes them in Windows-1252 with CR LF). The head shows the project texts of the first
// reported file.
#include <string>
#include <vector>

#include "analysis/reflection/reflection_report_values.h"
#include "types/dynamic_arrays.h"

// The project texts of the head: entry FirstFile of each vector (empty when it has none).
struct TReflectionReportTextHead {
  std::string Title, DrawnBy, Date;
};
TReflectionReportTextHead ReflectionReportTextHead(const TDynamicVectorString& Title,
                                                   const TDynamicVectorString& DrawnBy,
                                                   const TDynamicVectorString& Date,
                                                   std::int32_t FirstFile);

// The lines of the file.
std::vector<std::string> ReflectionIrregularReportText(
    const TReflectionReportTextHead& Head, const std::vector<TReflectionIrregularPage>& Pages);
std::vector<std::string> ReflectionRegularReportText(
    const TReflectionReportTextHead& Head, const std::vector<TReflectionRegularPage>& Pages);
std::vector<std::string> ReflectionBichromaticReportText(
    const TReflectionReportTextHead& Head, const std::vector<TReflectionBichromaticPage>& Pages);
