#pragma once

#include <cstdint>
#include <vector>

#include "app/editor/JQUndoable.h"
#include "family/common/QVLID.h"
#include "resdb/VXPersistResourceKey.h"

namespace nQVMKRCore {
class cIQVSkinEntry;
}

namespace nPendra {

// The action kinds the editor's replace operations and the panels find in the history by their ids. The
// panels' actions implement them on cJQActionBaseOf<kind> (JQUndoable.h) and answer the kind's id as their
// own, besides cIJQUndoable's. Main thread only.

// A new skin tone of the character (SetCurrentSkinTone): new tone on Apply, old tone on Undo.
class cIJQActionSkinTone : public cIJQUndoable {
public:
    static constexpr uint32_t kIID = 0x2D2255F4;

    // A copy of the new tone.
    virtual cQVLID GetValue() = 0;
    virtual const cQVLID& NewTone() = 0;
    virtual const cQVLID& OldTone() = 0;
    virtual void SetNewTone(const cQVLID& tone) = 0;
    virtual void SetOldTone(const cQVLID& tone) = 0;
};

// A new eye colour of the character (SetCurrentEyeColor): new tone on Apply, old tone on Undo.
class cIJQActionEyeColor : public cIJQUndoable {
public:
    static constexpr uint32_t kIID = 0xED226093;

    // A copy of the new tone.
    virtual cQVLID GetValue() = 0;
    virtual const cQVLID& NewTone() = 0;
    virtual const cQVLID& OldTone() = 0;
    virtual void SetNewTone(const cQVLID& tone) = 0;
    virtual void SetOldTone(const cQVLID& tone) = 0;
};

// A new hair of the character (SetCurrentHair): the new entry on Apply, the old one on Undo. The action
// holds a reference to each entry; the getters lend them, the setters take a new reference (null allowed)
// and release the one held.
class cIJQActionChangeHair : public cIJQUndoable {
public:
    static constexpr uint32_t kIID = 0x6D234F35;

    virtual nQVMKRCore::cIQVSkinEntry* NewEntry() = 0;
    virtual nQVMKRCore::cIQVSkinEntry* OldEntry() = 0;
    virtual void SetNewEntry(nQVMKRCore::cIQVSkinEntry* entry) = 0;
    virtual void SetOldEntry(nQVMKRCore::cIQVSkinEntry* entry) = 0;
};

// New clothing of one category (SetCurrentClothing). The six key vectors, in this order, are the items the
// action puts on and those worn before; they are the action's own and may be rewritten in place.
class cIJQActionChangeClothing : public cIJQUndoable {
public:
    static constexpr uint32_t kIID = 0x4D23A2CE;

    virtual std::vector<cVXPersistResourceKey>& Tops() = 0;
    virtual std::vector<cVXPersistResourceKey>& Bottoms() = 0;
    virtual std::vector<cVXPersistResourceKey>& FullBodies() = 0;
    virtual std::vector<cVXPersistResourceKey>& PreviousTops() = 0;
    virtual std::vector<cVXPersistResourceKey>& PreviousBottoms() = 0;
    virtual std::vector<cVXPersistResourceKey>& PreviousFullBodies() = 0;
};

} // namespace nPendra
