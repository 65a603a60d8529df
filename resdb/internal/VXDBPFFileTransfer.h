#pragma once

#include <cstdint>

class cIVXFile;
class cIVXPersistDBSerialRecord;
class cIVXString;

// File helpers of the package segment's transfers and compaction.
namespace nVXDBPFFileTransfer {

// Records are exported in pieces of at most this many bytes.
inline constexpr uint32_t kExportPieceSize = 1024;
// Files are imported in pieces of this many bytes.
inline constexpr uint32_t kImportPieceSize = 16384;

// Copies the first `size` bytes of the record, from its current position, into the file at its current
// position, in pieces of kExportPieceSize bytes; stops at the first failure (false).
bool CopyRecordIntoFile(cIVXPersistDBSerialRecord& record, uint32_t size, cIVXFile& file);

} // namespace nVXDBPFFileTransfer
