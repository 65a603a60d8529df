/*
 * Carries out face overlay edits as operations on the face system's stack and takes them back by
 * restoring a stored stack. AddFaceOverlayAction stores the stack under the action's key and only
 * then passes the action to the editor. Apply pushes onto the stack as it stands, while Redo first
 * returns to the stored one. Without a face system the steps come down to rebuilding the face, and
 * without an editor they skip the rebuild.
 */
#include "app/editor/JQFaceOverlayActions.h"

#include "app/editor/JQFaceActions.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "framework/KJSysServPtr.h"

namespace nPendra {

namespace {

using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

// The slot the face system stores under: the key's bits as its signed 32-bit slot.
int32_t Slot(uint32_t key) {
    // Reverses the unsigned conversion in the cJQFaceEditAction constructor, so saving and
    // restoring use the same slot even for keys above 0x7FFFFFFF.
    return static_cast<int32_t>(key);
}

// Tests for null so that an action can be constructed without an entry; its name is then empty.
template <typename Entry> std::string NameOf(const cKJAutoRefCount<Entry>& overlay) {
    return overlay != nullptr ? OverlayName(overlay->FamilyId()) : std::string();
}

void Rebuild(cIJQUICreateKivo* editor, bool full) {
    if (editor != nullptr) {
        editor->RebuildFace(full);
    }
}

void PushOverlay(nQVMKRCore::cIQVMKRFaceSystem* faces, const std::string& name, bool state) {
    if (faces != nullptr) {
        faces->PushOverlayOperation(name.c_str(), state);
    }
}

void RemoveOverlays(nQVMKRCore::cIQVMKRFaceSystem* faces, nQVMKRCore::eSEOverlaySubTypeFlags subType,
                    int32_t bin) {
    if (faces != nullptr) {
        faces->RemoveOverlayOperations(subType, bin);
    }
}

} // namespace

std::string OverlayName(const cQVLID& family) {
    return family.ToString();
}

cJQFaceEditAction::cJQFaceEditAction() : mSnapshotKey(uint32_t(NewFaceSnapshotKey())) {}

void cJQFaceEditAction::RestoreStack(nQVMKRCore::cIQVMKRFaceSystem* faces) const {
    if (faces != nullptr) {
        faces->RestoreOperations(Slot(mSnapshotKey));
    }
}

// The name is read from mOverlay, which works because members are initialized in declaration
// order: mOverlay has to stay declared before mName.
cJQActionFaceTextureOverlay::cJQActionFaceTextureOverlay(nQVMKRCore::cIQVTextureOverlayEntry* overlay,
                                                         bool state)
    : mOverlay(overlay), mState(state), mName(NameOf(mOverlay)) {}

cJQActionFaceTextureOverlay::~cJQActionFaceTextureOverlay() = default;

// The inner block ends the life of the face system pointer before the editor rebuilds the face;
// the other steps do the same.
void cJQActionFaceTextureOverlay::Apply(cIJQUICreateKivo* editor) {
    {
        const tFaceSystem faces;
        PushOverlay(faces, mName, mState);
    }
    Rebuild(editor, false);
}

void cJQActionFaceTextureOverlay::Undo(cIJQUICreateKivo* editor) {
    {
        const tFaceSystem faces;
        RestoreStack(faces);
    }
    Rebuild(editor, true);
}

// Without the restore the operation would go on top of whatever the stack holds now, and a later
// Undo and Redo would no longer match the first edit.
void cJQActionFaceTextureOverlay::Redo(cIJQUICreateKivo* editor) {
    {
        const tFaceSystem faces;
        RestoreStack(faces);
        PushOverlay(faces, mName, mState);
    }
    Rebuild(editor, true);
}

cJQActionFaceMeshOverlay::cJQActionFaceMeshOverlay(nQVMKRCore::cIQVMeshOverlayEntry* overlay, bool state)
    : mOverlay(overlay), mState(state), mName(NameOf(mOverlay)) {}

cJQActionFaceMeshOverlay::~cJQActionFaceMeshOverlay() = default;

void cJQActionFaceMeshOverlay::Apply(cIJQUICreateKivo* editor) {
    {
        const tFaceSystem faces;
        PushOverlay(faces, mName, mState);
    }
    Rebuild(editor, false);
}

void cJQActionFaceMeshOverlay::Undo(cIJQUICreateKivo* editor) {
    {
        const tFaceSystem faces;
        RestoreStack(faces);
    }
    Rebuild(editor, true);
}

// Texture and mesh overlays go through the same operation, told apart by name alone.
void cJQActionFaceMeshOverlay::Redo(cIJQUICreateKivo* editor) {
    {
        const tFaceSystem faces;
        RestoreStack(faces);
        PushOverlay(faces, mName, mState);
    }
    Rebuild(editor, true);
}

void cJQActionRemoveOverlays::Apply(cIJQUICreateKivo* editor) {
    {
        const tFaceSystem faces;
        RemoveOverlays(faces, mSubType, mBin);
    }
    Rebuild(editor, false);
}

// The action keeps no list of the overlays it removed; the stored stack is what brings them back.
void cJQActionRemoveOverlays::Undo(cIJQUICreateKivo* editor) {
    {
        const tFaceSystem faces;
        RestoreStack(faces);
    }
    Rebuild(editor, true);
}

void cJQActionRemoveOverlays::Redo(cIJQUICreateKivo* editor) {
    {
        const tFaceSystem faces;
        RestoreStack(faces);
        // What is removed depends on what the stack holds, so the restore above has to come first.
        RemoveOverlays(faces, mSubType, mBin);
    }
    Rebuild(editor, true);
}

// The action arrives with no reference of its own, so hold takes one before anything else;
// AddAction has to take another for the action to outlive this call.
void AddFaceOverlayAction(cIJQUICreateKivo* editor, cJQFaceEditAction* action) {
    if (action == nullptr) {
        return;
    }
    // Held here so that an action nobody takes is destroyed.
    const cKJAutoRefCount<cIJQUndoable> hold(action);
    if (editor == nullptr) {
        return;
    }
    {
        tFaceSystem faces;
        if (faces != nullptr) {
            // Saved before AddAction, since a stack stored after the edit would already contain it
            // and Undo would change nothing.
            faces->SaveOperations(Slot(action->SnapshotKey()));
        }
    }
    editor->AddAction(action);
}

} // namespace nPendra
