#pragma once

#include <cstdint>

#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/common/QVLID.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXWin;

namespace nQVMKRCore {
class cIQVKivoFragment;
class cIQVKivoOutfitData;
} // namespace nQVMKRCore

// What the pickers share beside the frame: the face system, resources by key, the skeleton of an age and
// the fixed tones.
namespace nPendra {
class cIJQUIController;
}

namespace nPendra::nPickers {

// The tone of the thumbnails' face and the hair tones of the mannequins.
cQVLID ThumbnailSkinTone();
cQVLID HairToneFor(uint32_t age);

inline cKJAutoRefCount<nQVMKRCore::cIQVMKRFaceSystem> FaceSystem() {
    return nSupport::Service<nQVMKRCore::cIQVMKRFaceSystem>(nQVMKRCore::cQVMKRFaceSystem::kServiceID);
}

// The resource of the key under the interface, or null.
template <typename Interface> cKJAutoRefCount<Interface> Load(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<Interface> out;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr || !persist->GetResource(key, Interface::kIID, out.AsPPVoidParam(), 0, nullptr)) {
        return nullptr;
    }
    return out;
}

// The swatch cells: the stored image of `icon` resampled to the cell's mask, masked and shown in its
// picture; nothing when the icon's instance is 0, the image does not load or the cell lacks a bitmap.
void DrawSwatch(cIVXWin* cell, const cVXPersistResourceKey& icon);
void ClearSwatch(cIVXWin* cell);
// The cell's user-made marker (child 5) and its button's tooltip (the fragment's string for a user-made
// item, else empty); a null fragment gives no string.
void MarkUserMade(cIVXWin* button, const cVXPersistResourceKey& key, nQVMKRCore::cIQVKivoFragment* fragment);

// The swatch pickers' mannequin: the face reset, then a new outfit of the preview's age and gender (adult
// female without a preview) in the mannequin tone with the default eyes, dressed at random and merged into
// the preview, and the lighting on. Without an outfit record the preview stays as it is.
void MakeSwatchMannequin(nPendra::cIJQUIController* controller);

// The face system drops every operation and wears the default eye colour.
void ResetFace();
// The stretch and skeleton key of the age flag.
void SetSkeletonForAge(nQVMKRCore::cIQVKivoOutfitData& outfit, uint32_t age);

} // namespace nPendra::nPickers
