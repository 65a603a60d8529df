#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserCOMDirector.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSystemService.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGRenderGroupManager.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/tests/VXSGReferentTestSupport.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGLODLevelsStoreClass.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/geometry/tests/VXSGShapeHolder.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXTestMaterialManager.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

// What shape and level-of-detail tests run on: a scene-graph system service of the test's (the process's
// string pool, a material manager that knows names, render groups "group0" to "group31", a real
// level-of-detail store and whatever display list the test gives), the real persist resource manager over
// the fixture's package segment, the property manager, and geometry nodes built on the test device.
namespace nVXSGShapeTest {

// One level for ShapeBlock to write. The level number reaches the block from version 6 on; for
// older versions just the name is written, and the position in the list is what remains of the
// order.
struct tLODEntry {
    int32_t level = 0;
    std::string name;
};

// The bases of a shape block of the version (resource named "test_shpe", an empty node).
inline nVXSGGeometryTest::cBlockBytes ShapeHead(uint32_t version) {
    nVXSGGeometryTest::cBlockBytes block;
    block.TypeInfo("cShape", nVXSceneGraph::cShape::kCLSID, version)
        .TypeInfo("cSGResource", 0, 2)
        .Text("test_shpe");
    // Version 5 and later have a fourth type header, placed between the resource and the object
    // graph node. A version 4 block therefore has three headers, and the order must stay as it is
    // because the bytes are read in sequence.
    if (version >= 5) {
        block.TypeInfo("cReferentNode", 0, 1);
    }
    block.TypeInfo("cObjectGraphNode", 0, 4).Word(0).Text("");
    return block;
}

// A block with named levels (unnamed ones are not written by these tests) and no bindings.
inline nVXSGRecordTest::tBytes ShapeBlock(uint32_t version, const std::vector<int32_t>& hints,
                                          const std::vector<tLODEntry>& lods) {
    nVXSGGeometryTest::cBlockBytes block = ShapeHead(version);
    // Hints exist from version 7 on, as a count followed by the values: {2, 5} gives the words 2,
    // 2, 5. For an older version the argument is dropped without notice, so a test that passes
    // hints needs version 7 or more.
    if (version >= 7) {
        block.Word(static_cast<uint32_t>(hints.size()));
        for (int32_t hint : hints) {
            // The cast keeps the 32 bits of a negative hint, so -1 is written as 0xFFFFFFFF.
            block.Word(static_cast<uint32_t>(hint));
        }
    }
    // The count comes before the levels in every version. With version 8, no hints and the single
    // level {1, "a"}, the payload is word 0, word 1, word 1, byte 1, text "a", word 0.
    block.Word(static_cast<uint32_t>(lods.size()));
    for (const tLODEntry& lod : lods) {
        if (version >= 6) {
            block.Word(static_cast<uint32_t>(lod.level));
        }
        if (version >= 8) {
            // From version 8 one byte precedes the name. It is pushed straight into the byte
            // vector because it is a single byte and not a word, and it is 1 for each level since
            // this helper writes named levels.
            block.bytes.push_back(1);
        }
        block.Text(lod.name);
    }
    // A zero binding count closes the block whatever the version, so it stands outside the version
    // checks.
    block.Word(0);
    return block.bytes;
}

// The test material manager with names: each new name gets the next handle; references are counted.
class cNamedMaterialManager : public vx::testing::cTestMaterialManager {
public:
    // A handle is the index of the name in names. Entries are not removed, so a handle keeps its
    // meaning for the whole program, and asking again for a known name returns the same number.
    // The comparison is case-sensitive.
    uint32_t HandleForMaterial(const char* name) override {
        if (name == nullptr) {
            return kNullHandle;
        }
        for (uint32_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                return i;
            }
        }
        names.emplace_back(name);
        // Grows in step with names, so that one index serves both vectors. The count starts at 0
        // because looking a name up takes no reference; DuplicateHandle does that.
        references.push_back(0);
        return static_cast<uint32_t>(names.size() - 1);
    }
    // A handle past the end of the table is ignored here and in ReleaseHandle, so handles that
    // came from no name do not disturb the counts.
    void DuplicateHandle(uint32_t handle) override {
        if (handle < references.size()) {
            ++references[handle];
        }
    }
    void ReleaseHandle(uint32_t handle) override {
        if (handle < references.size()) {
            // The count is signed and has no lower limit, so one release too many shows up as -1
            // in References instead of being hidden.
            --references[handle];
        }
    }
    tMaterialInfoRecord MaterialInfoFromHandle(uint32_t handle) const override {
        tMaterialInfoRecord record;
        // A handle outside the table gets the record just as it was constructed.
        if (handle < names.size()) {
            record.name = names[handle].c_str();
            record.referenceCount = static_cast<uint32_t>(references[handle]);
        }
        return record;
    }
    nVXSceneGraph::cIShader* ShaderFromHandle(uint32_t handle, const nVXSceneGraph::cRenderShaderContext&,
                                              bool, uint32_t, uint32_t) override {
        // The request is recorded even though no shader is returned, which lets a test check which
        // materials were asked for without any real shader.
        shadersAsked.push_back(handle);
        return nullptr;
    }
    // No material has shaders yet.
    tRenderShaderContextRange RenderShaderContexts(uint32_t) const override {
        return tRenderShaderContextRange(new cKJNullRandomAccessIterator<tContextShader>(),
                                         new cKJNullRandomAccessIterator<tContextShader>());
    }
    // Searches without adding, unlike HandleForMaterial, so checking a name does not create it. A
    // result of 0 means either an unknown name or balanced references. Since the manager is shared
    // between tests, compare with a count taken beforehand or use names of the test's own.
    int32_t References(const char* name) const {
        for (uint32_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) {
                return references[i];
            }
        }
        return 0;
    }

    std::vector<std::string> names;
    std::vector<int32_t> references;
    // The handles ShaderFromHandle was asked for, in order.
    std::vector<uint32_t> shadersAsked;
};

// Groups "group0" to "group31"; any other name has bit 40.
class cNumberedRenderGroups : public nVXSceneGraph::cIRenderGroupManager {
public:
    // Hands out the object without counting a reference, which fits the fixed count of AddRef and
    // Release below.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != cIVXUnknown::kIID && iid != kIID)) {
            return false;
        }
        *out = this;
        return true;
    }
    // The count is fixed at 1 because the object made by RenderGroups() is not deleted; an
    // unbalanced AddRef or Release has no effect on its lifetime.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // The bit is the index of the name, so "group7" gives 7. The value 40 for other names lies
    // outside 0 to 31 and cannot be confused with a real group.
    uint32_t RenderGroupBit(const char* name) override {
        for (uint32_t bit = 0; bit < 32; ++bit) {
            if (mNames[bit] == name) {
                return bit;
            }
        }
        return 40;
    }
    uint32_t NumRenderGroups() override { return 32; }
    const char* GroupName(uint32_t bit) override { return bit < 32 ? mNames[bit].c_str() : nullptr; }

    cNumberedRenderGroups() {
        for (uint32_t bit = 0; bit < 32; ++bit) {
            mNames[bit] = "group" + std::to_string(bit);
        }
    }

private:
    // Filled once by the constructor and not changed after that, so the pointers returned by
    // GroupName stay valid as long as the object does.
    std::string mNames[32];
};

// The managers live for the whole program: the scene utilities keep the first ones they find.
inline cNamedMaterialManager& Materials() {
    static auto* sManager = [] {
        auto* manager = new cNamedMaterialManager();
        // This reference belongs to the program itself, so balanced AddRef and Release calls by
        // users cannot bring the count down to zero and delete the manager while the static
        // pointer still refers to it.
        manager->AddRef();
        return manager;
    }();
    return *sManager;
}
inline cNumberedRenderGroups& RenderGroups() {
    static auto* sGroups = new cNumberedRenderGroups();
    return *sGroups;
}

// The scene-graph system service of the tests; scenes are added by the test.
class cTestSceneGraphSystem : public cKJSystemService, public nVXSceneGraph::cISceneGraphSystemPrivate {
public:
    cTestSceneGraphSystem() : cKJSystemService(kServiceID, 200000) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        // With two base classes, the address of the object depends on the base through which it is
        // seen. The cast selects the scene-graph part, since a caller receives a bare void pointer
        // and will use it as that interface.
        if (iid == cISceneGraphSystem::kIID || iid == cISceneGraphSystemPrivate::kIID) {
            *out = static_cast<cISceneGraphSystemPrivate*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both bases are counted through the one counter of cKJSystemService, so a reference taken
    // through the scene-graph interface also keeps the service alive.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }

    tSceneSequence Scenes() override {
        // The iterators walk the live set and not a copy, so removing the scene an iterator stands
        // on invalidates that iterator. The order follows the pointer values and not the order in
        // which scenes were added.
        return tSceneSequence(new cIterator(mScenes.begin()), new cIterator(mScenes.end()));
    }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override { return &Materials(); }
    nVXSceneGraph::cITextureManager* TextureManager() override { return nullptr; }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override { return &RenderGroups(); }
    nVXSceneGraph::cIStringPool* StringPool() override { return nVXSceneGraph::cStringPool::Instance(); }
    nVXSceneGraph::cIDisplayList* DisplayList() override { return displayList; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return nullptr; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return store; }
    // Scenes are held as plain pointers without a reference, so a test must remove a scene before
    // destroying it. Adding the same scene twice keeps one entry.
    void AddSceneNode(nVXSceneGraph::cISceneNode* scene) override { mScenes.insert(scene); }
    void RemoveSceneNode(nVXSceneGraph::cISceneNode* scene) override { mScenes.erase(scene); }

    // Not owned. StartStore sets it and StopStore clears it; until then the service reports that
    // there is no store.
    nVXSceneGraph::cILODLevelsStore* store = nullptr;
    nVXSceneGraph::cIDisplayList* displayList = nullptr;

private:
    class cIterator final : public cIVXForwardIterator<nVXSceneGraph::cISceneNode*> {
    public:
        using tBase = cIVXIterator<nVXSceneGraph::cISceneNode*>;
        explicit cIterator(std::set<nVXSceneGraph::cISceneNode*>::const_iterator position)
            : mPosition(position) {}
        virtual ~cIterator() = default;
        bool QueryInterface(uint32_t, void**) override { return false; }
        uint32_t AddRef() override { return ++mCount; }
        uint32_t Release() override {
            // A new iterator starts at count 0, so this covers both the release of the last
            // reference and a release of an iterator that nobody had taken yet.
            if (mCount <= 1) {
                delete this;
                return 0;
            }
            return --mCount;
        }
        // The copy starts at the same position with a count of its own, so advancing one leaves
        // the other in place.
        cIterator* Clone() const override { return new cIterator(mPosition); }
        bool Equal(const tBase* other) const override {
            // A null pointer or an iterator of another class fails the cast and compares as
            // unequal.
            const auto* same = dynamic_cast<const cIterator*>(other);
            return same != nullptr && same->mPosition == mPosition;
        }
        // Must not be called at the end position, where there is no element to dereference;
        // compare with the end iterator first.
        nVXSceneGraph::cISceneNode* Current() const override { return *mPosition; }
        void Next() override { ++mPosition; }

    private:
        std::set<nVXSceneGraph::cISceneNode*>::const_iterator mPosition;
        uint32_t mCount = 0;
    };

    std::set<nVXSceneGraph::cISceneNode*> mScenes;
};

// The device fixture with the services above. The store is started (Init) only when a test asks.
class cShapeFixture : public nVXSGGeometryTest::cDeviceFixture {
protected:
    void SetUp() override {
        // The store's file parser comes from the command parser's director.
        static const bool sChained = [] {
            // Done inside a static initializer, so the director is chained once per process
            // although SetUp runs for each test.
            KJGetCOMDllDirector()->AddDirector(GetVXCommandParserCOMDllDirector());
            return true;
        }();
        (void)sChained;
        nVXSGGeometryTest::cDeviceFixture::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so the failure has
        // to be checked here before building on the device and the segment.
        if (HasFatalFailure()) {
            return;
        }
        mProperties = new cVXPropertyManager();
        ASSERT_TRUE(mFramework.AddSystemService(mProperties));
        mResources = new cVXPersistResourceManager();
        ASSERT_TRUE(mFramework.AddSystemService(mResources));
        mSystem = new cTestSceneGraphSystem();
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
        // The scene utilities keep the managers they found first; these tests expect their own.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(&Materials());
        nKJSceneGraph::nManagerCache::gRenderGroupManager.store(&RenderGroups());
        // Runs after the services are registered, and again in TearDown after they are removed, so
        // that a service pointer cached during one test is not used in the next.
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mResources->RegisterDBSegment(mSegment));
        // These three classes are registered so that the factory can create them by class ID when
        // their resources are loaded.
        nVXSceneGraph::cSceneGraphFactory::Instance()->RegisterAsObjectFactory(
            nVXSceneGraph::cGeometryDataContainer::kCLSID);
        nVXSceneGraph::cSceneGraphFactory::Instance()->RegisterAsObjectFactory(
            nVXSceneGraph::cGeometryNode::kCLSID);
        nVXSceneGraph::cSceneGraphFactory::Instance()->RegisterAsObjectFactory(nVXSceneGraph::cShape::kCLSID);
    }
    void TearDown() override {
        // The store goes first, while the service still exists and its pointer can be cleared, and
        // the geometry nodes go before the resource manager they may be registered with. The null
        // checks below matter when SetUp stopped halfway through.
        StopStore();
        mGeometries.clear();
        if (mSystem != nullptr) {
            mFramework.RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        if (mResources != nullptr) {
            // The segment is unregistered while the manager is still running, before its Shutdown
            // and its removal from the framework.
            mResources->UnregisterDBSegment(mSegment);
            mResources->Shutdown();
            mFramework.RemoveSystemService(mResources);
            mResources = nullptr;
        }
        if (mProperties != nullptr) {
            mProperties->Shutdown();
            mFramework.RemoveSystemService(mProperties);
            mProperties = nullptr;
        }
        KJ::ResetServiceCaches();
        nVXSGGeometryTest::cDeviceFixture::TearDown();
    }

    // A started store whose table holds one entry, with "useLODs" as given.
    nVXSceneGraph::cLODLevelsStore* StartStore(bool useLODs, bool withTable = true) {
        mStore = new nVXSceneGraph::cLODLevelsStore();
        mStore->Init();
        if (withTable) {
            mStore->Table()->Append(100, 1);
        }
        mSystem->store = mStore;
        SetUseLODs(useLODs);
        return mStore;
    }
    void StopStore() {
        // A second call finds mStore null and does nothing, so a test may stop the store itself
        // and TearDown can still call this.
        if (mStore != nullptr) {
            mStore->Shutdown();
            if (mSystem != nullptr) {
                // Cleared before mStore lets go of its reference; otherwise the service would go
                // on handing out a pointer to a store that may be gone.
                mSystem->store = nullptr;
            }
            mStore = nullptr;
        }
    }
    void SetUseLODs(bool value) { mProperties->SetValue(ibasic_string<char>("useLODs"), AnyBoolean(value)); }

    // A geometry node of one triangle part per subset name, built on the device; registered under the name
    // (in the package segment) when one is given.
    cKJAutoRefCount<nVXSceneGraph::cGeometryNode> MakeGeometry(const char* name,
                                                               const std::vector<std::string>& subsets) {
        using namespace nVXSceneGraph;
        cKJAutoRefCount<cGeometryDataContainer> data(new cGeometryDataContainer());
        std::vector<nVXNumerics::cVector3f> points;
        // Three points per subset, each triangle 0.1 higher in y than the one before: point 4 is
        // (0.1, 0.1, 0). The alternating z keeps the three corners, which share one y and have
        // evenly spaced x, from lying on a line.
        for (size_t i = 0; i < subsets.size() * 3; ++i) {
            points.emplace_back(0.1f * static_cast<float>(i % 3), 0.1f * static_cast<float>(i / 3),
                                0.1f * static_cast<float>(i % 2));
        }
        const uint32_t array =
            data->AddElementArray(nVXGraphic4::nVertexElementID::kPosition, 0, kGDVector3f, kGDVertexClass);
        // The byte size is 12 per point, for three 4-byte floats.
        data->SetElementArrayData(array, static_cast<uint32_t>(points.size()), points.data(),
                                  static_cast<uint32_t>(points.size() * 12), nullptr, 0);
        const uint32_t c = data->AddMeshComponent();
        data->AddVertexFormatComponent(c, array);
        data->SetMeshComponentNumVertices(c, static_cast<uint32_t>(points.size()));
        for (size_t s = 0; s < subsets.size(); ++s) {
            // Triangles share no vertices: subset 1 uses points 3, 4 and 5. Indices have 16 bits,
            // so the highest index 3 * s + 2 must stay within 65535, which allows 21845 subsets.
            const uint16_t indices[] = {static_cast<uint16_t>(3 * s), static_cast<uint16_t>(3 * s + 1),
                                        static_cast<uint16_t>(3 * s + 2)};
            // The subset name becomes the name of the primitive, and the index returned by
            // AddPrimitive tells which one receives the three indices.
            data->SetPrimitiveVertexIndices(data->AddPrimitive(kGDTriangleList, subsets[s].c_str(), c, -1),
                                            indices, 3);
        }
        cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
        // The container must be complete and attached before BuildGeometry, which builds from it.
        node->SetGeometryDataContainer(data);
        node->BuildGeometry();
        if (name != nullptr) {
            node->SetNameAndSegment(name, mSegment);
        }
        // The fixture keeps a reference too, so a node remains alive until TearDown even if the
        // test drops the returned one.
        mGeometries.push_back(node);
        return node;
    }

    static cKJAutoRefCount<nVXSceneGraph::cShape> NewShape() {
        return cKJAutoRefCount<nVXSceneGraph::cShape>(new nVXSceneGraph::cShape());
    }

    // TearDown sets the three service references back to null after removing them from the
    // framework, in the reverse of the order in which SetUp fills them.
    cKJAutoRefCount<cVXPropertyManager> mProperties;
    cKJAutoRefCount<cVXPersistResourceManager> mResources;
    cKJAutoRefCount<cTestSceneGraphSystem> mSystem;
    cKJAutoRefCount<nVXSceneGraph::cLODLevelsStore> mStore;
    std::vector<cKJAutoRefCount<nVXSceneGraph::cGeometryNode>> mGeometries;
};

} // namespace nVXSGShapeTest
