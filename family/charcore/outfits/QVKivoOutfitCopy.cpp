// Copying one character's look into another record and making the same character at another age.

#include <string>
#include <vector>

#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nQVMKRCore {

namespace {

// The tone a skin colour falls back to when the catalog offers no tone of it for an age.
constexpr cQVLID kDefaultSkinTone(0x00000002, 0, 0, 0);
constexpr uint32_t kSkeletonType = 0xE519C933;
// Each part is one bit of the low byte. The same bit moved up by 8 names the part's override list,
// so kTop (4) has its overrides under 0x400.
constexpr uint16_t kHair = 1;
constexpr uint16_t kFace = 2;
constexpr uint16_t kTop = 4;
constexpr uint16_t kFullBody = 8;
constexpr uint16_t kBottom = 16;
constexpr uint16_t kEyes = 32;

using tSkinList = ivector<const cIQVSkinEntry*>;

uint32_t FlagsOf(const cIQVSkinEntry* entry) {
    return const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase()->Flags();
}

cVXPersistResourceKey KeyOf(const cIQVSkinEntry* entry) {
    return const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase()->GetKey();
}

// A copy of the list, so that copying from a record into itself reads what was there before.
tResourceKeyList ListOf(const cIQVKivoOutfitData* record, uint16_t part, uint16_t category) {
    // GetEntryList looks up exactly this part and category, without spreading a combined category
    // over several lists, so callers pass one category value at a time. A missing list and an
    // empty one look the same to them.
    const tResourceKeyList* list = record->GetEntryList(part, category);
    return list != nullptr ? *list : tResourceKeyList();
}

cKJAutoRefCount<cIQVSkinEntry> LoadSkinEntry(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIQVSkinEntry> entry;
    cIQVPersistSystem* persist = OutfitPersistSystem();
    if (persist == nullptr ||
        !persist->GetResource(key, cIQVSkinEntry::kIID, entry.AsPPVoidParam(), 0, nullptr)) {
        // Whatever a failed call may have left in the pointer is dropped, so callers need only
        // test for null.
        entry = nullptr;
    }
    return entry;
}

// The tones are held by pointer and must outlive the query. MakeNewAge uses a null hair tone and a
// pointer to the empty id as two different questions.
struct tPersonQuery {
    uint8_t age;
    uint8_t gender;
    const cQVLID* skinTone;
    const cQVLID* hairTone;
};

void QueryPartSkins(cIQVSkinCatalog* catalog, const tPersonQuery& person, uint16_t part, uint16_t category,
                    tSkinList& out) {
    // The species argument is fixed at 0 here, while the direct QuerySkins calls in CopyData and
    // MakeNewAge pass the record's species. The part is narrowed to 8 bits, so a shifted override
    // part would be lost.
    catalog->QuerySkins(&out, person.age, person.gender, person.skinTone, person.hairTone, 0, uint8_t(part),
                        category, nullptr);
}

// The first skin of the part and category whose family is `family`.
const cIQVSkinEntry* HairEntryByFamily(cIQVSkinCatalog* catalog, const tPersonQuery& person, uint16_t part,
                                       uint16_t category, const cQVLID& family) {
    tSkinList skins;
    QueryPartSkins(catalog, person, part, category, skins);
    for (const cIQVSkinEntry* skin : skins) {
        if (skin->FamilyId() == family) {
            return skin;
        }
    }
    return nullptr;
}

// The first skin without flag 1, else the first naked one.
const cIQVSkinEntry* FirstUnflaggedEntry(cIQVSkinCatalog* catalog, const tPersonQuery& person, uint16_t part,
                                         uint16_t category) {
    tSkinList skins;
    QueryPartSkins(catalog, person, part, category, skins);
    for (const cIQVSkinEntry* skin : skins) {
        if ((FlagsOf(skin) & 1) == 0) {
            return skin;
        }
    }
    // The naked fallback takes the front skin whatever its flags are.
    QueryPartSkins(catalog, person, part, uint16_t(catalog->GetNakedCategory()), skins);
    return skins.empty() ? nullptr : skins.front();
}

} // namespace

// Copies the groups of values that `other` marks as valid and leaves this record's own values
// where a bit is clear. The order matters: species, age and gender come first because the skin
// tone query reads them back from this record, and skin and hair colour are settled before the
// hair pass, which queries with both. Without a catalog nothing is copied.
void cQVKivoOutfitData::CopyData(const cIQVKivoOutfitData* other) {
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    if (other == nullptr || catalog == nullptr) {
        return;
    }
    const uint16_t parts = other->ValidParts();
    // Replaces this record's bits instead of adding to them; MergeOutfits puts the union back
    // afterwards.
    SetValidParts(parts);
    SetActiveCategory(other->ActiveCategory());

    if ((parts & kValidSpecies) != 0) {
        SetSpecies(other->Species());
    }
    // Skeleton and stretch have no bit of their own and travel with the age, since both depend on
    // it.
    if ((parts & kValidAge) != 0) {
        SetAge(other->Age());
        SetSkeletonKey(other->SkeletonKey());
        SetStretch(other->Stretch());
    }
    if ((parts & kValidGender) != 0) {
        SetGender(other->Gender());
    }
    if ((parts & kValidFitness) != 0) {
        SetFitnessLevel(other->FitnessLevel());
    }
    if ((parts & kValidHairColor) != 0) {
        SetHairColor(other->HairColor());
    }

    // Copied because the operations below may reach the catalog again.
    const std::vector<uint32_t> categories = catalog->GetCategoryValues();
    const uint16_t naked = uint16_t(catalog->GetNakedCategory());

    if ((parts & kValidSkinColor) != 0) {
        static constexpr uint16_t kNakedParts[] = {kFullBody, kBottom, kTop, kHair, kFace, kEyes};
        ivector<const cIQVSkinToneEntry*> tones;
        // Asked with this record's values, which are the other's only where the bits above let
        // them through. A colour the other wears may therefore not be offered here.
        catalog->QuerySkinTones(&tones, Age(), Gender(), Species(), 0, nullptr);
        bool offered = false;
        for (const cIQVSkinToneEntry* tone : tones) {
            offered = offered || tone->FamilyId() == other->SkinColor();
        }
        if (offered) {
            SetSkinColor(other->SkinColor());
            for (uint16_t part : kNakedParts) {
                const tResourceKeyList keys = ListOf(other, part, naked);
                // Cleared even when the other has no keys for the part, so the naked lists end up
                // equal to the other's.
                ClearEntries(part, naked);
                for (const cVXPersistResourceKey& key : keys) {
                    AddEntry(part, naked, key);
                }
            }
        } else {
            // The other's naked skins belong to a colour that is not offered, so none are taken
            // over. The lists are emptied and SetupNakedEntries runs once the default tone is in
            // place.
            SetSkinColor(kDefaultSkinTone);
            for (uint16_t part : kNakedParts) {
                ClearEntries(part, naked);
            }
            SetupNakedEntries();
        }
    }

    if ((parts & kValidEyeColor) != 0) {
        SetEyeColor(other->EyeColor());
        for (uint32_t value : categories) {
            const uint16_t category = uint16_t(value);
            // The naked eye entries were dealt with under skin colour, where kEyes is one of the
            // naked parts.
            if (category == naked) {
                continue;
            }
            const tResourceKeyList keys = ListOf(other, kEyes, category);
            // An empty list in the other empties this one too, unlike the face, hair and clothing
            // passes, which skip an empty source.
            ClearEntries(kEyes, category);
            for (const cVXPersistResourceKey& key : keys) {
                AddEntry(kEyes, category, key);
            }
        }
    }

    if ((parts & kValidFace) != 0) {
        for (uint32_t value : categories) {
            const uint16_t category = uint16_t(value);
            const tResourceKeyList keys = ListOf(other, kFace, category);
            // A category without a face in the other keeps the face this record has there.
            if (category == naked || keys.empty()) {
                continue;
            }
            ClearEntries(kFace, category);
            for (const cVXPersistResourceKey& key : keys) {
                AddEntry(kFace, category, key);
            }
        }
    }

    if ((parts & kValidHair) != 0) {
        for (uint32_t value : categories) {
            const uint16_t category = uint16_t(value);
            const tResourceKeyList overrides = ListOf(other, kHair << 8, category);
            // Overrides are replaced before the check below, so they follow the other record in
            // the naked category too, and also where it has no hair entries.
            ClearOverrideEntries(kHair, category);
            for (const cVXPersistResourceKey& key : overrides) {
                AddOverrideEntry(kHair, category, key);
            }
            const tResourceKeyList keys = ListOf(other, kHair, category);
            if (category == naked || keys.empty()) {
                continue;
            }
            // Hair of another colour is swapped for the entry of its family in this record's colour.
            tResourceKeyList rebuilt;
            for (const cVXPersistResourceKey& key : keys) {
                cKJAutoRefCount<cIQVSkinEntry> entry = LoadSkinEntry(key);
                // An entry that cannot be loaded has no tone or family to compare, so its key is
                // left out of the rebuilt list.
                if (entry == nullptr) {
                    continue;
                }
                // Hair without a tone fits every colour, and hair already in this record's colour
                // needs no swap.
                if (entry->HairTone() == cQVLID::EmptyId || entry->HairTone() == HairColor()) {
                    rebuilt.push_back(key);
                    continue;
                }
                tSkinList found;
                // Searches the entry's own part and category, but with this record's age, gender,
                // skin and hair colour, so that a match suits the record being filled.
                catalog->QuerySkins(&found, Age(), Gender(), &SkinColor(), &HairColor(), Species(),
                                    entry->Outfit(), entry->Category(), nullptr);
                if (found.empty()) {
                    rebuilt.push_back(key);
                    continue;
                }
                for (const cIQVSkinEntry* skin : found) {
                    if (skin->FamilyId() == entry->FamilyId()) {
                        rebuilt.push_back(KeyOf(skin));
                        break;
                    }
                }
                if (rebuilt.empty()) {
                    rebuilt.push_back(key);
                }
            }
            // If none of the keys could be loaded, the hair this record already has in the
            // category stays.
            if (!rebuilt.empty()) {
                ClearEntries(kHair, category);
                for (const cVXPersistResourceKey& key : rebuilt) {
                    AddEntry(kHair, category, key);
                }
            }
        }
    }

    if ((parts & kValidClothing) != 0) {
        // A full body excludes a top and a bottom in its category, and each of them the full body.
        static constexpr struct {
            uint16_t part;
            uint16_t cleared[3];
        } kPasses[] = {{kTop, {kTop, kFullBody, 0}},
                       {kBottom, {kBottom, kFullBody, 0}},
                       {kFullBody, {kTop, kBottom, kFullBody}}};
        for (const auto& pass : kPasses) {
            for (uint32_t value : categories) {
                const uint16_t category = uint16_t(value);
                const tResourceKeyList overrides = ListOf(other, uint16_t(pass.part << 8), category);
                // As with hair, overrides are replaced in each category, including those the check
                // below skips.
                ClearOverrideEntries(pass.part, category);
                for (const cVXPersistResourceKey& key : overrides) {
                    AddOverrideEntry(pass.part, category, key);
                }
                const tResourceKeyList keys = ListOf(other, pass.part, category);
                if (category == naked || keys.empty()) {
                    continue;
                }
                for (uint16_t cleared : pass.cleared) {
                    if (cleared != 0) {
                        ClearEntries(cleared, category);
                    }
                }
                for (const cVXPersistResourceKey& key : keys) {
                    AddEntry(pass.part, category, key);
                }
            }
        }
    }

    // Has no valid bit, so it is taken over whatever parts the other marks.
    SetCreatorId(other->CreatorId());
}

// Wraps CopyData so that the record keeps its identity and its own valid bits. The bits are
// joined: own 0x01 and other 0x12 give 0x13. SetKey also derives the source namespace again from
// the key's group. True means only that there was a record to merge from, as CopyData reports
// nothing.
bool cQVKivoOutfitData::MergeOutfits(const cIQVKivoOutfitData* other) {
    if (other == nullptr) {
        return false;
    }
    const uint16_t parts = ValidParts();
    const cVXPersistResourceKey key = GetKey();
    const uint16_t otherParts = other->ValidParts();
    CopyData(other);
    SetValidParts(uint32_t(parts) | otherParts);
    SetKey(key);
    return true;
}

// Builds this character at another age in `target`: first a full copy, then skeleton and stretch,
// faces, naked entries, hair and, if asked, clothing. Later steps read age, gender and colours
// back from `target`, so they depend on the earlier ones. After the first check, a false return
// leaves `target` already changed.
bool cQVKivoOutfitData::MakeNewAge(uint32_t age, cIQVKivoOutfitData* target, bool randomizeClothing) {
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    if (target == nullptr || catalog == nullptr) {
        return false;
    }
    // CopyData goes by the source's valid bits, so all of them are set on this record for the
    // length of the merge and then restored. With the target's bits at 0 beforehand, it comes out
    // with 0xFFFF.
    target->SetValidParts(0);
    const uint16_t parts = ValidParts();
    SetValidParts(0xFFFF);
    target->MergeOutfits(this);
    SetValidParts(parts);

    // Ages other than 0x04 get 1.0, which replaces the stretch that the merge brought over from
    // the old age.
    float stretch = 1.0F;
    const char* skeleton = nullptr;
    switch (age) {
    case 0x01:
        skeleton = "puskel_cres";
        break;
    case 0x02:
        skeleton = "cuskel_cres";
        break;
    case 0x04:
        // A teen wears the adult skeleton, a little shorter.
        stretch = 0.94F;
        skeleton = "auskel_cres";
        break;
    case 0x08:
    case 0x10:
        skeleton = "auskel_cres";
        break;
    default:
        // Age 0x20 is not among the cases, so it can be the age started from but not the one asked
        // for.
        return false;
    }
    target->SetStretch(stretch);
    target->SetAge(age);
    cVXPersistResourceKey skeletonKey;
    nKJSceneGraph::CreateKeyFromName(&skeletonKey, skeleton, kSkeletonType, nullptr);
    target->SetSkeletonKey(skeletonKey);

    const std::vector<uint32_t> categories = catalog->GetCategoryValues();
    const uint16_t naked = uint16_t(catalog->GetNakedCategory());
    const uint16_t clothing = uint16_t(catalog->GetClothingDefaultCategory());

    // With group 0 there is no segment to search, and the face lists stay as the merge left them.
    if (GetGroup() != 0) {
        cIQVPersistSystem* persist = OutfitPersistSystem();
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        if (persist == nullptr ||
            !persist->FindPreferredGameSegment(GetKey(), cIVXPersistDBSegment::kIID, segment.AsPPVoidParam()) ||
            segment == nullptr) {
            return false;
        }
        // The character's own face skins of the new age, in the character's segment.
        const auto scan = [&] {
            tResourceKeyList faces;
            cVXPersistResourceKeyList keys;
            segment->GetResourceKeyList(&keys, nullptr);
            for (const cVXPersistResourceKey& key : keys) {
                if (key.type != kSkinResourceType) {
                    continue;
                }
                cKJAutoRefCount<cIQVSkinEntry> entry = LoadSkinEntry(key);
                if (entry == nullptr) {
                    continue;
                }
                cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
                // Compared for equality, not as masks, so a skin made for several ages at once
                // does not match. The target's age must already be the new one here.
                if (base->Age() == target->Age() && base->Gender() == target->Gender()) {
                    faces.push_back(key);
                }
            }
            return faces;
        };
        tResourceKeyList faces = scan();
        // SaveAllFaces is called only when the segment has no matching face, and the second scan
        // picks up what it put there. If that finds none either, the loop below leaves the face
        // lists empty.
        if (faces.empty()) {
            SaveAllFaces(segment, GetGroup(), true, false, nullptr, nullptr);
            faces = scan();
        }
        for (uint32_t value : categories) {
            const uint16_t category = uint16_t(value);
            target->ClearEntries(kFace, category);
            for (const cVXPersistResourceKey& key : faces) {
                target->AddEntry(kFace, category, key);
            }
        }
    }

    target->SetupNakedEntries();

    // The hair family the character wears, kept unless a baby's tone comes with the game.
    cQVLID family;
    // Taken from the target after the merge, and only the first key of the default clothing
    // category counts. No hair, or hair that cannot be loaded, leaves the family empty and leads
    // to the free choice further down.
    const tResourceKeyList worn = ListOf(target, kHair, clothing);
    if (!worn.empty()) {
        if (cKJAutoRefCount<cIQVSkinEntry> entry = LoadSkinEntry(worn.front()); entry != nullptr) {
            family = entry->FamilyId();
        }
    }
    // Age() is the age this character is leaving, not the new one. Clearing the family drops the
    // baby's hair, so that new hair is chosen by flag. A tone with a creator id, or one the query
    // does not list, keeps the family.
    if (family != cQVLID::EmptyId && Age() == 0x20) {
        ivector<const cIQVHairToneEntry*> tones;
        catalog->QueryHairTones(&tones, 0xFF, 0xFF, 1, 0xFFFFFFFF, nullptr);
        for (const cIQVHairToneEntry* tone : tones) {
            if (tone->FamilyId() == target->HairColor()) {
                if (const_cast<cIQVHairToneEntry*>(tone)->AsIQVSkinEntryBase()->CreatorId() == cQVLID::EmptyId) {
                    family = cQVLID();
                }
                break;
            }
        }
    }

    // Local copies, because tPersonQuery keeps pointers to them.
    const cQVLID skinColor = target->SkinColor();
    const cQVLID hairColor = target->HairColor();
    const tPersonQuery person{target->Age(), target->Gender(), &skinColor, &hairColor};
    const cIQVSkinEntry* hair = nullptr;
    if (family != cQVLID::EmptyId) {
        tPersonQuery anyTone = person;
        anyTone.hairTone = nullptr;
        tPersonQuery emptyTone = person;
        emptyTone.hairTone = &cQVLID::EmptyId;
        // Goes from the closest match to the loosest: the same family in the current colour, the
        // same family in any colour, the first unflagged or naked hair in the current colour, and
        // last the same search with the empty tone.
        hair = HairEntryByFamily(catalog, person, kHair, clothing, family);
        if (hair == nullptr) {
            hair = HairEntryByFamily(catalog, anyTone, kHair, clothing, family);
        }
        if (hair == nullptr) {
            hair = FirstUnflaggedEntry(catalog, person, kHair, clothing);
        }
        if (hair == nullptr) {
            hair = FirstUnflaggedEntry(catalog, emptyTone, kHair, clothing);
        }
    } else {
        tSkinList skins;
        QueryPartSkins(catalog, person, kHair, clothing, skins);
        for (const cIQVSkinEntry* skin : skins) {
            // Without a family to keep, the first skin with flag 4 is preferred, and failing that
            // the last one listed.
            if ((FlagsOf(skin) & 4) != 0) {
                hair = skin;
                break;
            }
        }
        if (hair == nullptr && !skins.empty()) {
            hair = skins.back();
        }
        if (skins.empty()) {
            QueryPartSkins(catalog, person, kHair, naked, skins);
            const cIQVSkinEntry* normal = nullptr;
            for (const cIQVSkinEntry* skin : skins) {
                // Every bit of the naked category has to be present in the skin's category.
                if ((skin->Category() & naked) != naked) {
                    continue;
                }
                // An exact fitness match ends the search, while the first skin of fitness 0 is
                // kept in reserve. With a target level of 2 and skins of 0, 1 and 2, `normal` is
                // the first and `hair` becomes the third; without the third, the first is used.
                if (skin->FitnessType() == target->FitnessLevel()) {
                    hair = skin;
                    break;
                }
                if (normal == nullptr && skin->FitnessType() == 0) {
                    normal = skin;
                }
            }
            if (hair == nullptr) {
                hair = normal;
            }
        }
    }
    // Leaves before any hair or clothing list is cleared, so the target still has those the merge
    // gave it.
    if (hair == nullptr) {
        return false;
    }
    // Copied before the catalog is asked again.
    const cVXPersistResourceKey hairKey = KeyOf(hair);
    const cQVLID hairFamily = hair->FamilyId();
    const uint32_t hairFlags = FlagsOf(hair);
    // The hair found may be of another colour than the one asked for, so the record takes its tone
    // from the hair. The variants below are then looked up in that new colour.
    target->SetHairColor(hair->HairTone());

    const cQVLID newHairColor = target->HairColor();
    tSkinList variants;
    catalog->QuerySkins(&variants, target->Age(), target->Gender(), &skinColor, &newHairColor, target->Species(),
                        kHair, clothing, nullptr);
    for (uint32_t value : categories) {
        const uint16_t category = uint16_t(value);
        if (category == naked) {
            continue;
        }
        // The clothing copied by the merge was for the old age, so it goes from every category but
        // the naked one. Without `randomizeClothing` those lists stay empty.
        for (uint16_t part : {kHair, kTop, kBottom, kFullBody}) {
            target->ClearEntries(part, category);
        }
        cVXPersistResourceKey key = hairKey;
        // Hair with flag 2 is replaced in categories whose flags have bit 1. For hair flags 6 and
        // category flags 1, the first variant of the same family without flag 2, say one with
        // flags 4, takes its place. If there is none, the chosen hair is used there as well.
        if ((hairFlags & 2) != 0 && (catalog->GetCategoryFlags(category) & 1) != 0) {
            for (const cIQVSkinEntry* skin : variants) {
                if (skin->FamilyId() == hairFamily && (FlagsOf(skin) & 2) == 0) {
                    key = KeyOf(skin);
                    break;
                }
            }
        }
        target->AddEntry(kHair, category, key);
    }

    if (randomizeClothing) {
        // 0xFFDF is 0xFFFF without bit 0x20, so that single bit is clear when Randomize runs.
        target->SetValidParts(0xFFDF);
        target->Randomize(4, 0);
    }
    return true;
}

} // namespace nQVMKRCore
