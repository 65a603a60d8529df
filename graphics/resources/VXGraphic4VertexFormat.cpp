/*
 * Builds, compares and queries vertex layouts, and shares one object between equal layouts. The
 * manager gathers elements in a single scratch format; ending a format sorts them, then either
 * finds an equal stored format or clones the scratch into a slot, whose index becomes the format
 * ID. Queries on a finished format walk its elements in stored order to get sizes and byte
 * offsets. The sort has to come before both the comparison and the offset queries, because both
 * depend on element positions. Since the scratch is shared, one format must be ended before the
 * next is begun.
 */
#include "graphics/resources/VXGraphic4VertexFormat.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "graphics/device/KJGraphic4VertexHelpers.h"
#include "text/KJString.h"

namespace nVXGraphic4 {

uint32_t cVertexElement::DataTypeSize(tDataType type) {
    switch (type) {
    case kFloat1: return 4;
    case kFloat2: return 8;
    case kFloat3: return 12;
    case kFloat4: return 16;
    case kUByte4:
    case kColorARGB: return 4;
    default: return 0;
    }
}

// Known combinations of id, usage index and type get small fixed keys; the rest fall back to a
// base per id plus the usage index. The type matters: a kFloat3 position 0 gets key 0, but a
// kFloat4 one gets 100 and so sorts after texture coordinate 1 with kFloat2, whose key is 8.
int32_t VertexElementKey(const cVertexElement& e) {
    using namespace nVertexElementID;
    const uint32_t type = e.dataType;
    if (e.id == kPosition && e.usageIndex == 0 && type == cVertexElement::kFloat3) return 0;
    if (e.id == kWeights && e.usageIndex == 0 && type <= cVertexElement::kFloat3 - 1) return 1;
    if (e.id == kBlendIndices && e.usageIndex == 0 && type == cVertexElement::kUByte4) return 2;
    if (e.id == kNormal && e.usageIndex == 0 && type == cVertexElement::kFloat3) return 3;
    if (e.id == kColor && e.usageIndex == 0 && type == cVertexElement::kColorARGB) return 5;
    if (e.id == kColor && e.usageIndex == 1 && type == cVertexElement::kColorARGB) return 6;
    if (e.id == kTexCoord && e.usageIndex < 8 && type <= cVertexElement::kFloat4) return 7 + e.usageIndex;
    // The bases are 100 apart, so the id groups stay separate as long as usage indices are below
    // 100.
    static constexpr uint32_t kBases[][2] = {
        {kPosition, 100}, {kWeights, 200}, {kBlendIndices, 300}, {kNormal, 400}, {kColor, 500},
        {kTexCoord, 600}, {kTangent, 700}, {kBinormal, 800}, {kTargetIndex, 900}, {kPositionDelta, 1000},
        {kNormalDelta, 1100}, {kColorDelta, 1200}, {kUVDelta, 1300},
    };
    for (const auto& base : kBases) {
        if (base[0] == e.id) {
            return static_cast<int32_t>(base[1]) + e.usageIndex;
        }
    }
    return -1;
}

// The copy starts unreferenced: mRefCount keeps its default of 0 and isn't taken from the other
// format.
cVertexFormat::cVertexFormat(const cVertexFormat& other)
    : cIVertexFormat(), mFormatID(other.mFormatID), mComponents(other.mComponents) {}

bool cVertexFormat::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != kIID)) {
        return false;
    }
    *out = static_cast<cIVertexFormat*>(this);
    AddRef();
    return true;
}

uint32_t cVertexFormat::AddRef() { return ++mRefCount; }

uint32_t cVertexFormat::Release() {
    // A count of 0 is treated like 1, so releasing an object nobody has referenced yet also
    // deletes it.
    if (mRefCount <= 1) {
        mRefCount = 0;
        delete this;
        return 0;
    }
    return --mRefCount;
}

int32_t cVertexFormat::NumElements() const {
    size_t count = 0;
    for (const auto& component : mComponents) {
        count += component.size();
    }
    return static_cast<int32_t>(count);
}

int32_t cVertexFormat::NumElements(int32_t component) const {
    return static_cast<int32_t>(mComponents[component].size());
}

cVertexElement cVertexFormat::Element(int32_t component, int32_t index) const { return mComponents[component][index]; }

cVertexElement cVertexFormat::NotFound() const {
    cVertexElement element;
    // One past the last component marks a miss. ElementDataOffset recognises it and returns 0, but
    // it must not be used to index Element or ElementDataSize.
    element.component = static_cast<uint8_t>(mComponents.size());
    return element;
}

cVertexElement cVertexFormat::ElementByType(uint32_t id, uint8_t usageIndex) const {
    for (const auto& component : mComponents) {
        for (const cVertexElement& element : component) {
            if (element.id == id && element.usageIndex == usageIndex) {
                return element;
            }
        }
    }
    return NotFound();
}

cVertexElement cVertexFormat::ElementByType(int32_t component, uint32_t id, uint8_t usageIndex) const {
    for (const cVertexElement& element : mComponents[component]) {
        if (element.id == id && element.usageIndex == usageIndex) {
            return element;
        }
    }
    return NotFound();
}

int32_t cVertexFormat::ElementRangeByType(uint32_t id) const {
    int32_t highest = -1;
    for (const auto& component : mComponents) {
        for (const cVertexElement& element : component) {
            if (element.id == id) {
                highest = std::max<int32_t>(highest, element.usageIndex);
            }
        }
    }
    return highest;
}

uint32_t cVertexFormat::ComponentDataSize(int32_t component) const {
    uint32_t size = 0;
    for (const cVertexElement& element : mComponents[component]) {
        size += cVertexElement::DataTypeSize(element.dataType);
    }
    return size;
}

uint32_t cVertexFormat::ElementDataSize(int32_t component, int32_t index) const {
    return cVertexElement::DataTypeSize(mComponents[component][index].dataType);
}

// Elements are packed without padding, so the offset is the sum of the sizes before it. With
// kFloat3, kColorARGB and kFloat2 in a component, index 2 lies at 12 + 4 = 16.
uint32_t cVertexFormat::ElementDataOffset(int32_t component, int32_t index) const {
    if (component < 0 || component >= NumComponents()) {
        return 0; // the not-found element
    }
    uint32_t offset = 0;
    for (int32_t i = 0; i < index; ++i) {
        offset += cVertexElement::DataTypeSize(mComponents[component][i].dataType);
    }
    return offset;
}

// A missing element gives 0, which is also the offset of a component's first element; use
// ElementByType to tell the two apart.
uint32_t cVertexFormat::ElementDataOffsetByType(uint32_t id, uint8_t usageIndex) const {
    cVertexElement element = ElementByType(id, usageIndex);
    return ElementDataOffset(element.component, element.position);
}

uint32_t cVertexFormat::ElementDataOffsetByType(int32_t component, uint32_t id, uint8_t usageIndex) const {
    cVertexElement element = ElementByType(component, id, usageIndex);
    return ElementDataOffset(element.component, element.position);
}

void cVertexFormat::DisplayName(cIVXString* out) const {
    static constexpr const char* kSuffixes[] = {":1f", ":2f", ":3f", ":4f", ":ub4", ":argb", ""};
    char text[64];
    std::snprintf(text, sizeof text, "id:%d", static_cast<int>(mFormatID));
    std::string name = text;
    for (size_t i = 0; i < mComponents.size(); ++i) {
        std::snprintf(text, sizeof text, "{%d", static_cast<int>(i));
        name += text;
        for (const cVertexElement& element : mComponents[i]) {
            std::snprintf(text, sizeof text, " %s%d", nKJGraphic4::VertexElementIDAsDisplayString(element.id),
                          element.usageIndex);
            name += text;
            // Types beyond the table are clamped to its last entry, the empty suffix of kNoType.
            name += kSuffixes[std::min<uint32_t>(element.dataType, 6)];
        }
        name += '}';
    }
    out->FromChar(name.c_str());
}

void cVertexFormat::AddElement(int32_t component, cVertexElement::tDataType type, uint32_t id, uint8_t usageIndex) {
    if (component < 0) {
        return;
    }
    if (static_cast<size_t>(component) >= mComponents.size()) {
        // Skipped components come into being empty: adding to component 2 first also creates 0 and
        // 1, and they count in NumComponents and Equal.
        mComponents.resize(static_cast<size_t>(component) + 1);
    }
    auto& elements = mComponents[component];
    cVertexElement element;
    element.id = id;
    element.usageIndex = usageIndex;
    element.dataType = type;
    element.component = static_cast<uint8_t>(component);
    // Provisional, in order of adding; FinalizeElements renumbers it after sorting.
    element.position = static_cast<uint8_t>(elements.size());
    elements.push_back(element);
}

void cVertexFormat::FinalizeElements() {
    for (auto& elements : mComponents) {
        // Elements with equal keys, such as several unknown ids at -1, keep the order they were
        // added in, so for those the order of the AddElement calls still decides whether two
        // formats are equal.
        std::stable_sort(elements.begin(), elements.end(), [](const cVertexElement& a, const cVertexElement& b) {
            return VertexElementKey(a) < VertexElementKey(b);
        });
        // The position must equal the index in the vector, because ElementDataOffsetByType passes
        // it on as an index.
        for (size_t i = 0; i < elements.size(); ++i) {
            elements[i].position = static_cast<uint8_t>(i);
        }
    }
}

// The format ID is left out, so the scratch can match a stored format. Both sides must be
// finalised, as elements are compared pairwise by index.
bool cVertexFormat::Equal(const cVertexFormat* other) const {
    if (other->mComponents.size() != mComponents.size()) {
        return false;
    }
    for (size_t c = 0; c < mComponents.size(); ++c) {
        const auto& mine = mComponents[c];
        const auto& theirs = other->mComponents[c];
        if (mine.size() != theirs.size()) {
            return false;
        }
        for (size_t i = 0; i < mine.size(); ++i) {
            if (mine[i].id != theirs[i].id || mine[i].usageIndex != theirs[i].usageIndex ||
                mine[i].dataType != theirs[i].dataType) {
                return false;
            }
        }
    }
    return true;
}

// --- manager --------------------------------------------------------------------------------------------

cVertexFormatsManager& cVertexFormatsManager::Instance() {
    static cVertexFormatsManager manager;
    return manager;
}

// Slot 0 is created empty and never filled, so ID 0, the default of mFormatID, never names a
// stored format.
cVertexFormatsManager::cVertexFormatsManager() : mFormats(1), mScratch(new cVertexFormat()) {}

cVertexFormatsManager::~cVertexFormatsManager() = default;

bool cVertexFormatsManager::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != kIID)) {
        return false;
    }
    *out = static_cast<cIVertexFormatsManager*>(this);
    return true;
}

void cVertexFormatsManager::BeginVertexFormat() {
    for (auto& entry : mFormats) {
        if (entry != nullptr) {
            // Release returns the count that is left, so this pair reads the count without
            // changing it. A result of 1 means that only this slot holds the format.
            entry->AddRef();
            if (entry->Release() == 1) {
                entry = nullptr;
            }
        }
    }
    mInBegin = true;
}

void cVertexFormatsManager::AddElement(int32_t component, cVertexElement::tDataType type, uint32_t id,
                                       uint8_t usageIndex) {
    mScratch->AddElement(component, type, id, usageIndex);
}

void cVertexFormatsManager::EndVertexFormat(cIVertexFormat** out) {
    mInBegin = false;
    mScratch->FinalizeElements();
    size_t candidate = mFormats.size();
    // The search runs to the end even after an empty slot turns up, since an equal format may sit
    // further on. With slots {empty, A, empty, B}, a new format takes slot 2, the lowest free one;
    // with no gap it would be appended as 4.
    for (size_t i = 1; i < mFormats.size(); ++i) {
        if (mFormats[i] == nullptr) {
            candidate = std::min(candidate, i);
        } else if (mFormats[i]->Equal(mScratch)) {
            mScratch->Reset();
            *out = mFormats[i];
            (*out)->AddRef();
            return;
        }
    }
    if (candidate == mFormats.size()) {
        mFormats.emplace_back();
    }
    cVertexFormat* format = mScratch->Clone();
    mFormats[candidate] = format;
    // A freed slot's ID is handed out again, so an ID identifies a format only while someone
    // besides the manager holds a reference to it.
    format->SetFormatID(static_cast<uint32_t>(candidate));
    // Clears the elements for the next format; BeginVertexFormat doesn't do it.
    mScratch->Reset();
    *out = format;
    // This reference belongs to the caller, on top of the slot's own, and keeps the next
    // BeginVertexFormat from dropping the format.
    format->AddRef();
}

} // namespace nVXGraphic4
