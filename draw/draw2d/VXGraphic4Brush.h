#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "numerics/VXVector.h"

// How the hardware 2D layer fills a shape: a brush brings the device state in force while it draws and
// gives each vertex its colour and texture coordinates. The Draw2D object selects one brush at a time
// and hands it every filled shape and line as a convex fan of points.
namespace nVXGraphic4 {

class cIDevice;
class cIDraw2D;
class cIStateBlock;

class cIBrush : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xDC004962;

    enum tShapeType : int32_t {
        kShapeFill = 0, // filled rectangles and polygons
        kShapeLine = 1, // lines (a four-point quad around the segment)
    };

    // Called when the brush becomes the selected one. The state block to apply while it draws (kept by
    // the brush, no reference for the caller), or null for the Draw2D object's default 2D state.
    virtual cIStateBlock* OnBrushSelected(cIDraw2D* draw2D, cIDevice* device) = 0;
    // Draws one convex shape of `count` points in order; `values` holds one number per point that colour
    // brushes turn into colours. False when nothing could be drawn.
    virtual bool Draw(cIDraw2D* draw2D, tShapeType shape, int32_t count,
                      const nVXNumerics::cVector2f* points,
                      const float* values) = 0;

protected:
    ~cIBrush() = default;
};

} // namespace nVXGraphic4
