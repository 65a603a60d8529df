#pragma once

#include <cstdint>

#include "draw/VXBuffer.h"

class cIVXPersistDBSerialRecord;

// The raw buffer record shared by the image and buffer resources, and the buffers they are read into.
namespace nVXRawBufferRecord {

constexpr uint32_t kVersionRaw = 1;
constexpr uint32_t kVersionCompressed = 2;

// A new, uninitialised buffer with one reference: from the graphic system, else the component
// registry, else the software buffer itself. Null when memory runs out.
cIVXBuffer* CreateBufferObject();
// The same from the component registry, else the software buffer; the graphic system is not asked.
cIVXBuffer* CreatePlainBuffer();

// Re-initialises `target` with the size and colour type of the ready buffer `loaded` and copies its
// pixel rows; the target keeps its object. False, with the target not ready, when Init fails.
bool CopyBufferInto(cIVXBuffer* target, cIVXBuffer* loaded);

// After the header words: `dataSize` bytes of version-1 or version-2 pixels of a width x height image
// of `colorType` (2 to 9), read into `buffer`, which must not be ready. The data are checked against
// the bytes present and the packed size before the buffer is touched; on failure the buffer is left
// not ready. On success the buffer has the stored colour type.
bool ReadPixels(cIVXPersistDBSerialRecord* record, uint32_t version, uint32_t dataSize, uint32_t width, uint32_t height,
                int32_t colorType, cIVXBuffer* buffer);

// `count` 32-bit pixel words given to SetPixel row by row of a width x height buffer of `colorType`.
bool ReadPixelWords(cIVXPersistDBSerialRecord* record, uint32_t width, uint32_t height, cVXBufferColorType colorType,
                    cIVXBuffer* buffer);

// Writes version, data size, width, height, colour type and the pixels (compressed: version 2). The
// whole record is made in memory first, so a buffer that cannot be packed writes nothing.
bool WritePixels(cIVXPersistDBSerialRecord* record, cIVXBuffer* buffer, bool compress);

} // namespace nVXRawBufferRecord
