#pragma once

#include <cstdint>

#include "resdb/VXPersistResourceKey.h"

class cIQVPersistDBSegment;

// Swatch images: the small colour samples of the item pickers, image buffer resources
// (type 0x856DDBAC), exported as 24-bit BMP files for editing and imported back into a segment. Main
// thread.
namespace nPendra {

constexpr uint32_t kSwatchResourceType = 0x856DDBAC;

// Writes the swatch resource of `key` as base + ".bmp" (red, green and blue; alpha dropped), through a
// part file renamed into place. False on every failure, leaving any earlier file as it was.
bool ExportSwatch(cVXPersistResourceKey key, const char* base);
// Loads base + ".bmp" into a new buffer resource written into `segment` under (0x856DDBAC, group, 1),
// PNG data by the type's factory; `key` becomes that key, or all zeros when anything failed (a record
// made for a failed write is removed again). `unused` has no effect.
void ImportSwatch(cVXPersistResourceKey& key, const char* base, uint32_t unused,
                  cIQVPersistDBSegment* segment, uint32_t group);

} // namespace nPendra
