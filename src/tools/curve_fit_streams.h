#pragma once
// The project stream and text project forms of the user's curve-fit models.
#include "tools/curve_fit_records.h"
#include "types/project_stream.h"
#include "types/text_project.h"

// 8-bit texts and 10-byte estimates in files of every version; also the whole model export file.
void WriteUserDefinedModel(TMyFileStream& s, const UserdefinedModelRecord& v);
void ReadUserDefinedModel(TMyFileStream& s, UserdefinedModelRecord& v);

void TextWriteUserDefinedModel(TTextFile& F, const UserdefinedModelRecord& v);
void TextReadUserDefinedModel(TTextFile& F, UserdefinedModelRecord& v);
