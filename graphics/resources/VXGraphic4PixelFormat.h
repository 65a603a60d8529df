/*
 * Describes pixel layouts through one common interface, a more specific interface for each kind,
 * and final classes that supply the numbers. Code usually holds a cIPixelFormat pointer and calls
 * PixelFormatAs to reach the view of a kind, which goes through QueryInterface in the shared
 * template. That template also supplies identity, default sizes and the ordering between kinds,
 * while the classes override what differs. The objects have static lifetime and do not change
 * after construction, so pointers to them can be kept without reference counting. The two
 * comparison structs at the end hand sorting over to Less.
 */
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "framework/VXUnknown.h"
#include "graphics/resources/VXGraphic4Color.h"

namespace nVXGraphic4 {

// One memory layout of pixels. The objects are static and shared: compare them by pointer or by
// FormatID. AddRef and Release do nothing and return 1.
class cIPixelFormat : public cIVXUnknown {
public:
    // Each interface below redeclares kIID and so hides this one, which lets PixelFormatAs pick
    // the right identifier from its template argument alone.
    static constexpr uint32_t kIID = 0xBAC3896F;

    // The Direct3D format number (a four-character code for compressed, YUV and vendor formats).
    virtual uint32_t FormatID() const = 0;
    // The pointer refers to the string inside the format object, so the caller must not free it.
    virtual const char* DisplayName() const = 0;
    // The interface id of the format's kind.
    virtual uint32_t TypeIID() const = 0;
    virtual int32_t BitsPerPixel() const = 0;
    // Pixel rows held by one memory row: 4 for the block-compressed formats, else 1.
    virtual int32_t PixelRowsPerMemoryRow() const = 0;
    // Pixels that one horizontal storage unit covers: 4 for DXT, 2 for YUV, 0 for the unknown
    // format and 1 otherwise.
    virtual int32_t BlockWidth() const = 0;
    // Bytes of one memory row of `width` pixels.
    virtual uint32_t ComputeBytesPerRow(uint32_t width) const = 0;
    // True when this format sorts before `other`; `ignoreID` leaves the identifier out of the keys.
    virtual bool Less(const cIPixelFormat* other, bool ignoreID) const = 0;

protected:
    ~cIPixelFormat() = default;
};

// A common view for the ARGB, luminance, float and DXT kinds, so that code can ask for channel
// widths without knowing which one it has. It is never returned by TypeIID.
class cIPixelFormatRGBColorSpace : public cIPixelFormat {
public:
    static constexpr uint32_t kIID = 0x4C96818D;
    virtual int32_t NumAlphaBits() const = 0;
    virtual int32_t NumRedBits() const = 0;
    virtual int32_t NumGreenBits() const = 0;
    virtual int32_t NumBlueBits() const = 0;

protected:
    ~cIPixelFormatRGBColorSpace() = default;
};

// Adds no methods; its own identifier is what lets TypeIID and QueryInterface tell the unknown
// format from the others.
class cIPixelFormatUnknown : public cIPixelFormat {
public:
    static constexpr uint32_t kIID = 0x5B672736;

protected:
    ~cIPixelFormatUnknown() = default;
};

class cIPixelFormatARGB : public cIPixelFormatRGBColorSpace {
public:
    static constexpr uint32_t kIID = 0x9AC38991;
    virtual int32_t UnusedBitsPerPixel() const = 0;
    // Each 8-bit channel scaled to its width with rounding, blue in the lowest bits, then green, red, alpha.
    virtual uint32_t ConvertARGBToPixel(const cColorARGBPacked& color) const = 0;
    // The raw channel fields of the pixel (not widened to 0..255), one per byte.
    virtual cColorARGBPacked ConvertPixelToARGB(uint32_t pixel) const = 0;

protected:
    ~cIPixelFormatARGB() = default;
};

class cIPixelFormatAlphaLuminance : public cIPixelFormatRGBColorSpace {
public:
    static constexpr uint32_t kIID = 0x2CB4C095;
    virtual int32_t NumLuminanceBits() const = 0;

protected:
    ~cIPixelFormatAlphaLuminance() = default;
};

class cIPixelFormatABGRFloat : public cIPixelFormatRGBColorSpace {
public:
    static constexpr uint32_t kIID = 0x2B3F3457;
    virtual int32_t Precision() const = 0;

protected:
    ~cIPixelFormatABGRFloat() = default;
};

class cIPixelFormatDXT : public cIPixelFormatRGBColorSpace {
public:
    static constexpr uint32_t kIID = 0xBAC3F24F;
    virtual uint32_t Technique() const = 0;
    // Bytes of one 4 x 4 block.
    virtual int32_t BlockSize() const = 0;

protected:
    ~cIPixelFormatDXT() = default;
};

class cIPixelFormatYUV : public cIPixelFormat {
public:
    static constexpr uint32_t kIID = 0x9AC3899E;
    virtual uint32_t FourCC() const = 0;

protected:
    ~cIPixelFormatYUV() = default;
};

class cIPixelFormatDepthStencil : public cIPixelFormat {
public:
    static constexpr uint32_t kIID = 0x5AC389B6;
    virtual int32_t MinDepthBits() const = 0;
    virtual bool FloatDepthFormat() const = 0;
    virtual int32_t StencilBits() const = 0;

protected:
    ~cIPixelFormatDepthStencil() = default;
};

// Asks a format for one of its views; null when it has none. No reference is kept (formats are static).
template <class I> const I* PixelFormatAs(const cIPixelFormat* format) {
    // QueryInterface is not const, hence the const_cast. The cast back from void* relies on an
    // interface and its bases sharing one address, which holds under single inheritance; giving an
    // interface a second base could break it.
    void* out = nullptr;
    if (format == nullptr || !const_cast<cIPixelFormat*>(format)->QueryInterface(I::kIID, &out)) {
        return nullptr;
    }
    return static_cast<const I*>(static_cast<I*>(out));
}

// The implementation shared by every kind of format.
template <class I, uint32_t kTypeID> class cPixelFormatBaseT : public I {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        // Besides its own kind, a format answers to the two general identifiers, and to the RGB
        // view when its interface derives from it. On failure *out is left untouched, so callers
        // must test the result before reading it.
        if (iid == cIVXUnknown::kIID || iid == cIPixelFormat::kIID || iid == kTypeID ||
            (iid == cIPixelFormatRGBColorSpace::kIID && std::is_base_of_v<cIPixelFormatRGBColorSpace, I>)) {
            *out = static_cast<I*>(this);
            return true;
        }
        return false;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    uint32_t FormatID() const override { return mID; }
    const char* DisplayName() const override { return mName.c_str(); }
    uint32_t TypeIID() const override { return kTypeID; }
    // These defaults suit a format with no block structure. cPixelFormat keeps all of them, while
    // the other classes replace those that differ.
    int32_t BitsPerPixel() const override { return 1; }
    int32_t PixelRowsPerMemoryRow() const override { return 1; }
    int32_t BlockWidth() const override { return 1; }
    uint32_t ComputeBytesPerRow(uint32_t width) const override { return width; }
    bool Less(const cIPixelFormat* other, bool ignoreID) const override { return CommonLess(other, ignoreID); }
    virtual ~cPixelFormatBaseT() = default;

protected:
    explicit cPixelFormatBaseT(uint32_t id) : mID(id) {}
    bool CommonLess(const cIPixelFormat* other, bool ignoreID) const {
        // Different kinds are ordered by interface identifier, even with ignoreID set, so float
        // formats (0x2B3F3457) precede luminance ones (0x2CB4C095). Changing a kIID therefore
        // changes the sort order. The other format must not be null.
        if (kTypeID != other->TypeIID()) {
            return kTypeID < other->TypeIID();
        }
        return !ignoreID && mID < other->FormatID();
    }
    // The kind's own keys when `other` is of this kind, else the common rule.
    template <class F> bool LessBy(const cIPixelFormat* other, bool ignoreID, F kindLess) const {
        // The TypeIID test is needed as well as the view, because a format also answers to general
        // interfaces: an ARGB format yields a cIPixelFormat view without being of that kind. Both
        // directions of a comparison must take the same branch for the order to stay consistent.
        const I* same = PixelFormatAs<I>(other);
        if (same == nullptr || other->TypeIID() != kTypeID) {
            return CommonLess(other, ignoreID);
        }
        return kindLess(same);
    }

    uint32_t mID;
    // Filled by the derived constructors and then left alone, since DisplayName hands out a
    // pointer into it.
    std::string mName;
};

// The not implemented formats.
class cPixelFormat final : public cPixelFormatBaseT<cIPixelFormat, cIPixelFormat::kIID> {
public:
    explicit cPixelFormat(uint32_t id);
};

class cPixelFormatUnknown final : public cPixelFormatBaseT<cIPixelFormatUnknown, cIPixelFormatUnknown::kIID> {
public:
    cPixelFormatUnknown();
    // All sizes are 0, so a computed row size is 0 too. Code that divides by BlockWidth or
    // PixelRowsPerMemoryRow must exclude this format first.
    int32_t BitsPerPixel() const override { return 0; }
    int32_t PixelRowsPerMemoryRow() const override { return 0; }
    int32_t BlockWidth() const override { return 0; }
    uint32_t ComputeBytesPerRow(uint32_t) const override { return 0; }
    bool Less(const cIPixelFormat* other, bool ignoreID) const override;
};

class cPixelFormatARGB final : public cPixelFormatBaseT<cIPixelFormatARGB, cIPixelFormatARGB::kIID> {
public:
    cPixelFormatARGB(uint32_t id, int32_t bpp, int32_t alpha, int32_t red, int32_t green, int32_t blue);
    int32_t BitsPerPixel() const override { return mBpp; }
    uint32_t ComputeBytesPerRow(uint32_t width) const override {
        // Adding 7 rounds up to whole bytes: 3 pixels of 24 bits give (72 + 7) >> 3 = 9. The
        // product is 32 bits wide, so with 32-bit pixels the width must stay below 134217728.
        return (width * static_cast<uint32_t>(mBpp) + 7) >> 3;
    }
    int32_t NumAlphaBits() const override { return mAlpha; }
    int32_t NumRedBits() const override { return mRed; }
    int32_t NumGreenBits() const override { return mGreen; }
    int32_t NumBlueBits() const override { return mBlue; }
    // The padding is derived, not stored: X1R5G5B5 gives 16 - 0 - 5 - 5 - 5 = 1.
    int32_t UnusedBitsPerPixel() const override { return mBpp - mAlpha - mRed - mGreen - mBlue; }
    uint32_t ConvertARGBToPixel(const cColorARGBPacked& color) const override;
    cColorARGBPacked ConvertPixelToARGB(uint32_t pixel) const override;
    bool Less(const cIPixelFormat* other, bool ignoreID) const override;

private:
    int32_t mBpp;
    int32_t mAlpha;
    int32_t mRed;
    int32_t mGreen;
    int32_t mBlue;
};

class cPixelFormatAlphaLuminance final
    : public cPixelFormatBaseT<cIPixelFormatAlphaLuminance, cIPixelFormatAlphaLuminance::kIID> {
public:
    cPixelFormatAlphaLuminance(uint32_t id, int32_t bpp, int32_t alpha, int32_t luminance);
    int32_t BitsPerPixel() const override { return mBpp; }
    uint32_t ComputeBytesPerRow(uint32_t width) const override {
        return (width * static_cast<uint32_t>(mBpp) + 7) >> 3;
    }
    int32_t NumAlphaBits() const override { return mAlpha; }
    // The single stored luminance value stands for all three colours, so adding up the channel
    // widths overstates the pixel: A8L8 reports 8 four times but occupies 16 bits.
    int32_t NumRedBits() const override { return mLuminance; }
    int32_t NumGreenBits() const override { return mLuminance; }
    int32_t NumBlueBits() const override { return mLuminance; }
    int32_t NumLuminanceBits() const override { return mLuminance; }
    bool Less(const cIPixelFormat* other, bool ignoreID) const override;

private:
    int32_t mBpp;
    int32_t mAlpha;
    int32_t mLuminance;
};

class cPixelFormatABGRFloat final
    : public cPixelFormatBaseT<cIPixelFormatABGRFloat, cIPixelFormatABGRFloat::kIID> {
public:
    cPixelFormatABGRFloat(uint32_t id, int32_t alpha, int32_t blue, int32_t green, int32_t red);
    // The size is the sum of the channels, so this kind cannot express unused bits.
    int32_t BitsPerPixel() const override { return mAlpha + mBlue + mGreen + mRed; }
    uint32_t ComputeBytesPerRow(uint32_t width) const override {
        return (width * static_cast<uint32_t>(BitsPerPixel()) + 7) >> 3;
    }
    int32_t NumAlphaBits() const override { return mAlpha; }
    int32_t NumRedBits() const override { return mRed; }
    int32_t NumGreenBits() const override { return mGreen; }
    int32_t NumBlueBits() const override { return mBlue; }
    // The OR works because each channel is either absent or has the same width as the others:
    // G16R16F gives 0 | 0 | 16 | 16 = 16. Mixed widths would give a meaningless number.
    int32_t Precision() const override { return mAlpha | mBlue | mGreen | mRed; }
    bool Less(const cIPixelFormat* other, bool ignoreID) const override;

private:
    int32_t mAlpha;
    int32_t mBlue;
    int32_t mGreen;
    int32_t mRed;
};

class cPixelFormatDXT final : public cPixelFormatBaseT<cIPixelFormatDXT, cIPixelFormatDXT::kIID> {
public:
    cPixelFormatDXT(uint32_t id, uint32_t technique);
    int32_t BitsPerPixel() const override { return mBpp; }
    int32_t PixelRowsPerMemoryRow() const override { return 4; }
    int32_t BlockWidth() const override { return 4; }
    uint32_t ComputeBytesPerRow(uint32_t width) const override {
        // Rounds up to whole blocks, so the result covers four pixel rows. A DXT1 row 10 pixels
        // wide needs 3 blocks of 8 bytes, which is 24.
        return ((width + 3) >> 2) * 2 * static_cast<uint32_t>(mBpp);
    }
    int32_t NumAlphaBits() const override { return mAlpha; }
    // The colour widths are not storage sizes: DXT5 reports 8 bits for each of its four channels
    // yet takes 8 bits per pixel in total.
    int32_t NumRedBits() const override { return 8; }
    int32_t NumGreenBits() const override { return 8; }
    int32_t NumBlueBits() const override { return 8; }
    uint32_t Technique() const override { return mTechnique; }
    // A block has 16 pixels, and 16 * mBpp / 8 reduces to 2 * mBpp: 8 bytes for DXT1 and 16 for
    // DXT2 to DXT5.
    int32_t BlockSize() const override { return 2 * mBpp; }
    bool Less(const cIPixelFormat* other, bool ignoreID) const override;

private:
    int32_t mBpp;
    int32_t mAlpha;
    uint32_t mTechnique;
};

class cPixelFormatYUV final : public cPixelFormatBaseT<cIPixelFormatYUV, cIPixelFormatYUV::kIID> {
public:
    cPixelFormatYUV(uint32_t id, uint8_t c0, uint8_t c1, uint8_t c2, uint8_t c3);
    int32_t BitsPerPixel() const override { return mBpp; }
    // Two neighbouring pixels share their colour samples, so a row is stored in pairs.
    int32_t BlockWidth() const override { return 2; }
    uint32_t ComputeBytesPerRow(uint32_t width) const override {
        // An odd width is rounded up to a full pair: at 16 bits per pixel, width 5 becomes 6 and
        // takes 96 >> 3 = 12 bytes.
        return (static_cast<uint32_t>(mBpp) * ((width + 1) & ~1u)) >> 3;
    }
    uint32_t FourCC() const override { return mFourCC; }
    bool Less(const cIPixelFormat* other, bool ignoreID) const override;

private:
    int32_t mBpp;
    uint32_t mFourCC;
};

class cPixelFormatDepthStencil final
    : public cPixelFormatBaseT<cIPixelFormatDepthStencil, cIPixelFormatDepthStencil::kIID> {
public:
    cPixelFormatDepthStencil(uint32_t id, int32_t bpp, int32_t depth, int32_t stencil, bool floatDepth);
    int32_t BitsPerPixel() const override { return mBpp; }
    uint32_t ComputeBytesPerRow(uint32_t width) const override {
        return (width * static_cast<uint32_t>(mBpp) + 7) >> 3;
    }
    int32_t MinDepthBits() const override { return mDepth; }
    bool FloatDepthFormat() const override { return mFloatDepth; }
    int32_t StencilBits() const override { return mStencil; }
    bool Less(const cIPixelFormat* other, bool ignoreID) const override;

private:
    // May exceed depth plus stencil; the constructor shows the difference as X bits in the name.
    int32_t mBpp;
    int32_t mDepth;
    int32_t mStencil;
    bool mFloatDepth;
};

// Orders formats for the standard containers, with and without the identifier as the last key.
struct cLessPxf {
    // Neither pointer may be null, since Less is called on one and reads the other.
    bool operator()(const cIPixelFormat* a, const cIPixelFormat* b) const { return a->Less(b, false); }
};
// Formats that differ only by identifier count as equivalent here, so a set using this order keeps
// just one of the cPixelFormat objects, for example P8 or A8P8.
struct cLessPxfIgnoreID {
    bool operator()(const cIPixelFormat* a, const cIPixelFormat* b) const { return a->Less(b, true); }
};

// The static format objects: the unknown format, and the 56 listed formats in Direct3D numbering order.
constexpr int kNumListedPixelFormats = 56;
// Both functions return shared static objects, which the caller must not delete.
cIPixelFormat* PixelFormatUnknownObject();
cIPixelFormat* const* ListedPixelFormats();

} // namespace nVXGraphic4
