/*
 * Builds the static pixel format objects and holds the parts of their classes that are more than
 * simple getters: name building, colour packing and sort order. The constructors run during static
 * initialisation and fill in the sizes and the name, after which nothing here changes an object.
 * Callers receive the objects through the two functions at the end. A comparison enters at Less,
 * passes through LessBy to separate the kinds, and for most kinds ends in Decide. Static
 * initialisers in other source files must not rely on these objects, since the order between
 * source files is not fixed.
 */
#include "graphics/resources/VXGraphic4PixelFormat.h"

#include <cstdio>
#include <initializer_list>

namespace nVXGraphic4 {
namespace {

std::string Decimal(uint32_t value) {
    // The largest value, 4294967295, takes ten digits and a terminator, so 16 bytes always
    // suffice.
    char text[16];
    std::snprintf(text, sizeof text, "%u", value);
    return text;
}

// Appends the letter and the width when the width is not 0.
void AppendChannel(std::string& name, char letter, int32_t bits) {
    if (bits != 0) {
        name += letter;
        name += Decimal(static_cast<uint32_t>(bits));
    }
}

// -1, 0 or 1 for a less than, equal to or greater than b.
template <class T> int Compare(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// The first non-zero comparison decides; all equal sorts by identifier unless it is ignored.
bool Decide(std::initializer_list<int> keys, bool ignoreID, uint32_t id, uint32_t otherID) {
    // The caller has already computed every key, so the list order alone sets the priority: an
    // early difference hides all later ones.
    for (int key : keys) {
        if (key != 0) {
            return key < 0;
        }
    }
    // The identifier keeps two formats with equal keys distinct in an ordered container. Without
    // it, equal keys make neither format less than the other, which a set treats as the same
    // element.
    return !ignoreID && id < otherID;
}

// (v × (2^n − 1) + 127) / 255: an 8-bit channel scaled to n bits with rounding.
uint32_t Scale(uint8_t value, int32_t bits) {
    // An absent channel contributes no bits, whatever the colour holds; X8R8G8B8, for example,
    // drops the alpha value here.
    if (bits <= 0) {
        return 0;
    }
    // For 5 bits max is 31, so 128 gives (3968 + 127) / 255 = 16 and 255 gives 31. The 64-bit type
    // keeps the shift valid at 32 bits and the product from overflowing.
    const uint64_t max = (uint64_t{1} << bits) - 1;
    return static_cast<uint32_t>((value * max + 127) / 255);
}

uint32_t Mask(uint32_t value, int32_t bits) {
    // Shifting a 32-bit value by 32 is undefined in C++, so a full-width field is returned as it
    // is. A width of 0 yields the mask 0 and therefore 0.
    return bits >= 32 ? value : value & ((uint32_t{1} << bits) - 1);
}

// Both helpers define shifts of 32 or more as 0, because the language leaves them undefined.
// Negative shifts are not handled, so channel widths must not be negative.
uint32_t ShiftLeft(uint32_t value, int32_t shift) { return shift >= 32 ? 0 : value << shift; }
uint32_t ShiftRight(uint32_t value, int32_t shift) { return shift >= 32 ? 0 : value >> shift; }

} // namespace

// The identifier is the only thing known about such a format, so it goes into the name: 41 becomes
// "Unimplemented:41".
cPixelFormat::cPixelFormat(uint32_t id) : cPixelFormatBaseT(id) { mName = "Unimplemented:" + Decimal(id); }

cPixelFormatUnknown::cPixelFormatUnknown() : cPixelFormatBaseT(0) { mName = "UNKNOWN"; }

bool cPixelFormatUnknown::Less(const cIPixelFormat* other, bool ignoreID) const {
    return LessBy(other, ignoreID, [&](const cIPixelFormatUnknown* o) { return !ignoreID && mID < o->FormatID(); });
}

cPixelFormatARGB::cPixelFormatARGB(uint32_t id, int32_t bpp, int32_t alpha, int32_t red, int32_t green, int32_t blue)
    : cPixelFormatBaseT(id), mBpp(bpp), mAlpha(alpha), mRed(red), mGreen(green), mBlue(blue) {
    // Unused bits do not appear as a channel but can be inferred from the total: X8R8G8B8 is named
    // "BPP32R8G8B8" and A8R8G8B8 "BPP32A8R8G8B8".
    mName = "BPP" + Decimal(static_cast<uint32_t>(bpp));
    AppendChannel(mName, 'A', alpha);
    AppendChannel(mName, 'R', red);
    AppendChannel(mName, 'G', green);
    AppendChannel(mName, 'B', blue);
}

uint32_t cPixelFormatARGB::ConvertARGBToPixel(const cColorARGBPacked& color) const {
    // Each shift is the sum of the widths below the channel. With R5G6B5, red 255, green 128 and
    // blue 0 scale to 31, 32 and 0, giving 0xF800 | 0x0400 = 0xFC00.
    return Scale(color.b, mBlue) | ShiftLeft(Scale(color.g, mGreen), mBlue) |
           ShiftLeft(Scale(color.r, mRed), mBlue + mGreen) | ShiftLeft(Scale(color.a, mAlpha), mBlue + mGreen + mRed);
}

// Undoes the shifts but not the scaling, so it is no inverse of ConvertARGBToPixel. For R5G6B5,
// 0xFC00 gives red 31 and green 32; packing that red again would scale it down to 4.
cColorARGBPacked cPixelFormatARGB::ConvertPixelToARGB(uint32_t pixel) const {
    cColorARGBPacked color;
    color.a = static_cast<uint8_t>(Mask(ShiftRight(pixel, mBlue + mGreen + mRed), mAlpha));
    color.r = static_cast<uint8_t>(Mask(ShiftRight(pixel, mBlue + mGreen), mRed));
    color.g = static_cast<uint8_t>(Mask(ShiftRight(pixel, mBlue), mGreen));
    color.b = static_cast<uint8_t>(Mask(pixel, mBlue));
    return color;
}

bool cPixelFormatARGB::Less(const cIPixelFormat* other, bool ignoreID) const {
    return LessBy(other, ignoreID, [&](const cIPixelFormatARGB* o) {
        // Total size leads, then alpha, red, green and blue. R5G6B5 and X1R5G5B5 tie until green,
        // where 5 is less than 6, so X1R5G5B5 sorts first.
        return Decide({Compare(mBpp, o->BitsPerPixel()), Compare(mAlpha, o->NumAlphaBits()),
                       Compare(mRed, o->NumRedBits()), Compare(mGreen, o->NumGreenBits()),
                       Compare(mBlue, o->NumBlueBits()), Compare(UnusedBitsPerPixel(), o->UnusedBitsPerPixel())},
                      ignoreID, mID, o->FormatID());
    });
}

cPixelFormatAlphaLuminance::cPixelFormatAlphaLuminance(uint32_t id, int32_t bpp, int32_t alpha, int32_t luminance)
    : cPixelFormatBaseT(id), mBpp(bpp), mAlpha(alpha), mLuminance(luminance) {
    mName = "BPP" + Decimal(static_cast<uint32_t>(bpp));
    AppendChannel(mName, 'A', alpha);
    // Luminance is written unconditionally, unlike alpha, giving "BPP8L8" for L8 and "BPP16A8L8"
    // for A8L8.
    mName += 'L';
    mName += Decimal(static_cast<uint32_t>(luminance));
}

bool cPixelFormatAlphaLuminance::Less(const cIPixelFormat* other, bool ignoreID) const {
    return LessBy(other, ignoreID, [&](const cIPixelFormatAlphaLuminance* o) {
        // L8 and A4L4 both have 8 bits, so alpha decides and L8, with none, comes first.
        return Decide({Compare(mBpp, o->BitsPerPixel()), Compare(mAlpha, o->NumAlphaBits()),
                       Compare(mLuminance, o->NumLuminanceBits())},
                      ignoreID, mID, o->FormatID());
    });
}

cPixelFormatABGRFloat::cPixelFormatABGRFloat(uint32_t id, int32_t alpha, int32_t blue, int32_t green, int32_t red)
    : cPixelFormatBaseT(id), mAlpha(alpha), mBlue(blue), mGreen(green), mRed(red) {
    // The name starts empty and has no size prefix; absent channels vanish, leaving "R32F" or
    // "G16R16F".
    AppendChannel(mName, 'A', alpha);
    AppendChannel(mName, 'B', blue);
    AppendChannel(mName, 'G', green);
    AppendChannel(mName, 'R', red);
    mName += 'F';
}

bool cPixelFormatABGRFloat::Less(const cIPixelFormat* other, bool ignoreID) const {
    return LessBy(other, ignoreID, [&](const cIPixelFormatABGRFloat* o) {
        // The total size is not a key. R32F and G16R16F tie on alpha and blue, then green 0
        // against 16 puts R32F first.
        return Decide({Compare(mAlpha, o->NumAlphaBits()), Compare(mBlue, o->NumBlueBits()),
                       Compare(mGreen, o->NumGreenBits()), Compare(mRed, o->NumRedBits())},
                      ignoreID, mID, o->FormatID());
    });
}

cPixelFormatDXT::cPixelFormatDXT(uint32_t id, uint32_t technique) : cPixelFormatBaseT(id), mTechnique(technique) {
    // The bits per pixel set here also determine the block size: 4 gives 8 bytes per 4 x 4 block
    // and 8 gives 16.
    switch (technique) {
    case 1: mBpp = 4; mAlpha = 1; break;
    case 2:
    case 3: mBpp = 8; mAlpha = 4; break;
    case 4:
    case 5: mBpp = 8; mAlpha = 8; break;
    default: mBpp = 1; mAlpha = 0; break;
    }
    mName = "DXT" + Decimal(technique);
}

bool cPixelFormatDXT::Less(const cIPixelFormat* other, bool ignoreID) const {
    // The technique is compared even when ignoreID is set, so DXT1 to DXT5 stay distinct under
    // both orderings.
    return LessBy(other, ignoreID, [&](const cIPixelFormatDXT* o) { return mTechnique < o->Technique(); });
}

cPixelFormatYUV::cPixelFormatYUV(uint32_t id, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3)
    : cPixelFormatBaseT(id),
      mFourCC(uint32_t{c0} | uint32_t{c1} << 8 | uint32_t{c2} << 16 | uint32_t{c3} << 24) {
    // These two codes are YUY2 and UYVY, read with the first letter in the lowest byte. A new YUV
    // format must be added here, or it reports 1 bit per pixel.
    mBpp = (mFourCC == 0x32595559 || mFourCC == 0x59565955) ? 16 : 1;
    mName = {static_cast<char>(c0), static_cast<char>(c1), static_cast<char>(c2), static_cast<char>(c3)};
}

bool cPixelFormatYUV::Less(const cIPixelFormat* other, bool ignoreID) const {
    // This is integer order, not alphabetical: the last letter weighs most, so YUY2 (0x32595559)
    // precedes UYVY (0x59565955).
    return LessBy(other, ignoreID, [&](const cIPixelFormatYUV* o) { return mFourCC < o->FourCC(); });
}

cPixelFormatDepthStencil::cPixelFormatDepthStencil(uint32_t id, int32_t bpp, int32_t depth, int32_t stencil,
                                                   bool floatDepth)
    : cPixelFormatBaseT(id), mBpp(bpp), mDepth(depth), mStencil(stencil), mFloatDepth(floatDepth) {
    mName = "D" + Decimal(static_cast<uint32_t>(depth));
    if (floatDepth) {
        mName += 'F';
    }
    AppendChannel(mName, 'S', stencil);
    // What depth and stencil leave over is shown as X, after the stencil: 32 bits with 24 depth
    // and 4 stencil becomes "D24S4X4".
    AppendChannel(mName, 'X', bpp - depth - stencil);
}

bool cPixelFormatDepthStencil::Less(const cIPixelFormat* other, bool ignoreID) const {
    return LessBy(other, ignoreID, [&](const cIPixelFormatDepthStencil* o) {
        // The float flag comes first, so D24FS8 sorts after every fixed-point format here, even
        // D32.
        return Decide({Compare(int{mFloatDepth}, int{o->FloatDepthFormat()}), Compare(mBpp, o->BitsPerPixel()),
                       Compare(mDepth, o->MinDepthBits()), Compare(mStencil, o->StencilBits())},
                      ignoreID, mID, o->FormatID());
    });
}

namespace {

constexpr uint32_t FourCC(char c0, char c1, char c2, char c3) {
    // The step through uint8_t prevents a negative char from sign-extending into the higher bytes.
    // 'D', 'X', 'T', '1' gives 0x31545844.
    return uint32_t(uint8_t(c0)) | uint32_t(uint8_t(c1)) << 8 | uint32_t(uint8_t(c2)) << 16 |
           uint32_t(uint8_t(c3)) << 24;
}

// The static objects, constructed in this order when the program starts and destroyed in reverse at exit.
cPixelFormatUnknown gUnknown;
// The arguments are identifier, total bits, then alpha, red, green and blue. The total may exceed
// the channel sum; X4R4G4B4 has 16 against 12, leaving 4 unused bits.
cPixelFormatARGB gR8G8B8(20, 24, 0, 8, 8, 8);
cPixelFormatARGB gA8R8G8B8(21, 32, 8, 8, 8, 8);
cPixelFormatARGB gX8R8G8B8(22, 32, 0, 8, 8, 8);
cPixelFormatARGB gR5G6B5(23, 16, 0, 5, 6, 5);
cPixelFormatARGB gX1R5G5B5(24, 16, 0, 5, 5, 5);
cPixelFormatARGB gA1R5G5B5(25, 16, 1, 5, 5, 5);
cPixelFormatARGB gA4R4G4B4(26, 16, 4, 4, 4, 4);
cPixelFormatARGB gR3G3B2(27, 8, 0, 3, 3, 2);
cPixelFormatARGB gA8(28, 8, 8, 0, 0, 0);
cPixelFormatARGB gA8R3G3B2(29, 16, 8, 3, 3, 2);
cPixelFormatARGB gX4R4G4B4(30, 16, 0, 4, 4, 4);
cPixelFormatARGB gA2R10G10B10(35, 32, 2, 10, 10, 10);
cPixelFormatAlphaLuminance gL8(50, 8, 0, 8);
cPixelFormatAlphaLuminance gL16(81, 16, 0, 16);
cPixelFormatAlphaLuminance gA8L8(51, 16, 8, 8);
cPixelFormatAlphaLuminance gA4L4(52, 8, 4, 4);
// The widths run alpha, blue, green, red here, the reverse colour order of the ARGB objects above.
cPixelFormatABGRFloat gR16F(111, 0, 0, 0, 16);
cPixelFormatABGRFloat gG16R16F(112, 0, 0, 16, 16);
cPixelFormatABGRFloat gA16B16G16R16F(113, 16, 16, 16, 16);
cPixelFormatABGRFloat gR32F(114, 0, 0, 0, 32);
cPixelFormatABGRFloat gG32R32F(115, 0, 0, 32, 32);
cPixelFormatABGRFloat gA32B32G32R32F(116, 32, 32, 32, 32);
// The letters appear twice, once as the identifier and once for the name and code, and the two
// must agree.
cPixelFormatYUV gUYVY(FourCC('U', 'Y', 'V', 'Y'), 'U', 'Y', 'V', 'Y');
cPixelFormatYUV gYUY2(FourCC('Y', 'U', 'Y', '2'), 'Y', 'U', 'Y', '2');
cPixelFormatDXT gDXT1(FourCC('D', 'X', 'T', '1'), 1);
cPixelFormatDXT gDXT2(FourCC('D', 'X', 'T', '2'), 2);
cPixelFormatDXT gDXT3(FourCC('D', 'X', 'T', '3'), 3);
cPixelFormatDXT gDXT4(FourCC('D', 'X', 'T', '4'), 4);
cPixelFormatDXT gDXT5(FourCC('D', 'X', 'T', '5'), 5);
cPixelFormatDepthStencil gD32(71, 32, 32, 0, false);
cPixelFormatDepthStencil gD15S1(73, 16, 15, 1, false);
cPixelFormatDepthStencil gD24S8(75, 32, 24, 8, false);
cPixelFormatDepthStencil gD24X8(77, 32, 24, 0, false);
cPixelFormatDepthStencil gD24X4S4(79, 32, 24, 4, false);
cPixelFormatDepthStencil gD16(80, 16, 16, 0, false);
cPixelFormatDepthStencil gD24FS8(83, 32, 24, 8, true);
// These formats use the base class defaults, so BitsPerPixel returns 1 and ComputeBytesPerRow
// returns the width. Check TypeIID against cIPixelFormat::kIID before computing with them.
cPixelFormat gA2B10G10R10(31);
cPixelFormat gA8B8G8R8(32);
cPixelFormat gX8B8G8R8(33);
cPixelFormat gG16R16(34);
cPixelFormat gA16B16G16R16(36);
cPixelFormat gA8P8(40);
cPixelFormat gP8(41);
cPixelFormat gV8U8(60);
cPixelFormat gL6V5U5(61);
cPixelFormat gX8L8V8U8(62);
cPixelFormat gQ8W8V8U8(63);
cPixelFormat gV16U16(64);
cPixelFormat gA2W10V10U10(67);
cPixelFormat gD16Lockable(70);
cPixelFormat gD32FLockable(82);
cPixelFormat gQ16W16V16U16(110);
cPixelFormat gCxV8U8(117);
cPixelFormat gMulti2ARGB8(FourCC('M', 'E', 'T', '1'));
cPixelFormat gR8G8B8G8(FourCC('R', 'G', 'B', 'G'));
cPixelFormat gG8R8G8B8(FourCC('G', 'R', 'G', 'B'));

// Direct3D numbering order.
cIPixelFormat* const gListed[kNumListedPixelFormats] = {
    &gR8G8B8, &gA8R8G8B8, &gX8R8G8B8, &gR5G6B5, &gX1R5G5B5, &gA1R5G5B5, &gA4R4G4B4, &gR3G3B2, &gA8,
    &gA8R3G3B2, &gX4R4G4B4, &gA2B10G10R10, &gA8B8G8R8, &gX8B8G8R8, &gG16R16, &gA2R10G10B10, &gA16B16G16R16,
    &gA8P8, &gP8, &gL8, &gA8L8, &gA4L4, &gV8U8, &gL6V5U5, &gX8L8V8U8, &gQ8W8V8U8, &gV16U16, &gA2W10V10U10,
    &gUYVY, &gR8G8B8G8, &gYUY2, &gG8R8G8B8, &gDXT1, &gDXT2, &gDXT3, &gDXT4, &gDXT5, &gD16Lockable, &gD32,
    &gD15S1, &gD24S8, &gD24X8, &gD24X4S4, &gD16, &gD32FLockable, &gD24FS8, &gL16, &gQ16W16V16U16,
    &gMulti2ARGB8, &gR16F, &gG16R16F, &gA16B16G16R16F, &gR32F, &gG32R32F, &gA32B32G32R32F, &gCxV8U8,
};

} // namespace

cIPixelFormat* PixelFormatUnknownObject() { return &gUnknown; }
// The table has no terminator and omits the unknown format, so loop up to kNumListedPixelFormats.
// An index is not a FormatID: entry 0 has identifier 20.
cIPixelFormat* const* ListedPixelFormats() { return gListed; }

} // namespace nVXGraphic4
