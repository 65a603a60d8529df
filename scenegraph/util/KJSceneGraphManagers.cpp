#include "scenegraph/util/KJSceneGraphManagers.h"

#include <atomic>

#include "framework/KJSysServPtr.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"

namespace nKJSceneGraph {

namespace {

using nVXSceneGraph::cISceneGraphSystem;

// The look-up of one manager: a hit costs one load, a miss asks the service again.
template <typename T, T* (cISceneGraphSystem::*Get)()> T* Cached() {
    static std::atomic<T*> sCached{nullptr};
    if (T* found = sCached.load(std::memory_order_acquire)) {
        return found;
    }
    cKJSysServPtr<cISceneGraphSystem, cISceneGraphSystem::kIID, cISceneGraphSystem::kServiceID> system;
    cISceneGraphSystem* service = system;
    if (service == nullptr) {
        return nullptr;
    }
    T* found = (service->*Get)();
    if (found != nullptr) {
        sCached.store(found, std::memory_order_release);
    }
    return found;
}

} // namespace

nVXSceneGraph::cIStringPool* StringPool() {
    return Cached<nVXSceneGraph::cIStringPool, &cISceneGraphSystem::StringPool>();
}

nVXSceneGraph::cIMaterialManager* MaterialManager() {
    return Cached<nVXSceneGraph::cIMaterialManager, &cISceneGraphSystem::MaterialManager>();
}

nVXSceneGraph::cIMaterialParser* MaterialParser() {
    return Cached<nVXSceneGraph::cIMaterialParser, &cISceneGraphSystem::MaterialParser>();
}

nVXSceneGraph::cITextureManager* TextureManager() {
    return Cached<nVXSceneGraph::cITextureManager, &cISceneGraphSystem::TextureManager>();
}

nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() {
    return Cached<nVXSceneGraph::cIRenderGroupManager, &cISceneGraphSystem::RenderGroupManager>();
}

} // namespace nKJSceneGraph
