#pragma once

#include <cstdint>
#include <string>

#include "app/editor/JQUndoable.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"

namespace nQVMKRCore {
class cIQVMKRFaceSystem;
}

namespace nPendra {

class cIJQUICreateKivo;

// The undoable edits of the overlays worn on the edited character's face. The overlays live in the face
// system's operation stack; each action is known to the face system by its snapshot key, under which the
// stack as it was before the edit is stored (by the creator, AddFaceOverlayAction), and undoes by
// restoring that stack. Redo restores it and makes the edit again, which relies on the history's order
// (undo newest first, redo oldest first). Every step rebuilds the face through the editor: Apply with
// RebuildFace(false) (the creating panel brings itself up to date), Undo and Redo with RebuildFace(true),
// which also tells the current panel. The face system is looked up at each step. Main thread only.
class cJQFaceEditAction : public cJQActionBase {
public:
    // From the one counter of every face edit (NewFaceSnapshotKey), never 0, unique among the actions that
    // live.
    uint32_t SnapshotKey() const { return mSnapshotKey; }
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return false; }

protected:
    cJQFaceEditAction();
    // RestoreOperations under the key on the face system, when there is one.
    void RestoreStack(nQVMKRCore::cIQVMKRFaceSystem* faces) const;

private:
    uint32_t mSnapshotKey;
};

// The text the face system names an overlay by: its family id as cQVLID::ToString writes it.
std::string OverlayName(const cQVLID& family);

// Switches one texture overlay (a layer of the face texture) on (state true) or off (false): Apply
// PushOverlayOperation (name, state), which replaces the overlay that occupies the same bin.
class cJQActionFaceTextureOverlay final : public cJQFaceEditAction {
public:
    static constexpr uint32_t kIID = 0xAD2636C8;

    // Holds a reference to the entry (never null from the panels).
    cJQActionFaceTextureOverlay(nQVMKRCore::cIQVTextureOverlayEntry* overlay, bool state);
    ~cJQActionFaceTextureOverlay() override;

    void Apply(cIJQUICreateKivo* editor) override;
    void Undo(cIJQUICreateKivo* editor) override;
    void Redo(cIJQUICreateKivo* editor) override;

    // The held entry, no reference added.
    nQVMKRCore::cIQVTextureOverlayEntry* Overlay() const { return mOverlay; }
    bool State() const { return mState; }

protected:
    uint32_t OwnIID() const override { return kIID; }

private:
    cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> mOverlay;
    bool mState;
    // The overlay's name, made once: every Apply and Redo passes it.
    std::string mName;
};

// The same for one mesh overlay (an extra mesh on the head).
class cJQActionFaceMeshOverlay final : public cJQFaceEditAction {
public:
    static constexpr uint32_t kIID = 0x0D288EF9;

    cJQActionFaceMeshOverlay(nQVMKRCore::cIQVMeshOverlayEntry* overlay, bool state);
    ~cJQActionFaceMeshOverlay() override;

    void Apply(cIJQUICreateKivo* editor) override;
    void Undo(cIJQUICreateKivo* editor) override;
    void Redo(cIJQUICreateKivo* editor) override;

    nQVMKRCore::cIQVMeshOverlayEntry* Overlay() const { return mOverlay; }
    bool State() const { return mState; }

protected:
    uint32_t OwnIID() const override { return kIID; }

private:
    cKJAutoRefCount<nQVMKRCore::cIQVMeshOverlayEntry> mOverlay;
    bool mState;
    std::string mName;
};

// Switches off every overlay of one sub type, in one bin or (bin -1) in all: Apply
// RemoveOverlayOperations (sub type, bin). Still a step of the history when nothing of the kind is worn.
class cJQActionRemoveOverlays final : public cJQFaceEditAction {
public:
    static constexpr uint32_t kIID = 0x2D4ACFD2;

    cJQActionRemoveOverlays(nQVMKRCore::eSEOverlaySubTypeFlags subType, int32_t bin)
        : mSubType(subType), mBin(bin) {}

    void Apply(cIJQUICreateKivo* editor) override;
    void Undo(cIJQUICreateKivo* editor) override;
    void Redo(cIJQUICreateKivo* editor) override;

    nQVMKRCore::eSEOverlaySubTypeFlags SubType() const { return mSubType; }
    int32_t Bin() const { return mBin; }

protected:
    uint32_t OwnIID() const override { return kIID; }

private:
    nQVMKRCore::eSEOverlaySubTypeFlags mSubType;
    int32_t mBin;
};

// How a panel hands a new face action (count 0) on: the face system stores the current stack under the
// action's snapshot key, then the editor's AddAction takes and applies it. Without an editor the action is
// destroyed and nothing changes.
void AddFaceOverlayAction(cIJQUICreateKivo* editor, cJQFaceEditAction* action);

} // namespace nPendra
