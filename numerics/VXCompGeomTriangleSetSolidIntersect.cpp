/*
 * Tests a placed triangle set against a placed cuboid, sphere or cone. Each query first builds a
 * cBoxTestContext, which combines both placements into one transform from the set's frame to the
 * solid's, where the solid is centred and unrotated. WalkSet then descends from the root with two
 * callbacks: a node test that discards subtrees by their boxes, and a triangle test that decides
 * the answer. The node tests may let a box through needlessly, but that costs only time. The walk
 * stops at the first triangle that meets the solid.
 */
#include <cmath>

#include "numerics/VXCompGeomConvexOverlap.h"
#include "numerics/VXCompGeomDistance.h"
#include "numerics/VXCompGeomTriangleSetIntersect.h"

namespace nVXCompGeom {

namespace {

using tNode = cBVTreeNoLeafNode;

// The relative transforms of a two-object query and their padded absolute coefficients, computed once
// per query: r[k][j] is the coefficient with which input coordinate j enters output coordinate k.
struct cBoxTestContext {
    // The order of these two members matters: fromOther is initialised from toOther, and members
    // are initialised in order of declaration.
    cAffineTransform toOther;
    cAffineTransform fromOther;
    float r[3][3];
    float rInverse[3][3];

    // In the product the left factor acts first: a takes set coordinates to the common frame, then
    // the inverse of b takes them to the solid's.
    cBoxTestContext(const cAffineTransform& a, const cAffineTransform& b)
        : toOther(a * cAffineTransform::Inverse(b)), fromOther(cAffineTransform::Inverse(toOther)) {
        const float epsilon = nVXNumerics::cFloatTraits<float>::Epsilon();
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 3; ++j) {
                // The padding can only lengthen the reach computed from these coefficients, so
                // rounding in a near-zero coefficient leans towards visiting a node rather than
                // dropping it.
                r[k][j] = std::fabs(toOther.Basis()(j, k)) + epsilon;
                rInverse[k][j] = std::fabs(fromOther.Basis()(j, k)) + epsilon;
            }
        }
    }

    // A node's box moved into the other frame, as the axis-aligned box around it.
    void MovedBox(tVector3& centre, tVector3& extent, const tNode& node) const {
        // Each new half extent sums the absolute contributions of the old ones. A box with half
        // extents (1, 1, 1) turned by 45 degrees about z gets about (1.414, 1.414, 1).
        toOther.ImplTransformH1(centre, node.mCentre);
        for (int k = 0; k < 3; ++k) {
            extent[k] = r[k][0] * node.mHalfExtents[0] + r[k][1] * node.mHalfExtents[1] +
                        r[k][2] * node.mHalfExtents[2];
        }
    }

    // An affine map takes a triangle to a triangle, so moving the three corners is enough.
    cTriangle3 MovedTriangle(const cTriangle3& t) const {
        return cTriangle3(toOther.TransformH1(t.P0()), toOther.TransformH1(t.P1()),
                          toOther.TransformH1(t.P2()));
    }
};

// Walks the tree with a node test and a triangle test; the order of the children follows the
// true-or-false line walk.
template <class NodeTest, class TriangleTest>
bool WalkSet(const cTriangleSet& set, const ivector<tNode>& nodes, const tNode& node,
             const NodeTest& nodeTest, const TriangleTest& triangleTest) {
    // A false here drops the whole subtree, so a node test must never reject a box that holds a
    // triangle meeting the solid.
    if (!nodeTest(node)) {
        return false;
    }
    const bool leftTriangle = tNode::IsTriangle(node.mLeft);
    const bool rightTriangle = tNode::IsTriangle(node.mRight);
    auto triangle = [&](uint32_t code) { return triangleTest(set.Triangle(tNode::Index(code))); };
    auto walk = [&](uint32_t code) {
        return WalkSet(set, nodes, nodes[tNode::Index(code)], nodeTest, triangleTest);
    };
    if (leftTriangle && rightTriangle) {
        return triangle(node.mLeft) || triangle(node.mRight);
    }
    if (leftTriangle) {
        // The single triangle is tried before the subtree, so a hit there saves the descent.
        return triangle(node.mLeft) || walk(node.mRight);
    }
    if (rightTriangle) {
        return triangle(node.mRight) || walk(node.mLeft);
    }
    return walk(node.mLeft) || walk(node.mRight);
}

// The box test of the box query: the six face axes of both boxes, no edge-cross axes.
bool TestBranchBranchIntersect(const cTriangleSet& set, const ivector<tNode>& nodes,
                               const cBoxTestContext& context, const tVector3& h) {
    // The cuboid is centred on its own origin, so the translation of fromOther is its centre in
    // the set's frame.
    const tVector3& boxCentre = context.fromOther.Translation();
    auto nodeTest = [&](const tNode& node) {
        tVector3 c;
        context.toOther.ImplTransformH1(c, node.mCentre);
        // First the cuboid's three axes. With no rotation, h[k] = 1 and a node half extent of 1,
        // the reach is just over 2, so a centre distance of 2.5 rejects the node. Boxes that just
        // touch pass, as the comparison is strict.
        for (int k = 0; k < 3; ++k) {
            const float reach = h[k] + context.r[k][0] * node.mHalfExtents[0] +
                                context.r[k][1] * node.mHalfExtents[1] +
                                context.r[k][2] * node.mHalfExtents[2];
            if (std::fabs(c[k]) > reach) {
                return false;
            }
        }
        // Then the node's own three axes, in the set's frame, which can separate turned boxes that
        // overlap on all the cuboid's axes. A pair separated only along an edge-cross axis still
        // passes and is left to the tests further down.
        for (int k = 0; k < 3; ++k) {
            const float reach = node.mHalfExtents[k] + context.rInverse[k][0] * h[0] +
                                context.rInverse[k][1] * h[1] + context.rInverse[k][2] * h[2];
            if (std::fabs(boxCentre[k] - node.mCentre[k]) > reach) {
                return false;
            }
        }
        return true;
    };
    const cCuboid box(h);
    auto triangleTest = [&](const cTriangle3& t) { return Intersect(context.MovedTriangle(t), box); };
    return WalkSet(set, nodes, nodes[0], nodeTest, triangleTest);
}

} // namespace

bool Intersect(const cTriangleSet& set, const cAffineTransform& a, const cCuboid& cuboid,
               const cAffineTransform& b) {
    const ivector<tNode>& nodes = set.Hierarchy().Nodes();
    if (nodes.empty()) {
        return false;
    }
    const cBoxTestContext context(a, b);
    return TestBranchBranchIntersect(set, nodes, context, cuboid.HalfExtents());
}

bool Intersect(const cTriangleSet& set, const cAffineTransform& a, const cSphere& sphere,
               const cAffineTransform& b) {
    const ivector<tNode>& nodes = set.Hierarchy().Nodes();
    if (nodes.empty()) {
        return false;
    }
    const cBoxTestContext context(a, b);
    const float r2 = sphere.Radius() * sphere.Radius();
    const cPoint origin(0.0f, 0.0f, 0.0f);
    auto nodeTest = [&](const tNode& node) {
        tVector3 c;
        tVector3 e;
        context.MovedBox(c, e, node);
        // The cuboid made from e is centred on the origin, so the sphere's centre is shifted to -c
        // instead of moving the box. With c = (3, 0, 0) and e = (1, 1, 1) the squared distance is
        // 4, which a radius of 2 just accepts.
        return SquaredDistance(cCuboid(e), cPoint(-c)) <= r2;
    };
    auto triangleTest = [&](const cTriangle3& t) {
        const cTriangle3 moved = context.MovedTriangle(t);
        return SqrMag(ClosestPoint(moved, origin) - origin) <= r2;
    };
    return WalkSet(set, nodes, nodes[0], nodeTest, triangleTest);
}

bool Intersect(const cTriangleSet& set, const cAffineTransform& a, const cCone& cone,
               const cAffineTransform& b) {
    const ivector<tNode>& nodes = set.Hierarchy().Nodes();
    if (nodes.empty()) {
        return false;
    }
    const cBoxTestContext context(a, b);
    // Half extents of the box around the cone in its own frame: the radius across x and y, the
    // half height along z.
    const tVector3 coneBox(cone.Radius(), cone.Radius(), cone.HalfHeight());
    auto nodeTest = [&](const tNode& node) {
        tVector3 c;
        tVector3 e;
        context.MovedBox(c, e, node);
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(c[k]) > e[k] + coneBox[k]) {
                return false;
            }
        }
        return true;
    };
    auto triangleTest = [&](const cTriangle3& t) {
        const cTriangle3 moved = context.MovedTriangle(t);
        // The farthest point of a triangle in a direction is at a corner, so three dot products
        // suffice. On equal products the lower index stays: products 1, 4, 4 give corner 1.
        auto triangleSupport = [&](const tVector3& v) {
            int best = 0;
            float bestDot = Dot(moved.P0(), v);
            for (int i = 1; i < 3; ++i) {
                const float d = Dot(moved.Corner(i), v);
                if (d > bestDot) {
                    bestDot = d;
                    best = i;
                }
            }
            return tVector3(moved.Corner(best));
        };
        auto coneSupport = [&](const tVector3& v) { return tVector3(cone.SupportPoint(v)); };
        // The overlap test sees both shapes only through their support points, so both must be
        // given in one frame; that is why the triangle was moved first.
        return ConvexOverlap(triangleSupport, coneSupport);
    };
    return WalkSet(set, nodes, nodes[0], nodeTest, triangleTest);
}

} // namespace nVXCompGeom
