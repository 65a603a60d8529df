#pragma once

#include <cstdint>

#include "app/core/JQUIController.h"
#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/JQUICreateKivoInterface.h"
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

} // namespace nPendra::nOverlayPanels
