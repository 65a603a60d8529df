/*
 * Turns geometry data into drawable parts and tells the node's users about it. A container of raw
 * data is held, loaded by key or filled by the builders, and BuildGeometry makes parts and device
 * data from it, then notifies managers and connections. Flag changes, the build event, a device
 * reset and reading from a stream all end in BuildGeometry. The container may be dropped after a
 * build, so mContainer can be null while the node still has its parts. The type in mContainerKey
 * then decides the way back: zero means the builders, anything else the resource manager.
 */
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "event/VXEventHeader.h"
#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"
#include "scenegraph/geometry/internal/VXSGGeometrySettings.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "system/KJStd.h"

namespace nVXSceneGraph {

namespace {

using tResourceManager = cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                                       cVXPersistResourceManager::kServiceID>;
using tGraphicSystem = cKJSysServPtr<nVXGraphic4::cIGraphicSystem, nVXGraphic4::cIGraphicSystem::kIID,
                                     nVXGraphic4::cIGraphicSystem::kServiceID>;

constexpr uint32_t kCurrentDeviceEventID = 0xCA7CCBBC;
constexpr uint32_t kBuildGeometryID = 0xBBB112F6;
constexpr uint32_t kGeometryNodeUpdatedID = 0x9BB24282;
constexpr uint32_t kHandleGeometryNodeUpdatedID = 0x2A7E3A48;
constexpr const char* kClassName = "cGeometryNode";
constexpr const char* kContainerSuffix = "_gmdc";

// A forward iterator over a snapshot of values, shared by its clones.
// The snapshot keeps the subset handles alive, so the names it hands out stay valid while it lives.
template <typename Result, typename Stored>
class cSnapshotIterator final : public cIVXForwardIterator<Result> {
public:
    using tBase = cIVXIterator<Result>;
    using tValues = std::shared_ptr<const std::vector<Stored>>;

    cSnapshotIterator(tValues values, size_t position) : mValues(std::move(values)), mPosition(position) {}
    virtual ~cSnapshotIterator() = default;

    // Answers to the base interface alone; for other ids it fails and leaves the output untouched.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || iid != cIVXUnknown::kIID) {
            return false;
        }
        *out = static_cast<cIVXUnknown*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    // An iterator that was never referenced (count 0) is deleted just like one with a single
    // holder, so the subtraction below cannot wrap.
    uint32_t Release() override {
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    // The clone shares the values but starts with its own position and a count of 0.
    cSnapshotIterator* Clone() const override { return new cSnapshotIterator(mValues, mPosition); }
    // Compares positions and not the snapshots behind them, so it is meaningful between iterators
    // of one sequence. A null or foreign iterator is unequal.
    bool Equal(const tBase* other) const override {
        const auto* snapshot = dynamic_cast<const cSnapshotIterator*>(other);
        return snapshot != nullptr && snapshot->mPosition == mPosition;
    }
    // There is no range check: the caller must have compared with the end iterator first.
    Result Current() const override { return Value((*mValues)[mPosition]); }
    void Next() override { ++mPosition; }

private:
    // The overloads turn a stored value into what the iterator returns. The string is borrowed
    // from the handle in the snapshot, which is why handles are stored and not bare pointers.
    static const char* Value(const nKJSceneGraph::cStringHandleRef& handle) { return handle.String(); }
    static int32_t Value(int32_t index) { return index; }

    tValues mValues;
    size_t mPosition;
    uint32_t mRefCount = 0;
};

// Both ends share one vector. Three values give positions 0 and 3; no values give 0 and 0, which
// compare equal, so a loop over the sequence does not start.
template <typename Sequence, typename Result, typename Stored>
Sequence SnapshotSequence(std::vector<Stored> values) {
    auto shared = std::make_shared<const std::vector<Stored>>(std::move(values));
    const size_t end = shared->size();
    return Sequence(new cSnapshotIterator<Result, Stored>(shared, 0),
                    new cSnapshotIterator<Result, Stored>(shared, end));
}

} // namespace

// Drops what was made for the device and leaves the rest of the part, so that a device reset can
// make these four again.
void cGeometryNode::cGeomPartInfoEx::ReleaseHardwareData() {
    hwDeclaration = nullptr;
    hwDeclarationStream0 = nullptr;
    hwStateBlock = nullptr;
    hwStateBlockStream0 = nullptr;
}

// Must follow every change to the two storage vectors: a resize can move their elements, and the
// public pointers would then point at freed memory.
void cGeometryNode::cGeometryNodeBoundInfoEx::Refresh() {
    numBoneBoxes = static_cast<uint32_t>(boneBoxStorage.size());
    boneBoxes = boneBoxStorage.empty() ? nullptr : boneBoxStorage.data();
    numBoneIntersectionBounds = static_cast<uint32_t>(boundStorage.size());
    boneIntersectionBounds = boundStorage.empty() ? nullptr : boundStorage.data();
}

// The data is cleared before connecting, so that a device event cannot meet unset state.
cGeometryNode::cGeometryNode() {
    ClearInternalData();
    ClearHWData();
    ConnectToGraphicSystem();
}

// Others may hold a builder beyond the node's life, so the builders are told that their owner is
// gone.
cGeometryNode::~cGeometryNode() {
    DisconnectFromGraphicSystem();
    RemoveGeometryBuilders();
}

// Without a graphic system the flag keeps its value and the node hears no device events from it.
void cGeometryNode::ConnectToGraphicSystem() {
    tGraphicSystem system;
    if (system != nullptr) {
        system->ConnectTarget(kCurrentDeviceEventID, this, kCurrentDeviceEventID);
        mConnectedToGraphicSystem = true;
    }
}

// The flag makes a second call harmless. The system is looked up again and may be gone by now.
void cGeometryNode::DisconnectFromGraphicSystem() {
    if (!mConnectedToGraphicSystem) {
        return;
    }
    mConnectedToGraphicSystem = false;
    tGraphicSystem system;
    if (system != nullptr) {
        system->DisconnectTarget(kCurrentDeviceEventID, this, kCurrentDeviceEventID);
    }
}

bool cGeometryNode::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIGeometryNode::kIID) {
        *out = static_cast<cIGeometryNode*>(this);
    } else if (iid == cIGeometryRender::kIID) {
        *out = static_cast<cIGeometryRender*>(this);
    } else if (iid == kClassIID) {
        *out = this;
        // The class id yields a bare pointer with no reference added, so the caller must not
        // release it.
        return true;
    } else if (iid == cIVXPersistResource2::kIID || iid == cISGResource::kIID ||
               iid == cIVXPersistResource::kIID) {
        // The resource interfaces are answered by the resource base. Returning here keeps the
        // AddRef below from being added to whatever the base did.
        return cSGResource::QueryInterface(iid, out);
    } else {
        return tNodeBase::QueryInterface(iid, out) || cSGResource::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

bool cGeometryNode::Supports(uint32_t iid) const {
    return iid == cIGeometryNode::kIID || tNodeBase::Supports(iid);
}

// The flags are stored even when no container can be had, and then take effect at the next
// successful build.
void cGeometryNode::SetFlags(uint32_t flags) {
    if (flags == mFlags) {
        return;
    }
    mFlags = flags;
    BuildGeometry();
}

void cGeometryNode::AddGeometryBuilder(cIGeometryBuilder* builder) {
    if (builder == nullptr) {
        return;
    }
    // List order is the order in which RunBuilders runs them. Duplicates are not filtered: a
    // builder added twice runs twice.
    mBuilders.emplace_back(builder);
    builder->SetOwner(this);
}

void cGeometryNode::RemoveGeometryBuilders() {
    for (const cKJAutoRefCount<cIGeometryBuilder>& builder : mBuilders) {
        // The owner is reset before the list is cleared, because clearing may release the last
        // reference to a builder.
        builder->SetOwner(nullptr);
    }
    mBuilders.clear();
}

bool cGeometryNode::QueryGeometryBuilder(uint32_t iid, void** out) {
    for (const cKJAutoRefCount<cIGeometryBuilder>& builder : mBuilders) {
        if (builder->QueryInterface(iid, out)) {
            return true;
        }
    }
    return false;
}

// The pointer must not be null, and must be removed before the manager dies, since notifications
// call it unchecked. A manager added twice is called twice and needs two removals.
void cGeometryNode::AddGeometryNodeManager(cIObjectGraphNode* manager) {
    mManagers.push_back(manager);
}

void cGeometryNode::RemoveGeometryNodeManager(cIObjectGraphNode* manager) {
    auto found = std::find(mManagers.begin(), mManagers.end(), manager);
    if (found != mManagers.end()) {
        mManagers.erase(found);
    }
}

void cGeometryNode::SetGeometryDataContainer(cIGeometryDataContainer* container) {
    mContainer = container;
    // With the key cleared, passing null makes the next build fall back on the builders.
    mContainerKey = cVXPersistResourceKey();
}

bool cGeometryNode::GeometryDataContainer(cIGeometryDataContainer** out) {
    if (out == nullptr) {
        return false;
    }
    cIGeometryDataContainer* container = BuildGeometryDataContainer();
    if (container != nullptr) {
        // The caller's reference is taken before the discard below, which may drop the node's own
        // and with it the last one.
        container->AddRef();
    }
    *out = container;
    DiscardGeometryDataContainerIfRecreatable();
    return true;
}

void cGeometryNode::SetBoneIntersectionBounds(uint32_t count, nVXCompGeom::cIBound* const* bounds) {
    if (count == 0 || bounds == nullptr) {
        return;
    }
    // Resizing keeps earlier bounds in the slots that remain. A null entry leaves its slot as it
    // is, so after a call with three bounds, a second call with null at index 1 still has the old
    // bound there.
    mBoundInfo.boundStorage.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (bounds[i] == nullptr) {
            continue;
        }
        cKJAutoRefCount<nVXCompGeom::cIBound> copy;
        if (bounds[i]->Clone(nVXCompGeom::cIBound::kIID, copy.AsPPVoidParam())) {
            mBoundInfo.boundStorage[i] = copy;
        } else {
            // A failed copy leaves a null slot but keeps the count, so readers must test each
            // bound.
            mBoundInfo.boundStorage[i] = nullptr;
        }
    }
    mBoundInfo.Refresh();
}

cIGeometryNode::tSubsetNameSequence cGeometryNode::SubsetNames() const {
    std::vector<nKJSceneGraph::cStringHandleRef> names;
    // Jumping to the upper bound skips the other parts under the same name: entries a, a, b yield
    // a, b, in map order.
    for (auto entry = mSubsetMap.begin(); entry != mSubsetMap.end();
         entry = mSubsetMap.upper_bound(entry->first)) {
        names.push_back(entry->first);
    }
    return SnapshotSequence<tSubsetNameSequence, const char*>(std::move(names));
}

int32_t cGeometryNode::NumPartsInSubset(const char* subset) const {
    return static_cast<int32_t>(mSubsetMap.count(nKJSceneGraph::SubsetNameToHandle(subset)));
}

cIGeometryNode::tPartIndexSequence cGeometryNode::SubsetPartIndices(const char* subset) const {
    std::vector<int32_t> indices;
    auto range = mSubsetMap.equal_range(nKJSceneGraph::SubsetNameToHandle(subset));
    for (auto entry = range.first; entry != range.second; ++entry) {
        indices.push_back(entry->second);
    }
    // Entries under one name need not lie in part order; sorting turns 4, 1 into 1, 4.
    std::sort(indices.begin(), indices.end());
    return SnapshotSequence<tPartIndexSequence, int32_t>(std::move(indices));
}

// A bad index, negative ones included, gives an empty string and not null. The pointer is borrowed
// from the part's handle, so it should not be kept across a rebuild.
const char* cGeometryNode::PartSubsetName(int32_t part) const {
    return part >= 0 && static_cast<size_t>(part) < mParts.size() ? mParts[part].subsetName.String() : "";
}

nKJSceneGraph::cStringHandleRef cGeometryNode::PartSubsetNameHandle(int32_t part) const {
    return part >= 0 && static_cast<size_t>(part) < mParts.size() ? mParts[part].subsetName
                                                                  : nKJSceneGraph::cStringHandleRef();
}

const char* cGeometryNode::MorphTargetGroupName(uint32_t index) const {
    return index < mMorphTargetGroupNames.size() ? mMorphTargetGroupNames[index].String() : "";
}

const char* cGeometryNode::MorphTargetChannelName(uint32_t index) const {
    return index < mMorphTargetChannelNames.size() ? mMorphTargetChannelNames[index].String() : "";
}

void cGeometryNode::HandleNotification(uint32_t attribute, uint32_t index,
                                       const nVXEvent::cIEventHeader& body,
                                       nVXEvent::cIAbstractBehaviorType* sender) {
    tNodeBase::HandleNotification(attribute, index, body, sender);
    if (attribute == kBuildGeometryID) {
        BuildGeometry();
    } else if (attribute == kCurrentDeviceEventID && body.TypeID() == nVXGraphic4::cDeviceEvent::kTypeID) {
        // The cast is unchecked and relies on the type id test above.
        HandleCurrentDeviceEvent(static_cast<const nVXGraphic4::cDeviceEvent&>(body).kind);
    }
}

void cGeometryNode::SendNotification(uint32_t attribute, uint32_t index,
                                     const nVXEvent::cIEventHeader& body) {
    // A manager may remove itself while it hears the event.
    const std::vector<cIObjectGraphNode*> managers = mManagers;
    for (cIObjectGraphNode* manager : managers) {
        manager->HandleNotification(attribute, index, body, this);
    }
    tNodeBase::SendNotification(attribute, 0, body);
}

bool cGeometryNode::ForwardRequest(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body) {
    const std::vector<cIObjectGraphNode*> managers = mManagers;
    // Starts false without managers, so the result is then false whatever the connections answer.
    bool handled = !managers.empty();
    for (cIObjectGraphNode* manager : managers) {
        // The call stands before the && so that one refusal does not silence the rest: answers
        // true, false, true mean three calls and the result false.
        handled = manager->HandleRequest(attribute, index, body) && handled;
    }
    return tNodeBase::ForwardRequest(attribute, index, body) && handled;
}

void cGeometryNode::Clone(uint32_t, uint32_t, void**, cINodeCloneContext*) const {}

// Returns a borrowed pointer, or null. A key rules the builders out: when loading by key fails,
// they are not tried instead.
cIGeometryDataContainer* cGeometryNode::BuildGeometryDataContainer() {
    if (mContainer != nullptr) {
        return mContainer;
    }
    if (mContainerKey.type != 0) {
        tResourceManager manager;
        if (manager != nullptr) {
            manager->GetResource(mContainerKey, cIGeometryDataContainer::kIID, mContainer.AsPPVoidParam(), 0,
                                 nullptr);
        }
    } else if (!mBuilders.empty()) {
        cKJAutoRefCount<cIGeometryDataContainer> made(new cGeometryDataContainer());
        RunBuilders(made);
        // Stored after the last builder has run, so the node does not expose a half-filled
        // container.
        mContainer = made;
    }
    return mContainer;
}

void cGeometryNode::RunBuilders(cIGeometryDataContainer* container) const {
    const bool checkIntegrity = nGeometrySettings::BoolSetting("geomCheckGeomDataIntegrity");
    // A builder may send "BuildGeometry" and so reach this node again; the list is walked on a copy.
    const std::vector<cKJAutoRefCount<cIGeometryBuilder>> builders = mBuilders;
    // Each builder works on what the ones before it left in the container. Checking after each
    // step, and not once at the end, shows which builder broke the data.
    for (const cKJAutoRefCount<cIGeometryBuilder>& builder : builders) {
        builder->ProcessGeometryData(container);
        if (checkIntegrity) {
            container->CheckIntegrity();
        }
    }
}

// After this call mContainer may be null; callers that still need the container must hold their
// own reference.
void cGeometryNode::DiscardGeometryDataContainerIfRecreatable() {
    if (Recreatable()) {
        mContainer = nullptr;
    }
}

bool cGeometryNode::BuildGeometry() {
    // This reference keeps the container alive through construction and the discard, even if the
    // node lets go of its own.
    cKJAutoRefCount<cIGeometryDataContainer> container(BuildGeometryDataContainer());
    if (container == nullptr) {
        return false;
    }
    // Null means success; otherwise this is the reason, as text for the log.
    const char* failure = ConstructFromGeomData(container);
    DiscardGeometryDataContainerIfRecreatable();
    if (failure != nullptr) {
        // A node half built on the device is worse than none: the shapes would draw parts without data.
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf("GeometryNode", 2, "Geometry node %s was not built: %s\n", Name(), failure);
        ClearInternalData();
        ClearHWData();
        return false;
    }
    const nVXEvent::cNullEvent empty;
    // Sent after a successful build, when listeners can already read the new parts.
    SendNotification(kGeometryNodeUpdatedID, 0, empty);
    // The result tells whether the request was accepted, not whether the geometry was built:
    // without managers it is false although the parts are ready.
    return ForwardRequest(kHandleGeometryNodeUpdatedID, 0, empty);
}

// Needs a container in mContainer, which it uses unchecked.
void cGeometryNode::NameContainer() {
    const std::string full = Name();
    const size_t suffixLength = std::strlen(NameSuffix());
    // Replaces the node's suffix by the container's. The cut goes by length alone: a name of 12
    // characters with a suffix of 5 keeps the first 7. A name no longer than the suffix is kept
    // whole.
    std::string name = full.size() > suffixLength ? full.substr(0, full.size() - suffixLength) : full;
    name += kContainerSuffix;
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), cGeometryDataContainer::kCLSID, nullptr);
    tResourceManager manager;
    // A resource already registered under this key is taken out before the container receives the
    // name.
    if (manager != nullptr && manager->HasRegisteredResource(key)) {
        manager->UnregisterResource(key);
    }
    mContainer->AsISGResource()->SetNameAndSegment(name.c_str(), Segment());
}

cVXPersistTypeInfo cGeometryNode::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString(kClassName)), kCLSID, kVersion};
}

bool cGeometryNode::WriteTo(cIVXPersistWriter* writer) const {
    // The order must match ReadFrom, and the first failed write ends the call. Of the flags, just
    // the visualisation bit is stored.
    if (!writer->WriteTypeInfo(TypeInfo()) || !tNodeBase::WriteTo(writer) || !cSGResource::WriteTo(writer) ||
        !writer->SWriteBool((mFlags & kVisualizeVectorsFlag) != 0)) {
        return false;
    }
    // Writing gives the node's container a name and a key, so that it is stored as a resource of its own.
    auto* self = const_cast<cGeometryNode*>(this);
    if (mContainerKey.type == 0) {
        if (mContainer == nullptr) {
            cKJAutoRefCount<cIGeometryDataContainer> made(new cGeometryDataContainer());
            RunBuilders(made);
            mContainer = made;
        }
        self->NameContainer();
    } else if (mContainer == nullptr) {
        // The key is known but the container was dropped after a build, so it is loaded again for
        // writing.
        self->BuildGeometryDataContainer();
    }
    if (mContainer == nullptr) {
        return writer->SWriteObjectRef(static_cast<cIVXPersistSerializableReferent*>(nullptr));
    }
    // Read after naming, which may have changed it. Once its type is non-zero, later builds load
    // by this key and no longer run the builders.
    mContainerKey = mContainer->AsISGResource()->ResourceKey();
    mContainer->AsISGResource()->SetDirty(true);
    return writer->SWriteObjectRef(static_cast<cIVXPersistSerializableReferent*>(mContainer.operator->()));
}

// Fields are read strictly in stream order, so each version test must consume exactly what that
// version holds. Version 6, for example, has three bools, the builders and, if the node is named
// and has a segment, 12 bytes and the container reference.
bool cGeometryNode::ReadFrom(cIVXPersistReader* reader) {
    const cVXPersistTypeInfo info = reader->ReadTypeInfo();
    const uint32_t version = info.version;
    if (!tNodeBase::ReadFrom(reader) || !cSGResource::ReadFrom(reader)) {
        return false;
    }
    if (version >= 7 && reader->SReadBool()) {
        mFlags |= kVisualizeVectorsFlag;
    }
    if (version == 11 && !reader->SSkipBytes(2)) {
        return false;
    }
    // These values are not used; they are read to reach the next field.
    if (version == 6) {
        reader->SReadBool();
        reader->SReadBool();
        reader->SReadBool();
    }
    if (version <= 8) {
        const uint32_t count = reader->SReadUint32();
        for (uint32_t i = 0; i < count; ++i) {
            cKJAutoRefCount<cIGeometryBuilder> builder;
            if (!reader->SReadObject(cIGeometryBuilder::kIID, builder.AsPPVoidParam())) {
                return false;
            }
            AddGeometryBuilder(builder);
        }
    }
    if (version <= 3) {
        // Blocks before version 4 left the skinning step implied: the node adds it unless a builder is one.
        cKJAutoRefCount<cIProcessDeformationsBuilder> deformations;
        if (!QueryGeometryBuilder(cIProcessDeformationsBuilder::kIID, deformations.AsPPVoidParam())) {
            cKJAutoRefCount<cIGeometryBuilder> added(new cProcessDeformationsBuilder());
            // Appended last, so it runs after the builders read from the stream.
            AddGeometryBuilder(added);
        }
    }
    // Versions 5 to 7 hold the reference only for a node with a name and a segment, which the base
    // classes must have read by now. Version 4 and below have none, version 8 and above always do.
    const bool hasReference =
        version >= 8 || (version >= 5 && std::strlen(Name()) != 0 && Segment() != nullptr);
    if (!hasReference) {
        // The result is ignored: the stream was read correctly even if nothing could be built.
        BuildGeometry();
        return true;
    }
    if (version <= 9 && !reader->SSkipBytes(12)) {
        return false;
    }
    // Cleared first, so that an empty reference in the stream cannot leave an earlier container in
    // use.
    mContainer = nullptr;
    mContainerKey = cVXPersistResourceKey();
    if (!reader->SReadObjectRef(cIGeometryDataContainer::kIID, mContainer.AsPPVoidParam())) {
        return false;
    }
    if (mContainer == nullptr) {
        // Without the container the builders are the only way to the geometry: they stay.
        BuildGeometry();
        return true;
    }
    // Kept so that the container can be loaded again after a discard.
    mContainerKey = mContainer->AsISGResource()->ResourceKey();
    if (nGeometrySettings::BoolSetting("geomCheckGeomDataIntegrity")) {
        mContainer->CheckIntegrity();
    }
    BuildGeometry();
    // The container and its key are now the source of the geometry. The build above found the
    // container in place and so did not run these builders.
    RemoveGeometryBuilders();
    return true;
}

bool cGeometryNode::HandleCurrentDeviceEvent(uint32_t kind) {
    if (kind != nVXGraphic4::cDeviceEvent::kCreatedOrReset || nKJGraphic4::CurrentDevice() == nullptr) {
        return false;
    }
    // A failure on the earlier device says nothing about the new one, so hardware vertex
    // processing may be tried again.
    mHWVPFailed = false;
    mStream0 = nullptr;
    mHWVPArray = nullptr;
    for (cGeomPartInfoEx& part : mParts) {
        part.ReleaseHardwareData();
    }
    // Comes before the build because BuildGeometry leaves the parts alone when it finds no
    // container; the kept parts would otherwise stay without the objects released above.
    CreatePerPartVertexDeclarationsAndStateBlocks(false, false);
    return BuildGeometry();
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecGeometryNode() {
    // The cast picks one path to the base interface, which the class also inherits through its
    // render face. No reference is added here.
    return static_cast<nVXSceneGraph::cIGeometryNode*>(new nVXSceneGraph::cGeometryNode());
}

uint32_t VXCOM_nVXSceneGraph_cGeometryNodeCLSID() {
    return nVXSceneGraph::cGeometryNode::kCLSID;
}
