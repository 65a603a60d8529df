#pragma once

#include <cstdint>
#include <vector>

#include "app/core/JQAgeGenderCallback.h"
#include "family/common/QVLID.h"
#include "resdb/VXPersistResourceKey.h"

class cIQVPersistDBSegment;
class cIVXWin;

namespace nQVMKRCore {
class cIQVSkinEntry;
}

namespace nPendra {

class cIJQUndoable;

// The character editor as its task panels and actions see it. Panels change the character only through
// AddAction; the actions' Apply and Undo call the set-current operations, which rebuild the preview
// character and tell the current panel (OnChange), so a panel may be re-entered from inside its own
// OnCommand. Main thread only; results of the character operations are not read by the callers.
class cIJQUICreateKivo : public cIJQAgeGenderCallback {
public:
    static constexpr uint32_t kIID = 0x2C8D6496;

    // The editor as its window, no reference added.
    virtual cIVXWin* AsIVXWin() = 0;

    // The history. AddAction drops the actions after the current one (never the first), appends the
    // action (one reference held), makes it current, applies it and sets the undo and redo buttons; null
    // changes nothing. CurrentAction lends the current action (null at the end). UndoAction and
    // RedoAction answer whether an action was undone or redone.
    virtual void AddAction(cIJQUndoable* action) = 0;
    virtual cIJQUndoable* CurrentAction() = 0;
    virtual bool UndoAction() = 0;
    virtual bool RedoAction() = 0;

    // The bin package (held) and group of the character being edited; before Init, by the UI controller.
    virtual void SetTargetSegment(uint32_t groupId, cIQVPersistDBSegment* segment) = 0;

    // What the actions call to put a state of the character on the preview and the alternate outfits.
    virtual void SetCurrentFitness(uint32_t fitness) = 0;
    virtual void SetCurrentOutfit(uint32_t age, uint32_t gender) = 0;
    virtual void SetCurrentSkinTone(const cQVLID& tone) = 0;
    virtual void SetCurrentEyeColor(const cQVLID& color) = 0;
    virtual void SetCurrentHair(nQVMKRCore::cIQVSkinEntry* hair) = 0;
    virtual void SetCurrentClothing(uint32_t activeCategory, uint32_t category,
                                    std::vector<cVXPersistResourceKey>& tops,
                                    std::vector<cVXPersistResourceKey>& bottoms,
                                    std::vector<cVXPersistResourceKey>& fullBodies) = 0;
    // Face rebuilds of the face panels and actions.
    virtual void UpdateFaceGeometry() = 0;
    virtual void UpdateFaceMaterial() = 0;
    virtual void RebuildFace(bool full) = 0;
    // A random character in a fresh history.
    virtual void RandomizeKivo() = 0;
    // Rewrite an item inside the history when a user-made item is replaced or deleted.
    virtual void ReplaceClothingItem(const cVXPersistResourceKey& oldItem,
                                     const cVXPersistResourceKey& newItem) = 0;
    virtual void ReplaceHairItem(const cVXPersistResourceKey& oldItem,
                                 const cVXPersistResourceKey& newItem) = 0;
    virtual void ReplaceSkinToneItem(const cQVLID& oldTone, const cQVLID& newTone) = 0;
    virtual void ReplaceEyeColorItem(const cQVLID& oldColor, const cQVLID& newColor) = 0;

protected:
    ~cIJQUICreateKivo() = default;
};

} // namespace nPendra
