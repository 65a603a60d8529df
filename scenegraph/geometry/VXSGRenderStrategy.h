#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nVXSceneGraph {

class cGeomPartRenderInfo;
class cRenderContext;

// How a view's sorted parts reach the device (Part 20.113). The display list calls, once per rendered view
// and in this order, AddCompositingPassGeometries and RenderParts; in the first call a strategy may add
// parts through the display list's AddRenderStrategyCompositingPassGeometry, which places each at its
// sorted position. Main thread only.
class cIDisplayListRenderStrategy : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0BF077FD;

    virtual void AddCompositingPassGeometries(const cRenderContext& context) = 0;
    // `parts` holds `count` records in drawing order.
    virtual void RenderParts(cRenderContext& context, const cGeomPartRenderInfo* parts, int32_t count) = 0;

protected:
    ~cIDisplayListRenderStrategy() = default;
};

// The display list's own strategy: prepares the target (texture or default state), the projection,
// viewport and depth range, clears with the viewer's clear values and lets each part's shader draw it in
// array order. Adds no compositing passes. Created with count 0; QueryInterface answers 1 and kIID.
class cDefaultDisplayListRenderStrategy : public cIDisplayListRenderStrategy {
public:
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void AddCompositingPassGeometries(const cRenderContext& context) override;
    void RenderParts(cRenderContext& context, const cGeomPartRenderInfo* parts, int32_t count) override;

    virtual ~cDefaultDisplayListRenderStrategy() = default;

private:
    uint32_t mReferenceCount = 0;
};

} // namespace nVXSceneGraph
