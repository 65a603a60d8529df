/*
 * Edits the entries and colours of an outfit against the skin catalog, and works out which
 * database segments and fragment resources an outfit depends on. The apply functions change the
 * outfit in place and then have the face material rebuilt; changing a hair style goes on into the
 * hair colour step, which picks a fitting style per category. The collecting functions walk the
 * outfit's entry lists, load what the keys name through the persist system and gather segments or
 * fragment keys in the caller's vector. Services are fetched per call, and a missing one skips its
 * step or ends the function early.
 */
#include "app/projects/support/JQOutfitHelpers.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVPersistSystem.h"
#include "resdb/VXPersistResourceManager.h"
#include "framework/KJSysServPtr.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphSkins.h"

namespace nPendra {

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

using tCatalog = cKJSysServPtr<cIQVSkinCatalog, cIQVSkinCatalog::kIID, cQVSkinCatalog::kServiceID>;
using tFaceSystem = cKJSysServPtr<cIQVMKRFaceSystem, cIQVMKRFaceSystem::kIID, cQVMKRFaceSystem::kServiceID>;
using tContentRegistry =
    cKJSysServPtr<cIQVContentRegistry, cIQVContentRegistry::kIID, cIQVContentRegistry::kServiceID>;

// Part values are single bits, used both as the outfit's entry-list index and as the part filter
// of catalog queries.
constexpr uint16_t kHairPart = 0x01;
constexpr uint16_t kTopPart = 0x04;
constexpr uint16_t kOnePiecePart = 0x08;
constexpr uint16_t kBottomPart = 0x10;
// The resource type CollectFragments looks for when it walks a segment's key list.
constexpr uint32_t kFragmentType = 0x0C560F39;
// The wildcards have all bits set, so as masks they overlap with whatever bits an entry carries.
constexpr uint8_t kAnySpecies = 255;
constexpr uint8_t kAnyAge = 255;
constexpr uint8_t kAnyGender = 255;
constexpr uint32_t kAnyFlags = 0xFFFFFFFF;

// Index i holds the bit 1 << i: face age 3 is 0x08. FACEAGE searches this table and AgeMask
// indexes it, so the order ties the two directions together.
const uint16_t kAgeFlags[6] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20};

// Passes null through instead of calling on it. The const_cast is there because catalog queries
// hand out const entries while the base interface is used as non-const.
template <typename Kind> cIQVSkinEntryBase* Base(const Kind* entry) {
    return entry != nullptr ? const_cast<Kind*>(entry)->AsIQVSkinEntryBase() : nullptr;
}

// Tests bit 0 of the flags and ignores the others, so flags of 2 still pass. The entry must not be
// null, because the result of Base is dereferenced at once.
bool Unflagged(const cIQVSkinEntry* entry) {
    return (Base(entry)->Flags() & 1) == 0;
}

// Returns a counted reference, or null when there is no persist system, the key cannot be loaded
// or the resource does not answer the interface. Callers therefore test the result instead of an
// error code, and can try one interface after another on the same key.
template <typename Interface> cKJAutoRefCount<Interface> Load(const Key& key) {
    cKJAutoRefCount<Interface> loaded;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr ||
        !persist->GetResource(key, Interface::kIID, loaded.AsPPVoidParam(), 0, nullptr)) {
        // Hands back a fresh empty pointer, so a failed load cannot leak out whatever the call may
        // have left in `loaded`.
        return cKJAutoRefCount<Interface>();
    }
    return loaded;
}

// Leaves exactly one entry for this part and category. The key comes in by reference and is read
// after the clear, so it must not refer into the list being cleared.
void Replace(cIQVKivoOutfitData* outfit, uint16_t part, uint16_t category, const Key& key) {
    outfit->ClearEntries(part, category);
    outfit->AddEntry(part, category, key);
}

} // namespace

// Needs an exact match with a single flag. A combination such as 0x18, or 0, matches no table
// entry and falls back to index 3, the same answer as for 0x08.
uint32_t FACEAGE(uint16_t ageFlags) {
    for (uint32_t index = 0; index < 6; ++index) {
        if (ageFlags == kAgeFlags[index]) {
            return index;
        }
    }
    return 3;
}

// Only the exact value 0x01 gives 1; 0x02, 0 and the combination 0x03 give 0.
uint32_t FACEGENDER(uint16_t genderFlags) {
    return genderFlags == 0x01 ? 1 : 0;
}

// The inverse of FACEAGE for 0 to 5. Other values give the empty mask 0, including a uint32_t of
// 0xFFFFFFFF, which callers cast to -1.
uint16_t AgeMask(int32_t faceAge) {
    return faceAge >= 0 && faceAge < 6 ? kAgeFlags[faceAge] : 0;
}

// Maps 1 to 0x01 and 0 to 0x02, so the numbering is not a shift of the index. Anything else gives
// the empty mask 0.
uint16_t GenderMask(int32_t faceGender) {
    return faceGender == 1 ? 0x01 : faceGender == 0 ? 0x02 : 0;
}

// Queries the catalog into a local list and copies over the entries whose flag bit 0 is clear. The
// result is true only if something survived that filter, so a query with nothing but flagged
// entries counts as a failure. Except for a null `out`, the caller's vector is emptied first and
// holds no stale entries after a failure.
bool QuerySkins(ivector<const cIQVSkinEntry*>* out, uint32_t faceAge, uint32_t faceGender,
                const cQVLID* skinTone, const cQVLID* hairTone, uint8_t species, uint8_t outfit,
                uint16_t category, const cQVLID* creator) {
    if (out == nullptr) {
        return false;
    }
    out->clear();
    tCatalog catalog;
    if (catalog == nullptr) {
        return false;
    }
    ivector<const cIQVSkinEntry*> found;
    // The casts to 8 bits lose nothing: the largest age mask is 0x20 and the largest gender mask
    // 0x02.
    catalog->QuerySkins(&found, uint8_t(AgeMask(int32_t(faceAge))), uint8_t(GenderMask(int32_t(faceGender))),
                        skinTone, hairTone, species, outfit, category, creator);
    for (const cIQVSkinEntry* entry : found) {
        if (Unflagged(entry)) {
            out->push_back(entry);
        }
    }
    return !out->empty();
}

void ApplySkinTone(cIQVKivoOutfitData* outfit, uint32_t faceAge, uint32_t faceGender,
                   const cQVLID& skinTone) {
    if (outfit == nullptr) {
        return;
    }
    // The colour is stored before the naked entries are set up, so that SetupNakedEntries works on
    // an outfit that already has the new tone.
    outfit->SetSkinColor(skinTone);
    outfit->SetupNakedEntries();
    tFaceSystem face;
    // The face is optional: without the service the outfit still changes. UpdateMaterial comes
    // after SetSkinTone so that the rebuild starts from the new tone.
    if (face != nullptr) {
        face->SetSkinTone(skinTone);
        face->UpdateMaterial(faceAge, faceGender, false);
    }
}

void ApplyEyeColor(cIQVKivoOutfitData* outfit, uint32_t faceAge, uint32_t faceGender,
                   const cQVLID& eyeColor) {
    if (outfit == nullptr) {
        return;
    }
    // A copy of the previous colour, taken while the outfit still has it; SetEyeColor overwrites
    // it at the end.
    const cQVLID old = outfit->EyeColor();
    tFaceSystem face;
    if (face != nullptr) {
        // The old colour's operation is queued before the new one's, and a single UpdateMaterial
        // follows both, so the face is rebuilt once for the pair.
        face->PushOverlayOperation(old.ToString().c_str(), false);
        face->PushOverlayOperation(eyeColor.ToString().c_str(), true);
        face->UpdateMaterial(faceAge, faceGender, false);
    }
    outfit->SetEyeColor(eyeColor);
}

// Stores the colour, then swaps the hair entries in each catalog category for the style
// GetBestMatchingHairStyle finds in that colour. The face's skin tone takes part in the match;
// without a face system a default-constructed id is used. The material update at the end runs even
// when there is no catalog.
void ApplyHairColor(cIQVKivoOutfitData* outfit, uint32_t faceAge, uint32_t faceGender,
                    const cQVLID& hairColor) {
    if (outfit == nullptr) {
        return;
    }
    outfit->SetHairColor(hairColor);
    tCatalog catalog;
    if (catalog != nullptr) {
        cQVLID skinTone;
        {
            tFaceSystem face;
            if (face != nullptr) {
                skinTone = face->GetSkinTone();
            }
        }
        const std::vector<uint32_t> categories = catalog->GetCategoryValues();
        for (uint32_t value : categories) {
            const uint16_t category = uint16_t(value);
            const tResourceKeyList* list = outfit->GetEntryList(kHairPart, category);
            if (list == nullptr || list->empty()) {
                continue;
            }
            // The replacements are gathered completely before ClearEntries, because `list` points
            // at the outfit's own entries and must not be read once they are cleared. Order and
            // number of entries stay the same.
            tResourceKeyList matched;
            for (const Key& key : *list) {
                matched.push_back(GetBestMatchingHairStyle(category, key, outfit->Age(), outfit->Gender(),
                                                           skinTone, hairColor));
            }
            outfit->ClearEntries(kHairPart, category);
            for (const Key& key : matched) {
                outfit->AddEntry(kHairPart, category, key);
            }
        }
    }
    UpdateMaterial(faceAge, faceGender, false);
}

// Puts an entry on the outfit and keeps the parts consistent: hair goes to all catalog categories,
// a one-piece displaces top and bottom, and a top or bottom displaces the one-piece and makes sure
// the other half is there.
void ApplyHairClothing(cIQVKivoOutfitData* outfit, const cIQVSkinEntry* entry, uint32_t faceAge,
                       uint32_t faceGender, uint8_t part, uint16_t category) {
    if (outfit == nullptr || entry == nullptr) {
        return;
    }
    const Key key = Base(entry)->GetKey();
    if (part == kHairPart) {
        tCatalog catalog;
        if (catalog != nullptr) {
            const std::vector<uint32_t> categories = catalog->GetCategoryValues();
            for (uint32_t value : categories) {
                Replace(outfit, kHairPart, uint16_t(value), key);
            }
        }
        // The same key now sits in every category, though it may not suit the hair colour.
        // Applying the outfit's current colour again exchanges it per category for the best match
        // and updates the material.
        ApplyHairColor(outfit, faceAge, faceGender, outfit->HairColor());
        return;
    }
    if (part == kOnePiecePart) {
        outfit->ClearEntries(kTopPart, category);
        outfit->ClearEntries(kBottomPart, category);
    } else {
        outfit->ClearEntries(kOnePiecePart, category);
        // Putting on a top (0x04) after a one-piece clears 0x08 and looks at 0x10. If no bottom is
        // present, the first unflagged bottom the query finds is added; an existing bottom stays
        // untouched.
        const uint16_t other = part == kTopPart ? kBottomPart : kTopPart;
        const tResourceKeyList* present = outfit->GetEntryList(other, category);
        if (present == nullptr || present->empty()) {
            ivector<const cIQVSkinEntry*> found;
            const cQVLID skinColor = outfit->SkinColor();
            const cQVLID hairColor = outfit->HairColor();
            if (QuerySkins(&found, faceAge, faceGender, &skinColor, &hairColor, 1, uint8_t(other), category,
                           nullptr)) {
                for (const cIQVSkinEntry* half : found) {
                    if (Unflagged(half)) {
                        Replace(outfit, other, category, Base(half)->GetKey());
                        break;
                    }
                }
            }
        }
    }
    Replace(outfit, part, category, key);
}

// Tries ever looser matches for the current style: the same key among the candidates, then another
// of its family, then the first unflagged candidate, then the candidates of other hair tones. The
// result is a default-constructed key if the style cannot be loaded, the catalog is missing or no
// step finds anything.
cVXPersistResourceKey GetBestMatchingHairStyle(uint16_t category, const cVXPersistResourceKey& current,
                                               uint8_t ageFlags, uint8_t genderFlags, const cQVLID& skinTone,
                                               const cQVLID& hairTone) {
    cKJAutoRefCount<cIQVSkinEntry> style = Load<cIQVSkinEntry>(current);
    tCatalog catalog;
    if (style == nullptr || catalog == nullptr) {
        return Key();
    }
    const cQVLID family = style->FamilyId();
    // The candidates' vector keeps its room from call to call (main thread only, never re-entered), so
    // that a query over a large catalog does not grow a fresh vector each time.
    static ivector<const cIQVSkinEntry*> sCandidates;
    ivector<const cIQVSkinEntry*>& candidates = sCandidates;
    catalog->QuerySkins(&candidates, ageFlags, genderFlags, &skinTone, &hairTone, kAnySpecies, kHairPart,
                        category, nullptr);
    const cIQVSkinEntry* sameFamily = nullptr;
    for (const cIQVSkinEntry* candidate : candidates) {
        if (candidate->FamilyId() == family) {
            // Does not stop here, since the exact key may come later in the list. Without an exact
            // hit the last candidate of the family is the one used.
            sameFamily = candidate;
            if (Base(candidate)->GetKey() == current) {
                return current;
            }
        }
    }
    if (sameFamily != nullptr) {
        return Base(sameFamily)->GetKey();
    }
    for (const cIQVSkinEntry* candidate : candidates) {
        if (Unflagged(candidate)) {
            return Base(candidate)->GetKey();
        }
    }
    // Reached when the wanted tone offers neither the family nor an unflagged style, so the family
    // is now looked for in the tones valid for this age and gender.
    ivector<const cIQVHairToneEntry*> tones;
    catalog->QueryHairTones(&tones, ageFlags, genderFlags, kAnySpecies, kAnyFlags, nullptr);
    Key fallback;
    for (const cIQVHairToneEntry* tone : tones) {
        const cQVLID toneId = tone->FamilyId();
        // Refills the shared vector; the first query's candidates are no longer needed at this
        // point.
        catalog->QuerySkins(&candidates, ageFlags, genderFlags, &skinTone, &toneId, kAnySpecies, kHairPart,
                            category, nullptr);
        for (const cIQVSkinEntry* candidate : candidates) {
            if (candidate->FamilyId() == family) {
                return Base(candidate)->GetKey();
            }
            if (Unflagged(candidate)) {
                // Keeps being overwritten while the search for the family goes on, so the last
                // unflagged candidate over the tones walked is returned if the family never turns
                // up.
                fallback = Base(candidate)->GetKey();
            }
        }
    }
    return fallback;
}

// Returns the wanted colour if it is among the tones for this age and gender with flags of exactly
// 0. Otherwise the last tone listed is the result, and the input comes back unchanged when the
// list is empty or there is no catalog.
cQVLID GetValidHairColorForAgeGender(uint8_t ageFlags, uint8_t genderFlags, const cQVLID& hairColor) {
    cQVLID result = hairColor;
    tCatalog catalog;
    if (catalog == nullptr) {
        return result;
    }
    ivector<const cIQVHairToneEntry*> tones;
    catalog->QueryHairTones(&tones, ageFlags, genderFlags, kAnySpecies, kAnyFlags, nullptr);
    for (const cIQVHairToneEntry* tone : tones) {
        result = tone->FamilyId();
        // Stricter than Unflagged: any flag bit rules the tone out, not just bit 0.
        if (Base(tone)->Flags() == 0 && tone->FamilyId() == hairColor) {
            break;
        }
    }
    return result;
}

// The registry's answer is final when it knows the key: product 0 counts as user content. For keys
// it does not know, the resource is loaded as a skin entry and then as an outfit, and a creator id
// other than the empty one decides. A key that loads as neither gives false.
bool IsKeyUserContent(const cVXPersistResourceKey& key) {
    {
        tContentRegistry registry;
        uint16_t product = 0;
        if (registry != nullptr && registry->GetProductToWhichResourceKeyBelongs(key, product)) {
            return product == 0;
        }
    }
    if (cKJAutoRefCount<cIQVSkinEntryBase> entry = Load<cIQVSkinEntryBase>(key)) {
        return entry->CreatorId() != cQVLID::EmptyId;
    }
    if (cKJAutoRefCount<cIQVKivoOutfitData> outfit = Load<cIQVKivoOutfitData>(key)) {
        return outfit->CreatorId() != cQVLID::EmptyId;
    }
    return false;
}

namespace {

// Adds the segment holding the key unless the vector has that very segment already.
void AddSegmentOf(cIVXPersistResourceManager* manager, const Key& key,
                  std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>& segments) {
    // A counted reference, so a segment pushed into the vector stays alive for the caller.
    // Sameness is decided by comparing pointers.
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!manager->FindDBSegment(key, segment.AsPPTypeParam()) || segment == nullptr) {
        return;
    }
    for (const auto& present : segments) {
        if (present == segment) {
            return;
        }
    }
    segments.push_back(segment);
}

// The segments of the material definitions bound to the subsets of the scene's first shapes.
void AddSceneMaterialSegments(cIVXPersistResourceManager* manager, const Key& scene,
                              std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>& segments) {
    // Held to the end of the function, because `shapes` is a raw pointer obtained from this tree.
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> tree =
        Load<nVXSceneGraph::cICompositionTreeNode>(scene);
    nVXSceneGraph::cIShapeRefNode* shapes =
        tree != nullptr ? nKJSceneGraph::FindFirstShapeRef(tree) : nullptr;
    nVXSceneGraph::cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    if (shapes == nullptr) {
        return;
    }
    for (nVXSceneGraph::cIShapeRefNode::tShapeSequence each = shapes->Shapes(); !each.AtEnd(); each.Next()) {
        nVXSceneGraph::cIShape* listed = each.Current();
        nVXSceneGraph::cISGResource* named = listed != nullptr ? listed->AsISGResource() : nullptr;
        // The shape is loaded by its resource key rather than used straight from the sequence; a
        // listed shape without a resource gives null and is passed over below.
        cKJAutoRefCount<nVXSceneGraph::cIShape> shape =
            named != nullptr ? Load<nVXSceneGraph::cIShape>(named->ResourceKey()) : nullptr;
        nVXSceneGraph::cIGeometryNode* detailed =
            shape != nullptr ? shape->GeometryRepresentationForHighestLOD() : nullptr;
        if (detailed == nullptr) {
            continue;
        }
        for (nVXSceneGraph::cIGeometryNode::tSubsetNameSequence subsets =
                 static_cast<const nVXSceneGraph::cIGeometryNode*>(detailed)->SubsetNames();
             !subsets.AtEnd(); subsets.Next()) {
            const char* material = shape->BoundMaterialName(subsets.Current());
            if (material == nullptr || materials == nullptr) {
                continue;
            }
            const auto info = materials->MaterialInfoFromHandle(materials->HandleForMaterial(material));
            if (info.definition != nullptr && info.definition->AsISGResource() != nullptr) {
                AddSegmentOf(manager, info.definition->AsISGResource()->ResourceKey(), segments);
            }
        }
    }
}

} // namespace

// Refills the vector with the distinct segments behind the outfit's entries, their shapes, scenes,
// bound materials and material overrides. The order is that of first discovery. The vector is
// emptied even when a missing service or a null outfit ends the call early.
void GetSegmentsUsed(cIQVKivoOutfitData* outfit,
                     std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>& segments) {
    segments.clear();
    cIQVPersistSystem* persist = QV::PersistSystem();
    cIVXPersistResourceManager* manager =
        persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
    tCatalog catalog;
    if (outfit == nullptr || manager == nullptr || catalog == nullptr) {
        return;
    }
    // The two categories may be the same; the lists are then walked twice, but AddSegmentOf drops
    // the repeats.
    const uint16_t categories[2] = {uint16_t(catalog->GetNakedCategory()), outfit->ActiveCategory()};
    const uint16_t parts[6] = {0x08, 0x04, 0x10, 0x02, 0x01, 0x20};
    tMaterialOverrideList overrides;
    for (uint16_t category : categories) {
        for (uint16_t part : parts) {
            const tResourceKeyList* list = outfit->GetEntryList(part, category);
            if (list == nullptr) {
                continue;
            }
            // Loading entries leaves the outfit's lists alone, so the list is walked in place.
            for (const Key& key : *list) {
                // Done before the load, so the segment is recorded even if the key does not load
                // as a skin entry.
                AddSegmentOf(manager, key, segments);
                cKJAutoRefCount<cIQVSkinEntry> entry = Load<cIQVSkinEntry>(key);
                if (entry == nullptr) {
                    continue;
                }
                // An instance of 0 is taken as no resource, which saves a pointless segment
                // search.
                if (entry->ShapeResourceKey().instance != 0) {
                    AddSegmentOf(manager, entry->ShapeResourceKey(), segments);
                }
                if (entry->ResourceKey().instance != 0) {
                    AddSegmentOf(manager, entry->ResourceKey(), segments);
                    AddSceneMaterialSegments(manager, entry->ResourceKey(), segments);
                }
                // The list is shared by all entries of the walk, so it is emptied before the next
                // entry fills it.
                overrides.clear();
                entry->MaterialOverrides(&overrides);
                for (const cIQVSkinMaterialOverride* override : overrides) {
                    AddSegmentOf(manager, override->ResourceKey(), segments);
                }
            }
        }
    }
}

namespace {

// Appends the fragments (in their segment's order) whose object is the item.
void CollectFragments(const Key& item, std::vector<Key>& keys) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<cIQVPersistDBSegment> segment;
    // The preferred segment must exist and also offer the general segment interface, since the key
    // list is read through that one.
    if (persist == nullptr ||
        !persist->FindPreferredGameSegment(item, cIQVPersistDBSegment::kIID, segment.AsPPVoidParam()) ||
        segment == nullptr || segment->AsIVXPersistDBSegment() == nullptr) {
        return;
    }
    cVXPersistResourceKeyList listed;
    segment->AsIVXPersistDBSegment()->GetResourceKeyList(&listed, nullptr);
    for (const Key& key : listed) {
        // The type is compared before loading, so a segment with thousands of other resources
        // costs only key comparisons for them.
        if (key.type != kFragmentType) {
            continue;
        }
        cKJAutoRefCount<cIQVKivoFragment> fragment = Load<cIQVKivoFragment>(key);
        if (fragment != nullptr && fragment->ObjectKey() == item) {
            keys.push_back(key);
        }
    }
}

// The first tone of the family settles it: its fragments are added if it is user content, and the
// search ends either way. Works for skin and hair tones alike, as both offer FamilyId and the base
// entry.
template <typename Tone>
void CollectToneFragments(const ivector<const Tone*>& tones, const cQVLID& id, std::vector<Key>& keys) {
    for (const Tone* tone : tones) {
        if (tone->FamilyId() == id) {
            const Key key = Base(tone)->GetKey();
            if (IsKeyUserContent(key)) {
                CollectFragments(key, keys);
            }
            return;
        }
    }
}

} // namespace

// Lists the fragment keys of the user content an outfit uses, in a fixed order: face material
// overlays, skin tone, hair tone, then top, bottom and one-piece of the active category. Keys are
// appended without a check for repeats.
void BuildCustomListFromOutfit(cIQVKivoOutfitData* outfit, std::vector<cVXPersistResourceKey>& keys) {
    keys.clear();
    if (outfit == nullptr) {
        return;
    }
    {
        tFaceSystem face;
        nVXSceneGraph::cIShape* neutral =
            face != nullptr ? face->NeutralShape(FACEAGE(outfit->Age()), FACEGENDER(outfit->Gender()))
                            : nullptr;
        if (neutral != nullptr) {
            BuildCustomListFromMaterial(neutral->BoundMaterialName("face"), keys);
        }
    }
    tCatalog catalog;
    if (catalog != nullptr) {
        ivector<const cIQVSkinToneEntry*> skinTones;
        catalog->QuerySkinTones(&skinTones, outfit->Age(), outfit->Gender(), 1, kAnyFlags, nullptr);
        CollectToneFragments(skinTones, outfit->SkinColor(), keys);
        ivector<const cIQVHairToneEntry*> hairTones;
        catalog->QueryHairTones(&hairTones, outfit->Age(), outfit->Gender(), 1, kAnyFlags, nullptr);
        CollectToneFragments(hairTones, outfit->HairColor(), keys);
    }
    for (uint16_t part : {kTopPart, kBottomPart, kOnePiecePart}) {
        const tResourceKeyList* list = outfit->GetEntryList(part, outfit->ActiveCategory());
        if (list == nullptr) {
            continue;
        }
        // Walks a copy, so the loop does not depend on the outfit's list staying unchanged during
        // the loads in its body.
        const tResourceKeyList items = *list;
        for (const Key& key : items) {
            // The load is needed as well, because IsKeyUserContent can answer from the registry
            // alone or accept an outfit; here the key has to be a skin entry.
            if (Load<cIQVSkinEntryBase>(key) != nullptr && IsKeyUserContent(key)) {
                CollectFragments(key, keys);
            }
        }
    }
}

// Appends to `keys` without clearing them, as the outfit's list is built up around this call.
// Reads the overlay slots from the material's parameters, matches their families with the
// catalog's overlays and collects the fragments of those that are user content.
void BuildCustomListFromMaterial(const char* materialName, std::vector<cVXPersistResourceKey>& keys) {
    nVXSceneGraph::cIMaterialManager* materials = nKJSceneGraph::MaterialManager();
    if (materialName == nullptr || materials == nullptr) {
        return;
    }
    const nVXSceneGraph::cIMaterialDefinition* definition =
        materials->MaterialInfoFromHandle(materials->HandleForMaterial(materialName)).definition;
    tCatalog catalog;
    if (definition == nullptr || catalog == nullptr) {
        return;
    }
    ivector<const cIQVSkinEntryBase*> overlays;
    // Queried once before the loop, with wildcards for age and gender, and then searched for every
    // slot.
    catalog->QueryOverlays(&overlays, kAnyAge, kAnyGender, 1, nullptr, nullptr, nullptr, 0xFFFF);
    const char* countText = definition->ParameterValueIgnoreCase("cafNumOverlays");
    // The count is outside data: a huge or negative one must not make the walk endless.
    long count = countText != nullptr ? std::strtol(countText, nullptr, 10) : 0;
    if (count > kMaxMaterialOverlays) {
        count = kMaxMaterialOverlays;
    }
    std::vector<Key> remembered;
    // A missing or non-numeric count becomes 0 and a negative one fails the condition at once, so
    // neither reads a slot.
    for (long index = 0; index < count; ++index) {
        char name[32];
        // A count of 2 reads cafOverlay0 and cafOverlay1. A slot without a value is skipped and
        // does not end the walk.
        std::snprintf(name, sizeof name, "%s%ld", "cafOverlay", index);
        const char* value = definition->ParameterValueIgnoreCase(name);
        if (value == nullptr) {
            continue;
        }
        const std::string text(value);
        const size_t comma = text.find(',');
        // A value without a comma names no overlay.
        if (comma == std::string::npos) {
            continue;
        }
        cQVLID family;
        // The family id is the text before the first comma; whatever follows it is ignored here.
        family.FromString(text.substr(0, comma).c_str());
        for (const cIQVSkinEntryBase* listed : overlays) {
            cIQVSkinEntryBase* overlay = const_cast<cIQVSkinEntryBase*>(listed);
            cKJAutoRefCount<cIQVTextureOverlayEntry> texture;
            cKJAutoRefCount<cIQVMeshOverlayEntry> mesh;
            cQVLID id;
            // FamilyId belongs to the specific interfaces, not to the base entry, so texture is
            // tried first and mesh second. Overlays of other kinds are skipped.
            if (overlay->QueryInterface(cIQVTextureOverlayEntry::kIID, texture.AsPPVoidParam()) &&
                texture != nullptr) {
                id = texture->FamilyId();
            } else if (overlay->QueryInterface(cIQVMeshOverlayEntry::kIID, mesh.AsPPVoidParam()) &&
                       mesh != nullptr) {
                id = mesh->FamilyId();
            } else {
                continue;
            }
            const Key key = overlay->GetKey();
            if (id == family && IsKeyUserContent(key)) {
                // No break here: several overlays can share a family, and each one that is user
                // content is kept.
                remembered.push_back(key);
            }
        }
    }
    for (const Key& key : remembered) {
        CollectFragments(key, keys);
    }
}

} // namespace nPendra
