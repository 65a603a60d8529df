#pragma once

#include <cstdint>

#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/common/QVLID.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nQVMKRCore {
class cIQVKivoOutfitData;
}

// What the pickers share beside the frame: the face system, resources by key, the skeleton of an age and
// the fixed tones.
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

// The face system drops every operation and wears the default eye colour.
void ResetFace();
// The stretch and skeleton key of the age flag.
void SetSkeletonForAge(nQVMKRCore::cIQVKivoOutfitData& outfit, uint32_t age);

} // namespace nPendra::nPickers
