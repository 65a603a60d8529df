#pragma once

// The process's string pool made the one the scene graph's handle references reach, started once per
// benchmark program.

#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace vx::bench {

inline bool UseProcessStringPool() {
    static const bool sStarted = [] {
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        return pool->Init();
    }();
    return sStarted;
}

} // namespace vx::bench
