// The accessories panel's commands: categories, cells, paging and the delete of a user-made overlay.
#include "app/core/JQUIController.h"
#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUICreateKivoTaskAccessories.h"
#include "app/editor/JQUserContentDelete.h"
#include "app/editor/internal/JQOverlayPanels.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/common/QVString.h"

namespace nPendra {

namespace {

using namespace nOverlayPanels;

// The overlay records a delete takes out of the skin catalog.
constexpr uint32_t kDeletedTypes[] = {0x2C1FD8A1, 0x0C1FE246};

bool IsWornOverlay(cIJQUIController* controller, const tOverlayOf& overlay) {
    return overlay.texture != nullptr ? IsWorn(controller, overlay.texture.operator->())
                                      : IsWorn(controller, overlay.mesh.operator->());
}

// The overlay action that switches the entry on (true) or off (false); null for an entry of neither kind.
cJQFaceEditAction* SwitchAction(const tOverlayOf& overlay, bool on) {
    if (overlay.texture != nullptr) {
        return new cJQActionFaceTextureOverlay(overlay.texture, on);
    }
    if (overlay.mesh != nullptr) {
        return new cJQActionFaceMeshOverlay(overlay.mesh, on);
    }
    return nullptr;
}

} // namespace

bool cJQUICreateKivoTaskAccessories::OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) {
    bool handled = false;
    if (OnPagingCommand(type, data, handled)) {
        return handled;
    }
    if (type != kButtonCommand) {
        return false;
    }
    for (const tCategory& category : kCategories) {
        if (data == category.button) {
            OnCategoryButton(data);
            return true;
        }
    }
    if (data == kDelete) {
        OnDelete(editor);
        return true;
    }
    if ((data & kCellIdBits) == kCellIdBits) {
        OnCell(editor, data);
        return true;
    }
    return false;
}

void cJQUICreateKivoTaskAccessories::OnCategoryButton(uint32_t id) {
    if (const cJQUISelectParts* parts = Parts()) {
        for (const tCategory& category : kCategories) {
            if (cIVXWinBtn* button = parts->Button(category.button)) {
                if (category.button == id) {
                    button->ToggleOn();
                } else {
                    button->ToggleOff();
                }
            }
        }
    }
    GetEntries();
    UpdateThumbnails();
}

void cJQUICreateKivoTaskAccessories::OnCell(cIJQUICreateKivo* editor, uint32_t id) {
    cKJAutoRefCount<cIVXWinBtn> button = ChildAs<cIVXWinBtn>(Control(kGrid), id);
    if (IsNoneCell(id)) {
        if (button != nullptr) {
            button->ToggleOff();
        }
        if (const tCategory* category = CurrentCategory()) {
            AddFaceOverlayAction(editor, new cJQActionRemoveOverlays(category->subType, category->bin));
        }
    } else {
        if (cIVXWin* remove = Control(kDelete)) {
            remove->SetFlag(cIVXWin::kWinFlagEnabled, false);
        }
        std::size_t position = 0;
        if (button != nullptr && FindCell(id, position)) {
            // The button has already changed its state with the click.
            AddFaceOverlayAction(editor, SwitchAction(tOverlayOf(mEntries[position]), button->IsOn()));
        }
    }
    ShowWorn();
}

void cJQUICreateKivoTaskAccessories::ShowWorn() {
    cIVXWin* remove = Control(kDelete);
    if (remove != nullptr) {
        remove->SetFlag(cIVXWin::kWinFlagEnabled, false);
    }
    for (const cKJAutoRefCount<cIVXWin>& window : CellButtons()) {
        cKJAutoRefCount<cIVXWinBtn> button;
        const uint32_t id = window->GetID();
        if (IsNoneCell(id) || !window->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam())) {
            continue;
        }
        std::size_t position = 0;
        const bool found = FindCell(id, position);
        const tOverlayOf overlay(found ? mEntries[position].operator->() : nullptr);
        if (overlay.Found() && IsWornOverlay(GetUIController(), overlay)) {
            button->ToggleOn();
            if (remove != nullptr) {
                remove->SetFlag(cIVXWin::kWinFlagEnabled, IsKeyUserContent(mEntries[position]->GetKey()));
            }
        } else {
            button->ToggleOff();
        }
    }
}

void cJQUICreateKivoTaskAccessories::OnDelete(cIJQUICreateKivo* editor) {
    if (editor == nullptr || !AskDeleteUserContent(GetUIController())) {
        return;
    }
    std::size_t position = 0;
    bool found = false;
    for (const cKJAutoRefCount<cIVXWin>& window : CellButtons()) {
        cKJAutoRefCount<cIVXWinBtn> button;
        if (window->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) && button->IsOn()) {
            found = FindCell(window->GetID(), position);
            break;
        }
    }
    if (!found) {
        return;
    }
    // Held: the undo below may list the panel again.
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> selected = mEntries[position];
    const cVXPersistResourceKey key = selected->GetKey();
    if (!IsKeyUserContent(key)) {
        return;
    }
    // Undoing is right only when the current action is the one that put this overlay on; any other is an
    // unrelated edit, and the overlay comes off by an edit of its own.
    if (CurrentSwitchedOn<cJQActionFaceTextureOverlay>(editor, key) ||
        CurrentSwitchedOn<cJQActionFaceMeshOverlay>(editor, key)) {
        editor->UndoAction();
    } else {
        AddFaceOverlayAction(editor, SwitchAction(tOverlayOf(selected), false));
    }
    DeleteUserContent(key, kDeletedTypes, GetUIController());
    GetEntries();
    UpdateThumbnails();
}

} // namespace nPendra
