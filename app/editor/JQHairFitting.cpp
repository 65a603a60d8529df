// The hair of every outfit category, chosen for the outfit's age and gender in one pass over the
// category's hair skins: the first rule that yields a skin wins.
#include <strings.h>

#include "app/editor/JQHairFitting.h"
#include "app/editor/internal/JQHairChoice.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/KJSysServPtr.h"

namespace nPendra {

namespace {

using namespace nQVMKRCore;
using tCatalog = cKJSysServPtr<cIQVSkinCatalog, cIQVSkinCatalog::kIID, cQVSkinCatalog::kServiceID>;

// ApplyHairToOutfit both clears and adds under this part number, so the new hair takes the place
// of the old one.
constexpr uint16_t kHairPart = 1;
constexpr uint8_t kSpecies = 1;
constexpr uint8_t kHairOutfit = 1;
constexpr uint32_t kElderAge = 16;
// Marks a skin that ChooseHair may take from another family, in slots 3 and 6, when the wanted
// family offers nothing better.
constexpr uint32_t kReplacementFlag = 0x4;

cIQVSkinEntryBase* Base(const cIQVSkinEntry* entry) {
    return const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase();
}

// A tone is looked up by the family id of its tone entry, so a hair tone and the id of its entry
// are the same value. The first match wins; null means the catalog listed no such tone.
const cIQVHairToneEntry* FindTone(const ivector<const cIQVHairToneEntry*>& tones, const cQVLID& family) {
    for (const cIQVHairToneEntry* entry : tones) {
        if (entry->FamilyId() == family) {
            return entry;
        }
    }
    return nullptr;
}

// The rules in order of preference; rule 5 keeps its last match, the others their first.
struct tHairChoice {
    // Indexed by the rule numbers ChooseHair passes. A lower index is preferred, and a null slot
    // means no skin met that rule.
    const cIQVSkinEntry* byRule[7] = {};

    const cIQVSkinEntry* Best() const {
        for (const cIQVSkinEntry* chosen : byRule) {
            if (chosen != nullptr) {
                return chosen;
            }
        }
        return nullptr;
    }
};

} // namespace

// Each skin is tested against all the rules in one pass, and Best picks the lowest filled slot
// afterwards, so a late skin can still beat an earlier one. Tone outranks family: with a wanted
// tone that is neither the elder nor the default one, a family skin in the default tone fills slot
// 5, another family's skin in the wanted tone fills slot 4, and the latter is returned. Null when
// no rule matched.
const cIQVSkinEntry* ChooseHair(const ivector<const cIQVSkinEntry*>& skins, const cQVLID& family,
                                const cQVLID& tone, const cVXPersistResourceKey& hairKey, bool elder) {
    tHairChoice choice;
    const auto first = [&choice](int rule, const cIQVSkinEntry* skin) {
        if (choice.byRule[rule] == nullptr) {
            choice.byRule[rule] = skin;
        }
    };
    for (const cIQVSkinEntry* skin : skins) {
        const bool sameFamily = skin->FamilyId() == family;
        const cQVLID& skinTone = skin->HairTone();
        const bool sameTone = skinTone == tone;
        const bool elderTone = skinTone == kElderHairTone;
        const bool defaultTone = skinTone == kDefaultHairTone;
        const bool replacement = (Base(skin)->Flags() & kReplacementFlag) != 0;
        if (sameFamily && sameTone) {
            if (Base(skin)->GetKey() == hairKey) {
                // Nothing can be preferred to the worn hair itself.
                return skin;
            }
            first(1, skin);
        }
        // Only an elder gets the family's elder tone at this rank, directly behind the family's
        // hair in the wanted tone.
        if (elder && sameFamily && elderTone) {
            first(2, skin);
        }
        if (elderTone || sameTone) {
            if (replacement) {
                first(3, skin);
            }
            // Overwritten at each match, unlike the slots filled through `first`, so the order of
            // the query decides which skin remains.
            choice.byRule[4] = skin;
        }
        if (sameFamily && defaultTone) {
            first(5, skin);
        }
        if (defaultTone && replacement) {
            first(6, skin);
        }
    }
    return choice.Best();
}

// Returns either the given tone unchanged or one of the two fallback tones. A tone whose entry
// covers the age passes at once; `queryDefaultSkins` runs only when the entry exists but lacks the
// age bit.
cQVLID HairToneForAge(const ivector<const cIQVHairToneEntry*>& tones, const cQVLID& family,
                      const cQVLID& tone, uint32_t age,
                      const std::function<void(ivector<const cIQVSkinEntry*>&)>& queryDefaultSkins) {
    const bool elder = age == kElderAge;
    const cIQVHairToneEntry* toneEntry = FindTone(tones, tone);
    if (toneEntry != nullptr &&
        (const_cast<cIQVHairToneEntry*>(toneEntry)->AsIQVSkinEntryBase()->Age() & age) != age) {
        // The tone is not made for this age: the family's own tone of the age must exist instead.
        ivector<const cIQVSkinEntry*> skins;
        queryDefaultSkins(skins);
        // Skins are matched on the first word of the tone only, while FindTone then compares the
        // whole id.
        const uint32_t wanted = elder ? kElderHairTone.Word(0) : kDefaultHairTone.Word(0);
        toneEntry = nullptr;
        for (const cIQVSkinEntry* skin : skins) {
            if (skin->FamilyId() == family && skin->HairTone().Word(0) == wanted) {
                toneEntry = FindTone(tones, skin->HairTone());
                break;
            }
        }
    }
    if (toneEntry == nullptr) {
        return elder ? kElderHairTone : kDefaultHairTone;
    }
    return tone;
}

// The family, tone and key are read from the hair once, before the loop, so each category is
// matched against the same wish and not against the choice of the previous one.
void ApplyHairToOutfit(cIQVKivoOutfitData* outfit, cIQVSkinEntry* hair) {
    tCatalog catalog;
    if (outfit == nullptr || hair == nullptr || catalog == nullptr) {
        return;
    }
    const cQVLID family = hair->FamilyId();
    const cVXPersistResourceKey hairKey = hair->AsIQVSkinEntryBase()->GetKey();
    const uint8_t age = outfit->Age();
    const uint8_t gender = outfit->Gender();
    const bool elder = age == kElderAge;

    ivector<const cIQVHairToneEntry*> tones;
    catalog->QueryHairTones(&tones, 0xFF, 0xFF, kSpecies, 0xFFFFFFFF, nullptr);
    // The tone is settled once for all categories, with the skins of the default clothing category
    // as evidence of what the family offers at this age.
    const cQVLID tone =
        HairToneForAge(tones, family, hair->HairTone(), age, [&](ivector<const cIQVSkinEntry*>& skins) {
            catalog->QuerySkins(&skins, age, gender, nullptr, nullptr, kSpecies, kHairOutfit,
                                uint16_t(catalog->GetClothingDefaultCategory()), nullptr);
        });
    ivector<const cIQVSkinEntry*> skins;

    const std::vector<uint32_t>& values = catalog->GetCategoryValues();
    const std::vector<const char*>& names = catalog->GetCategoryNames();
    const uint32_t naked = catalog->GetNakedCategory();
    // The two lists run in parallel by index; the shorter one bounds the loop should their lengths
    // differ.
    const std::size_t count = values.size() < names.size() ? values.size() : names.size();
    for (std::size_t index = 0; index < count; ++index) {
        const auto category = uint16_t(values[index]);
        if (values[index] == naked || (names[index] != nullptr && strcasecmp(names[index], "tryon") == 0)) {
            continue;
        }
        // Cleared before the search, so a category without a match ends up without hair instead of
        // keeping one chosen for another family or age.
        outfit->ClearEntries(kHairPart, category);
        catalog->QuerySkins(&skins, age, gender, nullptr, nullptr, kSpecies, kHairOutfit, category, nullptr);
        if (const cIQVSkinEntry* chosen = ChooseHair(skins, family, tone, hairKey, elder)) {
            outfit->AddEntry(kHairPart, category, Base(chosen)->GetKey());
            // The outfit has one hair colour for all categories, so each match overwrites the
            // colour set by the one before.
            outfit->SetHairColor(chosen->HairTone());
        }
    }
}

} // namespace nPendra
