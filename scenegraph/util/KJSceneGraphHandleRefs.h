#pragma once

#include <cstdint>

#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nVXSceneGraph {
class cIMaterialManager;
class cITexture;
class cITextureManager;
} // namespace nVXSceneGraph

// Counted references to the entries of the scene graph's three handle pools: the string pool, the material
// manager and the texture manager. A reference that holds a handle other than kNullHandle owns exactly one
// reference of that entry: taking a handle adds one (DuplicateHandle), letting it go drops one
// (ReleaseHandle). Each reaches its pool through the accessors of KJSceneGraphManagers.h at every call;
// without the pool (no scene-graph system service) a reference is the null reference and nothing is
// called. Assignment takes the new reference before it drops the old one, so assigning a reference to
// itself is safe. Main thread only.
namespace nKJSceneGraph {

constexpr uint32_t kNullHandle = 0xFFFFFFFF;
// The keepCase argument of cStringHandleRef's text constructor.
constexpr bool kPoolAsWritten = true;
constexpr bool kPoolFolded = false;

// How a reference reaches its pool: Duplicate adds a reference to a handle (false, with nothing called,
// when there is no pool) and Release drops one. The string pool's are inline, as names are copied
// everywhere; the managers' live in the source file.
template <typename Pool> struct tPoolAccess;

template <> struct tPoolAccess<nVXSceneGraph::cIStringPool> {
    static bool Duplicate(uint32_t handle) {
        if (nVXSceneGraph::cStringPool* own = nManagerCache::gProcessPool.load(std::memory_order_acquire)) {
            own->cStringPool::DuplicateHandle(handle);
            return true;
        }
        nVXSceneGraph::cIStringPool* pool = StringPool();
        if (pool == nullptr) {
            return false;
        }
        pool->DuplicateHandle(handle);
        return true;
    }
    static void Release(uint32_t handle) {
        if (nVXSceneGraph::cStringPool* own = nManagerCache::gProcessPool.load(std::memory_order_acquire)) {
            own->cStringPool::ReleaseHandle(handle);
        } else if (nVXSceneGraph::cIStringPool* pool = StringPool()) {
            pool->ReleaseHandle(handle);
        }
    }
};

template <> struct tPoolAccess<nVXSceneGraph::cIMaterialManager> {
    static bool Duplicate(uint32_t handle);
    static void Release(uint32_t handle);
};

template <> struct tPoolAccess<nVXSceneGraph::cITextureManager> {
    static bool Duplicate(uint32_t handle);
    static void Release(uint32_t handle);
};

// The counting shared by the three references; Pool is the interface of the pool the handle belongs to.
template <typename Pool> class cHandleRefT {
public:
    cHandleRefT() = default;
    explicit cHandleRefT(uint32_t handle) : mHandle(Take(handle)) {}
    cHandleRefT(const cHandleRefT& other) : mHandle(Take(other.mHandle)) {}
    cHandleRefT& operator=(const cHandleRefT& other) {
        // The new reference is taken before the old one goes, so that an entry held only by this reference
        // survives being assigned to itself.
        const uint32_t taken = Take(other.mHandle);
        Release();
        mHandle = taken;
        return *this;
    }
    ~cHandleRefT() { Release(); }

    // Drops the reference; the handle becomes kNullHandle.
    void Release() {
        if (mHandle != kNullHandle) {
            tPoolAccess<Pool>::Release(mHandle);
            mHandle = kNullHandle;
        }
    }

    uint32_t Handle() const { return mHandle; }
    bool IsNullHandle() const { return mHandle == kNullHandle; }

protected:
    // Holds `handle`, a handle the pool just gave out, with a reference of its own.
    void Adopt(uint32_t handle) {
        Release();
        mHandle = Take(handle);
    }

private:
    static uint32_t Take(uint32_t handle) {
        return handle != kNullHandle && tPoolAccess<Pool>::Duplicate(handle) ? handle : kNullHandle;
    }

    uint32_t mHandle = kNullHandle;
};

class cStringHandleRef : public cHandleRefT<nVXSceneGraph::cIStringPool> {
public:
    using cHandleRefT::cHandleRefT;
    // The pooled entry of the text, as written (`keepCase`) or with its ASCII letters lower-cased; a null
    // or empty text gives the null reference.
    cStringHandleRef(const char* text, bool keepCase);

    // The pooled text, borrowed while the reference lives; "" for the null reference or a stale handle.
    const char* String() const;
    // Its length in bytes; 0 for the null reference.
    uint32_t Length() const;
};

// Orders string references by handle number (not by text).
struct cLessStringHandleRef {
    bool operator()(const cStringHandleRef& a, const cStringHandleRef& b) const { return a.Handle() < b.Handle(); }
};

class cMaterialHandleRef : public cHandleRefT<nVXSceneGraph::cIMaterialManager> {
public:
    using cHandleRefT::cHandleRefT;
    // The material manager's handle of the name (registered by the manager when it is new); null gives the
    // null reference.
    explicit cMaterialHandleRef(const char* name);
};

class cTextureHandleRef : public cHandleRefT<nVXSceneGraph::cITextureManager> {
public:
    using cHandleRefT::cHandleRefT;
    // The texture manager's handle of the name (registered by the manager when it is new); null gives the
    // null reference.
    explicit cTextureHandleRef(const char* name);

    // The texture of the handle, borrowed; null for the null reference, without asking the manager.
    nVXSceneGraph::cITexture* Texture() const;
};

// Names to string-pool references. Material, texture, subset and morph-target names are pooled folded
// to lower case, so they match whatever their case; material definition names and shader parameter
// names and values are pooled as written. A null or empty text gives the null reference.
cStringHandleRef MaterialNameToHandle(const char* name);
cStringHandleRef DefinitionNameToHandle(const char* name);
cStringHandleRef ParameterNameToHandle(const char* name);
cStringHandleRef ParameterValueToHandle(const char* value);
cStringHandleRef SubsetNameToHandle(const char* name);
cStringHandleRef MorphTargetGroupNameToHandle(const char* name);
cStringHandleRef MorphTargetChannelNameToHandle(const char* name);
cStringHandleRef TextureNameToHandle(const char* name);

} // namespace nKJSceneGraph
