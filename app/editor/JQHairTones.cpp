/*
 * Translates between hair tones, tone indexes and the six toggle buttons, and decides which hairs
 * of the catalog are listed for a character. The small conversions all rest on the index being the
 * tone's first word plus one for the tones 1 to 5. HairFits applies the listing rule to one entry
 * and ForEachHairEntry feeds entries to a visitor; SetHairToneState joins the two to learn whether
 * the custom button has anything to offer. The pressed buttons themselves hold the chosen tone,
 * which ActiveTone reads back.
 */
#include "app/editor/JQHairTones.h"

#include "app/core/JQUIController.h"
#include "app/editor/JQUISelectParts.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "framework/VXFrameWork.h"

namespace nPendra {

namespace {

constexpr uint32_t kHairBins = 0x80;
constexpr uint32_t kHairOutfit = 0x1;
constexpr uint32_t kUnlistedFlag = 0x1;
constexpr uint32_t kCustomFirstWord = 7;
constexpr int kFirstTone = 2;

// All wanted bits must be present, not just one: flags 0x6 contain 0x2 but not 0x3. A wanted value
// of 0 is always contained.
bool Contains(uint32_t flags, uint32_t wanted) {
    return (flags & wanted) == wanted;
}

void SetEnabled(const cJQUISelectParts& parts, uint32_t id, bool enabled) {
    if (cIVXWin* window = parts.Window(id)) {
        window->SetFlag(cIVXWin::kWinFlagEnabled, enabled);
    }
}

} // namespace

// The table starts at index 2, hence the subtraction: index 6 reads position 4, which is 0x4616,
// and index 7 reads position 5, which is 0x4615.
uint32_t HairToneButton(int toneIndex) {
    return toneIndex >= kFirstTone && toneIndex <= kHairToneCustom ? kHairToneButtons[toneIndex - kFirstTone]
                                                                   : 0;
}

int HairToneIndexOfColour(const cQVLID& hairColour) {
    const uint32_t word = hairColour.Word(0);
    if (word == 0) {
        return kHairToneNone;
    }
    // First word 3 gives index 4 and 5 gives the grey index 6. Word 6 presses the custom button
    // too, although HairToneListed lists no hair of that word.
    return word <= 5 ? int(word) + 1 : kHairToneCustom;
}

bool HairToneListed(const cQVLID& hairTone, int toneIndex) {
    const uint32_t word = hairTone.Word(0);
    if (toneIndex >= kFirstTone && toneIndex <= kHairToneGrey) {
        return word == uint32_t(toneIndex - 1);
    }
    return toneIndex == kHairToneCustom && word >= kCustomFirstWord;
}

// Index 4 gives first word 3. The custom index has no single tone to name and gets tone 1 like the
// others outside 2 to 6, so a caller has to treat it separately.
cQVLID HairToneOfIndex(int toneIndex) {
    const bool built = toneIndex >= kFirstTone && toneIndex <= kHairToneGrey;
    return cQVLID(built ? uint32_t(toneIndex - 1) : 1, 0, 0, 0);
}

// The cheap flag tests come first and the tone index last. An entry without a base interface never
// fits.
bool HairFits(nQVMKRCore::cIQVSkinEntry& entry, const tHairFit& fit) {
    nQVMKRCore::cIQVSkinEntryBase* base = entry.AsIQVSkinEntryBase();
    if (base == nullptr || !Contains(base->Age(), fit.age) || !Contains(base->Gender(), fit.gender)) {
        return false;
    }
    const uint32_t species = base->Species();
    if ((species != 0 && (species & 1) == 0) || (base->Flags() & kUnlistedFlag) != 0 ||
        (entry.Outfit() & kHairOutfit) == 0 || !Contains(entry.Category(), fit.category)) {
        return false;
    }
    // An entry with an empty skin tone suits every character; any other must equal the character's
    // tone as a whole id, not just in its first word.
    if (fit.skinTone != nullptr && !(entry.SkinTone() == cQVLID::EmptyId) &&
        !(entry.SkinTone() == *fit.skinTone)) {
        return false;
    }
    return HairToneListed(entry.HairTone(), fit.toneIndex);
}

// Every service is checked before the walk starts, so `visit` is either never called or called
// with all of them present.
void ForEachHairEntry(
    cIJQUIController* controller,
    const std::function<bool(nQVMKRCore::cIQVSkinEntry&, nQVMKRCore::cIQVKivoFragment&)>& visit) {
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> catalog;
    cIVXFrameWork* framework = KJGetFramework();
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (controller == nullptr || framework == nullptr || persist == nullptr ||
        !framework->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID, nQVMKRCore::cIQVBinCatalog::kIID,
                                     catalog.AsPPVoidParam()) ||
        catalog == nullptr) {
        return;
    }
    nQVMKRCore::tBinList bins;
    catalog->GetSortedBins(bins, kHairBins);
    for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
        if (bin == nullptr) {
            continue;
        }
        for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment :
             controller->GetBinFragments(bin->GetKey())) {
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry;
            // The resource is asked for as a skin entry, and a fragment that cannot supply one is
            // passed over without ending the walk. The holder lives for one turn, so a visitor
            // that keeps the entry needs its own reference.
            if (fragment == nullptr ||
                !persist->GetResource(fragment->ObjectKey(), nQVMKRCore::cIQVSkinEntry::kIID,
                                      entry.AsPPVoidParam(), 0, nullptr) ||
                entry == nullptr) {
                continue;
            }
            // Leaves both loops at once: a visitor's false ends the whole walk, not just the
            // current bin.
            if (!visit(*entry, *fragment)) {
                return;
            }
        }
    }
}

int ActiveTone(const cJQUISelectParts& parts) {
    for (int index = 0; index < 6; ++index) {
        if (parts.IsOn(kHairToneButtons[index])) {
            return index + kFirstTone;
        }
    }
    return kHairToneNone;
}

// The buttons are released first, because ActiveTone takes the first pressed one and a leftover
// would hide the new choice. Without a preview character the natural tones are enabled, and the
// grey and custom buttons are disabled.
void SetHairToneState(const cJQUISelectParts& parts, cIJQUIController* controller, int state) {
    for (uint32_t id : kHairToneButtons) {
        if (cIVXWinBtn* button = parts.Button(id)) {
            button->ToggleOff();
        }
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    const bool elder = preview != nullptr && preview->Age() == kElderAge;
    for (int index = 0; index < 4; ++index) {
        SetEnabled(parts, kHairToneButtons[index], !elder);
    }
    SetEnabled(parts, kHairToneGreyButton, elder);
    bool custom = false;
    if (preview != nullptr) {
        const cQVLID skin = preview->SkinColor();
        // The fit points at the local `skin`, which therefore has to outlive the walk below.
        const tHairFit fit{preview->Age(), preview->Gender(), preview->ActiveCategory(), &skin,
                           kHairToneCustom};
        ForEachHairEntry(controller, [&](nQVMKRCore::cIQVSkinEntry& entry, nQVMKRCore::cIQVKivoFragment&) {
            custom = HairFits(entry, fit);
            // One fitting hair is enough, so the walk stops there and `custom` keeps the result of
            // the last entry tested.
            return !custom;
        });
    }
    SetEnabled(parts, kHairToneCustomButton, custom);
    int pressed = state;
    if (state == 0) {
        pressed = preview != nullptr ? HairToneIndexOfColour(preview->HairColor()) : kHairToneNone;
    }
    if (cIVXWinBtn* button = parts.Button(HairToneButton(pressed))) {
        button->ToggleOn();
    }
}

} // namespace nPendra
