/*
 * Decides whether two placed triangle sets touch by walking both trees together. A cSetPairContext
 * holds both sets and the transforms between their frames, and TestBranchBranchIntersect starts at
 * the two roots and drops a pair of nodes when their boxes are apart. Otherwise it descends on one
 * or both sides until triangle children face each other, and these are tested in the second set's
 * frame. The first meeting pair ends the walk.
 */
#include <cmath>

#include "numerics/VXCompGeomTriangleSetIntersect.h"

namespace nVXCompGeom {

namespace {

using tNode = cBVTreeNoLeafNode;

// What stays constant during one query. The sets are held by reference, so they must outlive the
// context, and fromSecond must stay declared after toSecond because it is computed from it.
struct cSetPairContext {
    const cTriangleSet& first;
    const cTriangleSet& second;
    cAffineTransform toSecond;
    cAffineTransform fromSecond;
    float r[3][3];
    float rInverse[3][3];

    cSetPairContext(const cTriangleSet& a, const cAffineTransform& placementA, const cTriangleSet& b,
                    const cAffineTransform& placementB)
        : first(a), second(b), toSecond(placementA * cAffineTransform::Inverse(placementB)),
          fromSecond(cAffineTransform::Inverse(toSecond)) {
        const float epsilon = nVXNumerics::cFloatTraits<float>::Epsilon();
        for (int k = 0; k < 3; ++k) {
            for (int j = 0; j < 3; ++j) {
                r[k][j] = std::fabs(toSecond.Basis()(j, k)) + epsilon;
                rInverse[k][j] = std::fabs(fromSecond.Basis()(j, k)) + epsilon;
            }
        }
    }

    // Compares the boxes on the three axes of b, then on the three axes of a. With unrotated half
    // extents of 1 and 2 on an axis, a centre distance of 3.5 exceeds the reach of about 3 and
    // separates them. True means only that these six axes found no gap.
    bool Boxes(const tNode& a, const tNode& b) const {
        tVector3 d;
        toSecond.ImplTransformH1(d, a.mCentre);
        d -= b.mCentre;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(d[k]) > b.mHalfExtents[k] + r[k][0] * a.mHalfExtents[0] +
                                      r[k][1] * a.mHalfExtents[1] + r[k][2] * a.mHalfExtents[2]) {
                return false;
            }
        }
        tVector3 e;
        fromSecond.ImplTransformH1(e, b.mCentre);
        e -= a.mCentre;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(e[k]) > a.mHalfExtents[k] + rInverse[k][0] * b.mHalfExtents[0] +
                                      rInverse[k][1] * b.mHalfExtents[1] +
                                      rInverse[k][2] * b.mHalfExtents[2]) {
                return false;
            }
        }
        return true;
    }

    // Both arguments must be triangle codes, codeA from the first set and codeB from the second.
    bool Pair(uint32_t codeA, uint32_t codeB) const {
        const cTriangle3 x = first.Triangle(tNode::Index(codeA));
        const cTriangle3 moved(toSecond.TransformH1(x.P0()), toSecond.TransformH1(x.P1()),
                               toSecond.TransformH1(x.P2()));
        return Intersect(moved, second.Triangle(tNode::Index(codeB)));
    }
};

// Takes node indices, while Pair takes child codes, so a child code has to pass through Index
// before it is walked. Each call descends on at least one side, which ends the recursion.
bool TestBranchBranchIntersect(const cSetPairContext& context, uint32_t indexA, uint32_t indexB) {
    const ivector<tNode>& nodesA = context.first.Hierarchy().Nodes();
    const ivector<tNode>& nodesB = context.second.Hierarchy().Nodes();
    const tNode& a = nodesA[indexA];
    const tNode& b = nodesB[indexB];
    if (!context.Boxes(a, b)) {
        return false;
    }
    const uint32_t aL = a.mLeft;
    const uint32_t aR = a.mRight;
    const uint32_t bL = b.mLeft;
    const uint32_t bR = b.mRight;
    const bool aLTri = tNode::IsTriangle(aL);
    const bool aRTri = tNode::IsTriangle(aR);
    const bool bLTri = tNode::IsTriangle(bL);
    const bool bRTri = tNode::IsTriangle(bR);
    auto pair = [&](uint32_t x, uint32_t y) { return context.Pair(x, y); };
    auto walk = [&](uint32_t x, uint32_t y) { return TestBranchBranchIntersect(context, x, y); };
    const uint32_t self = indexA;
    const uint32_t other = indexB;
    auto index = [](uint32_t code) { return tNode::Index(code); };

    if (!aLTri && !aRTri) {
        if (!bLTri && !bRTri) {
            return walk(index(aL), index(bL)) || walk(index(aL), index(bR)) || walk(index(aR), index(bL)) ||
                   walk(index(aR), index(bR));
        }
        // Here b has a triangle child. No test of a box against a triangle is made, so b is kept
        // whole and only a is split.
        return walk(index(aR), other) || walk(index(aL), other);
    }
    if (!bLTri && !bRTri) {
        // The mirror case: a has a triangle child and b has none, so a waits while b is split.
        return walk(self, index(bR)) || walk(self, index(bL));
    }
    if (aLTri && aRTri) {
        if (bLTri && bRTri) {
            return pair(aL, bL) || pair(aL, bR) || pair(aR, bL) || pair(aR, bR);
        }
        if (bLTri) {
            // The triangle bL meets both triangles of a directly; a then stays whole against the
            // subtree bR.
            return pair(aL, bL) || pair(aR, bL) || walk(self, index(bR));
        }
        return pair(aL, bR) || pair(aR, bR) || walk(self, index(bL));
    }
    // One triangle child of a (t) and one node child (n).
    const uint32_t t = aLTri ? aL : aR;
    const uint32_t n = aLTri ? aR : aL;
    if (bLTri && bRTri) {
        // The triangle t is finished against both triangles of b, which leaves only the subtree n
        // against b.
        return pair(t, bL) || pair(t, bR) || walk(index(n), other);
    }
    if (bLTri) {
        // All four child combinations are covered: t with bL directly, both children of a with bR
        // through the first walk, and n with bL through the second.
        return pair(t, bL) || walk(self, index(bR)) || walk(index(n), other);
    }
    return pair(t, bR) || walk(self, index(bL)) || walk(index(n), other);
}

} // namespace

// Only triangle pairs count, so a set lying wholly inside a closed one without touching it gives
// false.
bool Intersect(const cTriangleSet& set, const cAffineTransform& a, const cTriangleSet& other,
               const cAffineTransform& b) {
    // The walk reads node 0 of both trees at once, so neither may be empty.
    if (set.Hierarchy().Empty() || other.Hierarchy().Empty()) {
        return false;
    }
    const cSetPairContext context(set, a, other, b);
    return TestBranchBranchIntersect(context, 0, 0);
}

} // namespace nVXCompGeom
