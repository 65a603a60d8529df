#pragma once

#include <cstdint>

#include "app/editor/JQActionKinds.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "app/editor/JQUndoable.h"
#include "family/common/QVLID.h"

namespace nPendra {

// A new colour of the character from a swatch panel: Apply gives the new tone through the editor's
// set-current operation of the kind, Undo the old one, Redo applies again. Never changed after creation
// by the panels. Main thread only.
template <typename Kind, void (cIJQUICreateKivo::*Set)(const cQVLID&)>
class cJQActionTone : public cJQActionBaseOf<Kind> {
public:
    cJQActionTone(const cQVLID& newTone, const cQVLID& oldTone) : mNewTone(newTone), mOldTone(oldTone) {}

    void Apply(cIJQUICreateKivo* editor) override {
        if (editor != nullptr) {
            (editor->*Set)(mNewTone);
        }
    }
    void Undo(cIJQUICreateKivo* editor) override {
        if (editor != nullptr) {
            (editor->*Set)(mOldTone);
        }
    }
    void Redo(cIJQUICreateKivo* editor) override { Apply(editor); }
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return false; }

    cQVLID GetValue() override { return mNewTone; }
    const cQVLID& NewTone() override { return mNewTone; }
    const cQVLID& OldTone() override { return mOldTone; }
    void SetNewTone(const cQVLID& tone) override { mNewTone = tone; }
    void SetOldTone(const cQVLID& tone) override { mOldTone = tone; }

protected:
    uint32_t OwnIID() const override { return Kind::kIID; }

private:
    cQVLID mNewTone;
    cQVLID mOldTone;
};

// The eye colour (interface 0xED226093, SetCurrentEyeColor).
class cJQActionEyeColor final
    : public cJQActionTone<cIJQActionEyeColor, &cIJQUICreateKivo::SetCurrentEyeColor> {
public:
    using cJQActionTone::cJQActionTone;
};

// The skin tone (interface 0x2D2255F4, SetCurrentSkinTone).
class cJQActionSkinTone final
    : public cJQActionTone<cIJQActionSkinTone, &cIJQUICreateKivo::SetCurrentSkinTone> {
public:
    using cJQActionTone::cJQActionTone;
};

} // namespace nPendra
