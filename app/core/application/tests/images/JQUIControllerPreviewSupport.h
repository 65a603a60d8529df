#pragma once

// The UI controller's preview scene over the sample game: the image-generation fixture (character data,
// project content, animation system, windowed device) with the sample's application data, whose preview
// stage and pose package is opened as the data scan opens it, and the sample's saved character.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/core/application/JQUIController.h"
#include "app/core/application/tests/images/JQImageGenTestSupport.h"
#include "app/core/shared/JQTextureBrush.h"
#include "app/core/tools/QVSampleMaterialScript.h"
#include "app/core/tools/QVSamplePreviewStage.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/VXWinMgr.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/util/KJSceneGraphSkins.h"

namespace nJQPreviewTest {

using nPendra::cJQUIController;

constexpr uint32_t kTagStopBit = 14;
constexpr uint32_t kCompactAnimType = 0xFB00791E;

// A key message as the window manager's key filter hands it to the controller.
struct tKey {
    cVXMessage key;
    cVXMessage filter;
    tKey(uint32_t code, bool down) {
        key.mData1 = code;
        filter.mType = cIVXWin::kWinMsgKeyFilter;
        filter.mData2 = down ? cIVXWin::kWinMsgKeyDown : cIVXWin::kWinMsgKeyUp;
        filter.mData3 = reinterpret_cast<uintptr_t>(&key);
    }
};

class PreviewController : public nJQImageGenTest::ImageGen {
protected:
    void WriteExtraData() override {
        ImageGen::WriteExtraData();
        ASSERT_TRUE(nQVSampleGame::WriteApplicationData(mSample.Layout()));
    }
    void SetUp() override {
        ImageGen::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The animation system registers its compact animations with the scene-graph factory.
        cKJAutoRefCount<cIVXPersistResourceFactory> existing;
        if (!Manager()->FindObjectFactory(kCompactAnimType, existing.AsPPTypeParam())) {
            ASSERT_TRUE(Manager()->RegisterObjectFactory(
                nVXSceneGraph::cSceneGraphFactory::kCLSID, kCompactAnimType,
                nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory()));
        }
        cVXPersistBinaryReader::RegisterPersistableClass(kCompactAnimType);
        Open(mSample.Layout().resDir + "Kivos3D/", "PreviewStage", mStagePackage);
        Open(mSample.Layout().userDataDir + "SavedKivos/", "SampleKivo", mSaved);
        mController = NewController();
    }
    void TearDown() override {
        if (mController != nullptr) {
            mController->Shutdown();
        }
        mController = nullptr;
        mStagePackage = nullptr;
        mSaved = nullptr;
        std::error_code ignored;
        std::filesystem::remove(CamFOVPath(), ignored);
        ImageGen::TearDown();
    }

    // The sample game's own material script, as the program parses it.
    std::string MaterialScript() const override {
        return mSample.Layout().resDir + nQVSampleGame::kMaterialScriptFile;
    }

    virtual cKJAutoRefCount<cJQUIController> NewController() {
        cKJAutoRefCount<cJQUIController> controller(new cJQUIController());
        controller->Init();
        controller->SetArea(cKJRect{0, 0, 800, 600});
        return controller;
    }

    std::string CamFOVPath() const { return mSample.Layout().gameDataDir + "CamFOV.txt"; }
    void WriteCamFOV(const std::string& text) {
        std::ofstream file(CamFOVPath());
        file << text;
    }

    // The sample's saved adult female.
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> SavedKivo() {
        cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
        Manager()->GetResource(cVXPersistResourceKey(0xAC598EAC, nQVSampleGame::kSavedKivoGroup, 1),
                               nQVMKRCore::cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam(), 0, nullptr);
        return outfit;
    }

    nVXSceneGraph::cITransformNode* StageTag(const char* tag) {
        return nKJSceneGraph::FindBoneTagInBranch(tag, mController->Stage(), kTagStopBit);
    }

    bool Key(uint32_t code, bool down = true) {
        tKey key(code, down);
        return mController->DoMessage(key.filter);
    }

    // A cursor message at (x, y) with the mouse-button bits of the flag word.
    bool Cursor(uint32_t type, int32_t x, int32_t y, uint32_t flags = 0) {
        cVXMessage message;
        message.mType = type;
        message.mData1 = static_cast<uint32_t>(x);
        message.mData2 = static_cast<uint32_t>(y);
        message.mData3 = flags;
        return mController->ProcessCursorMessage(message);
    }

    bool PlotOnce() {
        cVXWinPlotContext context;
        return mController->Plot(context);
    }

    cKJAutoRefCount<cIVXPersistDBSegment> mStagePackage;
    cKJAutoRefCount<cIVXPersistDBSegment> mSaved;
    cKJAutoRefCount<cJQUIController> mController;
};

inline void ExpectSamePlace(const nVXCompGeom::cOrthogonalTransform& a,
                            const nVXCompGeom::cOrthogonalTransform& b) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a.Translation()[i], b.Translation()[i], 1e-5) << i;
    }
    // q and -q are the same turn.
    float dot = 0.0F;
    for (int i = 0; i < 4; ++i) {
        dot += a.Rotation()[i] * b.Rotation()[i];
    }
    EXPECT_NEAR(std::fabs(dot), 1.0F, 1e-5);
}

} // namespace nJQPreviewTest
