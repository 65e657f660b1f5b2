#pragma once
// The text files of the reflection reports: the values of the built report's pages, captions as
// the pages show them, Windows-1252 with CR LF line ends and no line after the last block. The
// head shows the project texts of the first reported file.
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

// The file's text in UTF-8 with CR LF line ends.
std::string ReflectionIrregularReportText(const TReflectionReportTextHead& Head,
                                          const std::vector<TReflectionIrregularPage>& Pages);
std::string ReflectionRegularReportText(const TReflectionReportTextHead& Head,
                                        const std::vector<TReflectionRegularPage>& Pages);
std::string ReflectionBichromaticReportText(const TReflectionReportTextHead& Head,
                                            const std::vector<TReflectionBichromaticPage>& Pages);

// Writes a text as Windows-1252; the target is replaced only by a complete file (EFileIOError).
void WriteReflectionReportText(const std::string& FileName, const std::string& Utf8Text);
