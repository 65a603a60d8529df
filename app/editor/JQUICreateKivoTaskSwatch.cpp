/*
 * Lists the colours of one kind as swatches, marks the one the character has, and changes or
 * deletes a colour on a click. The base panel does the shared work: a derived panel's listing
 * feeds Append, ShowEntry paints one cell, and OnCommand routes a click to OnCell or OnDelete. The
 * derived panels supply what differs: where colours come from, which action applies them and what
 * replaces a deleted one. The entry list keeps the order, while two maps hold swatch and fragment
 * under the same resource key, so entries must go in through Append to stay in step.
 */
#include "app/editor/JQUICreateKivoTaskSwatch.h"

#include "app/core/JQUIController.h"
#include "app/editor/JQSwatchActions.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUserContentDelete.h"
#include "family/common/QVString.h"
#include "family/persist/QVStringSet.h"
#include "app/projects/support/JQImageResample.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "text/KJString.h"
#include "framework/VXFrameWork.h"
#include "restypes/VXPersistBufferResource.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"

namespace nPendra {

namespace {

constexpr uint32_t kCellScript = 0xEECA0013;
constexpr uint32_t kSwatchChild = 3;
constexpr uint32_t kMaskChild = 4;
constexpr uint32_t kBadgeChild = 5;
constexpr uint32_t kEyeColorSubType = 3;
constexpr uint32_t kAnyFlags = 0xFFFFFFFF;
constexpr uint32_t kSkinToneDeletedTypes[] = {0x4C158081, 0xEBCF3E27};
constexpr uint32_t kEyeColorDeletedTypes[] = {0x2C1FD8A1};

// Gives a null holder when there is no framework or the service does not answer, so callers must
// test it before use.
cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> BinCatalog() {
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> catalog;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID, nQVMKRCore::cIQVBinCatalog::kIID,
                                    catalog.AsPPVoidParam());
    }
    return catalog;
}

// Asks the persist system for the resource under the interface's own id. No persist system and a
// failed load both give null, and callers treat that as an entry to pass over.
template <typename Interface> cKJAutoRefCount<Interface> Load(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<Interface> out;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr || !persist->GetResource(key, Interface::kIID, out.AsPPVoidParam(), 0, nullptr)) {
        return nullptr;
    }
    return out;
}

// Walks the fragments of the bins of the type flags in sort order.
template <typename Visit> void ForEachBinFragment(cIJQUIController* controller, uint32_t types, Visit visit) {
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> catalog = BinCatalog();
    if (catalog == nullptr || controller == nullptr) {
        return;
    }
    nQVMKRCore::tBinList bins;
    catalog->GetSortedBins(bins, types);
    for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
        for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment :
             controller->GetBinFragments(bin->GetKey())) {
            if (fragment != nullptr) {
                // The visitor gets a borrowed pointer. One that keeps the fragment after the call
                // must take its own reference, as Append does through its holder.
                visit(fragment.operator->());
            }
        }
    }
}

cIVXWin* ChildOf(cIVXWin* window, uint32_t id) {
    return window != nullptr ? window->GetChildWindowFromIDRecursive(id) : nullptr;
}

template <typename Interface> cKJAutoRefCount<Interface> ChildAs(cIVXWin* window, uint32_t id) {
    cKJAutoRefCount<Interface> out;
    if (window != nullptr) {
        window->GetChildAsRecursive(id, Interface::kIID, out.AsPPVoidParam());
    }
    return out;
}

nQVMKRCore::cIQVKivoOutfitData* Preview(cIJQUIController* controller) {
    return controller != nullptr ? controller->GetPreviewKivo() : nullptr;
}

// Whether the action is one of the kind and gives the tone.
template <typename Kind> bool ActionGives(cIJQUndoable* action, const cQVLID& tone) {
    cKJAutoRefCount<Kind> kind;
    return action != nullptr && action->QueryInterface(Kind::kIID, kind.AsPPVoidParam()) && kind != nullptr &&
           kind->GetValue() == tone;
}

} // namespace

bool cJQSwatchPanel::IsListed(const cVXPersistResourceKey& key) const {
    // Every listed entry has its swatch key, so the map answers in logarithmic time.
    return mSwatches.count(key) != 0;
}

bool cJQSwatchPanel::Append(cIVXUnknown* entry, const cQVLID& family, const cVXPersistResourceKey& key,
                            const cVXPersistResourceKey& swatch, cIVXUnknown* fragment) {
    // One look-up both tells a listed key and keeps the swatch of a new one.
    if (!mSwatches.try_emplace(key, swatch).second) {
        return false;
    }
    // The position in this list is what ShowEntry and FindCell work with, so the order of the
    // Append calls is the order of the swatches.
    mEntries.push_back(tSwatch{cKJAutoRefCount<cIVXUnknown>(entry), family, key});
    if (fragment != nullptr) {
        // ClearEntries leaves this map alone, so a key listed again may still have its earlier
        // fragment; the new one takes its place.
        mFragments.insert_or_assign(key, cKJAutoRefCount<cIVXUnknown>(fragment));
    }
    return true;
}

// Goes from the key to the fragment, from there to its string set, and then to the string at the
// fragment's index. A colour listed without a fragment, such as a built-in tone, gives false, and
// so does an empty string.
bool cJQSwatchPanel::Caption(const cVXPersistResourceKey& key, cIVXString& caption) const {
    auto found = mFragments.find(key);
    cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
    if (found == mFragments.end() || found->second == nullptr ||
        !found->second->QueryInterface(nQVMKRCore::cIQVKivoFragment::kIID, fragment.AsPPVoidParam())) {
        return false;
    }
    cKJAutoRefCount<cIQVStringSet> strings = Load<cIQVStringSet>(fragment->StringSetKey());
    return strings != nullptr && strings->GetString(caption, fragment->StringIndex(), -1) &&
           caption.Strlen() > 0;
}

void cJQSwatchPanel::ClearEntries() {
    mEntries.clear();
    mSwatches.clear();
}

// Needs a position below the entry count and a button that is not null, as neither is checked. The
// badge, toggle and tip are set before the picture, so they are right even when the picture part
// returns early.
void cJQSwatchPanel::ShowEntry(std::size_t position, cIVXWin* button) {
    const tSwatch& swatch = mEntries[position];
    // Asked only of the entries shown: it loads the entry again.
    const bool userMade = IsKeyUserContent(swatch.key);
    cIVXWin* cell = button->GetParentWin();
    if (cIVXWin* badge = ChildOf(cell, kBadgeChild)) {
        badge->SetFlag(cIVXWin::kWinFlagVisible, userMade);
    }
    // The delete button follows the pressed colour alone, so it is touched only while that
    // colour's cell is painted. Here the toggle is only ever switched on.
    if (swatch.family == CharacterColour()) {
        cKJAutoRefCount<cIVXWinBtn> toggle;
        if (button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam())) {
            toggle->ToggleOn();
        }
        if (cIVXWin* remove = Control(Layout().remove)) {
            remove->SetFlag(cIVXWin::kWinFlagEnabled, userMade);
        }
    }
    cKJAutoRefCount<cIVXWinBtn> tipped;
    if (button->QueryInterface(cIVXWinBtn::kIID, tipped.AsPPVoidParam())) {
        // Emptied first, so that a cell which showed a captioned colour before does not keep that
        // tip for a colour without one.
        tipped->SetTipText(cKJString(""));
        if (cKJString caption; userMade && Caption(swatch.key, caption)) {
            tipped->SetTipText(caption);
        }
    }
    if (cell != nullptr) {
        cell->ShowWindow();
    }
    cKJAutoRefCount<cIVXWinBMP> mask = ChildAs<cIVXWinBMP>(cell, kMaskChild);
    cKJAutoRefCount<cIVXWinBMP> image = ChildAs<cIVXWinBMP>(cell, kSwatchChild);
    cKJAutoRefCount<cIVXBuffer> maskBuffer;
    // The mask gives both the size and the shape of the swatch; without it the cell keeps the
    // image it has.
    if (mask == nullptr || image == nullptr || !mask->GetBMP(cIVXBuffer::kIID, maskBuffer.AsPPVoidParam()) ||
        maskBuffer == nullptr) {
        return;
    }
    auto found = mSwatches.find(swatch.key);
    // A swatch key with instance 0 counts as having no picture, so no load is tried for it.
    if (found == mSwatches.end() || found->second.instance == 0) {
        return;
    }
    cKJAutoRefCount<cIVXPersistBufferResource> picture = Load<cIVXPersistBufferResource>(found->second);
    cKJAutoRefCount<cIVXBuffer> source;
    if (picture != nullptr) {
        *source.AsPPTypeParam() = picture->GetBuffer(); // with the reference the holder keeps
    }
    cKJAutoRefCount<cIVXBuffer> resampled;
    // The picture is brought to the mask's width and height before the mask is applied to it. The
    // cell's image changes only when both steps succeed.
    if (source != nullptr &&
        Resample(source, maskBuffer->Width(), maskBuffer->Height(), cIVXBuffer::kIID,
                 resampled.AsPPVoidParam(), true) &&
        resampled != nullptr && ApplyAlphaMask(maskBuffer, resampled)) {
        image->SetBMP(resampled);
    }
}

bool cJQSwatchPanel::OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) {
    bool handled = false;
    // Paging gets the command first. A true return ends the dispatch here, and the answer passed
    // on is the separate value in handled.
    if (OnPagingCommand(type, data, handled)) {
        return handled;
    }
    if (type != kButtonCommand) {
        return false;
    }
    // All the bits of kCellIdBits must be set, not just some of them. The command then counts as
    // handled even when OnCell finds no entry for the cell.
    if ((data & kCellIdBits) == kCellIdBits) {
        OnCell(editor, data);
        return true;
    }
    // A layout with 0 here has no delete button; without the first test a command with data 0
    // would start a delete.
    if (Layout().remove != 0 && data == Layout().remove) {
        OnDelete(editor);
        return true;
    }
    return false;
}

// Works in a fixed order: ask, find the pressed colour, pick a replacement, rewrite the history,
// delete the content, list again. Each early return comes before the first change, so a refused or
// impossible delete leaves everything as it was.
void cJQSwatchPanel::OnDelete(cIJQUICreateKivo* editor) {
    if (editor == nullptr || !AskDeleteUserContent(GetUIController())) {
        return;
    }
    std::size_t position = 0;
    bool found = false;
    // The pressed colour is read from the cell buttons, not from the character. The first button
    // that is on decides, and FindCell turns its id into a position in mEntries.
    for (const cKJAutoRefCount<cIVXWin>& button : CellButtons()) {
        cKJAutoRefCount<cIVXWinBtn> toggle;
        if (button->QueryInterface(cIVXWinBtn::kIID, toggle.AsPPVoidParam()) && toggle->IsOn()) {
            found = FindCell(button->GetID(), position);
            break;
        }
    }
    if (!found || !IsKeyUserContent(mEntries[position].key)) {
        return;
    }
    // A copy with its own reference to the entry, so the family and key stay valid through the
    // calls below whatever happens to mEntries.
    const tSwatch selected = mEntries[position];
    cQVLID replacement;
    if (!FindReplacement(selected.family, replacement)) {
        return;
    }
    // The replace rewrites the actions of the kind and applies the current one again; with another kind
    // current the character would keep the deleted colour, so an action of the kind to it comes first.
    if (!CurrentGives(editor->CurrentAction(), selected.family)) {
        cKJAutoRefCount<cIJQUndoable> action(MakeAction(selected.family, selected.family));
        editor->AddAction(action);
    }
    Replace(editor, selected.family, replacement);
    // Comes after the replace, so that the character and the history have moved to the replacement
    // before the content goes away.
    DeleteUserContent(selected.key, DeletedTypes(), GetUIController());
    // The list is rebuilt before the cells are painted, since ShowEntry reads mEntries by
    // position.
    GetEntries();
    UpdateThumbnails();
}

void cJQSwatchPanel::OnCell(cIJQUICreateKivo* editor, uint32_t id) {
    std::size_t position = 0;
    if (editor == nullptr || !FindCell(id, position)) {
        return;
    }
    const cQVLID family = mEntries[position].family;
    cIJQUndoable* current = editor->CurrentAction();
    // The current action already gives this colour, so a second one would only add an empty step
    // to the history. The button is set on again because the click may have switched it off.
    if (CurrentGives(current, family)) {
        nsVXWinUtils::SetButtonToggleState(editor->AsIVXWin(), id, true);
        return;
    }
    // The character's present colour is read before the action is applied and becomes the one undo
    // returns to. The holder takes the first reference to the action, which starts with a count of
    // 0.
    cKJAutoRefCount<cIJQUndoable> action(MakeAction(family, CharacterColour()));
    editor->AddAction(action);
}

cJQUICreateKivoTaskSkinTone::cJQUICreateKivoTaskSkinTone()
    : cJQSwatchPanel(tTaskPanelLayout{0x4403, 0x4401, 0x4402, 0x4404, 0x4405, kCellScript, 0, false, true}) {}

void cJQUICreateKivoTaskSkinTone::ListEntries() {
    ivector<const nQVMKRCore::cIQVSkinToneEntry*> tones;
    if (nQVMKRCore::cIQVSkinCatalog* catalog = nQVMKRCore::OutfitSkinCatalog()) {
        catalog->QuerySkinTones(&tones, 0xFF, 0xFF, 0xFF, kAnyFlags, nullptr);
    }
    // Pairs each built-in tone with its fixed swatch by index: builtIn 2 looks for the id (3, 0,
    // 0, 0) and takes kSwatches[2], 0xCA2A0230. A tone the catalog lacks is left out, and the
    // others keep their own swatches.
    for (uint32_t builtIn = 0; builtIn < 4; ++builtIn) {
        const cQVLID id(builtIn + 1, 0, 0, 0);
        for (const nQVMKRCore::cIQVSkinToneEntry* tone : tones) {
            auto* entry = const_cast<nQVMKRCore::cIQVSkinToneEntry*>(tone);
            if (entry != nullptr && entry->FamilyId() == id) {
                Append(entry, id, entry->AsIQVSkinEntryBase()->GetKey(),
                       cVXPersistResourceKey(kSwatchType, kSwatchGroup, kSwatches[builtIn], 0), nullptr);
                break;
            }
        }
    }
    // Runs after the built-in tones on purpose: Append refuses a key it already has, so a built-in
    // tone that is also in a bin keeps its place and fixed swatch.
    ForEachBinFragment(GetUIController(), kBinTypes, [this](nQVMKRCore::cIQVKivoFragment* fragment) {
        cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry> tone =
            Load<nQVMKRCore::cIQVSkinToneEntry>(fragment->ObjectKey());
        if (tone == nullptr || (tone->AsIQVSkinEntryBase()->Flags() & 1) != 0) {
            return;
        }
        Append(tone, tone->FamilyId(), tone->AsIQVSkinEntryBase()->GetKey(), fragment->IconKey(), fragment);
    });
}

// With the empty id no listed colour shows as pressed, unless its own family id is empty.
cQVLID cJQUICreateKivoTaskSkinTone::CharacterColour() const {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview(GetUIController());
    return preview != nullptr ? preview->SkinColor() : cQVLID::EmptyId;
}

bool cJQUICreateKivoTaskSkinTone::CurrentGives(cIJQUndoable* current, const cQVLID& tone) const {
    return ActionGives<cIJQActionSkinTone>(current, tone);
}

// The caller must put the result in a reference holder; nothing else frees it.
cIJQUndoable* cJQUICreateKivoTaskSkinTone::MakeAction(const cQVLID& newTone, const cQVLID& oldTone) const {
    return new cJQActionSkinTone(newTone, oldTone);
}

// Searches the whole catalog, not the listed entries, and takes the first tone whose id has 0 in
// Word(1) and is not the deleted one.
bool cJQUICreateKivoTaskSkinTone::FindReplacement(const cQVLID& deleted, cQVLID& replacement) const {
    ivector<const nQVMKRCore::cIQVSkinToneEntry*> tones;
    if (nQVMKRCore::cIQVSkinCatalog* catalog = nQVMKRCore::OutfitSkinCatalog()) {
        catalog->QuerySkinTones(&tones, 0xFF, 0xFF, 0xFF, kAnyFlags, nullptr);
    }
    for (const nQVMKRCore::cIQVSkinToneEntry* tone : tones) {
        const cQVLID& family = const_cast<nQVMKRCore::cIQVSkinToneEntry*>(tone)->FamilyId();
        if (family.Word(1) == 0 && !(family == deleted)) {
            replacement = family;
            return true;
        }
    }
    return false;
}

// Uses the editor unchecked; OnDelete has already turned a null one away.
void cJQUICreateKivoTaskSkinTone::Replace(cIJQUICreateKivo* editor, const cQVLID& deleted,
                                          const cQVLID& replacement) const {
    editor->ReplaceSkinToneItem(deleted, replacement);
}

// The span points at a constant array of static lifetime, so it stays valid after the call.
std::span<const uint32_t> cJQUICreateKivoTaskSkinTone::DeletedTypes() const {
    return kSkinToneDeletedTypes;
}

cJQUICreateKivoTaskEyeColor::cJQUICreateKivoTaskEyeColor()
    : cJQSwatchPanel(tTaskPanelLayout{0x4503, 0x4501, 0x4502, 0x4504, 0x4505, kCellScript, 0, false, true}) {}

void cJQUICreateKivoTaskEyeColor::ListEntries() {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview(GetUIController());
    const cQVLID skin = preview != nullptr ? preview->SkinColor() : cQVLID::EmptyId;
    // The skin tone is captured by reference, which holds because the walk ends before this method
    // returns.
    ForEachBinFragment(GetUIController(), kBinTypes, [this, &skin](nQVMKRCore::cIQVKivoFragment* fragment) {
        cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> overlay =
            Load<nQVMKRCore::cIQVTextureOverlayEntry>(fragment->ObjectKey());
        // An overlay with an empty skin tone suits every character; one with a tone must match the
        // character's. Without a preview character skin is empty too, so only the overlays free of
        // a tone are listed.
        if (overlay == nullptr || uint32_t(overlay->SubType()) != kEyeColorSubType ||
            (!(overlay->SkinTone() == cQVLID::EmptyId) && !(overlay->SkinTone() == skin))) {
            return;
        }
        Append(overlay, overlay->FamilyId(), overlay->AsIQVSkinEntryBase()->GetKey(), fragment->IconKey(),
               fragment);
    });
}

cQVLID cJQUICreateKivoTaskEyeColor::CharacterColour() const {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview(GetUIController());
    return preview != nullptr ? preview->EyeColor() : cQVLID::EmptyId;
}

bool cJQUICreateKivoTaskEyeColor::CurrentGives(cIJQUndoable* current, const cQVLID& tone) const {
    return ActionGives<cIJQActionEyeColor>(current, tone);
}

cIJQUndoable* cJQUICreateKivoTaskEyeColor::MakeAction(const cQVLID& newTone, const cQVLID& oldTone) const {
    return new cJQActionEyeColor(newTone, oldTone);
}

bool cJQUICreateKivoTaskEyeColor::FindReplacement(const cQVLID& deleted, cQVLID& replacement) const {
    nQVMKRCore::cIQVSkinCatalog* catalog = nQVMKRCore::OutfitSkinCatalog();
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview(GetUIController());
    // The preview is as necessary as the catalog, because the query is narrowed by the character's
    // skin tone.
    if (catalog == nullptr || preview == nullptr) {
        return false;
    }
    ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> overlays;
    const cQVLID skin = preview->SkinColor();
    catalog->QueryTextureOverlays(&overlays, 0xFF, 0xFF, 1, &skin, nullptr, nullptr, 0xFF, 0xFFFF);
    for (const nQVMKRCore::cIQVTextureOverlayEntry* overlay : overlays) {
        auto* entry = const_cast<nQVMKRCore::cIQVTextureOverlayEntry*>(overlay);
        // The query can return overlays of other sub-types, so they are passed over here along
        // with the deleted colour itself.
        if (uint32_t(entry->SubType()) != kEyeColorSubType || entry->FamilyId() == deleted) {
            continue;
        }
        // The first one that loads by its key.
        if (Load<nQVMKRCore::cIQVTextureOverlayEntry>(entry->AsIQVSkinEntryBase()->GetKey()) == nullptr) {
            return false;
        }
        replacement = entry->FamilyId();
        return true;
    }
    return false;
}

void cJQUICreateKivoTaskEyeColor::Replace(cIJQUICreateKivo* editor, const cQVLID& deleted,
                                          const cQVLID& replacement) const {
    editor->ReplaceEyeColorItem(deleted, replacement);
}

std::span<const uint32_t> cJQUICreateKivoTaskEyeColor::DeletedTypes() const {
    return kEyeColorDeletedTypes;
}

} // namespace nPendra
