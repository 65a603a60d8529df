/*
 * Enables each of five cosmetic buttons when at least one item of its kind fits the preview
 * outfit, and disables it otherwise. UpdateCosmeticsOptions reads the outfit's traits, gathers the
 * items behind the cosmetics bins through LoadCosmetic, then tests them kind by kind with Covers
 * and MatchesKind. The work is redone in full on each call, so it must be called again after the
 * outfit changes.
 */
#include "app/core/JQUIController.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJSysServPtr.h"
#include "framework/KJWinProcInterfaces.h"

namespace nPendra {

namespace {

using namespace nQVMKRCore;

using tCatalog = cKJSysServPtr<cIQVSkinCatalog, cIQVSkinCatalog::kIID, cQVSkinCatalog::kServiceID>;
using tBinCatalog = cKJSysServPtr<cIQVBinCatalog, cIQVBinCatalog::kIID, cQVBinCatalog::kServiceID>;

constexpr uint32_t kCosmeticsBinType = 16;

// What a cosmetic item offers, read from a texture or a mesh overlay.
struct tCosmetic {
    // A zero in the age, gender or category flags means no restriction, as Covers reads it.
    uint8_t ages = 0;
    uint8_t genders = 0;
    uint16_t category = 0;
    uint32_t subType = 0;
    uint32_t bin = 0;
    cQVLID skinTone;
    cQVLID hairTone;
};

// Tries the key as a texture overlay first and as a mesh overlay second. `base` is a plain pointer
// into whichever was loaded, so both references are declared outside the branches to keep the
// object alive until its age and gender are read. On false, `item` is unchanged.
bool LoadCosmetic(cIQVPersistSystem* persist, const cVXPersistResourceKey& key, tCosmetic& item) {
    cKJAutoRefCount<cIQVTextureOverlayEntry> texture;
    cKJAutoRefCount<cIQVMeshOverlayEntry> mesh;
    cIQVSkinEntryBase* base = nullptr;
    if (persist->GetResource(key, cIQVTextureOverlayEntry::kIID, texture.AsPPVoidParam(), 0, nullptr) &&
        texture != nullptr) {
        base = texture->AsIQVSkinEntryBase();
        item.category = texture->Category();
        item.subType = texture->SubType();
        item.bin = texture->BinIndex();
        item.skinTone = texture->SkinTone();
        item.hairTone = texture->HairTone();
    } else if (persist->GetResource(key, cIQVMeshOverlayEntry::kIID, mesh.AsPPVoidParam(), 0, nullptr) &&
               mesh != nullptr) {
        base = mesh->AsIQVSkinEntryBase();
        item.category = mesh->Category();
        item.subType = mesh->SubType();
        item.bin = mesh->BinIndex();
        item.skinTone = mesh->SkinTone();
        item.hairTone = mesh->HairTone();
    } else {
        return false;
    }
    item.ages = base->Age();
    item.genders = base->Gender();
    return true;
}

// Kinds 2 and 4 share subtype 0 and differ only by bin, 1 or 2; an item of subtype 0 in another
// bin belongs to no kind.
bool MatchesKind(const tCosmetic& item, int kind) {
    switch (kind) {
    case 1:
        return item.subType == 5;
    case 2:
        return item.subType == 0 && item.bin == 1;
    case 3:
        return item.subType == 4;
    case 4:
        return item.subType == 0 && item.bin == 2;
    case 5:
        return item.subType == 1;
    default:
        return false;
    }
}

// Every bit of `wanted` is in the item's flags, or the item has none.
bool Covers(uint32_t flags, uint32_t wanted) {
    // Flags 0x18 cover a wanted 0x08, but flags 0x08 do not cover a wanted 0x18. A wanted value of
    // 0 is covered by any flags.
    return flags == 0 || (flags & wanted) == wanted;
}

// The record's position of each kind's button: kinds 3, 1, 2, 5, 4.
constexpr int kButtonOfKind[6] = {-1, 1, 2, 0, 4, 3};

} // namespace

void UpdateCosmeticsOptions(cIJQUIController* controller, tCosmeticButtons* buttons,
                            nQVMKRCore::cIQVKivoOutfitData* outfit, bool ignoreCategory) {
    if (controller == nullptr || buttons == nullptr || outfit == nullptr) {
        return;
    }
    const cQVLID skinColor = outfit->SkinColor();
    const cQVLID hairColor = outfit->HairColor();
    const uint8_t ages = outfit->Age();
    const uint8_t genders = outfit->Gender();
    const uint16_t category = outfit->ActiveCategory();
    // Starting from the hair color itself means that, without a catalog or a matching tone, the
    // proxy test below accepts nothing extra.
    cQVLID proxy = hairColor;
    {
        tCatalog catalog;
        if (catalog != nullptr) {
            ivector<const cIQVHairToneEntry*> tones;
            catalog->QueryHairTones(&tones, ages, genders, outfit->Species(), 0xFFFFFFFF, nullptr);
            for (const cIQVHairToneEntry* tone : tones) {
                // The outfit's hair color is compared with the tone's family id, and the first
                // match supplies the proxy, under which items may also be listed.
                if (tone->FamilyId() == hairColor) {
                    proxy = tone->ProxyId();
                    break;
                }
            }
        }
    }
    tBinList bins;
    {
        tBinCatalog binCatalog;
        // Without the bin catalog the list stays empty, no items are loaded, and the buttons end
        // up disabled.
        if (binCatalog != nullptr) {
            binCatalog->GetSortedBins(bins, kCosmeticsBinType);
        }
    }
    // The bins' items, loaded once for the five kinds.
    std::vector<tCosmetic> items;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist != nullptr) {
        for (const auto& bin : bins) {
            if (bin == nullptr) {
                continue;
            }
            for (const auto& fragment : controller->GetBinFragments(bin->GetKey())) {
                tCosmetic item;
                // Fragments whose object is neither kind of overlay are left out here.
                if (fragment != nullptr && LoadCosmetic(persist, fragment->ObjectKey(), item)) {
                    items.push_back(item);
                }
            }
        }
    }
    for (int kind = 1; kind <= 5; ++kind) {
        bool found = false;
        for (const tCosmetic& item : items) {
            // All the conditions must hold for the same item. An empty tone id fits any outfit;
            // otherwise the skin tone must be equal, while the hair tone may equal the color or
            // its proxy.
            if (Covers(item.ages, ages) && Covers(item.genders, genders) &&
                (ignoreCategory || Covers(item.category, category)) && MatchesKind(item, kind) &&
                (item.skinTone == cQVLID::EmptyId || item.skinTone == skinColor) &&
                (item.hairTone == cQVLID::EmptyId || item.hairTone == hairColor || item.hairTone == proxy)) {
                found = true;
                break;
            }
        }
        // Kinds run from 1 to 5, so the table's -1 at index 0 is never used. Kind 3, for example,
        // sets button 0; a null button is skipped.
        if (cIVXWin* button = buttons->buttons[kButtonOfKind[kind]]) {
            button->SetFlag(cIVXWin::kFlagEnabled, found);
        }
    }
}

} // namespace nPendra
