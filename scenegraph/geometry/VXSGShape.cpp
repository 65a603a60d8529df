/*
 * Keeps one object's geometries in a list sorted by level of detail, next to a map from subset
 * name to material and render groups. Setters change the list or the map and then call
 * UpdateDependentData, so that data derived from both stays current. Adding and removing a
 * geometry is bracketed by begin and finalize calls of the node implementation, and the shape
 * registers with each geometry as a manager to hear of its changes. Incoming notices either
 * refresh the derived data or are turned into update notices for the shape's own users. Queries
 * read the same list and map, and drawing picks one end of the level list.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "scenegraph/core/VXSGRenderGroupManager.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphCompositing.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kSubordinateListChangedID = 0x1D05597B;
constexpr uint32_t kGeometryNodeUpdatedID = 0x9BB24282;
constexpr uint32_t kBoundsUpdatedID = 0xDD041F30;
constexpr uint32_t kMaterialBindingsUpdatedID = 0x3D44B140;
constexpr uint32_t kPartCountUpdatedID = 0xEDF79966;
constexpr uint32_t kFirstBitBeyondMask = 32;

// The mask of a render group by name: its bit, or nothing for a bit of 32 or more.
uint32_t GroupMask(const char* group) {
    cIRenderGroupManager* manager = nKJSceneGraph::RenderGroupManager();
    if (manager == nullptr) {
        return 0;
    }
    const uint32_t bit = manager->RenderGroupBit(group);
    // The range test comes first because shifting a 32-bit value by 32 or more is undefined. Bit 0
    // gives mask 1 and bit 5 gives mask 32.
    return bit < kFirstBitBeyondMask ? 1u << bit : 0;
}

} // namespace

// The position in a shape's binding map, handed out by SubsetBindings. Its count starts at 0 and it lives
// on the C heap.
class cSubsetBindingIterator final : public cIVXBidirectionalIterator<cSubsetBinding> {
public:
    using tBase = cIVXIterator<cSubsetBinding>;
    using tPosition = cShape::tSubsetBindings::const_iterator;

    explicit cSubsetBindingIterator(tPosition position) : mPosition(position) {}
    virtual ~cSubsetBindingIterator() = default;

    // Allocation failure ends the process, so callers of new need no null test.
    static void* operator new(size_t size) {
        void* memory = std::malloc(size);
        if (memory == nullptr) {
            std::abort();
        }
        return memory;
    }
    static void operator delete(void* memory) { std::free(memory); }

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || iid != cIVXUnknown::kIID) {
            return false;
        }
        *out = static_cast<cIVXUnknown*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        // A count of 0 or 1 both delete, so an iterator that was created but never referenced can
        // be let go with a single Release.
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    // The copy has the same position but its own count, starting at 0, and the two then move
    // independently.
    cSubsetBindingIterator* Clone() const override { return new cSubsetBindingIterator(mPosition); }
    bool Equal(const tBase* other) const override {
        // A null iterator or one of another class fails the cast and compares unequal.
        const auto* same = dynamic_cast<const cSubsetBindingIterator*>(other);
        return same != nullptr && same->mPosition == mPosition;
    }
    // The position must be on an entry; calling this on the end iterator of a sequence is
    // undefined.
    cSubsetBinding Current() const override {
        cSubsetBinding binding;
        binding.subsetName = mPosition->first.String();
        binding.materialHandle = mPosition->second.material.Handle();
        binding.renderGroupMask = mPosition->second.renderGroupMask;
        binding.renderGroupID = mPosition->second.renderGroupID;
        return binding;
    }
    void Next() override { ++mPosition; }
    void Prev() override { --mPosition; }

private:
    tPosition mPosition;
    uint32_t mRefCount = 0;
};

cShape::cShape() {
    UpdateDependentData();
}

cShape::~cShape() {
    // Each pass removes the front level, so levels 0 and 3 go in that order until the list is
    // empty. Going through RemoveGeometry makes every geometry drop its manager pointer to this
    // shape, which would otherwise dangle.
    while (!mLODs.empty()) {
        RemoveGeometry(mLODs.front().level);
    }
}

// Shape and referent node requests get the cIShape face and resource requests go straight to
// cSGResource. Other ids try the node base first and the resource second, so the node base wins
// where both could answer.
bool cShape::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIShape::kIID || iid == cIReferentNode::kIID) {
        *out = static_cast<cIShape*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXPersistResource2::kIID || iid == cISGResource::kIID || iid == cIVXPersistResource::kIID) {
        return cSGResource::QueryInterface(iid, out);
    }
    return tNodeBase::QueryInterface(iid, out) || cSGResource::QueryInterface(iid, out);
}

bool cShape::Supports(uint32_t iid) const {
    return iid == cIShape::kIID || tNodeBase::Supports(iid);
}

void cShape::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                nVXEvent::cIAbstractBehaviorType* sender) {
    tNodeBase::HandleNotification(attribute, index, body, sender);
    // A changed geometry list can alter bounds, bindings and part count at once, so users get all
    // three notices. A geometry's own update only refreshes the derived data here.
    if (attribute == kSubordinateListChangedID) {
        SendNotification(kBoundsUpdatedID, 0, nVXEvent::cNullEvent());
        SendNotification(kMaterialBindingsUpdatedID, 0, cMaterialBindingsUpdated(true));
        SendNotification(kPartCountUpdatedID, 0, nVXEvent::cNullEvent());
    } else if (attribute == kGeometryNodeUpdatedID) {
        UpdateDependentData();
    }
}

void cShape::Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext*) const {
    // The local reference keeps the new shape alive while it is filled. The final QueryInterface
    // adds the caller's reference before the local one ends.
    cKJAutoRefCount<cShape> clone(new cShape());
    mImpl.cObjectGraphNodeImpl::InitClone(this, clone.operator->(), &clone->mImpl, mode);
    // Bindings are copied before the geometries, because AddGeometry refreshes the derived data
    // and should find them in place.
    clone->mSubsetBindings = mSubsetBindings;
    for (const cLOD& lod : mLODs) {
        // The clone shares the geometry nodes with this shape; only the level entries are its own.
        clone->AddGeometry(lod.geometry, lod.level);
    }
    clone->mLODGeometryNames = mLODGeometryNames;
    clone->UpdateDependentData();
    clone->QueryInterface(iid, out);
}

cShape::cPerSubsetInfo& cShape::Binding(const char* subset) {
    // Indexing creates a default entry for a subset not seen before, so every setter using this,
    // even one that removes render groups, leaves a binding behind. Read-only queries use find
    // instead.
    return mSubsetBindings[nKJSceneGraph::SubsetNameToHandle(subset)];
}

// Changes the map only; the caller must refresh the derived data and notify users, as
// SetMaterialBinding does.
void cShape::SetMaterialBindingForOneSubset(const char* material, const char* subset) {
    cPerSubsetInfo& binding = Binding(subset);
    if (material != nullptr && material[0] != '\0') {
        binding.material = nKJSceneGraph::cMaterialHandleRef(material);
    } else {
        // Settled here: clearing a binding lets its material go.
        binding.material.Release();
    }
}

void cShape::SetMaterialBinding(const char* material, const char* subset) {
    SetMaterialBindingForOneSubset(material, subset);
    // The refresh comes before the notice so that users who react by reading the shape see the new
    // binding.
    UpdateDependentData();
    SendNotification(kMaterialBindingsUpdatedID, 0, cMaterialBindingsUpdated(false));
}

void cShape::SetMaterialBindingForAllSubsets(const char* material) {
    // The geometries are held for the walk: a notified user might change the levels.
    std::vector<cKJAutoRefCount<cIGeometryNode>> geometries;
    for (const cLOD& lod : mLODs) {
        geometries.push_back(lod.geometry);
    }
    for (const cKJAutoRefCount<cIGeometryNode>& geometry : geometries) {
        if (geometry == nullptr) {
            continue;
        }
        // The names are collected first so that the geometry's subset sequence is no longer being
        // walked when SetMaterialBinding notifies users. The handles keep the names for the second
        // loop. A subset present in two levels is bound and announced twice.
        std::vector<nKJSceneGraph::cStringHandleRef> names;
        for (cIGeometryNode::tSubsetNameSequence subsets = geometry->SubsetNames(); !subsets.AtEnd();
             subsets.Next()) {
            names.push_back(nKJSceneGraph::SubsetNameToHandle(subsets.Current()));
        }
        for (const nKJSceneGraph::cStringHandleRef& name : names) {
            SetMaterialBinding(material, name.String());
        }
    }
}

void cShape::AddToRenderGroups(uint32_t mask, const char* subset) {
    // Bits are merged into the present mask, so 5 with 2 added becomes 7. Unlike a material
    // change, render group changes send no notice from here.
    Binding(subset).renderGroupMask |= mask;
    UpdateDependentData();
}

void cShape::RemoveFromRenderGroups(uint32_t mask, const char* subset) {
    // Clears only the given bits, so 7 without 4 becomes 3; bits that are not set are ignored.
    Binding(subset).renderGroupMask &= ~mask;
    UpdateDependentData();
}

void cShape::AddToRenderGroup(const char* group, const char* subset) {
    AddToRenderGroups(GroupMask(group), subset);
}

void cShape::RemoveFromRenderGroup(const char* group, const char* subset) {
    RemoveFromRenderGroups(GroupMask(group), subset);
}

void cShape::SetRenderGroupID(uint32_t id, const char* subset) {
    Binding(subset).renderGroupID = id;
    UpdateDependentData();
}

std::vector<cShape::cLOD>::const_iterator cShape::FindLOD(int32_t level) const {
    // The binary search relies on the list being in ascending level order, which AddGeometry
    // restores after each insertion. It finds the first level not below the wanted one: with
    // levels 0, 2 and 5, a search for 3 stops at 5, which does not match, and the end is returned.
    auto found = std::lower_bound(mLODs.begin(), mLODs.end(), level,
                                  [](const cLOD& lod, int32_t wanted) { return lod.level < wanted; });
    return found != mLODs.end() && found->level == level ? found : mLODs.end();
}

void cShape::AddGeometry(cIGeometryNode* geometry, int32_t level) {
    auto found = FindLOD(level);
    // Adding the same geometry again stops here, without any begin or finalize call or refresh.
    if (found != mLODs.end() && found->geometry.operator->() == geometry) {
        return;
    }
    // Clearing the level first keeps levels unique, which FindLOD and the destructor's loop depend
    // on. For a replacement, the removal is therefore completed before the addition begins.
    RemoveGeometry(level);
    mImpl.cObjectGraphNodeImpl::BeginAddSubordinate(this, cIGeometryNode::kIID);
    cLOD lod;
    lod.level = level;
    lod.geometry = geometry;
    // The render interface is kept with the entry so that later uses need not ask the geometry
    // again. A null geometry still makes an entry, with both pointers null.
    lod.render = geometry != nullptr ? geometry->AsIGeometryRender() : nullptr;
    mLODs.push_back(std::move(lod));
    std::stable_sort(mLODs.begin(), mLODs.end(), cLessLOD());
    if (geometry != nullptr) {
        geometry->AddGeometryNodeManager(this);
    }
    // The list is sorted and the derived data current before the addition is announced as
    // complete.
    UpdateDependentData();
    mImpl.cObjectGraphNodeImpl::FinalizeAddSubordinate(this, cIGeometryNode::kIID, geometry);
}

void cShape::RemoveGeometry(int32_t level) {
    auto found = FindLOD(level);
    if (found == mLODs.end()) {
        return;
    }
    // Held until the removal is announced as done.
    cKJAutoRefCount<cIGeometryNode> geometry = found->geometry;
    mImpl.cObjectGraphNodeImpl::BeginRemoveSubordinate(this, cIGeometryNode::kIID, geometry);
    if (geometry != nullptr) {
        geometry->RemoveGeometryNodeManager(this);
    }
    // The announcement may have changed the list; the entry is looked up again.
    found = FindLOD(level);
    if (found != mLODs.end()) {
        mLODs.erase(found);
    }
    UpdateDependentData();
    mImpl.cObjectGraphNodeImpl::FinalizeRemoveSubordinate(this, cIGeometryNode::kIID);
}

void cShape::SetLODsToLoadHint(int32_t count, const int32_t* levels) {
    mLODsToLoadHint.clear();
    // A null array or a count of 0 or less just clears the earlier hint.
    for (int32_t i = 0; i < count && levels != nullptr; ++i) {
        mLODsToLoadHint.push_back(levels[i]);
    }
}

cIGeometryNode* cShape::GeometryRepresentationForLOD(int32_t level) {
    auto found = FindLOD(level);
    return found != mLODs.end() ? found->geometry.operator->() : nullptr;
}

const cIGeometryNode* cShape::GeometryRepresentationForLOD(int32_t level) const {
    auto found = FindLOD(level);
    return found != mLODs.end() ? found->geometry.operator->() : nullptr;
}

cIGeometryNode* cShape::GeometryRepresentationForHighestLOD() {
    return mLODs.empty() ? nullptr : mLODs.front().geometry.operator->();
}

const cIGeometryNode* cShape::GeometryRepresentationForHighestLOD() const {
    return mLODs.empty() ? nullptr : mLODs.front().geometry.operator->();
}

void cShape::LODsInUse(ivector<int32_t>& levels) const {
    levels.clear();
    for (const cLOD& lod : mLODs) {
        levels.push_back(lod.level);
    }
}

void cShape::LODToRender(ivector<int32_t>& levels) const {
    levels.clear();
    if (const cLOD* lod = LODToDraw()) {
        levels.push_back(lod->level);
    }
}

// Only the two ends of the list are ever chosen. With levels 0, 2 and 5 the last, 5, is drawn when
// levels of detail are enabled and the first, 0, when they are not; a single level is drawn in
// both cases. LODToRender reports this same choice.
const cShape::cLOD* cShape::LODToDraw() const {
    if (mLODs.empty()) {
        return nullptr;
    }
    if (mLODs.size() >= 2 && AreLODsEnabled(nullptr)) {
        return &mLODs.back();
    }
    return &mLODs.front();
}

const char* cShape::BoundMaterialName(const char* subset) const {
    // Uses find so that asking about an unbound subset does not create an entry.
    auto found = mSubsetBindings.find(nKJSceneGraph::SubsetNameToHandle(subset));
    if (found == mSubsetBindings.end()) {
        return nullptr;
    }
    cIMaterialManager* manager = nKJSceneGraph::MaterialManager();
    return manager != nullptr ? manager->MaterialInfoFromHandle(found->second.material.Handle()).name
                              : nullptr;
}

cIShape::tSubsetBindingSequence cShape::SubsetBindings(const char* subset) const {
    if (subset == nullptr) {
        return tSubsetBindingSequence(new cSubsetBindingIterator(mSubsetBindings.begin()),
                                      new cSubsetBindingIterator(mSubsetBindings.end()));
    }
    const nKJSceneGraph::cStringHandleRef handle = nKJSceneGraph::SubsetNameToHandle(subset);
    // Keys are unique, so the lower and upper bound enclose one entry if the subset is bound and
    // coincide, giving an empty sequence, if it is not.
    return tSubsetBindingSequence(new cSubsetBindingIterator(mSubsetBindings.lower_bound(handle)),
                                  new cSubsetBindingIterator(mSubsetBindings.upper_bound(handle)));
}

cIShape::tMorphTargetName cShape::MorphTargetChannelName(uint32_t index) const {
    // Without a first geometry the caller gets a pair of non-null strings, so it can read both
    // names without a null test.
    if (mLODs.empty() || mLODs.front().geometry == nullptr) {
        return {"", ""};
    }
    const cIGeometryNode* geometry = mLODs.front().geometry.operator->();
    return {geometry->MorphTargetGroupName(index), geometry->MorphTargetChannelName(index)};
}

void cShape::InitializeDeviceDependentResources(const char* subset) {
    uint32_t handle = nKJSceneGraph::kNullHandle;
    if (subset != nullptr) {
        auto found = mSubsetBindings.find(nKJSceneGraph::SubsetNameToHandle(subset));
        if (found == mSubsetBindings.end()) {
            // A named subset without a binding prepares nothing, which differs from a null subset
            // name, where the handle stays null and every part matches.
            return;
        }
        handle = found->second.material.Handle();
    }
    // A subset bound to no material prepares every part, as no subset does.
    for (const cLOD& lod : mLODs) {
        for (uint32_t part = 0; part < lod.partMaterials.size(); ++part) {
            const uint32_t partHandle = lod.partMaterials[part].Handle();
            if (handle == nKJSceneGraph::kNullHandle || partHandle == handle) {
                nKJSceneGraph::InitializeDeviceDependentResources(lod.render, part, partHandle);
            }
        }
    }
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShape() {
    // The shape also derives from the resource class, so the cast to cIShape fixes which base the
    // returned pointer refers to; it is the face QueryInterface gives for cIShape::kIID.
    return static_cast<nVXSceneGraph::cIShape*>(new nVXSceneGraph::cShape());
}

uint32_t VXCOM_nVXSceneGraph_cShapeCLSID() {
    return nVXSceneGraph::cShape::kCLSID;
}
