#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/geometry/VXSGDynamicGeometryRect.h"
#include "scenegraph/geometry/VXSGRenderContext.h"
#include "scenegraph/materials/VXSGShaderComponent.h"

namespace nVXSceneGraph {

// The pre-render strategy that makes a pass draw a clip-space rectangle (the scene graph's dynamic
// rectangle geometry) instead of the geometry part it was asked to draw (class id 0x6CED5005). Every
// instance equals every other and hashes alike, so the material manager's registry keeps one. Created with
// count 0; the creator takes the first reference. Main thread only.
class cShaderDynamicRectPreRenderStrategy final : public cShaderComponentT<cIShaderPreRenderStrategy> {
public:
    static constexpr uint32_t kCLSID = 0x6CED5005;
    // Answered without a reference, only to recognise another instance of this class.
    static constexpr uint32_t kImplementationID = 0x2CED4FC7;

    cShaderDynamicRectPreRenderStrategy();

    bool QueryInterface(uint32_t iid, void** out) override;
    // Hash32 of cIShaderPreRenderStrategy::kIID, for every instance.
    uint32_t Hash() const override;
    // True exactly when `other` answers kImplementationID.
    bool IsEqualTo(const cIShaderComponent* other) const override;

    // A copy of `info` that draws part 0 of the rectangle: the flag kFlagClippingRequired set, the identity
    // transform, no light list, and the render-shader context of AdjustRenderShaderContext for the viewer
    // render type of `info`'s context. The other fields (the global part index after the geometry among
    // them) are those of `info`. Valid until the next call on this strategy.
    const cGeomPartRenderInfo& AdjustGeomPartRenderInfo(const cGeomPartRenderInfo& info,
                                                        const cRenderContext& context) override;
    // No lights, no transforms and no morph targets; the vertex format id and the three vertex-processing
    // flags of the rectangle's part 0; the viewer render type of `context`.
    cRenderShaderContext AdjustRenderShaderContext(const cRenderShaderContext& context) const override;

    // The rectangle, borrowed.
    cDynamicGeometryRect* Rect() const { return mRect; }

private:
    ~cShaderDynamicRectPreRenderStrategy() override = default;

    cKJAutoRefCount<cDynamicGeometryRect> mRect;
    cGeomPartRenderInfo mAdjustedPartInfo;
    nVXCompGeom::cAffineTransform mIdentity;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecShaderDynamicRectPreRenderStrategy();
uint32_t VXCOM_nVXSceneGraph_cShaderDynamicRectPreRenderStrategyCLSID();
