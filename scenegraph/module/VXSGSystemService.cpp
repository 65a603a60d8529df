/*
 * Implements the system service that brings up the scene graph's shared parts, drives them on each
 * tick and takes them down again. Init creates the parts in dependency order and joins the
 * framework's tick list last; OnTick then forwards to the material manager. Shutdown leaves the
 * tick list before it dismantles anything. The accessors return either members filled by Init,
 * which can be null, or process-wide singletons. Live scenes are kept in a set of plain pointers
 * and walked through pairs of cSceneNodeIterator.
 */
#include "scenegraph/module/VXSGSystemService.h"

#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/materials/VXSGMaterialParser.h"
#include "scenegraph/materials/VXSGTextureManager.h"

namespace nVXSceneGraph {

namespace {

// These classes are made through COM by id alone, so Create leaves the matching member null if COM
// cannot supply one.
constexpr uint32_t kRenderGroupManagerCLSID = 0x4973819D;
constexpr uint32_t kDisplayListCLSID = 0x49D02F15;
constexpr uint32_t kLODLevelsStoreCLSID = 0x2C674B2C;

// Replaces `held` by a new object of the class, or by nothing when the class cannot be made.
template <typename I> void Create(cKJAutoRefCount<I>& held, uint32_t clsid) {
    // Cleared first, so that with no COM the caller sees null and not the earlier object.
    held = nullptr;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, I::kIID, held.AsPPVoidParam());
    }
}

} // namespace

// Init registers each entry with the factory. The stated size must match the list: with fewer than
// 19 entries the rest would be zero, and Init would register type 0 as well.
const uint32_t cSceneGraphSystem::kFactoryTypes[19] = {
    0x25232B11, // cSceneNode
    0xE519C933, // cResourceNode
    0xFC6EB1F7, // cShape
    0xC9C81B9B, // cAmbientLight
    0xC9C81BA3, // cDirectionalLight
    0xC9C81BA9, // cPointLight
    0xC9C81BAD, // cSpotLight
    0xBCA76DDC, // cViewer_LEGACY
    0x7BA3838C, // cGeometryNode
    0xAC4F8687, // cGeometryDataContainer
    0x9BFFC10D, // cIndexedMeshBuilder
    0xDCDDA078, // cCompactorBuilder
    0x1CFECEB8, // cBoundingVolumeBuilder
    0x5D054225, // cTangentSpaceBuilder
    0x5CE7E026, // cProcessDeformationsBuilder
    0xAC689A41, // cAlphaSortBuilder
    0x49596978, // cMaterialDefinition
    0x1C4A276C, // cImageData
    0xED534136, // cLevelInfo
};

// Only the factory pointer is set here; the other held parts stay null until Init.
cSceneGraphSystem::cSceneGraphSystem()
    : cKJSystemService(kServiceID, kPriority), mFactory(cSceneGraphFactory::Instance()) {}

cSceneGraphSystem::~cSceneGraphSystem() = default;

bool cSceneGraphSystem::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // Both ids yield the same pointer. The cast matters because the result leaves as void*: a bare
    // `this` could carry the address of a different base. The reference added here belongs to the
    // caller, who must release it.
    if (iid == cISceneGraphSystem::kIID || iid == cISceneGraphSystemPrivate::kIID) {
        *out = static_cast<cISceneGraphSystemPrivate*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cSceneGraphSystem::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cSceneGraphSystem::Release() {
    return cKJSystemService::Release();
}

// Begin and end positions of the live set, equal when there are no scenes. Adding scenes leaves
// them valid, but removing the scene an iterator stands on invalidates that iterator.
cISceneGraphSystem::tSceneSequence cSceneGraphSystem::Scenes() {
    return tSceneSequence(new cSceneNodeIterator(mScenes.begin()), new cSceneNodeIterator(mScenes.end()));
}

cISceneGraphFactory* cSceneGraphSystem::SceneGraphFactory() {
    return mFactory;
}

cIMaterialManager* cSceneGraphSystem::MaterialManager() {
    return cMaterialManager::Instance();
}

cITextureManager* cSceneGraphSystem::TextureManager() {
    return cTextureManager::Instance();
}

cIRenderGroupManager* cSceneGraphSystem::RenderGroupManager() {
    return mRenderGroupManager;
}

cIStringPool* cSceneGraphSystem::StringPool() {
    return cStringPool::Instance();
}

cIDisplayList* cSceneGraphSystem::DisplayList() {
    return mDisplayList;
}

nVXCommandParser::cIFileParser* cSceneGraphSystem::MaterialFileParser() {
    return mMaterialFileParser;
}

cIMaterialParser* cSceneGraphSystem::MaterialParser() {
    return mMaterialParser;
}

cILODLevelsStore* cSceneGraphSystem::LODLevelsStore() {
    return mLODLevelsStore;
}

// Takes no reference, so a scene has to be removed before it is destroyed. Adding the same scene
// twice keeps one entry.
void cSceneGraphSystem::AddSceneNode(cISceneNode* scene) {
    mScenes.insert(scene);
}

// Removing a scene that is not in the set does nothing.
void cSceneGraphSystem::RemoveSceneNode(cISceneNode* scene) {
    mScenes.erase(scene);
}

bool cSceneGraphSystem::Init() {
    cSceneGraphFactory* factory = cSceneGraphFactory::Instance();
    for (uint32_t type : kFactoryTypes) {
        factory->RegisterAsObjectFactory(type);
    }
    // The string pool and the texture manager come up before the other parts, and Shutdown takes
    // them down last, in reverse.
    cStringPool::Instance()->Init();
    cTextureManager::Instance()->Init();
    Create(mRenderGroupManager, kRenderGroupManagerCLSID);
    // Must exist before SetParser below hands it to the file parser.
    mMaterialParser = new cMaterialParser();
    Create(mMaterialFileParser, nVXCommandParser::cFileParser::kCLSID);
    Create(mDisplayList, kDisplayListCLSID);
    // A part that could not be made is skipped, and Init still returns true, so users of the
    // accessor must expect null.
    if (mDisplayList != nullptr) {
        mDisplayList->Init();
    }
    if (mMaterialFileParser != nullptr) {
        mMaterialFileParser->Init();
        // The file parser initialises the material parser, its command lookup case-sensitive.
        mMaterialFileParser->SetParser(static_cast<cIMaterialParser*>(mMaterialParser), true);
    }
    // After the parser: registering materials runs their attribute passes on it.
    cMaterialManager::Instance()->Init();
    Create(mLODLevelsStore, kLODLevelsStoreCLSID);
    if (mLODLevelsStore != nullptr) {
        mLODLevelsStore->Init();
    }
    // Joined last, so no tick can reach the material manager before its Init has run.
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->AddToTick(this);
    }
    return true;
}

bool cSceneGraphSystem::Shutdown() {
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->RemoveFromTick(this);
    }
    cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                  cVXPersistResourceManager::kServiceID>
        manager;
    // Collects before any part is dismantled, so whatever it frees goes while the managers are
    // still up.
    if (manager != nullptr) {
        manager->ForceGarbageCollection();
    }
    if (mDisplayList != nullptr) {
        mDisplayList->Shutdown();
        mDisplayList = nullptr;
    }
    mFactory = nullptr;
    mRenderGroupManager = nullptr;
    // Before the parser and the texture manager, which its shaders use.
    cMaterialManager::Instance()->Shutdown();
    // The file parser was given the material parser in Init, so it is shut down and dropped before
    // that parser is released.
    if (mMaterialFileParser != nullptr) {
        mMaterialFileParser->Shutdown();
        mMaterialFileParser = nullptr;
    }
    mMaterialParser = nullptr;
    if (mLODLevelsStore != nullptr) {
        mLODLevelsStore->Shutdown();
        mLODLevelsStore = nullptr;
    }
    cTextureManager::Instance()->Shutdown();
    cStringPool::Instance()->Shutdown();
    return true;
}

bool cSceneGraphSystem::OnTick(uint32_t) {
    cMaterialManager::Instance()->Tick();
    return true;
}

cSceneNodeIterator::cSceneNodeIterator(std::set<cISceneNode*>::const_iterator position)
    : mPosition(position) {}

cSceneNodeIterator* cSceneNodeIterator::Clone() const {
    return new cSceneNodeIterator(mPosition);
}

// Null or an iterator of another kind fails the cast and compares unequal.
bool cSceneNodeIterator::Equal(const tBase* other) const {
    const auto* same = dynamic_cast<const cSceneNodeIterator*>(other);
    return same != nullptr && same->mPosition == mPosition;
}

// The position must not be the end one; compare with the end iterator before calling this or Next.
cISceneNode* cSceneNodeIterator::Current() const {
    return *mPosition;
}

void cSceneNodeIterator::Next() {
    ++mPosition;
}

} // namespace nVXSceneGraph

// The creator listed in the module's class table. The cast passes the object on through the same
// base that QueryInterface hands out.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecSceneGraphSystem() {
    return static_cast<nVXSceneGraph::cISceneGraphSystemPrivate*>(new nVXSceneGraph::cSceneGraphSystem());
}

uint32_t VXCOM_nVXSceneGraph_cSceneGraphSystemCLSID() {
    return nVXSceneGraph::cSceneGraphSystem::kCLSID;
}
