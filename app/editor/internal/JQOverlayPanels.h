#pragma once

#include <cstddef>
#include <cstdint>

#include "app/core/JQUIController.h"
#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/JQTaskPanel.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUISelectParts.h"
#include "app/editor/JQUserContentDelete.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXFrameWork.h"

// What the panels of face overlays (make-up, accessories) share: services held for one operation, the
// children of a cell, and whether the face wears an overlay. Main thread only.
namespace nPendra::nOverlayPanels {

using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

template <typename Interface> cKJAutoRefCount<Interface> Service(uint32_t serviceId, uint32_t iid) {
    cKJAutoRefCount<Interface> service;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(serviceId, iid, service.AsPPVoidParam());
    }
    return service;
}

template <typename Interface> cKJAutoRefCount<Interface> ChildAs(cIVXWin* window, uint32_t id) {
    cKJAutoRefCount<Interface> out;
    if (window != nullptr) {
        window->GetChildAsRecursive(id, Interface::kIID, out.AsPPVoidParam());
    }
    return out;
}

// The face system's answer for the preview character's face age and gender: the overlay is the one
// switched on in its bin. False without the face system or a preview character.
template <typename Entry> bool IsWorn(cIJQUIController* controller, Entry* overlay) {
    nQVMKRCore::cIQVKivoOutfitData* preview = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    tFaceSystem faces;
    if (preview == nullptr || faces == nullptr || overlay == nullptr) {
        return false;
    }
    return faces->OverlayOperation(FACEAGE(preview->Age()), FACEGENDER(preview->Gender()),
                                   OverlayName(overlay->FamilyId()).c_str());
}

// The texture or mesh overlay interface of a catalog entry (at most one of them is set), and its name.
struct tOverlayOf {
    cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> texture;
    cKJAutoRefCount<nQVMKRCore::cIQVMeshOverlayEntry> mesh;

    explicit tOverlayOf(cIVXUnknown* entry) {
        if (entry != nullptr &&
            !entry->QueryInterface(nQVMKRCore::cIQVTextureOverlayEntry::kIID, texture.AsPPVoidParam())) {
            entry->QueryInterface(nQVMKRCore::cIQVMeshOverlayEntry::kIID, mesh.AsPPVoidParam());
        }
    }
    bool Found() const { return texture != nullptr || mesh != nullptr; }
    cQVLID Family() const {
        return texture != nullptr ? texture->FamilyId()
               : mesh != nullptr  ? mesh->FamilyId()
                                  : cQVLID::EmptyId;
    }
    cQVLID HairTone() const {
        return texture != nullptr ? texture->HairTone()
               : mesh != nullptr  ? mesh->HairTone()
                                  : cQVLID::EmptyId;
    }
};

// Whether the editor's current action is the overlay action of `Action` that switched the entry of `key`
// on: the one edit whose undo takes that overlay off and nothing else.
template <typename Action>
bool CurrentSwitchedOn(cIJQUICreateKivo* editor, const cVXPersistResourceKey& key) {
    cIJQUndoable* current = editor != nullptr ? editor->CurrentAction() : nullptr;
    cKJAutoRefCount<cIJQUndoable> answered;
    if (current == nullptr || !current->QueryInterface(Action::kIID, answered.AsPPVoidParam()) ||
        answered == nullptr) {
        return false;
    }
    // Only that class answers its id.
    auto* action = static_cast<Action*>(static_cast<cIJQUndoable*>(answered));
    return action->State() && action->Overlay() != nullptr &&
           action->Overlay()->AsIQVSkinEntryBase()->GetKey() == key;
}

// A cell button's id names cell 0, the none cell, when its position bits are 0.
constexpr bool IsNoneCell(uint32_t id) {
    return (id & 0x0FFFFFFF) == 0;
}

// The overlay records a delete takes out of the skin catalog.
constexpr uint32_t kDeletedTypes[] = {0x2C1FD8A1, 0x0C1FE246};

// The panel's radio group of choices (kinds, categories), each with its `button`: the first choice whose
// button is pressed, or null when none is (or the panel has no control record).
template <typename Choice, std::size_t Count>
const Choice* FirstPressed(const cJQUISelectParts* parts, const Choice (&choices)[Count]) {
    if (parts == nullptr) {
        return nullptr;
    }
    for (const Choice& choice : choices) {
        if (parts->IsOn(choice.button)) {
            return &choice;
        }
    }
    return nullptr;
}

// Presses the choice button of `id` and releases the others of the group.
template <typename Choice, std::size_t Count>
void PressAlone(const cJQUISelectParts* parts, const Choice (&choices)[Count], uint32_t id) {
    if (parts == nullptr) {
        return;
    }
    for (const Choice& choice : choices) {
        if (cIVXWinBtn* button = parts->Button(choice.button)) {
            if (choice.button == id) {
                button->ToggleOn();
            } else {
                button->ToggleOff();
            }
        }
    }
}

// Routes a button command of an overlay panel: a choice button to onChoice(id), the delete button to
// onDelete(), a cell button to onCell(id). False, with nothing called, for any other button.
template <typename Choice, std::size_t Count, typename OnChoice, typename OnDelete, typename OnCell>
bool RouteButton(uint32_t id, const Choice (&choices)[Count], uint32_t deleteButton, OnChoice onChoice,
                 OnDelete onDelete, OnCell onCell) {
    for (const Choice& choice : choices) {
        if (id == choice.button) {
            onChoice(id);
            return true;
        }
    }
    if (id == deleteButton) {
        onDelete();
        return true;
    }
    if ((id & cJQTaskPanel::kCellIdBits) == cJQTaskPanel::kCellIdBits) {
        onCell(id);
        return true;
    }
    return false;
}

// Presses exactly the cells whose entry `worn(position)` answers true (the none cell stays as it is) and
// lets the delete button `remove` (may be null) follow the last worn one: enabled when
// `userMade(position)`, disabled when none is worn.
template <typename Worn, typename UserMade>
void ShowWornCells(const cJQTaskPanel& panel, cIVXWin* remove, Worn worn, UserMade userMade) {
    if (remove != nullptr) {
        remove->SetFlag(cIVXWin::kWinFlagEnabled, false);
    }
    for (const cKJAutoRefCount<cIVXWin>& window : panel.CellButtons()) {
        cKJAutoRefCount<cIVXWinBtn> button;
        const uint32_t id = window->GetID();
        if (IsNoneCell(id) || !window->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam())) {
            continue;
        }
        std::size_t position = 0;
        if (panel.FindCell(id, position) && worn(position)) {
            button->ToggleOn();
            if (remove != nullptr) {
                remove->SetFlag(cIVXWin::kWinFlagEnabled, userMade(position));
            }
        } else {
            button->ToggleOff();
        }
    }
}

// The start of the delete button's road: the user answered Yes to the delete question and the first
// pressed cell shows an entry, whose position is written. False without the editor, on any other answer,
// or when the first pressed cell is the none cell or no cell is pressed.
bool ChosenForDelete(const cJQTaskPanel& panel, cIJQUICreateKivo* editor, std::size_t& position);

// The rest of it for the user-made overlay of `key`: it comes off, by undoing the current action when that
// is one of `Actions` that switched it on (any other current action is an unrelated edit, so the overlay
// comes off by the action `takeOff()` makes, added to the editor), and its content is deleted. False, with
// nothing done, when the key is not user-made.
template <typename... Actions, typename TakeOff>
bool TakeOffAndDelete(cIJQUICreateKivo* editor, const cVXPersistResourceKey& key, TakeOff takeOff,
                      cIJQUIController* controller) {
    if (!IsKeyUserContent(key)) {
        return false;
    }
    if ((CurrentSwitchedOn<Actions>(editor, key) || ...)) {
        editor->UndoAction();
    } else {
        AddFaceOverlayAction(editor, takeOff());
    }
    DeleteUserContent(key, kDeletedTypes, controller);
    return true;
}

} // namespace nPendra::nOverlayPanels
