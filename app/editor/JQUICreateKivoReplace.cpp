// The replace operations: an item that is replaced or deleted is rewritten in every action of the history
// that holds it, oldest first, and the current action is made again so that the character shows the result.
#include <algorithm>

#include "app/editor/JQActionKinds.h"
#include "app/editor/JQUICreateKivo.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"

namespace nPendra {

namespace {

// Runs `rewrite` on every action of the history answering `Kind`, with the query's reference held.
template <typename Kind, typename Rewrite>
void ForEachOfKind(const std::vector<cKJAutoRefCount<cIJQUndoable>>& history, Rewrite rewrite) {
    // QueryInterface picks the actions by what they answer, so actions of other kinds and null
    // entries are passed over. `kind` is made afresh in each round, and the reference the query
    // gave is dropped at the end of that round, after `rewrite` has run.
    for (cIJQUndoable* action : history) {
        cKJAutoRefCount<Kind> kind;
        if (action != nullptr && action->QueryInterface(Kind::kIID, kind.AsPPVoidParam()) &&
            kind != nullptr) {
            rewrite(*kind);
        }
    }
}

// Both ends are tested separately, because the tone may be what one action set and what the next
// one started from. With A to B followed by B to D, replacing B by C gives A to C and C to D, so
// the two still meet.
template <typename Kind> void ReplaceTone(Kind& action, const cQVLID& oldTone, const cQVLID& newTone) {
    if (action.NewTone() == oldTone) {
        action.SetNewTone(newTone);
    }
    if (action.OldTone() == oldTone) {
        action.SetOldTone(newTone);
    }
}

// A null entry matches no key, so an action without a new or old hair entry is left as it is.
bool HasKey(nQVMKRCore::cIQVSkinEntry* entry, const cVXPersistResourceKey& key) {
    return entry != nullptr && entry->AsIQVSkinEntryBase()->GetKey() == key;
}

} // namespace

// The reference is held while Redo works on the editor. With no current action nothing is done
// again.
void cJQUICreateKivo::RedoCurrentAction() {
    if (const cKJAutoRefCount<cIJQUndoable> current(CurrentAction()); current != nullptr) {
        current->Redo(this);
    }
}

void cJQUICreateKivo::ReplaceClothingItem(const cVXPersistResourceKey& oldItem,
                                          const cVXPersistResourceKey& newItem) {
    // The accessors give the action's own lists, so the keys are changed in place and keep their
    // positions. The previous lists are rewritten along with the new ones; otherwise going back
    // through the history would bring the old item on again.
    ForEachOfKind<cIJQActionChangeClothing>(mHistory, [&](cIJQActionChangeClothing& action) {
        for (std::vector<cVXPersistResourceKey>* keys :
             {&action.Tops(), &action.Bottoms(), &action.FullBodies(), &action.PreviousTops(),
              &action.PreviousBottoms(), &action.PreviousFullBodies()}) {
            std::replace(keys->begin(), keys->end(), oldItem, newItem);
        }
    });
    RedoCurrentAction();
}

void cJQUICreateKivo::ReplaceHairItem(const cVXPersistResourceKey& oldItem,
                                      const cVXPersistResourceKey& newItem) {
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry;
    cIQVPersistSystem* persist = QV::PersistSystem();
    // The new entry is loaded before the history is touched. If it cannot be had, the method
    // leaves with every action unchanged and without a redo.
    if (persist == nullptr ||
        !persist->GetResource(newItem, nQVMKRCore::cIQVSkinEntry::kIID, entry.AsPPVoidParam(), 0, nullptr) ||
        entry == nullptr) {
        return;
    }
    // All matching actions are given this one loaded entry; the comparison is by key, not by
    // object.
    ForEachOfKind<cIJQActionChangeHair>(mHistory, [&](cIJQActionChangeHair& action) {
        if (HasKey(action.NewEntry(), oldItem)) {
            action.SetNewEntry(entry);
        }
        if (HasKey(action.OldEntry(), oldItem)) {
            action.SetOldEntry(entry);
        }
    });
    RedoCurrentAction();
}

void cJQUICreateKivo::ReplaceSkinToneItem(const cQVLID& oldTone, const cQVLID& newTone) {
    // Tones are plain ids here, so nothing has to be loaded and the walk cannot fail halfway.
    ForEachOfKind<cIJQActionSkinTone>(
        mHistory, [&](cIJQActionSkinTone& action) { ReplaceTone(action, oldTone, newTone); });
    RedoCurrentAction();
}

void cJQUICreateKivo::ReplaceEyeColorItem(const cQVLID& oldColor, const cQVLID& newColor) {
    ForEachOfKind<cIJQActionEyeColor>(
        mHistory, [&](cIJQActionEyeColor& action) { ReplaceTone(action, oldColor, newColor); });
    RedoCurrentAction();
}

} // namespace nPendra
