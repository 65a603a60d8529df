// Shape files of every form through the container's reader and pixel decoder, and through the shape-file
// codec of the codec table.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/PixovFuzzSupport.h"
#include "imagelib/PixovShape.h"

namespace {

// Decodes every record whose level 0 stays small.
void DecodeAll(const uint8_t* data, size_t size, int32_t variant) {
    ShapeList* list = nullptr;
    if (SHPRReadShapeMemory(data, size, &list, 1, variant, kShapeSignature, kFontSignature, variant == 5 ? 15 : 0) ==
        0) {
        return;
    }
    for (int32_t i = 0; i < list->count; ++i) {
        const sShapeRecord& r = list->shapes[i];
        if (r.bitmap == nullptr || r.bitmapSize < 32) {
            continue;
        }
        const uint64_t w = ggetx(r.bitmap + 24, 4, variant);
        const uint64_t h = ggetx(r.bitmap + 28, 4, variant);
        if (w == 0 || h == 0 || w * h > pixovfuzz::kMaxFuzzPixels) {
            continue;
        }
        std::vector<uint8_t> out(static_cast<size_t>(w * h * 4));
        SHPRReadBitmap(reinterpret_cast<const SHPHeaderStruct*>(r.bitmap), r.bitmapSize, out.data(),
                       static_cast<int32_t>(w * 4), variant);
        GINFOX info{};
        info.base.size = kGInfoExtendedSize;
        SHPRGetShapeHotSpot(list, i, &info.base, variant);
        SHPRGetShapeComment(list, i, &info.base, variant);
        SHPRGetShapeDataBin(list, i, &info.base, variant);
    }
    SHPRDeleteShape(list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20)) {
        return 0;
    }
    pixovfuzz::DecodeOnce(1, data, size);
    // The first byte picks a further variant, so every variant's byte order and layouts are reached.
    static const int32_t kVariants[] = {1, 3, 5, 6, 7, 8, 12, 15, 16, 18};
    DecodeAll(data, size, size > 0 ? kVariants[data[0] % 10] : 2);
    return 0;
}
