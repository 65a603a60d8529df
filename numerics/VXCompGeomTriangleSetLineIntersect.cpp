#include <cmath>
#include <limits>
#include <vector>

#include "numerics/VXCompGeomSolidIntersect.h"
#include "numerics/VXCompGeomTriangleSetIntersect.h"
#include "numerics/internal/VXCompGeomTriangleLine.h"

namespace nVXCompGeom {

namespace {

using tNode = cBVTreeNoLeafNode;

template <class L> bool BoxMeets(const tNode& node, const L& l) {
    return IntersectsSolid(cCuboid(node.mHalfExtents), cTranslation(node.mCentre), l);
}

template <class L>
bool TestBVTreeBranchIntersect(const cTriangleSet& set, const ivector<tNode>& nodes, const tNode& node,
                               const L& l) {
    if (!BoxMeets(node, l)) {
        return false;
    }
    const uint32_t left = node.mLeft;
    const uint32_t right = node.mRight;
    const bool leftTriangle = tNode::IsTriangle(left);
    const bool rightTriangle = tNode::IsTriangle(right);
    if (leftTriangle && rightTriangle) {
        return Intersect(set.Triangle(tNode::Index(left)), l) ||
               Intersect(set.Triangle(tNode::Index(right)), l);
    }
    if (leftTriangle) {
        return Intersect(set.Triangle(tNode::Index(left)), l) ||
               TestBVTreeBranchIntersect(set, nodes, nodes[tNode::Index(right)], l);
    }
    if (rightTriangle) {
        return Intersect(set.Triangle(tNode::Index(right)), l) ||
               TestBVTreeBranchIntersect(set, nodes, nodes[tNode::Index(left)], l);
    }
    return TestBVTreeBranchIntersect(set, nodes, nodes[tNode::Index(left)], l) ||
           TestBVTreeBranchIntersect(set, nodes, nodes[tNode::Index(right)], l);
}

// The line of a first-hit walk with what its slab tests need once per query: which direction
// components count as zero, and the reciprocals of the others.
struct cWalkLine {
    cLine line;
    bool zero[3];
    float reciprocal[3];

    explicit cWalkLine(const cLine& l) : line(l) {
        for (int k = 0; k < 3; ++k) {
            zero[k] = tTraits::ApproxZero(l.Direction()[k]);
            reciprocal[k] = zero[k] ? 0.0f : 1.0f / l.Direction()[k];
        }
    }
};

// The crossings of the line with a node box by the slab method, multiplying by the reciprocal direction.
// That rounds differently from the cuboid solver's division by a few units in the last place, so the
// interval is widened by a millionth of its ends: the walk may enter a box the exact test would skip,
// never the reverse, and every answer is still decided by the triangle tests.
inline bool NodeCrossings(float* tIn, float* tOut, const cWalkLine& walk, const tNode& node) {
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kWiden = 1e-6f;
    float tNear = -kInfinity;
    float tFar = kInfinity;
    bool outside = false;
    int limits = 0;
    for (int k = 0; k < 3; ++k) {
        const float e = node.mHalfExtents[k];
        const float o = walk.line.Origin()[k] - node.mCentre[k];
        if (walk.zero[k]) {
            outside |= (o < -e) | (o > e);
            continue;
        }
        ++limits;
        const float a = (-e - o) * walk.reciprocal[k];
        const float b = (e - o) * walk.reciprocal[k];
        const float t1 = a > b ? b : a;
        const float t2 = a > b ? a : b;
        tNear = t1 > tNear ? t1 : tNear;
        tFar = t2 < tFar ? t2 : tFar;
    }
    tNear -= kWiden * std::fabs(tNear);
    tFar += kWiden * std::fabs(tFar);
    *tIn = tNear;
    *tOut = tFar;
    return !outside && limits != 0 && !(tNear > tFar);
}

// The nearest hit in [lower, *best] below the root; *best only decreases, and boxes entered beyond it are
// skipped. The recursion of the walk runs on an explicit stack: a node's second candidate waits below its
// first, and is dropped when the bound has passed its entry by the time it comes up, since it can then
// hold no nearer hit.
bool SolveBVTreeBranchIntersect(float* best, float lower, const cTriangleSet& set,
                                const ivector<tNode>& nodes, const tNode& root, const cWalkLine& walk) {
    struct cPending {
        const tNode* node;
        float entry;
    };
    // Each level of the tree leaves at most one node waiting; trees deeper than the fixed stack (only
    // very unevenly spread triangles make them) continue in a vector.
    cPending stack[64];
    std::vector<cPending> overflow;
    int depth = 0;
    auto push = [&](const tNode* node, float entry) {
        if (depth < 64) {
            stack[depth] = {node, entry};
        } else {
            overflow.push_back({node, entry});
        }
        ++depth;
    };
    auto pop = [&]() {
        --depth;
        if (depth < 64) {
            return stack[depth];
        }
        const cPending top = overflow.back();
        overflow.pop_back();
        return top;
    };

    bool found = false;
    push(&root, lower);
    while (depth > 0) {
        const cPending pending = pop();
        if (pending.entry > *best) {
            continue;
        }
        const tNode& node = *pending.node;
        const uint32_t codes[2] = {node.mLeft, node.mRight};
        for (const uint32_t code : codes) {
            if (!tNode::IsTriangle(code)) {
                continue;
            }
            float t;
            if (nVXCompGeomDetail::SolveTriangleLineIntersect(&t, set.Triangle(tNode::Index(code)),
                                                              walk.line.Origin(), walk.line.Direction()) &&
                lower <= t && t <= *best) {
                *best = t;
                found = true;
            }
        }
        const tNode* candidates[2];
        float entries[2];
        int candidateCount = 0;
        for (const uint32_t code : codes) {
            if (tNode::IsTriangle(code)) {
                continue;
            }
            const tNode& child = nodes[tNode::Index(code)];
            float tIn;
            float tOut;
            if (NodeCrossings(&tIn, &tOut, walk, child) && tIn <= *best && tOut >= lower) {
                candidates[candidateCount] = &child;
                entries[candidateCount] = tIn;
                ++candidateCount;
            }
        }
        if (candidateCount == 2) {
            // The smaller entry first; on equal entries the right one.
            const int first = entries[0] < entries[1] ? 0 : 1;
            push(candidates[1 - first], entries[1 - first]);
            push(candidates[first], lower);
        } else if (candidateCount == 1) {
            push(candidates[0], lower);
        }
    }
    return found;
}

constexpr float kLargest = tTraits::Max();

cLine AsLine(const cLine& l) {
    return l;
}
cLine AsLine(const cRay& l) {
    return cLine(l.Origin(), l.Direction());
}
cLine AsLine(const cSegment& l) {
    return cLine(l.Start(), l.Direction());
}

template <class L> bool TestSet(const cTriangleSet& set, const L& l) {
    const ivector<tNode>& nodes = set.Hierarchy().Nodes();
    if (nodes.empty()) {
        return false;
    }
    return TestBVTreeBranchIntersect(set, nodes, nodes[0], l);
}

template <class L> bool SolveSet(float* t, const cTriangleSet& set, const L& l, float start, float lower) {
    const ivector<tNode>& nodes = set.Hierarchy().Nodes();
    if (nodes.empty() || !BoxMeets(nodes[0], l)) {
        return false;
    }
    *t = start;
    return SolveBVTreeBranchIntersect(t, lower, set, nodes, nodes[0], cWalkLine(AsLine(l)));
}

} // namespace

bool Intersect(const cTriangleSet& set, const cLine& line) {
    return TestSet(set, line);
}
bool Intersect(const cTriangleSet& set, const cRay& ray) {
    return TestSet(set, ray);
}
bool Intersect(const cTriangleSet& set, const cSegment& segment) {
    return TestSet(set, segment);
}

bool Intersection(float* t, const cTriangleSet& set, const cLine& line) {
    return SolveSet(t, set, line, kLargest, -kLargest);
}
bool Intersection(float* t, const cTriangleSet& set, const cRay& ray) {
    return SolveSet(t, set, ray, kLargest, 0.0f);
}
bool Intersection(float* t, const cTriangleSet& set, const cSegment& segment) {
    return SolveSet(t, set, segment, 1.0f, 0.0f);
}

bool Intersect(const cTriangleSet& set, const cAffineTransform& placement, const cLine& line) {
    return Intersect(set, InverseTransform(line, placement));
}
bool Intersect(const cTriangleSet& set, const cAffineTransform& placement, const cRay& ray) {
    return Intersect(set, InverseTransform(ray, placement));
}
bool Intersect(const cTriangleSet& set, const cAffineTransform& placement, const cSegment& segment) {
    return Intersect(set, InverseTransform(segment, placement));
}
bool Intersection(float* t, const cTriangleSet& set, const cAffineTransform& placement, const cLine& line) {
    return Intersection(t, set, InverseTransform(line, placement));
}
bool Intersection(float* t, const cTriangleSet& set, const cAffineTransform& placement, const cRay& ray) {
    return Intersection(t, set, InverseTransform(ray, placement));
}
bool Intersection(float* t, const cTriangleSet& set, const cAffineTransform& placement,
                  const cSegment& segment) {
    return Intersection(t, set, InverseTransform(segment, placement));
}

} // namespace nVXCompGeom
