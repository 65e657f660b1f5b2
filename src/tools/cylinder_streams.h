#pragma once
// Project stream form of the two cylinder records (stored singly, not in arrays). Readers take the
// file's version.
#include "tools/cylinder_records.h"
#include "types/project_stream.h"
#include "types/record_fields.h"

MARELOG_RECORD_STREAM(MARELOG_STREAM_DECLARATION, TCylinderInputRecord, TCylinderInputRecord)
MARELOG_RECORD_STREAM(MARELOG_STREAM_DECLARATION, TCylinderOutputRecord,
                      TCylinderResultsOutputRecord)
