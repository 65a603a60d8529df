/*
 * Blends animation channels into a rotation, a translation or a set of floats, and writes the
 * result to a scene node. The three outlets share one path: AnimUpdate checks for base channels
 * and a target, ChannelData runs the blend inherited from cChannelUberOutlet, and a successful
 * result goes to the node. The attribute outlet also keeps a list of entry indices, which has to
 * be rebuilt when its owner changes or announces new attribute infos. Object creation goes through
 * fixed-size allocators and the factory functions at the end.
 */
#include "anim/resources/VXChannelUberOutletTyped.h"

#include <strings.h>

#include "event/VXEventHeader.h"
#include "event/VXEventSystemService.h"
#include "numerics/VXVector.h"
#include "resdb/VXPersistSerializable.h"
#include "text/KJString.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "system/KJFixedSizeAllocator.h"

namespace nVXSceneDBAnim {

namespace {

// Serves as both source and target id of the owner connection and as the filter in
// HandleNotification, so connecting, disconnecting and receiving have to keep using the same
// value.
constexpr uint32_t kAttributeInfosUpdatedID = nVXEvent::cIAbstractBehaviorType::kAttributeInfosUpdatedID;

const cKJFastFixedAllocator sAllocatorQ(sizeof(cChannelUberOutletQ));
const cKJFastFixedAllocator sAllocatorXYZ(sizeof(cChannelUberOutletXYZ));
const cKJFastFixedAllocator sAllocatorAttribute(sizeof(cChannelUberOutletAttribute));

// A request that fits one element comes from the fixed-size allocator; a larger one falls back to
// the general heap. The outlet classes are final, so a plain new asks for exactly the sizeof its
// allocator was built with.
void* AllocateFrom(const cKJFastFixedAllocator& allocator, std::size_t size) {
    return size <= allocator.ElementSize() ? allocator.New() : KJFastMalloc(static_cast<uint32_t>(size));
}

// Null counts as an empty string, because strcasecmp must not be given a null pointer. Two nulls,
// or a null and "", therefore compare equal.
bool SameText(const char* a, const char* b) {
    return strcasecmp(a == nullptr ? "" : a, b == nullptr ? "" : b) == 0;
}

} // namespace

// Rotation outlet.

cChannelUberOutletQ::cChannelUberOutletQ() = default;
cChannelUberOutletQ::~cChannelUberOutletQ() = default;

// Being noexcept, a null return makes the new expression yield null without running the
// constructor. The same holds for the other two outlets.
void* cChannelUberOutletQ::operator new(std::size_t size) noexcept {
    return AllocateFrom(sAllocatorQ, size);
}

void cChannelUberOutletQ::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

// The cast comes before the store because the interface is a virtual base whose address can differ
// from that of the object, and a void pointer can't be adjusted later. Success adds a reference
// that the caller must release.
bool cChannelUberOutletQ::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIChannelUberOutletQ::kIID) {
        *out = static_cast<cIChannelUberOutletQ*>(this);
        AddRef();
        return true;
    }
    return cChannelUberOutlet::QueryInterface(iid, out);
}

// Answers for the same ids as QueryInterface but takes no reference; an interface added to one has
// to be added to the other.
bool cChannelUberOutletQ::Supports(uint32_t iid) const {
    return iid == cIChannelUberOutletQ::kIID || cChannelUberOutlet::Supports(iid);
}

const char* cChannelUberOutletQ::ExtensionName() const {
    return "outlet_uber_Q";
}

cVXPersistTypeInfo cChannelUberOutletQ::TypeInfo() const {
    return cVXPersistTypeInfo{cKJAutoRefCount<cIVXString>(new cKJString("cChannelUberOutletQ")), kCLSID, 1};
}

// Hands the IK flag to the blend, so a change made through SetApplyDeltaDataToIK takes effect at
// the next call.
bool cChannelUberOutletQ::ChannelData(int32_t ticks, nVXNumerics::cQuaternionf* out) {
    return out != nullptr && BlendRotation(ticks, out, mApplyDeltaDataToIK);
}

void cChannelUberOutletQ::AnimUpdate(int32_t ticks) {
    // The order of the tests matters: the blend runs only when there is a base channel and a node
    // to write. If it fails, the node keeps the orientation it had.
    if (NumBaseChannels() != 0 && mTransformNode != nullptr && ChannelData(ticks, &mResult)) {
        mTransformNode->SetOrientation(mResult);
    }
}

// Translation outlet.

cChannelUberOutletXYZ::cChannelUberOutletXYZ() = default;
cChannelUberOutletXYZ::~cChannelUberOutletXYZ() = default;

void* cChannelUberOutletXYZ::operator new(std::size_t size) noexcept {
    return AllocateFrom(sAllocatorXYZ, size);
}

void cChannelUberOutletXYZ::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

bool cChannelUberOutletXYZ::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIChannelUberOutletXYZ::kIID) {
        *out = static_cast<cIChannelUberOutletXYZ*>(this);
        AddRef();
        return true;
    }
    return cChannelUberOutlet::QueryInterface(iid, out);
}

bool cChannelUberOutletXYZ::Supports(uint32_t iid) const {
    return iid == cIChannelUberOutletXYZ::kIID || cChannelUberOutlet::Supports(iid);
}

const char* cChannelUberOutletXYZ::ExtensionName() const {
    return "outlet_uber_XYZ";
}

cVXPersistTypeInfo cChannelUberOutletXYZ::TypeInfo() const {
    return cVXPersistTypeInfo{cKJAutoRefCount<cIVXString>(new cKJString("cChannelUberOutletXYZ")), kCLSID, 1};
}

// The blend writes its three floats straight into the vector's own storage.
bool cChannelUberOutletXYZ::ChannelData(int32_t ticks, nVXNumerics::cVector3f* out) {
    return out != nullptr && BlendValues(ticks, out->Elements(), 3, true);
}

void cChannelUberOutletXYZ::AnimUpdate(int32_t ticks) {
    if (NumBaseChannels() != 0 && mTransformNode != nullptr && ChannelData(ticks, &mResult)) {
        mTransformNode->SetTranslation(mResult);
    }
}

// Attribute outlet.

cChannelUberOutletAttribute::cChannelUberOutletAttribute() = default;

// The node pointer is only cleared, not released, since FindAttributeIndex has already given its
// reference back.
cChannelUberOutletAttribute::~cChannelUberOutletAttribute() {
    mAttributeIndices.clear();
    mAttributeNode = nullptr;
}

void* cChannelUberOutletAttribute::operator new(std::size_t size) noexcept {
    return AllocateFrom(sAllocatorAttribute, size);
}

void cChannelUberOutletAttribute::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

bool cChannelUberOutletAttribute::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIChannelUberOutletAttribute::kIID) {
        *out = static_cast<cIChannelUberOutletAttribute*>(this);
        AddRef();
        return true;
    }
    return cChannelUberOutlet::QueryInterface(iid, out);
}

bool cChannelUberOutletAttribute::Supports(uint32_t iid) const {
    return iid == cIChannelUberOutletAttribute::kIID || cChannelUberOutlet::Supports(iid);
}

const char* cChannelUberOutletAttribute::ExtensionName() const {
    return "outlet_uber_Attribute";
}

cVXPersistTypeInfo cChannelUberOutletAttribute::TypeInfo() const {
    return cVXPersistTypeInfo{cKJAutoRefCount<cIVXString>(new cKJString("cChannelUberOutletAttribute")), kCLSID, 1};
}

// Connecting, testing and disconnecting all pass this pointer, so they must go through the same
// conversion for the connection to be found again.
nVXEvent::cIAbstractBehaviorType* cChannelUberOutletAttribute::AsBehaviorType() {
    return static_cast<nVXSceneGraph::cIExtension*>(this);
}

// Null is stored as an empty string. An empty group is not a wildcard: it matches only entries
// whose group is empty too, while "*" matches all groups.
void cChannelUberOutletAttribute::SetNameAndGroup(const char* name, const char* group) {
    mName.FromChar(name == nullptr ? "" : name);
    mGroup.FromChar(group == nullptr ? "" : group);
}

// The caller's buffer must have room for mNumSourceComponents floats.
bool cChannelUberOutletAttribute::ChannelData(int32_t ticks, float* out) {
    return out != nullptr && BlendValues(ticks, out, mNumSourceComponents, false);
}

void cChannelUberOutletAttribute::SetExtensionOwner(nVXSceneGraph::cIObjectGraphNode* owner) {
    // The old connection has to go before the base call below, while ExtensionOwner still returns
    // the previous node.
    if (nVXSceneGraph::cIObjectGraphNode* old = ExtensionOwner()) {
        const nVXEvent::cIConnectionManager* manager = nVXEvent::LookUpConnectionManager();
        // Disconnects only a link that the connection manager confirms; without a manager this
        // step is skipped.
        if (manager != nullptr &&
            manager->AreConnected(old, kAttributeInfosUpdatedID, AsBehaviorType(), kAttributeInfosUpdatedID)) {
            old->DisconnectTarget(kAttributeInfosUpdatedID, AsBehaviorType(), kAttributeInfosUpdatedID);
        }
    }
    cChannelUberOutlet::SetExtensionOwner(owner);
    if (owner != nullptr) {
        owner->ConnectTarget(kAttributeInfosUpdatedID, AsBehaviorType(), kAttributeInfosUpdatedID);
    }
    // Has to come last, because it reads the owner the base class has just stored. With a null
    // owner it simply leaves the list empty.
    FindAttributeIndex();
}

void cChannelUberOutletAttribute::HandleNotification(uint32_t attribute, uint32_t index,
                                                     const nVXEvent::cIEventHeader& body,
                                                     nVXEvent::cIAbstractBehaviorType* sender) {
    // The base class sees every notification first; only the attribute-infos one costs a rebuild
    // here.
    cChannelUberOutlet::HandleNotification(attribute, index, body, sender);
    if (attribute == kAttributeInfosUpdatedID) {
        FindAttributeIndex();
    }
}

void cChannelUberOutletAttribute::FindAttributeIndex() {
    // Clearing first means each early return below leaves an empty list and a null node, which
    // AnimUpdate takes as nothing to write.
    mAttributeIndices.clear();
    mAttributeNode = nullptr;
    nVXSceneGraph::cIObjectGraphNode* owner = ExtensionOwner();
    if (owner == nullptr) {
        return;
    }
    void* found = nullptr;
    if (!owner->QueryInterface(nVXSceneGraph::cICompositionTreeNode::kIID, &found) || found == nullptr) {
        return;
    }
    // Borrowed: the node owns the outlet.
    mAttributeNode = static_cast<nVXSceneGraph::cICompositionTreeNode*>(found);
    // Gives back the reference QueryInterface added. Keeping it would make node and outlet hold
    // each other alive.
    mAttributeNode->Release();
    const bool anyGroup = SameText(mGroup.ToChar(), "*");
    uint32_t index = 0;
    // The index advances for every entry, matching or not, so it stays the entry's position in the
    // array. With entries (group, name) of (A, x), (B, y), (B, x), the name "X" gives 0 and 2 for
    // group "*", but only 2 for group "b".
    for (auto names = mAttributeNode->ArrayAttributeNames(mAttributeGUID); !names.AtEnd(); names.Next(), ++index) {
        const nVXSceneGraph::cArrayAttributeEntryName entry = names.Current();
        if (SameText(mName.ToChar(), entry.second) && (anyGroup || SameText(mGroup.ToChar(), entry.first))) {
            mAttributeIndices.push_back(index);
        }
    }
}

void cChannelUberOutletAttribute::AnimUpdate(int32_t ticks) {
    const uint32_t n = mNumSourceComponents;
    // Leaves before any blending when there is no matching entry, no component, no base channel or
    // no node.
    if (mAttributeIndices.empty() || n == 0 || NumBaseChannels() == 0 || mAttributeNode == nullptr) {
        return;
    }
    // A failed blend leaves the node's entries as they were.
    if (!ChannelData(ticks, mValues)) {
        return;
    }
    // One event body is built per update and sent to every matching entry, so all of them receive
    // the same value.
    auto write = [this](const nVXEvent::cIEventHeader& body) {
        for (const uint32_t index : mAttributeIndices) {
            mAttributeNode->WriteAttribute(mAttributeGUID, index, body);
        }
    };
    // The component count picks the body type. With n = 2 and values 0.5 and 1.0, each matching
    // entry gets one cVector2fEvent holding (0.5, 1.0).
    switch (n) {
    case 1:
        write(nVXEvent::cScalarEventFloat(mValues[0]));
        break;
    case 2:
        write(nVXEvent::cVector2fEvent(nVXNumerics::cVector2f(mValues[0], mValues[1])));
        break;
    case 3:
        write(nVXEvent::cVector3fEvent(nVXNumerics::cVector3f(mValues[0], mValues[1], mValues[2])));
        break;
    case 4:
        write(nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(mValues[0], mValues[1], mValues[2], mValues[3])));
        break;
    default:
        break;
    }
}

} // namespace nVXSceneDBAnim

// The cast selects the interface through which the object becomes a cIVXUnknown. No reference is
// added here, so the caller has to take the first one; a failed allocation comes back as null.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletQ() {
    return static_cast<nVXSceneDBAnim::cIChannelUberOutletQ*>(new nVXSceneDBAnim::cChannelUberOutletQ());
}

// Returns the same constant that TypeInfo reports, so the id of a stored object and the id of its
// factory agree.
uint32_t VXCOM_nVXSceneDBAnim_cChannelUberOutletQCLSID() {
    return nVXSceneDBAnim::cChannelUberOutletQ::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletXYZ() {
    return static_cast<nVXSceneDBAnim::cIChannelUberOutletXYZ*>(new nVXSceneDBAnim::cChannelUberOutletXYZ());
}

uint32_t VXCOM_nVXSceneDBAnim_cChannelUberOutletXYZCLSID() {
    return nVXSceneDBAnim::cChannelUberOutletXYZ::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberOutletAttribute() {
    return static_cast<nVXSceneDBAnim::cIChannelUberOutletAttribute*>(
        new nVXSceneDBAnim::cChannelUberOutletAttribute());
}

uint32_t VXCOM_nVXSceneDBAnim_cChannelUberOutletAttributeCLSID() {
    return nVXSceneDBAnim::cChannelUberOutletAttribute::kCLSID;
}
