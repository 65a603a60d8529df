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

constexpr uint16_t kHairPart = 1;
constexpr uint8_t kSpecies = 1;
constexpr uint8_t kHairOutfit = 1;
constexpr uint32_t kElderAge = 16;
constexpr uint32_t kReplacementFlag = 0x4;

cIQVSkinEntryBase* Base(const cIQVSkinEntry* entry) {
    return const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase();
}

const cIQVHairToneEntry* FindTone(const ivector<const cIQVHairToneEntry*>& tones, const cQVLID& family) {
    for (const cIQVHairToneEntry* entry : tones) {
        if (entry->FamilyId() == family) {
            return entry;
        }
    }
    return nullptr;
}

// Word by word, the first word first: most skins differ from the tones asked for in their first word.
bool Same(const cQVLID& left, const cQVLID& right) {
    return left.Word(0) == right.Word(0) && left.Word(1) == right.Word(1) && left.Word(2) == right.Word(2) &&
           left.Word(3) == right.Word(3);
}

} // namespace

const cIQVSkinEntry* ChooseHair(const ivector<const cIQVSkinEntry*>& skins, const cQVLID& family,
                                const cQVLID& tone, const cVXPersistResourceKey& hairKey, bool elder) {
    // The match of each rule, first in list order (rule 5: last). Once a rule has matched only the rules
    // before it are tested, so a long list costs little past its first good match.
    const cIQVSkinEntry* byRule[7] = {};
    int best = 7;
    const auto found = [&](int rule, const cIQVSkinEntry* skin) {
        if (byRule[rule] == nullptr || rule == 4) {
            byRule[rule] = skin;
        }
        best = rule < best ? rule : best;
    };
    for (const cIQVSkinEntry* skin : skins) {
        const bool sameFamily = Same(skin->FamilyId(), family);
        const cQVLID& skinTone = skin->HairTone();
        const bool sameTone = Same(skinTone, tone);
        if (sameFamily && sameTone) {
            if (Base(skin)->GetKey() == hairKey) {
                // Nothing can be preferred to the worn hair itself.
                return skin;
            }
            found(1, skin);
        }
        if (best <= 1) {
            continue;
        }
        const bool elderTone = Same(skinTone, kElderHairTone);
        if (elder && sameFamily && elderTone) {
            found(2, skin);
        }
        if (best > 3 && (elderTone || sameTone)) {
            if ((Base(skin)->Flags() & kReplacementFlag) != 0) {
                found(3, skin);
            }
            if (best >= 4) {
                found(4, skin);
            }
        }
        if (best > 5 && Same(skinTone, kDefaultHairTone)) {
            if (sameFamily) {
                found(5, skin);
            } else if (best > 6 && (Base(skin)->Flags() & kReplacementFlag) != 0) {
                found(6, skin);
            }
        }
    }
    return best < 7 ? byRule[best] : nullptr;
}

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

    // The catalog passes a skin for a category when the skin has no category or shares a bit with it; one
    // query for all categories, narrowed here per category, gives each category's list in the same order.
    ivector<const cIQVSkinEntry*> all;
    catalog->QuerySkins(&all, age, gender, nullptr, nullptr, kSpecies, kHairOutfit, 0, nullptr);
    ivector<const cIQVSkinEntry*> skins;
    const auto narrow = [&](uint16_t category) {
        skins.clear();
        for (const cIQVSkinEntry* skin : all) {
            const uint16_t worn = skin->Category();
            if (worn == 0 || (worn & category) != 0) {
                skins.push_back(skin);
            }
        }
    };

    ivector<const cIQVHairToneEntry*> tones;
    catalog->QueryHairTones(&tones, 0xFF, 0xFF, kSpecies, 0xFFFFFFFF, nullptr);
    const cQVLID tone =
        HairToneForAge(tones, family, hair->HairTone(), age, [&](ivector<const cIQVSkinEntry*>& found) {
            narrow(uint16_t(catalog->GetClothingDefaultCategory()));
            found = skins;
        });

    const std::vector<uint32_t>& values = catalog->GetCategoryValues();
    const std::vector<const char*>& names = catalog->GetCategoryNames();
    const uint32_t naked = catalog->GetNakedCategory();
    const std::size_t count = values.size() < names.size() ? values.size() : names.size();
    for (std::size_t index = 0; index < count; ++index) {
        const auto category = uint16_t(values[index]);
        if (values[index] == naked || (names[index] != nullptr && strcasecmp(names[index], "tryon") == 0)) {
            continue;
        }
        outfit->ClearEntries(kHairPart, category);
        narrow(category);
        if (const cIQVSkinEntry* chosen = ChooseHair(skins, family, tone, hairKey, elder)) {
            outfit->AddEntry(kHairPart, category, Base(chosen)->GetKey());
            outfit->SetHairColor(chosen->HairTone());
        }
    }
}

} // namespace nPendra
