// The display list, the render group manager (20.115), the compositing
// rectangle (20.114) and the compositing helper. The tests that end views run on the
// windowed device of the emulation (xvfb-run), as the dynamic buffers need one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/KJMessage2Standard.h"
#include "framework/KJNullRandomAccessIterator.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGRenderableNodeT.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGDynamicGeometryRect.h"
#include "scenegraph/geometry/VXSGRenderGroupManagerClass.h"
#include "scenegraph/geometry/VXSGRenderStrategy.h"
#include "scenegraph/geometry/tests/VXSGDisplayListTestSupport.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/util/KJSceneGraphCompositing.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "text/VXAny.h"

using namespace nVXSceneGraph;
using namespace nVXSGDisplayListTest;

namespace {

// As a material handle this marks a part that is not to be drawn.
constexpr uint32_t kNull = 0xFFFFFFFF;

cKJAutoRefCount<cDisplayList> NewList() {
    return cKJAutoRefCount<cDisplayList>(new cDisplayList());
}

// A file that cannot be opened gives an empty string, so a missing dump shows up as a failed text
// search and not as a crash.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

// --- Part indices -----------------------------------------------------------------------------------

TEST(DisplayListPartIndices, BlocksAreReusedOnlyAfterTheSecondFrameBoundary) {
    // Follows one block through its release: entries 0 to 2 are freed, are still held back after
    // the first NextFrame and can be handed out after the second.
    cKJAutoRefCount<cDisplayList> list = NewList();
    EXPECT_EQ(list->AllocPartIndices(3), 0u);
    EXPECT_EQ(list->NumPartIndices(), 3u);
    EXPECT_EQ(list->AllocPartIndices(2), 3u);
    list->FreePartIndices(0, 3);
    list->NextFrame(1.0f);
    // After a single boundary the freed block is still pending, so the table grows from 5 to 8
    // entries instead of giving out 0 again.
    EXPECT_EQ(list->AllocPartIndices(3), 5u);
    EXPECT_EQ(list->NumPartIndices(), 8u);
    // A count of zero frees nothing and does not disturb the block that is already pending.
    list->FreePartIndices(0, 0);
    list->NextFrame(2.0f);
    EXPECT_EQ(list->AllocPartIndices(3), 0u);
    EXPECT_EQ(list->NumPartIndices(), 8u);
    // The frame number counts the calls of NextFrame; the float passed in does not set it.
    EXPECT_EQ(list->FrameNumber(), 2u);
}

// A block has to lie wholly inside the table. Entries 2 to 6 overrun a table of 4, so even 2 and
// 3, which do exist, stay allocated; the block of one at 4 starts just past the end. After two
// boundaries the next index is therefore a new one, 4.
TEST(DisplayListPartIndices, ABlockReachingPastTheTableFreesNothing) {
    cKJAutoRefCount<cDisplayList> list = NewList();
    EXPECT_EQ(list->AllocPartIndices(4), 0u);
    list->FreePartIndices(2, 5);
    list->FreePartIndices(4, 1);
    list->NextFrame(0.0f);
    list->NextFrame(0.0f);
    EXPECT_EQ(list->AllocPartIndices(1), 4u);
    EXPECT_EQ(list->NumPartIndices(), 5u);
}

// A block freed twice is pushed once, so the pending list does not cycle.
TEST(DisplayListPartIndices, FreeingPendingEntriesAgainIsSkipped) {
    cKJAutoRefCount<cDisplayList> list = NewList();
    EXPECT_EQ(list->AllocPartIndices(3), 0u);
    list->FreePartIndices(0, 3);
    list->FreePartIndices(0, 3);
    // Overlaps the middle of the pending block, so the check for a repeated free has to work per
    // entry and not just on whole blocks.
    list->FreePartIndices(1, 1);
    list->NextFrame(0.0f);
    list->NextFrame(0.0f);
    EXPECT_EQ(list->AllocPartIndices(3), 0u);
    // The three freed entries were given out once by the call before, so this one has to extend
    // the table to index 3.
    EXPECT_EQ(list->AllocPartIndices(1), 3u);
}

// The old block becomes pending rather than free, so the new one cannot overlap it: entries 0 and
// 1 are released and 2 to 4 are returned. A new count of zero just releases the old block. The 0
// it answers is also a valid index, so a caller must go by the count and not by the result.
TEST(DisplayListPartIndices, ReallocFreesTheOldBlockAndAnswersZeroForNone) {
    cKJAutoRefCount<cDisplayList> list = NewList();
    EXPECT_EQ(list->AllocPartIndices(2), 0u);
    EXPECT_EQ(list->ReallocPartIndices(0, 2, 3), 2u);
    EXPECT_EQ(list->ReallocPartIndices(2, 3, 0), 0u);
    EXPECT_EQ(list->NumPartIndices(), 5u);
}

// --- Render groups ----------------------------------------------------------------------------------

TEST(RenderGroupManager, NamesCompareWithoutCaseAndKeepTheirFirstSpelling) {
    cKJAutoRefCount<cRenderGroupManager> manager(new cRenderGroupManager());
    // A new manager already holds "Practical" as group 0. The lower-case request finds that entry,
    // which is why the name read back below has its capital.
    EXPECT_EQ(manager->RenderGroupBit("practical"), 0u);
    EXPECT_EQ(manager->RenderGroupBit("Mirror"), 1u);
    // Finds the entry made by the line before; a second entry would have answered 2 and changed
    // the count at the end.
    EXPECT_EQ(manager->RenderGroupBit("MIRROR"), 1u);
    EXPECT_STREQ(manager->GroupName(1), "Mirror");
    EXPECT_STREQ(manager->GroupName(0), "Practical");
    // Groups are numbered 0 to 31, so 32 is the first index past the end and gives null.
    EXPECT_EQ(manager->GroupName(32), nullptr);
    EXPECT_EQ(manager->NumRenderGroups(), 2u);
}

TEST(RenderGroupManager, A33rdNameGetsGroupZeroAndIsNotKept) {
    cKJAutoRefCount<cRenderGroupManager> manager(new cRenderGroupManager());
    // Starts at 1 because group 0 is taken from the start. The 31 names added here fill the
    // manager to 32, one for each bit of a 32-bit mask.
    for (int i = 1; i < 32; ++i) {
        EXPECT_EQ(manager->RenderGroupBit(("group" + std::to_string(i)).c_str()), static_cast<uint32_t>(i));
    }
    EXPECT_EQ(manager->NumRenderGroups(), 32u);
    // The answer for a name that does not fit equals the one for "Practical", so a caller cannot
    // tell the two apart by the result.
    EXPECT_EQ(manager->RenderGroupBit("one too many"), 0u);
    EXPECT_EQ(manager->NumRenderGroups(), 32u);
    // Names that are already known are still found when the manager is full.
    EXPECT_EQ(manager->RenderGroupBit("GROUP7"), 7u);
    EXPECT_EQ(manager->GroupName(32), nullptr);
}

namespace {

// The scene-graph system as the render-group accessor sees it: only the manager, one for the whole
// program (the accessor keeps the first it finds).
class cGroupsOnlySystem : public cISceneGraphSystemPrivate, public cKJSystemService {
public:
    cGroupsOnlySystem() : cKJSystemService(kServiceID, 200000) {}
    // Made on first use and shared by all instances of this class, because the accessor goes on
    // using the manager it found after the system that supplied it is gone.
    static cRenderGroupManager* Manager() {
        static cRenderGroupManager* sManager = [] {
            auto* manager = new cRenderGroupManager();
            // This reference is not given back, which keeps the count above zero for the rest of
            // the program whatever callers release.
            manager->AddRef();
            return manager;
        }();
        return sManager;
    }
    // Answers both scene graph system IDs with the same interface pointer and leaves other IDs to
    // the service base. The cast matters: the class has two bases, and the caller reads the
    // untyped result as the interface it asked for. The reference added here belongs to the
    // caller.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && (iid == cISceneGraphSystemPrivate::kIID || iid == cISceneGraphSystem::kIID)) {
            *out = static_cast<cISceneGraphSystemPrivate*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    // Both AddRef and Release go to the service base, so references taken through either base
    // share one count.
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    // Two null iterators make an empty range, so code that walks the scenes finds none.
    tSceneSequence Scenes() override {
        return tSceneSequence(new cKJNullRandomAccessIterator<cISceneNode*>(),
                              new cKJNullRandomAccessIterator<cISceneNode*>());
    }
    cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    cIMaterialManager* MaterialManager() override { return nullptr; }
    cITextureManager* TextureManager() override { return nullptr; }
    cIRenderGroupManager* RenderGroupManager() override { return Manager(); }
    cIStringPool* StringPool() override { return nullptr; }
    cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    cIMaterialParser* MaterialParser() override { return nullptr; }
    cILODLevelsStore* LODLevelsStore() override { return nullptr; }
    void AddSceneNode(cISceneNode*) override {}
    void RemoveSceneNode(cISceneNode*) override {}

protected:
    // Protected, so an instance has to live on the heap and end through Release.
    ~cGroupsOnlySystem() override = default;
};

class RenderGroupNames : public nVXSGGeometryTest::cDeviceFixture {};

} // namespace

// The renderable nodes' name iterator over the manager the system hands out.
TEST_F(RenderGroupNames, Mask1010IteratesGroupsOneAndThree) {
    cKJAutoRefCount<cGroupsOnlySystem> system(new cGroupsOnlySystem());
    ASSERT_TRUE(mFramework.AddSystemService(system));
    cRenderGroupManager* manager = cGroupsOnlySystem::Manager();
    // The new names follow "Practical", which holds group 0, and so get 1, 2 and 3. As the manager
    // is shared by the program, this holds as long as no other name was registered with it before.
    for (const char* name : {"one", "two", "three"}) {
        manager->RenderGroupBit(name);
    }
    // The accessor keeps the first manager it found; this test wants the system's.
    nKJSceneGraph::nManagerCache::gRenderGroupManager.store(nullptr);
    // With the cache emptied the accessor has to look the manager up again, which works because
    // the system was added to the framework beforehand.
    ASSERT_EQ(nKJSceneGraph::RenderGroupManager(), manager);
    // Bits 1 and 3 of the mask are set, so "two" at bit 2 is passed over.
    cKJAutoRefCount<cRenderGroupNameIterator> names(new cRenderGroupNameIterator(0b1010, 0));
    std::vector<std::string> seen;
    // A null name marks the end of the iteration.
    for (; names->Current() != nullptr; names->Next()) {
        seen.emplace_back(names->Current());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"one", "three"}));
    // Bits 28 to 31 are set but have no names, so the iterator skips them and stands at its end
    // from the start.
    cKJAutoRefCount<cRenderGroupNameIterator> unnamed(new cRenderGroupNameIterator(0xF0000000, 0));
    EXPECT_EQ(unnamed->Current(), nullptr);
    // Takes the service out again so that the framework no longer hands out this reduced system.
    mFramework.RemoveSystemService(system);
}

TEST(RenderGroupManager, TheClassTableMakesIt) {
    // The factory returns the general interface, so the manager has to be asked for by its ID.
    // That "Practical" answers 0 shows a usable manager came back.
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecRenderGroupManager());
    cKJAutoRefCount<cIRenderGroupManager> manager;
    ASSERT_TRUE(made->QueryInterface(cIRenderGroupManager::kIID, manager.AsPPVoidParam()));
    EXPECT_EQ(manager->RenderGroupBit("Practical"), 0u);
}

// --- Records and orders -----------------------------------------------------------------------------

TEST(DisplayListRecords, Word2PacksFlagsFormatRenderTypeAndCounts) {
    // The fields sit at fixed shifts: flags 3 << 29 = 0x60000000, format 5 << 22 = 0x01400000,
    // render type 3 << 18 = 0x000C0000, transforms 20 << 11 = 0xA000, morph targets 0 << 5.
    // Together they make 0x614CA000.
    EXPECT_EQ(RenderShaderContextWord2(1 | 2, 5, 3, 20, 0), 0x614CA000u);
    // Counts beyond their fields are clamped.
    const uint32_t clamped = RenderShaderContextWord2(0, 0, 0, 200, 100);
    // 200 transforms become 127, the most that 7 bits hold, and 100 morph targets become 63, the
    // most for 6 bits. Without the clamp the surplus bits would spill into the neighbouring
    // fields, which the reads below expect to be 0.
    EXPECT_EQ(clamped, (127u << 11) | (63u << 5));
    const cRenderShaderContext context(0, 0, clamped);
    EXPECT_EQ(context.NumTransforms(), 127u);
    EXPECT_EQ(context.NumMorphTargets(), 63u);
    EXPECT_EQ(context.VertexFormatID(), 0u);
    EXPECT_EQ(context.ViewerRenderType(), 0u);
}

TEST(DisplayListRecords, EqualEvenLayerShadersOrderByGeometryThenPart) {
    cGeomPartRenderInfo parts[3];
    // The shader and geometry addresses are made up, so the comparison must work on the pointer
    // values and must not follow them.
    auto* shader = reinterpret_cast<cIShader*>(0x1000);
    for (auto& part : parts) {
        part.layer = 2;
        part.shader = shader;
    }
    parts[0].geometry = reinterpret_cast<cIGeometryRender*>(0x3000);
    parts[0].partIndex = 0;
    parts[1].geometry = reinterpret_cast<cIGeometryRender*>(0x2000);
    parts[1].partIndex = 4;
    parts[2].geometry = reinterpret_cast<cIGeometryRender*>(0x2000);
    parts[2].partIndex = 1;
    const cLessGeomPartInfo less;
    // Layer and shader are equal here, so the geometry address decides, then the part index:
    // (0x2000, 1) comes before (0x2000, 4), and that before (0x3000, 0).
    EXPECT_TRUE(less(parts[2], parts[1]));
    EXPECT_TRUE(less(parts[1], parts[0]));
    // A part must not sort before itself, as sorting with the standard library needs a strict
    // order.
    EXPECT_FALSE(less(parts[0], parts[0]));
    cGeomPartRenderInfo near = parts[0];
    cGeomPartRenderInfo far = parts[0];
    // In an odd layer depth decides and the greater one goes first, so 0.8 is drawn before 0.2 and
    // nearer translucent parts blend over farther ones.
    near.layer = far.layer = 3;
    near.depth = 0.2f;
    far.depth = 0.8f;
    EXPECT_TRUE(less(far, near));
    cGeomPartRenderInfo lower = parts[0];
    lower.layer = -1;
    // The layer is compared before anything else and may be negative: -1 comes before 3 whatever
    // the depth.
    EXPECT_TRUE(less(lower, far));
}

// --- The compositing helper -----------------------------------------------------------

TEST(CompositingHelper, HandleMinusOneOrANullContextAnswersFalseAndLeavesTheRecord) {
    cKJAutoRefCount<cDisplayListMaterialManager> manager(new cDisplayListMaterialManager());
    manager->Add(1, new cTestShader(0), "pass");
    cStubGeometry geometry(1);
    cRenderContextEx context;
    cGeomPartRenderInfo record;
    // Marker values, put in so that any write by a refused call would show in the checks below.
    record.globalPartIndex = 77;
    record.layer = 9;
    EXPECT_FALSE(
        nKJSceneGraph::InitializeCompositingPassGeometry(&record, &geometry, manager, kNull, &context));
    EXPECT_FALSE(nKJSceneGraph::InitializeCompositingPassGeometry(&record, &geometry, manager, 1, nullptr));
    // A handle without a shader.
    EXPECT_FALSE(nKJSceneGraph::InitializeCompositingPassGeometry(&record, &geometry, manager, 2, &context));
    EXPECT_EQ(record.layer, 9);
    EXPECT_EQ(record.geometry, nullptr);
    EXPECT_EQ(record.globalPartIndex, 77u);
    // One lookup for three calls: the missing handle and the null context are refused before the
    // manager is asked, and just the handle without a shader gets that far.
    EXPECT_TRUE(manager->asked.size() == 1);
}

TEST(CompositingHelper, FillsPartZeroWithTheViewersRenderable) {
    cKJAutoRefCount<cDisplayListMaterialManager> manager(new cDisplayListMaterialManager());
    manager->Add(1, new cTestShader(4), "pass");
    cStubGeometry geometry(2);
    geometry.mParts[0].alphaSortHint = 6;
    // This mark shows up again below as the flag at bit 29 of the shader context's word 2.
    geometry.mParts[0].hardwareCompatible = true;
    cRenderContextEx context;
    context.renderType = 3;
    // Points the context at its own viewer record, which the helper is expected to pass on as the
    // renderable of the pass.
    context.viewerRenderable = &context.viewerRenderableInfo;
    cGeomPartRenderInfo record;
    record.globalPartIndex = 77;
    ASSERT_TRUE(nKJSceneGraph::InitializeCompositingPassGeometry(&record, &geometry, manager, 1, &context));
    // The layer is the 4 given to the test shader, not a value from the geometry.
    EXPECT_EQ(record.layer, 4);
    EXPECT_EQ(record.geometry, &geometry);
    // The helper leaves the global part index alone, so its caller has to set it.
    EXPECT_EQ(record.globalPartIndex, 77u);
    EXPECT_EQ(record.partIndex, 0u);
    EXPECT_EQ(record.flags,
              cGeomPartRenderInfo::kFlagRenderAlways | cGeomPartRenderInfo::kFlagClippingRequired);
    EXPECT_EQ(record.alphaPriority, 6);
    EXPECT_EQ(record.renderable, &context.viewerRenderableInfo);
    EXPECT_EQ(record.lightList, nullptr);
    // Flag 1 at bit 29 and render type 3 at bit 18 give 0x200C0000; the vertex format and both
    // counts stay 0.
    EXPECT_EQ(record.renderShaderContext.Word(2), (1u << 29) | (3u << 18));
    EXPECT_EQ(record.materialHandle, 1u);
    ASSERT_NE(record.transform, nullptr);
    EXPECT_EQ(record.transform->Translation()[0], 0.0f);
}

// --- The rectangle --------------------------------------------------------------------

// The rectangle's vertex format comes from the graphic system's vertex formats manager.
class DynamicGeometryRect : public nVXSGGeometryTest::cDeviceFixture {};

TEST_F(DynamicGeometryRect, OneCellCoversClipSpaceWithHalfPixelOffsets) {
    cKJAutoRefCount<cDynamicGeometryRect> rect(new cDynamicGeometryRect());
    EXPECT_EQ(rect->Info()->numParts, 1u);
    // The rectangle has one part, yet index 7 is answered too, with the data of that same part.
    EXPECT_EQ(rect->PartInfo(7)->numVertices, 4u);
    EXPECT_EQ(rect->PartInfo(0)->numPrimitives, 1u);
    EXPECT_TRUE(rect->PartInfo(0)->hardwareCompatible);
    EXPECT_TRUE(rect->CreateVertexDataForHWVP(true));
    ASSERT_NE(rect->VertexFormat(), nullptr);
    // Three floats of position and two of texture coordinate: 12 + 8 = 20 bytes.
    ASSERT_EQ(rect->VertexStride(), 20u);
    cRenderTargetDefinition target;
    target.width = 64;
    target.height = 32;
    std::vector<uint8_t> vertices(4 * 20);
    uint16_t indices[6] = {};
    // The return value is the number of cells written: one, made of 4 vertices and 6 indices.
    EXPECT_EQ(rect->WriteGrid(vertices.data(), indices, target), 1u);
    const float W = 64.0f;
    const float H = 32.0f;
    // Direct3D 9 places pixel centres half a pixel away from texel centres, so both texture
    // coordinates are shifted by half a pixel of the target: 0.5 / 64 = 0.0078125 across and 0.5 /
    // 32 = 0.015625 down. The v coordinate runs against y, so the lower corners carry 1 plus the
    // shift.
    const float expected[4][5] = {{-1, -1, 0, 0.5f / W, 1 + 0.5f / H},
                                  {1, -1, 0, 1 + 0.5f / W, 1 + 0.5f / H},
                                  {-1, 1, 0, 0.5f / W, 0.5f / H},
                                  {1, 1, 0, 1 + 0.5f / W, 0.5f / H}};
    for (int v = 0; v < 4; ++v) {
        float position[3];
        float uv[2];
        // The offsets are asked from the rectangle, so the check does not depend on which element
        // comes first in the vertex. Copying the bytes also avoids reading floats from a buffer of
        // another type.
        std::memcpy(position, vertices.data() + v * 20 + rect->PositionOffset(), sizeof(position));
        std::memcpy(uv, vertices.data() + v * 20 + rect->TexCoordOffset(), sizeof(uv));
        for (int k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(position[k], expected[v][k]) << v << " " << k;
        }
        EXPECT_FLOAT_EQ(uv[0], expected[v][3]) << v;
        EXPECT_FLOAT_EQ(uv[1], expected[v][4]) << v;
    }
    // Two triangles share the edge between vertices 1 and 2 and wind the same way, so culling
    // treats them alike.
    const uint16_t expectedIndices[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(indices[i], expectedIndices[i]);
    }
    EXPECT_EQ(rect->NumCells(), 1u);
}

// --- Views on the device ----------------------------------------------------------------------------

namespace {

// Gives each test a display list with its manager, a viewer and one renderable on a real device. A
// test usually sets what the renderable adds, renders a view and then looks at what the strategy,
// the shaders or the statistics recorded.
class DisplayListViews : public nVXSGGeometryTest::cDeviceFixture {
protected:
    // The base goes first because the dynamic buffers need its device. A list whose buffers are
    // not ready would fail the tests later for unrelated reasons, so this stops here.
    void SetUp() override {
        cDeviceFixture::SetUp();
        mList = new cDisplayList();
        mManager = new cDisplayListMaterialManager();
        mList->SetMaterialManager(mManager);
        // The device came after construction in this program: the buffers are made lazily.
        mList->SetDynamicVertexBufferSizesInKB(64, 16);
        ASSERT_TRUE(mList->BuffersReady());
        mViewer = new cTestViewerNode();
        mRenderable = new cTestRenderable();
    }
    // Clears the references before the base takes the device down. Left to the member destructors,
    // the list and its buffers would be released after the device teardown.
    void TearDown() override {
        mRenderable = nullptr;
        mViewer = nullptr;
        mList = nullptr;
        mManager = nullptr;
        cDeviceFixture::TearDown();
    }

    // A view of the viewer with the renderable (identity transform, unit box, fully inside), ended
    // with the passes given.
    void RenderView(const std::vector<uint32_t>& passes = {}) {
        // The order is fixed: the renderable is merely queued while the view is open, and its
        // callback, the sorting and the drawing follow in EndView. Whatever the callback uses must
        // therefore still exist at that point.
        mList->BeginRenderScene();
        OpenView(mList, mViewer);
        mList->AddRenderable(mRenderable, nVXCompGeom::cAffineTransform(), UnitBox(), 63);
        mList->EndView(static_cast<uint32_t>(passes.size()), passes.data(), 100);
        mList->EndRenderScene();
    }

    // The renderable adds the geometry's parts with these handles (and pairs when given) and records
    // the sorted parts while they are rendered.
    void AddsGeometry(cIGeometryRender* geometry, std::vector<uint32_t> handles, uint32_t flags = 0,
                      std::vector<tRenderGroupPair> pairs = {}) {
        // Captures by value because the callback runs later, in EndView, after the arguments of
        // this method are gone. The geometry is copied as a bare pointer, so the test must keep it
        // alive until the view has ended. The 10 is the global index of the geometry's part 0.
        mRenderable->Impl().elements = [=](cIDisplayList* list, const cRenderQueryContext&, uint8_t) {
            list->AddGeometry(geometry, flags, handles.data(), nullptr, nullptr,
                              pairs.empty() ? nullptr : pairs.data(), nullptr, 10);
        };
    }

    // The parts as the strategy saw them.
    class cRecordingStrategy : public cDefaultDisplayListRenderStrategy {
    public:
        // Copies the sorted parts before handing them on, so drawing and statistics work as usual.
        // Each call replaces the copy, so after several views it holds the parts of the last one.
        void RenderParts(cRenderContext& context, const cGeomPartRenderInfo* parts, int32_t count) override {
            seen.assign(parts, parts + count);
            cDefaultDisplayListRenderStrategy::RenderParts(context, parts, count);
        }
        std::vector<cGeomPartRenderInfo> seen;
    };

    cKJAutoRefCount<cDisplayList> mList;
    cKJAutoRefCount<cDisplayListMaterialManager> mManager;
    cKJAutoRefCount<cTestViewerNode> mViewer;
    cKJAutoRefCount<cTestRenderable> mRenderable;
};

} // namespace

TEST_F(DisplayListViews, TheViewportGivesThePixelRectangle) {
    // The fractions are scaled by the target size: 0.25 * 640 = 160 and 0.25 * 480 = 120 for the
    // near edges, 0.75 * 640 = 480 and 0.75 * 480 = 360 for the far ones. The last two values are
    // edges, not a width and height, which would be 320 and 240.
    mViewer->Impl().target = {640, 480, 1.0f};
    mList->BeginRenderScene();
    cRenderContextEx* view = OpenView(mList, mViewer, 0.25f, 0.25f, 0.75f, 0.75f);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(mList->InView());
    EXPECT_EQ(view->pixelViewport[0], 160);
    EXPECT_EQ(view->pixelViewport[1], 120);
    EXPECT_EQ(view->pixelViewport[2], 480);
    EXPECT_EQ(view->pixelViewport[3], 360);
    EXPECT_EQ(view->renderTargetDefinition.width, 640u);
    // The context points into itself, so a plain copy of it would still refer to the record of the
    // original.
    EXPECT_EQ(view->viewerRenderable, &view->viewerRenderableInfo);
    EXPECT_EQ(view->viewerRenderableInfo.node, mViewer.operator->());
    mList->EndView(0, nullptr, 0);
    EXPECT_FALSE(mList->InView());
    mList->EndRenderScene();
}

TEST_F(DisplayListViews, AlphaPartsAreRekeyedAndDrawnFarthestFirst) {
    mManager->Add(1, new cTestShader(1), "alpha");
    cStubGeometry geometry(3);
    // The second argument of SetPart decides the order here, and equal values keep the part order,
    // which gives 0, 2, 1. The three depths, sorted from far to near, are then dealt out along
    // that order with 0.00001 more per place: 0.9, 0.70001, 0.30002. Part 1, the farthest by its
    // own depth, is thus drawn last.
    geometry.SetPart(0, 0, 0.3f);
    geometry.SetPart(1, 5, 0.9f);
    geometry.SetPart(2, 0, 0.7f);
    AddsGeometry(&geometry, {1, 1, 1});
    cKJAutoRefCount<cRecordingStrategy> strategy(new cRecordingStrategy());
    mList->SetRenderStrategy(strategy);
    RenderView();
    ASSERT_EQ(strategy->seen.size(), 3u);
    EXPECT_EQ(strategy->seen[0].partIndex, 0u);
    EXPECT_FLOAT_EQ(strategy->seen[0].depth, 0.9f);
    EXPECT_EQ(strategy->seen[1].partIndex, 2u);
    EXPECT_FLOAT_EQ(strategy->seen[1].depth, 0.70001f);
    EXPECT_EQ(strategy->seen[2].partIndex, 1u);
    EXPECT_FLOAT_EQ(strategy->seen[2].depth, 0.30002f);
    EXPECT_EQ(strategy->seen[0].globalPartIndex, 10u);
    // Sorting does not change the global index: part 1 is drawn third but keeps 10 + 1 = 11.
    EXPECT_EQ(strategy->seen[2].globalPartIndex, 11u);
    const cIDisplayList::tDisplayListStatistics statistics = mList->Statistics(true);
    EXPECT_EQ(statistics.partsRendered, 3u);
    // The three parts share a shader, so it is set once while a pass is still counted for each
    // part.
    EXPECT_EQ(statistics.shaderChanges, 1u);
    EXPECT_EQ(statistics.shaderPasses, 3u);
}

TEST_F(DisplayListViews, AHandleMinusOneConsumesNoIndex) {
    mManager->Add(1, new cTestShader(0), "opaque");
    cStubGeometry geometry(3);
    // The middle part gets no record but leaves a gap: the global index is the base plus the part
    // index, so part 2 has 10 + 2 = 12 and not 11.
    AddsGeometry(&geometry, {1, kNull, 1});
    cKJAutoRefCount<cRecordingStrategy> strategy(new cRecordingStrategy());
    mList->SetRenderStrategy(strategy);
    RenderView();
    ASSERT_EQ(strategy->seen.size(), 2u);
    EXPECT_EQ(strategy->seen[0].partIndex, 0u);
    EXPECT_EQ(strategy->seen[0].globalPartIndex, 10u);
    EXPECT_EQ(strategy->seen[1].partIndex, 2u);
    EXPECT_EQ(strategy->seen[1].globalPartIndex, 12u);
    // Word 2 of a part without deformation: no flags, format 0, render type 0.
    EXPECT_EQ(strategy->seen[0].renderShaderContext.Word(2), 0u);
    EXPECT_EQ(strategy->seen[0].lightList, nullptr);
}

TEST_F(DisplayListViews, RenderGroupCompareModesFilterParts) {
    mManager->Add(1, new cTestShader(0), "opaque");
    cStubGeometry geometry(4);
    // Masks and ids of the four parts: same id, other id, another id, disjoint mask.
    AddsGeometry(&geometry, {1, 1, 1, 1}, 0, {{1, 7}, {1, 8}, {3, 9}, {4, 7}});
    cKJAutoRefCount<cRecordingStrategy> strategy(new cRecordingStrategy());
    mList->SetRenderStrategy(strategy);
    // Clears the viewer's groups first so that the mask is exactly 3, whatever the viewer started
    // with.
    mViewer->RemoveFromRenderGroups(0xFFFFFFFF);
    mViewer->AddToRenderGroups(0x3);
    mViewer->SetRenderGroupID(7);
    // Joins the part indices of the last view in drawing order, so "12" means parts 1 and 2.
    auto seenParts = [&]() {
        std::string text;
        for (const cGeomPartRenderInfo& part : strategy->seen) {
            text += std::to_string(part.partIndex);
        }
        return text;
    };
    // Mode 0 keeps the parts whose ID equals the viewer's 7. Part 3 has that ID as well, but its
    // mask 4 shares no bit with 3, so it is left out in this mode and in the other two.
    mViewer->SetRenderGroupIDCompareMode(0);
    RenderView();
    EXPECT_EQ(seenParts(), "0");
    // Mode 1 turns the ID test round and keeps the parts with another ID, 8 and 9.
    mViewer->SetRenderGroupIDCompareMode(1);
    RenderView();
    EXPECT_EQ(seenParts(), "12");
    // Mode 2 does not look at the ID, so the mask alone decides.
    mViewer->SetRenderGroupIDCompareMode(2);
    RenderView();
    EXPECT_EQ(seenParts(), "012");
}

TEST_F(DisplayListViews, WithoutRenderPartsTheViewSortsAndDumpsButDrawsNothing) {
    cKJAutoRefCount<cTestShader> shader(new cTestShader(0));
    mManager->Add(1, shader, "opaque");
    cStubGeometry geometry(2);
    AddsGeometry(&geometry, {1, 1});
    cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
    message->SetType(cDisplayList::kMsgRenderParts);
    AnyBoolean off(false);
    // The message carries the address of the local flag, so the flag has to exist until DoMessage
    // has returned.
    message->SetVoid2(&off);
    EXPECT_TRUE(mList->DoMessage(message));
    message->SetType(0x1234);
    // An unknown message type is answered with false, which tells the sender that the list did not
    // handle it.
    EXPECT_FALSE(mList->DoMessage(message));
    const std::string path = ::testing::TempDir() + "displaylist-off.txt";
    mList->DumpNextRenderedScenes(path.c_str(), 1);
    mList->Statistics(true);
    RenderView();
    // The parts are still gathered and sorted, as the dump shows below; just the drawing is left
    // out.
    EXPECT_EQ(shader->drawn, 0u);
    const cIDisplayList::tDisplayListStatistics statistics = mList->Statistics(false);
    EXPECT_EQ(statistics.partsRendered, 0u);
    EXPECT_EQ(statistics.shaderPasses, 0u);
    const std::string dump = ReadFile(path);
    EXPECT_NE(dump.find("   Num geom parts: 2\n"), std::string::npos) << dump;
    // Entries in the dump are numbered from 0, so this is the heading of the second part.
    EXPECT_NE(dump.find("      >>>1<<<\n"), std::string::npos) << dump;
    std::remove(path.c_str());
}

TEST_F(DisplayListViews, TheDumpOfAnEmptyViewAndOfFlagsAndAmbient) {
    const std::string path = ::testing::TempDir() + "displaylist-dump.txt";
    // Moves the frame number on to 1, the value the start of the dump is compared with.
    mList->NextFrame(0.5f);
    // Two scenes are asked for: the empty one rendered next and the one with a single part after
    // it, both written to the same file.
    mList->DumpNextRenderedScenes(path.c_str(), 2);
    mViewer->SetRenderType(4);
    RenderView();
    mManager->Add(1, new cTestShader(0), "opaque");
    cStubGeometry geometry(1);
    geometry.mParts[0].modifiedThisFrame = true;
    // Not fully inside: the part needs clipping.
    mRenderable->Impl().elements = [&](cIDisplayList* list, const cRenderQueryContext&, uint8_t) {
        const uint32_t handle = 1;
        list->AddGeometry(&geometry, 0, &handle, nullptr, nullptr, nullptr, nullptr, 3);
    };
    mList->BeginRenderScene();
    OpenView(mList, mViewer);
    // The 0 takes the place of the 63 used for a renderable that is fully inside, and it brings
    // the clipping flag into the dump.
    mList->AddRenderable(mRenderable, nVXCompGeom::cAffineTransform(), UnitBox(), 0);
    mList->EndView(0, nullptr, 0);
    mList->EndRenderScene();
    const std::string dump = ReadFile(path);
    // Position 0 is required, not merely a match: the file has to begin with the empty scene and
    // nothing may come before it.
    EXPECT_EQ(dump.find("-----Scene-----\nFrame number: 1\n   -----View (viewer render type = 4)-----\n"
                        "   Num geom parts: 0\n\n"),
              0u)
        << dump;
    EXPECT_NE(dump.find("      Flags:                 kFlagClippingRequired kFlagModifiedThisFrame\n"),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find("      Material:              'opaque', Handle: 1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("      Global part index:     3\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("      Ambient:               0 0 0\n"), std::string::npos) << dump;
    // Without lights the dump leaves the whole section out instead of printing an empty one.
    EXPECT_EQ(dump.find("      Lights:"), std::string::npos) << dump;
    std::remove(path.c_str());
}

TEST_F(DisplayListViews, ANestedViewersViewerReferencesAreNotAskedBeyondTheRecursion) {
    cKJAutoRefCount<cTestViewerNode> nested(new cTestViewerNode());
    cKJAutoRefCount<cTestViewerNode> innermost(new cTestViewerNode());
    // Runs while the outer view is being ended and opens a view of its own, so views nest. The
    // reference it adds lies one level deeper still.
    nested->Impl().elements = [&](cIDisplayList* list, const cRenderQueryContext&, uint8_t) {
        OpenView(list, nested);
        list->AddViewerRef(innermost, 0);
        list->EndView(0, nullptr, 0);
    };
    mList->BeginRenderScene();
    OpenView(mList, mViewer);
    mList->AddViewerRef(nested, 0);
    mList->EndView(0, nullptr, 0);
    mList->EndRenderScene();
    // The nested viewer was reached once through the outer view, while the reference inside it was
    // dropped without a call.
    EXPECT_EQ(nested->Impl().asked, 1u);
    EXPECT_EQ(innermost->Impl().asked, 0u);
}

// Skinned parts point at this call's pose-to-camera transforms; when the pose array grows, the records
// already made are re-pointed into the new storage. A part without bone indices keeps the renderable's.
TEST_F(DisplayListViews, SkinnedPartsFollowThePoseArrayWhenItGrows) {
    mManager->Add(1, new cTestShader(0), "skin");
    cStubGeometry geometry(2);
    std::vector<nVXCompGeom::cOrthogonalTransform> poses(3);
    for (uint32_t j = 0; j < 3; ++j) {
        // Pose j is moved by j along x, so a transform can be recognised by its translation.
        poses[j].Translation() = nVXNumerics::cVector3f(static_cast<float>(j), 0.0f, 0.0f);
    }
    geometry.mInfo.numPoseTransforms = 3;
    geometry.mInfo.poseTransforms = poses.data();
    // Bones 0 and 2 leave out 1 on purpose: if just the bones of the part were stored, the second
    // transform would show a translation of 2 and not the 1 checked for below.
    const uint32_t boneIndices[2] = {0, 2};
    geometry.mParts[0].numBoneIndices = 2;
    geometry.mParts[0].boneIndices = boneIndices;
    geometry.mParts[0].hardwareCompatible = true;
    const std::vector<nVXCompGeom::cOrthogonalTransform> bones(3);
    const uint32_t handles[2] = {1, 1};
    // Nine renderables with three poses each need 27 transforms in one view, which makes the pose
    // array grow after the first records already point into it.
    constexpr uint32_t kRenderables = 9;
    std::vector<cKJAutoRefCount<cTestRenderable>> renderables;
    for (uint32_t r = 0; r < kRenderables; ++r) {
        // Captures r by value, since the callback runs in EndView when the loop is over. The base
        // 2 * r gives every renderable its own pair of global indices, 0 and 1, then 2 and 3, up
        // to 16 and 17.
        renderables.emplace_back(new cTestRenderable());
        renderables.back()->Impl().elements = [&, r](cIDisplayList* list, const cRenderQueryContext&,
                                                     uint8_t) {
            list->AddGeometry(&geometry, cDisplayList::kGeomSkinning, handles, nullptr, nullptr, nullptr,
                              bones.data(), 2 * r);
        };
    }
    // Does its checks when the parts are rendered, because the pose array has reached its final
    // size by then and a record left pointing at earlier storage can be told apart.
    struct cCheckingStrategy : public cDefaultDisplayListRenderStrategy {
        void RenderParts(cRenderContext& context, const cGeomPartRenderInfo* parts, int32_t count) override {
            for (int32_t i = 0; i < count; ++i) {
                const cGeomPartRenderInfo& part = parts[i];
                if (part.partIndex == 0) {
                    const auto* first = list->mPoseToCameraTransforms.data();
                    // The three transforms must lie inside the part of the array in use now. A
                    // pointer into storage that was replaced would fall outside.
                    const bool inside = part.transform >= first &&
                                        part.transform + 3 <= first + list->mNumPoseToCameraTransforms;
                    inPoses += inside ? 1 : 0;
                    // The pose of bone 1 moved by 1 along x.
                    translations += inside ? part.transform[1].Translation()[0] : 0.0f;
                    // Flags 1 and 2 at bit 29 and two transforms at bit 11 make 0x60001000. The
                    // count is the part's two bones, not the three poses of the geometry.
                    skinnedWords += part.renderShaderContext.Word(2) == ((1u | 2u) << 29 | 2u << 11) ? 1 : 0;
                } else {
                    // A part without bones uses the matrix stored in its renderable, so growth of
                    // the pose array does not concern it.
                    unskinned += part.transform == &part.renderable->objectToCamera &&
                                         part.renderShaderContext.Word(2) == 0
                                     ? 1
                                     : 0;
                }
            }
            cDefaultDisplayListRenderStrategy::RenderParts(context, parts, count);
        }
        cDisplayList* list = nullptr;
        int inPoses = 0;
        int skinnedWords = 0;
        int unskinned = 0;
        float translations = 0.0f;
    };
    cKJAutoRefCount<cCheckingStrategy> strategy(new cCheckingStrategy());
    strategy->list = mList;
    mList->SetRenderStrategy(strategy);
    mList->BeginRenderScene();
    OpenView(mList, mViewer);
    for (const auto& renderable : renderables) {
        mList->AddRenderable(renderable, nVXCompGeom::cAffineTransform(), UnitBox(), 63);
    }
    mList->EndView(0, nullptr, 0);
    mList->EndRenderScene();
    // Each renderable brings one skinned and one plain part, so every counter must reach 9. A
    // lower number means that some records kept an old pointer.
    EXPECT_EQ(strategy->inPoses, static_cast<int>(kRenderables));
    EXPECT_EQ(strategy->skinnedWords, static_cast<int>(kRenderables));
    EXPECT_EQ(strategy->unskinned, static_cast<int>(kRenderables));
    EXPECT_FLOAT_EQ(strategy->translations, static_cast<float>(kRenderables));
    // The shader was asked with the part's bone count.
    ASSERT_FALSE(mManager->asked.empty());
    EXPECT_EQ(mManager->asked.front().bones, 2u);
}

// View operations with no open view do nothing.
TEST_F(DisplayListViews, ViewOperationsWithoutAViewDoNothing) {
    cStubGeometry geometry(1);
    const uint32_t handle = 1;
    // These calls come before BeginRenderScene, so there is no view they could add to.
    mList->AddRenderable(mRenderable, nVXCompGeom::cAffineTransform(), UnitBox(), 63);
    mList->AddViewerRef(mViewer, 0);
    mList->AddGeometry(&geometry, 0, &handle, nullptr, nullptr, nullptr, nullptr, 0);
    mList->EndView(0, nullptr, 0);
    EXPECT_FALSE(mList->InView());
    EXPECT_EQ(mList->NumPartRecords(), 0u);
    // Inside a view but outside EndView's renderables, AddGeometry and AddLight do nothing either.
    mManager->Add(1, new cTestShader(0), "opaque");
    mList->BeginRenderScene();
    OpenView(mList, mViewer);
    // The view is open, but EndView is not yet running the renderables, so there is no current
    // renderable the geometry could belong to.
    mList->AddGeometry(&geometry, 0, &handle, nullptr, nullptr, nullptr, nullptr, 0);
    mList->AddLight(nullptr, nVXCompGeom::cAffineTransform());
    EXPECT_EQ(mList->NumPartRecords(), 0u);
    mList->EndView(0, nullptr, 0);
    mList->EndRenderScene();
}

// The rectangle drawn over the whole target, and (mend) nothing when its buffers cannot reserve the grid.
TEST_F(DisplayListViews, TheRectangleCoversTheTargetOrDrawsNothingWithoutRoom) {
    nVXGraphic4::cDeviceDX* device = Device();
    IDirect3DDevice9* d3d = device->Direct3DDevice();
    // The buffers go out through the reference parameters so that the caller keeps them alive
    // while the context is in use. It returns nothing because the ASSERT macros need a void
    // function; a failed one leaves this lambda and not the whole test.
    auto makeBuffers = [&](cRenderContext& context, uint32_t vertexBytes, uint32_t indexBytes,
                           cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray>& vertices,
                           cKJAutoRefCount<nVXGraphic4::cIDynamicVertexIndexArray>& indices) {
        cKJAutoRefCount<cIVXUnknown> v(nVXGraphic4::VXCOM_nVXGraphic4_CreatecDynamicVertexComponentArrayDX());
        cKJAutoRefCount<cIVXUnknown> i(nVXGraphic4::VXCOM_nVXGraphic4_CreatecDynamicVertexIndexArrayDX());
        ASSERT_TRUE(
            v->QueryInterface(nVXGraphic4::cIDynamicVertexComponentArray::kIID, vertices.AsPPVoidParam()));
        ASSERT_TRUE(i->QueryInterface(nVXGraphic4::cIDynamicVertexIndexArray::kIID, indices.AsPPVoidParam()));
        ASSERT_TRUE(vertices->Init(device, vertexBytes, nVXGraphic4::kArraySoftwareProcessing));
        ASSERT_TRUE(indices->Init(device, indexBytes, nVXGraphic4::kArraySoftwareProcessing));
        context.device = device;
        context.deviceState = device->AsIDeviceState();
        // Slot 1 is filled for vertices and indices alike, both made for software processing.
        context.dynamicVertexBuffers[1] = vertices;
        context.dynamicIndexBuffers[1] = indices;
        // The rectangle takes its half-pixel shift from this size, so it has to agree with the 64
        // pixels of the picture.
        context.renderTargetDefinition.width = 64;
        context.renderTargetDefinition.height = 64;
    };
    auto draw = [&](cRenderContext& context) {
        cKJAutoRefCount<cDynamicGeometryRect> rect(new cDynamicGeometryRect());
        device->BeginRender();
        // The emulation keeps red in the top byte and alpha in the lowest, so this is opaque grey
        // with 0x20 in each channel.
        d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x202020FF, 1.0f, 0);
        cTestShader shader(0, false, 0xFFFFFFFF);
        cGeomPartRenderInfo part;
        part.geometry = rect;
        // Draws straight through the shader without a display list, so the result depends on the
        // rectangle and the given buffers alone.
        shader.RenderPart(&context, part);
        device->EndRender();
        return nVXSGGeometryTest::ReadBack(d3d);
    };
    cRenderContext roomy;
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray> vertices;
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexIndexArray> indices;
    makeBuffers(roomy, 4096, 1024, vertices, indices);
    const nVXSGGeometryTest::cPicture covered = draw(roomy);
    ASSERT_EQ(covered.width, 64u);
    // Opposite corners and a point inside are white, so the two triangles reach the edges of the
    // target.
    EXPECT_EQ(covered.At(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(covered.At(63, 63) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(covered.At(31, 40) & 0xFFFFFF, 0xFFFFFFu);
    cRenderContext cramped;
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexComponentArray> fewVertices;
    cKJAutoRefCount<nVXGraphic4::cIDynamicVertexIndexArray> fewIndices;
    // 40 bytes hold two vertices of 20 bytes while the grid needs four, or 80. The index buffer
    // stays large enough, so the vertices alone cause the refusal.
    makeBuffers(cramped, 40, 1024, fewVertices, fewIndices);
    const nVXSGGeometryTest::cPicture untouched = draw(cramped);
    ASSERT_EQ(untouched.width, 64u);
    // The clear colour is still there at the corner and inside, so not even half of the rectangle
    // was drawn.
    EXPECT_EQ(untouched.At(0, 0) & 0xFFFFFF, 0x202020u);
    EXPECT_EQ(untouched.At(31, 40) & 0xFFFFFF, 0x202020u);
}
