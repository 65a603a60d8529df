// The render-target pool on the program's windowed device with the scene graph's texture manager:
// reuse by exact size in return order, new targets, and what it gives when no target can be made.

#include "app/core/shared/JQRenderTargetPool.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "app/core/shared/tests/JQSharedTestSupport.h"
#include "family/charcore/face/tests/QVFaceSampleSupport.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nJQSharedTest;
using nKJSceneGraph::cTextureHandleRef;
using nPendra::cJQRenderTargetPool;

// The fixture sets up the string pool and a texture manager, and publishes both in the global
// manager cache before a test asks for a target. A target then moves between the caller and the
// pool: GetRenderTarget hands out a pooled one of the exact size or makes a new one, and
// PutRenderTarget takes it back and empties the caller's handle. The tests follow a target by its
// numeric handle, since that value outlives the handle object.
class JQRenderTargetPool : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(Program(), nullptr);
        // The render-target texture's class, as the scene-graph module offers it.
        nQVFaceTest::ChainMaterialClasses();
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        pool->Init();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        mTextures = new nVXSceneGraph::cTextureManager();
        mTextures->Init();
        // The pool finds the manager through this cache entry; while the entry is null,
        // GetRenderTarget gives an empty handle.
        nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
    }
    void TearDown() override {
        // Pooled targets are let go while the texture manager is still published and running. Only
        // then is the cache entry cleared and the manager shut down.
        mPool.ReleaseAll();
        nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
        if (mTextures != nullptr) {
            mTextures->Shutdown();
        }
        mTextures = nullptr;
    }
    // The size of the handle's device texture 0.
    static std::pair<int32_t, int32_t> Size(const cTextureHandleRef& handle) {
        nVXSceneGraph::cITexture* texture = handle.Texture();
        const nVXGraphic4::cITextureBase* device = texture != nullptr ? texture->DeviceTexture(0) : nullptr;
        // A missing texture or device texture gives 0 x 0, so a size check fails in the ordinary
        // way instead of reading through a null pointer.
        return device != nullptr ? std::make_pair(device->Width(0), device->Height(0)) : std::make_pair(0, 0);
    }

    cKJAutoRefCount<nVXSceneGraph::cTextureManager> mTextures;
    cJQRenderTargetPool mPool;
};

TEST_F(JQRenderTargetPool, AReturnedTargetServesItsSizeOnly) {
    cTextureHandleRef target = mPool.GetRenderTarget(256, 256);
    ASSERT_FALSE(target.IsNullHandle());
    EXPECT_EQ(Size(target), std::make_pair(256, 256));
    cKJAutoRefCount<nVXSceneGraph::cIRenderTargetTexture> renderTarget;
    ASSERT_TRUE(target.Texture()->QueryInterface(nVXSceneGraph::cIRenderTargetTexture::kIID,
                                                 renderTarget.AsPPVoidParam()));
    // Registered under its id in hexadecimal.
    const uint32_t handle = target.Handle();
    const char* name = mTextures->TextureInfoFromHandle(handle).name;
    ASSERT_NE(name, nullptr);
    unsigned parsed = 0;
    // sscanf returns the number of values converted, so 1 means that the name begins with a
    // hexadecimal number. The value itself is not compared.
    EXPECT_EQ(std::sscanf(name, "%x", &parsed), 1) << name;

    mPool.PutRenderTarget(target);
    EXPECT_TRUE(target.IsNullHandle()) << "the caller's handle is released";
    EXPECT_EQ(mPool.PooledCount(), 1u);
    cTextureHandleRef smaller = mPool.GetRenderTarget(128, 128);
    ASSERT_FALSE(smaller.IsNullHandle());
    EXPECT_NE(smaller.Handle(), handle);
    EXPECT_EQ(Size(smaller), std::make_pair(128, 128));
    // The 128 x 128 request did not use up the larger target: it got a new one, and the 256 x 256
    // target is still waiting.
    EXPECT_EQ(mPool.PooledCount(), 1u);
    cTextureHandleRef again = mPool.GetRenderTarget(256, 256);
    EXPECT_EQ(again.Handle(), handle);
    EXPECT_EQ(mPool.PooledCount(), 0u);
}

TEST_F(JQRenderTargetPool, TargetsAreReusedInReturnOrder) {
    cTextureHandleRef first = mPool.GetRenderTarget(64, 64);
    cTextureHandleRef second = mPool.GetRenderTarget(64, 64);
    ASSERT_FALSE(first.IsNullHandle());
    ASSERT_FALSE(second.IsNullHandle());
    ASSERT_NE(first.Handle(), second.Handle());
    const uint32_t firstHandle = first.Handle();
    const uint32_t secondHandle = second.Handle();
    // The targets go back in the opposite order to their creation. Getting second before first
    // therefore shows that return order decides, not age, and that the pool is a queue and not a
    // stack.
    mPool.PutRenderTarget(second);
    mPool.PutRenderTarget(first);
    EXPECT_EQ(mPool.GetRenderTarget(64, 64).Handle(), secondHandle);
    // Both results are temporaries that end with their statements. Dropping a handle does not put
    // its target back, which is why the pool is empty afterwards.
    EXPECT_EQ(mPool.GetRenderTarget(64, 64).Handle(), firstHandle);
    EXPECT_EQ(mPool.PooledCount(), 0u);
    // An empty handle is not pooled.
    cTextureHandleRef empty;
    mPool.PutRenderTarget(empty);
    EXPECT_EQ(mPool.PooledCount(), 0u);
}

TEST_F(JQRenderTargetPool, WithoutATextureManagerTheHandleIsEmpty) {
    nKJSceneGraph::nManagerCache::gTextureManager.store(nullptr);
    EXPECT_TRUE(mPool.GetRenderTarget(32, 32).IsNullHandle());
    // The manager is back before the next check, so the empty handle there is due to the zero
    // width alone.
    nKJSceneGraph::nManagerCache::gTextureManager.store(mTextures);
    EXPECT_TRUE(mPool.GetRenderTarget(0, 32).IsNullHandle()) << "a size below 1 x 1 makes no target";
}

} // namespace
