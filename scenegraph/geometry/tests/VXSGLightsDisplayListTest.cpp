// Lights through the real display list (Parts 20.111, 20.112, 20.113, 20.132): light reference nodes in a
// view hand their lights to the display list, the lighting step ranks them per part with the viewer's
// frame cache, and the scene dump shows them. Runs on the windowed device (xvfb-run).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/KJMessage2Standard.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGFrameCache.h"
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGRenderStrategy.h"
#include "scenegraph/geometry/tests/VXSGDisplayListTestSupport.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/geometry/tests/VXSGLightsTestSupport.h"
#include "text/VXAny.h"

using namespace nVXSceneGraph;
using namespace nVXSGDisplayListTest;

namespace {

// One material, one renderable with a single-part geometry, and one viewer that carries a frame
// cache. With a single part, index 0 of the recorded data is the part under test, and the light
// counts in the statistics are easy to foresee.
class VXSGLightsDisplayList : public nVXSGGeometryTest::cDeviceFixture {
protected:
    void SetUp() override {
        // The light classes must be known before Make and AddNode ask for objects by class ID.
        nVXSGLightsTest::RegisterLightClasses();
        cDeviceFixture::SetUp();
        // Moving a node marks it, so that its next update stamps the frame.
        InstallPartitioningSupport();
        mList = new cDisplayList();
        mManager = new cDisplayListMaterialManager();
        mManager->Add(1, new cTestShader(0), "opaque");
        mList->SetMaterialManager(mManager);
        mList->SetDynamicVertexBufferSizesInKB(64, 16);
        // A fatal failure here skips the test body, but gtest still runs TearDown, which therefore
        // has to cope with members that were not set yet.
        ASSERT_TRUE(mList->BuffersReady());
        mStrategy = new cRecordingStrategy();
        mList->SetRenderStrategy(mStrategy);
        mViewer = new cTestViewerNode();
        mCache = new cFrameCache();
        // The cache hangs on the viewer, not on the list, so the ranking of one frame can be found
        // again when the same viewer draws the next one.
        mViewer->Impl().mFrameCache = cKJAutoRefCount<cIVXUnknown>(static_cast<cIVXUnknown*>(mCache.operator->()));
        mRenderable = new cTestRenderable();
        mGeometry = std::make_unique<cStubGeometry>(1);
        mGeometry->SetPart(0, 0, 0.0f);
        mRenderable->Impl().elements = [this](cIDisplayList* list, const cRenderQueryContext&, uint8_t) {
            // The same number under which the manager received its only material, which ties the
            // part to the test shader.
            const uint32_t handle = 1;
            list->AddGeometry(mGeometry.get(), 0, &handle, nullptr, nullptr, nullptr, nullptr, 4);
        };
    }
    void TearDown() override {
        for (auto& node : mNodes) {
            node->SetLight(nullptr);
        }
        mNodes.clear();
        // The objects are released before the base class runs its TearDown, so that the list and
        // its buffers do not outlive the device fixture's own clean-up.
        mRenderable = nullptr;
        mViewer = nullptr;
        mCache = nullptr;
        mList = nullptr;
        mStrategy = nullptr;
        mManager = nullptr;
        SetSpatialUpdate(nullptr);
        cDeviceFixture::TearDown();
    }

    // The parts as the strategy saw them, with their light lists copied while they were valid.
    class cRecordingStrategy : public cDefaultDisplayListRenderStrategy {
    public:
        // Records first and then lets the base class draw. Only the most recent call is kept,
        // because each one replaces what was recorded before.
        void RenderParts(cRenderContext& context, const cGeomPartRenderInfo* parts, int32_t count) override {
            // This copies the part records but not the light lists they point to. After the frame
            // a test may compare a copied lightList with null but should read the lights from the
            // vectors below.
            seen.assign(parts, parts + count);
            lights.clear();
            types.clear();
            for (int32_t p = 0; p < count; ++p) {
                std::vector<const cILight*> lit;
                std::vector<uint32_t> kinds;
                // A part without lights has a null list. It still gets an empty entry, so that
                // lights[p] and types[p] belong to seen[p].
                for (uint32_t i = 0; parts[p].lightList != nullptr && i < parts[p].renderShaderContext.TotalLights();
                     ++i) {
                    lit.push_back(parts[p].lightList[i]->light);
                    kinds.push_back(parts[p].lightList[i]->type);
                }
                lights.push_back(lit);
                types.push_back(kinds);
            }
            cDefaultDisplayListRenderStrategy::RenderParts(context, parts, count);
        }
        std::vector<cGeomPartRenderInfo> seen;
        std::vector<std::vector<const cILight*>> lights;
        std::vector<std::vector<uint32_t>> types;
    };

    // Makes the node through its class object, as a program would, and then casts to the concrete
    // class for the calls the interface lacks. The returned plain pointer stays valid because
    // mNodes holds a reference until TearDown or until a test clears the vector.
    cLightRefNode* AddNode(cILight* light, const nVXNumerics::cVector3f& at = nVXNumerics::cVector3f(0.0f)) {
        cKJAutoRefCount<cILightRefNode> made;
        VXCOM()->GetClassObject(cLightRefNode::kCLSID, cILightRefNode::kIID, made.AsPPVoidParam());
        cKJAutoRefCount<cLightRefNode> node(dynamic_cast<cLightRefNode*>(made.operator->()));
        node->SetLight(light);
        node->SetTranslation(at);
        mNodes.push_back(node);
        return node;
    }
    template <class Light> cKJAutoRefCount<Light> Make() {
        cKJAutoRefCount<cILight> light;
        VXCOM()->GetClassObject(Light::kCLSID, cILight::kIID, light.AsPPVoidParam());
        // The cast gives null if the class object made something other than the requested kind of
        // light.
        return cKJAutoRefCount<Light>(dynamic_cast<Light*>(light.operator->()));
    }

    // One frame: a view of the renderable and every light reference node, fully inside.
    void RenderFrame() {
        // The frame advances before the scene begins. The light nodes can add themselves only
        // between OpenView and EndView, since they need the open view's context.
        mList->NextFrame(0.0f);
        mList->BeginRenderScene();
        cRenderContextEx* view = OpenView(mList, mViewer);
        for (auto& node : mNodes) {
            node->AddSelfToDisplayList(*view, 63);
        }
        mList->AddRenderable(mRenderable, nVXCompGeom::cAffineTransform(), UnitBox(), 63);
        mList->EndView(0, nullptr, 0);
        mList->EndRenderScene();
    }

    cKJAutoRefCount<cDisplayList> mList;
    cKJAutoRefCount<cDisplayListMaterialManager> mManager;
    cKJAutoRefCount<cRecordingStrategy> mStrategy;
    cKJAutoRefCount<cTestViewerNode> mViewer;
    cKJAutoRefCount<cFrameCache> mCache;
    cKJAutoRefCount<cTestRenderable> mRenderable;
    std::unique_ptr<cStubGeometry> mGeometry;
    std::vector<cKJAutoRefCount<cLightRefNode>> mNodes;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    // A file that cannot be opened leaves the text empty, so the caller's search fails and not the
    // reading.
    text << in.rdbuf();
    return text.str();
}

TEST_F(VXSGLightsDisplayList, LightReferenceNodesLightThePartInTypeOrder) {
    cKJAutoRefCount<cPointLight> point = Make<cPointLight>();
    point->SetDiffuseScale(1.0f);
    point->SetColor({1.0f, 0.0f, 0.0f});
    cKJAutoRefCount<cDirectionalLight> directional = Make<cDirectionalLight>();
    directional->SetDiffuseScale(1.0f);
    directional->SetColor({0.0f, 0.0f, 1.0f});
    cKJAutoRefCount<cLinearFogLight> fog = Make<cLinearFogLight>();
    cKJAutoRefCount<cAmbientLight> ambient = Make<cAmbientLight>();
    ambient->SetDiffuseScale(0.5f);
    ambient->SetColor({0.2f, 0.2f, 0.2f});
    // The nodes are added as point, fog, directional, ambient, on purpose not in the order
    // expected from the ranking.
    AddNode(point);
    AddNode(fog);
    AddNode(directional);
    AddNode(ambient);
    RenderFrame();
    ASSERT_EQ(mStrategy->seen.size(), 1u);
    const cGeomPartRenderInfo& part = mStrategy->seen[0];
    // Four nodes but three lights: the ambient light is not in the list and shows only in the
    // part's ambient colour.
    EXPECT_EQ(part.renderShaderContext.TotalLights(), 3u);
    EXPECT_EQ(part.renderShaderContext.NumLightsOfType(1), 1u);
    EXPECT_EQ(part.renderShaderContext.NumLightsOfType(2), 1u);
    EXPECT_EQ(part.renderShaderContext.NumLightsOfType(5), 1u);
    // Sorted by type number: directional 1, point 2, linear fog 5.
    EXPECT_EQ(mStrategy->lights[0], (std::vector<const cILight*>{directional.operator->(), point.operator->(),
                                                                  fog.operator->()}));
    float rgb[3];
    part.AmbientIllumination(rgb);
    // The diffuse scale times the colour: 0.5 * 0.2 = 0.1.
    EXPECT_FLOAT_EQ(rgb[0], 0.1f);
    // The view's render indices are reset when it ends.
    EXPECT_EQ(mNodes[0]->LightRenderIndex(), 0xFFFFFFFFu);
}

TEST_F(VXSGLightsDisplayList, AStillSceneReusesTheCacheAndAViewerThatSkippedAFrameRecomputes) {
    cKJAutoRefCount<cPointLight> point = Make<cPointLight>();
    point->SetDiffuseScale(1.0f);
    point->SetColor({1.0f, 0.0f, 0.0f});
    AddNode(point);
    RenderFrame();
    RenderFrame();
    // Reading with true also clears the counters, so the figures below belong to the third frame
    // alone and not to the two that filled the cache.
    mList->Statistics(true);
    RenderFrame();
    nVXSceneGraph::cIDisplayList::tDisplayListStatistics stats = mList->Statistics(true);
    EXPECT_EQ(stats.cachedLightsReused, 1u);
    EXPECT_EQ(stats.lightsEvaluated, 0u);
    ASSERT_EQ(mStrategy->lights.size(), 1u);
    EXPECT_EQ(mStrategy->lights[0], std::vector<const cILight*>{point.operator->()});

    // A frame without this viewer: every entry is stale at the next view.
    mList->NextFrame(0.0f);
    // RenderFrame advances the frame once more by itself. An entry written in frame n is now met
    // in frame n + 2, so it no longer counts as the previous frame's.
    RenderFrame();
    stats = mList->Statistics(true);
    EXPECT_EQ(stats.cachedLightsReused, 0u);
    EXPECT_EQ(stats.lightsEvaluated, 1u);
    EXPECT_EQ(mStrategy->lights[0], std::vector<const cILight*>{point.operator->()});

    // A light moved this frame re-ranks the part: out of range it lights nothing.
    mNodes[0]->SetTranslation(nVXNumerics::cVector3f(50.0f, 0.0f, 0.0f));
    RenderFrame();
    EXPECT_TRUE(mStrategy->lights[0].empty());
    // No lights means a null list, not a pointer to an empty one, so code that walks the list has
    // to check for null first.
    EXPECT_EQ(mStrategy->seen[0].lightList, nullptr);
}

TEST_F(VXSGLightsDisplayList, WithoutAddLightsEveryPartGetsZeroCounts) {
    cKJAutoRefCount<cPointLight> point = Make<cPointLight>();
    point->SetDiffuseScale(1.0f);
    point->SetColor({1.0f, 0.0f, 0.0f});
    AddNode(point);
    // The switch as the property manager turns it off.
    cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
    message->SetType(cDisplayList::kMsgAddLights);
    AnyBoolean off(false);
    // The message carries the address of a local value, which has to live until DoMessage returns.
    message->SetVoid2(&off);
    EXPECT_TRUE(mList->DoMessage(message));
    RenderFrame();
    ASSERT_EQ(mStrategy->seen.size(), 1u);
    // The counts per type are packed into these words. Comparing them whole covers each type at
    // once.
    EXPECT_EQ(mStrategy->seen[0].renderShaderContext.Word(0), 0u);
    EXPECT_EQ(mStrategy->seen[0].renderShaderContext.Word(1), 0u);
    EXPECT_EQ(mStrategy->seen[0].lightList, nullptr);
}

TEST_F(VXSGLightsDisplayList, TheDumpShowsALightColumnPerLightAndNAForStatelessKinds) {
    cKJAutoRefCount<cPointLight> point = Make<cPointLight>();
    point->SetDiffuseScale(1.0f);
    point->SetColor({1.0f, 0.0f, 0.0f});
    cKJAutoRefCount<cDirectionalLight> directional = Make<cDirectionalLight>();
    directional->SetDiffuseScale(1.0f);
    directional->SetColor({0.0f, 0.0f, 1.0f});
    AddNode(point);
    AddNode(directional);
    const std::string path = ::testing::TempDir() + "lights-dump.txt";
    // One scene only, so the next dump has to be asked for again.
    mList->DumpNextRenderedScenes(path.c_str(), 1);
    RenderFrame();
    std::string dump = ReadFile(path);
    std::remove(path.c_str());
    const std::string label = "      Lights:                ";
    const size_t at = dump.find(label + "directional point");
    // Fatal, because substr below would throw if the label had not been found.
    ASSERT_NE(at, std::string::npos) << dump;
    // Seven rows of one length, every column padded to the longest row plus one.
    std::istringstream lines(dump.substr(at));
    std::vector<std::string> rows(7);
    for (std::string& row : rows) {
        std::getline(lines, row);
    }
    for (const std::string& row : rows) {
        EXPECT_EQ(row.size(), rows[0].size()) << row;
        EXPECT_EQ(row.back(), ' ') << row;
    }
    // Position 0 means that the row begins with this text. The directional light has the first
    // column, although its node was added second, so its blue is the first value.
    EXPECT_EQ(rows[3].find("      Diffuse color:         0 0 1"), 0u) << rows[3];

    // A fog light has no radiance: "NA" in the four radiance rows.
    for (auto& node : mNodes) {
        node->SetLight(nullptr);
    }
    // With the old nodes gone the fog light is alone in the next dump, and its column follows the
    // label directly.
    mNodes.clear();
    cKJAutoRefCount<cLinearFogLight> fog = Make<cLinearFogLight>();
    AddNode(fog);
    mList->DumpNextRenderedScenes(path.c_str(), 1);
    RenderFrame();
    dump = ReadFile(path);
    std::remove(path.c_str());
    // The trailing space is the column's padding, one more than the longest entry.
    EXPECT_NE(dump.find("      Lights:                linearFog "), std::string::npos) << dump;
    for (const char* row : {"      Diffuse color:         NA", "      Specular color:        NA",
                            "      Falloff, range:        NA", "      Cone angle, penumbra:  NA"}) {
        EXPECT_NE(dump.find(row), std::string::npos) << row << "\n" << dump;
    }
}

} // namespace
