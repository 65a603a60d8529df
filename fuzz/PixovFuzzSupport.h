#pragma once

// What the image codecs' fuzz targets share: the input as a record seen as a file, and one decode of
// it through a codec of the table.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "imagelib/Pixov.h"
#include "resdb/VXDBSerialRecordAsIVXFile.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace pixovfuzz {

// Frames larger than this are left alone so that each run stays quick; the codecs' own limit is higher.
constexpr uint64_t kMaxFuzzPixels = 1 << 18;

// Decodes the bytes with the codec: open, frame information, pixels, close. Returns whether it read.
inline bool DecodeOnce(int32_t codec, const uint8_t* data, size_t size) {
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(std::vector<uint8_t>(data, data + size)));
    cKJAutoRefCount<cVXDBSerialRecordAsIVXFile> file(new cVXDBSerialRecordAsIVXFile(record));
    PIXOV_set(codec);
    PIXOV_is(file->AsIVXFile());
    GINSTANCE* instance = nullptr;
    if (PIXOV_open(&instance, file->AsIVXFile(), nullptr, 1) == 0) {
        return false;
    }
    bool read = false;
    if (GINFO* info = PIXOV_info(instance, 0)) {
        const uint64_t pixels =
            uint64_t{static_cast<uint32_t>(info->width)} * static_cast<uint32_t>(info->height);
        if (info->width > 0 && info->height > 0 && pixels <= kMaxFuzzPixels &&
            (info->bitsPerPixel == 8 || info->bitsPerPixel == 32)) {
            const uint32_t bytes = info->bitsPerPixel / 8;
            std::vector<uint8_t> out(static_cast<size_t>(pixels) * bytes);
            read = PIXOV_read(instance, info, out.data(), info->width * static_cast<int32_t>(bytes)) == 1;
        }
        gfree(info);
    }
    PIXOV_close(instance);
    return read;
}

} // namespace pixovfuzz
