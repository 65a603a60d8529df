// Completing a character at random from the skin catalog, its naked entries and the look-ups of the
// entry keys of one part in one category.

#include <memory>
#include <string>
#include <utility>

#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/outfits/QVOutfitRandom.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJSysServPtr.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "system/KJRandom.h"
#include "system/KJTime.h"

namespace nQVMKRCore {

namespace {

// Fills in whichever outfit properties are not yet marked valid by drawing from the skin catalog,
// and answers key look-ups with fallbacks. Every draw goes through OutfitRandomUniform, which asks
// an installed source first and a lazily made generator otherwise, so one seed or source steers
// the whole result. Randomize works in dependency order: age, gender and tones come first because
// the later catalog queries take them as arguments, then naked entries, hair, face and clothing.
// The look-ups read the same entry lists and fall back on the naked entries that SetupNakedEntries
// stores.
std::unique_ptr<cKJRandom>& Generator() {
    static std::unique_ptr<cKJRandom> sGenerator;
    return sGenerator;
}

// Holds the optional replacement for the generator. An empty function means none is installed.
std::function<uint32_t(uint32_t)>& Source() {
    static std::function<uint32_t(uint32_t)> sSource;
    return sSource;
}

// The fallback tones are used when the catalog offers no candidate. Randomize takes
// kFallbackHairTone at any age; only GetDefaultOutfitKeysByCategory switches to the elder tone,
// for age 0x10.
constexpr const char* kFallbackSkinTone = "b9a94827-7544-450c-a8f4-6f643ae89a71";
constexpr const char* kFallbackHairTone = "00000001-0000-0000-0000-000000000000";
constexpr const char* kElderFallbackHairTone = "00000005-0000-0000-0000-000000000000";

constexpr uint32_t kSkinEntryIID = cIQVSkinEntry::kIID;

cQVLID IdFromText(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

// Tones pass when asked for (0xFFFFFFFF asks for all) and not excluded.
bool PassesToneFilter(uint32_t flags, uint32_t required, uint32_t excluded) {
    // Exclusion wins over the request: with required 0x1 and excluded 0x2, flags 0x1 pass but
    // flags 0x3 do not. A required value of 0 lets no tone through, so Randomize then ends up with
    // the fallback tones.
    return (required == 0xFFFFFFFF || (required & flags) != 0) && (excluded & flags) == 0;
}

// Skins, overlays and archetypes all pass when nothing is asked for and nothing excluded.
bool PassesEntryFilter(uint32_t flags, uint32_t required, uint32_t excluded) {
    return (required == 0 && excluded == 0) || PassesToneFilter(flags, required, excluded);
}

// The cast is needed because AsIQVSkinEntryBase is called on a non-const entry while the catalog
// lists hold const pointers.
template <typename Entry> uint32_t FlagsOf(const Entry* entry) {
    return const_cast<Entry*>(entry)->AsIQVSkinEntryBase()->Flags();
}

template <typename Entry> cVXPersistResourceKey KeyOf(const Entry* entry) {
    return const_cast<Entry*>(entry)->AsIQVSkinEntryBase()->GetKey();
}

// Keeps the catalog order, so the same draw gives the same entry for the same list. The tones
// argument selects the filter, and the two differ when both masks are 0: tones are all rejected,
// other entries all accepted.
template <typename List> List Filtered(const List& in, bool tones, uint32_t required, uint32_t excluded) {
    List out;
    for (auto* entry : in) {
        const uint32_t flags = FlagsOf(entry);
        if (tones ? PassesToneFilter(flags, required, excluded)
                  : PassesEntryFilter(flags, required, excluded)) {
            out.push_back(entry);
        }
    }
    return out;
}

// One element at a drawn index; the list must not be empty.
template <typename List> auto Pick(const List& list) {
    return list[OutfitRandomUniform(uint32_t(list.size()))];
}

// Maps the age bit to the person index the face system calls take. Age 0x08 and any unlisted value
// give 3.
uint32_t PersonAge(uint32_t age) {
    switch (age) {
    case 0x01:
        return 0;
    case 0x02:
        return 1;
    case 0x04:
        return 2;
    case 0x10:
        return 4;
    case 0x20:
        return 5;
    default:
        return 3;
    }
}

// Ages 0x08 and 0x10 share the default name, so they get the same skeleton.
const char* SkeletonName(uint32_t age) {
    switch (age) {
    case 0x01:
        return "puskel_cres";
    case 0x02:
        return "cuskel_cres";
    case 0x04:
        return "tuskel_cres";
    case 0x20:
        return "buskel_cres";
    default:
        return "auskel_cres";
    }
}

using tFaceSystemPtr =
    cKJSysServPtr<cIQVMKRFaceSystem, cIQVMKRFaceSystem::kIID, cQVMKRFaceSystem::kServiceID>;

} // namespace

// Reseeds an existing generator in place. The seed has no effect on draws while a source is
// installed, since OutfitRandomUniform asks the source first.
void SetOutfitRandomSeed(uint32_t seed) {
    if (Generator() == nullptr) {
        Generator() = std::make_unique<cKJRandom>(seed);
    } else {
        Generator()->Seed(seed);
    }
}

// Passing an empty function hands the draws back to the generator.
void SetOutfitRandomSource(std::function<uint32_t(uint32_t)> source) {
    Source() = std::move(source);
}

// The result is used as a list index by Pick and as an index into the age table, so an installed
// source must return a value below n. Without an earlier seed, the first draw creates a generator
// seeded from the system time.
uint32_t OutfitRandomUniform(uint32_t n) {
    if (Source()) {
        return Source()(n);
    }
    if (Generator() == nullptr) {
        Generator() = std::make_unique<cKJRandom>(cKJTime::GetMillisecondSystemTime());
    }
    return Generator()->RandomUint32Uniform(n);
}

// ---- naked entries ----

void cQVKivoOutfitData::SetupNakedEntries() {
    // Stores one naked skin for each of five parts. Age, gender, species, both tones and the
    // fitness level must be set beforehand, because they decide which skins are found and chosen.
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    if (catalog == nullptr) {
        return;
    }
    static constexpr uint16_t kParts[] = {2, 1, 4, 16, 8};
    const uint16_t naked = uint16_t(catalog->GetNakedCategory());
    for (uint16_t part : kParts) {
        // The old entries go before the query, so a part for which the catalog has no skin ends up
        // without naked entries instead of keeping those of an earlier age or gender.
        ClearEntries(part, naked);
        ivector<const cIQVSkinEntry*> skins;
        catalog->QuerySkins(&skins, Age(), Gender(), &SkinColor(), &HairColor(), Species(), uint8_t(part),
                            naked, nullptr);
        if (skins.empty()) {
            continue;
        }
        const cIQVSkinEntry* chosen = nullptr;
        for (const cIQVSkinEntry* skin : skins) {
            // An exact fitness match is preferred, and the first one in catalog order wins.
            if (skin->FitnessType() == FitnessLevel()) {
                chosen = skin;
                break;
            }
        }
        if (chosen == nullptr) {
            // This loop has no break, so the last skin of fitness type 0 wins. With fitness level
            // 2 and skins of types 0, 1 and 0, the third is chosen; with types 1 and 1 neither
            // loop matches and the first skin is taken.
            for (const cIQVSkinEntry* skin : skins) {
                if (skin->FitnessType() == 0) {
                    chosen = skin;
                }
            }
        }
        if (chosen == nullptr) {
            chosen = skins.front();
        }
        AddEntry(part, naked, KeyOf(chosen));
    }
}

// ---- randomisation ----

void cQVKivoOutfitData::Randomize(uint32_t required, uint32_t excluded) {
    // Each property is drawn only while its bit in ValidParts is clear, and the bit is set
    // afterwards. A caller can therefore fix a property by setting it and its bit first, and a
    // second call leaves finished properties alone. Without a catalog nothing is changed.
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    if (catalog == nullptr) {
        return;
    }
    const auto done = [this](uint32_t bits) { SetValidParts(ValidParts() | bits); };
    // With several bits, this is true only if all of them are clear.
    const auto pending = [this](uint32_t bits) { return (ValidParts() & bits) == 0; };

    if (pending(kValidAge)) {
        // The table order fixes which draw gives which age: 0 gives 0x20 and 5 gives 0x10.
        // Reordering it changes the outcome of a given seed.
        static constexpr uint32_t kAges[] = {0x20, 0x01, 0x02, 0x04, 0x08, 0x10};
        const uint32_t age = kAges[OutfitRandomUniform(6)];
        SetAge(age);
        // Stretch and skeleton key depend on the age and are set only when the age is drawn here.
        // If the age was already valid, both stay as the caller left them.
        SetStretch(age == 0x04 ? 0.94F : 1.0F);
        cVXPersistResourceKey skeleton;
        nKJSceneGraph::CreateKeyFromName(&skeleton, SkeletonName(age), 0, nullptr);
        SetSkeletonKey(skeleton);
        done(kValidAge);
    }
    if (pending(kValidGender)) {
        // Draws 0 to 49 give gender 2, draws 50 to 99 give gender 1.
        SetGender(OutfitRandomUniform(100) < 50 ? 2 : 1);
        done(kValidGender);
    }
    if (pending(kValidFitness)) {
        // Three draws in four give level 0, the rest level 2. This has to precede
        // SetupNakedEntries, which matches skins against the level.
        SetFitnessLevel(OutfitRandomUniform(100) < 75 ? 0 : 2);
        done(kValidFitness);
    }
    if (pending(kValidSkinColor)) {
        ivector<const cIQVSkinToneEntry*> tones;
        catalog->QuerySkinTones(&tones, Age(), Gender(), Species(), 0, nullptr);
        const auto candidates = Filtered(tones, true, required, excluded);
        // The family id is stored, not the entry's key. When the filter leaves nothing, no number
        // is drawn, so later draws of a seeded run shift by one.
        SetSkinColor(candidates.empty() ? IdFromText(kFallbackSkinTone) : Pick(candidates)->FamilyId());
        done(kValidSkinColor);
    }
    if (pending(kValidHairColor)) {
        ivector<const cIQVHairToneEntry*> tones;
        catalog->QueryHairTones(&tones, Age(), Gender(), Species(), 0, nullptr);
        const auto candidates = Filtered(tones, true, required, excluded);
        SetHairColor(candidates.empty() ? IdFromText(kFallbackHairTone) : Pick(candidates)->FamilyId());
        done(kValidHairColor);
    }

    // Runs on every call, whatever the valid bits say. It must come after both tones, since its
    // queries filter by them.
    SetupNakedEntries();

    const std::vector<uint32_t> categories = catalog->GetCategoryValues();
    const uint16_t naked = uint16_t(catalog->GetNakedCategory());
    const uint16_t clothing = uint16_t(catalog->GetClothingDefaultCategory());
    // Reads the current age, gender and tones at each call, so it may only be used once those are
    // settled.
    const auto query = [&](uint8_t part, uint16_t category) {
        ivector<const cIQVSkinEntry*> skins;
        catalog->QuerySkins(&skins, Age(), Gender(), &SkinColor(), &HairColor(), Species(), part, category,
                            nullptr);
        return skins;
    };

    bool baldBaby = false;
    // A character of age 0x20 counts as bald when the catalog has no naked hair skin, part 1, for
    // it. This changes the hair step and skips the face step below.
    if ((Age() & 0x20) != 0) {
        baldBaby = query(1, naked).empty();
    }

    if (pending(kValidHair)) {
        if (baldBaby) {
            // The face skin stands in for the hair. Without one there is nothing to put on.
            const auto faces = query(2, naked);
            if (!faces.empty()) {
                const cVXPersistResourceKey key = KeyOf(faces.front());
                // The naked category is included here, unlike in the ordinary hair branch, which
                // leaves the entry from SetupNakedEntries in place.
                for (uint32_t category : categories) {
                    ClearEntries(1, uint16_t(category));
                    AddEntry(1, uint16_t(category), key);
                }
            }
        } else {
            // One hair is drawn from the default clothing category and then spread over all the
            // others, so the character keeps the same hair when it changes clothes.
            const auto hairs = Filtered(query(1, clothing), false, required, excluded);
            if (!hairs.empty()) {
                const cIQVSkinEntry* chosen = Pick(hairs);
                // A chosen hair with flag 0x2 is swapped in categories with flag 0x1 for the first
                // hair of the same family that lacks flag 0x2. If the family has no such member
                // there, the chosen hair itself is used.
                const bool variant = (FlagsOf(chosen) & 0x2) != 0;
                for (uint32_t category : categories) {
                    if (category == naked) {
                        continue;
                    }
                    ClearEntries(1, uint16_t(category));
                    cVXPersistResourceKey key = KeyOf(chosen);
                    if (variant && (catalog->GetCategoryFlags(category) & 0x1) != 0) {
                        for (const cIQVSkinEntry* other : query(1, uint16_t(category))) {
                            if (other->FamilyId() == chosen->FamilyId() && (FlagsOf(other) & 0x2) == 0) {
                                key = KeyOf(other);
                                break;
                            }
                        }
                    }
                    AddEntry(1, uint16_t(category), key);
                }
            }
        }
        // The bit is set even when no hair was found, so another call does not try again.
        done(kValidHair);
    }

    // Both bits must be clear: a face or an eye colour that is already valid blocks the whole
    // step, because RandomizeFace discards all existing face operations. For a bald baby the bits
    // stay clear.
    if (!baldBaby && pending(kValidFace | kValidEyeColor)) {
        RandomizeFace(required, excluded);
        done(kValidFace | kValidEyeColor);
    }

    if (pending(kValidClothing)) {
        const auto pickFiltered = [&](uint8_t part, uint16_t category) -> const cIQVSkinEntry* {
            const auto candidates = Filtered(query(part, category), false, required, excluded);
            return candidates.empty() ? nullptr : Pick(candidates);
        };
        for (uint32_t value : categories) {
            const uint16_t category = uint16_t(value);
            // Naked entries were stored above, and categories with flag 0x2 receive no random
            // clothing.
            if (category == naked || (catalog->GetCategoryFlags(category) & 0x2) != 0) {
                continue;
            }
            // Draws 51 to 99, so 49 in 100, try a whole-body piece, part 8. If none passes the
            // filter, control falls through to separate top and bottom.
            if (OutfitRandomUniform(100) > 50) {
                if (const cIQVSkinEntry* body = pickFiltered(8, category)) {
                    // A whole-body piece excludes top and bottom, so parts 8, 16 and 4 are cleared
                    // together before it is added. The separate pieces below clear part 8 for the
                    // same reason.
                    ClearEntries(8, category);
                    ClearEntries(16, category);
                    ClearEntries(4, category);
                    AddEntry(8, category, KeyOf(body));
                    continue;
                }
            }
            if (const cIQVSkinEntry* top = pickFiltered(4, category)) {
                ClearEntries(8, category);
                ClearEntries(4, category);
                AddEntry(4, category, KeyOf(top));
            }
            // Without a bottom, a whole-body piece is tried, and it also replaces the top added
            // just above. If that is missing too, the top stays alone and the look-up fills part
            // 16 from the naked entries.
            if (const cIQVSkinEntry* bottom = pickFiltered(16, category)) {
                ClearEntries(8, category);
                ClearEntries(16, category);
                AddEntry(16, category, KeyOf(bottom));
            } else if (const cIQVSkinEntry* body = pickFiltered(8, category)) {
                ClearEntries(8, category);
                ClearEntries(16, category);
                ClearEntries(4, category);
                AddEntry(8, category, KeyOf(body));
            }
        }
        done(kValidClothing);
    }
}

void cQVKivoOutfitData::RandomizeFace(uint32_t required, uint32_t excluded) {
    // Rebuilds the face system's operation list for the current character. Tones, age and gender
    // must be set first; SetEyeColor is the only change made to the outfit data itself.
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    const tFaceSystemPtr face;
    if (catalog == nullptr || face == nullptr) {
        return;
    }
    // Earlier operations are dropped before new ones are pushed, otherwise a second run would
    // stack its overlays on the first.
    face->RemoveAllOperations();
    face->SetSkinTone(SkinColor());
    face->SetHairTone(HairColor());
    ivector<const cIQVSkinEntryBase*> overlays;
    catalog->QueryOverlays(&overlays, Age(), Gender(), Species(), &SkinColor(), &HairColor(), nullptr,
                           uint16_t(catalog->GetClothingDefaultCategory()));
    // Leaving here skips the archetype, material and geometry steps too, with the old operations
    // already removed.
    if (overlays.empty()) {
        return;
    }
    // Sub-types 0, 1, 3 and 5 by family id, in catalog order.
    std::vector<cQVLID> bySubType[4];
    for (const cIQVSkinEntryBase* overlay : overlays) {
        auto* base = const_cast<cIQVSkinEntryBase*>(overlay);
        if (!PassesEntryFilter(base->Flags(), required, excluded)) {
            continue;
        }
        uint32_t subType = 0;
        cQVLID family;
        cKJAutoRefCount<cIQVTextureOverlayEntry> texture;
        cKJAutoRefCount<cIQVMeshOverlayEntry> mesh;
        // An overlay is either a texture or a mesh entry, and sub-type and family id must come
        // from the matching interface. An entry offering neither is skipped.
        if (base->QueryInterface(cIQVTextureOverlayEntry::kIID, texture.AsPPVoidParam()) &&
            texture != nullptr) {
            subType = texture->SubType();
            family = texture->FamilyId();
        } else if (base->QueryInterface(cIQVMeshOverlayEntry::kIID, mesh.AsPPVoidParam()) &&
                   mesh != nullptr) {
            subType = mesh->SubType();
            family = mesh->FamilyId();
        } else {
            continue;
        }
        // Packs the four sub-types in use into slots 0 to 3: sub-type 3 goes to slot 2 and 5 to
        // slot 3, while 2 or 4 gives -1 and is dropped.
        const int slot = subType == 0 ? 0 : subType == 1 ? 1 : subType == 3 ? 2 : subType == 5 ? 3 : -1;
        if (slot >= 0) {
            bySubType[slot].push_back(family);
        }
    }
    // An empty list gives no pick.
    if (!bySubType[1].empty()) {
        face->PushOverlayOperation(Pick(bySubType[1]).ToString().c_str(), true);
    }
    if (!bySubType[2].empty()) {
        const cQVLID eyes = Pick(bySubType[2]);
        face->PushOverlayOperation(eyes.ToString().c_str(), true);
        // The drawn sub-type 3 family also becomes the stored eye colour, which keeps the outfit
        // data in step with the overlay.
        SetEyeColor(eyes);
    }
    // Sub-type 0 is limited to gender 2 above ages 0x01 and 0x02, with a chance of 74 in 100. The
    // draw comes last in the condition, so no number is used up when an earlier test fails.
    if (Gender() == 2 && Age() != 0x01 && Age() != 0x02 && !bySubType[0].empty() &&
        OutfitRandomUniform(100) > 25) {
        face->PushOverlayOperation(Pick(bySubType[0]).ToString().c_str(), true);
    }
    // Draws 91 to 99 pass, a chance of 9 in 100.
    if (!bySubType[3].empty() && OutfitRandomUniform(100) > 90) {
        face->PushOverlayOperation(Pick(bySubType[3]).ToString().c_str(), true);
    }
    ivector<const cIQVFaceArchetypeEntry*> archetypes;
    catalog->QueryFaceArchetypes(&archetypes, Age(), Gender(), Species());
    const auto candidates = Filtered(archetypes, false, required, excluded);
    if (!candidates.empty()) {
        face->PushArchetypeOperation(Pick(candidates)->FamilyId().ToString().c_str(), 1.0F);
    }
    const uint32_t person = PersonAge(Age());
    const uint32_t female = Gender() == 1 ? 1 : 0;
    nVXSceneGraph::cIShape* shape = face->NeutralShape(person, female);
    // The call is made even without a shape. Its returned name is bound before the geometry
    // update, and all operations must have been pushed by now.
    const char* material = face->UpdateMaterial(person, female, false);
    if (shape != nullptr) {
        shape->SetMaterialBinding(material, "face");
    }
    face->UpdateGeometry(person, female, true);
}

// ---- outfit keys ----

const tResourceKeyList* cQVKivoOutfitData::ListAt(uint32_t entryKey) const {
    // Gives a null pointer for an unknown key. The result points into mEntryLists, so it should be
    // used before the lists are changed.
    const size_t position = FindList(entryKey);
    return position < mEntryLists.size() ? &mEntryLists[position] : nullptr;
}

bool cQVKivoOutfitData::GetOutfitKeysByCategory(uint32_t category, uint32_t part, tResourceKeyList& keys,
                                                bool allowDefaults, bool& usedDefault) {
    // Tries the override list, the category's own list, the naked entries and finally the catalog.
    // usedDefault is only ever set to true, so the caller must clear it first.
    const uint16_t p = uint16_t(part);
    const uint16_t c = uint16_t(category);
    // Only part 2 lists have their resources checked; other parts are taken as stored. An empty
    // list is acceptable and gives a true result with no keys.
    const auto acceptable = [&](const tResourceKeyList* list) {
        return list != nullptr && (part != 2 || IsOutfitKeyListValid(*list));
    };
    // An override replaces the plain list as soon as it exists. If it then fails the check for
    // part 2, the search goes on to the defaults, not to the plain list.
    const tResourceKeyList* list = UseSkinOverrides() ? ListAt(OverrideEntryKey(p, c)) : nullptr;
    if (list == nullptr) {
        list = GetEntryList(p, c);
    }
    if (acceptable(list)) {
        keys = *list;
        return true;
    }
    if (!allowDefaults) {
        return false;
    }
    // A whole-body piece already covers top and bottom, so no naked default is offered for them.
    // The next test is the mirror case: with a top or bottom present, part 8 gets none.
    if ((part == 4 || part == 16) && GetEntryList(8, c) != nullptr) {
        return false;
    }
    if (part == 8 && (GetEntryList(4, c) != nullptr || GetEntryList(16, c) != nullptr)) {
        return false;
    }
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    if (catalog == nullptr) {
        return false;
    }
    const uint16_t naked = uint16_t(catalog->GetNakedCategory());
    list = GetEntryList(p, naked);
    if (acceptable(list)) {
        keys = *list;
        usedDefault = true;
        return true;
    }
    // Only hair and face, parts 1 and 2, may still be taken straight from the catalog.
    if (part != 1 && part != 2) {
        return false;
    }
    ivector<const cIQVSkinEntry*> skins;
    catalog->QuerySkins(&skins, Age(), Gender(), &SkinColor(), &HairColor(), Species(), uint8_t(part), naked,
                        nullptr);
    if (skins.empty()) {
        return false;
    }
    // This path appends, while the earlier ones overwrite keys, so the caller should pass an empty
    // list.
    keys.push_back(KeyOf(skins.front()));
    usedDefault = true;
    return true;
}

bool cQVKivoOutfitData::IsOutfitKeyListValid(const tResourceKeyList& keys) {
    // Answered before the resource manager is needed, so an empty list is valid even without one.
    // Any other list is invalid when the manager is missing.
    if (keys.empty()) {
        return true;
    }
    cIQVPersistSystem* persist = OutfitPersistSystem();
    cIVXPersistResourceManager* manager =
        persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
    if (manager == nullptr) {
        return false;
    }
    for (const cVXPersistResourceKey& key : keys) {
        cKJAutoRefCount<cIQVSkinEntry> entry;
        // A key passes only if its skin entry loads and everything the entry names can be found.
        // One missing resource rejects the whole list.
        if (!manager->GetResource(key, kSkinEntryIID, entry.AsPPVoidParam(), 0, nullptr) ||
            entry == nullptr) {
            return false;
        }
        if (!manager->TestForKey(entry->ResourceKey())) {
            return false;
        }
        const cVXPersistResourceKey shape = entry->ShapeResourceKey();
        // A default-constructed key means that the entry names no shape, which is allowed.
        if (!(shape == cVXPersistResourceKey()) && !manager->TestForKey(shape)) {
            return false;
        }
        tMaterialOverrideList overrides;
        entry->MaterialOverrides(&overrides);
        for (const cIQVSkinMaterialOverride* materialOverride : overrides) {
            if (!manager->TestForKey(materialOverride->ResourceKey())) {
                return false;
            }
        }
    }
    return true;
}

bool cQVKivoOutfitData::GetDefaultOutfitKeysByCategory(uint32_t category, uint32_t part,
                                                       tResourceKeyList& keys) {
    // Finds the first skin with flag 0x4 in the category and appends its key. An empty query ends
    // the search at once; the retry is only for skins that exist but carry no such flag.
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    if (catalog == nullptr) {
        return false;
    }
    // One retry at most: after it the hair colour equals the fallback.
    for (;;) {
        ivector<const cIQVSkinEntry*> skins;
        catalog->QuerySkins(&skins, Age(), Gender(), &SkinColor(), &HairColor(), Species(), uint8_t(part),
                            uint16_t(category), nullptr);
        if (skins.empty()) {
            return false;
        }
        for (const cIQVSkinEntry* skin : skins) {
            if ((FlagsOf(skin) & 0x4) != 0) {
                keys.push_back(KeyOf(skin));
                return true;
            }
        }
        const cQVLID fallback = IdFromText(Age() == 0x10 ? kElderFallbackHairTone : kFallbackHairTone);
        if (HairColor() == fallback) {
            return false;
        }
        // The fallback colour stays in the outfit data after the call, even if the second pass
        // finds nothing.
        SetHairColor(fallback);
    }
}

} // namespace nQVMKRCore
