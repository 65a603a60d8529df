#include "scenegraph/util/KJSceneGraphHandleRefs.h"

#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nKJSceneGraph {

namespace {

// Each pool through its accessor.
nVXSceneGraph::cIStringPool* PoolOf(nVXSceneGraph::cIStringPool*) {
    return StringPool();
}
nVXSceneGraph::cIMaterialManager* PoolOf(nVXSceneGraph::cIMaterialManager*) {
    return MaterialManager();
}
nVXSceneGraph::cITextureManager* PoolOf(nVXSceneGraph::cITextureManager*) {
    return TextureManager();
}

template <typename Pool> Pool* CurrentPool() {
    return PoolOf(static_cast<Pool*>(nullptr));
}

// The handle a new reference holds: kNullHandle, with nothing called, when there is no pool.
template <typename Pool> uint32_t Take(uint32_t handle) {
    if (handle == kNullHandle) {
        return kNullHandle;
    }
    Pool* pool = CurrentPool<Pool>();
    if (pool == nullptr) {
        return kNullHandle;
    }
    pool->DuplicateHandle(handle);
    return handle;
}

cStringHandleRef PooledName(const char* name, bool keepCase) {
    if (name == nullptr || name[0] == '\0') {
        return cStringHandleRef();
    }
    return cStringHandleRef(name, keepCase);
}

} // namespace

template <typename Pool> cHandleRefT<Pool>::cHandleRefT(uint32_t handle) : mHandle(Take<Pool>(handle)) {}

template <typename Pool>
cHandleRefT<Pool>::cHandleRefT(const cHandleRefT& other) : mHandle(Take<Pool>(other.mHandle)) {}

template <typename Pool> cHandleRefT<Pool>& cHandleRefT<Pool>::operator=(const cHandleRefT& other) {
    // The new reference is taken before the old one goes, so that an entry held only by this reference
    // survives being assigned to itself.
    const uint32_t taken = Take<Pool>(other.mHandle);
    Release();
    mHandle = taken;
    return *this;
}

template <typename Pool> cHandleRefT<Pool>::~cHandleRefT() {
    Release();
}

template <typename Pool> void cHandleRefT<Pool>::Release() {
    if (Pool* pool = HeldPool()) {
        pool->ReleaseHandle(mHandle);
    }
    mHandle = kNullHandle;
}

template <typename Pool> void cHandleRefT<Pool>::Adopt(uint32_t handle) {
    Release();
    mHandle = Take<Pool>(handle);
}

template <typename Pool> Pool* cHandleRefT<Pool>::HeldPool() const {
    return mHandle != kNullHandle ? CurrentPool<Pool>() : nullptr;
}

template class cHandleRefT<nVXSceneGraph::cIStringPool>;
template class cHandleRefT<nVXSceneGraph::cIMaterialManager>;
template class cHandleRefT<nVXSceneGraph::cITextureManager>;

cStringHandleRef::cStringHandleRef(const char* text, bool keepCase) {
    if (nVXSceneGraph::cIStringPool* pool = StringPool()) {
        Adopt(pool->HandleFromString(text, keepCase));
    }
}

const char* cStringHandleRef::String() const {
    nVXSceneGraph::cIStringPool* pool = HeldPool();
    return pool != nullptr ? pool->StringFromHandle(Handle()) : "";
}

uint32_t cStringHandleRef::Length() const {
    nVXSceneGraph::cIStringPool* pool = HeldPool();
    return pool != nullptr ? pool->StringLengthFromHandle(Handle()) : 0;
}

cMaterialHandleRef::cMaterialHandleRef(const char* name) {
    nVXSceneGraph::cIMaterialManager* manager = name != nullptr ? MaterialManager() : nullptr;
    if (manager != nullptr) {
        Adopt(manager->HandleForMaterial(name));
    }
}

cTextureHandleRef::cTextureHandleRef(const char* name) {
    nVXSceneGraph::cITextureManager* manager = name != nullptr ? TextureManager() : nullptr;
    if (manager != nullptr) {
        Adopt(manager->HandleForTexture(name));
    }
}

nVXSceneGraph::cITexture* cTextureHandleRef::Texture() const {
    nVXSceneGraph::cITextureManager* manager = HeldPool();
    return manager != nullptr ? manager->TextureFromHandle(Handle()) : nullptr;
}

cStringHandleRef MaterialNameToHandle(const char* name) {
    return name != nullptr ? cStringHandleRef(name, kPoolFolded) : cStringHandleRef();
}

cStringHandleRef DefinitionNameToHandle(const char* name) {
    return name != nullptr ? cStringHandleRef(name, kPoolAsWritten) : cStringHandleRef();
}

cStringHandleRef ParameterNameToHandle(const char* name) {
    return name != nullptr ? cStringHandleRef(name, kPoolAsWritten) : cStringHandleRef();
}

cStringHandleRef ParameterValueToHandle(const char* value) {
    return value != nullptr ? cStringHandleRef(value, kPoolAsWritten) : cStringHandleRef();
}

cStringHandleRef SubsetNameToHandle(const char* name) {
    return PooledName(name, kPoolFolded);
}

cStringHandleRef MorphTargetGroupNameToHandle(const char* name) {
    return PooledName(name, kPoolFolded);
}

cStringHandleRef MorphTargetChannelNameToHandle(const char* name) {
    return PooledName(name, kPoolFolded);
}

cStringHandleRef TextureNameToHandle(const char* name) {
    return name != nullptr ? cStringHandleRef(name, kPoolFolded) : cStringHandleRef();
}

} // namespace nKJSceneGraph
