// Raw buffer records (versions 1 and 2, the pixel-word forms) through both image factories; a record
// that loads is written again and must read back to the same pixels.

#include <cstring>

#include "fuzz/ResTypesFuzzSupport.h"
#include "restypes/VXBufferResource.h"
#include "restypes/VXPersistBufferResource.h"

namespace {

bool SamePixels(cIVXBuffer* a, cIVXBuffer* b) {
    // Checked first because the row count and row length below come from a alone and must hold for
    // b too.
    if (a->Width() != b->Width() || a->Height() != b->Height() || a->GetBytesPerPixel() != b->GetBytesPerPixel()) {
        return false;
    }
    const uint32_t rowBytes = a->Width() * a->GetBytesPerPixel();
    for (uint32_t y = 0; y < a->Height(); ++y) {
        // Rows are compared one by one, as the two strides may differ and bytes past the pixels
        // don't count: 3 pixels of 4 bytes compare 12 bytes a row.
        if (std::memcmp(static_cast<uint8_t*>(a->GetColorSurfaceBits()) + y * a->GetColorSurfaceStride(),
                        static_cast<uint8_t*>(b->GetColorSurfaceBits()) + y * b->GetColorSurfaceStride(), rowBytes) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) {
        return 0;
    }
    restypesfuzz::Shared();
    cKJAutoRefCount<cVXPersistBufferResourceFactory> images(new cVXPersistBufferResourceFactory());
    auto record = restypesfuzz::Record(data, size);
    cKJAutoRefCount<cIVXBuffer> loaded;
    // At zero bytes per pixel rowBytes would be 0 and SamePixels would compare nothing, so such a
    // buffer skips the round trip.
    if (images->LoadFromSerialRecord(loaded.AsPPTypeParam(), record, false) && loaded->GetBytesPerPixel() != 0) {
        for (bool compress : {false, true}) {
            auto out = restypesfuzz::Record(nullptr, 0);
            cKJAutoRefCount<cIVXBuffer> again;
            // The seek rewinds the record just written so that the load starts at its first byte;
            // SamePixels comes last because it needs a loaded buffer.
            if (!images->SaveToSerialRecord(loaded, out, compress) || !out->SeekAbsolute(0) ||
                !images->LoadFromSerialRecord(again.AsPPTypeParam(), out, false) || !SamePixels(loaded, again)) {
                __builtin_trap();
            }
        }
    }
    cKJAutoRefCount<cVXBufferResourceFactory> buffers(new cVXBufferResourceFactory());
    auto second = restypesfuzz::Record(data, size);
    cKJAutoRefCount<cIVXBuffer> other;
    // The result is ignored: refusing the record is as acceptable as loading it.
    buffers->LoadFromSerialRecord(other.AsPPTypeParam(), second, false);
    return 0;
}
