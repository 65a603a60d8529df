/*
 * Turns the colour table of a GINFO into a palette attachment: a zeroed block with a 32-byte
 * header, then the entries in the layout of one target variant. SHPWBuildPalette drives the work:
 * PaletteType maps the variant and channel depths to a type code, EntryBytes sizes an entry of
 * that code and PutEntry encodes each colour. The code is also stored in the block's first byte,
 * so these steps have to agree on what it means. Source colours are four bytes, alpha first, then
 * red, green and blue.
 */
#include "imagelib/PixovShape.h"

#include <cstring>
#include <vector>

#include "imagelib/internal/PixovShapeGeometry.h"

using namespace nPixovShape;

namespace {

bool AnyAbove(int32_t r, int32_t g, int32_t b, int32_t limit) {
    return r > limit || g > limit || b > limit;
}

bool Is565Fit(int32_t r, int32_t g, int32_t b) {
    return r <= 5 && g <= 6 && b <= 5;
}

} // namespace

// The 5-bit test has to come first, because 5/5/5 also passes Is565Fit and would otherwise get
// 0x29. With depths written as a/r/g/b, 1/5/5/5 gives 0x2D, 0/5/6/5 gives 0x29, 0/8/8/8 gives 0x24
// and 8/8/8/8 gives 0x2A.
int32_t fshcluttype(int32_t a, int32_t r, int32_t g, int32_t b) {
    if (a <= 2 && !AnyAbove(r, g, b, 5)) {
        return 0x2D;
    }
    if (a <= 2 && Is565Fit(r, g, b)) {
        return 0x29;
    }
    return a > 0 || AnyAbove(r, g, b, 8) ? 0x2A : 0x24;
}

int32_t fshadvancedcluttype(int32_t a, int32_t r, int32_t g, int32_t b) {
    if (a <= 2 && !AnyAbove(r, g, b, 5)) {
        return 0x2D;
    }
    if (a <= 2 && Is565Fit(r, g, b)) {
        return 0x29;
    }
    if (a <= 2 && !AnyAbove(r, g, b, 6)) {
        return 0x22;
    }
    if (a <= 2 && !AnyAbove(r, g, b, 8)) {
        return 0x24;
    }
    // Reached with more than two alpha bits or with a channel above 8. Depths 8/5/6/5 give 0x2C
    // and 8/5/5/5 fall through to 0x2E, which both pair a 16-bit colour with a whole alpha byte.
    if (AnyAbove(r, g, b, 5)) {
        return !Is565Fit(r, g, b) ? 0x2A : 0x2C;
    }
    return 0x2E;
}

int32_t gshcluttype(int32_t a, int32_t r, int32_t g, int32_t b) {
    // Tested before the 565 fit, because depths such as 0/5/0/0 pass that too and would get 0x31.
    if (g == 0 && b == 0) {
        return 0x30;
    }
    return a > 0 || !Is565Fit(r, g, b) ? 0x32 : 0x31;
}

int32_t gshadvancedcluttype(int32_t a, int32_t r, int32_t g, int32_t b) {
    if (g == 0 && b == 0) {
        return 0x30;
    }
    if (a > 0 || !Is565Fit(r, g, b)) {
        // Depths 4/4/4/4 and 0/8/8/8 give the two-plane 0x33, while 3/4/4/4 gives 0x32.
        return a > 3 || AnyAbove(r, g, b, 5) ? 0x33 : 0x32;
    }
    return 0x31;
}

int32_t sshcluttype(int32_t a, int32_t r, int32_t g, int32_t b) {
    return a > 2 || AnyAbove(r, g, b, 5) ? 0x21 : 0x20;
}

// The alpha limit is one bit, against two in sshcluttype, so 2/5/5/5 already takes the four-byte
// form here.
int32_t mshcluttype(int32_t a, int32_t r, int32_t g, int32_t b) {
    return a > 1 || AnyAbove(r, g, b, 5) ? 0x38 : 0x39;
}

int32_t xshcluttype(int32_t, int32_t, int32_t, int32_t) {
    return 0x2A;
}

// Byte 0 of an entry is ignored. The greys must also rise strictly: 0, 85, 170, 255 pass, while a
// repeated or falling level returns 0.
int32_t NSHWIsGreyPalette(const uint8_t (*entries)[4], int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* e = entries[i];
        if (e[1] != e[2] || e[2] != e[3]) {
            return 0;
        }
        if (i > 0 && e[1] <= entries[i - 1][1]) {
            return 0;
        }
    }
    return 1;
}

namespace {

int32_t PaletteType(const GINFO& info, int32_t variant) {
    const int32_t a = static_cast<int32_t>(info.alphaBits);
    const int32_t r = static_cast<int32_t>(info.redBits);
    const int32_t g = static_cast<int32_t>(info.greenBits);
    const int32_t b = static_cast<int32_t>(info.blueBits);
    const bool extended = (info.formatFlags & 0x400000) != 0;
    switch (variant) {
    case 1:
        return 0x23;
    case 2:
        return extended ? fshadvancedcluttype(a, r, g, b) : fshcluttype(a, r, g, b);
    case 3:
        return 0x22;
    case 4:
        return 0x27;
    case 5:
        return extended ? gshadvancedcluttype(a, r, g, b) : gshcluttype(a, r, g, b);
    case 6:
        return sshcluttype(a, r, g, b);
    case 7:
        return mshcluttype(a, r, g, b);
    case 8:
        return xshcluttype(a, r, g, b);
    case 9:
        return 0x20;
    default:
        return 0;
    }
}

// Code 0x33 is not meant to be sized here, since its entries are split over two planes that
// SHPWBuildPalette measures itself.
int32_t EntryBytes(int32_t type) {
    switch (type) {
    case 0x21: case 0x2A: case 0x2C: case 0x2E: case 0x38:
        return 4;
    case 0x22: case 0x24:
        return 3;
    case 0:
        return 1;
    default:
        return 2;
    }
}

void Put16(uint8_t* out, uint32_t v, bool bigEndian) {
    out[bigEndian ? 0 : 1] = static_cast<uint8_t>(v >> 8);
    out[bigEndian ? 1 : 0] = static_cast<uint8_t>(v);
}

void PutEntry(uint8_t* out, int32_t type, const uint8_t* p) {
    switch (type) {
    case 0x20: Put16(out, SSHWpixel8To5(p), false); break;
    case 0x21: out[0] = p[1]; out[1] = p[2]; out[2] = p[3]; out[3] = p[0]; break;
    case 0x22: out[0] = p[1] >> 2; out[1] = p[2] >> 2; out[2] = p[3] >> 2; break;
    case 0x23: Put16(out, PSHWpixel8To5(p), false); break;
    case 0x24: out[0] = p[1]; out[1] = p[2]; out[2] = p[3]; break;
    case 0x27: Put16(out, NSHWpixel8To5(p), true); break;
    case 0x29: Put16(out, FSHWpixel8To565(p), false); break;
    case 0x2A: out[0] = p[3]; out[1] = p[2]; out[2] = p[1]; out[3] = p[0]; break;
    case 0x2C: Put16(out, FSHWpixel8To565(p), false); out[2] = 0; out[3] = p[0]; break;
    case 0x2D: Put16(out, FSHWpixel8To5(p), false); break;
    case 0x2E: Put16(out, FSHWpixel8To5(p), false); out[2] = 0; out[3] = p[0]; break;
    case 0x30: Put16(out, GSHWpixel8ToIA(p), true); break;
    case 0x31: Put16(out, FSHWpixel8To565(p), true); break;
    case 0x32: Put16(out, GSHWpixel8To5(p), true); break;
    case 0x38: std::memcpy(out, p, 4); break;
    case 0x39: Put16(out, FSHWpixel8To5(p), true); break;
    default: break;
    }
}

} // namespace

uint32_t SHPWBuildPalette(const GINFO* info, int32_t variant, uint8_t** out) {
    *out = nullptr;
    const int32_t colours = static_cast<int32_t>(std::min<uint32_t>(info->colorCount, 256));
    if (colours < 1 || (info->formatFlags & 0x1) != 0) {
        return 0;
    }
    const int32_t type = PaletteType(*info, variant);
    // A rising grey ramp is left out for this variant. The caller sees the same 0 and null pointer
    // as for an empty table or a failed allocation.
    if (variant == 4 && NSHWIsGreyPalette(info->palette, colours) != 0) {
        return 0;
    }
    int32_t stored = colours;
    bool swizzled = false;
    if (variant == 6 && info->sourceDepth > 4) {
        stored = SHPWcsmsize(colours);
        swizzled = (info->formatFlags & 0x4000) == 0;
    }
    const uint64_t plane = 2 * static_cast<uint64_t>(stored);
    // For 0x33 the second plane starts at the rounded length of the first: 20 colours make a
    // 40-byte plane, and the second begins at byte 64.
    const uint64_t entries = type == 0x33 ? plane + RoundUp(plane, 31)
                                          : static_cast<uint64_t>(stored) * static_cast<uint64_t>(EntryBytes(type));
    // Adds the header and rounds the payload up to 16 bytes: 40 bytes of entries give (40 + 47) &
    // ~15 = 80, which is 32 + 48. The padding counts in the length stored at offset 12.
    const uint64_t size = (entries + 47) & ~uint64_t{15};
    auto* block = static_cast<uint8_t*>(galloc(static_cast<size_t>(size)));
    if (block == nullptr) {
        return 0;
    }
    std::memset(block, 0, static_cast<size_t>(size));
    block[0] = static_cast<uint8_t>(type);
    gputx(block + 1, swizzled ? 0x4001 : 0x1, 3, variant);
    gputx(block + 8, 32, 4, variant);
    gputx(block + 12, static_cast<uint32_t>(size - 32), 4, variant);
    gputx(block + 24, static_cast<uint32_t>(colours), 4, variant);
    gputx(block + 28, 1, 4, variant);
    uint8_t* data = block + 32;
    for (int32_t i = 0; i < colours && type != 0; ++i) {
        const int32_t at = swizzled ? SHPcsmindex(i) : i;
        // The stored count and the remapped index come from separate helpers; this check keeps
        // each write inside the payload.
        if (at >= stored) {
            continue;
        }
        const uint8_t* p = info->palette[i];
        if (type == 0x33) {
            data[2 * at] = p[0];
            data[2 * at + 1] = p[1];
            uint8_t* second = data + RoundUp(plane, 31);
            second[2 * at] = p[2];
            second[2 * at + 1] = p[3];
            continue;
        }
        PutEntry(data + static_cast<size_t>(at) * EntryBytes(type), type, p);
    }
    *out = block;
    return static_cast<uint32_t>(size);
}
