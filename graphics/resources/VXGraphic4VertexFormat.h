/*
 * Declares the vertex element record, the format that holds elements grouped by component, and the
 * manager that hands out shared formats by reference. A caller calls BeginVertexFormat, AddElement
 * for each element, then EndVertexFormat, and releases the format it receives when done. Elements
 * are returned by value, so a result stays valid after the format is gone. Format IDs are slots in
 * the manager's table and can be reused once a format has been dropped.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"

class cIVXString;

namespace nVXGraphic4 {

// One element of a vertex: what it carries (an element id), which instance of it, its storage, and where
// it sits (component, and position within the component after finalising).
struct cVertexElement {
    // The numbering carries meaning: VertexElementKey compares types with <=, which needs the
    // float types first and in order of width, and DisplayName uses the value as an index into its
    // suffix table.
    enum tDataType : uint32_t {
        kFloat1 = 0,
        kFloat2 = 1,
        kFloat3 = 2,
        kFloat4 = 3,
        kUByte4 = 4,
        kColorARGB = 5,
        kNoType = 6,
    };

    uint32_t id = 0;
    uint8_t usageIndex = 0;
    tDataType dataType = kNoType;
    // For an element that wasn't found this is the number of components and the type stays
    // kNoType, so either can be tested after a lookup.
    uint8_t component = 0;
    uint8_t position = 0;

    // Bytes of one value of the type (0 for kNoType).
    static uint32_t DataTypeSize(tDataType type);
};

// The element ids.
namespace nVertexElementID {
// The ids are matched by exact value. An id that isn't listed can still be added and looked up,
// but it gets the sorting key -1.
inline constexpr uint32_t kPosition = 0x5B830781;
inline constexpr uint32_t kWeights = 0x3BD70105;
inline constexpr uint32_t kBlendIndices = 0xFBD70111;
inline constexpr uint32_t kNormal = 0x3B83078B;
inline constexpr uint32_t kColor = 0xDB830795;
inline constexpr uint32_t kTexCoord = 0xBB8307AB;
inline constexpr uint32_t kTangent = 0x89D92BA0;
inline constexpr uint32_t kBinormal = 0x69D92B93;
inline constexpr uint32_t kTargetIndex = 0xDCF2CFDC;
inline constexpr uint32_t kPositionDelta = 0x5CF2CFE1;
inline constexpr uint32_t kNormalDelta = 0xCB6F3A6A;
inline constexpr uint32_t kColorDelta = 0xEB720693;
inline constexpr uint32_t kUVDelta = 0xCB7206A1;
} // namespace nVertexElementID

class cIVertexFormat : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1BB36B8B;

    virtual uint32_t FormatID() const = 0;
    virtual int32_t NumComponents() const = 0;
    virtual int32_t NumElements() const = 0;
    virtual int32_t NumElements(int32_t component) const = 0;
    // Component and index must be in range, here and in the other calls that take them; only
    // ElementDataOffset checks the component.
    virtual cVertexElement Element(int32_t component, int32_t index) const = 0;
    virtual cVertexElement ElementByType(uint32_t id, uint8_t usageIndex) const = 0;
    virtual cVertexElement ElementByType(int32_t component, uint32_t id, uint8_t usageIndex) const = 0;
    // The highest usage index of the id over all components, or -1.
    virtual int32_t ElementRangeByType(uint32_t id) const = 0;
    virtual uint32_t ComponentDataSize(int32_t component) const = 0;
    virtual uint32_t ElementDataSize(int32_t component, int32_t index) const = 0;
    virtual uint32_t ElementDataOffset(int32_t component, int32_t index) const = 0;
    virtual uint32_t ElementDataOffsetByType(uint32_t id, uint8_t usageIndex) const = 0;
    virtual uint32_t ElementDataOffsetByType(int32_t component, uint32_t id, uint8_t usageIndex) const = 0;
    virtual void DisplayName(cIVXString* out) const = 0;

protected:
    // Protected and not virtual, so a format can't be deleted through the interface; holders give
    // it up with Release.
    ~cIVertexFormat() = default;
};

class cVertexFormat final : public cIVertexFormat {
public:
    cVertexFormat() = default;
    cVertexFormat(const cVertexFormat& other);
    cVertexFormat& operator=(const cVertexFormat&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    uint32_t FormatID() const override { return mFormatID; }
    int32_t NumComponents() const override { return static_cast<int32_t>(mComponents.size()); }
    int32_t NumElements() const override;
    int32_t NumElements(int32_t component) const override;
    cVertexElement Element(int32_t component, int32_t index) const override;
    cVertexElement ElementByType(uint32_t id, uint8_t usageIndex) const override;
    cVertexElement ElementByType(int32_t component, uint32_t id, uint8_t usageIndex) const override;
    int32_t ElementRangeByType(uint32_t id) const override;
    uint32_t ComponentDataSize(int32_t component) const override;
    uint32_t ElementDataSize(int32_t component, int32_t index) const override;
    uint32_t ElementDataOffset(int32_t component, int32_t index) const override;
    uint32_t ElementDataOffsetByType(uint32_t id, uint8_t usageIndex) const override;
    uint32_t ElementDataOffsetByType(int32_t component, uint32_t id, uint8_t usageIndex) const override;
    void DisplayName(cIVXString* out) const override;
    virtual ~cVertexFormat() = default;

    cVertexFormat* Clone() const { return new cVertexFormat(*this); }
    // Clears only the elements; the reference count and the format ID stay as they are.
    void Reset() { mComponents.clear(); }
    // A negative component is ignored. After the last AddElement, FinalizeElements must run before
    // positions can be relied on.
    void AddElement(int32_t component, cVertexElement::tDataType type, uint32_t id, uint8_t usageIndex);
    // Sorts each component's elements into the device's order and numbers their positions.
    void FinalizeElements();
    void SetFormatID(uint32_t id) { mFormatID = id; }
    bool Equal(const cVertexFormat* other) const;

private:
    cVertexElement NotFound() const;

    // Starts at 0, so a new format belongs to nobody until the first AddRef.
    uint32_t mRefCount = 0;
    uint32_t mFormatID = 0;
    // The outer index is the component, the inner one the element's position within it.
    std::vector<std::vector<cVertexElement>> mComponents;
};

// The ordering key of an element (-1 for an unknown id, sorting first).
int32_t VertexElementKey(const cVertexElement& element);

class cIVertexFormatsManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x9BB38AFB;

    // Drops the formats that only the manager still holds, then starts a new format.
    virtual void BeginVertexFormat() = 0;
    virtual void AddElement(int32_t component, cVertexElement::tDataType type, uint32_t id, uint8_t usageIndex) = 0;
    // The shared format for the elements added, with one reference for the caller.
    virtual void EndVertexFormat(cIVertexFormat** out) = 0;
    virtual bool InBeginVertexFormat() const = 0;
    virtual uint32_t FormatIDRange() const = 0;
    // Adds no reference. The result is null for ID 0 and for a freed slot, and the ID must be
    // below FormatIDRange().
    virtual cIVertexFormat* FormatFromID(uint32_t id) const = 0;

protected:
    ~cIVertexFormatsManager() = default;
};

class cVertexFormatsManager final : public cIVertexFormatsManager {
public:
    static cVertexFormatsManager& Instance();

    bool QueryInterface(uint32_t iid, void** out) override;
    // The manager is a function-local static that lives until the program exits, so references to
    // it aren't counted and QueryInterface adds none.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    void BeginVertexFormat() override;
    void AddElement(int32_t component, cVertexElement::tDataType type, uint32_t id, uint8_t usageIndex) override;
    void EndVertexFormat(cIVertexFormat** out) override;
    bool InBeginVertexFormat() const override { return mInBegin; }
    // One past the highest slot, counting slot 0 and freed slots, so it bounds a loop over IDs but
    // isn't the number of formats. The table never shrinks.
    uint32_t FormatIDRange() const override { return static_cast<uint32_t>(mFormats.size()); }
    cIVertexFormat* FormatFromID(uint32_t id) const override { return mFormats[id]; }
    virtual ~cVertexFormatsManager();

private:
    cVertexFormatsManager();

    // Indexed by format ID. The reference each slot holds is the 1 that BeginVertexFormat looks
    // for.
    std::vector<cKJAutoRefCount<cVertexFormat>> mFormats;
    // Reused for every format: elements collect here, and a clone is stored only when no equal
    // format exists.
    cKJAutoRefCount<cVertexFormat> mScratch;
    bool mInBegin = false;
};

} // namespace nVXGraphic4
