/*
 * Fills the slots of a brush with faces built under an archetype or a list of overlays. Both
 * setters get a face-operation fragment from FaceSlot, load it with the operation and then set up
 * its scene and contents. ClearSlot empties a slot by setting it up without an outfit.
 */
#include "app/core/shared/JQFaceOperationBrush.h"

#include <memory>

#include "app/core/shared/JQFragmentObjects.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"

namespace nPendra {
namespace {

constexpr int32_t kClearedCameraSetting = 17;
constexpr uint32_t kDefaultCategory = 0xFFFFFFFF;

} // namespace

cFaceOperationBrush::cFaceOperationBrush(float width, float height, int32_t columns, int32_t rows,
                                         int32_t horizontalGap, int32_t verticalGap)
    : cJQBrush(width, height, columns, rows, horizontalGap, verticalGap) {
    SetUseMKRFace(true);
}

// The cast matters: the interface is a second base, so its address differs from that of the slot
// brush. A null `out` is left to the base class.
bool cFaceOperationBrush::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIFaceOperationBrush::kIID) {
        *out = static_cast<cIFaceOperationBrush*>(this);
        AddRef();
        return true;
    }
    return cJQBrush::QueryInterface(iid, out);
}

// Clearing slot 3 of a brush with one slot adds slots 1, 2 and 3. An existing slot keeps its
// fragment, so a face-operation fragment can be used again later.
void cFaceOperationBrush::ClearSlot(uint32_t slot) {
    while (SlotCount() <= slot) {
        AddSlot(std::make_unique<cFragmentObjects>());
    }
    Slot(slot)->SetupFragment(nullptr, kClearedCameraSetting, kDefaultCategory);
}

cFaceOpFragment* cFaceOperationBrush::FaceSlot(uint32_t slot) {
    while (SlotCount() <= slot) {
        AddSlot(std::make_unique<cFaceOpFragment>());
    }
    auto* fragment = dynamic_cast<cFaceOpFragment*>(Slot(slot));
    if (fragment == nullptr) {
        // A slot that ClearSlot filled holds a plain fragment, which takes no face operations; the face
        // would never be built there, so the slot gets a face-operation fragment instead.
        auto replacement = std::make_unique<cFaceOpFragment>();
        // The pointer is taken before the move, which leaves `replacement` empty; the brush owns
        // the fragment from then on.
        fragment = replacement.get();
        ReplaceSlot(slot, std::move(replacement));
    }
    return fragment;
}

// The fragment may be left from an earlier call, so operation, type and mask are all replaced
// before SetupFragment, which comes last.
void cFaceOperationBrush::SetSlotArchetype(uint32_t slot, nQVMKRCore::cIQVKivoOutfitData* outfit,
                                           const cQVLID& archetype, const char* mask, int32_t cameraSetting) {
    cFaceOpFragment* fragment = FaceSlot(slot);
    fragment->SetOps({archetype});
    fragment->SetOpType(cFaceOpFragment::kArchetype);
    fragment->SetMask(mask);
    fragment->SetParent(this);
    fragment->SetupScene();
    fragment->SetupFragment(outfit, cameraSetting, kDefaultCategory);
}

void cFaceOperationBrush::SetSlotOverlays(uint32_t slot, nQVMKRCore::cIQVKivoOutfitData* outfit,
                                          const std::vector<cQVLID>& overlays, int32_t cameraSetting) {
    cFaceOpFragment* fragment = FaceSlot(slot);
    fragment->SetOps(overlays);
    fragment->SetOpType(cFaceOpFragment::kOverlays);
    fragment->SetParent(this);
    fragment->SetupScene();
    fragment->SetupFragment(outfit, cameraSetting, kDefaultCategory);
}

} // namespace nPendra
