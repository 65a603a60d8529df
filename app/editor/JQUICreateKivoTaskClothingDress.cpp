// The clothing panel's edits: dressing from a thumbnail and deleting a user-made item; the action's
// operations.
#include <algorithm>

#include "app/core/JQUIController.h"
#include "app/editor/JQClothingAction.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUICreateKivoTaskClothing.h"
#include "app/editor/JQUserContentDelete.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVString.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {

namespace {

// Turns clicks in the clothing panel into undoable outfit changes and removes user-made items from
// the character, the history and the disk package. A thumbnail click reads what the preview wears
// in the shown category, builds the new top, bottom and full-body lists, and hands both states to
// the editor as one action. Apply and Undo then pass one of the two states back to the editor. A
// delete first finds a replacement item, has the editor swap the keys in its clothing actions, and
// only then deletes the package and lists the panel again.
constexpr uint32_t kReplacementFlag = 4;
constexpr uint8_t kSpecies = 1;
// What a clothing package holds besides its fragments: skins and hair tones leave the skin catalog.
constexpr uint32_t kDeletedTypes[] = {0x8C1580B5, 0xEBCF3E27};

using tKeys = cJQActionChangeClothing::tKeys;

// Copies the keys, so an action built from them does not depend on the preview's own list, which
// changes as the character is dressed. A missing list gives an empty one, the same as wearing
// nothing in that part.
tKeys Worn(nQVMKRCore::cIQVKivoOutfitData* preview, uint32_t part, uint32_t category) {
    const nQVMKRCore::tResourceKeyList* keys = preview->GetEntryList(uint16_t(part), uint16_t(category));
    return keys != nullptr ? tKeys(keys->begin(), keys->end()) : tKeys();
}

// The skins of the part and category for the preview's age and gender, in catalog order.
ivector<const nQVMKRCore::cIQVSkinEntry*> Query(nQVMKRCore::cIQVKivoOutfitData* preview, uint32_t part,
                                                uint32_t category) {
    // Stays empty when there is no catalog, so callers treat that case like a query without
    // matches.
    ivector<const nQVMKRCore::cIQVSkinEntry*> skins;
    if (nQVMKRCore::cIQVSkinCatalog* catalog = nQVMKRCore::OutfitSkinCatalog()) {
        catalog->QuerySkins(&skins, uint8_t(preview->Age()), uint8_t(preview->Gender()), nullptr, nullptr,
                            kSpecies, uint8_t(part), uint16_t(category), nullptr);
    }
    return skins;
}

// Does not check for null; the callers test the skin first. The cast is there because the base
// interface is reached through a non-const entry.
cVXPersistResourceKey KeyOf(const nQVMKRCore::cIQVSkinEntry* skin) {
    return const_cast<nQVMKRCore::cIQVSkinEntry*>(skin)->AsIQVSkinEntryBase()->GetKey();
}

bool Flagged(const nQVMKRCore::cIQVSkinEntry* skin) {
    return (const_cast<nQVMKRCore::cIQVSkinEntry*>(skin)->AsIQVSkinEntryBase()->Flags() & kReplacementFlag) !=
           0;
}

// The part's default item: the first skin flagged as a replacement; none when no skin is.
tKeys DefaultItem(nQVMKRCore::cIQVKivoOutfitData* preview, uint32_t part, uint32_t category) {
    for (const nQVMKRCore::cIQVSkinEntry* skin : Query(preview, part, category)) {
        if (skin != nullptr && Flagged(skin)) {
            return {KeyOf(skin)};
        }
    }
    return {};
}

bool Contains(const tKeys& keys, const cVXPersistResourceKey& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Whether the action is a clothing action that puts the item on.
bool PutsOn(cIJQUndoable* action, const cVXPersistResourceKey& item) {
    // Only the lists the action applies are searched, not its previous ones: an action that merely
    // took the item off does not count. A null action or one of another kind gives false.
    cKJAutoRefCount<cIJQActionChangeClothing> clothing;
    if (action == nullptr ||
        !action->QueryInterface(cIJQActionChangeClothing::kIID, clothing.AsPPVoidParam()) ||
        clothing == nullptr) {
        return false;
    }
    return Contains(clothing->Tops(), item) || Contains(clothing->Bottoms(), item) ||
           Contains(clothing->FullBodies(), item);
}

} // namespace

void cJQActionChangeClothing::Apply(cIJQUICreateKivo* editor) {
    if (editor != nullptr) {
        editor->SetCurrentClothing(mCategory, mCategory, mTops, mBottoms, mFullBodies);
    }
}

// Passes the same second category as Apply, since the previous lists were read from that category;
// only the first argument goes back to the category that was active before the click.
void cJQActionChangeClothing::Undo(cIJQUICreateKivo* editor) {
    if (editor != nullptr) {
        editor->SetCurrentClothing(mPreviousCategory, mCategory, mPreviousTops, mPreviousBottoms,
                                   mPreviousFullBodies);
    }
}

void cJQUICreateKivoTaskClothing::OnCell(cIJQUICreateKivo* editor, uint32_t id) {
    const uint32_t category = Category();
    const uint32_t outfit = Outfit();
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    // An empty cell names no item.
    nQVMKRCore::cIQVSkinEntry* entry = CellEntry(id);
    if (editor == nullptr || preview == nullptr || entry == nullptr) {
        return;
    }
    // Keeps a reference to the preview until the method ends, so it outlives the AddAction call
    // below.
    const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> held(preview);
    // A click on an item already worn only presses its button again and adds nothing to the
    // history. If the shown category is not the active one, the click goes on even for a worn
    // item, because the action then still has to switch the category.
    if (IsOutfitOn(id) && category == preview->ActiveCategory()) {
        nsVXWinUtils::SetButtonToggleState(editor->AsIVXWin(), id, true);
        return;
    }
    const uint32_t previousCategory = preview->ActiveCategory();
    // The worn lists come from the shown category, while previousCategory is the active one; the
    // action needs both to restore the state before the click.
    const tKeys tops = Worn(preview, cJQClothingListing::kTop, category);
    const tKeys bottoms = Worn(preview, cJQClothingListing::kBottom, category);
    const tKeys fullBodies = Worn(preview, cJQClothingListing::kFullBody, category);
    const tKeys clicked = {entry->AsIQVSkinEntryBase()->GetKey()};
    cKJAutoRefCount<cIJQUndoable> action;
    // A full body and a top with a bottom exclude each other. For example, with only a full body
    // worn, clicking a top gives that top, the default bottom and an empty full-body list; with a
    // bottom already worn, that bottom is kept. Clicking a full body empties both other lists. For
    // any other part no action is made.
    switch (outfit) {
    case cJQClothingListing::kTop:
        action = new cJQActionChangeClothing(
            category, clicked,
            !bottoms.empty() ? bottoms : DefaultItem(preview, cJQClothingListing::kBottom, category), {},
            previousCategory, tops, bottoms, fullBodies);
        break;
    case cJQClothingListing::kFullBody:
        action = new cJQActionChangeClothing(category, {}, {}, clicked, previousCategory, tops, bottoms,
                                             fullBodies);
        break;
    case cJQClothingListing::kBottom:
        action = new cJQActionChangeClothing(
            category, !tops.empty() ? tops : DefaultItem(preview, cJQClothingListing::kTop, category),
            clicked, {}, previousCategory, tops, bottoms, fullBodies);
        break;
    default:
        return;
    }
    editor->AddAction(action);
}

void cJQUICreateKivoTaskClothing::OnDelete(cIJQUICreateKivo* editor) {
    if (editor == nullptr || !AskDeleteUserContent(GetUIController())) {
        return;
    }
    nQVMKRCore::cIQVSkinEntry* selected = nullptr;
    // The item to delete is the entry behind the first pressed cell button, looked up only after
    // the user has confirmed.
    for (const cKJAutoRefCount<cIVXWin>& button : CellButtons()) {
        cKJAutoRefCount<cIVXWinBtn> toggle;
        if (button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam()) && toggle->IsOn()) {
            selected = CellEntry(button->GetID());
            break;
        }
    }
    nQVMKRCore::cIQVKivoOutfitData* preview =
        GetUIController() != nullptr ? GetUIController()->GetPreviewKivo() : nullptr;
    if (selected == nullptr || preview == nullptr) {
        return;
    }
    // Holds the entry for the rest of the method, because ResetCache below drops the lists that
    // show it.
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> item(selected);
    const cVXPersistResourceKey key = item->AsIQVSkinEntryBase()->GetKey();
    // Only user content has a package to delete, so any other item ends here before the history is
    // touched.
    if (!IsKeyUserContent(key)) {
        return;
    }
    // The query may list the item itself first; it never replaces itself.
    const nQVMKRCore::cIQVSkinEntry* replacement = nullptr;
    const nQVMKRCore::cIQVSkinEntry* firstOther = nullptr;
    // Searches by the item's own part and category, so the replacement fits the same slot. The
    // first flagged skin wins and ends the loop. If the query gives the item, then unflagged A,
    // then flagged B, the result is B; without B it is A.
    for (const nQVMKRCore::cIQVSkinEntry* skin : Query(preview, item->Outfit(), item->Category())) {
        if (skin == nullptr || KeyOf(skin) == key) {
            continue;
        }
        if (firstOther == nullptr) {
            firstOther = skin;
        }
        if (Flagged(skin)) {
            replacement = skin;
            break;
        }
    }
    if (replacement == nullptr) {
        replacement = firstOther;
    }
    // With no other skin for this slot the item stays, and neither the history nor the package
    // changes.
    if (replacement == nullptr) {
        return;
    }
    const cVXPersistResourceKey replacementKey = KeyOf(replacement);
    // The replace rewrites the clothing actions and applies the current one again: with one current that does
    // not put the item on, the character would keep wearing it, so an action that dresses the worn items of
    // the shown category again comes first.
    if (!PutsOn(editor->CurrentAction(), key)) {
        const uint32_t category = Category();
        const tKeys tops = Worn(preview, cJQClothingListing::kTop, category);
        const tKeys bottoms = Worn(preview, cJQClothingListing::kBottom, category);
        const tKeys fullBodies = Worn(preview, cJQClothingListing::kFullBody, category);
        // New and previous lists are the same, so the action changes no clothes; only the category
        // can differ between its two states.
        cKJAutoRefCount<cIJQUndoable> again(new cJQActionChangeClothing(
            category, tops, bottoms, fullBodies, preview->ActiveCategory(), tops, bottoms, fullBodies));
        editor->AddAction(again);
    }
    // The keys are replaced before the package goes, so that the clothing actions no longer name
    // the item once its resources are deleted.
    editor->ReplaceClothingItem(key, replacementKey);
    DeleteUserContent(key, kDeletedTypes, GetUIController());
    // ClearEntries of this panel keeps its lists, so a plain new listing would reuse the one that
    // still holds the deleted item.
    ResetCache();
    Relist();
}

} // namespace nPendra
