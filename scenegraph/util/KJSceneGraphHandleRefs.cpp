#include "scenegraph/util/KJSceneGraphHandleRefs.h"

#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nKJSceneGraph {

namespace {

cStringHandleRef PooledName(const char* name, bool keepCase) {
    if (name == nullptr || name[0] == '\0') {
        return cStringHandleRef();
    }
    return cStringHandleRef(name, keepCase);
}

template <typename Manager> bool DuplicateOn(Manager* manager, uint32_t handle) {
    if (manager == nullptr) {
        return false;
    }
    manager->DuplicateHandle(handle);
    return true;
}

} // namespace

bool tPoolAccess<nVXSceneGraph::cIMaterialManager>::Duplicate(uint32_t handle) {
    return DuplicateOn(MaterialManager(), handle);
}

void tPoolAccess<nVXSceneGraph::cIMaterialManager>::Release(uint32_t handle) {
    if (nVXSceneGraph::cIMaterialManager* manager = MaterialManager()) {
        manager->ReleaseHandle(handle);
    }
}

bool tPoolAccess<nVXSceneGraph::cITextureManager>::Duplicate(uint32_t handle) {
    return DuplicateOn(TextureManager(), handle);
}

void tPoolAccess<nVXSceneGraph::cITextureManager>::Release(uint32_t handle) {
    if (nVXSceneGraph::cITextureManager* manager = TextureManager()) {
        manager->ReleaseHandle(handle);
    }
}

cStringHandleRef::cStringHandleRef(const char* text, bool keepCase) {
    if (nVXSceneGraph::cIStringPool* pool = StringPool()) {
        Adopt(pool->HandleFromString(text, keepCase));
    }
}

const char* cStringHandleRef::String() const {
    nVXSceneGraph::cIStringPool* pool = IsNullHandle() ? nullptr : StringPool();
    return pool != nullptr ? pool->StringFromHandle(Handle()) : "";
}

uint32_t cStringHandleRef::Length() const {
    nVXSceneGraph::cIStringPool* pool = IsNullHandle() ? nullptr : StringPool();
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
    nVXSceneGraph::cITextureManager* manager = IsNullHandle() ? nullptr : TextureManager();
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
