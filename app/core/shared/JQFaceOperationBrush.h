#pragma once

#include <cstdint>
#include <vector>

#include "app/core/shared/JQBrush.h"
#include "family/common/QVLID.h"
#include "framework/VXUnknown.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
} // namespace nQVMKRCore

namespace nPendra {

class cFaceOpFragment;

// The face-operation side of a slot brush: faces built under one archetype or a list of overlays.
class cIFaceOperationBrush : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2C9F935B;

    // Leaves the slot empty (state 0), adding plain fragments up to it when it does not exist.
    virtual void ClearSlot(uint32_t slot) = 0;
    // Fills the slot with the outfit's face under the archetype and the region mask (null: none). Missing
    // slots up to this one are added as face-operation fragments; a slot holding a fragment of another
    // kind (ClearSlot's) gets a face-operation fragment in its place.
    virtual void SetSlotArchetype(uint32_t slot, nQVMKRCore::cIQVKivoOutfitData* outfit,
                                  const cQVLID& archetype, const char* mask, int32_t cameraSetting) = 0;
    // The same with a list of overlays; the slot's mask stays as it was.
    virtual void SetSlotOverlays(uint32_t slot, nQVMKRCore::cIQVKivoOutfitData* outfit,
                                 const std::vector<cQVLID>& overlays, int32_t cameraSetting) = 0;

protected:
    ~cIFaceOperationBrush() = default;
};

// The slot brush of faces: every face-operation slot builds its face through the face system on the
// brush's global root, so a brush without one leaves such slots empty. The constructor switches
// use-MKR-face on. Main thread only.
class cFaceOperationBrush : public cJQBrush, public cIFaceOperationBrush {
public:
    cFaceOperationBrush(float width, float height, int32_t columns, int32_t rows, int32_t horizontalGap,
                        int32_t verticalGap);

    // cIFaceOperationBrush::kIID with the interface sub-object; every other id goes to the slot brush.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cJQBrush::AddRef(); }
    uint32_t Release() override { return cJQBrush::Release(); }

    void ClearSlot(uint32_t slot) override;
    void SetSlotArchetype(uint32_t slot, nQVMKRCore::cIQVKivoOutfitData* outfit, const cQVLID& archetype,
                          const char* mask, int32_t cameraSetting) override;
    void SetSlotOverlays(uint32_t slot, nQVMKRCore::cIQVKivoOutfitData* outfit,
                         const std::vector<cQVLID>& overlays, int32_t cameraSetting) override;

private:
    // The slot's face-operation fragment, made (or put in place of another kind) when needed.
    cFaceOpFragment* FaceSlot(uint32_t slot);
};

} // namespace nPendra
