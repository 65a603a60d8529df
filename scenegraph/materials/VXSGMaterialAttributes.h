#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "event/VXEventHeader.h"
#include "framework/VXUnknown.h"

namespace nVXSceneGraph {

// One attribute of a material's attribute data block; every field null or zero when nothing was found.
struct tMaterialAttributeInfo {
    const char* name = nullptr;
    // Its place among the attributes of its type.
    uint32_t index = 0;
    uint32_t memberDataSize = 0;
    // Its byte offset in the attribute data block.
    uint32_t offset = 0;
};

// The typed, named values a material declares for its controllers, with their defaults. The data block
// is laid out by type id (ascending), then by name (without case), each attribute taking its type's member
// data size. Main thread only; the count is plain.
class cIMaterialAttributes : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0ACE5C2B;

    virtual void SetName(const char* name) = 0;
    // Adds an attribute of the body's type with the body as its default; one of the same name and type is
    // kept beside the earlier one.
    virtual void AddMaterialAttribute(const char* name, const nVXEvent::cIEventHeader& defaultValue) = 0;
    // Null while no name is set.
    virtual const char* Name() const = 0;
    virtual bool Empty() const = 0;
    virtual uint32_t NumMaterialAttributeDataTypes() const = 0;
    // The index-th type id in ascending order; `index` below NumMaterialAttributeDataTypes.
    virtual uint32_t MaterialAttributeDataType(uint32_t index) const = 0;
    // 0 for a type with no attributes.
    virtual uint32_t NumMaterialAttributes(uint32_t typeID) const = 0;
    virtual uint32_t MaterialAttributesDataSize() const = 0;
    virtual uint32_t MaterialAttributesDataSize(uint32_t typeID) const = 0;
    // The index-th attribute of the type (`index` below its count); empty for an unknown type.
    virtual tMaterialAttributeInfo MaterialAttributeInfo(uint32_t index, uint32_t typeID) const = 0;
    // The first attribute of the type whose name matches without case; empty when there is none.
    virtual tMaterialAttributeInfo MaterialAttributeInfo(const char* name, uint32_t typeID) const = 0;
    // Fills `value` with the default of the index-th attribute of its type; nothing when the type has no
    // attribute of that index.
    virtual void DefaultMaterialAttributeValue(nVXEvent::cIEventHeader& value, uint32_t index) const = 0;

protected:
    ~cIMaterialAttributes() = default;
};

class cMaterialAttributes final : public cIMaterialAttributes {
public:
    static constexpr uint32_t kCLSID = 0xAAD7C8CF;

    // One attribute: its name, its type's member data size and a live copy of its default body.
    class cAttributeDef {
    public:
        cAttributeDef(const char* name, const nVXEvent::cIEventHeader& defaultValue);
        cAttributeDef(const cAttributeDef& other);
        cAttributeDef& operator=(const cAttributeDef& other);
        ~cAttributeDef();

        const std::string& Name() const { return mName; }
        uint32_t MemberDataSize() const { return mMemberDataSize; }
        const nVXEvent::cIEventHeader& DefaultValue() const;

    private:
        void Store(const nVXEvent::cIEventHeader& value);
        void Destroy();

        std::string mName;
        uint32_t mMemberDataSize = 0;
        // Exactly DataSize bytes of the body, holding the copy its CopyTo made.
        std::unique_ptr<std::max_align_t[]> mDefault;
    };

    cMaterialAttributes() = default;
    cMaterialAttributes(const cMaterialAttributes&) = delete;
    cMaterialAttributes& operator=(const cMaterialAttributes&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mReferenceCount; }
    uint32_t Release() override;

    void SetName(const char* name) override { mName = name != nullptr ? name : ""; }
    void AddMaterialAttribute(const char* name, const nVXEvent::cIEventHeader& defaultValue) override;
    const char* Name() const override { return mName.empty() ? nullptr : mName.c_str(); }
    bool Empty() const override { return mDefinitions.empty(); }
    uint32_t NumMaterialAttributeDataTypes() const override { return static_cast<uint32_t>(mDefinitions.size()); }
    uint32_t MaterialAttributeDataType(uint32_t index) const override;
    uint32_t NumMaterialAttributes(uint32_t typeID) const override;
    uint32_t MaterialAttributesDataSize() const override;
    uint32_t MaterialAttributesDataSize(uint32_t typeID) const override;
    tMaterialAttributeInfo MaterialAttributeInfo(uint32_t index, uint32_t typeID) const override;
    tMaterialAttributeInfo MaterialAttributeInfo(const char* name, uint32_t typeID) const override;
    void DefaultMaterialAttributeValue(nVXEvent::cIEventHeader& value, uint32_t index) const override;

private:
    using tDefinitions = std::vector<cAttributeDef>;

    ~cMaterialAttributes() = default;

    static uint32_t TypeSize(const tDefinitions& definitions);
    // The offset of the type's part of the data block.
    uint32_t TypeBase(uint32_t typeID) const;

    uint32_t mReferenceCount = 0;
    std::string mName;
    std::map<uint32_t, tDefinitions> mDefinitions;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecMaterialAttributes();
uint32_t VXCOM_nVXSceneGraph_cMaterialAttributesCLSID();
