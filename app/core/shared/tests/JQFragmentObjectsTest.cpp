// The thumbnail fragments on the sample character in the sample game's thumbnail-camera scene: the states a
// slot brush sees them go through, the cameras they ask for, the prepared outfit, what the brush hands back
// when it goes, and the character's picture, rendered by the scene-graph service with the materials and
// shaders of tests/data/thumbnail-materials.matscript.

#include "app/core/shared/JQFragmentObjects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "anim/resources/VXChoreoQueue.h"
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "anim/runtime/VXSceneDBAnimSystem.h"
#include "app/core/shared/JQBrush.h"
#include "app/core/shared/JQFragmentNames.h"
#include "app/core/shared/JQScene.h"
#include "app/core/shared/JQSceneFactoryService.h"
#include "app/core/shared/tests/JQSharedTestSupport.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/tests/QVOutfitSampleFaces.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/common/tools/QVSampleGame.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/module/VXSGSystemService.h"
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXTestData.h"

namespace {

using namespace nVXSceneGraph;
using nPendra::cFaceOpFragment;
using nPendra::cFragmentObjects;
using nPendra::cIJQBrush;
using nPendra::cJQBrush;
using nPendra::cSharedResourcesFragment;
using nQVMKRCore::cIQVKivoOutfitData;

// The brush as the application's brushes fill it: one fragment per slot.
class cTestBrush : public cJQBrush {
public:
    using cJQBrush::cJQBrush;
    template <class F> F* Add() {
        auto fragment = std::make_unique<F>();
        F* kept = fragment.get();
        AddSlot(std::move(fragment));
        kept->SetupScene();
        return kept;
    }
};

// The outfit class the fragments copy outfits into, as the character module's director registers it.
class cOutfitClassDirector : public cKJCOMDllDirector {
public:
    cOutfitClassDirector() {
        AddCls(nQVMKRCore::cQVKivoOutfitData::kCLSID, nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVKivoOutfitData);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F3A; }
};

// The command parser's file parser, which the scene-graph service makes for its material scripts.
class cFileParserDirector : public cKJCOMDllDirector {
public:
    cFileParserDirector() {
        AddCls(VXCOM_nVXCommandParser_cFileParserCLSID(), VXCOM_nVXCommandParser_CreatecFileParser);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F3C; }
};

class Fragments : public nQVOutfitTest::SampleOutfits {
protected:
    void SetUp() override {
        mProgram = nJQSharedTest::Program();
        ASSERT_NE(mProgram, nullptr);
        // The graphic system is found once, with the program's framework; the rest runs on the sample's.
        ASSERT_NE(nKJGraphic4::CurrentDevice(), nullptr);
        KJSetFramework(&mFramework);
        KJ::ResetServiceCaches();
        static const bool sChained = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
            static cOutfitClassDirector sOutfits;
            KJGetCOMDllDirector()->AddDirector(&sOutfits);
            return true;
        }();
        (void)sChained;
        nQVFaceTest::ChainMaterialClasses();
        SampleOutfits::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mTextures = new cTextureManager();
        mTextures->Init();
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
        mAnimation = new nVXSceneDBAnim::cSceneDBAnimSystem();
        ASSERT_TRUE(mFramework.AddSystemService(mAnimation));
        WriteThumbnailScene();
        if (HasFatalFailure()) {
            return;
        }
        mScenes = new nPendra::cJQSceneFactoryService();
        ASSERT_TRUE(mScenes->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mScenes));
        const std::string folder = mSample.Layout().userDataDir + "SavedKivos/";
        ASSERT_TRUE(mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mSaved.AsPPVoidParam(), 1,
                                                    folder.c_str(), "SampleKivo",
                                                    cIQVPersistSystem::kSegmentTypePackage, true));
        ASSERT_TRUE(
            mPersist->GetResource(cVXPersistResourceKey(0xAC598EAC, nQVSampleGame::kSavedKivoGroup, 1),
                                  cIQVKivoOutfitData::kIID, mKivo.AsPPVoidParam(), 0, nullptr));
    }
    void TearDown() override {
        StopSceneGraph();
        mKivo = nullptr;
        mSaved = nullptr;
        mThumbnails = nullptr;
        if (mScenes != nullptr) {
            mScenes->Shutdown();
            mFramework.RemoveSystemService(mScenes);
        }
        mScenes = nullptr;
        if (mAnimation != nullptr) {
            mAnimation->Shutdown();
            mFramework.RemoveSystemService(mAnimation);
        }
        mAnimation = nullptr;
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        if (mTextures != nullptr) {
            mTextures->Shutdown();
        }
        mTextures = nullptr;
        SampleOutfits::TearDown();
        if (mProgram != nullptr) {
            mProgram->Resume();
        }
    }

    // The sample game's thumbnail cameras, written by its generator into the game's scene folder and opened
    // there as the application's data scan opens the game's packages; the scene graph's factory reads
    // every type of the scene graph (the lights among them), as the scene-graph service registers it.
    void WriteThumbnailScene() {
        ASSERT_TRUE(nQVSampleGame::WriteApplicationData(mSample.Layout()));
        for (uint32_t type : cSceneGraphSystem::kFactoryTypes) {
            mPersist->RegisterObjectFactory(cSceneGraphFactory::kCLSID, type,
                                            cSceneGraphFactory::Instance()->AsIVXResourceFactory());
        }
        OpenGamePackage("Kivos3D/", "ThumbnailCameras", mThumbnails);
    }
    void OpenGamePackage(const char* folder, const char* name,
                         cKJAutoRefCount<cIVXPersistDBSegment>& segment) {
        const std::string path = mSample.Layout().resDir + folder;
        ASSERT_TRUE(mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                                    path.c_str(), name,
                                                    cIQVPersistSystem::kSegmentTypePackage, true));
    }

    // The scene-graph service as the program runs it (display list, render groups, material manager and
    // parser), with the sample's skin textures and materials and the test's material script.
    void StartSceneGraph() {
        static const bool sChained = [] {
            static cFileParserDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        OpenGamePackage("Catalog/Textures/", "SkinTextures", mSkinTextures);
        // Global transforms and bounds follow the nodes through the geometry library's partitioning
        // support, which the scene-graph module installs in the program.
        InstallPartitioningSupport();
        mSceneGraph = new cSceneGraphSystem();
        ASSERT_TRUE(mFramework.AddSystemService(mSceneGraph));
        ASSERT_TRUE(mSceneGraph->Init());
        ASSERT_NE(mSceneGraph->DisplayList(), nullptr);
        nVXCommandParser::cIFileParser* scripts = mSceneGraph->MaterialFileParser();
        ASSERT_NE(scripts, nullptr);
        nKJSceneGraph::nManagerCache::gMaterialManager.store(mSceneGraph->MaterialManager());
        nKJSceneGraph::nManagerCache::gMaterialParser.store(mSceneGraph->MaterialParser());
        scripts->AddInputFilePath(vx::testing::DataPath("thumbnail-materials.matscript").c_str(),
                                  nVXCommandParser::cIFileParser::kMustSucceed);
        ASSERT_TRUE(scripts->ParseFiles()) << mSceneGraph->MaterialParser()->LastErrorString();
    }
    void StopSceneGraph() {
        if (mSceneGraph == nullptr) {
            return;
        }
        mSceneGraph->Shutdown();
        mFramework.RemoveSystemService(mSceneGraph);
        mSceneGraph = nullptr;
        SetSpatialUpdate(nullptr);
        // The managers looked up through the service go with it.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
        nKJSceneGraph::nManagerCache::gMaterialParser.store(nullptr);
        nKJSceneGraph::nManagerCache::gRenderGroupManager.store(nullptr);
        mSkinTextures = nullptr;
    }

    // A brush with a global root, as the face-operation and Kivo-bin brushes give their shared slots.
    static cKJAutoRefCount<cTestBrush> SharedBrush() {
        cKJAutoRefCount<cTestBrush> brush(new cTestBrush(64, 64, 1, 1, 0, 0));
        cKJAutoRefCount<cTransformNode> root(new cTransformNode());
        brush->SetGlobalRoot(root);
        return brush;
    }
    // The sample character with its skeleton made, as shared slots get it.
    void GiveSkeleton() {
        cKJAutoRefCount<cICompositionTreeNode> skeleton;
        mKivo->CreateEmptySkeleton(skeleton.AsPPTypeParam());
        ASSERT_NE(skeleton, nullptr);
        mKivo->SetCacheSkeleton(skeleton);
    }
    // The states after each of `updates` updates of slot 0.
    static std::vector<int32_t> States(cIJQBrush* brush, int updates) {
        std::vector<int32_t> states;
        for (int i = 0; i < updates; ++i) {
            brush->UpdateSlot(0);
            states.push_back(brush->GetSlotState(0));
        }
        return states;
    }

    vx::testing::WindowProgram* mProgram = nullptr;
    cKJAutoRefCount<cTextureManager> mTextures;
    cKJAutoRefCount<nVXSceneDBAnim::cSceneDBAnimSystem> mAnimation;
    cKJAutoRefCount<nPendra::cJQSceneFactoryService> mScenes;
    cKJAutoRefCount<cIVXPersistDBSegment> mThumbnails;
    cKJAutoRefCount<cIVXPersistDBSegment> mSkinTextures;
    cKJAutoRefCount<cSceneGraphSystem> mSceneGraph;
    cKJAutoRefCount<cIVXPersistDBSegment> mSaved;
    cKJAutoRefCount<cIQVKivoOutfitData> mKivo;
};

TEST_F(Fragments, APlainFragmentIsReadyOnTheSecondUpdate) {
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(64, 64, 1, 1, 0, 0));
    cFragmentObjects* fragment = brush->Add<cFragmentObjects>();
    fragment->SetupFragment(mKivo, cIJQBrush::kCameraSavedKivo, 0xFFFFFFFF);
    EXPECT_EQ(fragment->State(), 1);
    ASSERT_NE(fragment->Scene(), nullptr);
    EXPECT_EQ(fragment->CameraName(), "camera_thumbnail_adult_entireKivo_cropH");
    EXPECT_EQ(fragment->Category(), 1u) << "the catalog's default clothing category";
    ASSERT_NE(fragment->ObjectNode(), nullptr);
    EXPECT_STREQ(fragment->ObjectNode()->TagString(), "objectnode");
    EXPECT_EQ(fragment->ObjectNode()->Parent(), fragment->Scene()->GetSceneNode());
    // The prepared copy: every part valid, the character's own age and hair; the given outfit untouched.
    cIQVKivoOutfitData* shown = fragment->Outfit();
    ASSERT_NE(shown, nullptr);
    EXPECT_NE(shown, static_cast<cIQVKivoOutfitData*>(mKivo));
    EXPECT_EQ(shown->ValidParts(), 0xFFFF);
    EXPECT_EQ(shown->Age(), mKivo->Age());
    EXPECT_EQ(shown->HairColor(), mKivo->HairColor());
    EXPECT_EQ(mKivo->CacheSkeleton(), nullptr);

    EXPECT_EQ(States(brush, 2), (std::vector<int32_t>{2, 4})) << "rendered on the second update";
    // Dressed on its own skeleton, posed through a queue of the scene's animation manager.
    cICompositionTreeNode* skeleton = shown->CacheSkeleton();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->Parent(), static_cast<cICompositionTreeNode*>(fragment->ObjectNode()));
    nVXSceneDBAnim::cIChoreoQueue* queue = nKJSceneDBAnim::ChoreoQueue(fragment->ObjectNode());
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->NumChoreoHandlers(), 2u);
    ASSERT_EQ(mAnimation->NumAnimManagers(), 1u);
    EXPECT_EQ(mAnimation->NumAnimTimers(), 1u);
    // Every update of the ready slot moves the scene's animation clock on before rendering.
    nVXSceneDBAnim::cIAnimTimerFull* timer = mAnimation->AnimManager(0)->AnimTimerFull();
    ASSERT_NE(timer, nullptr);
    const int32_t before = timer->FrameTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    brush->UpdateSlot(0);
    EXPECT_GE(timer->FrameTime() - before, 20);
    // Clearing the slot tears the character down and gives the scene back.
    const size_t lent = mScenes->LentCount();
    brush->ClearSlots();
    EXPECT_EQ(mScenes->LentCount(), lent - 1);
    EXPECT_EQ(mAnimation->NumAnimManagers(), 0u);
}

TEST_F(Fragments, SharedAndFaceOperationFragmentsPoseTheGlobalRoot) {
    GiveSkeleton();
    struct Case {
        const char* name;
        bool faceOperation;
        std::vector<int32_t> states;
        const char* camera;
    };
    const std::vector<Case> cases = {
        {"shared", false, {1, 2, 3, 4, 4}, "camera_thumbnail_child_entireKivo_cropH"},
        {"face operation", true, {1, 2, 4, 4, 4}, "camera_thumbnail_adult_entireKivo_cropHShape"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTestBrush> brush = SharedBrush();
        const size_t lent = mScenes->LentCount();
        cFragmentObjects* fragment = c.faceOperation
                                         ? static_cast<cFragmentObjects*>(brush->Add<cFaceOpFragment>())
                                         : brush->Add<cSharedResourcesFragment>();
        if (!c.faceOperation) {
            mKivo->SetAge(2);
        }
        fragment->SetupFragment(mKivo, cIJQBrush::kCameraSavedKivo, 1);
        mKivo->SetAge(8);
        EXPECT_EQ(fragment->CameraName(), c.camera);
        ASSERT_NE(brush->GlobalScene(), nullptr) << "the scene is lent to the brush";
        EXPECT_EQ(fragment->Scene(), nullptr);
        EXPECT_EQ(mScenes->LentCount(), lent + 1);
        EXPECT_EQ(brush->GlobalRoot()->Parent(), brush->GlobalScene()->GetSceneNode());
        ASSERT_NE(nKJSceneDBAnim::ChoreoQueue(brush->GlobalRoot()), nullptr);
        EXPECT_EQ(fragment->Outfit() == static_cast<cIQVKivoOutfitData*>(mKivo), c.faceOperation)
            << "only the face operations use the outfit as given";
        std::vector<int32_t> states{fragment->State()};
        for (int32_t state : States(brush, 4)) {
            states.push_back(state);
        }
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(fragment->Outfit()->CacheSkeleton()->Parent(),
                  static_cast<cICompositionTreeNode*>(brush->GlobalRoot()));
        EXPECT_EQ(mAnimation->NumAnimManagers(), 1u);
        // The brush gives back the scene and takes its animation manager out of the animation system.
        brush = nullptr;
        EXPECT_EQ(mScenes->LentCount(), lent);
        EXPECT_EQ(mAnimation->NumAnimManagers(), 0u);
    }
}

TEST_F(Fragments, WithoutAnOutfitOrAGlobalRootASlotStaysEmpty) {
    struct Case {
        const char* name;
        bool globalRoot;
        bool outfit;
        int kind;
    };
    const std::vector<Case> cases = {
        {"plain without outfit", false, false, 0},
        {"shared without outfit", true, false, 1},
        {"shared without global root", false, true, 1},
        {"face operation without global root", false, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTestBrush> brush =
            c.globalRoot ? SharedBrush() : cKJAutoRefCount<cTestBrush>(new cTestBrush(64, 64, 1, 1, 0, 0));
        cFragmentObjects* fragment = c.kind == 0   ? brush->Add<cFragmentObjects>()
                                     : c.kind == 1 ? brush->Add<cSharedResourcesFragment>()
                                                   : brush->Add<cFaceOpFragment>();
        fragment->SetupFragment(c.outfit ? static_cast<cIQVKivoOutfitData*>(mKivo) : nullptr, 3, 1);
        EXPECT_EQ(States(brush, 3), (std::vector<int32_t>{0, 0, 0}));
        EXPECT_EQ(brush->GlobalScene(), nullptr);
    }
}

TEST_F(Fragments, CamerasFollowTheAgeTheSettingAndTheKind) {
    struct Case {
        const char* name;
        uint32_t age;
        int32_t setting;
        int kind;
        const char* camera;
    };
    const std::vector<Case> cases = {
        {"child saved character, plain", 2, 18, 0, "camera_thumbnail_adult_entireKivo_cropH"},
        {"teen eyes, plain", 4, 9, 0, "camera_thumbnail_teen_face_eyes_cropV"},
        {"teen eyes, face operation", 4, 9, 2, "camera_thumbnail_teen_face_eyes_cropVShape"},
        {"elder, plain", 16, 3, 0, "camera_thumbnail_adult_entireKivo_cropH"},
        {"unlisted setting", 8, 25, 0, "camera_thumbnail_adult_entireKivo_cropH"},
    };
    GiveSkeleton();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cTestBrush> brush = SharedBrush();
        cFragmentObjects* fragment = c.kind == 0
                                         ? brush->Add<cFragmentObjects>()
                                         : static_cast<cFragmentObjects*>(brush->Add<cFaceOpFragment>());
        mKivo->SetAge(c.age);
        fragment->SetupFragment(mKivo, c.setting, 1);
        mKivo->SetAge(8);
        EXPECT_EQ(fragment->CameraName(), c.camera);
    }
    EXPECT_STREQ(nPendra::PoseAnimationName(16), "a-pose-neutral-stand_anim");
}

TEST_F(Fragments, TheSharedFaceBuildLeavesTheFaceSystemsTonesAsTheyWere) {
    GiveSkeleton();
    cQVLID before;
    before.FromString("00000007-0000-0000-0000-000000000000");
    mSystem->SetSkinTone(before);
    mSystem->SetHairTone(before);
    cKJAutoRefCount<cTestBrush> brush = SharedBrush();
    cSharedResourcesFragment* fragment = brush->Add<cSharedResourcesFragment>();
    fragment->SetupFragment(mKivo, 3, 1);
    brush->UpdateSlot(0);
    EXPECT_EQ(fragment->State(), 2);
    EXPECT_EQ(mSystem->GetSkinTone(), before);
    EXPECT_EQ(mSystem->GetHairTone(), before);
}

TEST_F(Fragments, TheSampleCharacterFillsSlotZeroOfItsBrush) {
    StartSceneGraph();
    if (HasFatalFailure()) {
        return;
    }
    cKJAutoRefCount<cTestBrush> brush(new cTestBrush(256, 256, 1, 1, 0, 0));
    cFragmentObjects* fragment = brush->Add<cFragmentObjects>();
    fragment->SetupFragment(mKivo, cIJQBrush::kCameraSavedKivo, 0xFFFFFFFF);
    EXPECT_EQ(States(brush, 2), (std::vector<int32_t>{2, 4})) << "rendered on the second update";
    cKJAutoRefCount<cIVXBuffer> slot;
    brush->GetSlotBuffer(0, slot.AsPPTypeParam());
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->Width(), 256u);
    ASSERT_EQ(slot->Height(), 256u);
    vx::testing::BackBufferPicture picture;
    picture.width = slot->Width();
    picture.height = slot->Height();
    ASSERT_TRUE(slot->Lock(cIVXBuffer::kLockReadPixels));
    size_t covered = 0;
    for (uint32_t y = 0; y < picture.height; ++y) {
        for (uint32_t x = 0; x < picture.width; ++x) {
            const uint32_t pixel = slot->GetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y));
            picture.pixels.push_back(pixel);
            covered += (pixel & 0xFFFFFF) != 0 ? 1 : 0;
        }
    }
    slot->Unlock(cIVXBuffer::kLockReadPixels);
    // The character covers a good part of the slot, not only its clear colour (black).
    EXPECT_GT(covered, picture.pixels.size() / 10);
    vx::testing::ExpectPicture(picture, "fragment_sample_character", 2);
}

} // namespace
