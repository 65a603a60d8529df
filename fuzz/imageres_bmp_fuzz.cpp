// Bitmap records through the image buffer resource's loader (into each colour type, dithering included)
// and the buffer resource's bitmap reader. The first byte picks the colour type; the rest is the record.

#include "fuzz/ResTypesFuzzSupport.h"
#include "restypes/VXBufferResource.h"
#include "restypes/VXPersistBufferResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20)) {
        return 0;
    }
    restypesfuzz::Shared();
    const cVXBufferColorType type = restypesfuzz::ColorTypeOf(data[0]);
    auto record = restypesfuzz::Record(data + 1, size - 1);
    cKJAutoRefCount<cVXPersistBufferResource> image(new cVXPersistBufferResource(type));
    if (image->LoadBMPFromRecord(record)) {
        cKJAutoRefCount<cIVXBuffer> buffer;
        *buffer.AsPPTypeParam() = image->GetBuffer();
        if (!buffer->IsReady()) {
            __builtin_trap();
        }
    }
    record->SeekAbsolute(0);
    cKJAutoRefCount<cVXBufferResource> older(new cVXBufferResource());
    older->LoadFromSerialRecord(record, type.colorType == cVXBufferColorType::kColorTypeAny
                                            ? cVXBufferColorType{cVXBufferColorType::kColorTypeRGB565, 16}
                                            : type);
    return 0;
}
