#pragma once

#include <cstdint>
#include <vector>

#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nPendra {

// The render targets brushes borrow, kept by size: a target given back waits in the pool until a request
// of exactly its size takes it again, so equal-sized brushes reuse targets instead of making their own.
// New targets are render-target textures registered with the scene graph's texture manager under a fresh
// 32-bit id written in hexadecimal. The UI controller holds the pool. Main thread only.
class cJQRenderTargetPool {
public:
    // The first pooled target of the size, in pool order, taken out of the pool; otherwise a new one. An
    // empty handle when no target can be made (no texture manager, or the texture cannot be created).
    nKJSceneGraph::cTextureHandleRef GetRenderTarget(uint32_t width, uint32_t height);
    // Keeps a copy of the handle in the pool and releases the caller's; an empty handle is not kept.
    void PutRenderTarget(nKJSceneGraph::cTextureHandleRef& handle);
    // Releases every pooled handle.
    void ReleaseAll();

    size_t PooledCount() const { return mPool.size(); }

private:
    std::vector<nKJSceneGraph::cTextureHandleRef> mPool;
};

} // namespace nPendra
