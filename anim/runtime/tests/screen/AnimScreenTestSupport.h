#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphMeshes.h"
#include "testing/VXTestData.h"

// What the animation runtime's screen tests run on: the emulation's 64 x 64 windowed device (llvmpipe under
// xvfb-run -a), the scene graph's real display list, viewer, shapes and lights, and the real material
// manager with the materials of tests/data/anim-screen.matscript read through the material parser. A
// scene node holds the viewer, a directional light from the camera and whatever the test adds; each frame
// is rendered by the viewer and read back from the back buffer.
namespace animscreen {

using nVXNumerics::cVector3f;
using cPicture = nVXSGGeometryTest::cPicture;

// The scene-graph service the display list, the shapes and the material manager reach.
class cScreenSceneGraphSystem : public cKJSystemService, public nVXSceneGraph::cISceneGraphSystemPrivate {
public:
    cScreenSceneGraphSystem() : cKJSystemService(kServiceID, 200000) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cISceneGraphSystem::kIID || iid == cISceneGraphSystemPrivate::kIID) {
            *out = static_cast<cISceneGraphSystemPrivate*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    bool Init() override { return true; }
    bool Shutdown() override { return true; }

    tSceneSequence Scenes() override { return tSceneSequence(nullptr, nullptr); }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override { return materials; }
    nVXSceneGraph::cITextureManager* TextureManager() override { return nVXSceneGraph::cTextureManager::Instance(); }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    nVXSceneGraph::cIStringPool* StringPool() override { return nVXSceneGraph::cStringPool::Instance(); }
    nVXSceneGraph::cIDisplayList* DisplayList() override { return displayList; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return files; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return parser; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return nullptr; }
    void AddSceneNode(nVXSceneGraph::cISceneNode*) override {}
    void RemoveSceneNode(nVXSceneGraph::cISceneNode*) override {}

    cKJAutoRefCount<nVXSceneGraph::cMaterialManager> materials;
    cKJAutoRefCount<nVXSceneGraph::cMaterialParser> parser;
    cKJAutoRefCount<nVXCommandParser::cIFileParser> files;
    cKJAutoRefCount<nVXSceneGraph::cDisplayList> displayList;

protected:
    ~cScreenSceneGraphSystem() override = default;
};

// The pixels a test looks for and where they lie: their count and the mean of their centres, which lie on
// whole coordinates of the view target as Direct3D 9 rasterises.
struct tCentroid {
    uint32_t count = 0;
    float x = 0.0f;
    float y = 0.0f;
};

using tPixelTest = std::function<bool(int red, int green, int blue)>;

inline tCentroid Centroid(const cPicture& picture, const tPixelTest& test) {
    tCentroid found;
    double x = 0.0;
    double y = 0.0;
    for (uint32_t row = 0; row < picture.height; ++row) {
        for (uint32_t column = 0; column < picture.width; ++column) {
            const uint32_t pixel = picture.At(column, row);
            if (test(static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
                     static_cast<int>(pixel & 0xFF))) {
                ++found.count;
                x += column;
                y += row;
            }
        }
    }
    if (found.count != 0) {
        found.x = static_cast<float>(x / found.count);
        found.y = static_cast<float>(y / found.count);
    }
    return found;
}

// The glowing look-at boxes and the lit hands; the lit grey bones match none of them.
inline bool IsRed(int r, int g, int b) { return r > 200 && g < 40 && b < 40; }
inline bool IsBlue(int r, int g, int b) { return b > 200 && r < 40 && g < 40; }
inline bool IsGreen(int r, int g, int b) { return g > 30 && r < 16 && b < 16; }
inline bool IsYellow(int r, int g, int b) { return r > 30 && g > 30 && b < 16 && std::abs(r - g) < 16; }
inline bool IsGrey(int r, int g, int b) { return r > 30 && r == g && g == b; }

// A timer whose stopwatch reading the test sets, so that frames fall on chosen ticks.
class cSteppedTimer final : public nVXSceneDBAnim::cAnimTimer {
public:
    int32_t ElapsedTime() const override { return now; }
    int32_t now = 0;
};

// Moves the timer's stopwatch on to `ticks` in steps the timer takes whole (at most 100 ms an update),
// updating the manager at each step.
inline void RunTo(cSteppedTimer& timer, nVXSceneDBAnim::cAnimManager& manager, int32_t ticks) {
    while (timer.FrameTime() < ticks) {
        timer.now += std::min(ticks - timer.FrameTime(), nVXSceneDBAnim::cAnimTimer::kMaxDeltaMilliseconds);
        timer.UpdateFrameTime();
        manager.AnimUpdate(true, true);
    }
}

// The point `local` of the node's frame in the scene.
inline cVector3f GlobalPoint(const nVXSceneGraph::cITransformNode* node, const cVector3f& local) {
    cVector3f point = local;
    node->GlobalTransform().ImplTransformH1(point);
    return point;
}

class cScreenFixture : public nVXSGGeometryTest::cDeviceFixture {
protected:
    void SetUp() override {
        runtimetest::ChainCharacterDirectors();
        nVXSGGeometryTest::cDeviceFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        using namespace nVXSceneGraph;
        mSystem = new cScreenSceneGraphSystem();
        mSystem->materials = new cMaterialManager();
        ASSERT_TRUE(mFramework.AddSystemService(mSystem));
        KJ::ResetServiceCaches();
        nKJSceneGraph::nManagerCache::gMaterialManager.store(mSystem->materials);
        cTextureManager::Instance()->Init();
        nKJSceneGraph::nManagerCache::gTextureManager.store(cTextureManager::Instance());
        mSystem->materials->Init();
        mSystem->parser = new cMaterialParser();
        mSystem->files = new nVXCommandParser::cFileParser();
        mSystem->files->Init();
        ASSERT_TRUE(mSystem->files->SetParser(static_cast<cIMaterialParser*>(mSystem->parser), true));
        nKJSceneGraph::nManagerCache::gMaterialParser.store(mSystem->parser);
        mSystem->files->AddInputFilePath(vx::testing::DataPath("anim-screen.matscript").c_str(),
                                         nVXCommandParser::cIFileParser::kMustSucceed);
        ASSERT_TRUE(mSystem->files->ParseFiles()) << mSystem->parser->LastErrorString();
        for (const char* name : {"Anim_LookAtBoxMaterial1", "Anim_LookAtBoxMaterial2", "anim_screen_bone",
                                 "anim_screen_left_hand", "anim_screen_right_hand"}) {
            ASSERT_TRUE(mSystem->materials->HasRegisteredMaterialDefinitionByName(name)) << name;
        }

        mSystem->displayList = new cDisplayList();
        mSystem->displayList->SetMaterialManager(mSystem->materials);
        mSystem->displayList->SetDynamicVertexBufferSizesInKB(64, 16);
        ASSERT_TRUE(mSystem->displayList->BuffersReady());
        InstallPartitioningSupport();

        mScene = new cSceneNode();
        mViewer = new cViewerRefNode();
        mViewer->SetNumberOfViews(1);
        cIViewerRefNodeBase::cClearValues clear;
        clear.flags = 3;
        clear.color[0] = 1.0f;
        clear.color[1] = clear.color[2] = clear.color[3] = 0.0f;
        clear.z = 1.0f;
        mViewer->SetClearValues(clear);
        mViewer->SetNearFarClipPlanes(0, 0.1f, 50.0f);
        mScene->AddChild(mViewer);

        // A white light shining along +y, the way the camera looks, and a little ambient light.
        cKJAutoRefCount<cILight> made;
        VXCOM()->GetClassObject(cDirectionalLight::kCLSID, cILight::kIID, made.AsPPVoidParam());
        mLight = dynamic_cast<cDirectionalLight*>(made.operator->());
        ASSERT_NE(mLight, nullptr);
        mLight->SetDiffuseScale(1.0f);
        mLight->SetColor({1.0f, 1.0f, 1.0f});
        mLightNode = new cLightRefNode();
        mLightNode->SetLight(mLight);
        const float half = 0.70710678f;
        mLightNode->SetTransform(nVXCompGeom::cOrthogonalTransform(
            cVector3f(0.0f, -5.0f, 1.0f), nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(half, 0.0f, 0.0f, half))));
        mScene->AddChild(mLightNode);
    }

    void TearDown() override {
        if (mScene != nullptr) {
            for (nVXSceneGraph::cICompositionTreeNode* child = mScene->FirstChild(); child != nullptr;
                 child = mScene->FirstChild()) {
                mScene->RemoveChild(child);
            }
        }
        if (mLightNode != nullptr) {
            mLightNode->SetLight(nullptr);
        }
        mLightNode = nullptr;
        mLight = nullptr;
        mViewer = nullptr;
        mScene = nullptr;
        nVXSceneGraph::SetSpatialUpdate(nullptr);
        if (mSystem != nullptr) {
            nKJSceneGraph::nManagerCache::gMaterialParser.store(nullptr);
            if (mSystem->files != nullptr) {
                mSystem->files->Shutdown();
            }
            mSystem->files = nullptr;
            mSystem->parser = nullptr;
            mSystem->displayList = nullptr;
            mSystem->materials->Shutdown();
            nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
            nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
            mFramework.RemoveSystemService(mSystem);
            mSystem = nullptr;
        }
        KJ::ResetServiceCaches();
        nVXSGGeometryTest::cDeviceFixture::TearDown();
    }

    // Places the camera at `at`, looking along +y turned `turn` radians about z (towards -x), with z up the
    // picture, seeing `fieldOfView` radians.
    void PlaceCamera(const cVector3f& at, float fieldOfView, float turn = 0.0f) {
        mViewer->SetTransform(nVXCompGeom::cOrthogonalTransform(
            at, nVXNumerics::cQuaternionf(
                    nVXNumerics::cVector4f(0.0f, 0.0f, std::sin(0.5f * turn), std::cos(0.5f * turn)))));
        mViewer->SetFieldOfView(0, fieldOfView);
    }

    // Renders the scene through the viewer and the display list and reads the back buffer. With
    // VX_SCREEN_PICTURES naming a folder, the picture is also written there as `<name>.png` for review.
    cPicture Frame(const std::string& name) {
        mSystem->displayList->NextFrame(static_cast<float>(++mFrames) / 60.0f);
        mViewer->RenderScene();
        cPicture picture = nVXSGGeometryTest::ReadBack(Device()->Direct3DDevice());
        if (const char* folder = std::getenv("VX_SCREEN_PICTURES")) {
            WritePicture(std::string(folder) + "/" + name + ".png", picture);
        }
        return picture;
    }

    // The point's place on the view target, in pixels from the top left corner.
    cVector3f Project(const cVector3f& point) const { return mViewer->ProjectToViewTargetSpace(point, 0); }

    // A shape-reference node holding a box of half size `half` around its origin bound to `material`.
    static cKJAutoRefCount<nVXSceneGraph::cShapeRefNode> Box(const char* material, float half) {
        cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> mesh = nKJSceneGraph::BuildBoxMesh(
            nVXCompGeom::cPoint(-half, -half, -half), nVXCompGeom::cPoint(half, half, half));
        EXPECT_NE(mesh, nullptr);
        cKJAutoRefCount<nVXSceneGraph::cShape> shape(new nVXSceneGraph::cShape());
        shape->AddGeometry(mesh, 0);
        shape->SetMaterialBinding(material, "subset0");
        cKJAutoRefCount<nVXSceneGraph::cShapeRefNode> node(new nVXSceneGraph::cShapeRefNode());
        node->AddShape(shape);
        return node;
    }

    // Expects the pixels the test picks to be centred within a pixel of the point's projection (printed
    // with VX_SCREEN_PICTURES set).
    void ExpectCentredOn(const cPicture& picture, const tPixelTest& test, const cVector3f& point,
                         const char* what) const {
        const tCentroid centroid = Centroid(picture, test);
        const cVector3f expected = Project(point);
        ASSERT_GT(centroid.count, 0u) << what << " is not on screen";
        if (std::getenv("VX_SCREEN_PICTURES") != nullptr) {
            std::printf("%s: %u pixels, centroid (%.2f, %.2f), projection (%.2f, %.2f)\n", what, centroid.count,
                        centroid.x, centroid.y, expected[0], expected[1]);
        }
        EXPECT_NEAR(centroid.x, expected[0], 1.0f) << what << " (" << centroid.count << " pixels)";
        EXPECT_NEAR(centroid.y, expected[1], 1.0f) << what << " (" << centroid.count << " pixels)";
    }

    static void WritePicture(const std::string& path, const cPicture& picture) {
        std::vector<uint8_t> rgba;
        for (uint32_t pixel : picture.pixels) {
            rgba.insert(rgba.end(), {static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8),
                                     static_cast<uint8_t>(pixel), 0xFF});
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = picture.width;
        image.height = picture.height;
        image.format = PNG_FORMAT_RGBA;
        EXPECT_NE(png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr), 0) << path;
    }

    cKJAutoRefCount<cScreenSceneGraphSystem> mSystem;
    cKJAutoRefCount<nVXSceneGraph::cSceneNode> mScene;
    cKJAutoRefCount<nVXSceneGraph::cViewerRefNode> mViewer;
    cKJAutoRefCount<nVXSceneGraph::cDirectionalLight> mLight;
    cKJAutoRefCount<nVXSceneGraph::cLightRefNode> mLightNode;
    int mFrames = 0;
};

} // namespace animscreen
