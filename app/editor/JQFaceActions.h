#pragma once

#include <cstdint>

#include "app/editor/JQUndoable.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

namespace nQVMKRCore {
class cIQVMKRFaceSystem;
}

namespace nPendra {

// The face edits of the archetypes and modifiers panels. The panel changes the face itself before it adds
// the action, so Apply does nothing; each action keeps the face system's operation stack from before the
// edit under its own snapshot key (stored by the panel with SaveOperations) and goes back to it on Undo.
// Main thread only.

// A snapshot key not handed out before in this process (the keys of live actions never meet).
int32_t NewFaceSnapshotKey();

// The name under which the face system knows an archetype or modifier: its family id as text.
cKJString FaceOperationName(const cQVLID& family);

// One drag of an archetype's slider in one face region: the slider value it reached (0 to 100, the
// archetype's amount × 100) and the archetype's amount when the drag began.
class cJQActionFaceArchetype final : public cJQActionBase {
public:
    static constexpr uint32_t kIID = 0x4D250D85;

    // Holds the archetype; the value starts at 0.
    cJQActionFaceArchetype(nQVMKRCore::cIQVFaceArchetypeEntry* archetype, const char* mask, float startValue);

    void Apply(cIJQUICreateKivo*) override {}
    // The stack from before the action, then RebuildFace (false).
    void Undo(cIJQUICreateKivo* editor) override;
    // The stack from before the action, the region mask and the archetype at Value() ÷ 100, then
    // RebuildFace (false).
    void Redo(cIJQUICreateKivo* editor) override;
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return true; }

    uint32_t Value() const { return mValue; }
    void SetValue(uint32_t value) { mValue = value; }
    const char* Mask() const { return mMask.c_str(); }
    // Borrowed: the action holds it.
    nQVMKRCore::cIQVFaceArchetypeEntry* Archetype() const { return mArchetype; }
    float StartValue() const { return mStartValue; }
    int32_t SnapshotKey() const { return mSnapshotKey; }

protected:
    uint32_t OwnIID() const override { return kIID; }

private:
    cKJAutoRefCount<nQVMKRCore::cIQVFaceArchetypeEntry> mArchetype;
    uint32_t mValue = 0;
    cKJString mMask;
    float mStartValue;
    int32_t mSnapshotKey;
};

// One drag (or run of minus and plus clicks) of a modifier's slider: the slider value it reached, 0 the
// negative end, 50 unchanged, 100 the positive end.
class cJQActionFaceModifier final : public cJQActionBase {
public:
    static constexpr uint32_t kIID = 0x6D24DCD4;

    explicit cJQActionFaceModifier(nQVMKRCore::cIQVFaceModifierEntry* modifier);

    void Apply(cIJQUICreateKivo*) override {}
    // The stack from before the action, then RebuildFace (false).
    void Undo(cIJQUICreateKivo* editor) override;
    // The stack from before the action, the modifier moved to Value() from where that stack has it, then
    // RebuildFace (false).
    void Redo(cIJQUICreateKivo* editor) override;
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return true; }

    uint32_t Value() const { return mValue; }
    void SetValue(uint32_t value) { mValue = value; }
    nQVMKRCore::cIQVFaceModifierEntry* Modifier() const { return mModifier; }
    int32_t SnapshotKey() const { return mSnapshotKey; }

protected:
    uint32_t OwnIID() const override { return kIID; }

private:
    cKJAutoRefCount<nQVMKRCore::cIQVFaceModifierEntry> mModifier;
    uint32_t mValue = 0;
    int32_t mSnapshotKey;
};

// Pushes the archetype by d = value ÷ 100 − from, kept within [-1, 1]; value is a slider value (at most 100).
void PushArchetypeStep(nQVMKRCore::cIQVMKRFaceSystem& faces, const char* name, uint32_t value, float from);

// The modifier arithmetic of the panel and its action. A limit that is 0, not a number or infinite counts
// as no room on that side: positions there are 0 and that side's amount is 0, so nothing divides by it and
// every delta is finite.
namespace nFaceModifier {
// The position in [-1, 1] of a modifier amount: amount ÷ PL (at most 1) above 0, else −min(|amount ÷ NL|, 1).
float Position(float amount, float positiveLimit, float negativeLimit);
// The amount of a side for a position: x × PL from 0 up, x × (−NL) below.
float Side(float position, float positiveLimit, float negativeLimit);
// The slider value of a position: trunc((p + 1) × 50) within 0 to 100.
uint32_t SliderValue(float position);
// The position a slider value asks for: (v ÷ 100 − 0.5) × 2, with 48 to 52 as the middle (0).
float SliderPosition(uint32_t value);
// Moves the named modifier of the face system from where it stands to the position of the slider value.
void MoveTo(nQVMKRCore::cIQVMKRFaceSystem& faces, nQVMKRCore::cIQVFaceModifierEntry& modifier,
            uint32_t value);
} // namespace nFaceModifier

} // namespace nPendra
