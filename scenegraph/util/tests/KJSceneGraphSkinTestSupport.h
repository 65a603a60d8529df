/*
 * Test doubles and scaffolding for code that builds, clones and removes skins on a tree of bones.
 * The test shape writes each material binding into a public list and remembers the mode it was
 * cloned with, so a test can read back what was done to it. The holding node pairs each entry in
 * its shape list with one reference and one manager registration, and this manager count is what
 * tells a shared shape from one with a single holder. The director lets created-by-class-id
 * objects come from here, and must be chained before such an object is asked for. The pool scope
 * has to be alive while tags are in use.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "scenegraph/core/VXSGFindTraversals.h"
#include "scenegraph/core/VXSGReferentNodeT.h"
#include "scenegraph/core/VXSGShapeRefNodeT.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/core/tests/VXSGRefNodeTestSupport.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"

// Shapes and shape-reference nodes for the skin tests, until the geometry library's own land: a shape
// that notes its material bindings and clones itself, and a shape-reference node that, as the real one
// does, holds a reference to each shape and is one of its referent-node managers.
namespace nKJSceneGraphSkinTest {

using nVXSceneGraph::cIShape;
using nVXSceneGraph::cIShapeRefNode;

class cTestShape : public nVXSceneGraph::cReferentNodeT<cIShape, nVXSceneGraph::cReferentNodeImpl> {
public:
    explicit cTestShape(std::string name) : name(std::move(name)) {}

    // Answers for the shape interface itself and hands the caller a reference along with the
    // pointer. A null out pointer or another id goes on to the base class. Supports must accept
    // the same ids, so change the two together.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cIShape::kIID) {
            *out = static_cast<cIShape*>(this);
            AddRef();
            return true;
        }
        return cReferentNodeT::QueryInterface(iid, out);
    }
    bool Supports(uint32_t iid) const override {
        return iid == cIShape::kIID || cReferentNodeT::Supports(iid);
    }
    cIVXPersistResource2* Resource() override { return nullptr; }
    // A new shape named after this one with "'" appended, with the same bindings.
    void Clone(uint32_t mode, uint32_t iid, void** out, nVXSceneGraph::cINodeCloneContext*) const override {
        // The holder keeps the clone alive while QueryInterface adds the caller's reference. When
        // the holder goes at the end of the function, the caller's reference is the one that
        // remains; if the id was refused, the clone goes with the holder.
        cKJAutoRefCount<cTestShape> clone(new cTestShape(name + "'"));
        clone->bindings = bindings;
        // The mode is noted on the clone and not on the source, so a test reads it from the new
        // shape.
        clone->cloneMode = mode;
        clone->QueryInterface(iid, out);
    }

    nVXSceneGraph::cISGResource* AsISGResource() override { return nullptr; }
    void SetMaterialBinding(const char* material, const char* subset) override {
        // A std::string must not be built from a null pointer, so a null name is recorded as the
        // text "(null)". Entries are appended and never replaced, so a second binding of the same
        // subset shows up as a second entry.
        bindings.emplace_back(material != nullptr ? material : "(null)",
                              subset != nullptr ? subset : "(null)");
    }
    void SetMaterialBindingForAllSubsets(const char* material) override {
        bindings.emplace_back(material != nullptr ? material : "(null)", "*");
    }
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
    void AddGeometryToDisplayList(uint32_t, const void* const**, const float**,
                                  const nVXCompGeom::cOrthogonalTransform*,
                                  const nVXSceneGraph::cRenderQueryContext&, uint32_t) override {}
    nVXSceneGraph::cIGeometryNode* GeometryRepresentationForLOD(int32_t) override { return nullptr; }
    nVXSceneGraph::cIGeometryNode* GeometryRepresentationForHighestLOD() override { return nullptr; }
    void SetLODsToLoadHint(int32_t, const int32_t*) override {}
    const nVXSceneGraph::cISGResource* AsISGResource() const override { return nullptr; }
    nVXSceneGraph::cShapeInfo Info() const override { return info; }
    const char* BoundMaterialName(const char*) const override { return nullptr; }
    tSubsetBindingSequence SubsetBindings(const char*) const override {
        return tSubsetBindingSequence(new cKJNullRandomAccessIterator<nVXSceneGraph::cSubsetBinding>(),
                                      new cKJNullRandomAccessIterator<nVXSceneGraph::cSubsetBinding>());
    }
    const nVXSceneGraph::cIGeometryNode* GeometryRepresentationForLOD(int32_t) const override {
        return nullptr;
    }
    const nVXSceneGraph::cIGeometryNode* GeometryRepresentationForHighestLOD() const override {
        return nullptr;
    }
    void LODsInUse(ivector<int32_t>&) const override {}
    void LODToRender(ivector<int32_t>&) const override {}
    tMorphTargetName MorphTargetChannelName(uint32_t) const override { return {nullptr, nullptr}; }
    void GrowShapeBoundingBox(nVXCompGeom::cBoundingBox*) const override {}
    void GrowShapeBoundingBox(nVXCompGeom::cBoundingBox*, const nVXCompGeom::cOrthogonalTransform&, int32_t,
                              const nVXCompGeom::cOrthogonalTransform*) const override {}

    std::string name;
    // (material, subset), "*" for every subset, in the order set.
    std::vector<std::pair<std::string, std::string>> bindings;
    // Keeps this value until the shape is made by Clone, so a shape built directly can be told
    // from one cloned with mode 1.
    uint32_t cloneMode = 0xFFFFFFFF;
    nVXSceneGraph::cShapeInfo info;
};

inline cKJAutoRefCount<cTestShape> Shape(const char* name) {
    return cKJAutoRefCount<cTestShape>(new cTestShape(name));
}
// The cast is unchecked, so a shape passed here must be a cTestShape. A null shape gives the text
// "null" and can be compared like a name.
inline std::string NameOf(const cIShape* shape) {
    return shape == nullptr ? "null" : static_cast<const cTestShape*>(shape)->name;
}

class cHoldingShapeRefNode;

class cHoldingShapeRefImpl : public nVXSGRefNodeTest::cRecordingRefImplT<cIShapeRefNode> {
public:
    using tNode = cHoldingShapeRefNode;

    // A null shape is ignored. Duplicates are not filtered: adding one shape twice makes two
    // entries, two references and two calls to register the manager.
    void ImplAddShape(cIShapeRefNode* node, cIShape* shape) {
        if (shape != nullptr) {
            mShapes.push_back(shape);
            shape->AddRef();
            shape->AddReferentNodeManager(node);
        }
    }
    // Takes out the first matching entry only, so each call undoes one ImplAddShape. A shape that
    // is not in the list is left alone, since no reference was taken for it here.
    void ImplRemoveShape(cIShapeRefNode* node, cIShape* shape) {
        const auto found = std::find(mShapes.begin(), mShapes.end(), shape);
        if (found != mShapes.end()) {
            mShapes.erase(found);
            // The manager is taken off while the list's reference is still held, because Release
            // may destroy the shape.
            shape->RemoveReferentNodeManager(node);
            shape->Release();
        }
    }
    bool ImplHasGeometries(const cIShapeRefNode*) const { return !mShapes.empty(); }
    void InitClone(const cIShapeRefNode* source, cIShapeRefNode* clone, cHoldingShapeRefImpl* cloneImpl,
                   uint32_t mode, nVXSceneGraph::cINodeCloneContext* context) const {
        cRenderableNodeImpl::InitClone(source, clone, cloneImpl, mode, context);
        for (cIShape* shape : mShapes) {
            // Each shape goes through the clone's AddShape, since copying the pointers in mShapes
            // would carry over neither the references nor the manager registrations. The shapes
            // themselves are shared with the source, not cloned.
            clone->AddShape(shape);
        }
    }

    std::vector<cIShape*> mShapes;
    uint16_t mGeomDisplayListFlags = 0;
};

class cHoldingShapeRefNode : public nVXSceneGraph::cShapeRefNodeT<cIShapeRefNode, cHoldingShapeRefImpl> {
public:
    uint32_t AddRef() override { return cShapeRefNodeT::AddRef(); }
    uint32_t Release() override { return cShapeRefNodeT::Release(); }

    // Reads the list directly, in the order of adding. A shape that is taken out and replaced
    // therefore shows its replacement at the end.
    std::vector<std::string> ShapeNames() const {
        std::vector<std::string> names;
        for (cIShape* shape : mImpl.mShapes) {
            names.push_back(NameOf(shape));
        }
        return names;
    }
};

inline cIVXUnknown* CreateHoldingShapeRefNode() {
    return static_cast<cIShapeRefNode*>(new cHoldingShapeRefNode());
}

// The classes the skin functions create: the bone finder, the skin and (as class 0x65245517) the holding
// shape-reference node.
class cSkinTestDirector : public cKJCOMDllDirector {
public:
    cSkinTestDirector() {
        AddCls(nVXSceneGraph::cFindBonesTraversal::kCLSID, VXCOM_nVXSceneGraph_CreatecFindBonesTraversal);
        AddCls(nVXSceneGraph::cSkinExtension::kCLSID, VXCOM_nVXSceneGraph_CreatecSkinExtension);
        AddCls(0x65245517, CreateHoldingShapeRefNode);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D12; }
};

// Called from every SetUp, yet the director is added once, because the initialiser of a static
// local runs only the first time. The director is static as well, since its address is handed on
// and has to stay valid after this call.
inline void ChainSkinTestDirector() {
    static const bool sChained = [] {
        static cSkinTestDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        return true;
    }();
    (void)sChained;
}

// The process's string pool for the tags of these tests, started once; other tests of this program find
// theirs through the system service, so each test hands the accessors back when it ends.
class cProcessPoolScope {
public:
    cProcessPoolScope() {
        nVXSGBlockTest::UseProcessStringPool();
        // Both accessors are given the same pool instance, after the call that selects the
        // process's pool.
        nKJSceneGraph::nManagerCache::gStringPool.store(nVXSceneGraph::cStringPool::Instance());
        nKJSceneGraph::nManagerCache::gProcessPool.store(nVXSceneGraph::cStringPool::Instance());
    }
    ~cProcessPoolScope() {
        nKJSceneGraph::nManagerCache::gStringPool.store(nullptr);
        nKJSceneGraph::nManagerCache::gProcessPool.store(nullptr);
    }
    // A copy would clear the accessors in its destructor while the first scope still needs them,
    // so copying is ruled out.
    cProcessPoolScope(const cProcessPoolScope&) = delete;
    cProcessPoolScope& operator=(const cProcessPoolScope&) = delete;
};

} // namespace nKJSceneGraphSkinTest
