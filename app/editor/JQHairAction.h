#pragma once

#include <cstdint>

#include "app/editor/JQActionKinds.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUndoable.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"

namespace nPendra {

// A new hair of the character from the hair panel (interface 0x6D234F35): Apply gives the new hair through
// the editor's SetCurrentHair, Undo the old one, Redo applies again. Holds one reference to each entry (the
// two may be the same); the editor's replace of a deleted hair rewrites them. Main thread only.
class cJQActionChangeHair final : public cJQActionBaseOf<cIJQActionChangeHair> {
public:
    cJQActionChangeHair(nQVMKRCore::cIQVSkinEntry* newEntry, nQVMKRCore::cIQVSkinEntry* oldEntry)
        : mNewEntry(newEntry), mOldEntry(oldEntry) {}

    void Apply(cIJQUICreateKivo* editor) override {
        if (editor != nullptr) {
            editor->SetCurrentHair(mNewEntry);
        }
    }
    void Undo(cIJQUICreateKivo* editor) override {
        if (editor != nullptr) {
            editor->SetCurrentHair(mOldEntry);
        }
    }
    void Redo(cIJQUICreateKivo* editor) override { Apply(editor); }
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return false; }

    nQVMKRCore::cIQVSkinEntry* NewEntry() override { return mNewEntry; }
    nQVMKRCore::cIQVSkinEntry* OldEntry() override { return mOldEntry; }
    // The holder's assignment leaves the same entry alone.
    void SetNewEntry(nQVMKRCore::cIQVSkinEntry* entry) override { mNewEntry = entry; }
    void SetOldEntry(nQVMKRCore::cIQVSkinEntry* entry) override { mOldEntry = entry; }

protected:
    uint32_t OwnIID() const override { return kIID; }

private:
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> mNewEntry;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> mOldEntry;
};

} // namespace nPendra
