/*
 * Gives a procedural texture its default behaviour: the hooks before and after creation leave
 * everything as it is, and the fill hook locks the surface and overwrites its rows with 0xFF.
 * Lifetime follows the reference count that AddRef and Release keep.
 */
#include "scenegraph/util/KJSceneGraphTextureUpdateStrategy.h"

#include <cstddef>
#include <cstring>

#include "graphics/resources/VXGraphic4Surface.h"

namespace nKJSceneGraph {

bool cTextureUpdateStrategy::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || iid != cIVXUnknown::kIID) {
        return false;
    }
    *out = static_cast<cIVXUnknown*>(this);
    AddRef();
    return true;
}

uint32_t cTextureUpdateStrategy::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

uint32_t cTextureUpdateStrategy::Release() {
    if (--mRefCount == 0) {
        delete this;
        // The answer is a literal because mRefCount no longer exists after the delete.
        return 0;
    }
    return static_cast<uint32_t>(mRefCount);
}

bool cTextureUpdateStrategy::OnPreTextureCreate(uint32_t&, uint32_t&, uint32_t&, float&) {
    return false;
}

void cTextureUpdateStrategy::UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t, bool) {
    if (surface == nullptr) {
        return;
    }
    // The lock record unlocks the surface when it goes out of scope.
    nVXGraphic4::cSurfaceLock lock;
    if (!surface->Lock(lock, false) || lock.pixels == nullptr) {
        return;
    }
    for (uint32_t row = 0; row < lock.memoryRows; ++row) {
        // Rows start pitch bytes apart, but only bytesPerRow bytes are written.
        std::memset(lock.pixels + static_cast<ptrdiff_t>(row) * lock.pitch, 0xFF, lock.bytesPerRow);
    }
}

void cTextureUpdateStrategy::OnPostTextureCreate() {}

} // namespace nKJSceneGraph
