#pragma once

// The character helpers over the sample installation with its project content: the sample's character
// data and project content written by the sample's own code, the persistence system with the scene
// graph's classes readable from records, the skin catalog, the face system and the bin catalog as started
// services, the sample's skin textures and project resources registered, the real texture manager and the
// face tests' stand-in material manager; and small stand-ins of the UI controller and of windows.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/core/JQUIController.h"
#include "app/core/tests/JQUIControllerStandIn.h"
#include "draw/KJColor.h"
#include "family/charcore/compositing/tests/QVCompositingMaterialManager.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfoFactory.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "testing/VXWinStandIn.h"

namespace nJQCharacterTest {

using Key = cVXPersistResourceKey;

// Ids made here differ only in their last part, so C(1) and C(2) are distinct and equal numbers
// give equal ids.
inline cQVLID C(uint32_t number) {
    return cQVLID(0x7F00C001, 0, 0, number);
}
// Type and group are fixed, so the number alone tells two skins apart.
inline Key Skin(uint32_t number) {
    return Key(nQVMKRCore::kSkinResourceType, nQVSampleGame::kCharacterGroup, number);
}

// The scene graph's material classes (images, levels, material definitions) and the character records'
// classes, as the modules' directors register them in the program.
class cCharacterClassesDirector : public cKJCOMDllDirector {
public:
    // Filled completely on construction, so the director has to be made before it is added to the
    // chain.
    cCharacterClassesDirector() {
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::MaterialsClasses()) {
            AddCls(entry.clsid, entry.create);
            // Being creatable by class id is not enough for a class stored in records: the binary
            // reader must know it as well. Classes not marked as persisted are only creatable.
            if (entry.persisted) {
                cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
            }
        }
        AddCls(nQVMKRCore::VXCOM_nQVMKRCore_cQVBinInfoCLSID(), nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVBinInfo);
        AddCls(nQVMKRCore::VXCOM_nQVMKRCore_cQVKivoFragmentCLSID(),
               nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVKivoFragment);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F12; }
};

// The UI controller as the helpers use it: no preview character, the bins' fragments kept per bin key
// as the application's controller keeps them (loaded once through the bin catalog).
class cTestUIController : public cKJUnknown, public nPendra::testing::UIControllerStandInBase {
public:
    // Answers for the controller interface itself and leaves other ids to cKJUnknown. The cast
    // matters: with two base classes the interface's address can differ from the object's, and a
    // void pointer cannot be adjusted later. The caller owns the added reference.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != nPendra::cIJQUIController::kIID) {
            return cKJUnknown::QueryInterface(iid, out);
        }
        *out = static_cast<nPendra::cIJQUIController*>(this);
        AddRef();
        return true;
    }
    // Overrides the reference calls for both bases, so whichever interface a caller holds, the one
    // count in cKJUnknown is used.
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    void MergeWithPreviewKivo(nQVMKRCore::cIQVKivoOutfitData*) override {}
    void UpdatePreviewKivo(int32_t, bool, bool) override {}
    void UpdateIndicators() override {}
    const cQVLID& GetCreatorId() override { return mCreator; }
    // A bin seen before is answered from the map. Otherwise the catalog service sorts the bin's
    // fragments into a new entry, which needs the framework, the catalog and the persistence
    // system, and a bin resource that loads.
    nPendra::tFragmentList GetBinFragments(const cVXPersistResourceKey& bin) override {
        auto found = mFragments.find(bin);
        if (found != mFragments.end()) {
            return found->second;
        }
        // The entry is made before the lookups, so a failed load is remembered as an empty list
        // and not tried again until the bin's cache is cleared. The reference stays valid because
        // map entries do not move.
        nPendra::tFragmentList& list = mFragments[bin];
        ++mLoads;
        cKJAutoRefCount<nQVMKRCore::cIQVBinInfo> info;
        cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> catalog;
        if (cIVXFrameWork* framework = KJGetFramework()) {
            framework->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                        nQVMKRCore::cIQVBinCatalog::kIID, catalog.AsPPVoidParam());
        }
        if (catalog != nullptr && QV::PersistSystem() != nullptr &&
            QV::PersistSystem()->GetResource(bin, nQVMKRCore::cIQVBinInfo::kIID, info.AsPPVoidParam(), 0,
                                             nullptr)) {
            catalog->GetSortedFragments(info, list);
        }
        return list;
    }
    // The next GetBinFragments for this bin loads again and raises mLoads.
    void ClearBinFragmentCache(const cVXPersistResourceKey& bin) override { mFragments.erase(bin); }
    const cQVLID& GetMannequinTone() override { return mMannequin; }
    nKJSceneGraph::cTextureHandleRef GetRenderTarget(uint32_t, uint32_t) override { return {}; }
    // Releases the caller's handle in place, as there is no pool here to give it back to.
    void PutRenderTarget(nKJSceneGraph::cTextureHandleRef& handle) override { handle.Release(); }
    // There is never a preview outfit, so code under test takes its path without one.
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override { return nullptr; }
    void SetLookatTarget(uint32_t, uint32_t, uint32_t) override {}
    void SetLightingState(bool) override {}

    // Counts cache misses, failed loads included. Two requests for one bin leave it at 1; with
    // ClearBinFragmentCache between them it reaches 2.
    int mLoads = 0;

private:
    cQVLID mCreator;
    cQVLID mMannequin;
    std::map<cVXPersistResourceKey, nPendra::tFragmentList> mFragments;
};

// A window with children found by id (depth first), flags and, when it is a button, a toggle state.
class cTestWindow : public cKJUnknown, public vx::testing::WinStandIn, public cIVXWinBtn {
public:
    explicit cTestWindow(uint32_t id, bool button = false) : mId(id), mButton(button) {}

    // The button interface is given out only when the window was made as a button, so a test can
    // put a plain window under an id and see that it is left alone.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXWinBtn::kIID && mButton) {
            *out = static_cast<cIVXWinBtn*>(this);
            AddRef();
            return true;
        }
        return cKJUnknown::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage&) override { return false; }
    void WindowToScreenCoordinates(int32_t&, int32_t&) override {}
    uint32_t GetID() override { return mId; }
    // True only when every bit asked for is set: with mFlags at 1, asking for 3 gives false.
    // Asking for 0 gives true.
    bool GetFlag(uint32_t flags) override { return (mFlags & flags) == flags; }
    // Children keep no link upwards, so a walk towards the root ends at once.
    cIVXWin* GetParentWin() override { return nullptr; }
    // Looks at a child, then at everything below it, then at the next sibling; the window itself
    // is not tested. If the first child has a descendant with id 3 and the second child also has
    // id 3, the descendant wins. The pointer comes without an added reference.
    cIVXWin* GetChildWindowFromIDRecursive(uint32_t id) override {
        for (const auto& child : mChildren) {
            if (child->GetID() == id) {
                return child;
            }
            if (cIVXWin* below = child->GetChildWindowFromIDRecursive(id)) {
                return below;
            }
        }
        return nullptr;
    }
    uint32_t SetFlag(uint32_t flags, bool on) override {
        // Returns the flags after the change, not the previous ones: 5 with flag 4 switched off
        // gives 1.
        return mFlags = on ? (mFlags | flags) : (mFlags & ~flags);
    }
    bool ToggleOn() override {
        // Each call is recorded, even when the button is already on, so a test can tell one toggle
        // from two.
        mToggles.push_back(true);
        return true;
    }
    bool ToggleOff() override {
        mToggles.push_back(false);
        return true;
    }
    // The rest of the button: nothing the scene helpers use.
    cIVXWin* AsIVXWin() override { return this; }
    bool GetBtnFlag(int32_t) override { return false; }
    bool SetBtnFlag(int32_t, bool) override { return false; }
    // The state is simply the last recorded toggle; a button that was never toggled counts as off.
    bool IsOn() override { return !mToggles.empty() && mToggles.back(); }
    // Refuses and changes nothing, so IsChecked follows the toggles alone.
    bool SetChecked(bool) override { return false; }
    bool IsChecked() override { return IsOn(); }
    int32_t GetStyle() override { return 0; }
    bool SetStyle(int32_t, cIVXBuffer*, const cKJRect*) override { return false; }
    bool SetButtonStyle(int32_t) override { return false; }
    int32_t GetImageW() override { return 0; }
    int32_t GetImageH() override { return 0; }
    bool GetImageArea(cKJRect&) override { return false; }
    bool SetBuffer(cIVXBuffer*) override { return false; }
    bool GetBuffer(cIVXBuffer*&) override { return false; }
    bool SetFont(cIVXFont*) override { return false; }
    bool SetFontStyle(uint32_t) override { return false; }
    bool GetFontStyle(uint32_t&) override { return false; }
    bool SetFontColor(uint32_t, uint32_t) override { return false; }
    bool GetFontColor(uint32_t, uint32_t&) override { return false; }
    bool SetFontColor(uint32_t, cKJColor) override { return false; }
    bool GetFontColor(uint32_t, cKJColor&) override { return false; }
    bool ClearFontColor(uint32_t) override { return false; }
    bool SetCaptionStyle(int32_t) override { return false; }
    bool GetCaptionStyle(int32_t&) override { return false; }
    bool SetGutters(uint8_t, uint8_t) override { return false; }
    bool GetGutters(int32_t&, int32_t&) override { return false; }
    bool SetGutters(uint8_t, uint8_t, uint8_t, uint8_t) override { return false; }
    bool GetGutters(int32_t&, int32_t&, int32_t&, int32_t&) override { return false; }
    bool FitSizeToContent() override { return false; }
    bool GetMinMaxInfo(cKJRect&) override { return false; }
    bool SetTipText(const cIVXString&) override { return false; }
    bool GetTipText(cIVXString&) override { return false; }
    bool ClearTipText() override { return false; }
    bool SetTipPlacementType(int32_t) override { return false; }
    bool GetTipPlacementType(int32_t&) override { return false; }
    bool SetTipPlacementOffsets(int32_t, int32_t) override { return false; }
    bool GetTipPlacementOffsets(int32_t&, int32_t&) override { return false; }
    bool SetTipColor(uint32_t, uint8_t, uint8_t, uint8_t) override { return false; }
    bool GetTipColor(uint32_t, uint8_t&, uint8_t&, uint8_t&) override { return false; }
    bool Flash(uint32_t, uint32_t) override { return false; }
    bool SetSoundID(uint32_t, uint32_t) override { return false; }
    uint32_t GetSoundID(uint32_t) override { return 0; }
    bool SetID(uint32_t) override { return false; }
    bool SetCaption(const cIVXString& caption) override { return WinStandIn::SetCaption(caption); }
    const cIVXString& GetCaption() override { return WinStandIn::GetCaption(); }

    // The parent owns the new child; the returned pointer is borrowed and lasts as long as the
    // parent keeps it. It allows nesting, as in Add(1, false)->Add(2, true), which puts a button
    // inside a plain window.
    cTestWindow* Add(uint32_t id, bool button) {
        mChildren.emplace_back(new cTestWindow(id, button));
        return mChildren.back();
    }

    uint32_t mFlags = 0;
    // One entry per call in call order, true for ToggleOn and false for ToggleOff.
    std::vector<bool> mToggles;

private:
    uint32_t mId;
    bool mButton;
    std::vector<cKJAutoRefCount<cTestWindow>> mChildren;
};

// Tests derive from this and find the services ready in the protected members. A derived fixture
// that overrides SetUp or TearDown has to call these versions as well.
class SampleCharacter : public nQVFaceTest::SampleFace {
protected:
    // The ASSERT makes a failed write fatal to the test instead of letting it go on with
    // incomplete data.
    void WriteExtraData() override { ASSERT_TRUE(nQVSampleGame::WriteProjectContent(mSample.Layout())); }

    void SetUp() override {
        // The initialiser of a local static runs once per process, so the director is added a
        // single time however many tests use the fixture. The director is static too, because the
        // chain is given its address and outlasts each fixture.
        static const bool sChained = [] {
            static cCharacterClassesDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        nQVFaceTest::SampleFace::SetUp();
        // A failed ASSERT in the base only returns from the base's SetUp, so the failure has to be
        // tested for here before the sample's persistence system is used.
        if (HasFatalFailure()) {
            return;
        }
        cQVPersistSystem* persist = mSample.Persistence();
        cIVXPersistResourceFactory* factory =
            nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory();
        // The three scene-graph types are all served by the one shared factory instance.
        for (uint32_t type : {nVXSceneGraph::cMaterialDefinition::kCLSID, nVXSceneGraph::cImageData::kCLSID,
                              nVXSceneGraph::cLevelInfo::kCLSID}) {
            ASSERT_TRUE(
                persist->RegisterObjectFactory(nVXSceneGraph::cSceneGraphFactory::kCLSID, type, factory));
        }
        // A single factory object serves the three record types below; the member holds it until
        // TearDown.
        mRecords = new nQVMKRCore::cQVBinInfoFactory();
        for (uint32_t type : {0xAC598EACu, 0x6C4F359Du, 0x0C560F39u}) {
            ASSERT_TRUE(
                persist->RegisterObjectFactory(nQVMKRCore::cQVBinInfoFactory::kFactoryID, type, mRecords));
        }
        // The game's and the user's packages, as the application's data scan registers them.
        Open(mSample.Layout().resDir + "Catalog/Textures/", "SkinTextures", mSkinTextures);
        Open(mSample.Layout().resDir + "Kivos3D/", "ProjectSamples", mProjectResources);
        Open(mSample.Layout().resDir + "Catalog/Bins/", "KivoBins", mBins);
        Open(mSample.Layout().userDataDir + "Downloads/", "KivoExtras", mExtras);
        // The fragments' bin keys are cached attributes of the segment-cache segment.
        if (persist->GetSegmentCacheSegment() == nullptr) {
            // Done only when the persistence system has no such segment yet. Otherwise
            // mCacheSegment stays null, which tells TearDown that there is nothing of its own to
            // detach.
            mCacheSegment = nQVPersistTest::OpenPackage(mSample.Layout().userDataDir + "segment.cache");
            persist->SetSegmentCacheSegment(mCacheSegment->AsIVXPersistDBSegment());
        }
        // The resource manager of this test's persistence system, not a cached one of an earlier test.
        KJ::ResetServiceCaches();
        mMaterials = new nQVCompositingTest::cCompositingMaterialManager();
        mTextures = new nVXSceneGraph::cTextureManager();
        // Initialised before it is published below, so nobody reaches an unready manager through
        // the global.
        mTextures->Init();
        if (StandInMaterials()) {
            // The member holds the object for as long as the global names it; TearDown empties the
            // global before it lets the member go.
            nKJSceneGraph::nManagerCache::gMaterialManager.store(mMaterials);
        }
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
        mBinCatalog = new nQVMKRCore::cQVBinCatalog();
        // The catalog is initialised before it becomes a service, and by then the packages and the
        // segment cache are in place.
        ASSERT_TRUE(mBinCatalog->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mBinCatalog));
        // The catalog is ready, as the application's start-up leaves it: its segments are registered.
        mCatalog->ParseCatalog();
    }

    // Also runs when SetUp stopped early, which is why the members are tested for null before a
    // method is called on them.
    void TearDown() override {
        if (mBinCatalog != nullptr) {
            mBinCatalog->Shutdown();
            // The service is shut down and taken out of the framework while the member still holds
            // it; only then is the reference dropped.
            mFramework.RemoveSystemService(mBinCatalog);
            mBinCatalog = nullptr;
        }
        // Emptied whatever StandInMaterials answers, so a manager that a derived fixture installed
        // does not stay behind in the global either.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        if (mTextures != nullptr) {
            mTextures->Shutdown();
        }
        mMaterials = nullptr;
        mTextures = nullptr;
        // The segments were opened through the sample's persistence system, so these references
        // are dropped before the base TearDown.
        mSkinTextures = nullptr;
        mProjectResources = nullptr;
        mBins = nullptr;
        mExtras = nullptr;
        mUser = nullptr;
        mRecords = nullptr;
        // The cache segment is detached first, while the persistence system still exists, and shut
        // down only after the base TearDown is done with it.
        if (mSample.Persistence() != nullptr && mCacheSegment != nullptr) {
            mSample.Persistence()->SetSegmentCacheSegment(nullptr);
        }
        nQVFaceTest::SampleFace::TearDown();
        if (mCacheSegment != nullptr) {
            mCacheSegment->Shutdown();
            mCacheSegment = nullptr;
        }
        // Later tests make their own services and must not find this test's through the cached
        // getters.
        KJ::ResetServiceCaches();
    }

    // Whether the compositing tests' stand-in is the material manager from the start. A fixture that starts
    // the scene-graph service answers false and installs the service's manager itself: material handles
    // taken from the stand-in have no shaders, so nothing they name is drawn.
    virtual bool StandInMaterials() const { return true; }

    // Opens the named package of a folder through the sample's persistence system and leaves the
    // reference in `segment`. A failure is fatal to the test.
    void Open(const std::string& folder, const char* name, cKJAutoRefCount<cIVXPersistDBSegment>& segment) {
        ASSERT_TRUE(mSample.Persistence()->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1, folder.c_str(), name,
            cIQVPersistSystem::kSegmentTypePackage, true));
    }
    // A package of the user's "Downloads/" folder (made when missing), kept in mUser.
    cIVXPersistDBSegment* UserPackage(const char* name) {
        // mUser holds one package at a time. A second call puts the new one there, and the fixture
        // then no longer keeps the earlier one alive, so a test that needs both has to hold its
        // own reference to the first.
        Open(mSample.Layout().userDataDir + "Downloads/", name, mUser);
        return mUser;
    }

    // An outfit of the age and gender flags with the active category, species 1 and the sample's first
    // skin tone and hair tone.
    cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> Outfit(uint8_t age, uint8_t gender, uint16_t category) {
        cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> outfit(new nQVMKRCore::cQVKivoOutfitData());
        outfit->SetAge(age);
        outfit->SetGender(gender);
        outfit->SetSpecies(1);
        outfit->SetActiveCategory(category);
        cQVLID tone;
        tone.FromString("00000002-0000-0000-0000-000000000000");
        outfit->SetSkinColor(tone);
        // The variable is used again for the hair tone, so it must be parsed after the skin tone
        // has been set.
        tone.FromString("00000001-0000-0000-0000-000000000000");
        outfit->SetHairColor(tone);
        return outfit;
    }
    // Reduces a key list to its instance numbers, in order and with duplicates kept, so a test can
    // compare it with a plain list: instances 7, 3, 7 give exactly that. A null list gives the
    // same empty result as an empty one.
    static std::vector<uint32_t> Instances(const nQVMKRCore::tResourceKeyList* keys) {
        std::vector<uint32_t> instances;
        if (keys != nullptr) {
            for (const Key& key : *keys) {
                instances.push_back(key.instance);
            }
        }
        return instances;
    }

    cKJAutoRefCount<nQVCompositingTest::cCompositingMaterialManager> mMaterials;
    cKJAutoRefCount<nVXSceneGraph::cTextureManager> mTextures;
    cKJAutoRefCount<nQVMKRCore::cQVBinInfoFactory> mRecords;
    cKJAutoRefCount<nQVMKRCore::cQVBinCatalog> mBinCatalog;
    cKJAutoRefCount<cIVXPersistDBSegment> mSkinTextures;
    cKJAutoRefCount<cIVXPersistDBSegment> mProjectResources;
    cKJAutoRefCount<cIVXPersistDBSegment> mBins;
    cKJAutoRefCount<cIVXPersistDBSegment> mExtras;
    cKJAutoRefCount<cIVXPersistDBSegment> mUser;
    // Held by its concrete class, because TearDown shuts it down itself. Null when the persistence
    // system already had a cache segment.
    cKJAutoRefCount<cVXDBSegmentPackedFile> mCacheSegment;
};

} // namespace nJQCharacterTest
