/*
 * Streams record bytes into a file through a small stack buffer, so memory use does not grow with
 * the record.
 */
#include "resdb/internal/VXDBPFFileTransfer.h"

#include <algorithm>

#include "files/KJFile.h"
#include "resdb/VXPersistDB.h"

namespace nVXDBPFFileTransfer {

bool CopyRecordIntoFile(cIVXPersistDBSerialRecord& record, uint32_t size, cIVXFile& file) {
    uint8_t piece[kExportPieceSize];
    for (uint32_t done = 0; done < size;) {
        // A size of 2500 gives pieces of 1024, 1024 and 452.
        const uint32_t length = std::min(kExportPieceSize, size - done);
        if (!record.GetFieldVoid(piece, length) || !file.Write(piece, length)) {
            return false;
        }
        done += length;
    }
    return true;
}

} // namespace nVXDBPFFileTransfer
