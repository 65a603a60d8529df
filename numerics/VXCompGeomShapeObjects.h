/*
 * Supplies the concrete side of the shape interfaces in layers: a common base with identity,
 * reference counting, copying and data access, then templates for linears, convex solids, plain
 * bounds and test-free shapes, then thin final classes. A caller obtains an object from a factory
 * or Clone, takes its reference through QueryInterface, reads or fills the value through DataRef,
 * and ends with Release. Clone depends on QueryInterface for the first reference and on the Self
 * parameter for the type to create. The final classes add constructors and assignments but no
 * fields, so the state of a shape is its value and its count.
 */
#pragma once

#include <cstdint>
#include <new>
#include <type_traits>

#include "framework/VXCOMFactory.h"
#include "numerics/VXCompGeomShape.h"

// The implementation templates of the shape interfaces and the ten shape classes.
//
// Every object holds its data value and a plain reference count, 0 after construction (by a factory, by
// Clone or directly as a member of another object). Release destroys the object when the count goes from
// 1 to 0; on a count of 0 it returns 0xFFFFFFFF (-1) and destroys nothing.
namespace nVXCompGeom {

// The common object operations over the interface I; Self is the template instance that Clone copies.
template <class I, class Self> class cShapeCommonT : public I {
public:
    using tData = typename I::tData;

    cShapeCommonT() : mData(), mRefCount(0) {}
    // References belong to the object and not to its value, so the copy starts again at 0 whatever
    // count the source has.
    cShapeCommonT(const cShapeCommonT& other) : I(), mData(other.mData), mRefCount(0) {}
    // The count is left out on purpose: holders of this object keep their references while the
    // value under them changes.
    cShapeCommonT& operator=(const cShapeCommonT& other) {
        mData = other.mData;
        return *this;
    }
    // Release deletes through this base class, so the destructor must be virtual for the final
    // class to be destroyed whole. The interfaces above have protected destructors, which stops
    // callers from deleting a shape through them.
    virtual ~cShapeCommonT() = default;

    // The ids follow the inheritance of I, tested at compile time. For cITranslatedSphereShape,
    // which derives from cIConvex and so from cIBound, the ids of cIVXUnknown, cIShape, cIBound,
    // cIConvex and the interface itself all answer, but cILinear3 does not. cITriangleSetShape
    // answers cIBound but not cIConvex, and cIFrustumShape answers neither. A new intermediate
    // interface needs its own clause here, or queries for it fail.
    static bool Answers(uint32_t iid) {
        return iid == cIVXUnknown::kIID || iid == cIShape::kIID || iid == I::kIID ||
               (std::is_base_of_v<cILinear3, I> && iid == cILinear3::kIID) ||
               (std::is_base_of_v<cIBound, I> && iid == cIBound::kIID) ||
               (std::is_base_of_v<cIConvex, I> && iid == cIConvex::kIID);
    }

    // A null out or an unknown id returns false before anything is written or counted. One pointer
    // serves every accepted id because the interfaces form a single inheritance chain.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || !Answers(iid)) {
            return false;
        }
        *out = static_cast<I*>(this);
        // The caller owns this reference and gives it back with Release. On a fresh object it
        // takes the count from 0 to 1.
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++mRefCount); }
    uint32_t Release() override {
        if (mRefCount == 1) {
            // The count is already 0 while the destructor runs. Since this step frees the object,
            // one that was not created with new, such as a member of another object, must never
            // have its count taken from 1 to 0.
            mRefCount = 0;
            delete this;
            return 0;
        }
        return static_cast<uint32_t>(--mRefCount);
    }
    // The new object starts at count 0 and QueryInterface raises it to 1, which is the reference
    // the caller receives. The copy has the type Self, for example cLinear3T<cILine3> rather than
    // cLine3; it behaves the same because the final classes add neither fields nor overrides. A
    // null out also ends in false, through QueryInterface.
    bool Clone(uint32_t iid, void** out) const override {
        // The non-throwing form turns a failed allocation into a false result, in line with the
        // other failure path.
        Self* copy = new (std::nothrow) Self();
        if (copy == nullptr) {
            return false;
        }
        // Only the value is taken over, so the references held on the source do not count for the
        // copy.
        copy->mData = mData;
        if (!copy->QueryInterface(iid, out)) {
            // The refused copy still has count 0, where Release would destroy nothing, so it has
            // to be deleted directly.
            delete copy;
            return false;
        }
        return true;
    }
    // Gives the most specific interface, so passing this id to Clone yields a copy under the same
    // interface as the source.
    uint32_t IID() const override { return I::kIID; }
    // The reference points into the object and is valid only as long as the object lives. Writing
    // through it changes the shape for all holders at once.
    tData& DataRef() override { return mData; }
    const tData& DataRef() const override { return mData; }

protected:
    // Protected rather than private so that the assignments of the final classes can replace it
    // directly.
    tData mData;
    int32_t mRefCount;
};

// Shapes without tests of their own (the frustum).
template <class I> class cShapeT : public cShapeCommonT<I, cShapeT<I>> {};

// Line, ray and segment objects.
template <class I> class cLinear3T : public cShapeCommonT<I, cLinear3T<I>> {
public:
    // These three change the stored linear itself, so every holder of the object sees the moved
    // one; Clone first where the old one is still needed.
    void TransformInplace(const cAffineTransform& a) override;
    void TransformInplace(const cAffineTransform& a, const cAffineTransform& b) override;
    void InverseTransformInplace(const cAffineTransform& a) override;

    // Every overload of the interface is repeated here. One left out would stay pure virtual, and
    // Clone could then no longer create a Self.
    bool IntersectsWith(const cIBound& b, const cAffineTransform& a) const override;
    // Bare solids have no placement, so these forms take one. The placed solids further down carry
    // their own and come without it.
    bool IntersectsWith(const cCuboid& c, const cAffineTransform& a) const override;
    bool IntersectsWith(const cSphere& s, const cAffineTransform& a) const override;
    bool IntersectsWith(const cCone& c, const cAffineTransform& a) const override;
    bool IntersectsWith(const cTriangleSet& t, const cAffineTransform& a) const override;
    bool IntersectsWith(const cIBound& b) const override;
    bool IntersectsWith(const cTranslatedCuboid& s) const override;
    bool IntersectsWith(const cOrientedCuboid& s) const override;
    bool IntersectsWith(const cTranslatedSphere& s) const override;
    bool IntersectsWith(const cTranslatedCone& s) const override;
    bool IntersectsWith(const cOrientedCone& s) const override;
    // The cIBound operand is abstract here, so this call is passed on to the bound, which picks
    // the overload for its own type.
    bool SurfaceIntersection(float* t, const cIBound& b, const cAffineTransform& a) const override;
    bool SurfaceIntersection(float* t, const cCuboid& c, const cAffineTransform& a) const override;
    bool SurfaceIntersection(float* t, const cSphere& s, const cAffineTransform& a) const override;
    bool SurfaceIntersection(float* t, const cCone& c, const cAffineTransform& a) const override;
    bool SurfaceIntersection(float* t, const cTriangleSet& set, const cAffineTransform& a) const override;
    bool SurfaceIntersection(float* t, const cIBound& b) const override;
    bool SurfaceIntersection(float* t, const cTranslatedCuboid& s) const override;
    bool SurfaceIntersection(float* t, const cOrientedCuboid& s) const override;
    bool SurfaceIntersection(float* t, const cTranslatedSphere& s) const override;
    bool SurfaceIntersection(float* t, const cTranslatedCone& s) const override;
    bool SurfaceIntersection(float* t, const cOrientedCone& s) const override;
    cDirection Direction() const override;
    cPoint Source() const override;
    bool HasPoint(const cPoint& p) const override;
    cPoint PointFromParam(float t) const override;
};

// The bound operations shared by the convex shapes and the triangle-set shape.
#define VX_COMPGEOM_BOUND_OPERATIONS                                                                         \
    bool IntersectsWith(const cILinear3& l) const override;                                                  \
    bool IntersectsWith(const cLine& l) const override;                                                      \
    bool IntersectsWith(const cRay& l) const override;                                                       \
    bool IntersectsWith(const cSegment& l) const override;                                                   \
    bool IntersectsWith(const cAffineTransform& a, const cILinear3& l) const override;                       \
    bool IntersectsWith(const cAffineTransform& a, const cLine& l) const override;                           \
    bool IntersectsWith(const cAffineTransform& a, const cRay& l) const override;                            \
    bool IntersectsWith(const cAffineTransform& a, const cSegment& l) const override;                        \
    bool IntersectsWith(const cAffineTransform& a, const cIBound& b, const cAffineTransform& bt)             \
        const override;                                                                                      \
    bool IntersectsWith(const cAffineTransform& a, const cCuboid& c, const cAffineTransform& b)              \
        const override;                                                                                      \
    bool IntersectsWith(const cAffineTransform& a, const cSphere& s, const cAffineTransform& b)              \
        const override;                                                                                      \
    bool IntersectsWith(const cAffineTransform& a, const cCone& c, const cAffineTransform& b)                \
        const override;                                                                                      \
    bool IntersectsWith(const cAffineTransform& a, const cTriangleSet& t, const cAffineTransform& b)         \
        const override;                                                                                      \
    bool IntersectsWith(const cIBound& b, const cAffineTransform& a) const override;                         \
    bool IntersectsWith(const cCuboid& c, const cAffineTransform& a) const override;                         \
    bool IntersectsWith(const cSphere& s, const cAffineTransform& a) const override;                         \
    bool IntersectsWith(const cCone& c, const cAffineTransform& a) const override;                           \
    bool IntersectsWith(const cTriangleSet& t, const cAffineTransform& a) const override;                    \
    bool IntersectsWith(const cAffineTransform& a, const cIConvex& c) const override;                        \
    bool IntersectsWith(const cAffineTransform& a, const cTranslatedCuboid& s) const override;               \
    bool IntersectsWith(const cAffineTransform& a, const cOrientedCuboid& s) const override;                 \
    bool IntersectsWith(const cAffineTransform& a, const cTranslatedSphere& s) const override;               \
    bool IntersectsWith(const cAffineTransform& a, const cTranslatedCone& s) const override;                 \
    bool IntersectsWith(const cAffineTransform& a, const cOrientedCone& s) const override;                   \
    bool SurfaceIntersection(float* t, const cILinear3& l) const override;                                   \
    bool SurfaceIntersection(float* t, const cLine& l) const override;                                       \
    bool SurfaceIntersection(float* t, const cRay& l) const override;                                        \
    bool SurfaceIntersection(float* t, const cSegment& l) const override;                                    \
    bool SurfaceIntersection(float* t, const cAffineTransform& a, const cILinear3& l) const override;        \
    bool SurfaceIntersection(float* t, const cAffineTransform& a, const cLine& l) const override;            \
    bool SurfaceIntersection(float* t, const cAffineTransform& a, const cRay& l) const override;             \
    bool SurfaceIntersection(float* t, const cAffineTransform& a, const cSegment& l) const override;         \
    cBoundingBox BoundingBox() const override;                                                               \
    cBoundingBox BoundingBox(const cOrthogonalTransform& x) const override;                                  \
    cBoundingBox BoundingBox(const cAffineTransform& a) const override

// The convex shapes: a solid and its own placement (a translation or a rigid transform).
template <class I> class cConvexT : public cShapeCommonT<I, cConvexT<I>> {
public:
    // The macro body ends without a semicolon, so the one here closes its last declaration.
    VX_COMPGEOM_BOUND_OPERATIONS;
    // Support points exist only in this template because cIConvex alone declares them; the result
    // includes the shape's own placement, with x or a applied after it.
    cPoint SupportPoint(const tVector3& v) const override;
    cPoint SupportPoint(const cOrthogonalTransform& x, const tVector3& v) const override;
    cPoint SupportPoint(const cAffineTransform& a, const tVector3& v) const override;
};

// A bound without a placement of its own: the triangle-set shape.
template <class I> class cBoundT : public cShapeCommonT<I, cBoundT<I>> {
public:
    // Shares the declarations with cConvexT so that the two cannot drift apart. Support points are
    // absent because cITriangleSetShape derives from cIBound and not from cIConvex.
    VX_COMPGEOM_BOUND_OPERATIONS;
};

#undef VX_COMPGEOM_BOUND_OPERATIONS

// The linear classes need no members of their own: the implicit copy operations use those of the
// common base, so a copy starts at count 0 and an assignment keeps the target's count.
class cLine3 final : public cLinear3T<cILine3> {};
class cRay3 final : public cLinear3T<cIRay3> {};
class cSegment3 final : public cLinear3T<cISegment3> {};

class cTranslatedCuboidShape final : public cConvexT<cITranslatedCuboidShape> {
public:
    // Has to be requested, since declaring the constructor below suppresses the implicit one.
    cTranslatedCuboidShape() = default;
    // Half extents size x 0.5, translation the centre.
    cTranslatedCuboidShape(const tVector3& size, const tVector3& centre);
};

// Has no constructor taking values; the solid and its rigid placement are set through DataRef.
class cOrientedCuboidShape final : public cConvexT<cIOrientedCuboidShape> {};

class cTranslatedSphereShape final : public cConvexT<cITranslatedSphereShape> {
public:
    cTranslatedSphereShape() = default;
    // Passing other to the base reaches the common copy constructor, which takes the value and
    // starts the count at 0.
    cTranslatedSphereShape(const cTranslatedSphereShape& other) : cConvexT<cITranslatedSphereShape>(other) {}
    // Replaces solid and placement together from a plain value, while references to this object
    // stay valid.
    cTranslatedSphereShape& operator=(const cTranslatedSphere& solid) {
        mData = solid;
        return *this;
    }
    // Copies the data only; the count stays.
    cTranslatedSphereShape& operator=(const cTranslatedSphereShape& other) {
        mData = other.mData;
        return *this;
    }
};

class cTranslatedConeShape final : public cConvexT<cITranslatedConeShape> {
public:
    // The copy constructor below suppresses the implicit default constructor, so it is restored
    // here.
    cTranslatedConeShape() = default;
    cTranslatedConeShape(const cTranslatedConeShape& other) : cConvexT<cITranslatedConeShape>(other) {}
    // Takes a plain placed cone without needing a second shape object; the count is untouched.
    cTranslatedConeShape& operator=(const cTranslatedCone& solid) {
        mData = solid;
        return *this;
    }
    // Assigning a shape to itself is harmless, as only the value is written and no reference
    // moves.
    cTranslatedConeShape& operator=(const cTranslatedConeShape& other) {
        mData = other.mData;
        return *this;
    }
};

// Differs from the translated cone in its placement, which is a full rigid transform instead of a
// translation.
class cOrientedConeShape final : public cConvexT<cIOrientedConeShape> {};
class cTriangleSetShape final : public cBoundT<cITriangleSetShape> {};
// cIFrustumShape derives straight from cIShape, so this class offers data, counting and cloning
// but no intersection calls.
class cFrustumShape final : public cShapeT<cIFrustumShape> {};

} // namespace nVXCompGeom

// The factory pairs of the ten classes, registered by the module's director.
cIVXUnknown* VXCOM_nVXCompGeom_CreatecLine3();
// The functions stand at global scope, so each name spells out the namespace and the class. A new
// shape class needs both halves of its pair.
uint32_t VXCOM_nVXCompGeom_cLine3CLSID();
cIVXUnknown* VXCOM_nVXCompGeom_CreatecRay3();
uint32_t VXCOM_nVXCompGeom_cRay3CLSID();
cIVXUnknown* VXCOM_nVXCompGeom_CreatecSegment3();
uint32_t VXCOM_nVXCompGeom_cSegment3CLSID();
cIVXUnknown* VXCOM_nVXCompGeom_CreatecTranslatedCuboidShape();
uint32_t VXCOM_nVXCompGeom_cTranslatedCuboidShapeCLSID();
cIVXUnknown* VXCOM_nVXCompGeom_CreatecOrientedCuboidShape();
uint32_t VXCOM_nVXCompGeom_cOrientedCuboidShapeCLSID();
cIVXUnknown* VXCOM_nVXCompGeom_CreatecTranslatedSphereShape();
uint32_t VXCOM_nVXCompGeom_cTranslatedSphereShapeCLSID();
cIVXUnknown* VXCOM_nVXCompGeom_CreatecTranslatedConeShape();
uint32_t VXCOM_nVXCompGeom_cTranslatedConeShapeCLSID();
cIVXUnknown* VXCOM_nVXCompGeom_CreatecOrientedConeShape();
uint32_t VXCOM_nVXCompGeom_cOrientedConeShapeCLSID();
cIVXUnknown* VXCOM_nVXCompGeom_CreatecTriangleSetShape();
uint32_t VXCOM_nVXCompGeom_cTriangleSetShapeCLSID();
cIVXUnknown* VXCOM_nVXCompGeom_CreatecFrustumShape();
uint32_t VXCOM_nVXCompGeom_cFrustumShapeCLSID();
