// Cursor records through the cursor resource, with system cursors and drawn ones (the first byte
// chooses); a refused record must leave the cursor as it was.

#include "fuzz/ResTypesFuzzSupport.h"
#include "restypes/KJCursorResource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 16)) {
        return 0;
    }
    restypesfuzz::Environment& environment = restypesfuzz::Shared();
    environment.graphics->SetCursorSupport((data[0] & 1) != 0);
    cKJAutoRefCount<cKJCursorResource> resource(new cKJCursorResource());
    cKJAutoRefCount<cIVXCursor> cursor;
    if (!resource->GetCursor(cursor.AsPPTypeParam())) {
        __builtin_trap();
    }
    auto record = restypesfuzz::Record(data + 1, size - 1);
    if (!resource->LoadFromSerialRecord(record) && cursor->GetCursorBuffer() != nullptr) {
        __builtin_trap();
    }
    return 0;
}
