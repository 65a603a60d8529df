// The outfit data's skin cache (skins parked off a skeleton to be put back cheaply) and the preloading
// of the resources a part's entries need.

#include <strings.h>

#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "system/KJTime.h"

namespace nQVMKRCore {

using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIExtension;
using nVXSceneGraph::cIObjectGraphNode;
using nVXSceneGraph::cISkinExtension;

namespace {

constexpr uint32_t kPreloadFirst = 0;
constexpr uint32_t kPreloadSecond = 60000;
// PreloadShapes asks for the parts in this order, so 16 comes before 8. Each value must also pass
// IsSinglePart: a bit listed here but refused there would make PreloadShapes call itself with the
// same part without end.
constexpr uint32_t kPartOrder[] = {1, 2, 4, 16, 8, 32};

bool IsSinglePart(uint32_t part) {
    return part == 1 || part == 2 || part == 4 || part == 8 || part == 16 || part == 32;
}

// A missing persistence system and a failed load both come back as null, so callers need a single
// check. The entry is reset on failure, so nothing half-delivered by GetResource gets through.
cKJAutoRefCount<cIQVSkinEntry> LoadSkinEntry(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIQVSkinEntry> entry;
    cIQVPersistSystem* persist = OutfitPersistSystem();
    if (persist == nullptr ||
        !persist->GetResource(key, cIQVSkinEntry::kIID, entry.AsPPVoidParam(), 0, nullptr)) {
        entry = nullptr;
    }
    return entry;
}

// An entry of no category, or of one sharing a bit with the category asked for.
bool InCategory(cIQVSkinEntry& entry, uint32_t category) {
    // An entry of category 0x5 matches a request for 0x4, since they share that bit. A request for
    // category 0 matches nothing but entries of category 0.
    return entry.Category() == 0 || (entry.Category() & category) != 0;
}

void RequestPreload(const cVXPersistResourceKey& key) {
    if (cIQVPersistSystem* persist = OutfitPersistSystem()) {
        // The two numbers are those PreloadMaterialTextures uses for images, but the last flag
        // differs: it is true here and false there.
        persist->RequestPreload(key, kPreloadFirst, kPreloadSecond, false, true);
    }
}

} // namespace

// ---- the cache ----

uint32_t cQVKivoOutfitData::CacheClock() const {
    // While the dressing depth is above zero, entries touched get the stored dressing clock
    // instead of the running time, so they can carry equal stamps.
    return mDressingDepth > 0 ? mDressingClock : cKJTime::GetMillisecondSystemTime();
}

void cQVKivoOutfitData::SetCacheEnable(bool enable) {
    mCacheEnabled = enable;
    if (!enable) {
        // Parked skins are dropped at once, and CacheSkin takes no new ones until the cache is
        // enabled again.
        mSkinCache.clear();
    }
}

void cQVKivoOutfitData::SetCacheSkeleton(cICompositionTreeNode* node) {
    // Setting the same skeleton again must keep the parked skins. Any other node, null included,
    // empties the cache, because its entries were recorded for the earlier skeleton.
    if (node == mCacheSkeleton.operator->()) {
        return;
    }
    mCacheSkeleton = node;
    mSkinCache.clear();
}

// Replaces the whole cache by the other record's entries, reaching its concrete class through the
// implementation ID. A null record, one of another implementation or this record itself leaves the
// cache as it was. The cache skeleton and the enabled flag are not copied.
void cQVKivoOutfitData::CopyCacheData(cIQVKivoOutfitData* other) {
    void* implementation = nullptr;
    if (other == nullptr || !other->QueryInterface(kImplementationID, &implementation) ||
        implementation == nullptr || implementation == this) {
        return;
    }
    mSkinCache = static_cast<cQVKivoOutfitData*>(implementation)->mSkinCache;
}

void cQVKivoOutfitData::CacheSkinByType(cICompositionTreeNode* node, uint32_t skinType) {
    if (node == nullptr) {
        return;
    }
    // The skins are gathered first: parking one takes it out of the chain being walked.
    std::vector<cKJAutoRefCount<cISkinExtension>> skins;
    for (cISkinExtension* skin = nKJSceneGraph::NextSkin(node, nullptr); skin != nullptr;
         skin = nKJSceneGraph::NextSkin(node, skin)) {
        if (skin->Type() == skinType) {
            skins.emplace_back(skin);
        }
    }
    for (const cKJAutoRefCount<cISkinExtension>& skin : skins) {
        // A skin the cache knows is parked here, and one it does not know is removed for good.
        UpdateSkinCache(skin);
    }
}

// Registers a skin under its key without taking it off the skeleton; UpdateSkinCache does that
// later and finds the skin through this entry. Nothing is recorded without a cache skeleton or
// while the cache is disabled.
void cQVKivoOutfitData::CacheSkin(const cVXPersistResourceKey& key, cISkinExtension* skin) {
    if (mCacheSkeleton == nullptr || !mCacheEnabled) {
        return;
    }
    // The size is tested before inserting, so entries added here stop at eleven: a new key meeting
    // ten entries makes eleven, and one meeting eleven evicts first and ends at eleven again.
    // Renewing a listed key evicts nothing.
    if (mSkinCache.find(key) == mSkinCache.end() && mSkinCache.size() > 10) {
        auto oldest = mSkinCache.begin();
        for (auto it = mSkinCache.begin(); it != mSkinCache.end(); ++it) {
            // The comparison is strict, so among equal stamps, as one dressing produces, the entry
            // met first in the map goes.
            if (it->second.lastUse < oldest->second.lastUse) {
                oldest = it;
            }
        }
        mSkinCache.erase(oldest);
    }
    cSkinCacheEntry& entry = mSkinCache[key];
    entry.lastUse = CacheClock();
    entry.skeleton = mCacheSkeleton;
    entry.skin = skin;
}

// Parks a skin that CacheSkin has registered: its shapes, its bound extensions and finally the
// skin itself come off their owners, and the entry keeps what SkinCachedEntry needs to reverse
// this.
void cQVKivoOutfitData::UpdateSkinCache(cISkinExtension* skin) {
    if (skin == nullptr) {
        return;
    }
    cSkinCacheEntry* entry = nullptr;
    for (auto& [key, cached] : mSkinCache) {
        // The match is by object, not by key, because callers such as CacheSkinByType have only
        // the skin at hand.
        if (cached.skin.operator->() == skin) {
            entry = &cached;
            break;
        }
    }
    if (entry == nullptr) {
        nKJSceneGraph::RemoveSkin(skin);
        return;
    }
    // The entry holds the skin, so it outlives being taken off its owner.
    entry->lastUse = CacheClock();
    for (uint32_t i = skin->NumBindings(); i-- > 0;) {
        nVXSceneGraph::cIShapeRefNode* shapes = skin->ShapeRefBinding(i);
        nVXSceneGraph::cIShape* shape = skin->ShapeBinding(i);
        // A shape that its node no longer holds is passed over, so a partly stripped skin can
        // still be parked.
        if (shapes != nullptr && shape != nullptr && shapes->HasShape(shape)) {
            shapes->RemoveShape(shape);
        }
    }
    // The list may still describe an earlier parking, since SkinCachedEntry leaves it filled after
    // putting the skin back.
    entry->boundExtensions.clear();
    // Counting down keeps the lower indexes valid should a removal shorten the skin's list. The
    // extensions are therefore stored last first, and SkinCachedEntry adds them back in that
    // order.
    for (uint32_t i = skin->NumBoundExtensions(); i-- > 0;) {
        cIExtension* bound = skin->BoundExtension(i);
        cIObjectGraphNode* owner = bound != nullptr ? bound->ExtensionOwner() : nullptr;
        if (owner == nullptr) {
            continue;
        }
        // The owner is stored with the extension because SkinCachedEntry restores each one to the
        // owner named here. An extension without an owner was skipped above and will not be
        // restored.
        entry->boundExtensions.emplace_back(owner, bound);
        owner->RemoveExtension(bound);
    }
    // Being without an owner is what marks the skin as parked for SkinCachedEntry.
    if (cIObjectGraphNode* owner = skin->ExtensionOwner()) {
        owner->RemoveExtension(skin);
    }
}

// Reverses UpdateSkinCache: the skin goes on the node first, then its shapes return to their shape
// nodes and the bound extensions to their stored owners.
void cQVKivoOutfitData::SkinCachedEntry(cICompositionTreeNode* node, cSkinCacheEntry& entry) {
    cISkinExtension* skin = entry.skin;
    // A skin that still has an owner is being worn, perhaps through another record whose cache was
    // copied, so it is left alone and its stamp is not renewed.
    if (node == nullptr || skin == nullptr || skin->ExtensionOwner() != nullptr) {
        return;
    }
    node->AddExtension(skin);
    for (uint32_t i = skin->NumBindings(); i-- > 0;) {
        nVXSceneGraph::cIShapeRefNode* shapes = skin->ShapeRefBinding(i);
        nVXSceneGraph::cIShape* shape = skin->ShapeBinding(i);
        // The test keeps a shape from being listed twice in its node.
        if (shapes != nullptr && shape != nullptr && !shapes->HasShape(shape)) {
            shapes->AddShape(shape);
        }
    }
    for (auto& [owner, bound] : entry.boundExtensions) {
        owner->AddExtension(bound);
    }
    entry.lastUse = CacheClock();
}

// ---- loading ----

uint32_t cQVKivoOutfitData::ShownCategory(uint32_t category, uint32_t part) {
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    // The category must equal the naked one exactly; a mask that merely contains it is returned
    // unchanged. Bit 0x1 of the part's outfit flags turns the replacement on.
    if (catalog != nullptr && (catalog->GetOutfitFlags(part) & 0x1) != 0 &&
        category == catalog->GetNakedCategory()) {
        return catalog->GetHairDefaultCategory();
    }
    return category;
}

// Finds the material that the naked entry of a part gives to a subset. On false the caller's key
// is left untouched.
bool cQVKivoOutfitData::NakedBaseMaterial(uint32_t part, const char* subset,
                                          cVXPersistResourceKey& material) {
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    if (catalog == nullptr) {
        return false;
    }
    const uint16_t naked = uint16_t(catalog->GetNakedCategory());
    const tResourceKeyList* list = GetEntryList(uint16_t(part), naked);
    // Parts 4, 8 and 16 stand in for one another when the part has no list of its own. Part 8, for
    // instance, takes the list of 4, or failing that the one of 16. A list that exists but is
    // empty does not start this search.
    if (list == nullptr && (part == 4 || part == 8 || part == 16)) {
        for (uint16_t other : {4, 16, 8}) {
            if ((list = GetEntryList(other, naked)) != nullptr) {
                break;
            }
        }
    }
    if (list == nullptr || list->empty()) {
        return false;
    }
    // Just the first key of the list is considered, however many follow.
    cKJAutoRefCount<cIQVSkinEntry> entry = LoadSkinEntry(list->front());
    if (entry == nullptr) {
        return false;
    }
    tMaterialOverrideList overrides;
    entry->MaterialOverrides(&overrides);
    // A lone override is taken whatever its subset is called; names are compared when there are
    // several.
    if (overrides.size() == 1) {
        material = overrides.front()->ResourceKey();
        return true;
    }
    for (const cIQVSkinMaterialOverride* candidate : overrides) {
        if (candidate->Subset() != nullptr && subset != nullptr &&
            strcasecmp(candidate->Subset(), subset) == 0) {
            material = candidate->ResourceKey();
            return true;
        }
    }
    return false;
}

// Tells whether the entries' resources and override materials are registered, and on the way asks
// for the textures they need. A part without a list has nothing to wait for and counts as loaded.
bool cQVKivoOutfitData::ResourcesLoaded(uint32_t category, uint32_t part) {
    category = ShownCategory(category, part);
    const tResourceKeyList* list = GetEntryList(uint16_t(part), uint16_t(category));
    if (list == nullptr) {
        return true;
    }
    cIQVPersistSystem* persist = OutfitPersistSystem();
    cIVXPersistResourceManager* manager =
        persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
    if (manager == nullptr) {
        return false;
    }
    // The list is copied: the look-ups below may reach this record again.
    const tResourceKeyList keys = *list;
    for (const cVXPersistResourceKey& key : keys) {
        cKJAutoRefCount<cIQVSkinEntry> entry = LoadSkinEntry(key);
        if (entry == nullptr || !InCategory(*entry, category)) {
            continue;
        }
        // Returning here leaves the later entries unvisited, so their textures are not asked for
        // until a call gets past this one. Such a repeated call goes through the earlier entries
        // again.
        if (!manager->HasRegisteredResource(entry->ResourceKey())) {
            return false;
        }
        cKJAutoRefCount<nVXSceneGraph::cIResourceNode> node;
        if (!persist->GetResource(entry->ResourceKey(), nVXSceneGraph::cIResourceNode::kIID,
                                  node.AsPPVoidParam(), 0, nullptr) ||
            node == nullptr) {
            // A registered resource that does not load as a resource node does not hold up the
            // answer.
            continue;
        }
        tMaterialOverrideList overrides;
        entry->MaterialOverrides(&overrides);
        // With overrides, their materials decide which textures are needed; the shapes' own bound
        // materials are looked at only when there are none.
        if (!overrides.empty()) {
            for (const cIQVSkinMaterialOverride* materialOverride : overrides) {
                if (!manager->HasRegisteredResource(materialOverride->ResourceKey())) {
                    return false;
                }
                cVXPersistResourceKey base;
                if (NakedBaseMaterial(part, materialOverride->Subset(), base)) {
                    PreloadMaterialTextures(base);
                }
                PreloadMaterialTextures(materialOverride->ResourceKey());
            }
            continue;
        }
        tShapeList shapes;
        AppendTreeShapes(node, shapes);
        for (nVXSceneGraph::cIShape* shape : shapes) {
            const nVXSceneGraph::cIGeometryNode* detailed =
                shape != nullptr ? shape->GeometryRepresentationForHighestLOD() : nullptr;
            if (detailed == nullptr) {
                continue;
            }
            for (auto subsets = detailed->SubsetNames(); !subsets.AtEnd(); subsets.Next()) {
                const char* material =
                    subsets.Current() != nullptr ? shape->BoundMaterialName(subsets.Current()) : nullptr;
                if (material == nullptr) {
                    continue;
                }
                cVXPersistResourceKey materialKey;
                // A bound material called "body" is looked up as "body_txmt". Whether its textures
                // could be requested does not affect the result.
                nKJSceneGraph::CreateKeyFromName(&materialKey, (std::string(material) + "_txmt").c_str(), 0,
                                                 nullptr);
                PreloadMaterialTextures(materialKey);
            }
        }
    }
    return true;
}

// Requests the resources of one part directly and reduces every other request to calls for single
// parts. Unlike ResourcesLoaded, it does not load the skin nodes or report anything.
void cQVKivoOutfitData::PreloadShapes(uint32_t category, uint32_t part) {
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    // All bits set stands for the clothing default category, which cannot be resolved without the
    // catalog.
    if (category == 0xFFFFFFFF) {
        if (catalog == nullptr) {
            return;
        }
        category = catalog->GetClothingDefaultCategory();
    }
    if (part == 0 || part == 0xFFFFFFFF) {
        for (uint32_t each : kPartOrder) {
            PreloadShapes(category, each);
        }
        return;
    }
    category = ShownCategory(category, part);
    // Part 24 becomes two calls, for 16 and then 8. A mask with none of the six bits, such as 64,
    // requests nothing.
    if (!IsSinglePart(part)) {
        for (uint32_t each : kPartOrder) {
            if ((part & each) != 0) {
                PreloadShapes(category, each);
            }
        }
        return;
    }
    const tResourceKeyList* list = GetEntryList(uint16_t(part), uint16_t(category));
    if (list == nullptr) {
        return;
    }
    const tResourceKeyList keys = *list;
    for (const cVXPersistResourceKey& key : keys) {
        cKJAutoRefCount<cIQVSkinEntry> entry = LoadSkinEntry(key);
        if (entry == nullptr || !InCategory(*entry, category)) {
            continue;
        }
        RequestPreload(entry->ResourceKey());
        tMaterialOverrideList overrides;
        entry->MaterialOverrides(&overrides);
        for (const cIQVSkinMaterialOverride* materialOverride : overrides) {
            cVXPersistResourceKey base;
            if (NakedBaseMaterial(part, materialOverride->Subset(), base)) {
                // The base material itself is requested here, while ResourcesLoaded loads it to
                // ask for its textures.
                RequestPreload(base);
            }
            PreloadMaterialTextures(materialOverride->ResourceKey());
        }
    }
}

} // namespace nQVMKRCore
