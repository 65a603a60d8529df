#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "anim/resources/VXChannelUberOutlet.h"
#include "text/KJString.h"

namespace nVXSceneGraph {
class cICompositionTreeNode;
}

// The three outlets that write a node: a bone's orientation, a bone's translation, and entries of an array
// attribute of a node from one to four floats. Each writes when its choreography queue calls AnimUpdate,
// and nothing when the blend fails, when it has no base channel or when its target is missing.
namespace nVXSceneDBAnim {

class cIChannelUberOutletQ : public virtual cIChannelUberOutlet {
public:
    static constexpr uint32_t kIID = 0xEBB6BF80;

    // Deltas also act on the IK solution.
    virtual void SetApplyDeltaDataToIK(bool apply) = 0;
    // The blended rotation; false when there is none.
    virtual bool ChannelData(int32_t ticks, nVXNumerics::cQuaternionf* out) = 0;

protected:
    ~cIChannelUberOutletQ() = default;
};

class cIChannelUberOutletXYZ : public virtual cIChannelUberOutlet {
public:
    static constexpr uint32_t kIID = 0x4BB92FEF;

    virtual bool ChannelData(int32_t ticks, nVXNumerics::cVector3f* out) = 0;

protected:
    ~cIChannelUberOutletXYZ() = default;
};

// The setters do not refresh the matching entries: set them before the outlet is attached to its node.
class cIChannelUberOutletAttribute : public virtual cIChannelUberOutlet {
public:
    static constexpr uint32_t kIID = 0x6CE2F848;

    // Both copied; the group "*" matches every group. Both compare without regard to case.
    virtual void SetNameAndGroup(const char* name, const char* group) = 0;
    virtual void SetAttributeGUID(uint32_t attribute) = 0;
    virtual void SetNumSourceComponents(uint32_t n) = 0;
    // The first NumSourceComponents blended values.
    virtual bool ChannelData(int32_t ticks, float* out) = 0;
    virtual const char* Name() const = 0;
    virtual const char* Group() const = 0;
    virtual uint32_t AttributeGUID() const = 0;
    virtual uint32_t NumSourceComponents() const = 0;

protected:
    ~cIChannelUberOutletAttribute() = default;
};

// "outlet_uber_Q": writes SetOrientation of its transform node.
class cChannelUberOutletQ final : public cChannelUberOutlet, public virtual cIChannelUberOutletQ {
public:
    static constexpr uint32_t kCLSID = 0x2BB6BFB3;

    cChannelUberOutletQ();
    ~cChannelUberOutletQ() override;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cChannelUberOutlet::AddRef(); }
    uint32_t Release() override { return cChannelUberOutlet::Release(); }
    bool Supports(uint32_t iid) const override;
    const char* ExtensionName() const override;
    cVXPersistTypeInfo TypeInfo() const override;
    // Outlets are built at run time: none.
    nVXSceneGraph::cIExtension* Clone() const override { return nullptr; }
    void AnimUpdate(int32_t ticks) override;
    void SetApplyDeltaDataToIK(bool apply) override { mApplyDeltaDataToIK = apply; }
    bool ChannelData(int32_t ticks, nVXNumerics::cQuaternionf* out) override;

    bool ApplyDeltaDataToIK() const { return mApplyDeltaDataToIK; }
    const nVXNumerics::cQuaternionf& Result() const { return mResult; }

private:
    bool mApplyDeltaDataToIK = false;
    nVXNumerics::cQuaternionf mResult{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};
};

// "outlet_uber_XYZ": writes SetTranslation of its transform node.
class cChannelUberOutletXYZ final : public cChannelUberOutlet, public virtual cIChannelUberOutletXYZ {
public:
    static constexpr uint32_t kCLSID = 0x4BB92FF3;

    cChannelUberOutletXYZ();
    ~cChannelUberOutletXYZ() override;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cChannelUberOutlet::AddRef(); }
    uint32_t Release() override { return cChannelUberOutlet::Release(); }
    bool Supports(uint32_t iid) const override;
    const char* ExtensionName() const override;
    cVXPersistTypeInfo TypeInfo() const override;
    nVXSceneGraph::cIExtension* Clone() const override { return nullptr; }
    void AnimUpdate(int32_t ticks) override;
    bool ChannelData(int32_t ticks, nVXNumerics::cVector3f* out) override;

    const nVXNumerics::cVector3f& Result() const { return mResult; }

private:
    nVXNumerics::cVector3f mResult{0.0f, 0.0f, 0.0f};
};

// "outlet_uber_Attribute": writes the entries of the owner's array attribute whose group and name match,
// in ascending index order, with a scalar body (one component) or a 2-, 3- or 4-float vector body. While
// attached it follows its owner's "AttributeInfosUpdated" notification and rebuilds the entry list on each.
class cChannelUberOutletAttribute final : public cChannelUberOutlet, public virtual cIChannelUberOutletAttribute {
public:
    static constexpr uint32_t kCLSID = 0x6CE2F84C;

    cChannelUberOutletAttribute();
    ~cChannelUberOutletAttribute() override;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cChannelUberOutlet::AddRef(); }
    uint32_t Release() override { return cChannelUberOutlet::Release(); }
    bool Supports(uint32_t iid) const override;
    const char* ExtensionName() const override;
    cVXPersistTypeInfo TypeInfo() const override;
    // Moves the notification connection from the old owner to the new one, then finds the entries.
    void SetExtensionOwner(nVXSceneGraph::cIObjectGraphNode* owner) override;
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;
    nVXSceneGraph::cIExtension* Clone() const override { return nullptr; }
    void AnimUpdate(int32_t ticks) override;
    void SetNameAndGroup(const char* name, const char* group) override;
    void SetAttributeGUID(uint32_t attribute) override { mAttributeGUID = attribute; }
    void SetNumSourceComponents(uint32_t n) override { mNumSourceComponents = n; }
    bool ChannelData(int32_t ticks, float* out) override;
    const char* Name() const override { return mName.ToChar(); }
    const char* Group() const override { return mGroup.ToChar(); }
    uint32_t AttributeGUID() const override { return mAttributeGUID; }
    uint32_t NumSourceComponents() const override { return mNumSourceComponents; }

    // Rebuilds the owner's composition-tree interface and the matching entry indices.
    void FindAttributeIndex();
    const std::vector<uint32_t>& AttributeIndices() const { return mAttributeIndices; }
    const float* Values() const { return mValues; }

private:
    nVXEvent::cIAbstractBehaviorType* AsBehaviorType();

    uint32_t mAttributeGUID = 0;
    cKJString mName;
    cKJString mGroup;
    uint32_t mNumSourceComponents = 0;
    float mValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Borrowed: the owner.
    nVXSceneGraph::cICompositionTreeNode* mAttributeNode = nullptr;
    std::vector<uint32_t> mAttributeIndices;
};

} // namespace nVXSceneDBAnim

// Factories: each returns a new, detached outlet with count 0.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletQ();
uint32_t VXCOM_nVXSceneDBAnim_cChannelUberOutletQCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletXYZ();
uint32_t VXCOM_nVXSceneDBAnim_cChannelUberOutletXYZCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletAttribute();
uint32_t VXCOM_nVXSceneDBAnim_cChannelUberOutletAttributeCLSID();
