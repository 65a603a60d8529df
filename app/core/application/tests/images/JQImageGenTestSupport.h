#pragma once

// The image-generation cache over the sample game: its character data and project content with the bin
// catalog (the character helpers' fixture), the animation system, a thumbnail-camera scene holding every
// adult camera the fragments ask for (plain and face-operation names), the scene factory, the image
// buffer factory, and the window program's windowed device (run under xvfb-run -a). The user-data folder
// (0x2BCFCE83) is the sample's.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "anim/runtime/VXSceneDBAnimSystem.h"
#include "app/core/application/JQImageGenCache.h"
#include "app/core/shared/JQFragmentNames.h"
#include "app/core/shared/JQSceneFactoryService.h"
#include "app/projects/tests/JQCharacterTestSupport.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/common/QVServiceAccessors.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "restypes/VXPersistBufferResource.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "testing/VXWindowProgram.h"

namespace nJQImageGenTest {

using nPendra::cJQImageGenData;

inline cQVLID IdOf(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

// The outfit class the cache's mannequins and the fragments' copies are made of.
class cOutfitClassDirector : public cKJCOMDllDirector {
public:
    cOutfitClassDirector() {
        AddCls(nQVMKRCore::cQVKivoOutfitData::kCLSID, nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVKivoOutfitData);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F41; }
};

class ImageGen : public nJQCharacterTest::SampleCharacter {
protected:
    void SetUp() override {
        mProgram = vx::testing::WindowProgram::Shared();
        ASSERT_NE(mProgram, nullptr) << "no display or device: run the tests under xvfb-run -a";
        // The graphic system is found once, with the program's framework; the rest runs on the sample's.
        ASSERT_NE(nKJGraphic4::CurrentDevice(), nullptr);
        KJSetFramework(&mFramework);
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        static const bool sChained = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
            static cOutfitClassDirector sOutfits;
            KJGetCOMDllDirector()->AddDirector(&sOutfits);
            return true;
        }();
        (void)sChained;
        nQVFaceTest::ChainMaterialClasses();
        SampleCharacter::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mAnimation = new nVXSceneDBAnim::cSceneDBAnimSystem();
        ASSERT_TRUE(mFramework.AddSystemService(mAnimation));
        WriteThumbnailScene();
        if (HasFatalFailure()) {
            return;
        }
        mScenes = new nPendra::cJQSceneFactoryService();
        ASSERT_TRUE(mScenes->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mScenes));
        cKJAutoRefCount<cIVXPersistResourceFactory> existing;
        if (!Manager()->FindObjectFactory(nPendra::kImageGenPictureType, existing.AsPPTypeParam())) {
            mBuffers = new cVXPersistBufferResourceFactory();
            ASSERT_TRUE(Manager()->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                                         nPendra::kImageGenPictureType, mBuffers));
        }
    }
    void TearDown() override {
        mCache.reset();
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
        SampleCharacter::TearDown();
        mBuffers = nullptr;
        QV::ResetServiceCaches();
        if (mProgram != nullptr) {
            mProgram->Resume();
        }
    }

    cIVXPersistResourceManager* Manager() { return mSample.Persistence()->AsIVXPersistResourceManager(); }

    // A fresh cache, loaded from the user-data folder.
    nPendra::cJQImageGenCache& LoadCache() {
        mCache = std::make_unique<nPendra::cJQImageGenCache>();
        mCache->LoadImageGenCache();
        return *mCache;
    }

    // The cameras of every setting for adults, in both name forms.
    static std::vector<std::string> CameraNames() {
        std::vector<std::string> names;
        for (int32_t setting = 0; setting <= 18; ++setting) {
            for (auto kind : {nPendra::tFragmentKind::kPlain, nPendra::tFragmentKind::kFaceOperation}) {
                names.push_back(nPendra::ThumbnailCameraName(setting, 8, kind));
            }
        }
        return names;
    }

    // "mkrThumbnailCameras2_cres" in a user package: a light node and the camera list, each camera a viewer.
    void WriteThumbnailScene() {
        using namespace nVXSceneGraph;
        ASSERT_TRUE(nQVSampleGame::PrepareSceneGraphWriting());
        ASSERT_TRUE(mSample.Persistence()->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, mThumbnails.AsPPVoidParam(), 1, mSample.Layout().userDataDir.c_str(),
            "ThumbnailCameras", cIQVPersistSystem::kSegmentTypePackage, true));
        cKJAutoRefCount<cResourceNode> scene(new cResourceNode());
        cKJAutoRefCount<cTransformNode> lights(new cTransformNode());
        scene->AddChild(lights);
        cKJAutoRefCount<cDataListExtension> list(new cDataListExtension());
        list->SetName("thumbnailExtension");
        std::vector<std::string> written;
        for (const std::string& camera : CameraNames()) {
            const std::string name = camera + "_cres";
            if (std::find(written.begin(), written.end(), name) != written.end()) {
                continue;
            }
            written.push_back(name);
            cKJAutoRefCount<cResourceNode> definition(new cResourceNode());
            cKJAutoRefCount<cViewerRefNode> viewer(new cViewerRefNode());
            viewer->SetNumberOfViews(1);
            viewer->SetFieldOfView(0, 0.6F);
            viewer->SetNearFarClipPlanes(0, 0.25F, 40.0F);
            // In front of the character, looking along +y at its middle.
            nVXNumerics::cVector3f position;
            position[0] = 0.0F;
            position[1] = -4.0F;
            position[2] = 1.0F;
            viewer->SetTranslation(position);
            definition->AddChild(viewer);
            ASSERT_TRUE(nQVSampleGame::WriteSceneGraphResource(mThumbnails, definition->AsISGResource(),
                                                               definition->Resource(), name.c_str(),
                                                               cResourceNode::kCLSID, true));
            list->SetBoolValue(name.c_str(), true);
        }
        scene->AddExtension(list);
        ASSERT_TRUE(nQVSampleGame::WriteSceneGraphResource(mThumbnails, scene->AsISGResource(),
                                                           scene->Resource(), nPendra::kThumbnailCameraScene,
                                                           cResourceNode::kCLSID, true));
        mThumbnails->Flush();
    }

    // The sample's adult-female top (item 50) on the mannequin, camera 0.
    static cJQImageGenData TopRequest(uint16_t width, uint16_t height) {
        cJQImageGenData request;
        request.cameraSetting = 0;
        request.imageKind = 1;
        request.itemKey = nJQCharacterTest::Skin(nQVSampleGame::kFirstProjectItem);
        request.width = width;
        request.height = height;
        request.age = 8;
        request.gender = 1;
        request.categoryFlags = 1;
        request.outfitPart = 4;
        return request;
    }

    vx::testing::WindowProgram* mProgram = nullptr;
    cKJAutoRefCount<nVXSceneDBAnim::cSceneDBAnimSystem> mAnimation;
    cKJAutoRefCount<nPendra::cJQSceneFactoryService> mScenes;
    cKJAutoRefCount<cIVXPersistDBSegment> mThumbnails;
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mBuffers;
    std::unique_ptr<nPendra::cJQImageGenCache> mCache;
};

} // namespace nJQImageGenTest
