#pragma once

#include <cstdint>

class cIVXBuffer;
class cIVXPersistDBSerialRecord;

// Thumbnails: small images kept in resource records as JPEG files whose alpha channel travels in extra
// "ALFA" application segments, run-length encoded, right after the first APP0 segment. Other readers see
// an ordinary JPEG.
namespace nQVCommon {

// Writes the buffer into the record as a JPEG of quality 75 with the alpha of ARGB 4:4:4:4 and
// ARGB 8:8:8:8 buffers. False when no image factory is found or the JPEG could not be made (the record
// is then untouched); otherwise the result of writing the bytes into the record.
bool QVEncodeThumbnail(cIVXPersistDBSerialRecord* destination, cIVXBuffer* buffer);

// Reads any image the library recognises from the record into the buffer in the colour type, and for
// such a JPEG restores the alpha. Pixels the alpha data do not reach are opaque. False when no image
// factory is found or the image could not be read.
bool QVDecodeThumbnail(cIVXPersistDBSerialRecord* source, cIVXBuffer* buffer, int32_t colorType);

} // namespace nQVCommon
