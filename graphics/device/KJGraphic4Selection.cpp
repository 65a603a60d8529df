/*
 * Picks device settings by testing candidates against what the device enumeration or a format
 * sequence offers. The multisample check walks levels downwards and writes the result back through
 * its pointers. The format searches make one pass and return an element of the sequence, or null
 * when nothing qualifies; the ARGB search prefers the smallest sufficient format, while the
 * depth-stencil search prefers more depth.
 */
#include "graphics/device/KJGraphic4Selection.h"

#include <algorithm>

namespace nKJGraphic4 {

using namespace nVXGraphic4;

namespace {

constexpr int32_t kHighestMultisampleLevel = 16;
constexpr int32_t kUnsupported = -1;

} // namespace

void ValidateMultisampleLevel(int32_t* level, int32_t* quality, const cIDeviceEnum& deviceEnum,
                              const cIPixelFormat* displayFormat, const cIPixelFormat* renderTargetFormat) {
    if (level == nullptr || quality == nullptr) {
        return;
    }
    // Level 1 is tested on its own and never replaced by another multisample level: it is either
    // kept or dropped to 0.
    if (*level == 1) {
        const int32_t answer = deviceEnum.ValidateMultisampleLevel(1, displayFormat, renderTargetFormat);
        *quality = std::min(*quality, answer);
        if (answer == kUnsupported) {
            *level = 0;
            *quality = 0;
        }
        return;
    }
    // Level 1 is skipped on the way down, so a request for 5 tries 5, 4, 3, 2 and then 0. The
    // answer for the accepted level is an upper bound for the quality.
    for (int32_t candidate = std::min(*level, kHighestMultisampleLevel); candidate >= 0; --candidate) {
        if (candidate == 1) {
            continue;
        }
        const int32_t answer =
            deviceEnum.ValidateMultisampleLevel(candidate, displayFormat, renderTargetFormat);
        if (answer != kUnsupported) {
            *level = candidate;
            *quality = std::min(*quality, answer);
            return;
        }
    }
    *level = 0;
}

cIPixelFormat* ValidatePixelFormat(tPixelFormatSequence formats, const cIPixelFormat* wanted) {
    cIPixelFormat* last = nullptr;
    for (; !formats.AtEnd(); formats.Next()) {
        cIPixelFormat* format = formats.Current();
        // The scan stops at whichever condition holds first, so the result depends on the order of
        // the sequence. A null wanted format takes the first element.
        if (format == wanted || wanted == nullptr || wanted->Less(format, false)) {
            return format;
        }
        last = format;
    }
    return last;
}

cIPixelFormat* FindPixelFormatARGB(tPixelFormatSequence formats, int32_t minBits, int32_t minAlphaBits) {
    cIPixelFormat* best = nullptr;
    const cIPixelFormatARGB* bestARGB = nullptr;
    for (; !formats.AtEnd(); formats.Next()) {
        cIPixelFormat* format = formats.Current();
        const auto* argb = PixelFormatAs<cIPixelFormatARGB>(format);
        if (argb == nullptr || argb->BitsPerPixel() < minBits || argb->NumAlphaBits() < minAlphaBits) {
            continue;
        }
        // Fewer bits per pixel win outright; the other counts only settle ties. With minAlphaBits
        // 0, a 32-bit format with 0 alpha bits beats a 32-bit one with 8. The comparisons are
        // strict, so an equal later format does not displace the earlier one.
        bool better = bestARGB == nullptr || argb->BitsPerPixel() < bestARGB->BitsPerPixel();
        if (!better && argb->BitsPerPixel() == bestARGB->BitsPerPixel()) {
            if (minAlphaBits != 0) {
                better = argb->UnusedBitsPerPixel() < bestARGB->UnusedBitsPerPixel() ||
                         (argb->UnusedBitsPerPixel() == bestARGB->UnusedBitsPerPixel() &&
                          argb->NumAlphaBits() < bestARGB->NumAlphaBits());
            } else {
                better = argb->NumAlphaBits() < bestARGB->NumAlphaBits();
            }
        }
        if (better) {
            best = format;
            bestARGB = argb;
        }
    }
    return best;
}

cIPixelFormat* FindPixelFormatDepthStencil(tPixelFormatSequence formats, int32_t minDepthBits,
                                           int32_t minStencilBits, bool floatDepth) {
    cIPixelFormat* best = nullptr;
    const cIPixelFormatDepthStencil* bestDepth = nullptr;
    for (; !formats.AtEnd(); formats.Next()) {
        cIPixelFormat* format = formats.Current();
        const auto* depth = PixelFormatAs<cIPixelFormatDepthStencil>(format);
        if (depth == nullptr || depth->MinDepthBits() < minDepthBits ||
            depth->StencilBits() < minStencilBits || (floatDepth && !depth->FloatDepthFormat())) {
            continue;
        }
        // Floating-point depth is preferred over a fixed-point best even when floatDepth is false;
        // that flag only makes it mandatory in the filter above. Between two fixed-point formats,
        // 24 depth bits beat 16, and 24 with no stencil beats 24 with 8 if the minimum allows it.
        const bool better = bestDepth == nullptr ||
                            (depth->FloatDepthFormat() && !bestDepth->FloatDepthFormat()) ||
                            depth->MinDepthBits() > bestDepth->MinDepthBits() ||
                            (depth->MinDepthBits() == bestDepth->MinDepthBits() &&
                             depth->StencilBits() < bestDepth->StencilBits());
        if (better) {
            best = format;
            bestDepth = depth;
        }
    }
    return best;
}

} // namespace nKJGraphic4
