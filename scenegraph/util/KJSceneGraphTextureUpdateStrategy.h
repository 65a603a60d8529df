#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nVXGraphic4 {
class cILockableSurface;
} // namespace nVXGraphic4

namespace nVXSceneGraph {

// What a procedural texture asks to fill its surfaces. The texture holds one reference to its strategy.
// OnPreTextureCreate runs before the device texture is made and may change the requested size, level
// count and relative resolution (true when it changed them); UpdateTopMipSurface then runs once per face
// (six times for a cube) with `created` true, and OnPostTextureCreate once. A later update of the texture
// calls UpdateTopMipSurface per face with `created` false. Main thread.
class cITextureUpdateStrategy : public cIVXUnknown {
public:
    virtual bool OnPreTextureCreate(uint32_t& width, uint32_t& height, uint32_t& levels,
                                    float& relativeResolution) = 0;
    virtual void UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t face,
                                     bool created) = 0;
    virtual void OnPostTextureCreate() = 0;

protected:
    ~cITextureUpdateStrategy() = default;
};

} // namespace nVXSceneGraph

namespace nKJSceneGraph {

// The base strategy: it paints every surface opaque white (every byte 0xFF) and changes nothing before
// creation. The texture manager keeps one as its default; other strategies derive from it. It answers
// QueryInterface for cIVXUnknown (id 1) only. The reference count starts at 0, and the last Release
// deletes the object, so instances live on the heap.
class cTextureUpdateStrategy : public nVXSceneGraph::cITextureUpdateStrategy {
public:
    cTextureUpdateStrategy() = default;
    cTextureUpdateStrategy(const cTextureUpdateStrategy&) = delete;
    cTextureUpdateStrategy& operator=(const cTextureUpdateStrategy&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Changes nothing; false.
    bool OnPreTextureCreate(uint32_t& width, uint32_t& height, uint32_t& levels,
                            float& relativeResolution) override;
    // Sets every byte of every row of the locked surface to 0xFF. A null surface, or one that cannot be
    // locked, is left untouched.
    void UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t face, bool created) override;
    void OnPostTextureCreate() override;

protected:
    virtual ~cTextureUpdateStrategy() = default;

private:
    int32_t mRefCount = 0;
};

} // namespace nKJSceneGraph
