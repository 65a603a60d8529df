/*
 * Gives textures numbered handles under case-insensitive names, counts the users of each handle
 * and loads images by name on first request. mRegistry owns the entries; mHandles and
 * mTextureTable are indexed by handle, mIndex leads from folded name to handle, and mFreeHandles
 * lists slots to reuse, so they must change together. HandleForTexture finds or creates an entry,
 * DuplicateHandle and ReleaseHandle move its count, and the last release either shuts down the
 * device textures or removes the entry. The manager also reacts to device events and derives
 * filter states from the quality settings.
 */
#include "scenegraph/materials/VXSGTextureManager.h"

#include <cstring>
#include <string>

#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4TextureValidation.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "system/KJStd.h"

namespace nVXSceneGraph {

namespace {

constexpr uint32_t kDefaultGroup = 0x1C0532FA;
constexpr uint32_t kDefaultTextureFlags = 2;
constexpr const char* kLogSource = "VXSceneGraphTextureManager";
constexpr const char* kLogGroup = "TextureManager";
constexpr int32_t kLogLevel = 3;

using tResourceManager = cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                                       cVXPersistResourceManager::kServiceID>;
using tGraphicSystem = cKJSysServPtr<nVXGraphic4::cIGraphicSystem, nVXGraphic4::cIGraphicSystem::kIID,
                                     nVXGraphic4::cIGraphicSystem::kServiceID>;

// An object of the class through the component framework, else made here (the classes are this
// library's own); the result carries one reference.
template <class I> I* CreateTexture(uint32_t clsid, I* (*make)()) {
    void* out = nullptr;
    if (cIVXCOM* com = VXCOM(); com != nullptr && com->GetClassObject(clsid, I::kIID, &out)) {
        return static_cast<I*>(out);
    }
    I* made = make();
    // Gives the new object the reference that GetClassObject supplies on the other path, so
    // callers can store either result through AsPPTypeParam without adding one.
    made->AddRef();
    return made;
}

// Looks the image up by the name as given plus a suffix, so "brick" becomes "brick_txtr". A hit
// carries one reference for the caller; null means there is no resource manager or neither group
// has the image.
cIImageData* LoadImageData(const char* name) {
    tResourceManager manager;
    if (manager == nullptr) {
        return nullptr;
    }
    cVXPersistResourceKey key;
    const std::string resourceName = std::string(name != nullptr ? name : "") + "_txtr";
    nKJSceneGraph::CreateKeyFromName(&key, resourceName.c_str(), cImageData::kCLSID, nullptr);
    void* out = nullptr;
    if (manager->GetResource(key, cIImageData::kIID, &out, 0, nullptr) && out != nullptr) {
        return static_cast<cIImageData*>(out);
    }
    if (key.group != kDefaultGroup) {
        key.group = kDefaultGroup;
        // Reset so that whatever the failed first lookup left behind cannot pass for a result of
        // the second.
        out = nullptr;
        if (manager->GetResource(key, cIImageData::kIID, &out, 0, nullptr) && out != nullptr) {
            return static_cast<cIImageData*>(out);
        }
    }
    return nullptr;
}

} // namespace

cTextureManager* cTextureManager::Instance() {
    // Kept for the whole program: textures still registered at exit may hold device objects of a graphic
    // system that is gone by then.
    static cTextureManager* const sManager = [] {
        // The constructor runs inside the initialiser of a local static, so nothing it calls may
        // come back to Instance(); re-entering is undefined behaviour.
        // cTextureImage::InitDeviceTextures, for one, gets there through
        // CurrentTextureQualityFlags.
        auto* manager = new cTextureManager();
        manager->AddRef();
        return manager;
    }();
    return sManager;
}

cTextureManager::cTextureManager() {
    mHandles.reserve(100);
    mFreeHandles.reserve(50);
    if (nKJGraphic4::CurrentDevice() != nullptr) {
        cKJAutoRefCount<cIProceduralTexture> texture;
        *texture.AsPPTypeParam() = CreateTexture<cIProceduralTexture>(
            cProceduralTexture::kCLSID, [] { return static_cast<cIProceduralTexture*>(new cProceduralTexture()); });
        cKJAutoRefCount<cITextureUpdateStrategy> white(new nKJSceneGraph::cTextureUpdateStrategy());
        texture->InitAs2DTexture(white, 1, 1, 1, 16, 4, 1.0f);
        RegisterTexture(texture, "DefaultWhiteA1Texture", kDefaultTextureFlags);
    }
    tGraphicSystem system;
    if (system != nullptr) {
        const uint32_t event = cAttributes::CurrentDeviceEvent().id;
        // From here on, device changes arrive in HandleNotification, which checks for this same
        // event id.
        system->ConnectTarget(event, this, event);
    }
}

bool cTextureManager::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cITextureManager::kIID) {
        *out = static_cast<cITextureManager*>(this);
        AddRef();
        return true;
    }
    return tBase::QueryInterface(iid, out);
}

void cTextureManager::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                         nVXEvent::cIAbstractBehaviorType* sender) {
    tBase::HandleNotification(attribute, index, body, sender);
    // The type id is checked before Assign because the body is read as a cDeviceEvent from then
    // on.
    if (attribute != cAttributes::CurrentDeviceEvent().id || body.TypeID() != nVXGraphic4::cDeviceEvent::kTypeID) {
        return;
    }
    nVXGraphic4::cDeviceEvent event;
    event.Assign(body);
    if (event.kind == nVXGraphic4::cDeviceEvent::kCreatedOrReset) {
        InitializeAutoDeviceTextures();
    }
}

void cTextureManager::Init() {
    mInitialized = true;
}

void cTextureManager::Shutdown() {
    // Cleared first, so that textures destroyed further down find ReleaseHandle and
    // DuplicateHandle doing nothing.
    mInitialized = false;
    for (const auto& [key, entry] : mRegistry) {
        if (entry.referenceCount != 0) {
            cKJStd(cKJStd::kLogMessageType, kLogSource, __LINE__)
                .LogSprintf(kLogGroup, kLogLevel, "Texture '%s' was not released before texture manager shutdown\n",
                            entry.key->c_str());
        }
    }
    mHandles.clear();
    mTextureTable.clear();
    mFreeHandles.clear();
    mIndex.clear();
    // Textures may release handles of their own while they go.
    std::map<std::string, cTextureInfo, std::less<>> registry;
    // The entries move to a local map, so mRegistry is already empty while their textures are
    // being destroyed.
    registry.swap(mRegistry);
    registry.clear();
}

// Does not raise the reference count: a caller that keeps the handle must call DuplicateHandle,
// and pair it with ReleaseHandle.
uint32_t cTextureManager::HandleForTexture(const char* name) {
    if (const auto found = mIndex.find(Folded(name)); found != mIndex.end()) {
        return found->second;
    }
    if (cKJAutoRefCount<cIImageData> image; (*image.AsPPTypeParam() = LoadImageData(name)) != nullptr) {
        // Six sub-images are taken as the six faces of a cube; any other count makes a flat
        // texture from the first one.
        const bool cube = image->NumSubImages() == 6;
        // The unary plus turns each lambda into a plain function pointer. Without it the two
        // branches of the conditional would have unrelated closure types.
        cKJAutoRefCount<cITextureImage> texture;
        *texture.AsPPTypeParam() = CreateTexture<cITextureImage>(
            cube ? cTextureImage::kCubeCLSID : cTextureImage::k2DCLSID, cube ? +[] {
                return static_cast<cITextureImage*>(new cTextureImage(kEnumCubeTexture));
            } : +[] { return static_cast<cITextureImage*>(new cTextureImage(kEnum2DTexture)); });
        texture->SetSourceImageData(image, 0);
        return RegisterTexture(texture, name, kTextureRemoveOnRelease);
    }
    cKJStd(cKJStd::kLogMessageType, kLogSource, __LINE__)
        .LogSprintf(kLogGroup, kLogLevel, "Cannot load texture '%s'\n", name != nullptr ? name : "");
    cKJAutoRefCount<cITextureUpdateStrategy> strategy(new cMissingTextureUpdateStrategy(name));
    cKJAutoRefCount<cIProceduralTexture> texture;
    *texture.AsPPTypeParam() = CreateTexture<cIProceduralTexture>(
        cProceduralTexture::kCLSID, [] { return static_cast<cIProceduralTexture*>(new cProceduralTexture()); });
    texture->InitAs2DTexture(strategy, 128, 128, 1, 16, 0, 1.0f);
    return RegisterTexture(texture, name, kTextureRemoveOnRelease);
}

// Null covers both a handle past the table and a slot whose texture was released, so callers test
// for one thing.
cTextureManager::cTextureInfo* cTextureManager::Entry(uint32_t handle) const {
    return handle < mHandles.size() ? mHandles[handle] : nullptr;
}

// Lower-cases ASCII letters for lookup. The result points either at the caller's own text or at
// the shared buffer mFolded, so it must be used or copied before the next call that has to fold,
// and the method must not run on two threads at once. Null gives an empty name.
std::string_view cTextureManager::Folded(const char* name) const {
    if (name == nullptr) {
        return {};
    }
    const std::string_view text(name);
    // Names are mostly lower case already: those are used as they are, without a copy. The search for an
    // upper-case letter looks at eight bytes at a time.
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    size_t first = 0;
    for (; first + 8 <= text.size(); first += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text.data() + first, 8);
        // Dropping the top bits keeps the sums from carrying into the next byte. Adding 0x3F sets
        // a byte's top bit from 'A' (0x41) upwards, and adding 0x25 sets it from '[' (0x5B)
        // upwards. 'Z' gives 0x99 and 0x7F, so it counts as upper case; 'a' gives 0xA0 and 0x86,
        // so it does not. Masking with ~word leaves out bytes that were above 0x7F to begin with.
        const uint64_t low = word & ~kHigh;
        const uint64_t atLeastA = low + (0x80 - 'A') * kOnes;
        const uint64_t aboveZ = low + (0x80 - 'Z' - 1) * kOnes;
        if ((atLeastA & ~aboveZ & ~word & kHigh) != 0) {
            break;
        }
    }
    // Finds the exact letter within the block that stopped the search, or checks the last bytes
    // that did not fill a block. The unsigned cast needs one comparison: '@' is one below 'A',
    // wraps to 255 and is passed over.
    while (first < text.size() && static_cast<unsigned char>(text[first] - 'A') >= 26) {
        ++first;
    }
    if (first == text.size()) {
        return text;
    }
    mFolded.assign(text);
    // Everything before first is known to hold no upper-case letter, so folding starts there.
    for (size_t i = first; i < mFolded.size(); ++i) {
        if (static_cast<unsigned char>(mFolded[i] - 'A') < 26) {
            mFolded[i] = static_cast<char>(mFolded[i] - 'A' + 'a');
        }
    }
    return mFolded;
}

cTextureManager::cTextureInfo* cTextureManager::Find(const char* name) const {
    const auto found = mIndex.find(Folded(name));
    return found != mIndex.end() ? mHandles[found->second] : nullptr;
}

void cTextureManager::DuplicateHandle(uint32_t handle) {
    if (!mInitialized) {
        return;
    }
    if (cTextureInfo* entry = Entry(handle)) {
        ++entry->referenceCount;
    }
}

void cTextureManager::ReleaseHandle(uint32_t handle) {
    cTextureInfo* entry = mInitialized ? Entry(handle) : nullptr;
    // A count of zero is turned away here, so an extra release cannot wrap it round.
    if (entry == nullptr || entry->referenceCount == 0) {
        return;
    }
    if (--entry->referenceCount != 0) {
        return;
    }
    if ((entry->flags & kTextureRemoveOnRelease) == 0) {
        // An entry without the remove flag keeps its name, handle and texture. The device textures
        // alone are shut down, and InitDeviceTextures can build them again.
        if (entry->texture != nullptr) {
            entry->texture->ShutdownDeviceTextures();
        }
        return;
    }
    mHandles[handle] = nullptr;
    mTextureTable[handle] = nullptr;
    mFreeHandles.push_back(handle);
    // Must come before the entry is taken out of mRegistry, because the key read here lives in
    // that entry.
    mIndex.erase(*entry->key);
    // The entry goes after the table no longer names it, in case its texture releases handles too.
    auto node = mRegistry.extract(*entry->key);
}

// Registering a name that is already present replaces the texture and flags but keeps the handle
// and its count, so existing holders see the new texture.
uint32_t cTextureManager::RegisterTexture(cITexture* texture, const char* name, uint32_t flags) {
    cTextureInfo* entry = Find(name);
    if (entry == nullptr) {
        uint32_t handle = static_cast<uint32_t>(mHandles.size());
        if (!mFreeHandles.empty()) {
            // The handle released last is reused first: after 7 is freed, the next new name gets
            // 7. A handle must therefore not be used after its final release.
            handle = mFreeHandles.back();
            mFreeHandles.pop_back();
        } else {
            mHandles.push_back(nullptr);
            mTextureTable.push_back(nullptr);
        }
        // The folded name is copied, since the view may point into mFolded. Map nodes stay where
        // they are as others come and go, so the pointers to the entry and its key hold until the
        // entry is removed.
        auto made = mRegistry.emplace(std::string(Folded(name)), cTextureInfo{}).first;
        entry = &made->second;
        entry->name = nKJSceneGraph::TextureNameToHandle(name);
        entry->handle = handle;
        entry->key = &made->first;
        mHandles[handle] = entry;
        mIndex.emplace(made->first, handle);
    }
    entry->texture = texture;
    entry->flags = flags;
    mTextureTable[entry->handle] = texture;
    return entry->handle;
}

// Runs when a device is created or reset. Textures without the auto flag wait until something asks
// for them, as TextureFilterInfo does.
void cTextureManager::InitializeAutoDeviceTextures() {
    for (auto& [key, entry] : mRegistry) {
        if (entry.texture != nullptr && (entry.flags & kTextureAutoDeviceTextures) != 0) {
            entry.texture->InitDeviceTextures();
        }
    }
}

// Device textures already built are left alone. The flags count the next time a format is chosen,
// the hint and bias at the next TextureFilterInfo call.
void cTextureManager::SetTextureQualityParameters(uint32_t flags, tTextureFilterHint filterHint,
                                                  float mipLODBias) {
    mQuality = {flags, filterHint, mipLODBias};
}

cITextureManager::tTextureHandleInfo cTextureManager::TextureInfoFromHandle(uint32_t handle) const {
    const cTextureInfo* entry = mInitialized ? Entry(handle) : nullptr;
    if (entry == nullptr) {
        return {};
    }
    // The name points into the registry entry and is valid only while that entry exists. An empty
    // name is reported as null.
    return {entry->key->empty() ? nullptr : entry->key->c_str(), entry->referenceCount};
}

bool cTextureManager::HasRegisteredTextureByName(const char* name) const {
    return Find(name) != nullptr;
}

void cTextureManager::TextureFilterInfo(nVXGraphic4::cTextureFilterState* filter,
                                        nVXGraphic4::cTextureMipFilterState* mipFilter, cITexture* texture) {
    if (filter == nullptr || mipFilter == nullptr) {
        return;
    }
    if (texture != nullptr) {
        // Builds the device textures on demand; if that fails, or there is no texture, the plain
        // states below are returned.
        texture->InitDeviceTextures();
    }
    if (texture == nullptr || !texture->AreDeviceTexturesInitialized()) {
        *filter = nVXGraphic4::cTextureFilterState(0);
        filter->minification = 0;
        filter->magnification = 0;
        filter->maxAnisotropy = 1;
        *mipFilter = nVXGraphic4::cTextureMipFilterState(0);
        mipFilter->filter = 0;
        mipFilter->lodBias = 0.0f;
        return;
    }
    struct tRow {
        uint8_t filter;
        uint32_t maxAnisotropy;
        uint8_t mip;
    };
    static constexpr tRow kRows[] = {{0, 1, 1}, {1, 1, 1}, {1, 1, 2}, {2, 999, 2}};
    // The unsigned cast turns negative hints away as well. For a hint outside 0 to 3 the filter
    // fields keep the values the caller passed in, and just the LOD bias is set.
    if (static_cast<uint32_t>(mQuality.filterHint) < 4) {
        const tRow& row = kRows[mQuality.filterHint];
        filter->minification = row.filter;
        filter->magnification = row.filter;
        filter->maxAnisotropy = row.maxAnisotropy;
        mipFilter->filter = row.mip;
    }
    mipFilter->lodBias = mQuality.mipLODBias;
    // The table values are requests: hint 3 asks for filter 2, anisotropy 999 and mip filter 2,
    // and validation gets pointers to both states so that it can fit them to the device texture.
    switch (texture->DeviceEnumType()) {
    case kEnum2DTexture:
    case kEnumRenderTargetTexture:
        nKJGraphic4::ValidateTextureFilterStates(filter, mipFilter, texture->DeviceTexture(0));
        break;
    case kEnumCubeTexture:
        nKJGraphic4::ValidateCubeTextureFilterStates(filter, mipFilter, texture->DeviceTexture(0));
        break;
    default:
        break;
    }
}

// Both iterators refer to mHandles itself and the end index is fixed now, so the table should not
// change size during the walk.
cITextureManager::tHandleSequence cTextureManager::AllocatedHandles() const {
    auto* begin = new cTextureHandleIterator(&mHandles, 0);
    auto* end = new cTextureHandleIterator(&mHandles, static_cast<uint32_t>(mHandles.size()));
    return tHandleSequence(begin, end);
}

cTextureHandleIterator::cTextureHandleIterator(const std::vector<cTextureManager::cTextureInfo*>* table,
                                               uint32_t index)
    : mTable(table), mIndex(index) {
    // A new iterator thus stands on a live handle or at the end. With slots 0 and 2 in use and 1
    // released, the walk visits 0, then 2, then stops at 3.
    SkipReleased();
}

void cTextureHandleIterator::SkipReleased() {
    while (mIndex < mTable->size() && (*mTable)[mIndex] == nullptr) {
        ++mIndex;
    }
}

// The constructor skips released slots again, so a copy may stand further on if the current handle
// was released meanwhile.
cTextureHandleIterator* cTextureHandleIterator::Clone() const {
    return new cTextureHandleIterator(mTable, mIndex);
}

bool cTextureHandleIterator::Equal(const tBase* other) const {
    const auto* same = dynamic_cast<const cTextureHandleIterator*>(other);
    // The table is not compared, so both iterators must come from the same one. Another iterator
    // type or null counts as unequal.
    return same != nullptr && same->mIndex == mIndex;
}

void cTextureHandleIterator::Next() {
    // Stepping at the end leaves the iterator there, so it cannot run past the table.
    if (mIndex < mTable->size()) {
        ++mIndex;
    }
    SkipReleased();
}

} // namespace nVXSceneGraph
