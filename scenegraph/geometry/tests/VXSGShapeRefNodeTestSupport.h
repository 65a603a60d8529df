#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGReferentNodeT.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGDisplayList.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"
#include "scenegraph/materials/VXSGMaterialAttributes.h"
#include "numerics/VXCompGeomShapeObjects.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXTestMaterialManager.h"

// What the shape reference node tests run on: stand-in shapes whose info, channels, bindings and boxes the
// test sets and which note every AddGeometryToDisplayList; a display list that notes part indices and what
// nodes add; a material manager whose handles name material attributes objects; and a scene-graph system
// service handing those out.
namespace nVXSGShapeRefTest {

using nVXSceneGraph::cIShape;
using nVXSceneGraph::cShapeRefNode;
using nVXSceneGraph::cShapeRefNodeImpl;

// Handle i names materials[i]; a handle without attributes gives a record without them. Names and shaders
// for the picture test: `names` gives the handles of names, `shaders` (borrowed) the shaders of handles.
class cAttributeMaterials : public vx::testing::cTestMaterialManager {
public:
    // The null test comes first because building the std::string key from a null pointer is
    // undefined. A null or unknown name both give kNullHandle.
    uint32_t HandleForMaterial(const char* name) override {
        const auto found = name != nullptr ? names.find(name) : names.end();
        return found != names.end() ? found->second : kNullHandle;
    }
    // The lookup uses the handle alone; the render context and the remaining arguments have no
    // influence. The pointer is handed out without adding a reference, so the test must keep the
    // shader alive while it is in the map.
    nVXSceneGraph::cIShader* ShaderFromHandle(uint32_t handle, const nVXSceneGraph::cRenderShaderContext&, bool,
                                              uint32_t, uint32_t) override {
        const auto found = shaders.find(handle);
        return found != shaders.end() ? found->second : nullptr;
    }
    // Back to no materials.
    void Clear() {
        // Erasing `materials` gives up the references held on the attributes objects, while
        // `shaders` holds plain pointers that are merely forgotten.
        materials.clear();
        names.clear();
        shaders.clear();
    }
    // Handles carry no count here: duplicating or releasing one changes nothing, and an entry
    // stays until the test or Clear removes it. A test can therefore pick handle numbers freely.
    void DuplicateHandle(uint32_t) override {}
    void ReleaseHandle(uint32_t) override {}
    // An unknown handle returns the record as default-constructed, without the name. A handle that
    // is present but maps to null attributes still gets the name "material", so the two cases can
    // be told apart.
    tMaterialInfoRecord MaterialInfoFromHandle(uint32_t handle) const override {
        tMaterialInfoRecord record;
        const auto found = materials.find(handle);
        if (found != materials.end()) {
            record.name = "material";
            record.attributes = found->second;
        }
        return record;
    }
    std::map<uint32_t, cKJAutoRefCount<nVXSceneGraph::cIMaterialAttributes>> materials;
    std::map<std::string, uint32_t> names;
    std::map<uint32_t, nVXSceneGraph::cIShader*> shaders;
};

// The managers live for the whole program: the scene utilities keep the first ones they find.
inline cAttributeMaterials& Materials() {
    // The static is initialised once, on the first call. The AddRef takes a reference that is
    // never given back, so the count cannot fall to zero when other holders let go, and the
    // manager is not destroyed at program exit either.
    static auto* sManager = [] {
        auto* manager = new cAttributeMaterials();
        manager->AddRef();
        return manager;
    }();
    return *sManager;
}

// A display list that notes the calls of the nodes.
class cRecordingDisplayList
    : public nVXEvent::cAbstractBehaviorTypeT<nVXSceneGraph::cIDisplayList, nVXEvent::cRefSingleThreaded> {
public:
    struct cGeometryCall {
        uint32_t flags;
        const void* const* partData;
        const float* weights;
        const nVXCompGeom::cOrthogonalTransform* bones;
        uint32_t firstPartIndex;
    };
    // One AddRenderable call. The box is copied, but the node is a plain pointer without a
    // reference.
    struct cRenderableCall {
        nVXSceneGraph::cIRenderableNode* node;
        nVXCompGeom::cBoundingBox box;
        uint8_t clipMask;
    };

    bool Init() override { return true; }
    void Shutdown() override {}
    void NextFrame(float) override { ++frame; }
    // Hands out consecutive ranges from a counter that starts at 1, which leaves 0 free to mean
    // "no range". On a fresh list a request for 3 returns 1 and moves `next` to 4, and the
    // following request returns 4. Allocations are not logged, unlike reallocations and frees.
    uint32_t AllocPartIndices(uint32_t count) override {
        const uint32_t first = next;
        next += count;
        return first;
    }
    // Goes through FreePartIndices, so a reallocation of a non-empty range leaves two log entries,
    // "realloc" and then "free". Example: after a first request for 2 indices (range 1, next 3),
    // reallocating 1, 2 to 3 indices logs "realloc 1 2 3" and "free 1 2", returns 3 and leaves
    // next at 6.
    uint32_t ReallocPartIndices(uint32_t first, uint32_t oldCount, uint32_t newCount) override {
        log.push_back("realloc " + std::to_string(first) + " " + std::to_string(oldCount) + " " +
                      std::to_string(newCount));
        // An old count of 0 means there was no range to give back, so no "free" entry appears. A
        // new count of 0 returns 0 without touching the counter.
        if (oldCount > 0) {
            FreePartIndices(first, oldCount);
        }
        return newCount > 0 ? AllocPartIndices(newCount) : 0;
    }
    // Freed indices are not reused: `next` stays where it is, so a range given out later never
    // overlaps a freed one until Clear resets the counter.
    void FreePartIndices(uint32_t first, uint32_t count) override {
        log.push_back("free " + std::to_string(first) + " " + std::to_string(count));
    }
    void BeginRenderScene() override {}
    void EndRenderScene() override {}
    // No render context is ever produced, so code that opens a view on this list must cope with
    // null.
    nVXSceneGraph::cRenderContextEx* BeginView(nVXSceneGraph::cIViewerRefNodeBase*, const nVXNumerics::cVector2f&,
                                               const nVXNumerics::cVector2f&, const nVXNumerics::cVector2f&,
                                               const nVXCompGeom::cAffineTransform&, const nVXNumerics::cSqMatrix4f&,
                                               const nVXNumerics::cSqMatrix4f&) override {
        return nullptr;
    }
    void EndView(uint32_t, const uint32_t*, uint32_t) override {}
    // The transform is dropped; a test can check the node, its box and its clip mask, in call
    // order.
    void AddRenderable(nVXSceneGraph::cIRenderableNode* node, const nVXCompGeom::cAffineTransform&,
                       const nVXCompGeom::cBoundingBox& box, uint8_t clipMask) override {
        renderables.push_back({node, box, clipMask});
    }
    void AddLightRef(nVXSceneGraph::cILightRefNode*, uint8_t) override {}
    void AddViewerRef(nVXSceneGraph::cIViewerRefNodeBase*, uint8_t) override {}
    void AddGeometry(nVXSceneGraph::cIGeometryRender*, uint32_t, const uint32_t*, const void* const**,
                     const float**, const nVXSceneGraph::tRenderGroupPair*, const nVXCompGeom::cOrthogonalTransform*,
                     uint32_t) override {}
    void AddRenderStrategyCompositingPassGeometry(nVXSceneGraph::cIGeometryRender*, uint32_t,
                                                  const nVXSceneGraph::cRenderContext&, uint32_t) override {}
    void AddLight(nVXSceneGraph::cILight*, const nVXCompGeom::cAffineTransform&) override {}
    void SetMaxRenderViewRecursion(uint32_t) override {}
    void SetRenderStrategy(nVXSceneGraph::cIDisplayListRenderStrategy*) override {}
    void SetDynamicVertexBufferSizesInKB(uint32_t, uint32_t) override {}
    void DumpNextRenderedScenes(const char*, uint32_t) override {}
    tDisplayListStatistics Statistics(bool) override { return {}; }
    bool InRenderScene() const override { return false; }
    bool InView() const override { return false; }
    // This is the next free index, not the number handed out: a fresh list answers 1, and after a
    // request for 3 it answers 4.
    uint32_t NumPartIndices() const override { return next; }
    nVXSceneGraph::cIDisplayListRenderStrategy* RenderStrategy() const override { return nullptr; }
    uint32_t FrameNumber() const override { return frame; }
    void DynamicVertexBufferSizesInKB(uint32_t*, uint32_t*) const override {}

    // Back to a fresh list for the next test.
    void Clear() {
        // Numbering starts over at 1, so a node that kept its range across this call would share
        // indices with nodes allocated later. Release nodes before the list is cleared.
        next = 1;
        frame = 0;
        log.clear();
        renderables.clear();
    }

    uint32_t next = 1;
    uint32_t frame = 0;
    std::vector<std::string> log;
    std::vector<cRenderableCall> renderables;
};

// The display list lives for the whole program too: the scene utilities keep the first one they find.
inline cRecordingDisplayList& DisplayList() {
    // The list keeps one reference on itself for good, like the material manager, so a fixture
    // dropping its own reference does not delete it. Only its contents change between tests.
    static auto* sList = [] {
        auto* list = new cRecordingDisplayList();
        list->AddRef();
        return list;
    }();
    return *sList;
}

// A shape of the test's: its info, channel names, bindings and box are set by the test.
class cStandInShape : public nVXSceneGraph::cReferentNodeT<cIShape, nVXSceneGraph::cReferentNodeImpl> {
public:
    // Answers cIShape itself, with a reference the caller must release. A null `out` skips this
    // branch and is left to the base class, as is any other interface.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cIShape::kIID) {
            *out = static_cast<cIShape*>(this);
            AddRef();
            return true;
        }
        return cReferentNodeT::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override { return iid == cIShape::kIID || cReferentNodeT::Supports(iid); }
    cIVXPersistResource2* Resource() override { return nullptr; }
    // Writes nothing through the out pointer, so a caller sees whatever it had stored there
    // beforehand.
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}

    nVXSceneGraph::cISGResource* AsISGResource() override { return nullptr; }
    void SetMaterialBinding(const char*, const char*) override {}
    void SetMaterialBindingForAllSubsets(const char*) override {}
    void AddToRenderGroup(const char*, const char*) override {}
    void AddToRenderGroups(uint32_t, const char*) override {}
    void RemoveFromRenderGroup(const char*, const char*) override {}
    void RemoveFromRenderGroups(uint32_t, const char*) override {}
    void SetRenderGroupID(uint32_t, const char*) override {}
    void AddGeometry(nVXSceneGraph::cIGeometryNode*, int32_t) override {}
    void RemoveGeometry(int32_t) override {}
    void LoadAllGeometries() override {}
    void RefreshLODGeometries() override {}
    void InitializeDeviceDependentResources(const char*) override {}
    // Plays the shape's part in the cursor protocol: a caller can pass the same two cursors to
    // several shapes in turn, and each finds its own data where the previous one stopped. With 2
    // parts and 3 channels, the part cursor moves by 2 and the weight cursor by 3.
    void AddGeometryToDisplayList(uint32_t flags, const void* const** partData, const float** weights,
                                  const nVXCompGeom::cOrthogonalTransform* bones,
                                  const nVXSceneGraph::cRenderQueryContext&, uint32_t handle) override {
        // The cursors must be noted before they are advanced below, otherwise the record would
        // show the next shape's data. A null cursor pointer is recorded as null and is not
        // advanced.
        calls.push_back({flags, partData != nullptr ? *partData : nullptr, weights != nullptr ? *weights : nullptr,
                         bones, handle});
        if (partData != nullptr) {
            *partData += parts.size();
        }
        if (weights != nullptr) {
            *weights += channels.size();
        }
    }
    nVXSceneGraph::cIGeometryNode* GeometryRepresentationForLOD(int32_t) override { return nullptr; }
    nVXSceneGraph::cIGeometryNode* GeometryRepresentationForHighestLOD() override { return nullptr; }
    void SetLODsToLoadHint(int32_t, const int32_t*) override {}
    const nVXSceneGraph::cISGResource* AsISGResource() const override { return nullptr; }
    // The pointers lead into this shape's own vectors, so they hold only until `parts` or
    // `inversePoses` is changed. Empty vectors are reported as null, because data() of an empty
    // vector need not be null.
    nVXSceneGraph::cShapeInfo Info() const override {
        nVXSceneGraph::cShapeInfo info;
        info.numParts = static_cast<uint32_t>(parts.size());
        info.partMaterials = parts.empty() ? nullptr : parts.data();
        info.numMorphTargets = static_cast<uint32_t>(channels.size());
        info.numPoseTransforms = static_cast<uint32_t>(inversePoses.size());
        info.numLODs = lods;
        info.inversePoseTransforms = inversePoses.empty() ? nullptr : inversePoses.data();
        return info;
    }
    const char* BoundMaterialName(const char*) const override { return nullptr; }
    // The subset name is ignored and the whole list is returned. Both ends are fixed here, with
    // the end at the current size, so do not change `bindings` while a sequence is being walked.
    tSubsetBindingSequence SubsetBindings(const char*) const override {
        return tSubsetBindingSequence(new cBindingIterator(&bindings, 0),
                                      new cBindingIterator(&bindings, bindings.size()));
    }
    const nVXSceneGraph::cIGeometryNode* GeometryRepresentationForLOD(int32_t) const override { return nullptr; }
    const nVXSceneGraph::cIGeometryNode* GeometryRepresentationForHighestLOD() const override { return nullptr; }
    void LODsInUse(ivector<int32_t>&) const override {}
    void LODToRender(ivector<int32_t>&) const override {}
    // There is no range check: `index` must be below channels.size(). The two C strings belong to
    // the shape and last only as long as that channel entry.
    tMorphTargetName MorphTargetChannelName(uint32_t index) const override {
        return {channels[index].first.c_str(), channels[index].second.c_str()};
    }
    void GrowShapeBoundingBox(nVXCompGeom::cBoundingBox* out) const override { out->Grow(box); }
    // Ignores the transform, the level and the bones, so a posed shape reports the same box as an
    // unposed one and expected boxes stay easy to compute.
    void GrowShapeBoundingBox(nVXCompGeom::cBoundingBox* out, const nVXCompGeom::cOrthogonalTransform&, int32_t,
                              const nVXCompGeom::cOrthogonalTransform*) const override {
        out->Grow(box);
    }

    // Parts bound to the material handles given, one binding per distinct handle.
    void SetParts(const std::vector<uint32_t>& handles) {
        // Replaces the earlier parts and bindings. SetParts({5, 5, 7}) gives three parts but two
        // bindings, for 5 and 7, in order of first appearance. The null handle gets no special
        // treatment and yields a binding too.
        parts.clear();
        bindings.clear();
        for (uint32_t handle : handles) {
            parts.emplace_back(handle);
            if (std::none_of(bindings.begin(), bindings.end(),
                             [handle](const nVXSceneGraph::cSubsetBinding& b) { return b.materialHandle == handle; })) {
                nVXSceneGraph::cSubsetBinding binding;
                // The bindings share one subset name, so tests have to tell them apart by material
                // handle.
                binding.subsetName = "subset";
                binding.materialHandle = handle;
                bindings.push_back(binding);
            }
        }
    }

    std::vector<nKJSceneGraph::cMaterialHandleRef> parts;
    std::vector<nVXSceneGraph::cSubsetBinding> bindings;
    std::vector<std::pair<std::string, std::string>> channels;
    std::vector<nVXCompGeom::cOrthogonalTransform> inversePoses;
    uint32_t lods = 1;
    // A cube of side 2 around the origin, used unless the test sets another box.
    nVXCompGeom::cBoundingBox box{nVXCompGeom::cPoint(-1.0f, -1.0f, -1.0f), nVXCompGeom::cPoint(1.0f, 1.0f, 1.0f)};
    // Grows with every AddGeometryToDisplayList; the shape does not empty it, so a test that draws
    // twice clears it in between or counts both.
    std::vector<cRecordingDisplayList::cGeometryCall> calls;

private:
    // Walks a shape's bindings by index. It borrows the vector, so the shape must outlive the
    // sequence, and it carries its own reference count because sequences hold iterators through
    // AddRef and Release.
    class cBindingIterator final : public cIVXBidirectionalIterator<nVXSceneGraph::cSubsetBinding> {
    public:
        using tBase = cIVXIterator<nVXSceneGraph::cSubsetBinding>;
        cBindingIterator(const std::vector<nVXSceneGraph::cSubsetBinding>* list, size_t position)
            : mList(list), mPosition(position) {}
        virtual ~cBindingIterator() = default;
        bool QueryInterface(uint32_t, void**) override { return false; }
        uint32_t AddRef() override { return ++mCount; }
        // The count starts at 0, so an iterator nobody has referenced yet is also deleted by its
        // first Release. Testing for <= 1 covers that case and keeps the unsigned count from
        // wrapping below zero.
        uint32_t Release() override {
            if (mCount <= 1) {
                delete this;
                return 0;
            }
            return --mCount;
        }
        // The copy starts at the same position with a count of its own, still 0, so whoever asked
        // for it must take the first reference.
        cBindingIterator* Clone() const override { return new cBindingIterator(mList, mPosition); }
        // Compares positions only, not the vectors, so it is meaningful just for iterators of the
        // same shape. A null pointer or another iterator type fails the cast and counts as
        // unequal.
        bool Equal(const tBase* other) const override {
            const auto* same = dynamic_cast<const cBindingIterator*>(other);
            return same != nullptr && same->mPosition == mPosition;
        }
        // Returns a copy. The position must be below the vector's size, so the end iterator may
        // not be read.
        nVXSceneGraph::cSubsetBinding Current() const override { return (*mList)[mPosition]; }
        void Next() override { ++mPosition; }
        void Prev() override { --mPosition; }

    private:
        const std::vector<nVXSceneGraph::cSubsetBinding>* mList;
        size_t mPosition;
        uint32_t mCount = 0;
    };
};

inline cKJAutoRefCount<cStandInShape> NewShape() {
    return cKJAutoRefCount<cStandInShape>(new cStandInShape());
}
inline cKJAutoRefCount<cShapeRefNode> NewNode() {
    return cKJAutoRefCount<cShapeRefNode>(new cShapeRefNode());
}

// A material attributes object with `counts[t]` attributes of each material-float type, named "a0", "a1"
// and so on, each default holding (1 + t + 10 j) in every component.
inline cKJAutoRefCount<nVXSceneGraph::cIMaterialAttributes> MakeAttributes(const char* name,
                                                                           const std::vector<uint32_t>& counts) {
    cKJAutoRefCount<nVXSceneGraph::cIMaterialAttributes> attributes(new nVXSceneGraph::cMaterialAttributes());
    attributes->SetName(name);
    // The index into `counts` selects the type: 0 scalar, 1 two, 2 three, and 3 or more four
    // components. Counts of {2, 0, 1} give two scalars, "a0" and "a1", holding 1 and 11, no
    // two-component attribute, and one three-component "a0" holding 3.
    for (uint32_t t = 0; t < counts.size(); ++t) {
        for (uint32_t j = 0; j < counts[t]; ++j) {
            // The units digit tells the type and the tens digit the position within it: the second
            // three-component attribute (t 2, j 1) holds 1 + 2 + 10 = 13. A mixed-up type or index
            // thus shows in the value.
            const float v = static_cast<float>(1 + t + 10 * j);
            const std::string attribute = "a" + std::to_string(j);
            switch (t) {
            case 0:
                attributes->AddMaterialAttribute(attribute.c_str(), nVXEvent::cScalarEventFloat(v));
                break;
            case 1:
                attributes->AddMaterialAttribute(attribute.c_str(), nVXEvent::cVector2fEvent(nVXNumerics::cVector2f(v, v)));
                break;
            case 2:
                attributes->AddMaterialAttribute(attribute.c_str(),
                                                 nVXEvent::cVector3fEvent(nVXNumerics::cVector3f(v, v, v)));
                break;
            default:
                attributes->AddMaterialAttribute(attribute.c_str(),
                                                 nVXEvent::cVector4fEvent(nVXNumerics::cVector4f(v, v, v, v)));
                break;
            }
        }
    }
    return attributes;
}

// The scene-graph system service of the tests.
class cRefTestSystem : public cKJSystemService, public nVXSceneGraph::cISceneGraphSystemPrivate {
public:
    cRefTestSystem() : cKJSystemService(kServiceID, 200000) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        // The explicit cast matters because the class has two bases: the interface part need not
        // sit at the object's own address, and a void pointer would lose the adjustment.
        if (iid == cISceneGraphSystem::kIID || iid == cISceneGraphSystemPrivate::kIID) {
            *out = static_cast<cISceneGraphSystemPrivate*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both bases declare reference counting. Sending both functions to cKJSystemService gives the
    // object a single count, whichever interface a holder uses.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }

    // A pair of null iterators stands for no scenes.
    tSceneSequence Scenes() override { return tSceneSequence(nullptr, nullptr); }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override { return &Materials(); }
    nVXSceneGraph::cITextureManager* TextureManager() override { return nullptr; }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    nVXSceneGraph::cIStringPool* StringPool() override { return nVXSceneGraph::cStringPool::Instance(); }
    // Inside this class the name DisplayList means this method, not the namespace function, so the
    // list comes from the member that the fixture fills in.
    nVXSceneGraph::cIDisplayList* DisplayList() override { return displayList; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return nullptr; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return nullptr; }
    void AddSceneNode(nVXSceneGraph::cISceneNode*) override {}
    void RemoveSceneNode(nVXSceneGraph::cISceneNode*) override {}

    // Borrowed, and null until SetUp assigns it. The fixture's `mList` keeps the list referenced
    // meanwhile.
    nVXSceneGraph::cIDisplayList* displayList = nullptr;
};

// The geometry fixture with the service above and a recording display list.
class cShapeRefFixture : public nVXSGGeometryTest::cGeometryFixture {
protected:
    void SetUp() override {
        // The base fixture goes first because the services below are added to its framework.
        cGeometryFixture::SetUp();
        cKJAutoRefCount<cIVXSystemService> events(new nVXEvent::cEventSystemService());
        ASSERT_TRUE(mFramework.AddSystemService(events));
        mList = &DisplayList();
        mList->Clear();
        mSystem = new cRefTestSystem();
        // Set before the system is registered, so nobody can get the system from the framework
        // while its display list is still null.
        mSystem->displayList = mList;
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
        // Done after both services are in place, so that lookups cached by an earlier test are
        // made again and find this test's system.
        KJ::ResetServiceCaches();
        Materials().Clear();
        // The scene utilities keep the managers they found first; these tests expect their own.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(&Materials());
        nVXSceneGraph::InstallPartitioningSupport();
    }
    // Undoes SetUp roughly in reverse. The base fixture goes last, since the system has to be
    // removed from a framework that still exists.
    void TearDown() override {
        nVXSceneGraph::SetSpatialUpdate(nullptr);
        Materials().Clear();
        // GoogleTest runs TearDown even when an ASSERT ended SetUp early, so the system may not
        // have been created.
        if (mSystem != nullptr) {
            mFramework.RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        KJ::ResetServiceCaches();
        mList = nullptr;
        cGeometryFixture::TearDown();
    }

    // The AttributeInfosUpdated notifications the node sent while `action` ran.
    template <class F> int AttributeInfosUpdatedDuring(cShapeRefNode* node, F action) {
        // A recorder stands in as the target of the node's notification and writes what it
        // receives to `mTrace`.
        cKJAutoRefCount<vx::testing::cRecorder> target = vx::testing::MakeRecorder("t", &mTrace);
        node->ConnectTarget(kAttributeInfosUpdated, target, kAttributeInfosUpdated);
        // Cleared after connecting and before the action, so entries from connecting or from
        // earlier calls are not counted.
        mTrace.clear();
        action();
        node->DisconnectTarget(kAttributeInfosUpdated, target, kAttributeInfosUpdated);
        // rfind with position 0 matches only at the start of an entry, so the test is "begins
        // with". The digits are kAttributeInfosUpdated in hexadecimal; entries from other
        // recorders or messages are passed over.
        return static_cast<int>(std::count_if(mTrace.begin(), mTrace.end(), [](const std::string& entry) {
            return entry.rfind("t<-N E9DD42CF", 0) == 0;
        }));
    }

    // The node's block as the persist writer stores it, and a block read into a node.
    static nVXSGRecordTest::tBytes NodeBlock(const cShapeRefNode* node) {
        // The harness calls back into the node's WriteTo when the block is written. The lambda
        // holds a plain node pointer, which is enough because the harness is used and dropped
        // within this call.
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        harness->mWrite = [node](cIVXPersistWriter* writer) { return node->WriteTo(writer); };
        return WrittenBlocks(harness);
    }
    static bool ReadInto(cShapeRefNode* node, const nVXSGRecordTest::tBytes& block) {
        bool answer = false;
        // Two things must succeed: the record must be read, and the node must have accepted its
        // data. The && evaluates ReadBlocks first, and it is this call that fills `answer`; if the
        // callback never runs, `answer` stays false.
        return ReadBlocks(ReadingHarness(node, answer), nVXSGBlockTest::cHarnessResource::kCLSID, block) &&
               answer;
    }
    // The same through a record of the fixture's package.
    bool ReadIntoFromPackage(cShapeRefNode* node, const nVXSGRecordTest::tBytes& block) {
        bool answer = false;
        return ReadBlocksFromPackage(ReadingHarness(node, answer), nVXSGBlockTest::cHarnessResource::kCLSID,
                                     block) &&
               answer;
    }
    // A resource whose block is read into `node`; the node's answer goes to `answer`.
    static cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> ReadingHarness(cShapeRefNode* node,
                                                                            bool& answer) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        // `answer` is captured by reference, so the caller's variable must live until the harness
        // has been read. The result is also returned to the harness, so a refusal by the node is
        // visible on both paths.
        harness->mRead = [node, &answer](cIVXPersistReader* reader) {
            answer = node->ReadFrom(reader);
            return answer;
        };
        return harness;
    }
    // A ray as a shape of the geometry library.
    static cKJAutoRefCount<nVXCompGeom::cIRay3> Ray(const nVXCompGeom::cPoint& origin, const nVXCompGeom::cDirection& direction) {
        // The factory yields an unknown interface, which is then queried for cIRay3. `ray` takes
        // its own reference, so the object survives when `made` goes out of scope. The query
        // result is not checked: the factory object must support cIRay3.
        cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXCompGeom_CreatecRay3());
        cKJAutoRefCount<nVXCompGeom::cIRay3> ray;
        made->QueryInterface(nVXCompGeom::cIRay3::kIID, ray.AsPPVoidParam());
        ray->DataRef() = nVXCompGeom::cRay(origin, direction);
        return ray;
    }

    // Used both as the message the node sends and as the one the target receives; the text matched
    // in AttributeInfosUpdatedDuring must change along with it.
    static constexpr uint32_t kAttributeInfosUpdated = 0xE9DD42CF;
    vx::testing::EventTrace mTrace;
    cKJAutoRefCount<cRecordingDisplayList> mList;
    cKJAutoRefCount<cRefTestSystem> mSystem;
};

} // namespace nVXSGShapeRefTest
