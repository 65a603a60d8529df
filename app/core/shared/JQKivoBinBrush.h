#pragma once

#include <cstdint>

#include "app/core/shared/JQBrush.h"
#include "framework/VXUnknown.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
} // namespace nQVMKRCore

namespace nPendra {

// The Kivo-bin side of a slot brush: whole characters or clothed parts, one outfit per slot.
class cIKivoBinBrush : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8C9F92B5;

    // Fills the slot with the outfit (a reference is taken) under the camera setting
    // (cIJQBrush::tCameraSetting) in the outfit category (0xFFFFFFFF: the skin catalog's default clothing
    // category). Missing slots up to this one are added first: shared fragments when the brush has a
    // global root, plain ones (each with its own scene) otherwise; the ones below stay empty.
    virtual void SetSlot(uint32_t slot, nQVMKRCore::cIQVKivoOutfitData* outfit, int32_t cameraSetting,
                         uint32_t category) = 0;
    // Sets the anim flag of a ready slot; nothing for a slot that does not exist or is not ready.
    virtual void SetSlotAnim(uint32_t slot, bool on) = 0;
    // False for a slot that does not exist; otherwise the fragment's UpdateAnim (which restarts an ended
    // pose of a shared fragment).
    virtual bool GetSlotAnimActive(uint32_t slot) = 0;

protected:
    ~cIKivoBinBrush() = default;
};

// The slot brush of characters and clothed parts. It holds nothing beyond the slot brush; use-MKR-face
// stays off until a caller sets it. Main thread only.
class cKivoBinBrush : public cJQBrush, public cIKivoBinBrush {
public:
    // The slot brush's arguments: texture width and height, columns, rows and the two gaps.
    cKivoBinBrush(float width, float height, int32_t columns, int32_t rows, int32_t horizontalGap,
                  int32_t verticalGap)
        : cJQBrush(width, height, columns, rows, horizontalGap, verticalGap) {}

    // cIKivoBinBrush::kIID with the interface sub-object; every other id goes to the slot brush.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cJQBrush::AddRef(); }
    uint32_t Release() override { return cJQBrush::Release(); }

    void SetSlot(uint32_t slot, nQVMKRCore::cIQVKivoOutfitData* outfit, int32_t cameraSetting,
                 uint32_t category) override;
    void SetSlotAnim(uint32_t slot, bool on) override;
    bool GetSlotAnimActive(uint32_t slot) override;
};

} // namespace nPendra
