#pragma once

#include "files/KJFile.h"
#include "imagelib/Pixov.h"
#include "resdb/VXDBSerialRecordAsIVXFile.h"

namespace nPixov {

// The codec that the path's extension names (0 when none); call under the library lock.
int32_t FindCodecForPath(const char* path);
// True when the file is open with all the access bits.
bool IsOpenFor(cIVXFile* file, int32_t access);
// A new record-as-file adapter holding the record, with one reference; null when none can be made.
cIVXDBSerialRecordAsIVXFile* MakeRecordAdapter(cIVXPersistDBSerialRecord* record);

} // namespace nPixov
