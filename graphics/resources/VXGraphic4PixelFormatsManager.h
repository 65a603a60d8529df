#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "framework/VXCOMFactory.h"
#include "framework/VXIterator.h"
#include "framework/VXSequence.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"

namespace nVXGraphic4 {

// A collection of formats that is also an iterator over itself, kept in cLessPxf order. Copies share one
// set, so a filter set through one copy removes formats for all of them.
class cIPixelFormatIterator : public cIVXBidirectionalIterator<cIPixelFormat*> {
public:
    static constexpr uint32_t kIID = 0x3B6739F5;

    cIPixelFormatIterator* Clone() const override = 0;
    // A new iterator (count 0) sharing the set, with the same filter and position.
    virtual cIPixelFormatIterator* ClonePixelFormatIterator() const = 0;
    virtual void Begin() = 0;
    virtual void End() = 0;
    // Keeps only the formats of one kind (0: all), then moves to the first format.
    virtual void SetTypeIIDFilter(uint32_t typeIID) = 0;
    // Adds a format that passes the filter (once), then moves to the first format.
    virtual void AddFormat(cIPixelFormat* format) = 0;
    virtual uint32_t TypeIIDFilter() const = 0;

protected:
    ~cIPixelFormatIterator() = default;
};

using tPixelFormatSequence = cVXSequence<cIVXIteratorTraits<cIPixelFormatIterator>>;

class cIPixelFormatsManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xDAC38A6F;

    // The listed formats of one kind (0: all) in cLessPxf order.
    virtual tPixelFormatSequence Formats(uint32_t typeIID) const = 0;
    // The format with that identifier, or the unknown format; never null.
    virtual cIPixelFormat* FromID(uint32_t id) const = 0;
    virtual cIPixelFormat* PixelFormatUnknown() const = 0;
    // The listed format with exactly that layout, or null.
    virtual cIPixelFormatARGB* PixelFormatARGB(int32_t bpp, int32_t alpha, int32_t red, int32_t green,
                                               int32_t blue) const = 0;
    virtual cIPixelFormatAlphaLuminance* PixelFormatAlphaLuminance(int32_t bpp, int32_t alpha,
                                                                   int32_t luminance) const = 0;
    virtual cIPixelFormatABGRFloat* PixelFormatABGRFloat(int32_t alpha, int32_t blue, int32_t green,
                                                         int32_t red) const = 0;
    virtual cIPixelFormatYUV* PixelFormatYUV(const char* fourCC) const = 0;
    virtual cIPixelFormatDXT* PixelFormatDXT(uint32_t technique) const = 0;
    virtual cIPixelFormatDepthStencil* PixelFormatDepthStencil(int32_t bpp, int32_t depth, int32_t stencil,
                                                               bool floatDepth) const = 0;

protected:
    ~cIPixelFormatsManager() = default;
};

class cPixelFormatIterator final : public cIPixelFormatIterator {
public:
    static constexpr uint32_t kCLSID = 0xBB782354;

    cPixelFormatIterator();
    cPixelFormatIterator(cIPixelFormat* const* formats, int count, uint32_t typeIID);
    cPixelFormatIterator(const cPixelFormatIterator& other);
    cPixelFormatIterator& operator=(const cPixelFormatIterator&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIPixelFormatIterator* Clone() const override;
    bool Equal(const cIVXIterator<cIPixelFormat*>* other) const override;
    cIPixelFormat* Current() const override;
    void Next() override;
    void Prev() override;
    cIPixelFormatIterator* ClonePixelFormatIterator() const override;
    void Begin() override;
    void End() override;
    void SetTypeIIDFilter(uint32_t typeIID) override;
    void AddFormat(cIPixelFormat* format) override;
    uint32_t TypeIIDFilter() const override;
    virtual ~cPixelFormatIterator();

    static void* operator new(std::size_t size);
    static void operator delete(void* pointer);

private:
    using tSet = std::set<cIPixelFormat*, cLessPxf>;

    // The position in the set; a format that a filter removed counts as the end.
    tSet::const_iterator Position() const;

    int32_t mRefCount = 0;
    uint32_t mFilter = 0;
    std::shared_ptr<tSet> mSet;
    // The format at the position, or null at the end. Kept as the format, not as a set position, so that
    // a removal through another iterator never leaves this one on freed memory.
    cIPixelFormat* mCurrent = nullptr;
};

class cPixelFormatsManagerDX final : public cIPixelFormatsManager {
public:
    static cPixelFormatsManagerDX& Instance();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    tPixelFormatSequence Formats(uint32_t typeIID) const override;
    cIPixelFormat* FromID(uint32_t id) const override;
    cIPixelFormat* PixelFormatUnknown() const override;
    cIPixelFormatARGB* PixelFormatARGB(int32_t bpp, int32_t alpha, int32_t red, int32_t green,
                                       int32_t blue) const override;
    cIPixelFormatAlphaLuminance* PixelFormatAlphaLuminance(int32_t bpp, int32_t alpha,
                                                           int32_t luminance) const override;
    cIPixelFormatABGRFloat* PixelFormatABGRFloat(int32_t alpha, int32_t blue, int32_t green,
                                                 int32_t red) const override;
    cIPixelFormatYUV* PixelFormatYUV(const char* fourCC) const override;
    cIPixelFormatDXT* PixelFormatDXT(uint32_t technique) const override;
    cIPixelFormatDepthStencil* PixelFormatDepthStencil(int32_t bpp, int32_t depth, int32_t stencil,
                                                       bool floatDepth) const override;
    virtual ~cPixelFormatsManagerDX();

private:
    cPixelFormatsManagerDX();

    // The first listed format equal to the key when the identifier is ignored, or null.
    cIPixelFormat* FindLayout(const cIPixelFormat& key) const;
    template <class I> I* FindAs(const cIPixelFormat& key) const;
    // The search-key look-up of layouts outside the table's range; kept out of the fast path's frame.
    [[gnu::noinline]] cIPixelFormatARGB* SearchARGB(int32_t bpp, int32_t alpha, int32_t red, int32_t green,
                                                    int32_t blue) const;

    // The identifier map: the Direct3D numbers below kDirect index a table; the four-character codes go
    // to open addressing over a power-of-two table with the keys beside the formats (empty slots null).
    static constexpr uint32_t kDirect = 128;
    static constexpr uint32_t kMapSize = 64;
    static uint32_t Slot(uint32_t id) { return (id * 0x9E3779B1u) >> 26; }
    cIPixelFormat* mDirect[kDirect] = {};
    uint32_t mMapKeys[kMapSize] = {};
    cIPixelFormat* mMap[kMapSize] = {};
    std::vector<cIPixelFormat*> mSorted;
    // ARGB layouts, packed as bpp | alpha << 8 | red << 16 | green << 24 | blue << 32, with their formats:
    // the look-up the 2D layer makes most often, answered without building a search key.
    // Open addressing over a power-of-two table; empty slots have a null format.
    static constexpr uint32_t kLayoutSize = 256;
    static uint32_t LayoutSlot(uint64_t key) { return static_cast<uint32_t>((key * 0x9E3779B97F4A7C15ull) >> 56); }
    uint64_t mLayoutKeys[kLayoutSize] = {};
    cIPixelFormatARGB* mLayouts[kLayoutSize] = {};
};

} // namespace nVXGraphic4

// The factory pair of the iterator, registered by the graphics module's director.
cIVXUnknown* VXCOM_nVXGraphic4_CreatecPixelFormatIterator();
uint32_t VXCOM_nVXGraphic4_cPixelFormatIteratorCLSID();
