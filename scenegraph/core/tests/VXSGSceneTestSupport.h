#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJSystemService.h"
#include "resdb/VXPersistResourceManager.h"
#include "numerics/VXCompGeomShapeObjects.h"
#include "scenegraph/core/VXSGBoundedNodeT.h"
#include "scenegraph/core/VXSGPartitionNodeT.h"
#include "scenegraph/core/VXSGQueries.h"
#include "scenegraph/core/VXSGRenderGroupManager.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"

// What the scene's nodes meet around them: a render group manager and a system service that stand in
// for the ones the display library builds, a partition that holds what lies inside its box, renderable
// and infinite nodes, and the strategies of the queries.
namespace nVXSGSceneTest {

using nVXSceneGraph::cBoundedNodeImpl;
using nVXSceneGraph::cExplicitBoundNode;
using nVXSceneGraph::cIBoundedNode;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIPartitionNode;
using nVXSceneGraph::cIRenderableNode;
using nVXSceneGraph::cISceneNode;
using nVXSceneGraph::cSceneNode;
using nVXCompGeom::cBoundingBox;
using nVXCompGeom::cPoint;
using nVXNumerics::cVector3f;

// Group names with fixed indexes, "Practical" first, compared without ASCII case; once 32 exist every
// name answers 0. The accessors keep the first manager they find for the whole process, so there is one
// for the whole test program, reset by each fixture.
class cStandInRenderGroupManager : public nVXSceneGraph::cIRenderGroupManager {
public:
    static cStandInRenderGroupManager& Instance() {
        static cStandInRenderGroupManager sManager;
        return sManager;
    }

    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    uint32_t RenderGroupBit(const char* groupName) override {
        const std::string wanted = Folded(groupName);
        for (uint32_t i = 0; i < names.size(); ++i) {
            if (Folded(names[i].c_str()) == wanted) {
                return i;
            }
        }
        if (names.size() == 32) {
            return 0;
        }
        names.emplace_back(groupName != nullptr ? groupName : "");
        return static_cast<uint32_t>(names.size() - 1);
    }
    uint32_t NumRenderGroups() override { return static_cast<uint32_t>(names.size()); }
    const char* GroupName(uint32_t bit) override {
        return bit < names.size() && !names[bit].empty() ? names[bit].c_str() : nullptr;
    }

    void Reset() { names = {"Practical"}; }

    std::vector<std::string> names{"Practical"};

private:
    static std::string Folded(const char* text) {
        std::string folded = text != nullptr ? text : "";
        std::transform(folded.begin(), folded.end(), folded.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return folded;
    }
};

// The system service as scene nodes and renderables see it: the scenes it was told about and the stand-in
// render group manager.
class cStandInSceneSystem : public nVXSceneGraph::cISceneGraphSystemPrivate, public cKJSystemService {
public:
    cStandInSceneSystem() : cKJSystemService(kServiceID, 200000) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && (iid == cISceneGraphSystemPrivate::kIID || iid == cISceneGraphSystem::kIID)) {
            *out = static_cast<cISceneGraphSystemPrivate*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }

    tSceneSequence Scenes() override {
        return tSceneSequence(new cKJNullRandomAccessIterator<cISceneNode*>(),
                              new cKJNullRandomAccessIterator<cISceneNode*>());
    }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override { return nullptr; }
    nVXSceneGraph::cITextureManager* TextureManager() override { return nullptr; }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override {
        return withoutGroups ? nullptr : &cStandInRenderGroupManager::Instance();
    }
    nVXSceneGraph::cIStringPool* StringPool() override { return nullptr; }
    nVXSceneGraph::cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return nullptr; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return nullptr; }
    void AddSceneNode(cISceneNode* scene) override { scenes.insert(scene); }

    // A service that has no render group manager to hand out.
    bool withoutGroups = false;
    void RemoveSceneNode(cISceneNode* scene) override { scenes.erase(scene); }

    std::set<cISceneNode*> scenes;

protected:
    ~cStandInSceneSystem() override = default;
};

// A renderable node that notes each AddSelfToDisplayList.
class cTestRenderable
    : public nVXSceneGraph::cRenderableNodeT<cIRenderableNode, nVXSceneGraph::cRenderableNodeImpl> {
public:
    uint32_t AddRef() override { return cRenderableNodeT::AddRef(); }
    uint32_t Release() override { return cRenderableNodeT::Release(); }
    void Clone(uint32_t mode, uint32_t iid, void** out, nVXSceneGraph::cINodeCloneContext* context) const override {
        cKJAutoRefCount<cTestRenderable> copy(new cTestRenderable());
        if (mode != nVXSceneGraph::kCloneBlank) {
            mImpl.InitClone(this, copy, &copy->mImpl, mode, context);
        }
        nVXSceneGraph::HandOutClone(copy.operator->(), iid, out);
    }
    void AddSelfToDisplayList(const nVXSceneGraph::cRenderQueryContext&, uint8_t) override { ++shown; }
    void AddElementsToDisplayList(const nVXSceneGraph::cRenderQueryContext&, uint8_t) override {}

    int shown = 0;
};

// An explicit-bound node that no box bounds.
class cInfiniteNode : public cExplicitBoundNode {
public:
    bool InfiniteSpatialExtent() const override { return true; }
};

// A partition that holds every node and partition whose box lies inside its own box (a fixed world box),
// and notes the places the scene gives it and how often it was offered a node.
class cBoxPartition
    : public nVXSceneGraph::cPartitionNodeT<cIPartitionNode, nVXSceneGraph::cPartitionNodeImpl> {
public:
    explicit cBoxPartition(const cBoundingBox& box) : mBox(box) {}
    // Like every partition, it forgets itself in the nodes it still holds.
    ~cBoxPartition() override {
        for (cIBoundedNode* node : held) {
            node->SetPartitionInfo(nullptr, 0);
        }
    }

    uint32_t AddRef() override { return cPartitionNodeT::AddRef(); }
    uint32_t Release() override { return cPartitionNodeT::Release(); }
    void Clone(uint32_t, uint32_t, void**, nVXSceneGraph::cINodeCloneContext*) const override {}

    void SetPartitionInfo(cIPartitionNode* partition, uint32_t handle) override {
        places.emplace_back(partition, handle);
        cPartitionNodeT::SetPartitionInfo(partition, handle);
    }
    cBoundingBox NodeBoundingBox() const override { return mBox; }
    cBoundingBox NodeBoundingBox(const nVXCompGeom::cAffineTransform&) const override { return mBox; }
    bool Intersect(const nVXCompGeom::cILinear3&) const override { return true; }

    void FlushPartition() override {
        for (cIBoundedNode* node : std::vector<cIBoundedNode*>(held)) {
            RemoveNode(node);
            nVXSceneGraph::SetNodePartitioningUpdateReq(node);
        }
    }
    void RemovePartition(cIPartitionNode* partition) override { RemoveNode(partition); }
    void RemoveNode(cIBoundedNode* node) override {
        const auto found = std::find(held.begin(), held.end(), node);
        if (found != held.end()) {
            held.erase(found);
            node->SetPartitionInfo(nullptr, 0);
        }
    }
    bool PartitioningUpdateForSubpartition(cIPartitionNode* partition) override {
        return PartitioningUpdateForNode(partition);
    }
    bool PartitioningUpdateAddPartition(cIPartitionNode* partition) override {
        return PartitioningUpdateAddNode(partition);
    }
    bool PartitioningUpdateForNode(cIBoundedNode* node) override {
        if (mBox.Contains(node->NodeBoundingBox())) {
            return true;
        }
        RemoveNode(node);
        return false;
    }
    bool PartitioningUpdateAddNode(cIBoundedNode* node) override {
        ++offered;
        if (!mBox.Contains(node->NodeBoundingBox())) {
            return false;
        }
        held.push_back(node);
        node->SetPartitionInfo(this, 0);
        return true;
    }
    uint32_t SubQuery(nVXSceneGraph::cIIntersectionQueryStrategy* strategy,
                      const nVXCompGeom::cILinear3& linear) override {
        for (cIBoundedNode* node : held) {
            if (strategy->DoQueryNode(node, linear) == 1) {
                return 1;
            }
        }
        return 0;
    }
    uint32_t SubQuery(nVXSceneGraph::cIIntersectionQueryStrategy*, const nVXCompGeom::cIBound&,
                      const nVXCompGeom::cAffineTransform&) override {
        return 0;
    }
    void SubQueryNearer(float* distance, cIBoundedNode** nearest,
                        nVXSceneGraph::cINearerIntersectionQueryStrategy* strategy,
                        const nVXCompGeom::cILinear3& linear) override {
        for (cIBoundedNode* node : held) {
            strategy->DoQueryNode(nearest, distance, node, linear);
        }
    }
    void SubQueryPotentiallyVisible(const nVXSceneGraph::cRenderQueryContext&) override {}

    std::vector<cIBoundedNode*> held;
    std::vector<std::pair<cIPartitionNode*, uint32_t>> places;
    int offered = 0;

private:
    cBoundingBox mBox;
};

// Takes every node the line meets, in the order offered.
class cCollectStrategy : public cKJUnknownImplT<nVXSceneGraph::cIIntersectionQueryStrategy> {
public:
    uint32_t DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cILinear3& linear) override {
        if (node->Intersect(linear)) {
            found.push_back(node);
        }
        return 0;
    }
    uint32_t DoQueryNode(cIBoundedNode* node, const nVXCompGeom::cIBound& bound,
                         const nVXCompGeom::cAffineTransform& transform) override {
        if (node->Intersect(bound, transform)) {
            found.push_back(node);
        }
        return 0;
    }
    void Reset() override { found.clear(); }
    bool StatusAndReset() override {
        const bool status = !found.empty();
        Reset();
        return status;
    }
    bool Status() const override { return !found.empty(); }

    std::vector<cIBoundedNode*> found;
};

// Keeps the node whose surface the line meets first.
class cNearestStrategy : public cKJUnknownImplT<nVXSceneGraph::cINearerIntersectionQueryStrategy> {
public:
    void DoQueryNode(cIBoundedNode** nearest, float* distance, cIBoundedNode* node,
                     const nVXCompGeom::cILinear3& linear) override {
        if (node->NearerIntersection(distance, linear)) {
            *nearest = node;
        }
    }
};

// A box bound of the given size centred on the origin.
inline cKJAutoRefCount<nVXCompGeom::cTranslatedCuboidShape> Cube(float size) {
    return cKJAutoRefCount<nVXCompGeom::cTranslatedCuboidShape>(
        new nVXCompGeom::cTranslatedCuboidShape(cVector3f(size, size, size), cVector3f(0.0f, 0.0f, 0.0f)));
}

// An explicit-bound node at the point with a cube of the size (none for size 0).
inline cKJAutoRefCount<cExplicitBoundNode> BoxAt(float x, float y, float z, float size = 1.0f) {
    cKJAutoRefCount<cExplicitBoundNode> node(new cExplicitBoundNode());
    node->SetTranslation(cVector3f(x, y, z));
    if (size > 0.0f) {
        node->SetBound(Cube(size));
    }
    return node;
}

inline bool SameBox(const cBoundingBox& box, const cPoint& minimum, const cPoint& maximum) {
    return box.Minimum() == minimum && box.Maximum() == maximum;
}

// The node fixture with the real partitioning support, the stand-in service (unless a test goes without)
// and a fresh render group manager.
class cSceneFixture : public nVXSGNodeTest::cNodeFixture {
protected:
    void SetUp() override {
        cNodeFixture::SetUp();
        nVXSceneGraph::InstallPartitioningSupport();
        cStandInRenderGroupManager::Instance().Reset();
        mSystem = new cStandInSceneSystem();
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
    }
    void TearDown() override {
        mFactory = nullptr;
        if (mManager != nullptr) {
            mManager->UnregisterDBSegment(mSegment);
            // Drops the factory's registrations, so that the next test starts with a factory of its own.
            mManager->Shutdown();
            mFramework.RemoveSystemService(mManager);
            mManager = nullptr;
        }
        mFramework.RemoveSystemService(mSystem);
        mSystem = nullptr;
        cNodeFixture::TearDown();
    }

    // The real resource manager as a service over the package segment, loading the scene and resource
    // nodes through the factory.
    void StartManager() {
        mFactory = nVXSceneGraph::cSceneGraphFactory::Instance();
        mManager = new cVXPersistResourceManager();
        ASSERT_TRUE(mFramework.AddSystemService(mManager));
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mManager->RegisterDBSegment(mSegment));
        mFactory->RegisterAsObjectFactory(nVXSceneGraph::cSceneNode::kCLSID);
        mFactory->RegisterAsObjectFactory(0xE519C933);
    }

    cKJAutoRefCount<cStandInSceneSystem> mSystem;
    cKJAutoRefCount<nVXSceneGraph::cSceneGraphFactory> mFactory;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
};

} // namespace nVXSGSceneTest
