#pragma once

#include <cstdint>

#include "draw/KJRect.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
} // namespace nQVMKRCore

namespace nPendra {

class cIJQBrush;
class cIScene;

// What fills one slot of a slot brush: from an outfit and a camera setting it builds a posed character in a
// scene, one step per Tick, and reports through State when the slot can be rendered (cIJQBrush::tSlotState).
// Not reference counted: the brush owns its fragments and deletes them. Main thread only.
class cIFragmentObject {
public:
    virtual ~cIFragmentObject() = default;
    virtual void ShutdownScene() = 0;
    virtual void SetupScene() = 0;
    // Keeps the pose going before a render; true when the slot may be rendered.
    virtual bool UpdateAnim() = 0;
    // One step of building the slot.
    virtual void Tick(uint32_t ticks) = 0;
    // The owning brush, not counted.
    virtual void SetParent(cIJQBrush* brush) = 0;
    virtual cIJQBrush* Parent() const = 0;
    // Starts the slot over for the outfit (a reference is taken; null leaves the slot empty), the camera
    // setting (cIJQBrush::tCameraSetting) and the outfit category (0xFFFFFFFF: the catalog's default).
    virtual void SetupFragment(nQVMKRCore::cIQVKivoOutfitData* outfit, int32_t cameraSetting,
                               uint32_t category) = 0;
    // The slot's own rectangle; an empty one leaves the slot in its grid cell.
    virtual void SetRect(const cKJRect& rect) = 0;
    virtual void SetAnimFlag(bool on) = 0;
    virtual bool AnimFlag() const = 0;
    virtual const cKJRect& SlotRect() const = 0;
    // The fragment's own scene, borrowed; null for fragments on the brush's global scene.
    virtual cIScene* Scene() const = 0;
    // The outfit shown, borrowed.
    virtual nQVMKRCore::cIQVKivoOutfitData* Outfit() const = 0;
    virtual int32_t State() const = 0;
    // After each update of a ready slot, rendered or not.
    virtual void PostUpdate() = 0;
};

} // namespace nPendra
