#pragma once

// The outfit data over the sample installation with everything its faces need running: the persistence
// system (one that can refuse saves), the scene graph's classes, the skin catalog, the face system
// started with its facial-data factory, the facial-data class creatable by id and the character-data
// record factory.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/outfits/QVBinInfoFactory.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/tests/QVOutfitTestSupport.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace nQVOutfitTest {

// The character classes the outfit data makes by class id.
class cCharacterClassesDirector : public cKJCOMDllDirector {
public:
    cCharacterClassesDirector() {
        AddCls(nQVMKRCore::cQVFacialData::kCLSID, VXCOM_nQVMKRCore_CreatecQVFacialData);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F09; }
};

inline void ChainCharacterClasses() {
    static const bool sChained = [] {
        static cCharacterClassesDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        return true;
    }();
    (void)sChained;
}

inline cVXPersistResourceKey KeyOfName(const char* name, uint32_t type = 0) {
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name, type, nullptr);
    return key;
}

inline cVXPersistResourceKey SampleSkin(uint32_t number) {
    return cVXPersistResourceKey(0xEBCF3E27, nQVSampleGame::kCharacterGroup, number);
}

inline cQVLID IdOf(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

class SampleOutfits : public nQVFaceTest::SampleFace {
protected:
    cQVPersistSystem* NewPersistence() override { return new RecordingPersistSystem(); }

    void SetUp() override {
        ChainCharacterClasses();
        SampleFace::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mPersist = static_cast<RecordingPersistSystem*>(mSample.Persistence());
        ASSERT_TRUE(mSystem->Init());
        mFactory = new nQVMKRCore::cQVBinInfoFactory();
        for (uint32_t type : {0xAC598EACu, 0x6C4F359Du, 0x0C560F39u}) {
            ASSERT_TRUE(
                mPersist->RegisterObjectFactory(nQVMKRCore::cQVBinInfoFactory::kFactoryID, type, mFactory));
        }
    }

    void TearDown() override {
        mPackage = nullptr;
        if (mSystem != nullptr) {
            mSystem->Shutdown();
        }
        SampleFace::TearDown();
        mFactory = nullptr;
        mPersist = nullptr;
    }

    // A fresh package in the user's "SavedKivos/" folder.
    cKJAutoRefCount<cIVXPersistDBSegment> SavedKivosPackage(const char* name) {
        const std::string folder = mSample.Layout().userDataDir + "SavedKivos/";
        std::filesystem::create_directories(folder);
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        EXPECT_TRUE(mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                                    folder.c_str(), name, cIQVPersistSystem::kSegmentTypePackage,
                                                    true));
        return package;
    }

    // The keys of one type the segment holds, in its order.
    static std::vector<cVXPersistResourceKey> KeysOfType(cIVXPersistDBSegment* segment, uint32_t type) {
        cVXPersistResourceKeyList keys;
        segment->GetResourceKeyList(&keys, nullptr);
        std::vector<cVXPersistResourceKey> found;
        for (const cVXPersistResourceKey& key : keys) {
            if (key.type == type) {
                found.push_back(key);
            }
        }
        return found;
    }

    // The key of a skeleton saved under `name` into `group`.
    static cVXPersistResourceKey SavedName(const char* name, uint32_t group) {
        cKJString relocated;
        nKJSceneGraph::RelocateName(relocated, name, group, nullptr);
        return KeyOfName(relocated.ToChar());
    }

    // A person of the sample's catalog: species 1, the default skin tone and the first hair tone.
    static cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> Person(uint32_t age, uint32_t gender, uint32_t group) {
        cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> outfit(new nQVMKRCore::cQVKivoOutfitData());
        outfit->SetKey(cVXPersistResourceKey(0xAC598EAC, group, 1));
        outfit->SetAge(age);
        outfit->SetGender(gender);
        outfit->SetSpecies(1);
        outfit->SetSkinColor(IdOf("00000002-0000-0000-0000-000000000000"));
        outfit->SetHairColor(IdOf("00000001-0000-0000-0000-000000000000"));
        outfit->SetSkeletonKey(KeyOfName("auskel_cres"));
        return outfit;
    }

    RecordingPersistSystem* mPersist = nullptr;
    cKJAutoRefCount<nQVMKRCore::cQVBinInfoFactory> mFactory;
    cKJAutoRefCount<cIVXPersistDBSegment> mPackage;
};

} // namespace nQVOutfitTest
