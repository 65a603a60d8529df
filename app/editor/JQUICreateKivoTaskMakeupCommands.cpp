// The make-up panel's commands: kinds, cells, paging and the delete of a user-made make-up.
#include "app/core/JQUIController.h"
#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUICreateKivoTaskMakeup.h"
#include "app/editor/internal/JQOverlayPanels.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/common/QVString.h"

namespace nPendra {

namespace {

using namespace nOverlayPanels;

} // namespace

bool cJQUICreateKivoTaskMakeup::OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) {
    bool handled = false;
    // Paging gets the first look at each command, and when it recognises one, its `handled` is the
    // final answer. Of the rest, only button commands go on to the three handlers.
    if (OnPagingCommand(type, data, handled)) {
        return handled;
    }
    return type == kButtonCommand &&
           RouteButton(
               data, kKinds, kDelete, [this](uint32_t id) { OnKindButton(id); },
               [this, editor] { OnDelete(editor); }, [this, editor](uint32_t id) { OnCell(editor, id); });
}

void cJQUICreateKivoTaskMakeup::OnChange(cIJQUICreateKivo*) {
    EnableKindButtons();
    GetEntries();
    UpdateThumbnails();
}

void cJQUICreateKivoTaskMakeup::OnKindButton(uint32_t id) {
    // The press must come before GetEntries, because ListEntries learns the kind from the pressed
    // button. The thumbnails come last, since cells look up mEntries by position.
    PressAlone(Parts(), kKinds, id);
    GetEntries();
    UpdateThumbnails();
}

void cJQUICreateKivoTaskMakeup::OnCell(cIJQUICreateKivo* editor, uint32_t id) {
    cKJAutoRefCount<cIVXWinBtn> button = ChildAs<cIVXWinBtn>(Control(kGrid), id);
    if (button != nullptr && IsNoneCell(id)) {
        // The none cell acts as a plain push button, so the press left by the click is undone.
        // With no kind pressed, no action is added.
        button->ToggleOff();
        if (const tKind* kind = CurrentKind()) {
            // For button 0x4A08 this passes sub type 7 and bin 7, so overlays of sub type 7 in bin
            // 6 belong to the other kind.
            AddFaceOverlayAction(editor, new cJQActionRemoveOverlays(kind->subType, kind->bin));
        }
    } else if (std::size_t position = 0; button != nullptr && FindCell(id, position)) {
        // The button has already changed its state with the click.
        AddFaceOverlayAction(editor, new cJQActionFaceTextureOverlay(mEntries[position], button->IsOn()));
    }
    // Runs on every path, so the cells end up showing what is really worn, whatever state the
    // click left them in.
    ShowWorn();
}

void cJQUICreateKivoTaskMakeup::ShowWorn() {
    ShowWornCells(
        *this, Control(kDelete),
        [this](std::size_t position) { return IsWorn(GetUIController(), mEntries[position].operator->()); },
        [this](std::size_t position) {
            return IsKeyUserContent(mEntries[position]->AsIQVSkinEntryBase()->GetKey());
        });
}

void cJQUICreateKivoTaskMakeup::OnDelete(cIJQUICreateKivo* editor) {
    std::size_t position = 0;
    if (!ChosenForDelete(*this, editor, position)) {
        return;
    }
    // Held: the undo below lists the panel again.
    const cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> selected = mEntries[position];
    // The action built here switches the overlay off. If this step fails, the list and the buttons
    // stay as they are.
    if (!TakeOffAndDelete<cJQActionFaceTextureOverlay>(
            editor, selected->AsIQVSkinEntryBase()->GetKey(),
            [&selected] { return new cJQActionFaceTextureOverlay(selected, false); }, GetUIController())) {
        return;
    }
    // The deleted make-up may have been the last fitting one of its kind, so the buttons are
    // tested again.
    EnableKindButtons();
    GetEntries();
    UpdateThumbnails();
}

} // namespace nPendra
