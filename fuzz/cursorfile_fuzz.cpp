// Cursor files and animated cursors through the cursor decoder: it must refuse or decode without
// reading outside the bytes, and a decoded cursor must hold whole pixels with its hot spot inside.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shell/Win32CursorFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KRN::tCursorPixels cursor;
    if (KRN::DecodeCursorFile(data, size, &cursor) != 0)
        return 0;
    const bool whole = cursor.width > 0 && cursor.height > 0 && cursor.width <= KRN::kMaxCursorSide &&
                       cursor.height <= KRN::kMaxCursorSide &&
                       cursor.rgba.size() == static_cast<size_t>(cursor.width) * static_cast<size_t>(cursor.height) * 4;
    const bool hotSpotInside = cursor.hotSpotX >= 0 && cursor.hotSpotY >= 0 && cursor.hotSpotX < cursor.width &&
                               cursor.hotSpotY < cursor.height;
    if (!whole || !hotSpotInside)
        std::abort();
    for (size_t i = 3; i < cursor.rgba.size(); i += 4) {
        if (cursor.rgba[i] != 0 && cursor.rgba[i] != 127 && cursor.rgba[i] != 255)
            std::abort();
    }
    return 0;
}
