/*
 * Fills the slots of a brush with outfits and passes animation requests on to the fragment behind
 * each slot. SetSlot settles the category, grows the slot list up to the requested slot and sets
 * up that one fragment. The two anim methods look the fragment up again by slot number and accept
 * that there may be none.
 */
#include "app/core/shared/JQKivoBinBrush.h"

#include <memory>

#include "app/core/shared/JQFragmentObjects.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/KJSysServPtr.h"

namespace nPendra {
namespace {

using tCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                               nQVMKRCore::cQVSkinCatalog::kServiceID>;

constexpr uint32_t kDefaultCategory = 0xFFFFFFFF;

} // namespace

bool cKivoBinBrush::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIKivoBinBrush::kIID) {
        *out = static_cast<cIKivoBinBrush*>(this);
        AddRef();
        return true;
    }
    return cJQBrush::QueryInterface(iid, out);
}

void cKivoBinBrush::SetSlot(uint32_t slot, nQVMKRCore::cIQVKivoOutfitData* outfit, int32_t cameraSetting,
                            uint32_t category) {
    if (category == kDefaultCategory) {
        // Without a catalog the category stays 0xFFFFFFFF and reaches the fragment like that.
        tCatalog catalog;
        if (catalog != nullptr) {
            category = catalog->GetClothingDefaultCategory();
        }
    }
    // The kind is chosen as the slots are added: shared fragments pose the one global root, so a brush
    // given its root later keeps the plain fragments it already has.
    while (SlotCount() <= slot) {
        // With two slots present and slot 4 requested, the loop adds 2, 3 and 4; only 4 is set up
        // below.
        if (GlobalRoot() != nullptr) {
            AddSlot(std::make_unique<cSharedResourcesFragment>());
        } else {
            AddSlot(std::make_unique<cFragmentObjects>());
        }
    }
    cIFragmentObject* fragment = Slot(slot);
    // The parent has to come first: a shared fragment reads the global root through it during
    // SetupFragment.
    fragment->SetParent(this);
    fragment->SetupScene();
    fragment->SetupFragment(outfit, cameraSetting, category);
}

void cKivoBinBrush::SetSlotAnim(uint32_t slot, bool on) {
    cIFragmentObject* fragment = Slot(slot);
    if (fragment != nullptr && fragment->State() == kSlotReady) {
        fragment->SetAnimFlag(on);
    }
}

bool cKivoBinBrush::GetSlotAnimActive(uint32_t slot) {
    cIFragmentObject* fragment = Slot(slot);
    return fragment != nullptr && fragment->UpdateAnim();
}

} // namespace nPendra
