/*
 * Turns slider values of the archetype and modifier panels into steps on the face system's
 * operation stack, and rolls those steps back. Undo restores the stack stored under the action's
 * snapshot key. Redo restores the same stack and pushes the edit again, measured from the amounts
 * found there. Nothing here stores the stack, so it must be saved under the key before the edit is
 * made. The face system is looked up at each step, and without it the editor still rebuilds the
 * face.
 */
#include "app/editor/JQFaceActions.h"

#include <algorithm>
#include <cmath>

#include "app/editor/JQUICreateKivoInterface.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "framework/KJSysServPtr.h"

namespace nPendra {

namespace {

using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

// Keys of their own range, apart from the small numbers a caller of SaveOperations is likely to pick.
constexpr uint32_t kFirstSnapshotKey = 0x4D250000;

bool UsableLimit(float limit) {
    return std::isfinite(limit) && limit != 0.0F;
}

} // namespace

int32_t NewFaceSnapshotKey() {
    // Main thread only, as every edit; 2^32 keys go by before one comes back, and 0 is never handed out.
    static uint32_t sNext = kFirstSnapshotKey;
    if (sNext == 0) {
        ++sNext;
    }
    // Keys from 0x80000000 up come out negative, so a negative key is as valid as a positive one.
    return int32_t(sNext++);
}

cKJString FaceOperationName(const cQVLID& family) {
    return cKJString(family.ToString());
}

// The stack takes differences, not targets: value 70 with from 0.25 pushes 0.45. A from that is
// not finite counts as 0, so no NaN reaches the stack.
void PushArchetypeStep(nQVMKRCore::cIQVMKRFaceSystem& faces, const char* name, uint32_t value, float from) {
    const float target = float(std::min<uint32_t>(value, 100)) / 100.0F;
    const float start = std::isfinite(from) ? from : 0.0F;
    faces.PushArchetypeOperation(name, std::clamp(target - start, -1.0F, 1.0F));
}

cJQActionFaceArchetype::cJQActionFaceArchetype(nQVMKRCore::cIQVFaceArchetypeEntry* archetype,
                                               const char* mask, float startValue)
    : mArchetype(archetype), mMask(mask), mStartValue(startValue), mSnapshotKey(NewFaceSnapshotKey()) {}

void cJQActionFaceArchetype::Undo(cIJQUICreateKivo* editor) {
    if (tFaceSystem faces; faces != nullptr) {
        faces->RestoreOperations(mSnapshotKey);
    }
    if (editor != nullptr) {
        editor->RebuildFace(false);
    }
}

// The restore comes first because ArchetypeAmount is read from the stack: the step then starts at
// the amount from before the edit, and repeating Redo does not add up.
void cJQActionFaceArchetype::Redo(cIJQUICreateKivo* editor) {
    tFaceSystem faces;
    if (faces != nullptr && mArchetype != nullptr) {
        faces->RestoreOperations(mSnapshotKey);
        faces->PushRegionMaskOperation(mMask.c_str());
        const cKJString name = FaceOperationName(mArchetype->FamilyId());
        PushArchetypeStep(*faces, name.c_str(), mValue, faces->ArchetypeAmount(name.c_str()));
    }
    if (editor != nullptr) {
        editor->RebuildFace(false);
    }
}

// The value starts at 0, which is the full negative end for a modifier, so SetValue has to run
// before a Redo.
cJQActionFaceModifier::cJQActionFaceModifier(nQVMKRCore::cIQVFaceModifierEntry* modifier)
    : mModifier(modifier), mSnapshotKey(NewFaceSnapshotKey()) {}

void cJQActionFaceModifier::Undo(cIJQUICreateKivo* editor) {
    if (tFaceSystem faces; faces != nullptr) {
        faces->RestoreOperations(mSnapshotKey);
    }
    if (editor != nullptr) {
        editor->RebuildFace(false);
    }
}

void cJQActionFaceModifier::Redo(cIJQUICreateKivo* editor) {
    tFaceSystem faces;
    if (faces != nullptr && mModifier != nullptr) {
        faces->RestoreOperations(mSnapshotKey);
        nFaceModifier::MoveTo(*faces, *mModifier, mValue);
    }
    if (editor != nullptr) {
        editor->RebuildFace(false);
    }
}

namespace nFaceModifier {

// With limits 0.6 and -0.4, amount 0.3 gives 0.5 and amount -0.2 gives -0.5.
float Position(float amount, float positiveLimit, float negativeLimit) {
    if (!std::isfinite(amount)) {
        return 0.0F;
    }
    if (amount > 0.0F) {
        return UsableLimit(positiveLimit) ? std::min(amount / positiveLimit, 1.0F) : 0.0F;
    }
    return UsableLimit(negativeLimit) ? -std::min(std::fabs(amount / negativeLimit), 1.0F) : 0.0F;
}

float Side(float position, float positiveLimit, float negativeLimit) {
    if (position >= 0.0F) {
        return UsableLimit(positiveLimit) ? position * positiveLimit : 0.0F;
    }
    return UsableLimit(negativeLimit) ? position * -negativeLimit : 0.0F;
}

uint32_t SliderValue(float position) {
    // Clamped before the conversion: a position outside [-1, 1] (a limit of the wrong sign) never gives a
    // value outside the slider, nor an out-of-range conversion.
    const float value = std::clamp((position + 1.0F) * 50.0F, 0.0F, 100.0F);
    // NaN fails both comparisons of the clamp and comes through it, so it is caught here and shown
    // as the middle.
    return std::isfinite(value) ? uint32_t(std::trunc(value)) : 50;
}

// Value 75 gives 0.5; 52 gives 0.04, which snaps to 0, while 53 gives 0.06 and stays.
float SliderPosition(uint32_t value) {
    const float v = (float(std::min<uint32_t>(value, 100)) / 100.0F - 0.5F) * 2.0F;
    return std::fabs(v) < 0.05F ? 0.0F : v;
}

void MoveTo(nQVMKRCore::cIQVMKRFaceSystem& faces, nQVMKRCore::cIQVFaceModifierEntry& modifier,
            uint32_t value) {
    const cKJString name = FaceOperationName(modifier.FamilyId());
    const float positive = modifier.PositiveLimit();
    const float negative = modifier.NegativeLimit();
    const float p = Position(faces.ModifierAmount(name.c_str()), positive, negative);
    const float v = SliderPosition(value);
    // Both ends go through Side, so a move across the middle uses each side's own limit. With
    // limits 0.6 and -0.4, amount 0.3 and value 25, p is 0.5 and v is -0.5, and the step is -0.2 -
    // 0.3 = -0.5.
    faces.PushModifierOperation(name.c_str(), Side(v, positive, negative) - Side(p, positive, negative));
}

} // namespace nFaceModifier

} // namespace nPendra
