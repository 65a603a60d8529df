#pragma once

#include <cstdint>

#include "family/common/QVCrc128.h"

class cIVXPersistDBSegment;

// The 128-bit package checksum: a table-driven, most-significant-bit-first CRC over 128 bits with the
// generator 0xA0000028000000000000000000000001 (the x^128 term implied), preset to all ones, with no
// final inversion or reflection. The register is the 16 bytes of a cQVCrc128, byte 0 the most
// significant. Any thread; the table is built once, on first use.
namespace nQVContentChecksum {

// Adds `length` bytes to the register; with `continuing` false the register is preset to all ones first.
void AddData(cQVCrc128& crc, const void* data, uint32_t length, bool continuing);

// The checksum of a package's records: the keys sorted by type, group, instance and then the fourth key
// word (each as an unsigned number, so the order never depends on how the package lists them), each
// record's bytes added in that order. A package without records gives the preset register (all ones).
// False for a null segment or when a record cannot be read whole; `out` is written only on success.
bool ComputeForSegment(cIVXPersistDBSegment* segment, cQVCrc128& out);

} // namespace nQVContentChecksum
