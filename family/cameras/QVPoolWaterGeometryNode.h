#pragma once

#include <cstdint>

#include "family/cameras/QVCommonPoolWater.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"

// The pool's surface: a geometry node whose vertices are raised by the pool's current height field every
// time a part is drawn. The node's own vertex data is copied into the render context's dynamic buffer,
// displaced there and drawn with the node's indices; everything else is the geometry node's.
class cPoolWaterGeometryNode : public nVXSceneGraph::cGeometryNode {
public:
    // How the vertices map onto the field's samples.
    enum tCopyMode : int32_t {
        // One vertex per sample (the two-triangle grid).
        kCopyMode2X = 1,
        // Corners with a centre vertex in every cell (the centre-split grid).
        kCopyMode4X = 2,
    };

    cPoolWaterGeometryNode(cHeightField* field, int32_t copyMode);

    // Draws nothing and answers 0 when there is no device state, no vertex data or the dynamic buffer
    // cannot hold the part's vertices; otherwise answers the first vertex drawn.
    uint32_t SetVertexDataStateAndDrawPart(uint32_t part, const nVXSceneGraph::cRenderContext& context,
                                           bool hardware, bool withStream1) override;

    cHeightField* HeightField() const { return mHeightField; }
    int32_t CopyMode() const { return mCopyMode; }

protected:
    ~cPoolWaterGeometryNode() override;

private:
    cKJAutoRefCount<cHeightField> mHeightField;
    int32_t mCopyMode;
};
