// Dressing a character: the entry keys of each outfit part become skins on a skeleton, with the skins'
// materials set from the entries, skin-coloured ones composited over the character's naked base skin.

#include <strings.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "family/charcore/compositing/QVSkinCompositionSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "system/KJTime.h"
#include "text/KJString.h"

namespace nQVMKRCore {

using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIMaterialDefinition;
using nVXSceneGraph::cISkinExtension;

namespace {

// Order in which a request for several parts is dressed: 4, then 16, then 8, although 8 is the
// smaller number.
constexpr uint32_t kPartOrder[] = {1, 2, 4, 16, 8, 32};
// A category argument with this bit skins entries of any category.
constexpr uint32_t kAnyCategory = 0x400;
constexpr uint32_t kSkinMaskBit = 14;
constexpr const char* kBaseSkinTone = "00000002-0000-0000-0000-000000000000";

// True for exactly one known bit. SetupShapes splits other values: 20 is dressed as 4 and then 16,
// while 64 holds no known bit and so dresses nothing.
bool IsSinglePart(uint32_t part) {
    return part == 1 || part == 2 || part == 4 || part == 8 || part == 16 || part == 32;
}

// The skin types of a part's old skins, parked in this order before new ones go on.
std::vector<uint32_t> ParkedSkinTypes(uint32_t part) {
    switch (part) {
    case 1:
        return {10, 4};
    case 2:
        return {9};
    case 4:
    // Both halves give the same two types, because SetupShapes dresses 4 and 16 together whichever
    // of them is asked for.
    case 16:
        return {7, 8};
    case 8:
        return {3};
    case 32:
        return {5};
    default:
        return {};
    }
}

template <typename Interface>
cKJAutoRefCount<Interface> Load(const cVXPersistResourceKey& key, uint32_t iid) {
    cKJAutoRefCount<Interface> out;
    cIQVPersistSystem* persist = OutfitPersistSystem();
    if (persist == nullptr || !persist->GetResource(key, iid, out.AsPPVoidParam(), 0, nullptr)) {
        // A failed load is reset to null, so callers need a single null test and do not see
        // whatever the call may have written.
        out = nullptr;
    }
    return out;
}

cKJAutoRefCount<cIQVSkinEntry> LoadSkinEntry(const cVXPersistResourceKey& key) {
    return Load<cIQVSkinEntry>(key, cIQVSkinEntry::kIID);
}

cKJAutoRefCount<cIMaterialDefinition> LoadDefinition(const cVXPersistResourceKey& key) {
    return Load<cIMaterialDefinition>(key, cIMaterialDefinition::kIID);
}

bool SameText(const char* a, const char* b) {
    // A null text matches nothing, not even another null, so definitions and subsets without a
    // name fall through every comparison.
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

// The material name of the entry's override for `subset`: its only override, or the first whose subset
// is `subset` (compared without case). Empty when there is none or its definition does not load.
std::string EntryMaterialFor(cIQVSkinEntry& entry, const std::string& subset) {
    tMaterialOverrideList overrides;
    entry.MaterialOverrides(&overrides);
    const cIQVSkinMaterialOverride* chosen = nullptr;
    if (overrides.size() == 1) {
        chosen = overrides.front();
    } else {
        for (const cIQVSkinMaterialOverride* candidate : overrides) {
            if (SameText(candidate->Subset(), subset.c_str())) {
                chosen = candidate;
                break;
            }
        }
    }
    if (chosen == nullptr) {
        return {};
    }
    cKJAutoRefCount<cIMaterialDefinition> definition = LoadDefinition(chosen->ResourceKey());
    const char* name = definition != nullptr ? definition->MaterialName() : nullptr;
    // A std::string must not be built from a null pointer, so a nameless definition counts as
    // having no material.
    return name != nullptr ? name : "";
}

// Registers a copy of the definition under its own material name and key with another definition name.
void RegisterRenamedClone(cIMaterialDefinition& definition, const char* definitionName) {
    // The clone takes the new definition name, so the loaded definition, which the caller still
    // holds and compares, keeps its own. Without a manager or a clone nothing is registered.
    nVXSceneGraph::cIMaterialManager* manager = nKJSceneGraph::MaterialManager();
    cKJAutoRefCount<cIMaterialDefinition> clone;
    if (manager == nullptr || !definition.Clone(clone.AsPPTypeParam()) || clone == nullptr) {
        return;
    }
    clone->SetDefinition(definitionName);
    if (nVXSceneGraph::cISGResource* source = definition.AsISGResource()) {
        if (nVXSceneGraph::cISGResource* copy = clone->AsISGResource()) {
            copy->AsIVXPersistResource()->SetKey(source->AsIVXPersistResource()->GetKey());
        }
    }
    manager->RegisterMaterialDefinition(clone, 2);
}

// Sets the material on the subset of the skin's shapes, and on "bottom" as well for "top".
void SetSubsetMaterial(cISkinExtension* skin, const char* material, const std::string& subset) {
    nKJSceneGraph::OverrideSkinMaterial(skin, material, subset.c_str());
    // SkinEntryList files overrides for "bottom" under "top", so the material of that group has to
    // be spread to both subsets here.
    if (subset == "top") {
        nKJSceneGraph::OverrideSkinMaterial(skin, material, "bottom");
    }
}

using tMaterialPair = std::pair<cKJAutoRefCount<cISkinExtension>, cKJAutoRefCount<cIMaterialDefinition>>;

} // namespace

// Settles the category, then calls itself until a single part is left. For that part it parks the
// old skins, gathers the entry keys and hands them to SkinEntryList, with one more try from the
// default keys when none of the gathered ones could be worn.
void cQVKivoOutfitData::SetupShapes(cICompositionTreeNode* skeleton, uint32_t category, uint32_t part,
                                    bool parkOldSkins, bool refresh) {
    if (skeleton == nullptr) {
        return;
    }
    // One reading of the cache clock serves the whole dressing.
    struct cDressing {
        explicit cDressing(cQVKivoOutfitData& outfit) : mOutfit(outfit) {
            // Only the outermost call reads the clock. For all parts the outer call raises the
            // depth from 0 to 1, and the nested calls find it above 0 and keep the same time. The
            // destructor lowers the depth on every return path, so the next dressing reads the
            // clock afresh.
            if (mOutfit.mDressingDepth++ == 0) {
                mOutfit.mDressingClock = cKJTime::GetMillisecondSystemTime();
            }
        }
        ~cDressing() { --mOutfit.mDressingDepth; }
        cQVKivoOutfitData& mOutfit;
    } dressing(*this);
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    // All bits set asks for the catalog's default clothing category, which cannot be settled
    // without a catalog.
    if (category == 0xFFFFFFFF) {
        if (catalog == nullptr) {
            return;
        }
        category = catalog->GetClothingDefaultCategory();
    }
    // Zero must be caught here as meaning all parts: in the bit test further down it would match
    // no part and dress nothing.
    if (part == 0 || part == 0xFFFFFFFF) {
        for (uint32_t each : kPartOrder) {
            SetupShapes(skeleton, category, each, parkOldSkins, refresh);
        }
        return;
    }
    // For a mask of parts this runs with the whole mask and again in each nested call with the
    // single part, so the function must cope with being given its own result.
    category = ShownCategory(category, part);
    if (!IsSinglePart(part)) {
        for (uint32_t each : kPartOrder) {
            if ((part & each) != 0) {
                SetupShapes(skeleton, category, each, parkOldSkins, refresh);
            }
        }
        return;
    }
    // Parking comes before the override and key checks, so the old skins are parked even when this
    // call then returns without putting on new ones.
    if (parkOldSkins) {
        for (uint32_t type : ParkedSkinTypes(part)) {
            CacheSkinByType(skeleton, type);
        }
    }
    const uint16_t c = uint16_t(category);
    // Under overrides, part 8 and the halves 4 and 16 displace one another: a list for 8 leaves
    // the halves undressed, and a list for either half leaves 8 undressed. The list's existence
    // decides, not its length.
    if (UseSkinOverrides()) {
        if ((part == 4 || part == 16) && ListAt(OverrideEntryKey(8, c)) != nullptr) {
            return;
        }
        if (part == 8 && (ListAt(OverrideEntryKey(4, c)) != nullptr || ListAt(OverrideEntryKey(16, c)) != nullptr)) {
            return;
        }
    }
    const bool halves = part == 4 || part == 16;
    bool usedDefault = false;
    tResourceKeyList keys;
    // Returns whether the lookup found a list. A list that is found but not valid is swapped for
    // the default keys and still reported as found, so the result can be true with an empty list.
    const auto gather = [&](uint32_t which, tResourceKeyList& list) {
        const bool found = GetOutfitKeysByCategory(category, which, list, true, usedDefault);
        if (found && !IsOutfitKeyListValid(list)) {
            list.clear();
            GetDefaultOutfitKeysByCategory(category, which, list);
        }
        return found;
    };
    if (halves) {
        tResourceKeyList bottom;
        const bool foundTop = gather(4, keys);
        const bool foundBottom = gather(16, bottom);
        // One half is enough to go on; the missing one adds whatever its lookup left in the list,
        // and the keys of 4 stand before those of 16.
        if (!foundTop && !foundBottom) {
            return;
        }
        keys.insert(keys.end(), bottom.begin(), bottom.end());
    } else if (!gather(part, keys)) {
        return;
    }
    // When the lookup falls back on defaults, the naked category's bits join the mask, or the
    // category filter in SkinEntryList could turn naked entries away. With category 1 and naked
    // category 2 the filter works with 3.
    const uint32_t naked = usedDefault && catalog != nullptr ? catalog->GetNakedCategory() : 0;
    // An empty key list means there is nothing to wear and ends here. Only a list with keys of
    // which none could be worn goes on to the defaults.
    if (SkinEntryList(keys, skeleton, category | naked, part, refresh) != 0 || keys.empty()) {
        return;
    }
    keys.clear();
    if (halves) {
        tResourceKeyList bottom;
        GetDefaultOutfitKeysByCategory(category, 4, keys);
        GetDefaultOutfitKeysByCategory(category, 16, bottom);
        keys.insert(keys.end(), bottom.begin(), bottom.end());
    } else {
        GetDefaultOutfitKeysByCategory(category, part, keys);
    }
    // This second try uses the plain category without the naked bits, and its count is not looked
    // at, so there is no third.
    if (!keys.empty()) {
        SkinEntryList(keys, skeleton, category, part, refresh);
    }
}

cKJAutoRefCount<cIQVSkinEntry> cQVKivoOutfitData::NakedBaseEntry(uint32_t part) {
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    if (catalog == nullptr) {
        return {};
    }
    const uint16_t naked = uint16_t(catalog->GetNakedCategory());
    const tResourceKeyList* list = GetEntryList(uint16_t(part), naked);
    // Parts 4, 8 and 16 may stand in for each other, searched in the order 4, 16, 8. This happens
    // only when the part has no list at all; a list that exists but is empty ends in null.
    if (list == nullptr && (part == 4 || part == 8 || part == 16)) {
        for (uint16_t other : {4, 16, 8}) {
            if ((list = GetEntryList(other, naked)) != nullptr) {
                break;
            }
        }
    }
    if (list == nullptr || list->empty()) {
        return {};
    }
    return LoadSkinEntry(list->front());
}

// Looks for the bottom layer in two places: the character's own naked entries, set up on demand,
// and then the catalog's naked skins in the base tone. An empty result means there is no base, and
// the caller composites without one.
std::string cQVKivoOutfitData::BaseSkinMaterial(uint32_t part, const std::string& subset) {
    cKJAutoRefCount<cIQVSkinEntry> entry = NakedBaseEntry(part);
    if (entry == nullptr) {
        SetupNakedEntries();
        entry = NakedBaseEntry(part);
    }
    std::string base = entry != nullptr ? EntryMaterialFor(*entry, subset) : std::string();
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    if (!base.empty() || catalog == nullptr) {
        return base;
    }
    cQVLID tone;
    tone.FromString(kBaseSkinTone);
    const uint16_t naked = uint16_t(catalog->GetNakedCategory());
    ivector<const cIQVSkinEntry*> skins;
    // A body part tries 8, 16 and 4 until one yields skins. Other parts, 2 and 32 included, look
    // at part 1 alone.
    const std::vector<uint8_t> parts =
        part == 4 || part == 8 || part == 16 ? std::vector<uint8_t>{8, 16, 4} : std::vector<uint8_t>{1};
    for (uint8_t each : parts) {
        catalog->QuerySkins(&skins, Age(), Gender(), &tone, nullptr, 0, each, naked, nullptr);
        if (!skins.empty()) {
            break;
        }
    }
    if (skins.empty()) {
        return base;
    }
    // The catalog's match only supplies the key; the entry that is read comes from the persist
    // system.
    entry = LoadSkinEntry(const_cast<cIQVSkinEntry*>(skins.front())->AsIQVSkinEntryBase()->GetKey());
    return entry != nullptr ? EntryMaterialFor(*entry, subset) : std::string();
}

// Returns how many entries were put on, cached ones included; SetupShapes takes 0 as the sign to
// try the defaults. The first loop attaches skins and collects their materials by subset, and the
// second sets them, so layers from several entries can share one composited material.
int cQVKivoOutfitData::SkinEntryList(const tResourceKeyList& keys, cICompositionTreeNode* skeleton,
                                     uint32_t category, uint32_t part, bool refresh) {
    int count = 0;
    if (skeleton == nullptr) {
        return count;
    }
    // The keys are copied: loading an entry may reach this record again.
    const tResourceKeyList entries = keys;
    std::map<std::string, std::vector<tMaterialPair>> materials;
    for (const cVXPersistResourceKey& key : entries) {
        // A cached skin is reused only if it was made for the current cache skeleton. It skips the
        // material pass below, so a refresh is needed to build its materials again.
        if (mCacheSkeleton != nullptr && !refresh) {
            auto cached = mSkinCache.find(key);
            if (cached != mSkinCache.end() && cached->second.skeleton == mCacheSkeleton.operator->()) {
                SkinCachedEntry(skeleton, cached->second);
                ++count;
                continue;
            }
        }
        cKJAutoRefCount<cIQVSkinEntry> entry = LoadSkinEntry(key);
        if (entry == nullptr) {
            continue;
        }
        // An entry passes if the request takes any category, if it has no category itself, or if
        // the two share a bit. For a request of 1, an entry with 3 passes and one with 6 is
        // skipped.
        if ((category & kAnyCategory) == 0 && entry->Category() != 0 && (entry->Category() & category) == 0) {
            continue;
        }
        cVXPersistResourceKey resourceKey = entry->ResourceKey();
        cKJAutoRefCount<nVXSceneGraph::cIResourceNode> node =
            Load<nVXSceneGraph::cIResourceNode>(resourceKey, nVXSceneGraph::cIResourceNode::kIID);
        if (node == nullptr) {
            // The second look-up takes the record's own namespace as the group; only the local
            // copy of the key is changed.
            resourceKey.group = mSourceNamespace;
            node = Load<nVXSceneGraph::cIResourceNode>(resourceKey, nVXSceneGraph::cIResourceNode::kIID);
        }
        if (node == nullptr) {
            continue;
        }
        char name[16];
        // The skin is named after the entry's own key, so each entry wears its own skin.
        std::snprintf(name, sizeof(name), "%d", int32_t(key.instance));
        cISkinExtension* skin = nKJSceneGraph::NextSkin(skeleton, name, nullptr);
        if (skin == nullptr) {
            skin = nKJSceneGraph::AddSkin(skeleton, name, node, node->SkinType(), kSkinMaskBit);
        }
        if (skin == nullptr) {
            continue;
        }
        CacheSkin(key, skin);
        ++count;

        tMaterialOverrideList overrides;
        entry->MaterialOverrides(&overrides);
        for (const cIQVSkinMaterialOverride* materialOverride : overrides) {
            cKJAutoRefCount<cIMaterialDefinition> definition = LoadDefinition(materialOverride->ResourceKey());
            if (definition == nullptr) {
                continue;
            }
            std::string subset = materialOverride->Subset() != nullptr ? materialOverride->Subset() : "";
            // Both halves go into one group and so get one composited material. The comparison
            // respects case, so "Bottom" would stay a group of its own.
            if (subset == "bottom") {
                subset = "top";
            }
            materials[subset].emplace_back(skin, definition);
        }
        // Materials of an entry with overrides are set in the second loop. An entry without any
        // keeps the materials its shapes are bound to, and these are validated here for the
        // default skin tone.
        if (!overrides.empty()) {
            continue;
        }
        for (uint32_t i = 0; i < skin->NumBindings(); ++i) {
            nVXSceneGraph::cIShape* shape = skin->ShapeBinding(i);
            const nVXSceneGraph::cIGeometryNode* detailed =
                shape != nullptr ? shape->GeometryRepresentationForHighestLOD() : nullptr;
            if (detailed == nullptr) {
                continue;
            }
            for (auto subsets = detailed->SubsetNames(); !subsets.AtEnd(); subsets.Next()) {
                const char* subset = subsets.Current();
                if (subset != nullptr) {
                    nQVSkinCompositionSupport::ValidateCompositedMaterial(shape->BoundMaterialName(subset),
                                                                          GetDefaultSkinTone());
                }
            }
        }
    }

    for (const auto& [subset, pairs] : materials) {
        std::vector<cKJAutoRefCount<cIVXString>> layers;
        for (const auto& [skin, definition] : pairs) {
            if (!SameText(definition->Definition(), "KivoSkin")) {
                // At most one renaming applies. For age 0x20 and part 1, a "StandardMaterial"
                // becomes "KivoStandardMaterial" and does not go on to "KivoHair". The clone keeps
                // the material name, so it has to be registered before that name is set on the
                // skin below.
                if (Age() == 0x20 && (part == 1 || part == 2) &&
                    SameText(definition->Definition(), "StandardMaterial")) {
                    RegisterRenamedClone(*definition, "KivoStandardMaterial");
                } else if (part == 1 && SameText(definition->Definition(), "KivoStandardMaterial")) {
                    RegisterRenamedClone(*definition, "KivoHair");
                }
                SetSubsetMaterial(skin, definition->MaterialName(), subset);
                continue;
            }
            // The base goes in first so that the skin-coloured layers lie over it in entry order.
            // It is looked up once per subset, since after this pass the list holds at least the
            // definition's own layer.
            if (layers.empty()) {
                const std::string base = BaseSkinMaterial(part, subset);
                if (!base.empty()) {
                    layers.emplace_back(new cKJString(base.c_str()));
                }
            }
            const char* own = definition->MaterialName();
            layers.emplace_back(new cKJString(own != nullptr ? own : ""));
        }
        // No layers means the group held no skin-coloured material, and its materials were already
        // set above.
        if (layers.empty()) {
            continue;
        }
        cKJString composited;
        const uint32_t handle = nQVSkinCompositionSupport::CreateCompositedMaterial(layers, composited, refresh);
        if (composited.empty()) {
            continue;
        }
        // For part 1 the composited material is registered again as "KivoHair", before its name is
        // set on the skins.
        if (part == 1) {
            nVXSceneGraph::cIMaterialManager* manager = nKJSceneGraph::MaterialManager();
            cIMaterialDefinition* definition =
                manager != nullptr ? manager->MaterialInfoFromHandle(handle).definition : nullptr;
            if (definition != nullptr && !SameText(definition->Definition(), "KivoHair")) {
                RegisterRenamedClone(*definition, "KivoHair");
            }
        }
        for (const auto& pair : pairs) {
            SetSubsetMaterial(pair.first, composited.c_str(), subset);
        }
    }
    return count;
}

} // namespace nQVMKRCore
