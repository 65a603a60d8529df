// The accessories panel's commands: categories, cells, paging and the delete of a user-made overlay.
#include "app/core/JQUIController.h"
#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUICreateKivoTaskAccessories.h"
#include "app/editor/internal/JQOverlayPanels.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/common/QVString.h"

namespace nPendra {

namespace {

using namespace nOverlayPanels;

// The texture is asked about first and the mesh stands in when there is none. The mesh pointer is
// passed on without a test here, so ShowWorn checks Found() before calling.
bool IsWornOverlay(cIJQUIController* controller, const tOverlayOf& overlay) {
    return overlay.texture != nullptr ? IsWorn(controller, overlay.texture.operator->())
                                      : IsWorn(controller, overlay.mesh.operator->());
}

// The overlay action that switches the entry on (true) or off (false); null for an entry of neither kind.
cJQFaceEditAction* SwitchAction(const tOverlayOf& overlay, bool on) {
    // The texture is tried before the mesh, as in IsWornOverlay, so a click acts on the same
    // overlay whose worn state the cell shows.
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
    // Paging gets the first look at the command. Its answer comes back through handled, so a
    // command it recognises ends here even when handled is false.
    if (OnPagingCommand(type, data, handled)) {
        return handled;
    }
    return type == kButtonCommand &&
           RouteButton(
               data, kCategories, kDelete, [this](uint32_t id) { OnCategoryButton(id); },
               [this, editor] { OnDelete(editor); }, [this, editor](uint32_t id) { OnCell(editor, id); });
}

void cJQUICreateKivoTaskAccessories::OnCategoryButton(uint32_t id) {
    // The button is pressed before listing because CurrentCategory() reads the category from the
    // pressed button; with the order reversed the old category would still be current.
    PressAlone(Parts(), kCategories, id);
    GetEntries();
    UpdateThumbnails();
}

void cJQUICreateKivoTaskAccessories::OnCell(cIJQUICreateKivo* editor, uint32_t id) {
    cKJAutoRefCount<cIVXWinBtn> button = ChildAs<cIVXWinBtn>(Control(kGrid), id);
    if (IsNoneCell(id)) {
        if (button != nullptr) {
            // The none cell is an action and not a state, so its button is released again after
            // the click.
            button->ToggleOff();
        }
        if (const tCategory* category = CurrentCategory()) {
            AddFaceOverlayAction(editor, new cJQActionRemoveOverlays(category->subType, category->bin));
        }
    } else {
        // Disabled until ShowWorn below has worked out which worn overlay the delete button
        // follows.
        if (cIVXWin* remove = Control(kDelete)) {
            remove->SetFlag(cIVXWin::kWinFlagEnabled, false);
        }
        std::size_t position = 0;
        if (button != nullptr && FindCell(id, position)) {
            // The button has already changed its state with the click.
            AddFaceOverlayAction(editor, SwitchAction(tOverlayOf(mEntries[position]), button->IsOn()));
        }
    }
    // Runs after the action in both branches, so the pressed cells follow what the character wears
    // now and not what the click did to the button.
    ShowWorn();
}

void cJQUICreateKivoTaskAccessories::ShowWorn() {
    ShowWornCells(
        *this, Control(kDelete),
        [this](std::size_t position) {
            const tOverlayOf overlay(mEntries[position].operator->());
            return overlay.Found() && IsWornOverlay(GetUIController(), overlay);
        },
        [this](std::size_t position) { return IsKeyUserContent(mEntries[position]->GetKey()); });
}

void cJQUICreateKivoTaskAccessories::OnDelete(cIJQUICreateKivo* editor) {
    std::size_t position = 0;
    if (!ChosenForDelete(*this, editor, position)) {
        return;
    }
    // Held: the undo below may list the panel again.
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> selected = mEntries[position];
    // The lambda builds the action that switches this entry off, with the same texture or mesh
    // choice as a click. When false comes back the list and its thumbnails are left as they are.
    if (!TakeOffAndDelete<cJQActionFaceTextureOverlay, cJQActionFaceMeshOverlay>(
            editor, selected->GetKey(), [&selected] { return SwitchAction(tOverlayOf(selected), false); },
            GetUIController())) {
        return;
    }
    GetEntries();
    UpdateThumbnails();
}

} // namespace nPendra
