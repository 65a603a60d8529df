/*
 * Changes a buffer's colour type by a round trip through a scratch buffer. The pixels are blitted
 * into a scratch buffer of the new type, the buffer is shut down and initialised again with that
 * type, and the pixels are blitted back. The size and the colour key are read first, because the
 * buffer is set up anew in between.
 */
#include "draw/VXBufferFormatConvert.h"

#include <new>

#include "framework/VXCOM.h"

namespace {

// A new buffer with one reference: through the component registry, or the software buffer itself
// where no registry offers one.
cIVXBuffer* MakeScratchBuffer() {
    cIVXBuffer* buffer = nullptr;
    if (cIVXCOM* com = VXCOM();
        com != nullptr && com->GetClassObject(cVXBuffer::kCLSID, cIVXBuffer::kIID, reinterpret_cast<void**>(&buffer))) {
        return buffer;
    }
    buffer = new (std::nothrow) cVXBuffer();
    if (buffer != nullptr) {
        buffer->AddRef();
    }
    return buffer;
}

} // namespace

bool ConvertBufferFromFormatToFormat(cIVXBuffer* buffer, cVXBufferColorType::eColorType colorType) {
    if (buffer == nullptr) {
        return false;
    }
    if (buffer->GetColorType().colorType == colorType) {
        return true;
    }
    const uint32_t width = buffer->Width();
    const uint32_t height = buffer->Height();
    uint32_t key = 0;
    const bool keyed = buffer->GetTransparentColor(key);
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    // The key is a native value of the old colour type, so it is split into red, green and blue
    // while the buffer still has that type, and packed again after the second Init.
    if (keyed) {
        buffer->ConvertNativeValueToRGB(key, red, green, blue);
    }
    buffer->RemoveTransparency();

    cKJAutoRefCount<cIVXBuffer> scratch;
    *scratch.AsPPTypeParam() = MakeScratchBuffer();
    const cVXBufferColorType target = cVXBufferColorType::Standard(colorType);
    if (!scratch || !scratch->Init(width, height, target)) {
        return false;
    }
    if (scratch->Lock(cIVXBuffer::kLockBlt | cIVXBuffer::kLockWrite)) {
        scratch->Blt(buffer, buffer->GetBufferArea(), scratch->GetBufferArea(), nullptr);
        scratch->Unlock(cIVXBuffer::kLockBlt | cIVXBuffer::kLockWrite);
    }
    // From here until the second blit only the scratch buffer holds the picture.
    buffer->Shutdown();
    if (!buffer->Init(width, height, target)) {
        return false;
    }
    if (buffer->Lock(cIVXBuffer::kLockBlt | cIVXBuffer::kLockWrite)) {
        buffer->Blt(scratch, scratch->GetBufferArea(), buffer->GetBufferArea(), nullptr);
        buffer->Unlock(cIVXBuffer::kLockBlt | cIVXBuffer::kLockWrite);
    }
    if (keyed) {
        buffer->SetTransparency(buffer->ConvertRGBValueToNative(red, green, blue));
    }
    return true;
}
