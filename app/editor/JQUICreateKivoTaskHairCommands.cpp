// The hair panel's commands: the cells, the tone buttons, the delete, and its refresh after a change.
#include "app/editor/JQUICreateKivoTaskHair.h"

#include "app/core/JQUIController.h"
#include "app/editor/JQHairAction.h"
#include "app/editor/JQHairTones.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUserContentDelete.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {

namespace {

// Handles the hair panel's buttons and brings the panel back in step with the character after a
// change. A cell or tone click looks up a hair and adds an action that carries the new and the old
// one; the custom tone button only changes what is listed. OnChange compares the preview with the
// age, gender, category and tone of the last listing, then either moves the selection or lists
// again. Deleting replaces the hair in the history before its package is removed. Wherever a tone
// is set, the buttons must change before GetEntries, because the listing reads its tone from them.
constexpr uint32_t kDefaultFlag = 0x4;
constexpr uint8_t kHumanSpecies = 1;
constexpr uint8_t kHairOutfit = 1;
// A deleted hair package's skins and hair tones leave the skin catalog.
constexpr uint32_t kDeletedTypes[] = {0xEBCF3E27, 0x8C1580B5};

// Null gives a default key, so an empty selection can be passed in as it is.
cVXPersistResourceKey KeyOf(nQVMKRCore::cIQVSkinEntry* entry) {
    return entry != nullptr ? entry->AsIQVSkinEntryBase()->GetKey() : cVXPersistResourceKey();
}

nQVMKRCore::cIQVSkinEntry* Mutable(const nQVMKRCore::cIQVSkinEntry* entry) {
    return const_cast<nQVMKRCore::cIQVSkinEntry*>(entry);
}

void AddHairAction(cIJQUICreateKivo* editor, nQVMKRCore::cIQVSkinEntry* newEntry,
                   nQVMKRCore::cIQVSkinEntry* oldEntry) {
    cKJAutoRefCount<cIJQUndoable> action(new cJQActionChangeHair(newEntry, oldEntry));
    editor->AddAction(action);
}

} // namespace

bool cJQUICreateKivoTaskHair::OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) {
    bool handled = false;
    // Paging commands are taken first, and their own result is returned; what follows sees only
    // button commands.
    if (OnPagingCommand(type, data, handled)) {
        return handled;
    }
    if (type != kButtonCommand) {
        return false;
    }
    // A cell is recognised by having all the bits of the mask set, and its whole id is passed on
    // so that OnCell can find its position.
    if ((data & kCellIdBits) == kCellIdBits) {
        OnCell(editor, data);
        return true;
    }
    if (data == kDeleteButton) {
        OnDelete(editor);
        return true;
    }
    if (data == kHairToneCustomButton) {
        SetUIState(kHairToneCustom);
        // SetUIState leaves mTone alone, so mTone still tells the tone of the last listing; a
        // second click on the custom button therefore lists nothing again.
        if (mTone != kHairToneCustom) {
            GetEntries();
            UpdateThumbnails();
        }
        return true;
    }
    // Tone indexes start at 2 here because 1 stands for no tone; the custom tone was handled
    // above, as it dresses no hair.
    for (int toneIndex = 2; toneIndex <= kHairToneGrey; ++toneIndex) {
        if (data == HairToneButton(toneIndex)) {
            ChangeTone(toneIndex, editor);
            return true;
        }
    }
    return false;
}

void cJQUICreateKivoTaskHair::MarkSelected(uint32_t pressedId) {
    // The delete button starts out disabled and is enabled again only by a pressed cell, so it
    // stays off when the selected hair is on another page.
    if (cIVXWin* remove = Control(kDeleteButton)) {
        remove->SetFlag(cIVXWin::kWinFlagEnabled, false);
    }
    // The key is that of mSelected even when pressedId names the cell. A null selection would give
    // a default key, and OnChange avoids that by testing mSelected before it calls with 0.
    const cVXPersistResourceKey selected = KeyOf(mSelected);
    const bool userMade = mSelected != nullptr && IsKeyUserContent(selected);
    for (const cKJAutoRefCount<cIVXWin>& button : CellButtons()) {
        bool on = false;
        if (pressedId != 0) {
            // With an id given, exactly that button is pressed and the listed hairs are not looked
            // at. Otherwise a button without a mapped cell is released.
            on = button->GetID() == pressedId;
        } else if (std::size_t position = 0; FindCell(button->GetID(), position)) {
            on = KeyOf(Entries()[position]) == selected;
        }
        cKJAutoRefCount<cIVXWinBtn> toggle;
        if (button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam())) {
            if (on) {
                toggle->ToggleOn();
            } else {
                toggle->ToggleOff();
            }
        }
        if (on && userMade) {
            if (cIVXWin* remove = Control(kDeleteButton)) {
                remove->SetFlag(cIVXWin::kWinFlagEnabled, true);
            }
        }
    }
}

void cJQUICreateKivoTaskHair::OnCell(cIJQUICreateKivo* editor, uint32_t id) {
    std::size_t position = 0;
    if (editor == nullptr || mSelected == nullptr || !FindCell(id, position)) {
        return;
    }
    // Clicked and old are held by their own references, so both hairs stay alive even if the list
    // or the selection is replaced while the action is added.
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> clicked = Entries()[position];
    // Clicking the hair already worn presses its button again instead of adding a change that does
    // nothing to the history.
    if (KeyOf(clicked) == KeyOf(mSelected)) {
        nsVXWinUtils::SetButtonToggleState(editor->AsIVXWin(), id, true);
        return;
    }
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> old = mSelected;
    AddHairAction(editor, clicked, old);
    MarkSelected(id);
}

void cJQUICreateKivoTaskHair::OnChange(cIJQUICreateKivo*) {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    if (preview == nullptr) {
        return;
    }
    const bool sameAge = preview->Age() == mAge;
    const bool sameGender = preview->Gender() == mGender;
    // Age, gender and category must all match the last listing before the tone decides; a
    // difference in one of them leads to a new listing.
    if (sameAge && sameGender && preview->ActiveCategory() == mCategory) {
        const uint32_t word = preview->HairColor().Word(0);
        // Colour words 1 to 5 map to tone indexes 2 to 6, so 3 gives 4; 0, 6 or anything higher
        // counts as the custom tone.
        const int tone = word >= 1 && word <= 5 ? int(word) + 1 : kHairToneCustom;
        if (tone == mTone) {
            // The listed hairs are still right, so only the selection is read again and the cells
            // are marked by key.
            mSelected = CurrentHair();
            if (mSelected != nullptr) {
                MarkSelected(0);
            }
            return;
        }
        // The hair now has another tone than the list, so the buttons are set from the character
        // before the new listing reads them.
        SetUIState(0);
    } else if (!sameGender || (!sameAge && (preview->Age() == kElderAge || mAge == kElderAge))) {
        // Other age changes, and a change of category alone, keep the pressed tone button and list
        // the hairs again in that tone.
        SetUIState(0);
    }
    GetEntries();
    UpdateThumbnails();
}

void cJQUICreateKivoTaskHair::ChangeTone(int toneIndex, cIJQUICreateKivo* editor) {
    if (mSelected == nullptr || editor == nullptr) {
        return;
    }
    SetUIState(toneIndex);
    // The button is set first, so that a click on the tone already listed leaves it pressed
    // although nothing else happens.
    if (toneIndex == mTone) {
        return;
    }
    const cQVLID wanted = HairToneOfIndex(toneIndex);
    nQVMKRCore::cIQVSkinCatalog* catalog = nQVMKRCore::OutfitSkinCatalog();
    if (catalog == nullptr) {
        return;
    }
    ivector<const nQVMKRCore::cIQVSkinEntry*> skins;
    // Asks for the age, gender and category of the last listing with no tone filter; the loops
    // below compare the tones themselves.
    catalog->QuerySkins(&skins, uint8_t(mAge), uint8_t(mGender), nullptr, nullptr, kHumanSpecies, kHairOutfit,
                        mCategory, nullptr);
    const cQVLID& family = mSelected->FamilyId();
    nQVMKRCore::cIQVSkinEntry* chosen = nullptr;
    // There is no break, so the last match wins: if skins 3 and 7 both have the family and the
    // tone, 7 is chosen.
    for (const nQVMKRCore::cIQVSkinEntry* skin : skins) {
        if (skin != nullptr && skin->FamilyId() == family && skin->HairTone() == wanted) {
            chosen = Mutable(skin);
        }
    }
    // Runs only when the family has no hair in this tone, and stops at the first default hair of
    // the tone.
    for (auto at = skins.begin(); chosen == nullptr && at != skins.end(); ++at) {
        if (*at != nullptr && (*at)->HairTone() == wanted &&
            (Mutable(*at)->AsIQVSkinEntryBase()->Flags() & kDefaultFlag) != 0) {
            chosen = Mutable(*at);
        }
    }
    if (chosen != nullptr) {
        cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> old = mSelected;
        AddHairAction(editor, chosen, old);
    }
}

bool cJQUICreateKivoTaskHair::AskDelete() const {
    return AskDeleteUserContent(GetUIController());
}

bool cJQUICreateKivoTaskHair::FindReplacement(const cVXPersistResourceKey& deleted,
                                              cVXPersistResourceKey& replacement) const {
    nQVMKRCore::cIQVSkinCatalog* catalog = nQVMKRCore::OutfitSkinCatalog();
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    if (catalog == nullptr || preview == nullptr) {
        return false;
    }
    // An elder gets a grey default, anyone else one of tone index 2. OnDelete picks the tone
    // buttons by the same rule, so the new list shows the replacement's tone.
    const cQVLID tone = HairToneOfIndex(preview->Age() == kElderAge ? kHairToneGrey : 2);
    ivector<const nQVMKRCore::cIQVSkinEntry*> skins;
    catalog->QuerySkins(&skins, uint8_t(preview->Age()), uint8_t(preview->Gender()), nullptr, &tone,
                        kHumanSpecies, kHairOutfit, 1, nullptr);
    for (const nQVMKRCore::cIQVSkinEntry* skin : skins) {
        if (skin == nullptr) {
            continue;
        }
        const cVXPersistResourceKey key = Mutable(skin)->AsIQVSkinEntryBase()->GetKey();
        // A user-made default of the same tone would otherwise be its own replacement.
        if ((Mutable(skin)->AsIQVSkinEntryBase()->Flags() & kDefaultFlag) != 0 && !(key == deleted)) {
            replacement = key;
            return true;
        }
    }
    return false;
}

void cJQUICreateKivoTaskHair::OnDelete(cIJQUICreateKivo* editor) {
    // The tests run in this order so that the user is asked only when a user-made hair is
    // selected.
    if (editor == nullptr || mSelected == nullptr || !IsKeyUserContent(KeyOf(mSelected)) || !AskDelete()) {
        return;
    }
    // The dialog's loop may have changed the panel; the hair deleted is the one selected when it was asked.
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> deleted = mSelected;
    if (deleted == nullptr) {
        return;
    }
    const cVXPersistResourceKey key = KeyOf(deleted);
    // The replace rewrites the hair actions and applies the current one again; with another kind current
    // the character would keep the deleted hair, so a hair action to it comes first.
    cKJAutoRefCount<cIJQActionChangeHair> current;
    cIJQUndoable* action = editor->CurrentAction();
    if (action == nullptr || !action->QueryInterface(cIJQActionChangeHair::kIID, current.AsPPVoidParam())) {
        // The same hair is both new and old, so the action changes nothing on the character when
        // it is applied or undone.
        AddHairAction(editor, deleted, deleted);
    }
    cVXPersistResourceKey replacement;
    // Without a replacement the package stays, since the history would otherwise keep naming a
    // hair that is gone.
    if (!FindReplacement(key, replacement)) {
        return;
    }
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    const int tone = preview != nullptr && preview->Age() == kElderAge ? kHairToneGrey : 2;
    SetUIState(tone);
    // The history must let go of the key before DeleteUserContent removes the resources behind it.
    editor->ReplaceHairItem(key, replacement);
    DeleteUserContent(key, kDeletedTypes, GetUIController());
    // Sets the tone once more after the replace and the delete, so that GetEntries is sure to list
    // in this tone.
    SetUIState(tone);
    GetEntries();
    UpdateThumbnails();
}

} // namespace nPendra
