#pragma once
// Readers of Reflection projects of older versions: the binary and text files of versions above
// 2.55 up to 3.2, and the text files of version 2.55 and below. Both put the stored inputs,
// options, chart switches and result tables into a TReflectionProject and rebuild from the tables
// and stored series the irregular-wave output records and the input records, so charts, reports
// and the next calculation find them as after a calculation.
//
// Where the old files leave a case open: a "??" cell (a column that the file's version did not
// have) leaves its field without marking the result failed, like the oldest reader does; a file for
// which the stored table holds no incident or no reflected row gets an unsuccessful result of that
// domain (it never takes another file's row); the wave height distributions of files below 2.54
// (which store no periods) stay empty.
#include <string>

#include "analysis/reflection/reflection_project.h"
#include "analysis/shared/old_project_text.h"

// Versions above 2.55 up to 3.2. Format 0 binary, otherwise the text form. FileName is the name
// of the project being opened (for re-basing moved data files, from 2.67 on). Raises
// EFileFormatError (or EMarelogError) on any failure; P is then filled as far as the read got.
void ReadReflectionProject320AndBelow(const std::string& Bytes, std::int32_t Format,
                                      TReflectionProject& P, const std::string& FileName,
                                      const TRebaseFileName& Rebase);

// Text files of version 2.55 and below.
void ReadReflectionProject255AndBelow(const std::string& Bytes, TReflectionProject& P,
                                      const std::string& FileName);
