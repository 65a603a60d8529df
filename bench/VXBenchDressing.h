/*
 * Builds a complete dressing setup in a temporary folder and takes it down again.
 * AddDressingDirectors makes the component classes known and has to run before the framework's
 * component object is started. The environment's constructor then works in stages, each resting on
 * earlier ones, and returns at the first failure with mOk still false. Ready reports that result
 * and sets the cache mode, while Outfit and Skeleton lend out the objects to work on. Process-wide
 * state changes on the way: environment variables, the manager cache slots and the framework's
 * application and services.
 */
#pragma once

// The dressing benchmarks' installation: a temporary sample game with its character data, the
// persistence system over it with the scene graph's classes readable from records, the skin catalog, the
// texture manager and the compositing tests' stand-in material manager; the sample character (with an
// accessory of part 32 added) and an emptied copy of its skeleton, dressed once.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "family/charcore/compositing/tests/QVCompositingMaterialManager.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "testing/VXFakeFrameWork.h"

namespace vx::bench {

// The scene graph's core, geometry and material classes, as the scene-graph module offers them.
class cDressingClassesDirector : public cKJCOMDllDirector {
public:
    // Both registrations happen on construction, so the reader knows the persisted classes as soon
    // as the object exists, before any director list holds it. Classes not marked persisted can be
    // created by class id but are not registered with the reader.
    cDressingClassesDirector() {
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::GeometryClasses(),
                           nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F07; }
};

// The director is a function-local static because the global list is given its address: it has to
// outlive the call, and is built only on the first one.
inline void AddDressingDirectors() {
    static cDressingClassesDirector sClasses;
    nQVSampleGame::AddComponentDirectors();
    KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
    KJGetCOMDllDirector()->AddDirector(&sClasses);
}

class cDressingEnvironment {
public:
    // `framework` has its component object started with the directors of AddDressingDirectors.
    explicit cDressingEnvironment(vx::testing::FakeFrameWork& framework) : mFramework(framework) {
        // A writable array, since mkdtemp replaces the XXXXXX in place with the name it has
        // chosen.
        char folder[] = "/tmp/bench_dressing_XXXXXX";
        if (::mkdtemp(folder) == nullptr) {
            return;
        }
        // Set only once the folder exists; an empty mRoot tells the destructor that there is
        // nothing to delete.
        mRoot = folder;
        // A home of its own, so that the run's folders and preferences are not shared with other programs.
        const char* const redirected[][2] = {{"HOME", ""},
                                             {"XDG_CONFIG_HOME", "/.config"},
                                             {"XDG_DATA_HOME", "/.local/share"},
                                             {"XDG_CACHE_HOME", "/.cache"},
                                             {"XDG_RUNTIME_DIR", "/run"},
                                             {"VX_DOCUMENTS_DIR", "/Documents"},
                                             {"VX_DESKTOP_DIR", "/Desktop"}};
        // Each variable gets a folder that is created first, then overwrites any value already
        // set. With the root /tmp/bench_dressing_ab12cd, XDG_CACHE_HOME becomes
        // /tmp/bench_dressing_ab12cd/.cache, and HOME the root itself, as its subfolder is empty.
        for (const auto& [name, subfolder] : redirected) {
            const std::string path = mRoot + subfolder;
            std::filesystem::create_directories(path);
            ::setenv(name, path.c_str(), 1);
        }
        mLayout = nQVSampleGame::MakeLayout(mRoot + "/Game", mRoot + "/Documents");
        std::filesystem::create_directories(mLayout.userDataDir);
        // The files have to be on disk before the segments over them are opened further down.
        if (!nQVSampleGame::WriteCharacterData(mLayout)) {
            return;
        }
        mApp = std::make_unique<cQVSampleGameApp>(mLayout);
        mApp->SetUpDirectories();
        // The framework gets a plain pointer while mApp keeps the ownership, so the destructor has
        // to take it back before mApp goes.
        mFramework.SetApplication(mApp.get());
        mPersist = new cQVPersistSystem();
        if (!mPersist->Init() || !mFramework.AddSystemService(mPersist)) {
            return;
        }
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        pool->Init();
        // Both slots get the same pool, so names looked up through either one are resolved in one
        // place.
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        cIVXPersistResourceFactory* factory = nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory();
        // One factory serves all six types. It is registered before the segments are opened and
        // the character is made, and a single refusal ends the setup.
        for (uint32_t type : {0xE519C933u, 0xFC6EB1F7u, 0x7BA3838Cu, 0xAC4F8687u,
                              nVXSceneGraph::cMaterialDefinition::kCLSID, nVXSceneGraph::cImageData::kCLSID}) {
            if (!mPersist->RegisterObjectFactory(nVXSceneGraph::cSceneGraphFactory::kCLSID, type, factory)) {
                return;
            }
        }
        if (!Open(mLayout.resDir + "Kivos3D/", "KivoFaces", mFaces) ||
            !Open(mLayout.resDir + "Catalog/Textures/", "SkinTextures", mTextures)) {
            return;
        }
        mCatalog = new nQVMKRCore::cQVSkinCatalog();
        if (!mCatalog->Init() || !mFramework.AddSystemService(mCatalog)) {
            return;
        }
        mCatalog->GetNakedCategory();
        KJ::ResetServiceCaches();
        mMaterials = new nQVCompositingTest::cCompositingMaterialManager();
        mTextureManager = new nVXSceneGraph::cTextureManager();
        mTextureManager->Init();
        nKJSceneGraph::nManagerCache::gMaterialManager.store(mMaterials);
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextureManager);
        // Comes last because the character needs the persistence system, the catalog and both
        // managers in place. This is the only assignment to mOk after its initial false, so every
        // early return above leaves the environment not ready.
        mOk = MakeCharacter();
    }

    // Takes things down from the users to what they use: the dressed character first, then the
    // managers, the catalog, the segments and the persistence system. The null checks are for a
    // constructor that returned early and left later members unset.
    ~cDressingEnvironment() {
        mOutfit = nullptr;
        mSkeleton = nullptr;
        // The slots hold plain pointers, so they are cleared before the references below are
        // dropped; otherwise they would go on naming managers this object no longer holds.
        nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        if (mTextureManager != nullptr) {
            mTextureManager->Shutdown();
        }
        mMaterials = nullptr;
        mTextureManager = nullptr;
        if (mCatalog != nullptr) {
            mCatalog->Shutdown();
            mFramework.RemoveSystemService(mCatalog);
            mCatalog = nullptr;
        }
        // The segments were created by the persistence system, so they are let go before it is
        // shut down.
        mFaces = nullptr;
        mTextures = nullptr;
        if (mPersist != nullptr) {
            mPersist->Shutdown();
            mFramework.RemoveSystemService(mPersist);
            mPersist = nullptr;
        }
        if (mApp != nullptr) {
            mFramework.SetApplication(nullptr);
        }
        QV::ResetServiceCaches();
        if (!mRoot.empty()) {
            std::error_code error;
            // The error_code form reports a file system failure in `error` instead of throwing,
            // which matters in a destructor.
            std::filesystem::remove_all(mRoot, error);
        }
    }

    // Switches the cache on (warm: every skin has been worn and parked once) or off, and dresses the
    // skeleton once; false when the installation could not be set up.
    bool Ready(bool cached) {
        if (!mOk) {
            return false;
        }
        // The mode is set before the dressing calls, so that both of them already run under it.
        mOutfit->SetCacheEnable(cached);
        mOutfit->SetupShapes(mSkeleton, 0x001, 0, true, false);
        mOutfit->SetupShapes(mSkeleton, 0x001, 0, true, false);
        // With the cache on, exactly five skins must be in it; with it off, its size is not looked
        // at and the answer is true.
        return !cached || mOutfit->SkinCache().size() == 5;
    }

    // Outfit and Skeleton lend their pointers: the environment keeps its own references and drops
    // them in its destructor. Both are null if the setup stopped before MakeCharacter.
    nQVMKRCore::cQVKivoOutfitData* Outfit() { return mOutfit; }
    nVXSceneGraph::cICompositionTreeNode* Skeleton() { return mSkeleton; }
    size_t SkinCount() {
        size_t count = 0;
        // Null asks for the first skin; after that the skin just found is the position to go on
        // from, until null comes back.
        for (nVXSceneGraph::cISkinExtension* skin = nKJSceneGraph::NextSkin(mSkeleton, nullptr); skin != nullptr;
             skin = nKJSceneGraph::NextSkin(mSkeleton, skin)) {
            ++count;
        }
        return count;
    }

private:
    // On success `segment` receives the new segment, and the member passed in keeps it for the
    // environment's life.
    bool Open(const std::string& folder, const char* name, cKJAutoRefCount<cIVXPersistDBSegment>& segment) {
        return mPersist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                               folder.c_str(), name, cIQVPersistSystem::kSegmentTypePackage,
                                               true);
    }

    // The sample character's lists, with a part-32 accessory: an entry held in memory over the suit's
    // node with the glasses' material.
    bool MakeCharacter() {
        // The number 90 ties three places together: the entry's own key, its registration below
        // and the last row of `lists`. Changing it in one place only would leave the part-32 list
        // naming an entry that is not there.
        const cVXPersistResourceKey accessory(nQVMKRCore::kSkinResourceType, nQVSampleGame::kCharacterGroup, 90);
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> entry(new nQVMKRCore::cQVSkinEntry());
        entry->SetKey(accessory);
        entry->SetSpecies(1);
        // The bits set here include those of the outfit below: 0x3F contains its age 0x08, and the
        // gender 3 contains its 1.
        entry->SetAge(0x3F);
        entry->SetGender(3);
        entry->SetOutfit(32);
        entry->SetCategory(0x001);
        cVXPersistResourceKey key;
        // `key` is reused for three names in this method, so each result has to be handed to its
        // setter before the next call overwrites it.
        nKJSceneGraph::CreateKeyFromName(&key, "kvbody_suit_cres", 0, nullptr);
        entry->SetResourceKey(key);
        cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> material(new nQVMKRCore::cQVSkinMaterialOverride());
        material->SetSubsetName("body");
        nKJSceneGraph::CreateKeyFromName(&key, "kvglasses_txmt", 0, nullptr);
        material->SetResourceKey(key);
        entry->AddOverride(material);
        if (!mPersist->RegisterResource(accessory, entry)) {
            return false;
        }
        mOutfit = new nQVMKRCore::cQVKivoOutfitData();
        mOutfit->SetAge(0x08);
        mOutfit->SetGender(1);
        mOutfit->SetSpecies(1);
        nKJSceneGraph::CreateKeyFromName(&key, "auskel_cres", 0, nullptr);
        mOutfit->SetSkeletonKey(key);
        // Each row becomes a list of one skin, filed under its part and category together. The
        // first row files skin 10 under part 8 and category 0x080.
        const struct {
            uint16_t part;
            uint16_t category;
            uint32_t skin;
        } lists[] = {{8, 0x080, 10}, {2, 0x080, 12}, {1, 0x001, 13}, {4, 0x001, 16}, {16, 0x001, 17}, {32, 0x001, 90}};
        for (const auto& list : lists) {
            mOutfit->SetEntryList(nQVMKRCore::cQVKivoOutfitData::EntryKey(list.part, list.category),
                                  {cVXPersistResourceKey(nQVMKRCore::kSkinResourceType, nQVSampleGame::kCharacterGroup,
                                                         list.skin)});
        }
        mOutfit->CreateEmptySkeleton(mSkeleton.AsPPTypeParam());
        if (mSkeleton == nullptr) {
            return false;
        }
        // The outfit is told of this skeleton before the first dressing, and Ready later dresses
        // the same one.
        mOutfit->SetCacheSkeleton(mSkeleton);
        mOutfit->SetupShapes(mSkeleton, 0x001, 0, false, false);
        // Six lists are set, but the dressed skeleton has to carry exactly five skins. A change to
        // the rows above may need this number and the one in Ready changed too.
        return SkinCount() == 5;
    }

    // Held by reference and used again in the destructor, so the framework has to outlive the
    // environment.
    vx::testing::FakeFrameWork& mFramework;
    bool mOk = false;
    std::string mRoot;
    nQVSampleGame::tLayout mLayout;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJAutoRefCount<cQVPersistSystem> mPersist;
    cKJAutoRefCount<cIVXPersistDBSegment> mFaces;
    cKJAutoRefCount<cIVXPersistDBSegment> mTextures;
    cKJAutoRefCount<nQVMKRCore::cQVSkinCatalog> mCatalog;
    cKJAutoRefCount<nQVCompositingTest::cCompositingMaterialManager> mMaterials;
    cKJAutoRefCount<nVXSceneGraph::cTextureManager> mTextureManager;
    cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> mOutfit;
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> mSkeleton;
};

} // namespace vx::bench
