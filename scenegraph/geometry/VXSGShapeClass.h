#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <utility>
#include <vector>

#include "event/VXEventHeader.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGReferentNodeT.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nVXSceneGraph {

class cILODLevelsStore;

// The body of MaterialBindingsUpdated: whether the shape's geometry list changed (true) or a single binding
// was set (false).
class cMaterialBindingsUpdated : public nVXEvent::cEventBodyBase<cMaterialBindingsUpdated> {
public:
    static constexpr uint32_t kTypeID = 0x2C27F3DE;
    static constexpr uint32_t kMemberDataSize = 4;

    cMaterialBindingsUpdated() = default;
    explicit cMaterialBindingsUpdated(bool changed) : geometryChanged(changed) {}

    bool geometryChanged = false;
};

// The shape ("_shpe", "5sh"): the geometry nodes of one object at its levels of detail, the materials and
// render groups bound to its subsets, and the choice of the level to load and draw. A shape holds one
// reference to each level's geometry and is that geometry's manager while it holds it.
//
// Its block is the type info ("cShape", kCLSID, 8), the resource block, the referent block (the
// object-graph block before version 5), the levels to try, the levels (by name, or by reference for
// geometry without a name) and the bindings; every older version is read, and newer ones as version 8.
// Reading stops at the end of the stream, whatever the stored counts say.
//
// The level-of-detail store is looked up through the scene-graph system service and kept once found; until
// there is one the shape looks again each time (so a shape read before the service started sees levels of
// detail once it runs). Main thread only.
class cShape : public cSGResource, public cReferentNodeT<cIShape, cReferentNodeImpl> {
public:
    static constexpr uint32_t kCLSID = 0xFC6EB1F7;
    static constexpr uint32_t kVersion = 8;
    // Levels above this are never named or loaded.
    static constexpr int32_t kMaxLODLevel = 30;
    // The level tried when a block names none.
    static constexpr int32_t kDefaultLODHint = 15;
    // The geometry-node resource type of level keys.
    static constexpr uint32_t kGeometryNodeType = 0x7BA3838C;

    using tNodeBase = cReferentNodeT<cIShape, cReferentNodeImpl>;
    using tRenderGroupPair = nVXSceneGraph::tRenderGroupPair;

    // One loaded level. Its tables are rebuilt by UpdateDependentData: one material per part, and one
    // render-group pair per part, or none when no part's subset has a mask or an id.
    struct cLOD {
        int32_t level = 0;
        cKJAutoRefCount<cIGeometryNode> geometry;
        // The geometry's render face, asked once: the display list wants it every frame.
        cIGeometryRender* render = nullptr;
        std::vector<nKJSceneGraph::cMaterialHandleRef> partMaterials;
        std::vector<tRenderGroupPair> partRenderGroups;
    };
    struct cLessLOD {
        bool operator()(const cLOD& a, const cLOD& b) const { return a.level < b.level; }
    };
    // The binding of one subset; a new one has no material, mask 0 and id 0.
    struct cPerSubsetInfo {
        nKJSceneGraph::cMaterialHandleRef material;
        uint32_t renderGroupMask = 0;
        uint32_t renderGroupID = 0;
    };
    using tSubsetBindings = std::map<nKJSceneGraph::cStringHandleRef, cPerSubsetInfo, cLessStringHandleRef>;
    // A level geometry known by name: the name's handle and the level.
    using tLODGeometryName = std::pair<nKJSceneGraph::cStringHandleRef, int32_t>;

    cShape();
    // The levels go one at a time through RemoveGeometry, so each removal is announced.
    ~cShape() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return tNodeBase::AddRef(); }
    uint32_t Release() override { return tNodeBase::Release(); }
    bool Supports(uint32_t iid) const override;

    // The resource.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    cIVXPersistResource2* Resource() override { return cSGResource::Resource(); }
    const char* NameSuffix() const override { return "_shpe"; }
    const char* NameExtension() const override { return "5sh"; }

    // The node.
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;
    void Clone(uint32_t mode, uint32_t iid, void** out, cINodeCloneContext* context) const override;

    // cIShape.
    cISGResource* AsISGResource() override { return this; }
    void SetMaterialBinding(const char* material, const char* subset) override;
    void SetMaterialBindingForAllSubsets(const char* material) override;
    void AddToRenderGroup(const char* group, const char* subset) override;
    void AddToRenderGroups(uint32_t mask, const char* subset) override;
    void RemoveFromRenderGroup(const char* group, const char* subset) override;
    void RemoveFromRenderGroups(uint32_t mask, const char* subset) override;
    void SetRenderGroupID(uint32_t id, const char* subset) override;
    void AddGeometry(cIGeometryNode* geometry, int32_t level) override;
    void RemoveGeometry(int32_t level) override;
    void LoadAllGeometries() override;
    void RefreshLODGeometries() override;
    void InitializeDeviceDependentResources(const char* subset) override;
    void AddGeometryToDisplayList(uint32_t flags, const void* const** partDataCursor,
                                  const float** morphWeightCursor,
                                  const nVXCompGeom::cOrthogonalTransform* boneTransforms,
                                  const cRenderQueryContext& context, uint32_t partHandle) override;
    cIGeometryNode* GeometryRepresentationForLOD(int32_t level) override;
    cIGeometryNode* GeometryRepresentationForHighestLOD() override;
    void SetLODsToLoadHint(int32_t count, const int32_t* levels) override;
    const cISGResource* AsISGResource() const override { return this; }
    cShapeInfo Info() const override;
    const char* BoundMaterialName(const char* subset) const override;
    tSubsetBindingSequence SubsetBindings(const char* subset) const override;
    const cIGeometryNode* GeometryRepresentationForLOD(int32_t level) const override;
    const cIGeometryNode* GeometryRepresentationForHighestLOD() const override;
    void LODsInUse(ivector<int32_t>& levels) const override;
    void LODToRender(ivector<int32_t>& levels) const override;
    // ("", "") without levels.
    tMorphTargetName MorphTargetChannelName(uint32_t index) const override;
    void GrowShapeBoundingBox(nVXCompGeom::cBoundingBox* box) const override;
    void GrowShapeBoundingBox(nVXCompGeom::cBoundingBox* box,
                              const nVXCompGeom::cOrthogonalTransform& transform, int32_t count,
                              const nVXCompGeom::cOrthogonalTransform* transforms) const override;

    // Binds without telling anyone; a null or empty material clears the binding and releases its
    // material reference.
    void SetMaterialBindingForOneSubset(const char* material, const char* subset);
    // Rebuilds every level's part tables from the bindings and the cached counts from the first level.
    void UpdateDependentData();
    // Whether levels of detail are in use: a store exists and says so. `overrideLevel`, when given, receives
    // the store's forced level (0 for none).
    static bool AreLODsEnabled(int32_t* overrideLevel);
    // Called by a store that stops, so that shapes look for the next one.
    static void ForgetLODLevelsStore(const cILODLevelsStore* store);

    // The steps of reading, for the block reader and the tests.
    void AddLODGeometries(const char* name, bool enabled, uint32_t count, int32_t level, uint32_t index,
                          uint32_t namespaceID);
    void AddOtherLODGeometries(cIGeometryNode* geometry);
    void TrimLODs(bool enabled);

    const std::vector<cLOD>& LODs() const { return mLODs; }
    const tSubsetBindings& Bindings() const { return mSubsetBindings; }
    const std::deque<int32_t>& LODsToLoadHint() const { return mLODsToLoadHint; }
    const std::vector<tLODGeometryName>& LODGeometryNames() const { return mLODGeometryNames; }

private:
    // The entry of the subset, made when missing.
    cPerSubsetInfo& Binding(const char* subset);
    // The level geometry under the name's key, else under its bare name's key; null when neither loads.
    static cKJAutoRefCount<cIGeometryNode> FetchGeometry(const char* name, const char* fallback);
    // The entry of the level, or end.
    std::vector<cLOD>::const_iterator FindLOD(int32_t level) const;
    // The level to draw: the last when there are two or more and levels of detail are in use, else the
    // first; null without levels.
    const cLOD* LODToDraw() const;
    void ReadBindings(cIVXPersistReader* reader);
    void WriteBindings(cIVXPersistWriter* writer) const;

    std::vector<cLOD> mLODs;
    tSubsetBindings mSubsetBindings;
    uint32_t mNumMorphTargets = 0;
    uint32_t mNumPoseTransforms = 0;
    uint32_t mNumParts = 0;
    const nVXCompGeom::cOrthogonalTransform* mPoseTransforms = nullptr;
    const nVXCompGeom::cOrthogonalTransform* mInversePoseTransforms = nullptr;
    std::deque<int32_t> mLODsToLoadHint;
    std::vector<tLODGeometryName> mLODGeometryNames;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShape();
uint32_t VXCOM_nVXSceneGraph_cShapeCLSID();
