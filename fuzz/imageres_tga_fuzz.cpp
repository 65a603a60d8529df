// Targa records through the image buffer resource's loader, into each colour type (dithering included).
// The first byte picks the colour type; the rest is the record.

#include "fuzz/ResTypesFuzzSupport.h"
#include "restypes/VXPersistBufferResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20)) {
        return 0;
    }
    restypesfuzz::Shared();
    auto record = restypesfuzz::Record(data + 1, size - 1);
    cKJAutoRefCount<cVXPersistBufferResource> image(new cVXPersistBufferResource(restypesfuzz::ColorTypeOf(data[0])));
    if (image->LoadTGAFromRecord(record)) {
        cKJAutoRefCount<cIVXBuffer> buffer;
        *buffer.AsPPTypeParam() = image->GetBuffer();
        if (!buffer->IsReady()) {
            __builtin_trap();
        }
    }
    return 0;
}
