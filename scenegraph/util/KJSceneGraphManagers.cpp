#include "scenegraph/util/KJSceneGraphManagers.h"

#include <atomic>

#include "framework/KJSysServPtr.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"

namespace nKJSceneGraph {

namespace {

using nVXSceneGraph::cISceneGraphSystem;

// Asks the system service for one of its objects and keeps a non-null answer in `cache`.
template <typename T, T* (cISceneGraphSystem::*Get)()> T* LookUp(std::atomic<T*>& cache) {
    cKJSysServPtr<cISceneGraphSystem, cISceneGraphSystem::kIID, cISceneGraphSystem::kServiceID> system;
    cISceneGraphSystem* service = system;
    if (service == nullptr) {
        return nullptr;
    }
    T* found = (service->*Get)();
    if (found != nullptr) {
        cache.store(found, std::memory_order_release);
    }
    return found;
}

// A hit costs one load; a miss asks the service again.
template <typename T, T* (cISceneGraphSystem::*Get)()> T* Cached(std::atomic<T*>& cache) {
    if (T* found = cache.load(std::memory_order_acquire)) {
        return found;
    }
    return LookUp<T, Get>(cache);
}

} // namespace

std::atomic<nVXSceneGraph::cIStringPool*> nManagerCache::gStringPool{nullptr};
std::atomic<nVXSceneGraph::cStringPool*> nManagerCache::gProcessPool{nullptr};
std::atomic<nVXSceneGraph::cIMaterialManager*> nManagerCache::gMaterialManager{nullptr};
std::atomic<nVXSceneGraph::cIMaterialParser*> nManagerCache::gMaterialParser{nullptr};
std::atomic<nVXSceneGraph::cITextureManager*> nManagerCache::gTextureManager{nullptr};
std::atomic<nVXSceneGraph::cIRenderGroupManager*> nManagerCache::gRenderGroupManager{nullptr};

nVXSceneGraph::cIStringPool* nManagerCache::LookUpStringPool() {
    nVXSceneGraph::cIStringPool* pool =
        LookUp<nVXSceneGraph::cIStringPool, &cISceneGraphSystem::StringPool>(gStringPool);
    nVXSceneGraph::cStringPool* own = nVXSceneGraph::cStringPool::Instance();
    if (pool != nullptr && pool == static_cast<nVXSceneGraph::cIStringPool*>(own)) {
        gProcessPool.store(own, std::memory_order_release);
    }
    return pool;
}

nVXSceneGraph::cIMaterialManager* MaterialManager() {
    return Cached<nVXSceneGraph::cIMaterialManager, &cISceneGraphSystem::MaterialManager>(
        nManagerCache::gMaterialManager);
}

nVXSceneGraph::cIMaterialParser* MaterialParser() {
    return Cached<nVXSceneGraph::cIMaterialParser, &cISceneGraphSystem::MaterialParser>(
        nManagerCache::gMaterialParser);
}

nVXSceneGraph::cITextureManager* TextureManager() {
    return Cached<nVXSceneGraph::cITextureManager, &cISceneGraphSystem::TextureManager>(
        nManagerCache::gTextureManager);
}

nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() {
    return Cached<nVXSceneGraph::cIRenderGroupManager, &cISceneGraphSystem::RenderGroupManager>(
        nManagerCache::gRenderGroupManager);
}

} // namespace nKJSceneGraph
