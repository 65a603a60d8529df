#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "family/charcore/outfits/QVBinInfoFactory.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "testing/VXFakeFrameWork.h"

namespace nQVOutfitTest {

// A persistence system that notes the keys it was asked to save, in the order the saves ended, and
// refuses to save the resources of one type when told to; it also notes every preload asked of it.
class RecordingPersistSystem : public cQVPersistSystem {
public:
    struct tPreload {
        cVXPersistResourceKey key;
        uint32_t first = 0;
        uint32_t second = 0;
        bool firstFlag = false;
        bool secondFlag = false;
        bool operator==(const tPreload&) const = default;
    };

    bool RequestPreload(const cVXPersistResourceKey& key, uint32_t first, uint32_t second, bool firstFlag,
                        bool secondFlag) override {
        mPreloads.push_back({key, first, second, firstFlag, secondFlag});
        return cQVPersistSystem::RequestPreload(key, first, second, firstFlag, secondFlag);
    }
    std::vector<tPreload>& Preloads() { return mPreloads; }

    bool SaveResource(cIVXPersistResource* resource, cIVXPersistDBSegment* segment) override {
        const cVXPersistResourceKey key = resource != nullptr ? resource->GetKey() : cVXPersistResourceKey();
        bool refused = key.type == mRefusedType;
        if (refused && mAllowedOfRefusedType > 0) {
            --mAllowedOfRefusedType;
            refused = false;
        }
        const bool saved = !refused && cQVPersistSystem::SaveResource(resource, segment);
        mSaved.push_back(key);
        return saved;
    }

    // Refuses the saves of the type after the first `allowed` of them.
    void RefuseType(uint32_t type, uint32_t allowed = 0) {
        mRefusedType = type;
        mAllowedOfRefusedType = allowed;
    }
    std::vector<cVXPersistResourceKey>& Saved() { return mSaved; }

private:
    uint32_t mRefusedType = 0;
    uint32_t mAllowedOfRefusedType = 0;
    std::vector<cVXPersistResourceKey> mSaved;
    std::vector<tPreload> mPreloads;
};

// The persistence system over the sample installation (with its character data when asked), the skin
// catalog as a started service, and the record factory registered for the three record types.
class CharacterServices : public ::testing::Test {
protected:
    void StartServices(bool characterData) {
        ASSERT_TRUE(mSample.StartComponents());
        if (characterData) {
            ASSERT_TRUE(nQVSampleGame::WriteCharacterData(mSample.Layout()));
        }
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence(new RecordingPersistSystem()));
        mSystem = static_cast<RecordingPersistSystem*>(mSample.Persistence());
        mCatalog = new nQVMKRCore::cQVSkinCatalog();
        ASSERT_TRUE(mCatalog->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mCatalog));
        mFactory = new nQVMKRCore::cQVBinInfoFactory();
        for (uint32_t type : {0xAC598EACu, 0x6C4F359Du, 0x0C560F39u}) {
            ASSERT_TRUE(
                mSystem->RegisterObjectFactory(nQVMKRCore::cQVBinInfoFactory::kFactoryID, type, mFactory));
        }
    }

    void TearDown() override {
        if (mCatalog != nullptr) {
            mCatalog->Shutdown();
            mFramework.RemoveSystemService(mCatalog);
        }
        mCatalog = nullptr;
        mFactory = nullptr;
        mPackage = nullptr;
        mSystem = nullptr;
        mSample.Stop();
    }

    // An empty package in the user's "Downloads/" folder.
    void MakePackage(const char* name) {
        const std::string folder = mSample.Layout().userDataDir + "Downloads/";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(mSystem->CreateGameDataSegment(cIVXPersistDBSegment::kIID, mPackage.AsPPVoidParam(), 1,
                                                   folder.c_str(), name,
                                                   cIQVPersistSystem::kSegmentTypePackage, true));
    }

    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    RecordingPersistSystem* mSystem = nullptr;
    cKJAutoRefCount<nQVMKRCore::cQVSkinCatalog> mCatalog;
    cKJAutoRefCount<nQVMKRCore::cQVBinInfoFactory> mFactory;
    cKJAutoRefCount<cIVXPersistDBSegment> mPackage;
};

} // namespace nQVOutfitTest
