#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "numerics/VXCompGeomTriangleSet.h"

// The shape interfaces of the geometry library: reference-counted framework objects whose class id equals
// their interface id. Shapes are asked about each other without knowing either concrete kind: a call with
// an abstract operand (cILinear3, cIBound, cIConvex) is handed back to that operand, which knows its own
// type and calls the overload for it (double dispatch).
//
// Arguments: (X, A) means X placed by A against this object in its current placement; (A, X, B) means this
// object placed additionally by A (after its own placement) against X placed by B; (A, X) on a bound means
// this object placed additionally by A against X as it stands. Every IntersectsWith and
// SurfaceIntersection is a constant operation; SurfaceIntersection writes the first crossing's line
// parameter only on true. Shapes belong to one thread at a time: counts are plain integers.
namespace nVXCompGeom {

class cILinear3;
class cIBound;
class cIConvex;

class cIShape : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1CE54FD0;

    // A copy handed back under the interface `iid` (with one reference); false, leaving *out untouched
    // and nothing behind, when the copy does not answer `iid`.
    virtual bool Clone(uint32_t iid, void** out) const = 0;
    virtual uint32_t IID() const = 0;

protected:
    ~cIShape() = default;
};

// Adds the typed data accessor to an interface.
template <class D, class Base> class cIShapeT : public Base {
public:
    using tData = D;

    virtual D& DataRef() = 0;
    virtual const D& DataRef() const = 0;

protected:
    ~cIShapeT() = default;
};

class cILinear3 : public cIShape {
public:
    static constexpr uint32_t kIID = 0xFCE591CB;

    // Points as points, directions as directions.
    virtual void TransformInplace(const cAffineTransform& a) = 0;
    // From the frame a describes into the frame b describes.
    virtual void TransformInplace(const cAffineTransform& a, const cAffineTransform& b) = 0;
    virtual void InverseTransformInplace(const cAffineTransform& a) = 0;

    virtual bool IntersectsWith(const cIBound& b, const cAffineTransform& a) const = 0;
    virtual bool IntersectsWith(const cCuboid& c, const cAffineTransform& a) const = 0;
    virtual bool IntersectsWith(const cSphere& s, const cAffineTransform& a) const = 0;
    virtual bool IntersectsWith(const cCone& c, const cAffineTransform& a) const = 0;
    virtual bool IntersectsWith(const cTriangleSet& t, const cAffineTransform& a) const = 0;
    virtual bool IntersectsWith(const cIBound& b) const = 0;
    virtual bool IntersectsWith(const cTranslatedCuboid& s) const = 0;
    virtual bool IntersectsWith(const cOrientedCuboid& s) const = 0;
    virtual bool IntersectsWith(const cTranslatedSphere& s) const = 0;
    virtual bool IntersectsWith(const cTranslatedCone& s) const = 0;
    virtual bool IntersectsWith(const cOrientedCone& s) const = 0;
    virtual bool SurfaceIntersection(float* t, const cIBound& b, const cAffineTransform& a) const = 0;
    virtual bool SurfaceIntersection(float* t, const cCuboid& c, const cAffineTransform& a) const = 0;
    virtual bool SurfaceIntersection(float* t, const cSphere& s, const cAffineTransform& a) const = 0;
    virtual bool SurfaceIntersection(float* t, const cCone& c, const cAffineTransform& a) const = 0;
    virtual bool SurfaceIntersection(float* t, const cTriangleSet& set, const cAffineTransform& a) const = 0;
    virtual bool SurfaceIntersection(float* t, const cIBound& b) const = 0;
    virtual bool SurfaceIntersection(float* t, const cTranslatedCuboid& s) const = 0;
    virtual bool SurfaceIntersection(float* t, const cOrientedCuboid& s) const = 0;
    virtual bool SurfaceIntersection(float* t, const cTranslatedSphere& s) const = 0;
    virtual bool SurfaceIntersection(float* t, const cTranslatedCone& s) const = 0;
    virtual bool SurfaceIntersection(float* t, const cOrientedCone& s) const = 0;
    virtual cDirection Direction() const = 0;
    virtual cPoint Source() const = 0;
    virtual bool HasPoint(const cPoint& p) const = 0;
    virtual cPoint PointFromParam(float t) const = 0;

protected:
    ~cILinear3() = default;
};

class cIBound : public cIShape {
public:
    static constexpr uint32_t kIID = 0x5CE57549;

    virtual bool IntersectsWith(const cILinear3& l) const = 0;
    virtual bool IntersectsWith(const cLine& l) const = 0;
    virtual bool IntersectsWith(const cRay& l) const = 0;
    virtual bool IntersectsWith(const cSegment& l) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cILinear3& l) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cLine& l) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cRay& l) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cSegment& l) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cIBound& b,
                                const cAffineTransform& bt) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cCuboid& c,
                                const cAffineTransform& b) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cSphere& s,
                                const cAffineTransform& b) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cCone& c,
                                const cAffineTransform& b) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cTriangleSet& t,
                                const cAffineTransform& b) const = 0;
    virtual bool IntersectsWith(const cIBound& b, const cAffineTransform& a) const = 0;
    virtual bool IntersectsWith(const cCuboid& c, const cAffineTransform& a) const = 0;
    virtual bool IntersectsWith(const cSphere& s, const cAffineTransform& a) const = 0;
    virtual bool IntersectsWith(const cCone& c, const cAffineTransform& a) const = 0;
    virtual bool IntersectsWith(const cTriangleSet& t, const cAffineTransform& a) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cIConvex& c) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cTranslatedCuboid& s) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cOrientedCuboid& s) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cTranslatedSphere& s) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cTranslatedCone& s) const = 0;
    virtual bool IntersectsWith(const cAffineTransform& a, const cOrientedCone& s) const = 0;
    virtual bool SurfaceIntersection(float* t, const cILinear3& l) const = 0;
    virtual bool SurfaceIntersection(float* t, const cLine& l) const = 0;
    virtual bool SurfaceIntersection(float* t, const cRay& l) const = 0;
    virtual bool SurfaceIntersection(float* t, const cSegment& l) const = 0;
    virtual bool SurfaceIntersection(float* t, const cAffineTransform& a, const cILinear3& l) const = 0;
    virtual bool SurfaceIntersection(float* t, const cAffineTransform& a, const cLine& l) const = 0;
    virtual bool SurfaceIntersection(float* t, const cAffineTransform& a, const cRay& l) const = 0;
    virtual bool SurfaceIntersection(float* t, const cAffineTransform& a, const cSegment& l) const = 0;
    virtual cBoundingBox BoundingBox() const = 0;
    virtual cBoundingBox BoundingBox(const cOrthogonalTransform& x) const = 0;
    virtual cBoundingBox BoundingBox(const cAffineTransform& a) const = 0;

protected:
    ~cIBound() = default;
};

class cIConvex : public cIBound {
public:
    static constexpr uint32_t kIID = 0xBD166DD5;

    // The point of the placed solid farthest in direction v (v need not be normalised).
    virtual cPoint SupportPoint(const tVector3& v) const = 0;
    virtual cPoint SupportPoint(const cOrthogonalTransform& x, const tVector3& v) const = 0;
    virtual cPoint SupportPoint(const cAffineTransform& a, const tVector3& v) const = 0;

protected:
    ~cIConvex() = default;
};

#define VX_COMPGEOM_INTERFACE(name, data, base, iid)                                                         \
    class name : public cIShapeT<data, base> {                                                               \
    public:                                                                                                  \
        static constexpr uint32_t kIID = iid;                                                                \
                                                                                                             \
    protected:                                                                                               \
        ~name() = default;                                                                                   \
    }

VX_COMPGEOM_INTERFACE(cILine3, cLine, cILinear3, 0x3CE57CC0);
VX_COMPGEOM_INTERFACE(cIRay3, cRay, cILinear3, 0x7CE57EFF);
VX_COMPGEOM_INTERFACE(cISegment3, cSegment, cILinear3, 0x3CE57F31);
VX_COMPGEOM_INTERFACE(cITranslatedCuboidShape, cTranslatedCuboid, cIConvex, 0x3CE553FA);
VX_COMPGEOM_INTERFACE(cIOrientedCuboidShape, cOrientedCuboid, cIConvex, 0x7CE6D2E1);
VX_COMPGEOM_INTERFACE(cITranslatedSphereShape, cTranslatedSphere, cIConvex, 0x7CE57A3C);
VX_COMPGEOM_INTERFACE(cITranslatedConeShape, cTranslatedCone, cIConvex, 0xBD18B3F9);
VX_COMPGEOM_INTERFACE(cIOrientedConeShape, cOrientedCone, cIConvex, 0x7D18B3EB);
VX_COMPGEOM_INTERFACE(cITriangleSetShape, cTriangleSet, cIBound, 0xFCFE5320);
VX_COMPGEOM_INTERFACE(cIFrustumShape, cFrustum, cIShape, 0x0A6E6298);

#undef VX_COMPGEOM_INTERFACE

} // namespace nVXCompGeom
