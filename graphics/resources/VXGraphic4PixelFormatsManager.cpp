/*
 * Keeps the pixel formats in order and finds them by identifier or by layout. An iterator walks an
 * ordered set that its copies share, and remembers the format it stands on rather than a set
 * position. The manager is built once: it indexes the listed formats by identifier, sorts them,
 * and uses the sorted list to fill a hash table of ARGB layouts. Other layouts are found by binary
 * search with a temporary key.
 */
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace nVXGraphic4 {

// --- iterator -------------------------------------------------------------------------------------------

cPixelFormatIterator::cPixelFormatIterator() : mSet(std::make_shared<tSet>()) {}

// The filter is set before the loop, so AddFormat already drops other kinds; 0 lets every kind in.
cPixelFormatIterator::cPixelFormatIterator(cIPixelFormat* const* formats, int count, uint32_t typeIID)
    : mFilter(typeIID), mSet(std::make_shared<tSet>()) {
    for (int i = 0; i < count; ++i) {
        AddFormat(formats[i]);
    }
}

// The reference count is not copied but starts at 0, so the new owner has to call AddRef.
cPixelFormatIterator::cPixelFormatIterator(const cPixelFormatIterator& other)
    : cIPixelFormatIterator(), mFilter(other.mFilter), mSet(other.mSet), mCurrent(other.mCurrent) {}

cPixelFormatIterator::~cPixelFormatIterator() = default;

void* cPixelFormatIterator::operator new(std::size_t size) {
    if (void* memory = std::malloc(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void cPixelFormatIterator::operator delete(void* pointer) { std::free(pointer); }

bool cPixelFormatIterator::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != kIID)) {
        return false;
    }
    *out = static_cast<cIPixelFormatIterator*>(this);
    AddRef();
    return true;
}

uint32_t cPixelFormatIterator::AddRef() { return static_cast<uint32_t>(++mRefCount); }

uint32_t cPixelFormatIterator::Release() {
    const int32_t count = --mRefCount;
    if (count <= 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(count);
}

cPixelFormatIterator::tSet::const_iterator cPixelFormatIterator::Position() const {
    if (mCurrent == nullptr) {
        return mSet->end();
    }
    auto found = mSet->find(mCurrent);
    // find matches by cLessPxf equivalence, so the hit may be another object that replaced a
    // removed one; only the same pointer counts.
    return (found != mSet->end() && *found == mCurrent) ? found : mSet->end();
}

cIPixelFormatIterator* cPixelFormatIterator::Clone() const { return ClonePixelFormatIterator(); }

cIPixelFormatIterator* cPixelFormatIterator::ClonePixelFormatIterator() const {
    return new cPixelFormatIterator(*this);
}

bool cPixelFormatIterator::Equal(const cIVXIterator<cIPixelFormat*>* other) const {
    auto* same = dynamic_cast<const cPixelFormatIterator*>(other);
    // The sets are compared first, since positions of different sets must not be compared.
    // Iterators built separately over the same formats are therefore never equal.
    return same != nullptr && same->mSet == mSet && same->Position() == Position();
}

cIPixelFormat* cPixelFormatIterator::Current() const {
    auto position = Position();
    return position == mSet->end() ? nullptr : *position;
}

// Stays at the end once there, so an iterator whose format was filtered away does not resume at a
// neighbour.
void cPixelFormatIterator::Next() {
    auto position = Position();
    if (position != mSet->end()) {
        ++position;
    }
    mCurrent = position == mSet->end() ? nullptr : *position;
}

// Steps from the end to the last format and stays put on the first. In an empty set begin equals
// end, so the result is null.
void cPixelFormatIterator::Prev() {
    auto position = Position();
    if (position != mSet->begin()) {
        --position;
    }
    mCurrent = position == mSet->end() ? nullptr : *position;
}

void cPixelFormatIterator::Begin() { mCurrent = mSet->empty() ? nullptr : *mSet->begin(); }

void cPixelFormatIterator::End() { mCurrent = nullptr; }

void cPixelFormatIterator::SetTypeIIDFilter(uint32_t typeIID) {
    mFilter = typeIID;
    if (typeIID != 0) {
        // Erased formats are gone from the shared set, so a later filter of 0 does not bring them
        // back. erase returns the following entry, which keeps the loop valid.
        for (auto entry = mSet->begin(); entry != mSet->end();) {
            entry = (*entry)->TypeIID() != typeIID ? mSet->erase(entry) : std::next(entry);
        }
    }
    Begin();
}

void cPixelFormatIterator::AddFormat(cIPixelFormat* format) {
    if (format == nullptr || (mFilter != 0 && format->TypeIID() != mFilter)) {
        return;
    }
    // An equivalent format already in the set makes insert do nothing, yet this iterator still
    // returns to the first format. Copies keep their position.
    mSet->insert(format);
    Begin();
}

uint32_t cPixelFormatIterator::TypeIIDFilter() const { return mFilter; }

// --- manager --------------------------------------------------------------------------------------------

cPixelFormatsManagerDX& cPixelFormatsManagerDX::Instance() {
    static cPixelFormatsManagerDX manager;
    return manager;
}

cPixelFormatsManagerDX::cPixelFormatsManagerDX() {
    cIPixelFormat* const* listed = ListedPixelFormats();
    mSorted.assign(listed, listed + kNumListedPixelFormats);
    for (cIPixelFormat* format : mSorted) {
        const uint32_t id = format->FormatID();
        // Identifiers below 128 index mDirect. The others hash to one of 64 slots and move on to
        // the next free one after a collision, wrapping from 63 to 0. At least one slot must stay
        // empty, or FromID would never stop on an unlisted identifier.
        if (id < kDirect) {
            mDirect[id] = format;
            continue;
        }
        uint32_t slot = Slot(id);
        while (mMap[slot] != nullptr) {
            slot = (slot + 1) & (kMapSize - 1);
        }
        mMap[slot] = format;
        mMapKeys[slot] = id;
    }
    // Has to come before the layout loop, because FindAs runs a binary search over mSorted.
    std::sort(mSorted.begin(), mSorted.end(), cLessPxf());
    for (cIPixelFormat* format : mSorted) {
        if (auto* argb = const_cast<cIPixelFormatARGB*>(PixelFormatAs<cIPixelFormatARGB>(format))) {
            if (format->TypeIID() != cIPixelFormatARGB::kIID) {
                continue;
            }
            cPixelFormatARGB key(0, argb->BitsPerPixel(), argb->NumAlphaBits(), argb->NumRedBits(),
                                 argb->NumGreenBits(), argb->NumBlueBits());
            // The same answer the search key gives: the first equal format in sorted order.
            auto* first = static_cast<cIPixelFormatARGB*>(FindAs<cIPixelFormatARGB>(key));
            // For example, 16 bits without alpha and with 5-6-5 colours packs to 0x0506050010.
            // Formats with the same layout take a slot each, but all of these hold the same first
            // format, so it does not matter which one a probe meets.
            const uint64_t packed = uint64_t(uint8_t(argb->BitsPerPixel())) |
                                    uint64_t(uint8_t(argb->NumAlphaBits())) << 8 |
                                    uint64_t(uint8_t(argb->NumRedBits())) << 16 |
                                    uint64_t(uint8_t(argb->NumGreenBits())) << 24 |
                                    uint64_t(uint8_t(argb->NumBlueBits())) << 32;
            uint32_t slot = LayoutSlot(packed);
            while (mLayouts[slot] != nullptr) {
                slot = (slot + 1) & (kLayoutSize - 1);
            }
            mLayouts[slot] = first;
            mLayoutKeys[slot] = packed;
        }
    }
}

cPixelFormatsManagerDX::~cPixelFormatsManagerDX() = default;

bool cPixelFormatsManagerDX::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != kIID)) {
        return false;
    }
    *out = static_cast<cIPixelFormatsManager*>(this);
    return true;
}

tPixelFormatSequence cPixelFormatsManagerDX::Formats(uint32_t typeIID) const {
    cKJAutoRefCount<cIPixelFormatIterator> first(new cPixelFormatIterator(ListedPixelFormats(),
                                                                           kNumListedPixelFormats, typeIID));
    // The end has to be a clone: Equal wants the same shared set, so a separately built iterator
    // would never match.
    cKJAutoRefCount<cIPixelFormatIterator> end(first->ClonePixelFormatIterator());
    end->End();
    return tPixelFormatSequence(first, end);
}

cIPixelFormat* cPixelFormatsManagerDX::FromID(uint32_t id) const {
    if (id < kDirect) {
        cIPixelFormat* format = mDirect[id];
        return format != nullptr ? format : PixelFormatUnknownObject();
    }
    for (uint32_t slot = Slot(id);; slot = (slot + 1) & (kMapSize - 1)) {
        cIPixelFormat* format = mMap[slot];
        if (format == nullptr) {
            return PixelFormatUnknownObject();
        }
        if (mMapKeys[slot] == id) {
            return format;
        }
    }
}

cIPixelFormat* cPixelFormatsManagerDX::PixelFormatUnknown() const { return PixelFormatUnknownObject(); }

cIPixelFormat* cPixelFormatsManagerDX::FindLayout(const cIPixelFormat& key) const {
    // mSorted was sorted by cLessPxf, but this search ignores the identifier. That works only
    // while cLessPxf compares identifiers last, so that equal layouts stand side by side.
    auto range = std::equal_range(mSorted.begin(), mSorted.end(), &key, cLessPxfIgnoreID());
    return range.first == range.second ? nullptr : *range.first;
}

template <class I> I* cPixelFormatsManagerDX::FindAs(const cIPixelFormat& key) const {
    return const_cast<I*>(PixelFormatAs<I>(FindLayout(key)));
}

cIPixelFormatARGB* cPixelFormatsManagerDX::PixelFormatARGB(int32_t bpp, int32_t alpha, int32_t red, int32_t green,
                                                           int32_t blue) const {
    // One test covers all five values: a negative number or one above 255 leaves a bit outside the
    // low byte. Packed, it would spill into the neighbouring fields, so it takes the search
    // instead.
    if (((bpp | alpha | red | green | blue) & ~0xFF) == 0) {
        const uint64_t packed = uint64_t(bpp) | uint64_t(alpha) << 8 | uint64_t(red) << 16 |
                                uint64_t(green) << 24 | uint64_t(blue) << 32;
        for (uint32_t slot = LayoutSlot(packed);; slot = (slot + 1) & (kLayoutSize - 1)) {
            if (mLayouts[slot] == nullptr || mLayoutKeys[slot] == packed) {
                return mLayouts[slot];
            }
        }
    }
    return SearchARGB(bpp, alpha, red, green, blue);
}

cIPixelFormatARGB* cPixelFormatsManagerDX::SearchARGB(int32_t bpp, int32_t alpha, int32_t red, int32_t green,
                                                      int32_t blue) const {
    return FindAs<cIPixelFormatARGB>(cPixelFormatARGB(0, bpp, alpha, red, green, blue));
}

cIPixelFormatAlphaLuminance* cPixelFormatsManagerDX::PixelFormatAlphaLuminance(int32_t bpp, int32_t alpha,
                                                                               int32_t luminance) const {
    // The key lives only for this call; the result points to a listed format, never to the key.
    return FindAs<cIPixelFormatAlphaLuminance>(cPixelFormatAlphaLuminance(0, bpp, alpha, luminance));
}

cIPixelFormatABGRFloat* cPixelFormatsManagerDX::PixelFormatABGRFloat(int32_t alpha, int32_t blue, int32_t green,
                                                                     int32_t red) const {
    return FindAs<cIPixelFormatABGRFloat>(cPixelFormatABGRFloat(0, alpha, blue, green, red));
}

cIPixelFormatYUV* cPixelFormatsManagerDX::PixelFormatYUV(const char* fourCC) const {
    if (fourCC == nullptr) {
        return nullptr;
    }
    // Exactly four characters are read, so no terminator is needed. The casts keep characters
    // above 127 from turning negative.
    return FindAs<cIPixelFormatYUV>(cPixelFormatYUV(0, uint8_t(fourCC[0]), uint8_t(fourCC[1]), uint8_t(fourCC[2]),
                                                    uint8_t(fourCC[3])));
}

cIPixelFormatDXT* cPixelFormatsManagerDX::PixelFormatDXT(uint32_t technique) const {
    return FindAs<cIPixelFormatDXT>(cPixelFormatDXT(0, technique));
}

cIPixelFormatDepthStencil* cPixelFormatsManagerDX::PixelFormatDepthStencil(int32_t bpp, int32_t depth,
                                                                           int32_t stencil, bool floatDepth) const {
    return FindAs<cIPixelFormatDepthStencil>(cPixelFormatDepthStencil(0, bpp, depth, stencil, floatDepth));
}

} // namespace nVXGraphic4

// The new iterator has an empty set, no filter and a count of 0; the caller takes the first
// reference.
cIVXUnknown* VXCOM_nVXGraphic4_CreatecPixelFormatIterator() {
    return static_cast<nVXGraphic4::cIPixelFormatIterator*>(new nVXGraphic4::cPixelFormatIterator());
}

uint32_t VXCOM_nVXGraphic4_cPixelFormatIteratorCLSID() { return nVXGraphic4::cPixelFormatIterator::kCLSID; }
