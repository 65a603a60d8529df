// The make-up panel's commands: kinds, cells, paging and the delete of a user-made make-up.
#include "app/core/JQUIController.h"
#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUICreateKivoTaskMakeup.h"
#include "app/editor/JQUserContentDelete.h"
#include "app/editor/internal/JQOverlayPanels.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/common/QVString.h"

namespace nPendra {

namespace {

using namespace nOverlayPanels;

// The overlay records a delete takes out of the skin catalog.
constexpr uint32_t kDeletedTypes[] = {0x2C1FD8A1, 0x0C1FE246};

} // namespace

bool cJQUICreateKivoTaskMakeup::OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) {
    bool handled = false;
    if (OnPagingCommand(type, data, handled)) {
        return handled;
    }
    if (type != kButtonCommand) {
        return false;
    }
    for (const tKind& kind : kKinds) {
        if (data == kind.button) {
            OnKindButton(data);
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

void cJQUICreateKivoTaskMakeup::OnChange(cIJQUICreateKivo*) {
    EnableKindButtons();
    GetEntries();
    UpdateThumbnails();
}

void cJQUICreateKivoTaskMakeup::OnKindButton(uint32_t id) {
    if (const cJQUISelectParts* parts = Parts()) {
        for (const tKind& kind : kKinds) {
            if (cIVXWinBtn* button = parts->Button(kind.button)) {
                if (kind.button == id) {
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

void cJQUICreateKivoTaskMakeup::OnCell(cIJQUICreateKivo* editor, uint32_t id) {
    cKJAutoRefCount<cIVXWinBtn> button = ChildAs<cIVXWinBtn>(Control(kGrid), id);
    if (button != nullptr && IsNoneCell(id)) {
        button->ToggleOff();
        if (const tKind* kind = CurrentKind()) {
            AddFaceOverlayAction(editor, new cJQActionRemoveOverlays(kind->subType, kind->bin));
        }
    } else if (std::size_t position = 0; button != nullptr && FindCell(id, position)) {
        // The button has already changed its state with the click.
        AddFaceOverlayAction(editor, new cJQActionFaceTextureOverlay(mEntries[position], button->IsOn()));
    }
    ShowWorn();
}

void cJQUICreateKivoTaskMakeup::ShowWorn() {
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
        if (FindCell(id, position) && IsWorn(GetUIController(), mEntries[position].operator->())) {
            button->ToggleOn();
            if (remove != nullptr) {
                remove->SetFlag(cIVXWin::kWinFlagEnabled,
                                IsKeyUserContent(mEntries[position]->AsIQVSkinEntryBase()->GetKey()));
            }
        } else {
            button->ToggleOff();
        }
    }
}

void cJQUICreateKivoTaskMakeup::OnDelete(cIJQUICreateKivo* editor) {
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
    // Held: the undo below lists the panel again.
    const cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> selected = mEntries[position];
    const cVXPersistResourceKey key = selected->AsIQVSkinEntryBase()->GetKey();
    if (!IsKeyUserContent(key)) {
        return;
    }
    // Undoing is right only when the current action is the one that put this make-up on; any other is an
    // unrelated edit, and the make-up comes off by an edit of its own.
    if (CurrentSwitchedOn<cJQActionFaceTextureOverlay>(editor, key)) {
        editor->UndoAction();
    } else {
        AddFaceOverlayAction(editor, new cJQActionFaceTextureOverlay(selected, false));
    }
    DeleteUserContent(key, kDeletedTypes, GetUIController());
    EnableKindButtons();
    GetEntries();
    UpdateThumbnails();
}

} // namespace nPendra
