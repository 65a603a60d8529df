/*
 * Checks how a triangle set stores its triangles, how it builds its tree of boxes, and whether the
 * queries that use the tree answer correctly. A set is filled in a fixed order: AllocateMemory,
 * then SetVertex and SetTriangle, then BuildHierarchy, and only then is it queried. The larger
 * query tests build a random soup and compare the set's answer with a plain loop over its
 * triangles, so the single-triangle routines serve as the reference. The smaller ones use
 * hand-placed triangles whose results can be worked out on paper. Hit counts at the end of the
 * random tests keep them from passing on input that hardly ever hits.
 */
#include "numerics/VXCompGeomTriangleSet.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "numerics/VXCompGeomTriangleSetIntersect.h"

using namespace nVXCompGeom;

namespace {

// A soup of small random triangles in a cube of side 2 centred at the origin.
cTriangleSet RandomSet(uint32_t triangles, uint32_t seed, float size = 0.2f) {
    // The engine's sequence is fixed by the C++ standard but the distributions' results are not,
    // so another standard library may yield other triangles for the same seed. Tests must not
    // depend on particular coordinates.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> position(-1.0f, 1.0f);
    std::uniform_real_distribution<float> offset(-size, size);
    cTriangleSet set;
    // Each triangle gets three vertices of its own. With 16-bit vertex indices that limits this
    // helper to 21845 triangles, since 3 * 21845 = 65535.
    EXPECT_TRUE(set.AllocateMemory(3 * triangles, triangles));
    for (uint32_t i = 0; i < triangles; ++i) {
        // The draws are function arguments, whose evaluation order is unspecified, so compilers
        // may also hand the same numbers to different axes.
        const cPoint centre(position(rng), position(rng), position(rng));
        for (uint32_t k = 0; k < 3; ++k) {
            EXPECT_TRUE(set.SetVertex(
                static_cast<uint16_t>(3 * i + k),
                cPoint(centre[0] + offset(rng), centre[1] + offset(rng), centre[2] + offset(rng))));
        }
        EXPECT_TRUE(set.SetTriangle(i, static_cast<uint16_t>(3 * i), static_cast<uint16_t>(3 * i + 1),
                                    static_cast<uint16_t>(3 * i + 2)));
    }
    EXPECT_TRUE(set.BuildHierarchy());
    return set;
}

// The node keeps a centre and half extents, so its corners are recomputed here as centre minus and
// plus half extents. That rounding can move a face slightly inwards, hence the slack of 1e-6 on
// both sides.
bool Contains(const cBVTreeNoLeafNode& outer, const cBoundingBox& inner) {
    const cBoundingBox box(cPoint(outer.mCentre - outer.mHalfExtents),
                           cPoint(outer.mCentre + outer.mHalfExtents));
    for (int k = 0; k < 3; ++k) {
        if (inner.Minimum()[k] < box.Minimum()[k] - 1e-6f || inner.Maximum()[k] > box.Maximum()[k] + 1e-6f) {
            return false;
        }
    }
    return true;
}

cBoundingBox NodeBox(const cBVTreeNoLeafNode& node) {
    return cBoundingBox(cPoint(node.mCentre - node.mHalfExtents), cPoint(node.mCentre + node.mHalfExtents));
}

// Checks pre-order numbering, that every triangle is named once, and that boxes nest; returns the
// number of triangles below the node.
void CheckNode(const cTriangleSet& set, uint32_t index, uint32_t& nextExpected, std::vector<int>& seen) {
    // The whole recursion shares nextExpected and seen. nextExpected holds the index that the next
    // inner node met must have; because the left subtree is walked completely before the right
    // child is looked at, this enforces pre-order.
    const auto& nodes = set.Hierarchy().Nodes();
    const cBVTreeNoLeafNode& node = nodes[index];
    // A child code holds both a kind and an index. The codes expected in
    // OneTwoAndIdenticalTriangles show the packing: triangle i is 2 * i + 1 and inner node i is 2
    // * i, so 3 means triangle 1 and 4 means node 2.
    for (const uint32_t code : {node.mLeft, node.mRight}) {
        if (cBVTreeNoLeafNode::IsTriangle(code)) {
            const uint32_t triangle = cBVTreeNoLeafNode::Index(code);
            // Must come before the access to seen, which has one entry per triangle. A failed
            // ASSERT leaves only this call; the callers carry on with their other child.
            ASSERT_LT(triangle, set.TriangleCount());
            ++seen[triangle];
            EXPECT_TRUE(Contains(node, set.Triangle(triangle).BoundingBox()));
        } else {
            const uint32_t child = cBVTreeNoLeafNode::Index(code);
            // Stopping on a mismatch also keeps the recursion from following an index that points
            // back up the tree, which would never end.
            ASSERT_EQ(child, nextExpected) << "pre-order";
            ++nextExpected;
            EXPECT_TRUE(Contains(node, NodeBox(nodes[child])));
            CheckNode(set, child, nextExpected, seen);
        }
    }
}

// Builds a rotation by angle radians about axis, an optional uniform scale and a translation. The
// quaternion takes the unit axis times sin(angle / 2) as its vector part and cos(angle / 2) as its
// last component.
cAffineTransform Placement(float angle, const tVector3& axis, const tVector3& t, float scale = 1.0f) {
    const tVector3 n = nVXNumerics::Normalized(axis) * std::sin(angle / 2.0f);
    cAffineTransform a;
    a.SetRotation(tQuaternion(nVXNumerics::cVector4f(n[0], n[1], n[2], std::cos(angle / 2.0f))));
    // A uniform scale commutes with a rotation, so the order of this product does not affect the
    // result. The translation is set afterwards and therefore stays exactly t, unscaled.
    if (scale != 1.0f) {
        cAffineTransform s(kAffineScaled, nVXNumerics::cSqMatrixCreate<3>::Scale(scale, scale, scale),
                           tVector3(0.0f));
        a *= s;
    }
    a.SetTranslation(t);
    return a;
}

// Gives the brute-force loops their triangles in the other shape's frame, so that they can call
// the tests that take no transforms.
cTriangle3 Moved(const cTriangle3& t, const cAffineTransform& a) {
    return cTriangle3(a.TransformH1(t.P0()), a.TransformH1(t.P1()), a.TransformH1(t.P2()));
}

} // namespace

TEST(cTriangleSet, TreeShapeForManyTrianglesIsPreOrderAndNested) {
    for (const uint32_t count : {2u, 3u, 17u, 1000u}) {
        SCOPED_TRACE(count);
        const cTriangleSet set = RandomSet(count, count);
        // A binary tree with one triangle at each leaf has one inner node fewer than it has
        // triangles: 17 triangles give 16 nodes, and 2 give just the root.
        ASSERT_EQ(set.Hierarchy().Nodes().size(), count - 1);
        std::vector<int> seen(count, 0);
        // The root is node 0 and is not counted by CheckNode, so the first child node has to be
        // number 1.
        uint32_t next = 1;
        CheckNode(set, 0, next, seen);
        // Having started at 1 for the root, next ends at the number of nodes reached. A smaller
        // value would mean that the array holds nodes no parent refers to.
        EXPECT_EQ(next, count - 1);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(seen[i], 1) << "triangle " << i;
        }

        // Building twice gives the same array.
        cTriangleSet again = set;
        ASSERT_TRUE(again.BuildHierarchy());
        ASSERT_EQ(again.Hierarchy().Nodes().size(), set.Hierarchy().Nodes().size());
        // Comparing bytes is stricter than comparing floats: it tells 0 from -0 and would also
        // notice differing padding if the node type had any.
        EXPECT_EQ(std::memcmp(again.Hierarchy().Nodes().data(), set.Hierarchy().Nodes().data(),
                              set.Hierarchy().Nodes().size() * sizeof(cBVTreeNoLeafNode)),
                  0);
    }
}

TEST(cTriangleSet, OneTwoAndIdenticalTriangles) {
    cTriangleSet one;
    ASSERT_TRUE(one.AllocateMemory(3, 1));
    one.SetVertex(0, cPoint(0.0f, 0.0f, 0.0f));
    one.SetVertex(1, cPoint(2.0f, 0.0f, 0.0f));
    one.SetVertex(2, cPoint(0.0f, 4.0f, 1.0f));
    one.SetTriangle(0, 0, 1, 2);
    ASSERT_TRUE(one.BuildHierarchy());
    // One triangle is the exception to the count minus one rule. The root still exists and names
    // triangle 0 on both sides, code 1 each time, so a walk finds two valid children.
    ASSERT_EQ(one.Hierarchy().Nodes().size(), 1u);
    const cBVTreeNoLeafNode& root = one.Hierarchy().Nodes()[0];
    EXPECT_EQ(root.mLeft, 1u);
    EXPECT_EQ(root.mRight, 1u);
    // The box runs from (0, 0, 0) to (2, 4, 1). As its minimum is the origin, centre and half
    // extents are the same vector.
    EXPECT_EQ(root.mCentre, tVector3(1.0f, 2.0f, 0.5f));
    EXPECT_EQ(root.mHalfExtents, tVector3(1.0f, 2.0f, 0.5f));

    // Two triangles apart along x (the longest extent): the one with the lower centre goes left.
    cTriangleSet two;
    ASSERT_TRUE(two.AllocateMemory(6, 2));
    // Triangle 0 covers x from 5 to 6 and triangle 1 from -5 to -4, so the root box is 11 long in
    // x and only 1 in y. The order along x is the reverse of the index order, which shows that the
    // build really sorts them apart.
    const float xs[2] = {5.0f, -5.0f};
    for (uint16_t i = 0; i < 2; ++i) {
        two.SetVertex(3 * i, cPoint(xs[i], 0.0f, 0.0f));
        two.SetVertex(3 * i + 1, cPoint(xs[i] + 1.0f, 0.0f, 0.0f));
        two.SetVertex(3 * i + 2, cPoint(xs[i], 1.0f, 0.0f));
        two.SetTriangle(i, 3 * i, 3 * i + 1, 3 * i + 2);
    }
    ASSERT_TRUE(two.BuildHierarchy());
    ASSERT_EQ(two.Hierarchy().Nodes().size(), 1u);
    // Code 3 is triangle 1, the one at negative x; code 1 is triangle 0.
    EXPECT_EQ(two.Hierarchy().Nodes()[0].mLeft, 3u);
    EXPECT_EQ(two.Hierarchy().Nodes()[0].mRight, 1u);

    // Copies of one triangle: no centre lies below the split, so the records are halved by position.
    cTriangleSet copies;
    ASSERT_TRUE(copies.AllocateMemory(3, 4));
    copies.SetVertex(0, cPoint(0.0f, 0.0f, 0.0f));
    copies.SetVertex(1, cPoint(1.0f, 0.0f, 0.0f));
    copies.SetVertex(2, cPoint(0.0f, 1.0f, 0.0f));
    for (uint32_t i = 0; i < 4; ++i) {
        copies.SetTriangle(i, 0, 1, 2);
    }
    ASSERT_TRUE(copies.BuildHierarchy());
    // Halving gives {0, 1} and {2, 3}. The root refers to nodes 1 and 2 (codes 2 and 4), node 1 to
    // triangles 0 and 1 (codes 1 and 3), and node 2 to triangles 2 and 3 (codes 5 and 7).
    const auto& nodes = copies.Hierarchy().Nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[0].mLeft, 2u);
    EXPECT_EQ(nodes[0].mRight, 4u);
    EXPECT_EQ(nodes[1].mLeft, 1u);
    EXPECT_EQ(nodes[1].mRight, 3u);
    EXPECT_EQ(nodes[2].mLeft, 5u);
    EXPECT_EQ(nodes[2].mRight, 7u);
}

TEST(cTriangleSet, EmptySetAndIndexValidation) {
    cTriangleSet empty;
    // Building with nothing stored counts as success, and it leaves a tree without nodes and an
    // empty root box. The queries below have to cope with that and report a miss.
    EXPECT_TRUE(empty.BuildHierarchy());
    EXPECT_TRUE(empty.Hierarchy().Empty());
    EXPECT_TRUE(empty.RootBox().IsEmpty());
    float t = 7.0f;
    EXPECT_FALSE(Intersect(empty, cLine(cPoint(0.0f, 0.0f, 0.0f), cDirection(1.0f, 0.0f, 0.0f))));
    EXPECT_FALSE(Intersection(&t, empty, cRay(cPoint(0.0f, 0.0f, 0.0f), cDirection(1.0f, 0.0f, 0.0f))));
    // The 7 put in beforehand must survive: a query on an empty set does not write its parameter.
    EXPECT_EQ(t, 7.0f);
    const cAffineTransform identity;
    EXPECT_FALSE(Intersect(empty, identity, cCuboid(tVector3(100.0f)), identity));
    EXPECT_FALSE(Intersect(empty, identity, empty, identity));
    EXPECT_FALSE(Intersect(empty, identity, cSphere(100.0f), identity));
    EXPECT_FALSE(Intersect(empty, identity, cCone(100.0f, 100.0f), identity));

    cTriangleSet set;
    // Sixteen-bit indices reach 0 to 65535, so 65536 vertices are the most that can be addressed
    // and one more is refused.
    EXPECT_FALSE(set.AllocateMemory(65537, 1));
    EXPECT_TRUE(set.AllocateMemory(65536, 2));
    EXPECT_EQ(set.VertexCount(), 65536u);
    EXPECT_TRUE(set.AllocateMemory(4, 2));
    // Valid indices end at count - 1. With 4 vertices and 2 triangles, vertex 4, triangle 2 and a
    // corner index of 4 are each refused, and the set stays usable afterwards.
    EXPECT_FALSE(set.SetVertex(4, cPoint(0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(set.SetTriangle(2, 0, 1, 2));
    EXPECT_FALSE(set.SetTriangle(0, 0, 1, 4));
    // Both triangles use vertex 3, the last one. That is what turns the later reduction to 3
    // vertices into an error.
    EXPECT_TRUE(set.SetTriangle(0, 0, 1, 3));
    EXPECT_TRUE(set.SetTriangle(1, 1, 2, 3));
    EXPECT_TRUE(set.BuildHierarchy());
    // Shrinking the vertices below an index that is in use makes the next build refuse.
    EXPECT_TRUE(set.AllocateMemory(3, 2));
    EXPECT_FALSE(set.BuildHierarchy());
    // The tree from the successful build above must be gone by now; otherwise queries would go on
    // using nodes for triangles whose vertices no longer exist.
    EXPECT_TRUE(set.Hierarchy().Empty());
}

TEST(TriangleSetIntersect, LineQueriesAgreeWithBruteForce) {
    const cTriangleSet set = RandomSet(400, 11);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> position(-2.0f, 2.0f);
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        SCOPED_TRACE(i);
        const cPoint origin(position(rng), position(rng), position(rng));
        // Halving the range puts the targets inside the soup's cube, while the origins may lie
        // well outside it, so many lines cross the soup.
        const cPoint target(position(rng) * 0.5f, position(rng) * 0.5f, position(rng) * 0.5f);
        const cDirection direction(target - origin);
        const cLine line(origin, direction);
        const cRay ray(origin, direction);
        // The direction is not normalized, so t = 1 on the ray is the target. The segment stops at
        // 0.8 of that, and its own parameter runs from 0 to 1 over the shorter stretch.
        const cSegment segment(origin, origin + direction * 0.8f);

        bool anyLine = false;
        bool anyRay = false;
        bool anySegment = false;
        float bestLine = tTraits::Max();
        float bestRay = tTraits::Max();
        // A segment's parameter cannot exceed 1, so 1 serves as the starting limit here where the
        // others use the largest float.
        float bestSegment = 1.0f;
        for (uint32_t j = 0; j < set.TriangleCount(); ++j) {
            const cTriangle3 tri = set.Triangle(j);
            anyLine |= Intersect(tri, line);
            anyRay |= Intersect(tri, ray);
            anySegment |= Intersect(tri, segment);
            float t;
            if (Intersection(&t, tri, line)) {
                // A line accepts hits on both sides of its origin and keeps the smallest signed
                // value, which may be negative. The ray takes only those from 0 upwards.
                bestLine = std::min(bestLine, t);
                if (t >= 0.0f) {
                    bestRay = std::min(bestRay, t);
                }
            }
            // The segment's parameter is found by testing the line through it and keeping hits
            // between 0 and 1, both ends included.
            if (Intersection(&t, tri, cLine(segment.Start(), segment.Direction())) && t >= 0.0f &&
                t <= 1.0f) {
                bestSegment = std::min(bestSegment, t);
            }
        }
        EXPECT_EQ(Intersect(set, line), anyLine);
        EXPECT_EQ(Intersect(set, ray), anyRay);
        EXPECT_EQ(Intersect(set, segment), anySegment);
        float t = 0.0f;
        EXPECT_EQ(Intersection(&t, set, line), anyLine);
        if (anyLine) {
            // Compared exactly, here and for the ray and segment below: the set query has to
            // deliver the very float that the single-triangle routine computes, whatever order it
            // visits the triangles in.
            EXPECT_EQ(t, bestLine);
        }
        EXPECT_EQ(Intersection(&t, set, ray), anyRay);
        if (anyRay) {
            EXPECT_EQ(t, bestRay);
            ++hits;
        }
        EXPECT_EQ(Intersection(&t, set, segment), anySegment);
        if (anySegment) {
            EXPECT_EQ(t, bestSegment);
        }

        // The placed forms with a line given in the outer frame.
        const cAffineTransform a = Placement(0.3f * static_cast<float>(i), tVector3(1.0f, 2.0f, 3.0f),
                                             tVector3(1.0f, -2.0f, 0.5f), 1.5f);
        // The direction goes through the basis only, so it is rotated and scaled but not
        // translated. It is left at its new length, 1.5 times the old, so the hit keeps the same t
        // as in the set's own frame, apart from rounding.
        const cRay outer(a.TransformH1(origin), cDirection(direction * a.Basis()));
        float placed = 0.0f;
        EXPECT_EQ(Intersection(&placed, set, a, outer), anyRay);
        if (anyRay) {
            EXPECT_NEAR(placed, bestRay, 1e-4f * std::max(1.0f, bestRay));
        }
    }
    EXPECT_GT(hits, 100);
}

TEST(TriangleSetIntersect, FirstHitEdgeCases) {
    // Two parallel squares' triangles at z = 1 and z = 3.
    cTriangleSet set;
    ASSERT_TRUE(set.AllocateMemory(6, 2));
    for (uint16_t i = 0; i < 2; ++i) {
        // The farther triangle is stored first, so a query that returned the first triangle found
        // in storage order would fail below.
        const float z = i == 0 ? 3.0f : 1.0f;
        set.SetVertex(3 * i, cPoint(-1.0f, -1.0f, z));
        set.SetVertex(3 * i + 1, cPoint(1.0f, -1.0f, z));
        set.SetVertex(3 * i + 2, cPoint(0.0f, 1.0f, z));
        set.SetTriangle(i, 3 * i, 3 * i + 1, 3 * i + 2);
    }
    ASSERT_TRUE(set.BuildHierarchy());
    float t = 0.0f;
    // From inside the root box the nearest hit in front wins, never the one behind.
    EXPECT_TRUE(Intersection(&t, set, cRay(cPoint(0.0f, 0.0f, 2.0f), cDirection(0.0f, 0.0f, 1.0f))));
    // From z = 2 upwards the triangle at z = 3 is at t = 1; the one at z = 1 would be at t = -1
    // and is ignored.
    EXPECT_EQ(t, 1.0f);
    EXPECT_TRUE(Intersection(&t, set, cRay(cPoint(0.0f, 0.0f, 2.0f), cDirection(0.0f, 0.0f, -0.5f))));
    // The distance is 1 but the direction is only 0.5 long, so t is 2: the parameter counts
    // direction lengths, not distance.
    EXPECT_EQ(t, 2.0f);
    // A line gives the smaller parameter, also when both are negative.
    EXPECT_TRUE(Intersection(&t, set, cLine(cPoint(0.0f, 0.0f, 10.0f), cDirection(0.0f, 0.0f, 1.0f))));
    // Seen from z = 10 the triangles lie at t = -9 and t = -7, and the smaller value wins even
    // though it is farther away.
    EXPECT_EQ(t, -9.0f);
    // A segment ending exactly on a triangle hits at 1; one ending short leaves 1 in t.
    EXPECT_TRUE(Intersection(&t, set, cSegment(cPoint(0.0f, 0.0f, 0.0f), cPoint(0.0f, 0.0f, 1.0f))));
    EXPECT_EQ(t, 1.0f);
    t = 5.0f;
    EXPECT_FALSE(Intersection(&t, set, cSegment(cPoint(0.0f, 0.0f, 1.5f), cPoint(0.0f, 0.0f, 2.5f))));
    // The segment lies between the two triangles and inside the root box. A miss can therefore
    // overwrite t, so callers must go by the return value.
    EXPECT_EQ(t, 1.0f);
    // A ray missing the root box writes nothing.
    t = 5.0f;
    EXPECT_FALSE(Intersection(&t, set, cRay(cPoint(5.0f, 5.0f, 0.0f), cDirection(0.0f, 0.0f, 1.0f))));
    EXPECT_EQ(t, 5.0f);
}

TEST(TriangleSetIntersect, BoxSphereConeAndSetQueriesAgreeWithBruteForce) {
    const cTriangleSet set = RandomSet(300, 21, 0.15f);
    const cTriangleSet other = RandomSet(60, 22, 0.15f);
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> position(-1.5f, 1.5f);
    std::uniform_real_distribution<float> size(0.02f, 0.3f);
    int overlaps[4] = {0, 0, 0, 0};
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        const cAffineTransform a =
            Placement(0.1f * static_cast<float>(i), tVector3(1.0f, 0.0f, 1.0f), tVector3(0.1f, 0.0f, 0.0f));
        const cAffineTransform b =
            Placement(0.37f * static_cast<float>(i), tVector3(0.0f, 1.0f, 1.0f),
                      tVector3(position(rng), position(rng), position(rng)), i % 3 == 0 ? 1.5f : 1.0f);
        // Transforms apply from left to right: out of the set's frame by a, then into the other
        // shape's frame by the inverse of b. There the box and sphere sit at the origin with their
        // plain sizes, even when b scales by 1.5.
        const cAffineTransform toB = a * cAffineTransform::Inverse(b);
        const cCuboid box(tVector3(size(rng), size(rng), size(rng)));
        const cSphere sphere(size(rng));
        const cCone cone(size(rng), size(rng));

        bool boxBrute = false;
        bool sphereBrute = false;
        bool setBrute = false;
        for (uint32_t j = 0; j < set.TriangleCount(); ++j) {
            const cTriangle3 moved = Moved(set.Triangle(j), toB);
            boxBrute |= Intersect(moved, box);
            // The sphere is solid and touching counts: it overlaps when the triangle's closest
            // point to the centre is no farther away than the radius. Squares are compared to
            // avoid a root.
            sphereBrute |=
                SqrMag(ClosestPoint(moved, cPoint(0.0f, 0.0f, 0.0f))) <= sphere.Radius() * sphere.Radius();
            // The first pair that meets settles the set query, which saves up to 18000 pair tests
            // per round. The outer loop has to go on for the box and the sphere.
            for (uint32_t k = 0; k < other.TriangleCount() && !setBrute; ++k) {
                setBrute |= Intersect(moved, other.Triangle(k));
            }
        }
        EXPECT_EQ(Intersect(set, a, box, b), boxBrute);
        EXPECT_EQ(Intersect(set, a, sphere, b), sphereBrute);
        EXPECT_EQ(Intersect(set, a, other, b), setBrute);
        // The cone lies inside its local box: nothing in the box means no hit.
        const bool coneHit = Intersect(set, a, cone, b);
        if (coneHit) {
            EXPECT_TRUE(
                Intersect(set, a, cCuboid(tVector3(cone.Radius(), cone.Radius(), cone.HalfHeight())), b));
        }
        overlaps[0] += boxBrute;
        overlaps[1] += sphereBrute;
        overlaps[2] += setBrute;
        overlaps[3] += coneHit;
    }
    for (int k = 0; k < 4; ++k) {
        // Each kind of query has to hit in 11 to 139 of the 150 rounds, so a routine that gave one
        // constant answer would be noticed.
        EXPECT_GT(overlaps[k], 10) << k;
        EXPECT_LT(overlaps[k], 140) << k;
    }

    // Identical sets under the same placement intersect.
    const cAffineTransform p = Placement(1.0f, tVector3(1.0f, 1.0f, 0.0f), tVector3(3.0f, 0.0f, 0.0f));
    // Every triangle coincides with its own copy here, which brings in the coplanar case of the
    // triangle pair test.
    EXPECT_TRUE(Intersect(other, p, other, p));
}

TEST(TriangleSetIntersect, ConeAgainstSingleTriangles) {
    // Cone of radius 1, half height 1 at the origin.
    const cCone cone(1.0f, 1.0f);
    const cAffineTransform identity;
    struct Case {
        const char* name;
        cTriangle3 triangle;
        bool hit;
    };
    // The base is at z = -1 and the apex at z = 1, so the radius at height z is (1 - z) / 2. At z
    // = 0 it is 0.5, which separates the side cases at x = 0.4 and x = 0.6. At z = 0.8 it is 0.1,
    // far short of the triangle near the box corner. The small triangle touches no surface and
    // still counts, since the cone is solid.
    const Case cases[] = {
        {"through the axis",
         cTriangle3(cPoint(-2.0f, -2.0f, 0.0f), cPoint(2.0f, -2.0f, 0.0f), cPoint(0.0f, 2.0f, 0.0f)), true},
        {"near the apex, inside the box corner",
         cTriangle3(cPoint(0.7f, 0.7f, 0.8f), cPoint(0.9f, 0.7f, 0.8f), cPoint(0.7f, 0.9f, 0.8f)), false},
        {"below the base",
         cTriangle3(cPoint(-1.0f, -1.0f, -1.1f), cPoint(1.0f, -1.0f, -1.1f), cPoint(0.0f, 1.0f, -1.1f)),
         false},
        {"small, inside",
         cTriangle3(cPoint(0.0f, 0.0f, -0.5f), cPoint(0.1f, 0.0f, -0.5f), cPoint(0.0f, 0.1f, -0.5f)), true},
        {"against the side",
         cTriangle3(cPoint(0.4f, -1.0f, 0.0f), cPoint(0.4f, 1.0f, 0.0f), cPoint(0.4f, 0.0f, 1.0f)), true},
        {"beside the side",
         cTriangle3(cPoint(0.6f, -1.0f, 0.0f), cPoint(0.6f, 1.0f, 0.0f), cPoint(0.6f, 0.0f, 1.0f)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cTriangleSet set;
        ASSERT_TRUE(set.AllocateMemory(3, 1));
        set.SetVertex(0, c.triangle.P0());
        set.SetVertex(1, c.triangle.P1());
        set.SetVertex(2, c.triangle.P2());
        set.SetTriangle(0, 0, 1, 2);
        ASSERT_TRUE(set.BuildHierarchy());
        EXPECT_EQ(Intersect(set, identity, cone, identity), c.hit);
        // Moving both by one placement changes nothing.
        const cAffineTransform p = Placement(0.8f, tVector3(1.0f, 2.0f, 0.5f), tVector3(4.0f, -1.0f, 2.0f));
        EXPECT_EQ(Intersect(set, p, cone, p), c.hit);
    }
}

TEST(TriangleSetIntersect, ThreadedQueriesOnOneSetAgree) {
    const cTriangleSet set = RandomSet(500, 31);
    std::vector<cRay> rays;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> position(-2.0f, 2.0f);
    for (int i = 0; i < 200; ++i) {
        const cPoint origin(position(rng), position(rng), position(rng));
        rays.emplace_back(origin, cDirection(cPoint(0.0f, 0.0f, 0.0f) - origin));
    }
    // A ray hit is never negative, so -1 marks a miss. The results start from the same value, so
    // entries that no query writes compare equal.
    std::vector<float> expected(rays.size(), -1.0f);
    for (size_t i = 0; i < rays.size(); ++i) {
        Intersection(&expected[i], set, rays[i]);
    }
    // All rows get their full size before a thread starts. Each thread writes only to its own row
    // and nothing is reallocated, so no lock is needed.
    std::vector<std::vector<float>> results(4, std::vector<float>(rays.size(), -1.0f));
    std::vector<std::thread> threads;
    for (size_t k = 0; k < results.size(); ++k) {
        // k is captured by value because the loop changes it while threads are running. Everything
        // else is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, k] {
            const cAffineTransform identity;
            for (size_t i = 0; i < rays.size(); ++i) {
                Intersection(&results[k][i], set, rays[i]);
                // The answer is dropped. The call makes different kinds of query overlap in time
                // on one set, so state shared between queries could show up as wrong ray results.
                Intersect(set, identity, cSphere(0.1f), identity);
            }
        });
    }
    for (std::thread& thread : threads) {
        // All threads must have finished before the results are read, and destroying a thread that
        // is still joinable would end the program.
        thread.join();
    }
    for (const std::vector<float>& result : results) {
        EXPECT_EQ(result, expected);
    }
}
